// The real sine and cosine: one reduction modulo pi/2 and one series for
// cos r - 1, from which both functions are read off by the octant; e^(ix)
// and the complex roots of unity.
#include <cmath>

#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"
#include "transcendental/transcendental_local.h"

namespace vesk {

// x - q pi/2 with |result| <= pi/4, the quadrant q mod 4 through *o.
static GEN reduce_quadrant(GEN x, long* o) {
  long l = lg(x), e = expo(x);
  GEN P = Pi(e / 32 + 4);
  GEN t = R_add(x, R_shift_expo(P, -2));
  long lt = lg(t) < l ? lg(t) : l;
  if (expo(t) >= 32 * lt - 61) vesk_error(e_PREC, "mpsc1");
  set_expo(P, 0);
  GEN q = floorr(R_div(t, P));
  if (!sgn(q)) return x;
  // q pi/2 cancels the bits of q: pi carries that many more
  GEN h = Pi(l + 1 + (e >> 5));
  set_expo(h, 0);
  *o = (long)Z_mod_word(q, 4);
  return real_from_real(R_sub(real_from_real(x, lg(h)), R_mul_Z(q, h)), l + 1);
}

// cos(x/2^m) - 1 for the reduced x by the series in x^2/2^(2m), then m
// doublings cos 2r - 1 = 2 (c - 1)(c + 1).
static GEN cosm1_series(GEN x) {
  long l = lg(x), e = expo(x);
  double w = (double)(ulong)x[2];
  double a = NATS_PER_WORD * (double)(l - 1) + 5;
  double B = std::sqrt(a / LOG2);
  double L = B + 1.4426950408889634 - std::log2(B / w) - (31 - (double)e);
  long n, m, lw = l + 1;
  if (L < 0) {
    m = 0;
    n = std::lround(a / (2 * ((31 - (double)e) * LOG2 - 1 - std::log(w))) + 1);
  } else {
    n = std::lround((1 + B) / 2);
    m = std::lround(L + 1);
    lw += m >> 5;
  }
  if (n < 1) n = 1;
  GEN X = real_abs_at(x, lw);
  GEN X2 = R_mul(X, X);
  set_expo(X2, expo(X2) - 2 * m);
  double b = -log2_abs(X2);
  ulong av = avma;
  GEN S = real_one(term_length(lw, (n - 1) * b + log2_factorial(2 * n) - 1));
  for (long k = n; k >= 2; k--) {
    long len = term_length(lw, (k - 2) * b + log2_factorial(2 * k - 2) - 1);
    GEN t = real_view(X2, len);
    t = 2 * k - 1 < 46341 ? R_div_sword(t, (2 * k - 1) * 2 * k)
                          : R_div_sword(R_div_sword(t, 2 * k - 1), 2 * k);
    S = R_sub(real_one(len), R_mul(t, real_from_real(S, len)));
    S = gerepile_leaf(av, S);
  }
  set_sgn(S, -sgn(S));
  set_expo(S, expo(S) - 1);
  GEN y = R_mul(X2, real_from_real(S, lw));
  for (long i = 0; i < m; i++) {
    y = R_mul(y, R_add_sword(2, y));
    set_expo(y, expo(y) + 1);
    if (!((i + 1) & 15)) y = gerepile_leaf(av, y);
  }
  return y;
}

GEN mpsc1(GEN x, long* ptmod8) {
  long l = lg(x), o = 0;
  ulong av = avma;
  if (expo(x) >= 0) x = reduce_quadrant(x, &o);
  if (sgn(x) < 0) o += 4;
  *ptmod8 = o;
  if (!sgn(x)) {
    avma = av;
    return real_zero_expo(-64 * (l - 2));
  }
  return gerepile_leaf(av, real_from_real(cosm1_series(x), l));
}

GEN sin_from_cosm1(GEN c) {
  ulong av = avma;
  GEN p = R_mul(c, R_add_sword(2, c));
  if (!sgn(p)) {
    long e = expo(p);
    avma = av;
    return real_zero_expo(e >> 1);
  }
  return gerepile_leaf(av, R_sqrt_abs(p));
}

// The value of 1 + c, -1 - c, s or -s that the octant picks.
enum { ONE_PLUS_C, MINUS_ONE_MINUS_C, SIN_POS, SIN_NEG };
static const unsigned char octant_cos[8] = {ONE_PLUS_C, SIN_NEG, MINUS_ONE_MINUS_C, SIN_POS,
                                            ONE_PLUS_C, SIN_POS, MINUS_ONE_MINUS_C, SIN_NEG};
static const unsigned char octant_sin[8] = {SIN_POS, ONE_PLUS_C, SIN_NEG, MINUS_ONE_MINUS_C,
                                            SIN_NEG, ONE_PLUS_C, SIN_POS, MINUS_ONE_MINUS_C};

static GEN octant_value(int kind, GEN c, GEN s) {
  switch (kind) {
    case ONE_PLUS_C:
      return R_add_sword(1, c);
    case MINUS_ONE_MINUS_C:
      return R_sword_sub(-1, c);
    case SIN_POS:
      return leaf_copy(s);
    default: {
      GEN z = leaf_copy(s);
      set_sgn(z, -sgn(z));
      return z;
    }
  }
}

static GEN cos_of_zero(GEN x) {
  long e = expo(x), n = e < 0 ? -e / 32 + 3 : 3;
  return real_one(n > 3 ? n : 3);
}

// The entry of the octant table of x, from one reduction.
static GEN trig_by_table(GEN x, const unsigned char* table) {
  ulong av = avma;
  long o;
  GEN c = mpsc1(x, &o);
  int k = table[o];
  GEN s = (k == SIN_POS || k == SIN_NEG) ? sin_from_cosm1(c) : nullptr;
  return gerepile_leaf(av, octant_value(k, c, s));
}

GEN R_trig_helper(GEN x) { return sgn(x) ? trig_by_table(x, octant_cos) : cos_of_zero(x); }

GEN R_sin(GEN x) { return sgn(x) ? trig_by_table(x, octant_sin) : real_zero_expo(expo(x)); }

void R_sincos_helper(GEN x, GEN* s, GEN* c) {
  if (!sgn(x)) {
    *s = real_zero_expo(expo(x));
    *c = cos_of_zero(x);
    return;
  }
  ulong av = avma;
  long o;
  GEN cm = mpsc1(x, &o);
  GEN sn = sin_from_cosm1(cm);
  ulong tetpil = avma;
  *s = octant_value(octant_sin[o], cm, sn);
  *c = octant_value(octant_cos[o], cm, sn);
  GEN* vars[] = {s, c};
  gerepile_sp(av, tetpil, vars, 2);
}

GEN C_expi_helper(GEN x) {
  if (!sgn(x)) return cos_of_zero(x);
  ulong av = avma;
  GEN s, c;
  R_sincos_helper(x, &s, &c);
  return gerepile_copy(av, make_complex(c, s));
}

GEN rootof1_complex(GEN n, long p) {
  if (Z_equal_sword(1, n)) return real_one(p);
  if (Z_equal_sword(2, n)) return real_minus_one(p);
  ulong av = avma;
  return gerepile_copy(av, C_expi_helper(R_div_Z(Pi_mul2n(1, p), n)));
}

}  // namespace vesk
