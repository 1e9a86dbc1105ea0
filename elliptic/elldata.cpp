// The curve database: text files "elldata/ellK" under the data directory,
// one per block of 1000 conductors, each a WQ expression whose value is the
// vector of the block's conductor entries [N, curve, curve, ...], a curve
// being [name, [a1, a2, a3, a4, a6], generators, ...].  The files are read
// anew at every lookup; nothing is cached.  The commands: ellsearch,
// ellidentify, ellgenerators, forell, and the curve names of ellinit.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "elliptic/elliptic_local.h"
#include "generic/generic.h"
#include "interpreter/loops.h"
#include "kernel/int.h"
#include "runtime/files.h"
#include "runtime/print.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The loader.

namespace {

// The name of block k's file, sized to fit (from vesk_malloc).
struct block_path {
  char* text;
  explicit block_path(long k) {
    const char* dir = datadir_name ? datadir_name : "";
    const int n = std::snprintf(nullptr, 0, "%s/elldata/ell%ld", dir, k);
    text = (char*)vesk_malloc((size_t)n + 1);
    std::snprintf(text, (size_t)n + 1, "%s/elldata/ell%ld", dir, k);
  }
  ~block_path() { vesk_free(text); }
  block_path(const block_path&) = delete;
  block_path& operator=(const block_path&) = delete;
};

inline const char* str_text(GEN s) { return (const char*)(s + 1); }

[[noreturn]] void incompatible(const char* path) {
  vesk_error(e_MISC, "Elliptic files %s not compatible\n", path);
}

// Whether a component of the loaded value has the shape the readers rely
// on; a damaged file is reported, never read past its ends.
bool curve_entry_ok(GEN c) {
  return typ(c) == t_VEC && lg(c) >= 4 && typ(elldata_name(c)) == t_STR &&
         typ(elldata_coeffs(c)) == t_VEC && lg(elldata_coeffs(c)) == 6 &&
         typ(elldata_gens(c)) == t_VEC;
}

bool conductor_entry_ok(GEN c) {
  if (typ(c) != t_VEC || lg(c) < 2 || typ(elldata_conductor(c)) != t_INT) return false;
  for (long i = 2; i < lg(c); i++)
    if (!curve_entry_ok(comp(c, i))) return false;
  return true;
}

}  // namespace

GEN elldata_load(long N) {
  ulong av = avma;
  block_path path(N / 1000);
  const int fd = ::open(path.text, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "r");
  if (!f) {
    if (fd >= 0) ::close(fd);
    vesk_error(e_MISC, "Elliptic curves files not available for conductor %ld\n[missing %s]", N,
               path.text);
  }
  GEN x;
  {
    file_guard closer(file_new(f, path.text, 0));
    x = file_eval(f);
  }
  if (!x || x == gnil || typ(x) != t_VEC) incompatible(path.text);
  for (long i = 1; i < lg(x); i++)
    if (!conductor_entry_ok(comp(x, i))) incompatible(path.text);
  return gerepile_copy(av, x);
}

// The curve entries of conductor N in a loaded block (shared components),
// the empty vector when the block has none.
static GEN block_conductor(GEN block, long N) {
  for (long i = 1; i < lg(block); i++) {
    GEN c = comp(block, i);
    const long s = Z_cmp_sword(N, elldata_conductor(c));  // sign of N - conductor
    if (s > 0) continue;
    if (s < 0) break;
    GEN z = alloc_typed((ulong)lg(c) - 1, t_VEC);
    for (long j = 2; j < lg(c); j++) z[j - 1] = c[j];
    return z;
  }
  return alloc_typed(1, t_VEC);
}

GEN elldata_conductor_curves(long N) {
  ulong av = avma;
  return gerepile_copy(av, block_conductor(elldata_load(N), N));
}

// ---------------------------------------------------------------------------
// Curve names: conductor, class letters (a base-26 numeral, a = 0), index.

namespace {

struct curve_name {
  long N = -1, cls = -1, index = -1;  // -1: absent
};

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

[[noreturn]] void bad_name(const char* who) { vesk_error(e_MISC, "Incorrect curve name in %s", who); }

// Up to 9 digits (a tenth makes the name incorrect); -1 when there are none.
long read_number(const char*& c, const char* who) {
  long v = 0, n = 0;
  for (; is_digit(*c); c++) {
    if (++n > 9) bad_name(who);
    v = 10 * v + (*c - '0');
  }
  return n ? v : -1;
}

curve_name parse_name(const char* c, const char* who = "ellsearch") {
  curve_name r;
  if (!*c) return r;
  if (!is_digit(*c)) bad_name(who);
  r.N = read_number(c, who);
  long n = 0, cls = 0;
  for (; is_lower(*c); c++) {
    if (++n > 6) bad_name(who);
    cls = 26 * cls + (*c - 'a');
  }
  if (n) r.cls = cls;
  r.index = read_number(c, who);
  if (*c) bad_name(who);
  return r;
}

// The class of an entry's own name: its digits skipped, its letters read as
// a base-26 numeral; -1 when it has more letters than any class.
long class_of_entry(GEN name) {
  const char* c = str_text(name);
  while (is_digit(*c)) c++;
  long n = 0, cls = 0;
  for (; is_lower(*c); c++) {
    if (++n > 6) return -1;
    cls = 26 * cls + (*c - 'a');
  }
  return cls;
}

bool same_name(GEN entry, const char* s) { return !std::strcmp(str_text(elldata_name(entry)), s); }

// The entry named s among the curves of one conductor, null when none.
GEN entry_named(GEN curves, const char* s) {
  for (long i = 1; i < lg(curves); i++)
    if (same_name(comp(curves, i), s)) return comp(curves, i);
  return nullptr;
}

}  // namespace

GEN ellsearch(GEN x) {
  ulong av = avma;
  long N;
  curve_name nm;
  switch (typ(x)) {
    case t_INT: N = int_to_word(x); break;
    case t_STR:
      nm = parse_name(str_text(x));
      if (nm.N < 0) return alloc_typed(1, t_VEC);
      N = nm.N;
      break;
    default: vesk_error(e_TYPE, "ellsearch");
  }
  GEN curves = block_conductor(elldata_load(N), N);
  if (typ(x) == t_INT || nm.cls < 0) return gerepile_copy(av, curves);
  if (nm.index >= 0) {
    GEN c = entry_named(curves, str_text(x));
    if (!c) vesk_error(e_MISC, "No such elliptic curve");
    return gerepile_copy(av, c);
  }
  GEN z = alloc_typed((ulong)lg(curves), t_VEC);
  long k = 0;
  for (long i = 1; i < lg(curves); i++)
    if (class_of_entry(elldata_name(comp(curves, i))) == nm.cls) z[++k] = curves[i];
  set_lg(z, (ulong)k + 1);
  return gerepile_copy(av, z);
}

GEN ell_curve_by_name(GEN name) {
  ulong av = avma;
  const curve_name nm = parse_name(str_text(name));
  if (nm.N < 0 || nm.cls < 0 || nm.index < 0) vesk_error(e_MISC, "Incomplete curve name in ellsearch");
  GEN c = entry_named(block_conductor(elldata_load(nm.N), nm.N), str_text(name));
  if (!c) vesk_error(e_MISC, "No such elliptic curve");
  return gerepile_copy(av, c);
}

// "11a1" <-> [11, 0, 1]: only complete names convert, in either direction.
GEN ellconvertname(GEN x) {
  if (typ(x) == t_STR) {
    const curve_name nm = parse_name(str_text(x), "ellconvertname");
    if (nm.N < 0 || nm.cls < 0 || nm.index < 0) bad_name("ellconvertname");
    return vec_from_args(3, int_from_word(nm.N), int_from_word(nm.cls), int_from_word(nm.index));
  }
  if (typ(x) != t_VEC || lg(x) != 4) vesk_error(e_TYPE, "ellconvertname");
  long v[3];
  for (long i = 1; i <= 3; i++) {
    GEN c = comp(x, i);
    if (typ(c) != t_INT || sgn(c) < 0) vesk_error(e_TYPE, "ellconvertname");
    v[i - 1] = int_to_word(c);
  }
  // the class is a base-26 numeral in the letters, a = 0
  char letters[16], buf[48];
  long n = 0;
  for (long c = v[1];; c /= 26) {
    letters[n++] = (char)('a' + c % 26);
    if (c < 26) break;
  }
  long k = std::snprintf(buf, sizeof buf, "%ld", v[0]);
  while (n) buf[k++] = letters[--n];
  std::snprintf(buf + k, sizeof buf - (size_t)k, "%ld", v[2]);
  return str_from_cstr(buf);
}

// ---------------------------------------------------------------------------
// Identification.

GEN ellidentify(GEN e) {
  ulong av = avma;
  ell_check_small(e);
  GEN red = ellglobalred(e);
  GEN v = comp(red, 2);
  const long N = int_to_word(comp(red, 1));
  GEN a = vec_from_args(5, ell_a1(e), ell_a2(e), ell_a3(e), ell_a4(e), ell_a6(e));
  GEN m = ellchangecurve(a, v);
  GEN curves = elldata_conductor_curves(N);
  for (long i = 1; i < lg(curves); i++) {
    GEN c = comp(curves, i);
    if (gtestequal(m, elldata_coeffs(c))) return gerepile_copy(av, make_vec2(c, v));
  }
  vesk_error(e_MISC, "No such elliptic curve in database");
}

// Each generator is carried back alone: a vector of one point would read
// as the point at infinity to the vector form of the change.
GEN ellgenerators(GEN e) {
  ulong av = avma;
  GEN r = ellidentify(e), gens = elldata_gens(comp(r, 1)), v = comp(r, 2);
  GEN z = alloc_typed((ulong)lg(gens), t_VEC);
  for (long i = 1; i < lg(gens); i++) z[i] = (long)ell_point_change_inv(comp(gens, i), v);
  return gerepile_copy(av, z);
}

// ---------------------------------------------------------------------------
// forell.

void forell(entree* ep, long a, long b, const char* seq) {
  ulong av = avma;
  var_binding bind(ep, gen_0);
  bool stop = false;
  for (long k = a / 1000; !stop && k <= b / 1000; k++) {
    ulong av1 = avma;
    var_set(ep, gen_0);  // the old value lies in the block given up
    GEN block = elldata_load(k == a / 1000 ? a : k * 1000);
    for (long i = 1; !stop && i < lg(block); i++) {
      GEN c = comp(block, i);
      GEN N = elldata_conductor(c);
      if (Z_cmp_sword(a, N) > 0) continue;
      if (Z_cmp_sword(b, N) < 0) break;
      for (long j = 2; j < lg(c); j++) {
        var_set(ep, comp(c, j));
        eval_body(seq);
        if (loop_status()) {
          stop = true;
          break;
        }
      }
    }
    avma = av1;
  }
  bind.release();
  avma = av;
}

}  // namespace vesk
