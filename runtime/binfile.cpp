// Binary object files: a header, then records of unnamed or named objects
// as relocatable images.  A file is outside input: every image is checked
// word by word before a single pointer of it is followed.
#include <cctype>
#include <cstring>

#include <sys/stat.h>

#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "kernel/kernel.h"
#include "runtime/files.h"
#include "runtime/print.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Raw input and output.

static void write_bytes(FILE* f, const void* p, size_t n) {
  if (n && std::fwrite(p, 1, n, f) != n) vesk_error(e_MISC, "write failed");
}
static void write_word(FILE* f, ulong w) { write_bytes(f, &w, 4); }

static void read_bytes(FILE* f, void* p, size_t n) {
  if (n && std::fread(p, 1, n, f) != n) vesk_error(e_MISC, "read failed");
}
static ulong read_word(FILE* f) {
  ulong w;
  read_bytes(f, &w, 4);
  return w;
}

// Bytes left in a regular file, or -1 when that cannot be told.
static long long bytes_left(FILE* f) {
  struct stat st;
  if (fstat(fileno(f), &st) || !S_ISREG(st.st_mode)) return -1;
  long long pos = ftello(f);
  return pos < 0 ? -1 : (long long)st.st_size - pos;
}

// ---------------------------------------------------------------------------
// The header.

void binary_write_header(FILE* f) {
  write_bytes(f, binary_magic, sizeof binary_magic);
  unsigned char w = sizeof(long);
  write_bytes(f, &w, 1);
  write_word(f, 0x01020304UL);
  write_word(f, (ulong)binary_version);
}

void binary_check_header(FILE* f, const char* name) {
  unsigned char magic[7];
  if (std::fread(magic, 1, 7, f) != 7 || std::memcmp(magic, binary_magic, 7))
    vesk_error(e_MISC, "%s is not a WQ binary file", name);
  int w = std::fgetc(f);
  if (w == EOF) vesk_error(e_MISC, "read failed");
  if (w != (int)sizeof(long))
    vesk_error(e_MISC, "%s not written for a %ld bit architecture", name, 8L * sizeof(long));
  if (read_word(f) != 0x01020304UL) vesk_error(e_MISC, "unexpected endianness in %s", name);
  if (read_word(f) != (ulong)binary_version)
    vesk_error(e_MISC, "%s written by an incompatible version of WQ", name);
}

bool binary_file_test(const char* name) {
  FILE* f = std::fopen(name, "rb");
  if (!f) return false;
  unsigned char magic[7];
  bool yes = std::fread(magic, 1, 7, f) == 7 && !std::memcmp(magic, binary_magic, 7);
  std::fclose(f);
  return yes;
}

// ---------------------------------------------------------------------------
// Writing.

// The words of an image that no object uses (the slots of a list beyond its
// end, the bytes of a string after its terminator) would carry whatever the
// memory held before into the file: they are cleared.
static void image_clear_spare(GEN z) {
  long t = typ(z);
  if (t == t_STR) {
    char* s = (char*)(z + 1);
    size_t n = 4 * (size_t)(lg(z) - 1), l = strnlen(s, n);
    std::memset(s + l, 0, n - l);
    return;
  }
  long fc = first_comp(t);
  if (!fc) return;
  long end = comp_end(z);
  if (t == t_LIST)
    for (long i = end; i < lg(z); i++) z[i] = 0;
  for (long i = fc; i < end; i++)
    if (z[i]) image_clear_spare(comp(z, i));
}

void binary_write_record(FILE* f, const char* name, GEN x) {
  unsigned char code = name ? 1 : 0;
  write_bytes(f, &code, 1);
  if (name) {
    size_t l = std::strlen(name) + 1;
    write_word(f, (ulong)l);
    write_bytes(f, name, l);
  }
  image_t* im = image_make(x, 1);
  scope_exit release([&] { vesk_free(im); });
  if (im->root) image_clear_spare(im->root);
  write_word(f, (ulong)im->n);
  if (!im->n) return;
  write_word(f, (ulong)im->root);
  write_word(f, (ulong)im->base);
  write_bytes(f, im->words, 4 * (size_t)im->n);
}

void writebin(const char* name0, GEN x) {
  char* name = expand_env(vesk_strdup(name0));
  scope_exit release([&] { vesk_free(name); });
  secure_confirm(name);
  bool exists = false;
  if (FILE* r = std::fopen(name, "rb")) {  // append only to a valid binary file
    veskFILE* rec = file_new(r, name, 0);
    file_guard close(rec);
    exists = true;
    binary_check_header(r, name);
  }
  FILE* h = std::fopen(name, "ab");
  if (!h) vesk_error(6, "binary output", name);
  veskFILE* rec = file_new(h, name, 0);
  file_guard close(rec);
  if (!exists) binary_write_header(h);
  if (x)
    binary_write_record(h, nullptr, x);
  else {
    long n = named_var_count();
    for (long v = 0; v < n; v++)
      if (entree* ep = var_entries[v]) binary_write_record(h, ep->name, ep->value.val);
  }
  if (std::fflush(h)) vesk_error(e_MISC, "write failed");
}

// ---------------------------------------------------------------------------
// Checking an image.  The words lie at area; a pointer p of the writer
// stands for word (p - base) / 4.  Every object must lie inside the image,
// start on a word, carry a known type with the shape that type requires,
// and lie wholly below its parent without touching any other object: the
// tree is then finite, without cycles or sharing, and every word that a
// routine of the library reads from it lies inside it.

namespace {
struct image_check {
  GEN area;
  ulong base;
  long n;
  unsigned char* used;  // one bit per word
  long* nodes;          // indices of the objects found, parents first
  long* depth;          // their nesting levels
  long count;
};
// Every routine that walks a tree recurses once per level: deeper objects
// would exhaust the machine stack of the copies and printers.
constexpr long IMAGE_MAX_DEPTH = 10000;
}  // namespace

static bool scalar_type(long t) { return t >= t_INT && t <= t_QUAD && t != 5; }

static bool word_index(const image_check& c, ulong p, long* i) {
  ulong off = p - c.base;
  if (off & 3) return false;
  off >>= 2;
  if (off >= (ulong)c.n) return false;
  *i = (long)off;
  return true;
}

// The object at word i, given its lg l (i + l <= n): its own words.
static bool leaf_shape(GEN z, long t, long l) {
  switch (t) {
    case t_INT: {
      if (l < 2) return false;
      long lf = lgefint(z);
      ulong s = (ulong)z[1] >> SIGN_SHIFT;
      if (lf < 2 || lf > l || s == 2) return false;
      if (lf == 2) return s == 0;
      return s != 0 && z[2] != 0;
    }
    case t_REAL: {
      if (l < 2) return false;
      ulong s = (ulong)z[1] >> SIGN_SHIFT;
      if (s == 2) return false;
      return !s || (l > 2 && ((ulong)z[2] & 0x80000000UL));
    }
    case t_STR:
      return l >= 2 && std::memchr(z + 1, 0, 4 * (size_t)(l - 1)) != nullptr;
    case t_VECSMALL: return true;
    case t_INTMOD: case t_FRAC: case t_COMPLEX: case t_POLMOD: case t_RFRAC: return l == 3;
    case t_PADIC: case t_QFR: return l == 5;
    case t_QUAD: case t_QFI: return l == 4;
    case t_POL: case t_SER: return l >= 2;
    case t_LIST: return l >= 2 && lgeflist(z) >= 2 && lgeflist(z) <= l;
    case t_VEC: case t_COL: case t_MAT: return true;
    default: return false;  // no such type
  }
}

// The type a component must have, 0 for any.
static long component_type(long t, long j, long* scalar) {
  *scalar = 0;
  switch (t) {
    case t_INTMOD: case t_FRAC: return t_INT;
    case t_PADIC: return t_INT;
    case t_QFR: return j <= 3 ? (long)t_INT : 0L;
    case t_QFI: return t_INT;
    case t_COMPLEX: *scalar = 1; return 0;
    case t_QUAD: case t_POLMOD: return j == 1 ? (long)t_POL : 0L;
    case t_MAT: return t_COL;
    default: return 0;
  }
}

static bool check_node(image_check& c, long node) {
  long i = c.nodes[node];
  GEN z = c.area + i;
  ulong cw = (ulong)z[0];
  long t = (long)(cw >> TYP_SHIFT), l = (long)(cw & LG_MASK);
  if (cw & CLONE_BIT) return false;
  if (l < 1 || l > c.n - i || !leaf_shape(z, t, l)) return false;
  for (long k = i; k < i + l; k++) {  // no word belongs to two objects
    unsigned char bit = (unsigned char)(1u << (k & 7));
    if (c.used[k >> 3] & bit) return false;
    c.used[k >> 3] |= bit;
  }
  long fc = first_comp(t);
  if (!fc) return true;
  long end = t == t_LIST ? lgeflist(z) : l;
  long col_len = -1;
  for (long j = fc; j < end; j++) {
    long want, scalar;
    want = component_type(t, j, &scalar);
    if (!z[j]) {  // the zero integer
      if (want && want != t_INT) return false;
      continue;
    }
    long k;
    if (!word_index(c, (ulong)z[j], &k) || k >= i) return false;
    GEN y = c.area + k;
    long ty = typ(y), ly = lg(y);
    if (ly < 1 || ly > i - k) return false;  // wholly below the parent
    if ((want && ty != want) || (scalar && !scalar_type(ty))) return false;
    if (t == t_QUAD && j == 1 && ly != 5) return false;  // a quadratic polynomial
    if (t == t_MAT) {  // columns of one length
      if (col_len >= 0 && ly != col_len) return false;
      col_len = ly;
    }
    if (c.depth[node] >= IMAGE_MAX_DEPTH) return false;
    c.depth[c.count] = c.depth[node] + 1;
    c.nodes[c.count++] = k;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The rules of each type, checked on the relocated tree: the arithmetic
// relies on them, and an object that breaks one would crash or loop later
// instead of being refused here.

static bool pos_int(GEN n) { return typ(n) == t_INT && sgn(n) > 0; }
// 0 <= r < n for the t_INT r and the positive t_INT n.
static bool reduced_int(GEN r, GEN n) { return typ(r) == t_INT && sgn(r) >= 0 && Z_cmp(r, n) < 0; }

// The coefficients of a polynomial or series in v lie in variables of
// lower priority.
static bool coefficients_below(GEN z, long v) {
  for (long i = 2; i < lg(z); i++) {
    if (gvar(comp(z, i)) <= v) return false;
  }
  return true;
}

// A polynomial or series flagged zero has only zero coefficients: the
// routines that trust the flag skip the coefficients, and the others
// would read a nonzero one where none is expected.
static bool flag_matches(GEN z) {
  const long s = sgn(z);
  if (s < 0 || s > 1 || (lg(z) == 2 && s)) return false;
  if (!s)
    for (long i = 2; i < lg(z); i++)
      if (!gtestzero(comp(z, i))) return false;
  return true;
}

static bool polynomial_rules(GEN z) { return flag_matches(z) && coefficients_below(z, varn(z)); }

static bool padic_rules(GEN z) {
  GEN p = comp(z, 2), q = comp(z, 3), u = comp(z, 4);
  if (!pos_int(p) || Z_cmp(p, gen_1) <= 0 || !pos_int(q) || !reduced_int(u, q)) return false;
  if (precp(z) == 0) return sgn(u) == 0 && Z_equal_sword(1, q);
  // p^precp >= 2^(precp expo(p)): a q too short for it cannot match, and
  // the power is never formed larger than the file's own q
  if ((int64_t)precp(z) * Z_expo(p) > Z_expo(q)) return false;
  const ulong av = avma;
  const bool ok = Z_cmp(Z_pow_word(p, (ulong)precp(z)), q) == 0;
  avma = av;
  return ok;
}

static bool quad_rules(GEN z) {
  GEN P = comp(z, 1);  // X^2 + c or X^2 - X + c
  if (sgn(P) != 1 || !Z_equal_sword(1, comp(P, 4)) || typ(comp(P, 2)) != t_INT) return false;
  GEN b = comp(P, 3);
  if (typ(b) != t_INT || (sgn(b) && !Z_equal_sword(-1, b))) return false;
  for (long j = 2; j <= 3; j++)
    if (typ(comp(z, j)) >= t_QUAD) return false;
  return true;
}

static bool polmod_rules(GEN z) {
  GEN T = comp(z, 1), r = comp(z, 2);
  if (lg(T) < 4 || sgn(T) != 1 || !polynomial_rules(T) || gtestexact0(pol_lead(T))) return false;
  if (typ(r) > t_POL) return false;
  if (typ(r) == t_POL && (!polynomial_rules(r) || varn(r) < varn(T) ||
                          (varn(r) == varn(T) && lg(r) >= lg(T))))
    return false;
  return typ(r) == t_POL || gvar(r) > varn(T);
}

static bool rfrac_rules(GEN z) {
  GEN a = comp(z, 1), b = comp(z, 2);
  if (typ(b) != t_POL || lg(b) < 3 || sgn(b) != 1 || !polynomial_rules(b)) return false;
  const long ta = typ(a);
  if (ta != t_POL && ta > t_POLMOD) return false;
  if (ta == t_POL && !polynomial_rules(a)) return false;
  return gvar(a) >= varn(b);
}

static bool type_rules(GEN z) {
  switch (typ(z)) {
    case t_INTMOD:
      return pos_int(comp(z, 1)) && reduced_int(comp(z, 2), comp(z, 1));
    case t_FRAC: {
      GEN a = comp(z, 1), b = comp(z, 2);
      if (!sgn(a) || !pos_int(b) || Z_equal_sword(1, b)) return false;
      const ulong av = avma;
      const bool coprime = Z_equal_sword(1, Z_gcd(a, b));
      avma = av;
      return coprime;
    }
    case t_PADIC: return padic_rules(z);
    case t_QUAD: return quad_rules(z);
    case t_POLMOD: return polmod_rules(z);
    case t_POL: return polynomial_rules(z);
    case t_SER: return flag_matches(z) && coefficients_below(z, varn(z));
    case t_RFRAC: return rfrac_rules(z);
    default: return true;  // the shape checks said all there is
  }
}

// Checks the image of n words at area whose root and base the writer
// recorded, then relocates it in place; returns the root.
static GEN image_check_relocate(GEN area, long n, ulong root, ulong base, const char* name) {
  image_check c = {area, base, n, nullptr, nullptr, nullptr, 0};
  c.used = (unsigned char*)vesk_malloc((size_t)n / 8 + 1);
  std::memset(c.used, 0, (size_t)n / 8 + 1);
  scope_exit release_used([&] { vesk_free(c.used); });
  c.nodes = (long*)vesk_malloc(sizeof(long) * (size_t)n);
  scope_exit release_nodes([&] { vesk_free(c.nodes); });
  c.depth = (long*)vesk_malloc(sizeof(long) * (size_t)n);
  scope_exit release_depth([&] { vesk_free(c.depth); });
  long r;
  bool ok = word_index(c, root, &r);
  if (ok) {
    c.depth[0] = 0;
    c.nodes[c.count++] = r;
  }
  // each object is one entry and takes at least one word of its own
  for (long k = 0; ok && k < c.count; k++) ok = check_node(c, k);
  if (!ok) vesk_error(e_MISC, "corrupted object in binary file %s", name);
  for (long k = 0; k < c.count; k++) {
    GEN z = area + c.nodes[k];
    long t = typ(z), fc = first_comp(t);
    if (!fc) continue;
    long end = comp_end(z);
    for (long j = fc; j < end; j++)
      z[j] = z[j] ? (long)(area + (((ulong)z[j] - base) >> 2)) : (long)gen_0;
  }
  // children come after their parents: checked first, so that a rule that
  // reads a component's own components finds them sound
  for (long k = c.count - 1; k >= 0; k--)
    if (!type_rules(area + c.nodes[k])) vesk_error(e_MISC, "corrupted object in binary file %s", name);
  return area + r;
}

// ---------------------------------------------------------------------------
// Reading.

static GEN read_image(FILE* f, const char* name) {
  ulong n = read_word(f);
  if (!n) return gen_0;
  ulong root = read_word(f), base = read_word(f);
  long long left = bytes_left(f);
  if (left >= 0 && (long long)n * 4 > left) vesk_error(e_MISC, "read failed");
  GEN area = alloc_words(n);
  read_bytes(f, area, 4 * (size_t)n);
  return image_check_relocate(area, (long)n, root, base, name);
}

static bool identifier(const char* s) {
  if (!std::isalpha((unsigned char)*s)) return false;
  for (s++; *s; s++)
    if (!std::isalnum((unsigned char)*s) && *s != '_') return false;
  return true;
}

// One record: 0 at the end of the file, else 1 and the object (and the
// name of a named record, from vesk_malloc, in *vname).
static int read_record(FILE* f, const char* name, GEN* x, char** vname) {
  int code = std::fgetc(f);
  if (code == EOF) return 0;
  if (code != 0 && code != 1) vesk_error(e_MISC, "unknown code in readobj");
  *vname = nullptr;
  if (code == 1) {
    ulong l = read_word(f);
    if (!l) vesk_error(e_MISC, "malformed binary file (no name)");
    long long left = bytes_left(f);
    if (left >= 0 && (long long)l > left) vesk_error(e_MISC, "read failed");
    char* s = (char*)vesk_malloc(l);
    bool kept = false;
    scope_exit release([&] {
      if (!kept) vesk_free(s);
    });
    read_bytes(f, s, l);
    if (s[l - 1] || std::strlen(s) != l - 1 || !identifier(s))
      vesk_error(e_MISC, "corrupted object in binary file %s", name);
    *x = read_image(f, name);
    kept = true;
    *vname = s;
    return 1;
  }
  *x = read_image(f, name);
  return 1;
}

GEN binary_read(FILE* f, const char* name) {
  ulong av = avma;
  binary_check_header(f, name);
  growarray unnamed;
  growarray_init(&unnamed);
  scope_exit release([&] { growarray_free(&unnamed); });
  GEN last = nullptr;
  bool unnamed_then_more = false;
  for (;;) {
    GEN x;
    char* vname;
    if (!read_record(f, name, &x, &vname)) break;
    if (last && unnamed.count && !unnamed_then_more) unnamed_then_more = true;
    if (vname) {
      scope_exit release_name([&] { vesk_free(vname); });
      var_assign(var_entry_fetch(vname), x);
      err_printf("setting %s\n", vname);
    } else
      growarray_push(&unnamed, x);
    last = x;
  }
  GEN z;
  if (unnamed_then_more) {
    long n = unnamed.count;
    if (debug_level) vesk_warn(e_WARN, "%ld unnamed objects read. Returning then in a vector", n);
    z = alloc_typed((ulong)n + 1, t_VEC);
    for (long i = 0; i < n; i++) z[i + 1] = (long)unnamed.data[i];
  } else
    z = last ? last : alloc_typed(1, t_VEC);  // no record: the empty vector
  return gerepile_copy(av, z);
}

}  // namespace vesk
