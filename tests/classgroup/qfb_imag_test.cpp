// Imaginary forms: discriminant checks, the quadratic polynomial, the
// constructors, reduction with and without its matrix, composition against
// NUCOMP and powers, on forms of one discriminant built from prime forms.
#include <gtest/gtest.h>

#include <string>

#include "arith/modular.h"
#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::text_of;

namespace {

struct QfbImag : testsupport::StackTest {};

GEN I(long n) { return int_from_word(n); }
// The coefficients go in as given, unreduced and with no check that the form is positive definite;
// the tests below depend on both.
GEN form(long a, long b, long c) { return qfi(I(a), I(b), I(c)); }

TEST_F(QfbImag, QuadraticPolynomial) {
  const struct {
    long D;
    const char* pol;
  } cases[] = {{-3, "x^2 - x + 1"}, {-4, "x^2 + 1"}, {5, "x^2 - x - 1"}, {8, "x^2 - 2"},
               {12, "x^2 - 3"},     {-7, "x^2 - x + 2"}, {-8, "x^2 + 2"}, {13, "x^2 - x - 3"}};
  // The expected polynomial is x^2 - D/4 for even D and x^2 - x + (1 - D)/4 for odd D: 13 gives
  // the constant -3, and -7 gives 2.
  for (const auto& c : cases) EXPECT_EQ(text_of(quadpoly(I(c.D), -1)), c.pol) << c.D;
  // A vector of discriminants is answered component by component.
  EXPECT_EQ(text_of(quadpoly(make_vec2(I(5), I(-3)), 0)), "[x^2 - x - 1, x^2 - x + 1]");
  // w^2 = w + 1 for the generator of discriminant 5
  GEN w = quadgen(I(5));
  EXPECT_TRUE(gtestequal(sqr(w), gplus(w, gen_1)));
}

TEST_F(QfbImag, DiscriminantErrors) {
  // 0, 4 and 9 are squares; 14, -1, -6 and 2 are 2 or 3 mod 4, so no form b^2 - 4ac can have them
  // as discriminant.
  const long bad[] = {0, 4, 9, 14, -1, -6, 2};
  for (long D : bad) {
    EXPECT_VESK_ERROR(quadpoly(I(D), 0), e_MISC);
    EXPECT_VESK_ERROR(qfi_unit_by_disc(I(D)), e_MISC);
  }
  EXPECT_VESK_ERROR(quadpoly(real_one(3), 0), 33);
  bool raised;
  EXPECT_EQ(testsupport::error_output([] { quadpoly(int_from_word(4), 0); }, &raised),
            "  ***   square discriminant in quadpoly.");
  EXPECT_EQ(testsupport::error_output([] { quadpoly(int_from_word(14), 0); }, &raised),
            "  ***   discriminant not congruent to 0,1 mod 4 in quadpoly.");
  EXPECT_EQ(testsupport::error_output([] { qfi_unit_by_disc(int_from_word(5)); }, &raised),
            "  ***   positive discriminant in qfi_unit_by_disc.");
}

TEST_F(QfbImag, Constructors) {
  long p = 3;
  // The sign of b^2 - 4ac picks the type: 1 - 4 = -3 gives an imaginary form, 9 - 4 = 5 below a
  // real one. A null distance becomes a real zero in the fourth component.
  EXPECT_EQ(typ(Qfb(I(1), I(1), I(1), nullptr, p)), t_QFI);
  GEN r = Qfb(I(1), I(3), I(1), nullptr, p);
  EXPECT_EQ(typ(r), t_QFR);
  EXPECT_EQ(typ(comp(r, 4)), t_REAL);
  EXPECT_EQ(sgn(comp(r, 4)), 0);
  // Here b^2 - 4ac = 0, which belongs to neither type.
  EXPECT_VESK_ERROR(Qfb(I(1), I(2), I(1), nullptr, p), e_MISC);
  // Discriminant -3 again, but a < 0: negative definite forms are refused with a different error.
  EXPECT_VESK_ERROR(Qfb(I(-1), I(1), I(-1), nullptr, p), e_IMPL);
  EXPECT_VESK_ERROR(Qfb(I(1), ghalf, I(1), nullptr, p), e_TYPE);
  EXPECT_VESK_ERROR(Qfb(I(1), I(3), I(1), gi, p), e_MISC);  // complex distance
  EXPECT_VESK_ERROR(qfi(I(1), ghalf, I(1)), e_TYPE);
  EXPECT_VESK_ERROR(qfr(I(1), I(3), I(1), gen_1), e_MISC);
}

TEST_F(QfbImag, Reduction) {
  const struct {
    long a, b, c;
    const char* reduced;
  } cases[] = {
      {2, 3, 5, "Qfb(2, -1, 4)"},
      {3, -3, 2, "Qfb(2, 1, 2)"},   // |a| = |b|, b < 0: normalised first
      {5, -4, 5, "Qfb(5, 4, 5)"},   // a = c ends with b >= 0
      {1, 1, 6, "Qfb(1, 1, 6)"},
      {6, 5, 2, "Qfb(2, -1, 3)"},
      {1000, 999, 250, "Qfb(2, -1, 250)"},
  };
  // Reduced means |b| <= a <= c, with b >= 0 when |b| = a or a = c. By hand, (6, 5, 2) swaps to
  // (2, -5, 6), and adding 2a = 4 to b gives (2, -1, 3), still of discriminant -23.
  for (const auto& c : cases) EXPECT_EQ(text_of(redimag(form(c.a, c.b, c.c))), c.reduced);
}

TEST_F(QfbImag, IndefiniteFormsAreRefused) {
  // reduction of these would divide by a = 0 or answer an unreduced form
  const long forms[][3] = {{3, 1, -2}, {1, 5, 1}, {1, 2, 1}, {-2, 1, -3}};
  // The discriminants are 25, 21, 0 and -23; the last form is negative definite, so a test of the
  // discriminant's sign alone would let it through.
  for (const auto& f : forms) {
    // Building the form succeeds, so each operation below has to refuse it by itself.
    GEN x = form(f[0], f[1], f[2]);
    EXPECT_VESK_ERROR(redimag(x), e_TYPE);
    EXPECT_VESK_ERROR(compimag(x, x), e_TYPE);
    EXPECT_VESK_ERROR(qfi_square_red(x), e_TYPE);
    EXPECT_VESK_ERROR(nupow(x, I(3)), e_TYPE);
    EXPECT_VESK_ERROR(powimag(x, 3), e_TYPE);
  }
}

TEST_F(QfbImag, PrincipalForms) {
  EXPECT_EQ(text_of(qfi_unit_by_disc(I(-4))), "Qfb(1, 0, 1)");
  EXPECT_EQ(text_of(qfi_unit_by_disc(I(-3))), "Qfb(1, 1, 1)");
  EXPECT_EQ(text_of(qfi_unit(form(2, 1, 3))), "Qfb(1, 1, 6)");
  // The real principal form takes the largest b below sqrt(D) with the parity of D: D = 5 gives b
  // = 1, D = 8 gives b = 2, and c = (b^2 - D)/4 is -1 both times.
  EXPECT_EQ(text_of(qfr_unit_by_disc(I(5), 3)), "Qfb(1, 1, -1, 0.E-9)");
  EXPECT_EQ(text_of(qfr_unit_by_disc(I(8), 3)), "Qfb(1, 2, -1, 0.E-9)");
  EXPECT_VESK_ERROR(qfi_unit(I(3)), e_TYPE);
}

// Forms of discriminant D: the prime forms of the first primes that split,
// and raw compositions of them (unreduced).
struct FormPool {
  GEN D;
  // Once pool_of has found six prime forms, slots 0 to 5 hold them and slots 6 to 11 the
  // compositions.
  GEN f[12];
  long n = 0;
};

FormPool pool_of(GEN D) {
  FormPool P;
  P.D = D;
  for (ulong p = 2; P.n < 6 && p < 2000; p++) {
    bool prime = true;
    for (ulong q = 2; q * q <= p; q++) prime &= p % q != 0;
    // A symbol of 0 is skipped too, so primes dividing D stay out. For D = -23 the first primes
    // kept are 2, 3 and 13.
    if (!prime || kronecker_int(D, int_from_uword(p)) != 1) continue;
    P.f[P.n++] = primeform(D, p);
  }
  // Each new form composes two neighbours already stored, so at least two prime forms must have
  // been found. With six, slot 6 is f[0] f[1], and slot 11 is f[5] f[6], a product of three prime
  // forms.
  for (long i = 0; P.n < 12; i++) P.f[P.n++] = qfi_comp_raw(P.f[i], P.f[i + 1]);
  return P;
}

// Even and odd discriminants of growing size; the last is -(2^128 + 51), so its coefficients need
// multi-word arithmetic.
const char* const pool_discs[] = {"-23", "-104", "-4004", "-1000003", "-12345678911",
                                  "-340282366920938463463374607431768211507"};

TEST_F(QfbImag, CompositionGroupLaws) {
  for (const char* d : pool_discs) {
    FormPool P = pool_of(testsupport::int_from_dec(d));
    GEN one = qfi_unit_by_disc(P.D);
    for (long i = 0; i + 2 < P.n; i++) {
      GEN x = P.f[i], y = P.f[i + 1], z = P.f[i + 2];
      // Raw composition may leave the form unreduced but must keep the discriminant.
      EXPECT_TRUE(Z_equal(qfb_discr(qfi_comp_raw(x, y)), P.D));
      GEN l = compimag(compimag(x, y), z), r = compimag(x, compimag(y, z));
      // A class of positive definite forms has exactly one reduced form, so equal text of reduced
      // results means equal classes.
      EXPECT_EQ(text_of(l), text_of(r)) << d;
      EXPECT_EQ(text_of(compimag(x, one)), text_of(redimag(x))) << d;
      EXPECT_EQ(text_of(compimag(x, y)), text_of(compimag(y, x))) << d;
      // x may be unreduced while its inverse comes from the reduced form: the product must not
      // depend on the representative.
      EXPECT_EQ(text_of(gtimes(x, inverse(redimag(x)))), text_of(one)) << d;
      EXPECT_EQ(text_of(gquotient(gtimes(x, y), y)), text_of(redimag(x))) << d;
      EXPECT_EQ(text_of(qfi_square_red(x)), text_of(compimag(x, gdup(x)))) << d;
    }
  }
}

TEST_F(QfbImag, NucompAgreesWithComposition) {
  for (const char* d : pool_discs) {
    FormPool P = pool_of(testsupport::int_from_dec(d));
    GEN y = qfi_unit_by_disc(P.D);
    // The third coefficient of the principal form is about |D|/4, so L is close to the fourth root
    // of |D|, the usual NUCOMP bound. For D = -23: c = 6, root 2, doubled 4, root 2.
    GEN L = Z_sqrtint(Z_shift(Z_sqrtint(comp(y, 3), nullptr), 1), nullptr);
    for (long i = 0; i + 1 < P.n; i++) {
      GEN x = redimag(P.f[i]), z = redimag(P.f[i + 1]);
      EXPECT_EQ(text_of(nucomp(x, z, L)), text_of(compimag(x, z))) << d << " " << i;
      EXPECT_EQ(text_of(nudupl(x, L)), text_of(qfi_square_red(x))) << d << " " << i;
      // Equal arguments must agree with squaring.
      EXPECT_EQ(text_of(nucomp(x, x, L)), text_of(qfi_square_red(x))) << d;
    }
  }
}

TEST_F(QfbImag, Powers) {
  for (const char* d : pool_discs) {
    FormPool P = pool_of(testsupport::int_from_dec(d));
    GEN x = redimag(P.f[1]);
    // acc is the reduced x^n, starting from the principal form for n = 0; it is multiplied by x
    // only after the checks of each round.
    GEN acc = qfi_unit(x);
    for (long n = 0; n <= 9; n++) {
      EXPECT_EQ(text_of(nupow(x, I(n))), text_of(acc)) << d << " ^" << n;
      EXPECT_EQ(text_of(redimag(powimag(x, n))), text_of(acc)) << d << " ^" << n;
      EXPECT_EQ(text_of(gpow_word(x, n)), text_of(acc)) << d << " ^" << n;
      GEN inv = inverse(acc);
      // A negative power may come back unreduced, since negating b can break the sign rule: (2, 1,
      // 2) becomes (2, -1, 2). Hence redimag before the comparison.
      EXPECT_EQ(text_of(redimag(nupow(x, I(-n)))), text_of(inv)) << d << " ^-" << n;
      EXPECT_EQ(text_of(redimag(powimag(x, -n))), text_of(inv)) << d << " ^-" << n;
      acc = compimag(acc, x);
    }
    // exponents of one, two and three words: x^(a+b) = x^a x^b
    const char* big[] = {"2147483648", "4294967297", "79228162514264337593543950337"};
    // These are 2^31, 2^32 + 1 and 2^96 + 1, far beyond a running product, so x^n is compared with
    // x^(n-1) times x.
    for (const char* e : big) {
      GEN n = testsupport::int_from_dec(e);
      GEN n1 = Z_sub_sword(n, 1);
      EXPECT_EQ(text_of(nupow(x, n)), text_of(compimag(nupow(x, n1), x))) << d << " " << e;
      EXPECT_EQ(text_of(gpow_Z(x, n)), text_of(nupow(x, n))) << d << " " << e;
    }
  }
  // n = 1 and -1 are not reduced
  GEN x = form(3, 7, 5);
  EXPECT_EQ(text_of(nupow(x, I(1))), "Qfb(3, 7, 5)");
  EXPECT_EQ(text_of(nupow(x, I(-1))), "Qfb(3, -7, 5)");
  EXPECT_EQ(text_of(powimag(x, -1)), "Qfb(3, -7, 5)");
  // With |b| = a the form is its own inverse, and b stays 2 instead of turning into -2.
  EXPECT_EQ(text_of(nupow(form(2, 2, 3), I(-1))), "Qfb(2, 2, 3)");
  EXPECT_VESK_ERROR(nupow(x, ghalf), e_MISC);
  EXPECT_VESK_ERROR(powimag(I(2), 2), e_MISC);
  EXPECT_VESK_ERROR(nudupl(I(2), I(2)), e_MISC);
  EXPECT_VESK_ERROR(nucomp(x, I(2), I(2)), e_MISC);
}

TEST_F(QfbImag, DifferentDiscriminants) {
  bool raised;
  std::string out = testsupport::error_output(
      [] { compimag(form(2, 1, 3), form(2, 1, 4)); }, &raised);
  EXPECT_TRUE(raised);
  EXPECT_EQ(out, "  ***   different discriminants in qfb_comp.");
  // Discriminants -23 and -139.
  EXPECT_VESK_ERROR(compimag(form(3, 1, 2), form(5, 1, 7)), e_MISC);
  EXPECT_VESK_ERROR(nucomp(form(2, 1, 3), form(2, 1, 4), I(2)), e_MISC);
}

// x(M v) for the column v = (s, t).
GEN eval_form(GEN x, GEN M, long s, long t) {
  GEN X = Z_add(Z_mul_sword(s, mcoef(M, 1, 1)), Z_mul_sword(t, mcoef(M, 1, 2)));
  GEN Y = Z_add(Z_mul_sword(s, mcoef(M, 2, 1)), Z_mul_sword(t, mcoef(M, 2, 2)));
  return Z_add(Z_add(Z_mul(comp(x, 1), Z_sqr(X)), Z_mul(comp(x, 2), Z_mul(X, Y))),
               Z_mul(comp(x, 3), Z_sqr(Y)));
}

TEST_F(QfbImag, ReductionMatrix) {
  for (const char* d : pool_discs) {
    FormPool P = pool_of(testsupport::int_from_dec(d));
    for (long i = 0; i < P.n; i++) {
      GEN x = P.f[i], M;
      GEN R = redimagsl2(x, &M);
      EXPECT_EQ(text_of(R), text_of(redimag(x)));
      GEN det = Z_sub(Z_mul(mcoef(M, 1, 1), mcoef(M, 2, 2)), Z_mul(mcoef(M, 1, 2), mcoef(M, 2, 1)));
      // The determinant must be 1: with -1 the matrix could lead to the inverse class instead.
      EXPECT_TRUE(Z_equal_sword(1, det)) << d << " " << i;
      // The values at (1, 0), (0, 1) and (1, 1) are a, c and a + b + c, which together fix the
      // form. For (2, 3, 5) and the matrix with rows (1, -1) and (0, 1) they are 2, 4 and 5,
      // giving (2, -1, 4).
      EXPECT_TRUE(Z_equal(eval_form(x, M, 1, 0), comp(R, 1)));
      EXPECT_TRUE(Z_equal(eval_form(x, M, 0, 1), comp(R, 3)));
      EXPECT_TRUE(Z_equal(eval_form(x, M, 1, 1), Z_add(Z_add(comp(R, 1), comp(R, 2)), comp(R, 3))));
    }
  }
}

TEST_F(QfbImag, RhoStep) {
  EXPECT_EQ(text_of(qfi_rho(form(2, -1, 4))), "Qfb(2, -1, 4)");  // reduced: kept
  // Only the sign rule for |b| = a is broken here, so b changes sign and a and c stay.
  EXPECT_EQ(text_of(qfi_rho(form(2, -2, 3))), "Qfb(2, 2, 3)");
  // The swap gives (2, -3, 5), and adding 4 to b gives (2, 1, 4).
  EXPECT_EQ(text_of(qfi_rho(form(5, 3, 2))), "Qfb(2, 1, 4)");
  // Flag 1 takes a single step and flag 0 reduces fully; they agree because one step already
  // reaches the reduced form.
  EXPECT_EQ(text_of(qfbred(form(5, 3, 2), 1, nullptr, nullptr, nullptr)), "Qfb(2, 1, 4)");
  EXPECT_EQ(text_of(qfbred(form(5, 3, 2), 0, nullptr, nullptr, nullptr)), "Qfb(2, 1, 4)");
}

}  // namespace
