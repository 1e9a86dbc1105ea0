// What the files of classgroup/ share: the working forms of positive
// discriminant, whose distance is held as a factor d 2^(e 2^22) (d a t_REAL
// whose binary exponent stays below 2^22), with the discriminant data the
// reduction needs; and the words of a binary exponent.
#pragma once

#include "runtime/vesk.h"

namespace vesk {

inline constexpr long DIST_SHIFT = 1L << 22;

// A binary exponent in words, rounded toward minus infinity: the step of
// the precision raises that follow an observed error.
inline long floor_words(long e) { return e >= 0 ? e / 32 : -((-e + 31) / 32); }

struct qfr_work {
  GEN a, b, c;
  GEN e, d;  // e null: the distance is not followed
};

struct qfr_disc {
  GEN D, isqrtD, sqrtD;  // sqrtD null when the distance is not followed
};

void dist_normalize(GEN& d, GEN& e);
bool qfr_is_reduced(const qfr_work& f, GEN isqrtD);
// One rho step: [a, b, c] becomes [c, b1, c1], the factor following.
void qfr_rho(qfr_work& f, const qfr_disc& w);
// Rho steps until reduced (none when f is reduced).
void qfr_red_work(qfr_work& f, const qfr_disc& w);
// x y (same: x^2, y ignored) reduced; the factors multiply.
qfr_work qfr_work_comp(const qfr_work& x, const qfr_work& y, const qfr_disc& w, bool same);
// x^|n|, reduced.
qfr_work qfr_work_pow(const qfr_work& x, GEN n, const qfr_disc& w);

}  // namespace vesk
