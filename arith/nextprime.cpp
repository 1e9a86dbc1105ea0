// The next and the previous probable prime, walked on the wheel modulo
// 210 = 2 3 5 7 so that only the 48 residues prime to 210 are tested.
#include "arith/arith.h"
#include "arith/primality.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

constexpr bool prime_to_210(int r) { return r % 2 && r % 3 && r % 5 && r % 7; }

// Odd residues are stored at r / 2. index gives a residue's position among the 48, and gap[i] the
// distance from the residue at position i to the next.
constexpr wheel210_tables make_wheel() {
  wheel210_tables w{};
  int pos = 0;
  for (int r = 1; r < 210; r += 2) w.index[r / 2] = prime_to_210(r) ? pos++ : WHEEL210_NONE;
  int prev = 1;
  pos = 0;
  // Starts at the successor of 1 and runs on to 211, which is 1 again modulo 210, so the last gap
  // closes the circle.
  for (int r = 11; r <= 211; r += 2)
    if (prime_to_210(r % 210)) {
      w.gap[pos++] = (unsigned char)(r - prev);
      prev = r;
    }
  return w;
}

constexpr wheel210_tables wheel = make_wheel();
static_assert(wheel.gap[0] == 10 && wheel.gap[47] == 2 && wheel.index[104] == 47);

// x rounded by f (ceiling or floor) to an integer; error 33 otherwise.
GEN integer_bound(GEN x, GEN (*f)(GEN)) {
  if (typ(x) != t_INT) x = f(x);
  if (typ(x) != t_INT) vesk_error(e_ARITH);
  return x;
}

}  // namespace

extern const wheel210_tables wheel210 = wheel;

GEN nextprime(GEN x) {
  ulong av = avma;
  x = integer_bound(x, gceil);
  // 2, 3, 5 and 7 divide 210, so the wheel would step over them; they are answered here.
  if (Z_cmp_sword(7, x) >= 0) {
    long s = int_to_word_or_zero(x);
    avma = av;
    if (sgn(x) <= 0 || s <= 2) return gen_2;
    return int_from_uword_pos(s == 3 ? 3 : s <= 5 ? 5 : 7);
  }
  if (!Z_mod_word(x, 2)) x = Z_add_sword(x, 1);
  ulong r = Z_mod_word(x, 210), d = 0;
  while (wheel.index[(r + d) % 210 / 2] == WHEEL210_NONE) d += 2;
  // For x = 24: made odd, 25; 25 and 27 share a factor with 210, so d = 4 and testing starts at
  // 29.
  if (d) x = Z_add_sword(x, (long)d);
  long i = wheel.index[(r + d) % 210 / 2];
  ulong lim = gc_limit(av);
  while (!psp_test(x)) {
    x = Z_add_sword(x, wheel.gap[i]);
    if (++i == 48) i = 0;
    if (low_stack(lim)) x = gerepile_int(av, x);
  }
  // x may still be the caller's own integer, hence the copy.
  return gc_result(av, Z_copy(x));
}

GEN prime_before(GEN x) {
  ulong av = avma;
  x = integer_bound(x, gfloor);
  // The bound is 10, since 8, 9 and 10 also lead down to 7, off the wheel.
  if (Z_cmp_sword(10, x) >= 0) {
    long s = int_to_word_or_zero(x);
    avma = av;
    if (sgn(x) <= 0 || s <= 1) return gen_0;
    return int_from_uword_pos(s == 2 ? 2 : s <= 4 ? 3 : s <= 6 ? 5 : 7);
  }
  if (!Z_mod_word(x, 2)) x = Z_sub_sword(x, 1);
  ulong r = Z_mod_word(x, 210), d = 0;
  while (wheel.index[(r + 210 - d) % 210 / 2] == WHEEL210_NONE) d += 2;
  if (d) x = Z_sub_sword(x, (long)d);
  long i = wheel.index[(r + 210 - d) % 210 / 2];
  ulong lim = gc_limit(av);
  while (!psp_test(x)) {
    // Stepping down needs the gap below the current residue, so i moves first: from 221 = 13 * 17,
    // i goes from 1 to 0 and gap 10 leads to 211.
    if (--i < 0) i = 47;
    x = Z_sub_sword(x, wheel.gap[i]);
    if (low_stack(lim)) x = gerepile_int(av, x);
  }
  return gc_result(av, Z_copy(x));
}

}  // namespace vesk
