// The Galois tables of the data directory: coset lists (COS), invariants
// as sums of monomials (RES) and the names of the transitive groups (NAM);
// and the partitions of an integer.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "arith/arith.h"
#include "galois/galois_local.h"
#include "runtime/print.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Partitions.

static void partitions_rec(GEN out, long* m, long* cur, long len, long rest, long top) {
  // A leaf: the len parts in cur add up to n, so they are copied to a fresh vector. Vector entries
  // start at 1, hence the shift from cur[i] to p[i + 1] and the increment of m before the store.
  if (!rest) {
    GEN p = alloc_typed((ulong)len + 1, t_VECSMALL);
    for (long i = 0; i < len; i++) p[i + 1] = cur[i];
    out[++*m] = (long)p;
    return;
  }
  // The part chosen becomes the cap for the next one, which keeps parts non-increasing and yields
  // each partition once. Trying small parts first fixes the order: n = 4 gives 1111, 211, 22, 31,
  // 4. The lists behind galois_cycle_types refer to partitions by position, so this order must not
  // change.
  for (long p = 1; p <= rest && p <= top; p++) {
    cur[len] = p;
    partitions_rec(out, m, cur, len + 1, rest - p, p);
  }
}

GEN partitions(long n) {
  if (n < 0) vesk_error(e_MISC, "partitions( %ld ) is meaningless", n);
  long count;
  // The output vector is allocated at its exact length before the recursion, so count must equal
  // the number of leaves. The three degrees that cycle_type_filter asks for skip the computation.
  switch (n) {
    case 8: count = 22; break;
    case 9: count = 30; break;
    case 10: count = 42; break;
    default: {
      const ulong av = avma;
      count = gtolong(numbpart(int_from_word(n)));
      // count is a plain long, so the stack objects used to compute it can be dropped at once.
      avma = av;
    }
  }
  GEN out = alloc_typed((ulong)count + 1, t_VEC);
  // A partition of n has at most n parts, so 64 slots suffice for the n accepted below.
  long m = 0, cur[64];
  if (n > 64) vesk_error(e_MISC, "partitions( %ld ) is meaningless", n);
  partitions_rec(out, &m, cur, 0, n, n);
  if (debug_level > 7) {
    err_printf("Partitions of %ld (%ld)\n", n, count);
    for (long i = 1; i <= count; i++) err_printf("i = %ld: %Z\n", i, comp(out, i));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Table files.

// The whole file prefix n_N1_N2 (with the part suffix when part > 0), read
// in blocks of 512 bytes into a buffer from the run-time allocator.
namespace {
struct table_buf {
  unsigned char* data = nullptr;
  long len = 0;
  ~table_buf() { vesk_free(data); }
};
}  // namespace

static void table_path(char* path, size_t size, const char* prefix, long N1, long N2, long part) {
  if (part)
    snprintf(path, size, "%s/galdata/%s%ld_%ld_%ld_%ld", datadir_name, prefix, gal.n, N1, N2, part);
  else
    snprintf(path, size, "%s/galdata/%s%ld_%ld_%ld", datadir_name, prefix, gal.n, N1, N2);
}

long galdata_open(const char* prefix, long n, long N1, long N2, long part) {
  char path[1024];
  // The path is built from gal.n rather than from n, so the driver state must already hold the
  // same degree.
  if (n != gal.n) vesk_error(e_BUG, "galdata_open");
  table_path(path, sizeof path, prefix, N1, N2, part);
  if (debug_level > 3) err_printf("opening %s\n", path);
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link; that case is
  // reported like a missing file. On success the caller owns the descriptor.
  const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) vesk_error(e_MISC, "galois files not available\n[missing %s]", path);
  return fd;
}

static void read_table(table_buf& b, const char* prefix, long N1, long N2, long part) {
  const int fd = (int)galdata_open(prefix, gal.n, N1, N2, part);
  scope_exit closer([fd] { ::close(fd); });
  long cap = 0;
  for (;;) {
    // Keeps room for a full block before each read. Once 4096 bytes are stored, 4096 + 512 exceeds
    // the capacity and it doubles to 8192; needing more than 2^26 bytes is an error.
    if (b.len + 512 > cap) {
      cap = cap ? 2 * cap : 4096;
      if (cap > (1L << 26)) vesk_error(e_MISC, "galois files %s not compatible\n", prefix);
      b.data = (unsigned char*)vesk_realloc(b.data, (size_t)cap);
    }
    const ssize_t r = ::read(fd, b.data + b.len, 512);
    if (r < 0) vesk_error(e_MISC, "galois files not available\n[missing %s]", prefix);
    if (!r) break;
    b.len += r;
  }
  if (debug_level > 3) err_printf("read_object\n");
}

// One character per value from 0 to 61: digits, then capitals from 10, then small letters from 36.
// Degree 11 is thus written 'B', which keeps table rows at a fixed width.
static long bin(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 36;
  vesk_error(e_MISC, "incorrect value in bin()");
  return 0;
}

static long decimal(const table_buf& b, long from, long len) {
  long v = 0;
  if (b.len < from + len) vesk_error(e_MISC, "incorrect value in bin()");
  for (long i = from; i < from + len; i++) {
    const unsigned char c = b.data[i];
    if (c < '0' || c > '9') vesk_error(e_MISC, "incorrect value in bin()");
    v = 10 * v + (c - '0');
  }
  return v;
}

// m x d digits from position from, each in 1..limit, into out (m rows of
// stride bytes, byte 0 of each row set to d).
static void read_digits(const table_buf& b, long from, long m, long d, long limit, unsigned char* out, long stride) {
  if (b.len < from + m * d) vesk_error(e_MISC, "incorrect value in bin()");
  const unsigned char* p = b.data + from;
  for (long i = 0; i < m; i++) {
    unsigned char* row = out + i * stride;
    row[0] = (unsigned char)d;
    for (long j = 1; j <= d; j++) {
      const long v = bin(*p++);
      // The values are used as 1-based positions, so 0 is rejected as well as anything above
      // limit.
      if (v < 1 || v > limit) vesk_error(e_MISC, "incorrect value in bin()");
      row[j] = (unsigned char)v;
    }
  }
}

void galdata_cosets(galois_cosets& B, long N1, long N2) {
  table_buf b;
  read_table(b, "COS", N1, N2, 0);
  if (b.len < 8) vesk_error(e_MISC, "incorrect value in bin()");
  // Header of 8 bytes: the degree as one bin() character, a byte that is not examined, then the
  // row count as six decimal digits.
  const long d = bin(b.data[0]), m = decimal(b, 2, 6);
  if (d != gal.n || m < 1) vesk_error(e_MISC, "incorrect value in bin()");
  B.m = m;
  // B owns the array before the digits are checked, so its destructor covers it. The stride is
  // sizeof(perm_t), 12 bytes, whatever the degree; bytes past d in a row stay unset.
  B.p = (perm_t*)vesk_malloc((size_t)m * sizeof(perm_t));
  read_digits(b, 8, m, d, gal.n, &B.p[0][0], (long)sizeof(perm_t));
}

void galdata_monomials(galois_monomials& R, long N1, long N2) {
  table_buf b;
  read_table(b, "RES", N1, N2, 0);
  const long m = decimal(b, 0, 5), k = decimal(b, 5, 3);
  // k is also stored in byte 0 of each row, hence the limit of 255.
  if (m < 1 || k < 1 || k > 255) vesk_error(e_MISC, "incorrect value in bin()");
  R.m = m;
  R.k = k;
  R.pos = (unsigned char*)vesk_malloc((size_t)m * (size_t)(k + 1));
  read_digits(b, 8, m, k, gal.n, R.pos, k + 1);
}

// ---------------------------------------------------------------------------
// Names.  The names file holds one vector of string literals; it is parsed
// as such rather than evaluated, so that a data file cannot run commands.

static const char* skip_blanks(const char* s) {
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') s++;
  return s;
}

// The k-th string of the vector in text, copied to the stack; null when the
// text is not such a vector, the empty string when it is shorter.
static GEN nth_name(const char* s, long k, bool* ok) {
  *ok = false;
  s = skip_blanks(s);
  if (*s++ != '[') return nullptr;
  GEN found = nullptr;
  long i = 0;
  s = skip_blanks(s);
  // An empty vector is well formed but has no k-th name: ok is true and the result null, which
  // galois_group_name rejects.
  if (*s == ']') return *ok = true, nullptr;
  for (;;) {
    s = skip_blanks(s);
    if (*s++ != '"') return nullptr;
    const char* start = s;
    long len = 0;
    while (*s && *s != '"') {
      // An escaped character counts once in len, so a\"b takes four bytes in the file and gives
      // len 3. Testing s[1] keeps a final backslash from stepping over the terminator.
      if (*s == '\\' && s[1]) s++;
      s++;
      len++;
    }
    if (*s++ != '"') return nullptr;
    // The scan goes on after the match, so a malformed tail still rejects the whole text.
    if (++i == k) {
      char* buf = (char*)vesk_malloc((size_t)len + 1);
      long j = 0;
      for (const char* t = start; j < len; t++) {
        // Drops the backslash just as the counting loop did; both loops must agree for len to
        // bound the copy.
        if (*t == '\\') t++;
        buf[j++] = *t;
      }
      buf[len] = 0;
      found = str_from_cstr(buf);
      vesk_free(buf);
    }
    s = skip_blanks(s);
    if (*s == ']') break;
    if (*s++ != ',') return nullptr;
  }
  if (*skip_blanks(s + 1)) return nullptr;
  *ok = true;
  return found;
}

GEN galois_group_name(long n, long k) {
  char path[1024];
  snprintf(path, sizeof path, "%s/galdata/NAM%ld", datadir_name, n);
  const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // Unlike a missing COS or RES table, missing names are not fatal: the order and index of the
  // group can still be returned.
  if (fd < 0) {
    vesk_warn(e_WARN, "Galois names files not available, please upgrade galdata\n[missing %s]", path);
    return str_from_cstr("");
  }
  table_buf b;
  {
    scope_exit closer([fd] { ::close(fd); });
    long cap = 0;
    for (;;) {
      // 513 rather than 512 reserves one byte for the terminator stored after the loop.
      if (b.len + 513 > cap) {
        cap = cap ? 2 * cap : 4096;
        if (cap > (1L << 22)) vesk_error(e_MISC, "galois files %s not compatible\n", path);
        b.data = (unsigned char*)vesk_realloc(b.data, (size_t)cap);
      }
      const ssize_t r = ::read(fd, b.data + b.len, 512);
      if (r <= 0) break;
      b.len += r;
    }
  }
  b.data[b.len] = 0;
  // A zero byte inside the file would end the parse early and hide what follows, so the string
  // length must match the bytes read.
  if ((long)strlen((char*)b.data) != b.len) vesk_error(e_MISC, "galois files %s not compatible\n", path);
  bool ok;
  GEN name = nth_name((const char*)b.data, k, &ok);
  if (!ok || !name) vesk_error(e_MISC, "galois files %s not compatible\n", path);
  return name;
}

}  // namespace vesk
