// Multimodular methods: computations over Z and Q carried out modulo one
// word-size prime after another and glued by Chinese remainders, stopped
// by a proven bound or by a check in characteristic 0.  The resultant and
// discriminant of integer polynomials, the gcd over Q and over a number
// field, and the inverse modulo a polynomial over Q; with the centred lifts,
// incremental Chinese-remainder steps and rational reconstruction they use.
#include <cmath>
#include <utility>

#include "arith/arith.h"
#include "polynomials/polynomials_local.h"
#include "polynomials/polynomials.h"

namespace vesk {

static inline long ulog2(GEN q) { return Z_expo(q); }

// ---------------------------------------------------------------------------
// Centred lifts and Chinese-remainder steps.

static inline GEN lift_center(ulong r, ulong p) {
  if (!r) return gen_0;
  return r <= (p >> 1) ? int_from_uword_pos(r) : int_from_uword_neg(p - r);
}

// The word polynomial and the integer one share a layout, variable word at index 1 and
// coefficients from index 2, so the length carries over. The sign is set without looking at the
// coefficients, so z is expected to be nonzero.
GEN Flx_to_ZX_center(GEN z, ulong p, long v) {
  long l = lg(z);
  GEN x = alloc_typed((ulong)l, t_POL);
  x[1] = (long)(varn_field(v) | sign_field(1));
  for (long i = 2; i < l; i++) x[i] = (long)lift_center((ulong)z[i], p);
  return x;
}

// Matrix counterpart of Flx_to_ZX_center; columns may differ in length, since each is measured
// separately.
GEN smallpol_to_ZX(GEN M, ulong p) {
  long l = lg(M);
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) {
    GEN c = comp(M, j);
    long m = lg(c);
    GEN d = alloc_typed((ulong)m, t_COL);
    for (long i = 1; i < m; i++) d[i] = (long)lift_center((ulong)c[i], p);
    z[j] = (long)d;
  }
  return z;
}

namespace {
// What every entry of one step shares: 1/q mod p and floor(qp/2).
struct crt_step {
  GEN q, qp, half;
  ulong p, qinv;
  crt_step(GEN q_, GEN qp_, ulong p_) : q(q_), qp(qp_), p(p_) {
    // The inverse exists only if p does not divide q, so a prime already multiplied into q must
    // not be used again.
    qinv = W_invmod(Z_mod_word(q, p), p);
    half = Z_shift(qp, -1);
  }
  // The entry h centred modulo q made to agree with r modulo p, centred
  // modulo qp; null when it already agrees.
  GEN entry(GEN h, ulong r) const {
    ulong hp = Z_mod_word(h, p);
    if (hp == r) return nullptr;
    ulong u = W_mulmod(W_submod(r, hp, p), qinv, p);
    GEN z = Z_add(h, Z_mul_uword(u, q));
    // One subtraction is enough: h is centred modulo q and u is at most p - 1, so z lies above
    // -q/2 and below qp.
    if (Z_cmp(z, half) > 0) z = Z_sub(z, qp);
    return z;
  }
};
}  // namespace

// Returns 1 when *h already had residue r, leaving it untouched, and 0 when it was replaced. The
// caller passes qp = q*p and must itself move on to qp afterwards, even after a 1.
long Z_incremental_CRT(GEN* h, ulong r, GEN q, GEN qp, ulong p) {
  crt_step S(q, qp, p);
  GEN z = S.entry(*h, r);
  if (!z) return 1;
  *h = z;
  return 0;
}

// Coefficientwise Chinese remainders for polynomials of possibly different lengths, with a missing
// coefficient on either side counting as 0. Returns 1 only if no coefficient changed. Unless H has
// to be lengthened, its coefficients are overwritten in place, so the caller should not share that
// object.
long ZX_incremental_CRT(GEN* ptH, GEN Hp, GEN q, GEN qp, ulong p) {
  GEN H = *ptH;
  long lH = lg(H), lp = lg(Hp), l = lH > lp ? lH : lp;
  long stable = 1;
  if (lH < lp) {
    GEN z = alloc_typed((ulong)l, t_POL);
    z[1] = H[1];
    for (long i = 2; i < l; i++) z[i] = i < lH ? H[i] : (long)gen_0;
    H = z;
    stable = 0;
  }
  crt_step S(q, qp, p);
  for (long i = 2; i < l; i++) {
    ulong r = i < lp ? (ulong)Hp[i] : 0;
    GEN z = S.entry(comp(H, i), r);
    if (z) {
      H[i] = (long)z;
      stable = 0;
    }
  }
  *ptH = ZX_renorm(H);
  return stable;
}

// H and Hp must have the same shape, because the loops take their limits from H alone. Changed
// entries are stored into H itself; the result is 1 when there were none.
long Z_crt_center_step(GEN H, GEN Hp, GEN q, GEN qp, ulong p) {
  crt_step S(q, qp, p);
  long stable = 1, l = lg(H);
  for (long j = 1; j < l; j++) {
    GEN c = comp(H, j), cp = comp(Hp, j);
    for (long i = 1; i < lg(c); i++) {
      GEN z = S.entry(comp(c, i), (ulong)cp[i]);
      if (z) {
        c[i] = (long)z;
        stable = 0;
      }
    }
  }
  return stable;
}

// ---------------------------------------------------------------------------
// Reduction into F_q[X], extended gcd over F_q, digit polynomials.

static GEN modpT_coeffs(GEN x, GEN T, GEN p, bool simplify) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = (long)pol_varword(x);
  for (long i = 2; i < l; i++) {
    GEN c = comp(x, i);
    z[i] = (long)Rg_to_FpXQ(simplify ? simplify_i(c) : c, T, p);
  }
  return ZX_renorm(z);
}

GEN RgX_modpT(GEN x, GEN T, GEN p) { return modpT_coeffs(x, T, p, true); }
GEN RgX_modpT_raw(GEN x, GEN T, GEN p) { return modpT_coeffs(x, T, p, false); }

// Computes x - y as x + (p - 1)*y, since p - 1 is -1 modulo p.
static GEN fqx_diff(GEN x, GEN y, GEN T, GEN p) {
  return FqX_plus(x, FqX_scale(y, Z_sub_sword(p, 1), T, p), T, p);
}

namespace {
// The ring of polynomials over F_q = (Z/pZ)[t]/(T) for the shared algorithms.
struct fqx_ring {
  GEN T, p;
  long v;
  const char* name = "FqX_pextgcd";
  bool is_zero(GEN a) const { return lg(a) == 2; }
  GEN zero() const { return zero_pol(v); }
  GEN one() const { return pol_1(v); }
  GEN divrem(GEN a, GEN b, GEN* r) const { return FqX_euclid_gen(a, b, T, p, r); }
  GEN quot(GEN a, GEN b) const { return FqX_euclid_gen(a, b, T, p, DIV_QUOT); }
  GEN mul(GEN a, GEN b) const { return FqX_prod(a, b, T, p); }
  GEN sub(GEN a, GEN b) const { return fqx_diff(a, b, T, p); }
  GEN copy(GEN a) const { return a; }
};
}  // namespace

// The stack mark is taken before the operands are reduced and is passed on with them, so it lies
// beneath these temporaries too.
GEN FqX_pextgcd(GEN x, GEN y, GEN T, GEN p, GEN* ptu, GEN* ptv) {
  const ulong av = avma;
  fqx_ring ring{T, p, varn(x)};
  return pol_extgcd_euclid(FqX_reduce(x, T, p), FqX_reduce(y, T, p), av, ring, ptu, ptv);
}

// Writes n in base b, lowest digit as constant term: n = 11, b = 3 gives the digits 2, 0, 1, that
// is X^2 + 2. Zero gets a single digit 0. The base must be at least 2, or the counting loop would
// not end.
GEN word_to_digitpol(ulong n, ulong b, long v) {
  long k = 0;
  for (ulong m = n; m; m /= b) k++;
  if (!k) k = 1;
  GEN z = alloc_typed((ulong)k + 2, t_POL);
  z[1] = (long)(varn_field(v) | sign_field(1));
  for (long i = 0; i < k; i++, n /= b) z[i + 2] = (long)int_from_uword(n % b);
  return z;
}

GEN Z_to_digitpol(GEN x, GEN b, long v) {
  // Room for the worst case, base 2: each division by b >= 2 removes at least one bit, and x has
  // at most 32 bits per word. x is expected to be nonnegative.
  long n = 32 * (lgefint(x) - 2) + 2;
  if (n < 3) n = 3;
  GEN z = alloc_typed((ulong)n, t_POL);
  z[1] = (long)(varn_field(v) | sign_field(1));
  long k = 2;
  if (!sgn(x)) {
    z[k++] = (long)gen_0;
  } else {
    while (sgn(x)) {
      GEN r;
      x = Z_divrem(x, b, &r);
      z[k++] = (long)r;
    }
  }
  // The object was allocated at its largest size. The unused tail is covered with filler before
  // the length shrinks, so that the stack holds no unaccounted gap.
  stack_filler(z + n, z + k);
  set_lg(z, (ulong)k);
  return z;
}

// ---------------------------------------------------------------------------
// Rational reconstruction.

GEN Fp_ratlift(GEN x, GEN m, GEN amax, GEN bmax, GEN d) {
  const ulong av = avma;
  // Centred residues are accepted as well: a negative x is moved up by m first.
  if (sgn(x) < 0) x = Z_add(x, m);
  GEN a, b;
  if (!ratlift(x, m, &a, &b, amax, bmax)) {
    avma = av;
    return nullptr;
  }
  if (d && sgn(Z_mod(d, b))) {
    avma = av;
    return nullptr;
  }
  if (!Z_equal_sword(1, Z_gcd(a, b))) {
    avma = av;
    return nullptr;
  }
  if (Z_equal_sword(1, b)) return gerepile_int(av, a);
  return gerepile_copy(av, make_frac(a, b));
}

// All or nothing: the first entry without an admissible fraction discards the whole matrix and
// returns null, which callers read as a modulus still too small.
GEN matratlift(GEN M, GEN m, GEN amax, GEN bmax, GEN d) {
  if (typ(M) != t_MAT) vesk_error(e_TYPE, "matratlift");
  const ulong av = avma;
  long l = lg(M);
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) {
    GEN c = comp(M, j);
    long n = lg(c);
    GEN e = alloc_typed((ulong)n, t_COL);
    for (long i = 1; i < n; i++) {
      GEN a = Fp_ratlift(comp(c, i), m, amax, bmax, d);
      if (!a) {
        avma = av;
        return nullptr;
      }
      e[i] = (long)a;
    }
    z[j] = (long)e;
  }
  return z;
}

GEN polratlift(GEN P, GEN m, GEN amax, GEN bmax, GEN d) {
  if (typ(P) != t_POL) vesk_error(e_TYPE, "polratlift");
  const ulong av = avma;
  long l = lg(P);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = P[1];
  for (long i = 2; i < l; i++) {
    GEN a = Fp_ratlift(comp(P, i), m, amax, bmax, d);
    if (!a) {
      avma = av;
      return nullptr;
    }
    z[i] = (long)a;
  }
  return z;
}

// ---------------------------------------------------------------------------
// Resultants and discriminants over Z.

static GEN zx_deriv(GEN x) {
  long l = lg(x);
  if (l < 4) return zero_pol(varn(x));
  GEN z = pol_alloc(l - 1, varn(x));
  for (long i = 3; i < l; i++) z[i - 1] = (long)Z_mul_sword(i - 2, comp(x, i));
  return ZX_renorm(z);
}

// Sum of the absolute values of the coefficients, into polynomials.
static GEN l1_norm(GEN c) {
  if (typ(c) == t_INT) return Z_abs_copy(c);
  if (typ(c) != t_POL) vesk_error(e_TYPE, "ZX_resultant_bound");
  GEN s = gen_0;
  for (long i = 2; i < lg(c); i++) s = Z_add(s, l1_norm(comp(c, i)));
  return s;
}

// Hadamard's bound in bits: |Res(A, B)| <= |A|^deg B * |B|^deg A in Euclidean norms. The sums are
// squared norms, hence the factor 0.5, and a divisor dB lowers the norm of B. For x^2 - 2 and x -
// 3 the sums are 5 and 10, t = (2*3.32 + 2.32)/2 = 4.48, and the result is 5; the resultant is 7,
// below 2^5.
ulong ZX_resultant_bound(GEN A, GEN B, GEN dB) {
  const ulong av = avma;
  GEN a = gen_0, b = gen_0;
  for (long i = 2; i < lg(A); i++) a = Z_add(a, Z_sqr(comp(A, i)));
  for (long i = 2; i < lg(B); i++) b = Z_add(b, Z_sqr(l1_norm(comp(B, i))));
  double La = dbl_log2abs(a), Lb = dbl_log2abs(b);
  if (dB) Lb -= 2 * dbl_log2abs(dB);
  double t = (degpol(A) * Lb + degpol(B) * La) * 0.5;
  long r = (long)t;
  avma = av;
  return r > 0 ? (ulong)r + 1 : 1;
}

// An integer polynomial with the real 1.0 of prec words as coefficient
// factor.
static GEN zx_to_real(GEN x, long prec) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = x[1];
  for (long i = 2; i < l; i++) z[i] = (long)real_from_int(comp(x, i), prec);
  return z;
}

// The floating estimate of log2 |Res(A, B)| + 1 for bounds too large for
// Hadamard's: the precision grows while the floating resultant tests zero,
// up to the precision the proven bound asks for, which is then kept.
static ulong resultant_float_bound(GEN A, GEN B, ulong proven) {
  const ulong av = avma;
  long prec = 6, max_prec = (long)(proven / 32) + 8;
  for (;;) {
    // Where the floating resultant is not available the proven bound stands.
    GEN R = with_trap(
        e_ARCH, [&] { return subresall(zx_to_real(A, prec), zx_to_real(B, prec), nullptr); },
        []() -> GEN { return nullptr; });
    if (!R) {
      avma = av;
      return proven;
    }
    // The exponent and the zero test are both read before avma is reset, because R lives in the
    // space being released.
    long e = gexpo(R) + 1;
    bool zero = gtestzero(R) != 0;
    avma = av;
    if (!zero || e == 0) return e > 0 ? (ulong)e : 1;
    // Doubles the part of prec above 2: 6, 10, 18, 34 and so on.
    prec = 2 * prec - 2;
    if (prec > max_prec) return proven;
  }
}

// The constant coefficient of a degree-0 polynomial, repeatedly.
static GEN pol_to_constant(GEN x) {
  while (typ(x) == t_POL && lg(x) == 3) x = comp(x, 2);
  return x;
}

static inline bool is_zero_pol(GEN x) { return typ(x) == t_POL && lg(x) == 2; }

// Computes Res(A, B), or Res(A, B)/dB^deg A when dB is given, by Chinese remainders on one
// integer. A nonzero bound, in bits, is taken from the caller as it stands; 0 asks for it to be
// computed. Since the lift is an integer, the divided resultant must be one too.
GEN ZX_resultant(GEN A, GEN B, GEN dB, ulong bound) {
  const ulong av = avma, lim = gc_limit(av, 2);
  // Resultants that one argument settles.
  if (is_zero_pol(A) || is_zero_pol(B)) return gen_0;
  A = pol_to_constant(A);
  // The resultant of a constant a with B is a^deg B; two constants give exponent 0 and so the
  // value 1.
  if (typ(A) == t_INT) return Z_pow_word(A, typ(B) == t_POL ? (ulong)degpol(B) : 0);
  if (is_zero_pol(A)) return gen_0;
  B = pol_to_constant(B);
  if (typ(B) == t_INT) return Z_pow_word(B, (ulong)degpol(A));
  if (is_zero_pol(B)) return gen_0;
  if (!bound) {
    bound = ZX_resultant_bound(A, B, dB);
    if (bound > 50000) {
      bound = resultant_float_bound(A, B, bound);
      if (dB) {
        long d = (long)(degpol(A) * dbl_log2abs(dB));
        bound = (long)bound > d ? bound - (ulong)d : 0;
      }
    }
  }
  if (debug_level > 4) err_printf("bound for resultant: 2^%ld\n", (long)bound);
  // The factor 0.693... is ln 2: it converts the bound from bits to natural logarithms, the scale
  // on which the primes up to n multiply to about e^n.
  primelimit_check((ulong)std::ceil((bound * 0.6931471805599453 + 27225.388) / 0.98));
  const long dA = degpol(A);
  GEN lcA = pol_lead(A), lcB = pol_lead(B);
  prime_walk w = multimodular_walk();
  GEN H = nullptr, q = nullptr;
  long stable = 0;
  for (;;) {
    ulong p = prime_walk_next(w);
    ulong dp = 1;
    if (dB) {
      dp = Z_mod_word(dB, p);
      // dB is inverted modulo p below, so primes dividing it are unusable.
      if (!dp) continue;
    }
    // A prime that divides a leading coefficient changes the degree of an
    // image and with it the resultant: skip it.
    if (!Z_mod_word(lcA, p) || !Z_mod_word(lcB, p)) continue;
    const ulong av2 = avma;
    ulong Hp = Flx_resultant_mod(ZX_modp_Flx(A, p), ZX_modp_Flx(B, p), p);
    if (dp != 1) Hp = W_mulmod(Hp, W_powmod(W_invmod(dp, p), (ulong)dA, p), p);
    // Hp is a plain word, so all the polynomial images of this round can be dropped at once.
    avma = av2;
    if (!H) {
      q = int_from_uword_pos(p);
      H = lift_center(Hp, p);
      stable = 0;
    } else {
      GEN qp = Z_mul_uword(p, q);
      stable = Z_incremental_CRT(&H, Hp, q, qp, p);
      q = qp;
    }
    if (debug_level > 5)
      timer_msg("resultant mod %ld (bound 2^%ld, stable = %d)", (long)p, ulog2(q), (int)stable);
    // The size of q is what proves the result: with |Res| below q/2 the centred lift is the
    // resultant itself. Stability is demanded on top, and as the first prime leaves stable at 0,
    // at least two primes are used.
    if (stable && (ulong)ulog2(q) >= bound) break;
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "ZX_resultant");
      gerepile_all(av, 2, &H, &q);
    }
  }
  return gerepile_int(av, H);
}

GEN ZX_resultant_plain(GEN A, GEN B) { return ZX_resultant(A, B, nullptr, 0); }

// Writes B = (n/d)*B1, so that Res(A, B) = n^deg A * Res(A, B1)/d^deg A. The denominator goes into
// the modular loop as dB, and the numerator's power is multiplied in afterwards. A must already
// have integer coefficients.
GEN QX_res(GEN A, GEN B) {
  const ulong av = avma;
  GEN c, B1 = Q_split_content(B, &c);
  if (!c) return ZX_resultant(A, B1, nullptr, 0);
  GEN n = typ(c) == t_FRAC ? comp(c, 1) : c, d = typ(c) == t_FRAC ? comp(c, 2) : gen_1;
  GEN R = ZX_resultant(A, B1, Z_equal_sword(1, d) ? nullptr : d, 0);
  if (!Z_equal_sword(1, n)) R = Z_mul(R, Z_pow_word(n, (ulong)degpol(A)));
  return gerepile_int(av, R);
}

GEN ZX_discr_bound(GEN x, ulong bound) {
  const ulong av = avma;
  GEN R = ZX_resultant(x, zx_deriv(x), nullptr, bound);
  GEN lc = pol_lead(x);
  if (!Z_equal_sword(1, lc)) R = Z_divexact(R, lc);
  // The sign is (-1)^(n(n-1)/2) for degree n, which is -1 exactly when n mod 4 is 2 or 3, that is
  // when bit 1 of n is set. For x^2 - 2 the resultant with 2x is -8, and the discriminant is 8.
  if (degpol(x) & 2) R = Z_neg_copy(R);
  return gerepile_int(av, R);
}

GEN ZX_discr(GEN x) { return ZX_discr_bound(x, 0); }

// ---------------------------------------------------------------------------
// Gcds.

GEN ZX_max_coeff_ratio(GEN x) {
  const ulong av = avma;
  long d = degpol(x);
  GEN M = gen_0;
  for (long i = 0; i < d; i++) {
    GEN c = comp(x, i + 2);
    if (Z_abs_cmp(c, M) > 0) M = c;
  }
  GEN r = Z_abs_copy(Z_div(M, pol_lead(x)));
  return gerepile_int(av, Z_add_sword(r, 1));
}

// True when the integer polynomial D divides A in Z[X].
static bool zx_divides(GEN A, GEN D) {
  const ulong av = avma;
  long da = degpol(A), dd = degpol(D);
  if (dd < 0) return da < 0;
  if (da < dd) {
    avma = av;
    return da < 0;
  }
  GEN lc = pol_lead(D);
  // The running remainder, coefficients constant term first: da + 1 of
  // them in r[1..da+1], so lg da + 2.
  GEN r = alloc_typed((ulong)da + 2, t_VEC);
  // The slots share A's integers. The loop below replaces slots with new integers and does not
  // alter the old ones, so A stays intact.
  for (long i = 0; i <= da; i++) r[i + 1] = A[i + 2];
  for (long k = da; k >= dd; k--) {
    GEN c = comp(r, k + 1);
    if (!sgn(c)) continue;
    GEN qk;
    if (!Z_divides(c, lc, &qk)) {
      avma = av;
      return false;
    }
    for (long j = 0; j <= dd; j++) {
      GEN y = comp(D, j + 2);
      if (sgn(y)) r[k - dd + j + 1] = (long)Z_sub(comp(r, k - dd + j + 1), Z_mul(qk, y));
    }
  }
  bool ok = true;
  // The slots from dd upwards were cancelled by the loop; only the dd lowest ones hold the
  // remainder.
  for (long i = 0; i < dd && ok; i++) ok = sgn(comp(r, i + 1)) == 0;
  avma = av;
  return ok;
}

static void check_integer_pol(GEN x, const char* name) {
  for (long i = 2; i < lg(x); i++)
    if (typ(comp(x, i)) != t_INT) vesk_error(e_MISC, "polynomial not in Z[X] in %s", name);
}

// c times the polynomial x (c null: x).
static GEN times_content(GEN x, GEN c) { return c ? pol_mulscalar(x, c) : gdup(x); }

// The contents are split off and their gcd multiplies the final result, so the modular loop works
// on primitive integer polynomials. Image degrees can only be too large, never too small, for the
// primes kept, which is why the smallest degree seen governs the loop.
GEN modulargcd(GEN A, GEN B) {
  const ulong av = avma, lim = gc_limit(av);
  if (typ(A) != t_POL || typ(B) != t_POL) vesk_error(e_NOTPOL, "modulargcd");
  if (lg(A) == 2) return gdup(B);
  if (lg(B) == 2) return gdup(A);
  GEN cA, cB;
  GEN A1 = pol_primitive_c(A, &cA), B1 = pol_primitive_c(B, &cB);
  check_integer_pol(A1, "modulargcd");
  check_integer_pol(B1, "modulargcd");
  GEN c = nullptr;
  if (cA || cB) {
    c = gcd(cA ? cA : gen_1, cB ? cB : gen_1);
    if (gtestone(c)) c = nullptr;
  }
  if (varn(A) != varn(B)) vesk_error(e_MISC, "different variables in modulargcd");
  long v = varn(A);
  GEN lcA = pol_lead(A1), lcB = pol_lead(B1);
  // The leading coefficient of the true gcd divides g, so scaling each image to leading
  // coefficient g makes them all images of one integer polynomial. For (2x+1)(3x+1) and
  // (2x+1)(3x+2), g is 6, the images lift to 6x + 3, and the primitive part is 2x + 1.
  GEN g = Z_gcd(lcA, lcB);
  if (Z_equal_sword(1, g)) g = nullptr;
  if (degpol(A1) < degpol(B1)) std::swap(A1, B1);
  // One more than any image can have, so the first usable prime takes the restart branch and sets
  // H and q.
  long m = degpol(B1) + 1;
  GEN H = nullptr, q = nullptr, beta = nullptr;
  prime_walk w = multimodular_walk();
  const ulong av2 = avma;
  for (;;) {
    ulong p = prime_walk_next(w);
    // Primes that divide a leading coefficient (g among them) change the
    // degree of an image: skip them.
    if (!Z_mod_word(lcA, p) || !Z_mod_word(lcB, p)) continue;
    const ulong av3 = avma;
    GEN d = Flx_gcd_euclid(ZX_modp_Flx(A1, p), ZX_modp_Flx(B1, p), p);
    long dd = Flx_degree(d);
    // An image of degree 0 proves the primitive parts coprime, leaving only the common content.
    if (dd == 0) {
      GEN one = pol_1(v);
      return gerepile_copy(av, c ? times_content(one, c) : one);
    }
    // The image is larger than one already seen, so p adds a spurious common factor; combining it
    // would spoil H.
    if (dd > m) {
      avma = av3;
      continue;
    }
    if (!g) {
      d = Flx_make_monic(d, p);
    } else {
      ulong gp = Z_mod_word(g, p);
      d = Flx_scale(d, W_mulmod(gp, W_invmod(Flx_lead(d), p), p), p);
    }
    if (dd < m) {
      // A smaller degree than any so far: start again from this prime.
      beta = nullptr;
      H = Flx_to_ZX_center(d, p, v);
      q = int_from_uword_pos(p);
      gerepile_all(av2, 2, &H, &q);
      m = dd;
      continue;
    }
    if (debug_level > 5) timer_msg("gcd mod %lu (bound 2^%ld)", p, ulog2(q));
    GEN qp = Z_mul_uword(p, q);
    long stable = ZX_incremental_CRT(&H, d, q, qp, p);
    q = qp;
    if (stable) {
      if (!g) {
        // H is monic: trial division decides.
        if (zx_divides(A1, H) && zx_divides(B1, H)) return gerepile_copy(av, times_content(H, c));
        if (debug_level) err_printf("modulargcd: trial division failed");
      } else {
        if (!beta) {
          GEN r1 = ZX_max_coeff_ratio(A1), r2 = ZX_max_coeff_ratio(B1);
          // By now m is the degree of H. In the example above the ratios are 1 and 2, so beta =
          // 1*6 * 2^(1+1) = 24. It depends on m and is therefore dropped whenever the degree
          // falls.
          beta = Z_shift(Z_mul(Z_cmp(r1, r2) < 0 ? r1 : r2, g), m + 1);
          if (debug_level > 5) timer_msg("bound 2^%ld. Goal 2^%ld", ulog2(qp), ulog2(beta));
        }
        // Below this size a stable H is not yet tried, and the loop goes on to another prime.
        if (Z_cmp(qp, beta) >= 0) {
          // The bound does not hold for every gcd: the primitive candidate
          // must also divide both operands.
          GEN P = pol_primitive(H);
          if (zx_divides(A1, P) && zx_divides(B1, P)) return gerepile_copy(av, times_content(P, c));
          if (debug_level) err_printf("modulargcd: trial division failed");
        }
      }
    }
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "modulargcd");
      if (beta)
        gerepile_all(av2, 3, &H, &q, &beta);
      else
        gerepile_all(av2, 2, &H, &q);
    }
  }
}

// x has a repeated factor exactly when it shares a nonconstant factor with its derivative.
// Constants, and the zero polynomial with degree below 0, also return 1.
long ZX_sqfree_test(GEN x) {
  const ulong av = avma;
  GEN d = modulargcd(x, zx_deriv(x));
  long r = degpol(d) <= 0;
  avma = av;
  return r;
}

// ---------------------------------------------------------------------------
// Gcd over a number field Q[y]/(T).

static bool is_pm1(GEN c) { return typ(c) == t_INT && Z_abs_equal_word(1, c); }

static GEN mat_mod(GEN M, GEN q) {
  long l = lg(M);
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) {
    GEN c = comp(M, j);
    long n = lg(c);
    GEN e = alloc_typed((ulong)n, t_COL);
    for (long i = 1; i < n; i++) e[i] = (long)Z_mod(comp(c, i), q);
    z[j] = (long)e;
  }
  return z;
}

// P and Q have coefficients that are polynomials in the variable of T. Images of the gcd are kept
// as an integer matrix M modulo q; after each combination its entries are lifted to fractions, and
// the candidate is accepted only if it divides both operands modulo T.
GEN nfgcd(GEN P, GEN Q, GEN T, GEN den) {
  const ulong av = avma, lim = gc_limit(av);
  long vP = varn(P), vT = varn(T), dT = degpol(T);
  if (lg(P) == 2 || lg(Q) == 2) return zero_pol(vP);
  // den serves twice: primes dividing it are skipped, and each denominator in the lifted matrix
  // must divide it. The default is the discriminant of T, times the gcd of the resultants of the
  // leading coefficients with T unless one of them is 1 or -1.
  if (!den) {
    den = ZX_discr(T);
    GEN lP = pol_lead(P), lQ = pol_lead(Q);
    if (!is_pm1(lP) && !is_pm1(lQ))
      den = Z_mul(den, Z_gcd(ZX_resultant_plain(lQ, T), ZX_resultant_plain(lP, T)));
  }
  prime_walk w = multimodular_walk();
  const ulong av2 = avma;
  GEN M = nullptr, q = nullptr;
  long dM = -1;
  for (;;) {
    ulong p = prime_walk_next(w);
    if (!Z_mod_word(den, p)) continue;
    if (debug_level > 5) err_printf("nfgcd: p=%d\n", (int)p);
    const ulong av3 = avma;
    GEN Tp = ZX_modp_Flx(T, p);
    GEN R = FlxqX_safegcd(intcoef_to_Flxcoef(P, p, vT), intcoef_to_Flxcoef(Q, p, vT), Tp, p);
    // T may factor modulo p, and then a nonzero coefficient need not be invertible. A null gcd
    // simply discards the prime.
    if (!R) {
      avma = av3;
      continue;
    }
    long dR = degpol(R);
    if (dR == 0) return gerepile_copy(av, pol_1(vP));
    if (M && dR > dM) {
      avma = av3;
      continue;
    }
    GEN Mp = polpol_to_mat(Flxcoef_to_intcoef(R), dT);
    if (!M || dR < dM) {
      M = gerepile_copy(av2, Mp);
      q = int_from_uword_pos(p);
      dM = dR;
      continue;
    }
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "nfgcd");
      // Mp belongs to this round but is still needed below, so it has to survive the collection
      // along with M and q.
      gerepile_all(av2, 3, &M, &q, &Mp);
    }
    GEN P1 = int_from_uword_pos(p);
    // e is 0 modulo p and 1 modulo q, so b + e*(a - b) is b modulo p and a modulo q. With q = 7, p
    // = 5: the inverse of 5 is 3, e = 15, and a = 3, b = 1 give 1 + 15*2 = 31.
    GEN e = Z_mul_uword(p, Fp_invert(Z_mod(P1, q), q));
    GEN qn = Z_mul_uword(p, q);
    long l = lg(M);
    GEN N = alloc_typed((ulong)l, t_MAT);
    for (long j = 1; j < l; j++) {
      GEN a = comp(M, j), b = comp(Mp, j);
      long n = lg(a);
      GEN c = alloc_typed((ulong)n, t_COL);
      for (long i = 1; i < n; i++) c[i] = (long)Z_add(comp(b, i), Z_mul(e, Z_sub(comp(a, i), comp(b, i))));
      N[j] = (long)c;
    }
    q = qn;
    M = mat_mod(N, q);
    // Equal bounds of about sqrt(q/2) for numerator and denominator keep 2*amax*bmax within q, so
    // a fraction found is the only one: q = 35 gives floor(sqrt(17)) = 4.
    GEN amax = Z_sqrtint(Z_shift(q, -1), nullptr);
    GEN L = matratlift(M, q, amax, amax, den);
    if (L) {
      GEN S = cols_to_polpol(L, vP, vT);
      GEN cS = content(S);
      // The content is removed only for the division test; what is returned is S itself.
      GEN S1 = (gtestone(cS) || gtestzero(cS)) ? S : gdivexact(S, cS);
      if (gtestzero(pseudorem(P, S1, T)) && gtestzero(pseudorem(Q, S1, T)))
        return gerepile_copy(av, S);
    }
    gerepile_all(av2, 2, &M, &q);
  }
}

// ---------------------------------------------------------------------------
// Inverse modulo a polynomial over Q.

GEN QXQ_inv(GEN A, GEN B) {
  const ulong av = avma, lim = gc_limit(av);
  if (typ(B) != t_POL) vesk_error(e_NOTPOL, "QXQ_inv");
  if (typ(A) < t_POL) return inverse(A);
  if (typ(A) != t_POL) vesk_error(e_NOTPOL, "QXQ_inv");
  if (degpol(A) < 15) return ginvmod(A, B);
  GEN c, A1 = Q_split_content(A, &c);
  // Scaling the modulus by a nonzero rational leaves the residue ring unchanged, so this content
  // is simply dropped, unlike the content c of A.
  GEN B1 = Q_strip_content(B);
  long v = varn(A);
  GEN lcA = pol_lead(A1), lcB = pol_lead(B1);
  prime_walk w = multimodular_walk();
  GEN HU = nullptr, HV = nullptr, q = nullptr;
  bool checked = false;
  const ulong av2 = avma;
  for (;;) {
    ulong p = prime_walk_next(w);
    // A prime that divides a leading coefficient gives images of the wrong
    // degree, whose cofactors would spoil the Chinese remainders.
    if (!Z_mod_word(lcA, p) || !Z_mod_word(lcB, p)) continue;
    const ulong av3 = avma;
    GEN U, V;
    ulong r = Flx_resultant_bezout(ZX_modp_Flx(B1, p), ZX_modp_Flx(A1, p), p, &U, &V);
    if (!r) {
      avma = av3;
      // Coprime operands have a nonzero resultant, which few primes divide:
      // at the first such prime, settle whether A is invertible at all.
      if (!checked) {
        checked = true;
        if (degpol(modulargcd(A1, B1)) > 0)
          vesk_error(e_MISC, "non-invertible polynomial in QXQ_inv");
        avma = av3;
      }
      continue;
    }
    if (!q) {
      HV = Flx_to_ZX_center(V, p, v);
      HU = Flx_to_ZX_center(U, p, v);
      q = int_from_uword_pos(p);
      continue;
    }
    if (debug_level > 5) timer_msg("QXQ_inv: mod %ld (bound 2^%ld)", (long)p, ulog2(q));
    GEN qp = Z_mul_uword(p, q);
    long sV = ZX_incremental_CRT(&HV, V, q, qp, p);
    // Both lifts are updated before either flag is tested; skipping one would leave it behind the
    // modulus q.
    long sU = ZX_incremental_CRT(&HU, U, q, qp, p);
    if (sV && sU) {
      // The relation is checked exactly over Z. U is lifted for this check alone, and only a
      // nonzero constant passes.
      GEN R = ZX_sum(ZX_prod(B1, HU), ZX_prod(A1, HV));
      if (lg(R) == 3) {
        GEN r0 = comp(R, 2);
        // A1*HV is r0 modulo B1 and A = c*A1, so the inverse of A is HV/(r0*c): r0 = 5 and c = 2/3
        // would divide HV by 10/3.
        GEN d = c ? gtimes(r0, c) : r0;
        return gerepile_copy(av, pol_mulscalar(HV, inverse(d)));
      }
      if (debug_level) err_printf("QXQ_inv: char 0 check failed");
    }
    q = qp;
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "QXQ_inv");
      gerepile_all(av2, 3, &q, &HV, &HU);
    }
  }
}

}  // namespace vesk
