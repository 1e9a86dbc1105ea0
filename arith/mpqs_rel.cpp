// The relation files of the quadratic sieve and the final linear algebra.
// A full relation line is "Y : e1 i1 e2 i2 ... 0", saying that
// Y^2 - kN = prod p_i^e_i over the factor-base entries i (entry 1 is -1);
// a partial relation line "L @ Y : ..." carries one large prime L on top.
// The files are kept sorted by their leading number so that new relations
// can be merged into the totals and partial relations sharing L found as
// neighbours.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "arith/arith.h"
#include "arith/arith_local.h"
#include "arith/primality.h"
#include "arith/modular.h"
#include "kernel/kernel.h"
#include "runtime/files.h"
#include "runtime/runtime.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Files: created exclusively (a name that exists is removed first, inside
// the run's private directory) and never through a symbolic link.

veskFILE* mpqs_file_open(const char* name, const char* mode) {
  int fd;
  if (*mode == 'w') {
    // An absent file is fine here; another unlink failure is an error, since O_EXCL below refuses
    // a name that is still taken.
    if (unlink(name) && errno != ENOENT) vesk_error(e_MISC, "could not open requested file %s", name);
    fd = open(name, O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW, 0600);
  } else
    fd = open(name, O_RDONLY | O_NOFOLLOW);
  // Only the first letter of mode counts, both here and in the choice of flags above.
  FILE* f = fd >= 0 ? fdopen(fd, *mode == 'w' ? "w" : "r") : nullptr;
  if (!f) {
    // When fdopen fails it has not taken over the descriptor, so it is closed here before the
    // error.
    if (fd >= 0) close(fd);
    vesk_error(e_MISC, "could not open requested file %s", name);
  }
  return file_new(f, name, 0);
}

mpqs_line_reader::~mpqs_line_reader() {
  if (buf) vesk_free(buf);
}

// Returns the next line with its newline, in the reader's own buffer: the pointer holds only until
// the next read through the same reader, or until the reader dies. Null means the end of the file.
const char* mpqs_read_line(mpqs_line_reader* r, FILE* f) {
  if (!r->buf) {
    r->cap = 4096;
    r->buf = (char*)vesk_malloc(r->cap);
  }
  size_t len = 0;
  for (;;) {
    // Each pass appends after the len characters already held. With the first capacity of 4096, a
    // line of 5000 characters gives 4095, the buffer doubles to 8192, and the second pass fetches
    // the other 905.
    if (!std::fgets(r->buf + len, (int)(r->cap - len), f)) {
      if (!len) return nullptr;
      break;
    }
    len += std::strlen(r->buf + len);
    if (len && r->buf[len - 1] == '\n') return r->buf;
    if (len + 1 < r->cap) break;  // the end of the file in mid-line
    r->cap *= 2;
    r->buf = (char*)vesk_realloc(r->buf, r->cap);
  }
  // Reached when the text ends without a newline. Such a last line is an error rather than a short
  // relation, as part of its pairs may be gone.
  vesk_error(e_MISC, "MPQS: relations file truncated?!\n");
}

namespace {

// The leading decimal number, saturating at LONG_MAX so that all numbers
// beyond the word compare equal on it.
long leading_number(const char* s) {
  long v = 0;
  for (; *s >= '0' && *s <= '9'; s++) {
    int d = *s - '0';
    // Tests before multiplying, so that v never overflows. With a 32-bit long, 214748364 followed
    // by 7 still gives 2147483647 exactly, while followed by 8 it saturates. Text with no leading
    // digit gives 0.
    if (v > (LONG_MAX - d) / 10) {
      v = LONG_MAX;
      while (s[1] >= '0' && s[1] <= '9') s++;
    } else
      v = 10 * v + d;
  }
  return v;
}

void write_line(FILE* f, const char* line, const char* name) {
  if (std::fputs(line, f) < 0) vesk_error(e_MISC, "error whilst writing to file %s", name);
}

// Only a warning, unlike the flushes of the sorted and merged files, whose failure is an error.
void flush_checked(FILE* f, const char* name) {
  if (std::fflush(f)) vesk_warn(e_WARN, "error whilst flushing file %s", name);
}

// The lines of a whole file: one growing text and the offsets of its lines.
struct line_store {
  char* text = nullptr;
  size_t len = 0, cap = 0;
  // Offsets rather than pointers, because growing the text may move it.
  size_t* off = nullptr;
  long n = 0, ncap = 0;
  ~line_store() {
    if (text) vesk_free(text);
    if (off) vesk_free(off);
  }
  // Copies the line with its terminating zero, so each offset later serves as an ordinary C
  // string.
  void add(const char* s) {
    size_t l = std::strlen(s) + 1;
    if (len + l > cap) {
      while (len + l > cap) cap = cap ? 2 * cap : 4096;
      text = (char*)vesk_realloc(text, cap);
    }
    if (n == ncap) {
      ncap = ncap ? 2 * ncap : 256;
      off = (size_t*)vesk_realloc(off, (size_t)ncap * sizeof(size_t));
    }
    std::memcpy(text + len, s, l);
    off[n++] = len;
    len += l;
  }
};

// Owns the array of pointers only; the strings belong to the line_store.
struct char_ptrs {
  const char** p = nullptr;
  ~char_ptrs() {
    if (p) vesk_free(p);
  }
};

}  // namespace

// Orders by number first, so "9 ..." comes before "10 ...", which plain text order would reverse.
// The text breaks ties, including those between saturated numbers, so 0 means that the lines are
// identical.
long mpqs_compare_lines(const char* a, const char* b) {
  long x = leading_number(a), y = leading_number(b);
  if (x != y) return x < y ? -1 : 1;
  int c = std::strcmp(a, b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Sorts the file in memory, rewrites it under the same name without repeated lines, and returns
// the number of lines kept.
long mpqs_sort_file(const char* name) {
  line_store S;
  {
    // Reading has a scope of its own, so the input is finished with before the same name is
    // removed and created anew for writing.
    veskFILE* in = mpqs_file_open(name, "r");
    file_guard g(in);
    mpqs_line_reader r;
    while (const char* l = mpqs_read_line(&r, in->file)) S.add(l);
  }
  char_ptrs L;
  // At least one slot, so that an empty file does not ask for zero bytes.
  L.p = (const char**)vesk_malloc((size_t)(S.n ? S.n : 1) * sizeof(char*));
  // Pointers are taken only now that the text has stopped growing.
  for (long i = 0; i < S.n; i++) L.p[i] = S.text + S.off[i];
  std::sort(L.p, L.p + S.n, [](const char* a, const char* b) { return mpqs_compare_lines(a, b) < 0; });
  veskFILE* out = mpqs_file_open(name, "w");
  file_guard g(out);
  long written = 0;
  for (long i = 0; i < S.n; i++) {
    // Equal lines are neighbours after the sort, so comparing with the previous one finds every
    // repeat.
    if (i && !std::strcmp(L.p[i], L.p[i - 1])) continue;
    write_line(out->file, L.p[i], name);
    written++;
  }
  if (std::fflush(out->file)) vesk_error(e_MISC, "error whilst writing to file %s", name);
  if (debug_level >= 6) err_printf("MPQS: done sorting one file.\n");
  return written;
}

namespace {

// The group of lines with one large prime, as the merge meets them.
struct comb_group {
  char* first = nullptr;  // the group's first line (a copy)
  size_t cap = 0;
  bool written = false;
  // leading_number gives no negative value, so the first line of a merge always opens a group.
  long key = -1;
  ~comb_group() {
    if (first) vesk_free(first);
  }
  // Copies the line because the reader's buffer is overwritten by later reads, while the group may
  // need its first line much later.
  void start(const char* line, long k) {
    size_t l = std::strlen(line) + 1;
    if (l > cap) {
      cap = l;
      first = (char*)vesk_realloc(first, cap);
    }
    std::memcpy(first, line, l);
    written = false;
    key = k;
  }
};

}  // namespace

// Merges two sorted files into scratch, which then takes the place of old_name. Without comb the
// result is the number of lines in the merged file. With comb it is the number of lines that
// joined an earlier one with the same key: keys 7, 7, 7, 9 send three lines to comb and return 2.
long mpqs_merge_files(const char* old_name, const char* new_name, const char* scratch,
                      FILE* comb) {
  long count = 0, lines = 0;
  {
    veskFILE* fo = mpqs_file_open(old_name, "r");
    file_guard go(fo);
    veskFILE* fn = mpqs_file_open(new_name, "r");
    file_guard gn(fn);
    veskFILE* fs = mpqs_file_open(scratch, "w");
    file_guard gs(fs);
    // One reader for each input, since the current lines of both must stay valid side by side.
    mpqs_line_reader ro, rn;
    const char* lo = mpqs_read_line(&ro, fo->file);
    const char* ln = mpqs_read_line(&rn, fn->file);
    comb_group G;
    while (lo || ln) {
      const char* line;
      // An exhausted file yields to the other. When c is 0 the line stands in both files: it is
      // written once and both readers advance below.
      long c = !lo ? 1 : !ln ? -1 : mpqs_compare_lines(lo, ln);
      line = c <= 0 ? lo : ln;
      // the line is written before the next read overwrites its buffer
      write_line(fs->file, line, scratch);
      lines++;
      if (comb) {
        long key = leading_number(line);
        if (key == G.key) {
          // The first line goes to comb only when a second one turns up, so a large prime seen
          // once leaves nothing there.
          if (!G.written) {
            write_line(comb, G.first, "COMB");
            G.written = true;
          }
          write_line(comb, line, "COMB");
          count++;
        } else
          G.start(line, key);
      }
      if (c <= 0) lo = mpqs_read_line(&ro, fo->file);
      if (c >= 0) ln = mpqs_read_line(&rn, fn->file);
    }
    // Buffered output must reach the file before scratch replaces the old totals; a failure here
    // leaves old_name in place.
    if (std::fflush(fs->file)) vesk_error(e_MISC, "error whilst writing to file %s", scratch);
    if (comb) flush_checked(comb, "COMB");
  }
  file_remove(old_name);
  if (std::rename(scratch, old_name)) vesk_error(e_MISC, "cannot rename file %s to %s", scratch, old_name);
  if (debug_level >= 6) err_printf("MPQS: renamed file %s to %s\n", scratch, old_name);
  return comb ? count : lines;
}

// ---------------------------------------------------------------------------
// Parsing relations.

namespace {

// The pairs after " :" of a relation line into the exponent vector ei
// (entries 1 ... F + 1), added to what is there; error 8 for a malformed
// line.
void add_pairs(const mpqs_relations_ctx* h, long* ei, const char* s) {
  // Starting at the colon lets full and partial lines share this parser. "12 : 1 1 3 2 0" adds 1
  // to ei[1] and 3 to ei[2].
  const char* p = std::strchr(s, ':');
  if (!p) vesk_error(e_MISC, "MPQS: malformed relation %s", s);
  p++;
  for (;;) {
    char* end;
    unsigned long e = std::strtoul(p, &end, 10);
    // strtoul that consumes nothing has met no number, so a line without its closing 0 ends up
    // here too.
    if (end == p) vesk_error(e_MISC, "MPQS: malformed relation %s", s);
    p = end;
    if (!e) return;  // the terminator
    unsigned long i = std::strtoul(p, &end, 10);
    // Guards the write below: an index outside 1 ... F + 1 would fall outside the vector.
    if (end == p || i < 1 || i > (unsigned long)h->size_of_FB + 1)
      vesk_error(e_MISC, "MPQS: malformed relation %s", s);
    p = end;
    ei[i] += (long)e;
  }
}

// The decimal number at s (digits only) as a t_INT.
GEN number_at(const char* s, const char** end) {
  ulong av = avma;
  GEN z = gen_0;
  const char* p = s;
  while (*p == ' ') p++;
  const char* start = p;
  // nine digits at a time
  while (*p >= '0' && *p <= '9') {
    ulong chunk = 0, scale = 1;
    // Nine digits keep chunk below 10^9 and scale at most 10^9, so both fit even a 32-bit word.
    for (int k = 0; k < 9 && *p >= '0' && *p <= '9'; k++, p++) {
      chunk = 10 * chunk + (ulong)(*p - '0');
      scale *= 10;
    }
    // scale follows the digits actually read, so zeros inside the number survive: 12345678901 is
    // read as 123456789, then "01" with scale 100, giving 12345678900 + 1.
    z = Z_add(Z_mul_uword(scale, z), int_from_uword(chunk));
  }
  if (p == start) vesk_error(e_MISC, "MPQS: malformed relation %s", s);
  *end = p;
  return gerepile_int(av, z);
}

}  // namespace

// Multiplies the line's Y into *X modulo N and adds its exponents to ei. The caller sets *X to 1
// and clears ei before the first relation of a product.
void mpqs_read_relation(const mpqs_relations_ctx* h, long* ei, const char* line, GEN* X) {
  const char* end;
  GEN Y = number_at(line, &end);
  *X = Z_mod(Z_mul(*X, Y), h->N);
  add_pairs(h, ei, end);
}

// Turns partial relations sharing L into full ones. Y1^2 and Y^2 each carry one factor L, so (Y1 Y
// / L)^2 modulo N is free of it and its exponents are the sums of both. A group of m lines gives m
// - 1 relations, each with the first line as partner. Lines of a group must be adjacent.
long mpqs_combine_partials(const mpqs_relations_ctx* h, FILE* comb, FILE* fnew, GEN* factor) {
  ulong av = avma;
  // The length of the vectors with their header word, so the loops below run over entries 1 ... F
  // + 1.
  long F1 = h->size_of_FB + 2, written = 0;
  GEN e1 = alloc_typed((ulong)F1, t_VECSMALL), e2 = alloc_typed((ulong)F1, t_VECSMALL);
  mpqs_line_reader r;
  GEN Y1 = nullptr, Linv = nullptr;
  long key = -1;
  bool skip = false;
  *factor = nullptr;
  if (debug_level >= 6) err_printf("MPQS: combining\n");
  // Taken after e1 and e2, so going back to it for a new group drops the old pivot's numbers but
  // keeps both vectors.
  ulong av1 = avma;
  while (const char* line = mpqs_read_line(&r, comb)) {
    long k = leading_number(line);
    const char* at = std::strchr(line, '@');
    if (!at) vesk_error(e_MISC, "MPQS: malformed relation %s", line);
    const char* end;
    if (k != key) {
      // a new group: this line is its pivot
      avma = av1;
      key = k;
      GEN L = number_at(line, &end);
      Y1 = number_at(at + 1, &end);
      for (long i = 1; i < F1; i++) e1[i] = 0;
      add_pairs(h, e1, end);
      GEN inv;
      skip = !invmod(L, h->N, &inv);
      if (skip) {
        // L without an inverse modulo N may share a proper factor with it. If so, that factor is
        // handed back at once and the remaining lines are not combined.
        GEN g = Z_gcd(inv, h->N);
        if (!Z_equal_sword(1, g) && !Z_equal(g, h->N)) {
          *factor = gerepile_int(av, g);
          return written;
        }
      }
      Linv = skip ? nullptr : inv;
      if (debug_level >= 6) err_printf("    {%ld @ %Z : ...}\n", k, Y1);
      continue;
    }
    // Without an inverse of L the division is impossible, so the rest of the group is passed over.
    if (skip) continue;
    // Lies beyond Y1 and Linv, which every later line of the group still needs.
    ulong av2 = avma;
    GEN Y = number_at(at + 1, &end);
    for (long i = 1; i < F1; i++) e2[i] = e1[i];
    add_pairs(h, e2, end);
    GEN Z = Z_mod(Z_mul(Z_mul(Y1, Y), Linv), h->N);
    // Z and N - Z have the same square modulo N, and the smaller is written: for N = 101, Z = 70
    // becomes 31.
    GEN Zn = Z_sub(h->N, Z);
    if (Z_cmp(Zn, Z) < 0) Z = Zn;
    if (debug_level >= 6) err_printf("  * {%ld @ %Z : ...}\n == {%Z}\n", k, Y, Z);
    char* zs = gen_to_cstr(Z);
    scope_exit freez([&] { vesk_free(zs); });
    std::fprintf(fnew, "%s :", zs);
    // Only the parity of the exponent of -1 matters, so a sum of 2 is dropped. The other exponents
    // are written in full, since the square root later needs their halves.
    if (e2[1] & 1) std::fprintf(fnew, " %ld %ld", 1L, 1L);
    for (long i = 2; i < F1; i++)
      if (e2[i]) std::fprintf(fnew, " %ld %ld", e2[i], i);
    if (std::fputs(" 0\n", fnew) < 0) vesk_error(e_MISC, "error whilst writing to file %s", "FNEW");
    written++;
    avma = av2;
  }
  if (debug_level >= 4) err_printf("MPQS: combined %ld full relation%s\n", written, written == 1 ? "" : "s");
  avma = av;
  return written;
}

// ---------------------------------------------------------------------------
// Powers.

namespace {

// The k-th root of x > 0 when x is a k-th power, else null.
GEN exact_root(GEN x, long k) {
  ulong av = avma;
  long b = Z_expo(x) + 1;
  // x is below 2^b, so this power of two exceeds the root. For x = 27 and k = 3, b is 5 and r
  // starts at 4; one step gives 3, the next gives 3 again and the loop stops.
  GEN r = Z_pow2((b + k - 1) / k);  // above the root
  for (long it = 0; it < 4 * b + 64; it++) {
    // Newton's step from above: ((k - 1) r + x / r^(k-1)) / k
    GEN rk1 = gen_1;
    for (long i = 1; i < k; i++) rk1 = Z_mul(rk1, r);
    GEN s = Z_div(Z_add(Z_mul_uword((ulong)(k - 1), r), Z_div(x, rk1)), int_from_word(k));
    // From above, the steps fall until they reach the integer part of the root; the first one that
    // does not fall ends the search.
    if (Z_cmp(s, r) >= 0) break;
    r = s;
  }
  GEN p = gen_1;
  for (long i = 0; i < k; i++) p = Z_mul(p, r);
  // The integer part proves nothing alone: 28 also leads to 3, but 3^3 is 27, so the answer is
  // null.
  if (!Z_equal(p, x)) {
    avma = av;
    return nullptr;
  }
  return gerepile_int(av, r);
}

}  // namespace

// Returns true with x = root^e when x passes the primality test or is a square, cube, 5th or 7th
// power; the root itself is not examined further, so 81 gives 9^2. On false, *e and *root are
// untouched.
bool mpqs_split_power(GEN x, long* e, GEN* root) {
  if (miller_rabin_k(x, 17)) {
    *e = 1;
    *root = x;
    return true;
  }
  GEN r;
  if (Z_sqrtcheck(x, &r)) {
    if (debug_level >= 5) err_printf("MPQS: decomposed a square\n");
    *e = 2;
    *root = r;
    return true;
  }
  static const char* const names[] = {"cube", "5th power", "7th power"};
  for (long j = 0; j < 3; j++) {
    long k = 2 * j + 3;
    if ((r = exact_root(x, k))) {
      if (debug_level >= 5) err_printf("MPQS: decomposed a %s\n", names[j]);
      *e = k;
      *root = r;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Gaussian elimination over F_2 and the square roots of the dependencies.

namespace {

struct word_array {
  ulong* w = nullptr;
  ~word_array() {
    if (w) vesk_free(w);
  }
  // Every word starts at zero, as set_bit can only turn bits on. Called once per object, since it
  // does not release an earlier array.
  void make(size_t n) {
    w = (ulong*)vesk_malloc(n * sizeof(ulong));
    std::memset(w, 0, n * sizeof(ulong));
  }
};

// Each word holds 32 columns whatever the width of ulong: column 37 is bit 5 of word 1. The row
// width in the solver is rounded up on the same basis.
inline bool bit(const ulong* row, long j) { return (row[j >> 5] >> (j & 31)) & 1; }
inline void set_bit(ulong* row, long j) { row[j >> 5] |= 1UL << (j & 31); }

// The factors found so far, clones on the heap (released on every exit).
struct factor_list {
  GEN* f = nullptr;
  long* e = nullptr;
  bool* decided = nullptr;
  long n = 0, cap = 0;
  ~factor_list() {
    for (long i = 0; i < n; i++) bloc_kill(f[i]);
    if (f) vesk_free(f);
    if (e) vesk_free(e);
    if (decided) vesk_free(decided);
  }
  // Appends when i equals n, otherwise replaces entry i. The old clone is killed before x is read,
  // so x must not be that clone.
  void put(long i, GEN x) {
    if (i == n) {
      if (n == cap) {
        cap = cap ? 2 * cap : 8;
        f = (GEN*)vesk_realloc(f, (size_t)cap * sizeof(GEN));
        e = (long*)vesk_realloc(e, (size_t)cap * sizeof(long));
        decided = (bool*)vesk_realloc(decided, (size_t)cap);
      }
      n++;
    } else
      bloc_kill(f[i]);
    long ex;
    GEN root;
    // A recognised power is stored as its root and exponent, so 125 becomes 5 with exponent 3.
    // Anything else is kept whole with exponent 1 and stays open to further splitting.
    decided[i] = mpqs_split_power(x, &ex, &root);
    e[i] = decided[i] ? ex : 1;
    f[i] = gtoheap(decided[i] ? root : x);
  }
};

void mpqs_print_matrix(const ulong* m, long rows, long cols, long nw) {
  err_printf("[");
  for (long i = 0; i < rows; i++) {
    for (long j = 0; j < cols; j++) err_printf(j ? ", %d" : "%d", (int)bit(m + i * nw, j));
    if (i < rows - 1) err_printf("; ");
  }
  err_printf("]\n");
}

}  // namespace

// Finds sets of relations whose product is a square on both sides and takes gcds to split N.
// Returns a vector with three entries for each factor, or null when nothing split. nrows must
// equal the number of lines in frel.
GEN mpqs_solve_linear_system(const mpqs_relations_ctx* h, FILE* frel, long nrows) {
  ulong av = avma;
  long F1 = h->size_of_FB + 1;  // matrix rows: entries 1 ... F + 1
  long n = nrows, nw = (n + 31) >> 5;
  word_array M, K;
  M.make((size_t)F1 * (size_t)nw);
  // File offset of each relation, so that lines can be read again by number instead of being held
  // in memory.
  long* pos = (long*)vesk_malloc((size_t)(n ? n : 1) * sizeof(long));
  scope_exit freepos([&] { vesk_free(pos); });
  GEN ei = alloc_typed((ulong)F1 + 1, t_VECSMALL);
  mpqs_line_reader r;
  long count = 0;
  for (;;) {
    // The offset must be taken before the read moves past the line.
    long at = std::ftell(frel);
    if (at < 0) vesk_error(e_MISC, "ftell error on full relations file");
    const char* line = mpqs_read_line(&r, frel);
    if (!line) break;
    // Surplus lines are counted but not stored, which keeps the writes in bounds and lets the
    // check below notice them.
    if (count < n) {
      pos[count] = at;
      for (long i = 1; i <= F1; i++) ei[i] = 0;
      add_pairs(h, ei, line);
      for (long i = 1; i <= F1; i++)
        if (ei[i] & 1) set_bit(M.w + (i - 1) * nw, count);
    }
    count++;
  }
  if (count != n) {
    err_printf("MPQS: full relations file %s than expected\n", count > n ? "longer" : "shorter");
    vesk_error(e_MISC, "MPQS panicking");
  }
  if (debug_level >= 7) {
    err_printf("\\\\ MATRIX READ BY MPQS\nFREL=");
    mpqs_print_matrix(M.w, F1, n, nw);
  }
  // elimination: the free columns give the kernel vectors at once
  long* pivot_row_of = (long*)vesk_malloc((size_t)(n ? n : 1) * sizeof(long));
  scope_exit freepiv([&] { vesk_free(pivot_row_of); });
  bool* is_pivot = (bool*)vesk_malloc((size_t)F1 + 1);
  scope_exit freeisp([&] { vesk_free(is_pivot); });
  std::memset(is_pivot, 0, (size_t)F1 + 1);
  // Room for n vectors of n bits, the most there can be, as each free column yields one.
  K.make((size_t)(n ? n : 1) * (size_t)nw);
  long rank = 0;
  for (long j = 0; j < n; j++) {
    long w0 = j >> 5, r0 = -1;
    // Looks for a row with a 1 in column j that does not already serve as a pivot.
    for (long i = 0; i < F1; i++)
      if (!is_pivot[i] && bit(M.w + i * nw, j)) {
        r0 = i;
        break;
      }
    pivot_row_of[j] = r0;
    // A free column: relation j joins those pivot columns whose pivot row has a 1 in column j.
    // With rows 1 0 1 and 0 1 1, columns 0 and 1 are pivots and column 2 yields the set {0, 1, 2},
    // in which both rows sum to zero.
    if (r0 < 0) {
      ulong* v = K.w + rank * nw;
      set_bit(v, j);
      for (long jj = 0; jj < j; jj++) {
        long rr = pivot_row_of[jj];
        if (rr >= 0 && bit(M.w + rr * nw, j)) set_bit(v, jj);
      }
      rank++;
      continue;
    }
    is_pivot[r0] = true;
    const ulong* pr = M.w + r0 * nw;
    // Clears the column in rows above as well as below. The kernel vectors are read straight from
    // the pivot rows, which works only if each pivot column has a single 1 left.
    for (long i = 0; i < F1; i++) {
      if (i == r0) continue;
      ulong* row = M.w + i * nw;
      if (!bit(row, j)) continue;
      // The words before w0 can be skipped, because the pivot row is zero in all columns left of
      // j.
      for (long w = w0; w < nw; w++) row[w] ^= pr[w];
    }
  }
  if (debug_level >= 4) err_printf("MPQS: Gauss done: kernel has rank %ld, taking gcds...\n", rank);
  if (debug_level >= 7 && rank) {
    err_printf("\\\\ KERNEL COMPUTED BY MPQS\nKERNEL=");
    mpqs_print_matrix(K.w, rank, n, nw);
  }
  if (!rank) {
    if (debug_level >= 3) vesk_warn(e_WARN, "MPQS: no solutions found from linear system solver");
    avma = av;
    return nullptr;
  }
  // Each dependency can at most double the number of factors, so rank 3 allows 8. From rank 31 on
  // the bound is LONG_MAX, which avoids shifting out of a 32-bit long.
  long limit = rank >= 31 ? LONG_MAX : 1L << rank;
  factor_list FL;
  ulong av1 = avma, lim = gc_limit(av1);
  for (long v = 0; v < rank; v++) {
    const ulong* kv = K.w + v * nw;
    GEN X = gen_1;
    for (long i = 1; i <= F1; i++) ei[i] = 0;
    // Multiplies together the relations chosen by this kernel vector: X collects the product of
    // the Y values, ei the total exponents.
    for (long j = 0; j < n; j++) {
      if (!bit(kv, j)) continue;
      if (std::fseek(frel, pos[j], SEEK_SET)) vesk_error(e_MISC, "cannot seek FREL file");
      const char* line = mpqs_read_line(&r, frel);
      if (!line) vesk_error(e_MISC, "FREL file truncated?!");
      mpqs_read_relation(h, ei, line, &X);
      if (low_stack(lim)) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, "[1]: mpqs_solve_linear_system");
        // X is the only value above av1 still needed at this point; ei lies below it.
        X = gerepile_int(av1, X);
      }
    }
    GEN Yp = gen_1;
    for (long i = 2; i <= F1; i++) {
      // A kernel vector makes each exponent sum even, so an odd one means that the matrix and the
      // file disagree.
      if (ei[i] & 1) vesk_error(e_BUG, "MPQS (relation is a nonsquare)");
      if (ei[i]) {
        GEN p = int_from_uword(h->FB_prime[i]);
        // Half the exponent gives the square root's share of p. Entry 1 is left out of the loop,
        // as an even power of -1 is 1.
        Yp = Z_mod(Z_mul(Yp, Fp_power_ulong(p, (ulong)(ei[i] >> 1), h->N)), h->N);
      }
      if (low_stack(lim)) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, "[2]: mpqs_solve_linear_system");
        gerepile_all(av1, 2, &X, &Yp);
      }
    }
    if (debug_level) {
      GEN d = Z_mod(Z_sub(Z_sqr(X), Z_sqr(Yp)), h->N);
      if (sgn(d)) {
        err_printf("MPQS: X^2 - Y^2 != 0 mod N\n\tindex i = %ld\n", v);
        vesk_warn(e_WARN, "MPQS: wrong relation found after Gauss");
      }
    }
    // X^2 and Yp^2 agree modulo N, so X - Yp may hold some of N's factors but not all. For N = 77,
    // X = 9 and Yp = 2, the difference 7 splits off 7 and leaves 11.
    GEN D = Z_sub(X, Yp);
    if (!FL.n) {
      GEN g = Z_gcd(D, h->N);
      if (!Z_equal_sword(1, g) && !Z_equal(g, h->N)) {
        if (debug_level >= 5) err_printf("MPQS: splitting N after %ld kernel vector%s\n", v + 1, v ? "s" : "");
        GEN q = Z_divexact(h->N, g);
        FL.put(0, g);
        FL.put(1, q);
        if (debug_level >= 5) err_printf("MPQS: got two factors, looking for more...\n");
      }
    } else {
      // The bound is read afresh each time, so a cofactor appended below is tried against the same
      // D before the loop ends.
      for (long i = 0; i < FL.n && FL.n < limit; i++) {
        if (FL.decided[i]) continue;
        GEN g = Z_gcd(D, FL.f[i]);
        if (Z_equal_sword(1, g) || Z_equal(g, FL.f[i])) continue;
        if (debug_level >= 5) err_printf("MPQS: resplitting a factor after %ld kernel vectors\n", v + 1);
        // The quotient is computed while FL.f[i] is still alive; the second put releases it.
        GEN q = Z_divexact(FL.f[i], g);
        FL.put(FL.n, q);
        FL.put(i, g);
      }
    }
    // Drops this vector's numbers; the factors survive because the list holds heap clones.
    avma = av1;
    if (FL.n) {
      long undecided = 0;
      for (long i = 0; i < FL.n; i++) undecided += !FL.decided[i];
      if (debug_level >= 5 && FL.n > 2)
        err_printf("MPQS: got %ld factors%s\n", FL.n, undecided ? ", looking for more..." : "");
      // Further vectors are pointless once each factor is decided or the bound on their number is
      // reached.
      if (!undecided || FL.n >= limit) break;
    }
  }
  if (!FL.n) {
    avma = av;
    return nullptr;
  }
  if (debug_level >= 6) err_printf("MPQS: wrapping up vector of %ld factors\n", FL.n);
  avma = av;
  // Three slots for each factor plus the header word: two factors make a length of 7.
  GEN res = alloc_typed((ulong)(3 * FL.n + 1), t_VEC);
  for (long i = 0; i < FL.n; i++) {
    // Copied to the stack because the list frees its clones on return.
    compref(res, 3 * i + 1) = Z_copy(FL.f[i]);
    compref(res, 3 * i + 2) = int_from_word(FL.e[i]);
    // The third entry is null for a decided factor and gen_0 for one that may still need
    // splitting.
    compref(res, 3 * i + 3) = FL.decided[i] ? nullptr : gen_0;
    if (debug_level >= 6)
      err_printf("\tpackaging %ld: %Z ^%ld (%s)\n", i + 1, FL.f[i], FL.e[i], FL.decided[i] ? "unknown" : "comp.");
  }
  return res;
}

}  // namespace vesk
