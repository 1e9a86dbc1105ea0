// Reductions modulo an ideal: the reduced column differs from the element
// by a member of the ideal and lies in the box of the Hermite form; the
// inverse modulo I times the element is 1 modulo I; powers and evaluated
// factorisations agree with the plain powers and products reduced; the
// sign corrections give the signs asked for without leaving the class.
#include <string>

#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::StackTest;
using testsupport::text_of;

GEN wq(const char* s) { return eval_filtered(s); }
GEN nf_of(const char* pol) { return nfinit0(wq(pol), 0, 5); }

// x lies in the lattice of the HNF H: H^-1 x is integral.
bool in_lattice(GEN H, GEN x) {
  GEN y = matsolve(H, x);
  for (long i = 1; i < lg(y); i++)
    if (typ(comp(y, i)) != t_INT) return false;
  return true;
}

bool congruent(GEN nf, GEN H, GEN x, GEN y) {
  return in_lattice(H, gminus(algtobasis_i(nf, x), algtobasis_i(nf, y)));
}

struct Field {
  const char* pol;
  const char* ideal;  // WQ text of an integral ideal, with nf in scope
};
const Field kFields[] = {
    {"x^2+1", "idealhnf(nf, 15, x+2)"},
    {"x^2-5", "idealhnf(nf, 44)"},
    {"x^3-2", "idealhnf(nf, 35, x^2+x+3)"},
    {"x^3-3*x+1", "idealprimedec(nf, 3)[1]"},
    {"x^4+x^3+x^2+x+1", "idealhnf(nf, 121, x-3)"},
};

GEN field_ideal(const Field& f, GEN* nf) {
  std::string s = std::string("nf = nfinit(") + f.pol + "); [nf, idealhnf(nf, " + f.ideal + ")]";
  GEN v = wq(s.c_str());
  *nf = comp(v, 1);
  return comp(v, 2);
}

GEN sample(long n, long t) {
  GEN x = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= n; i++) x[i] = (long)int_from_word(((t * 31 + i * 17) * (t + 2 * i)) % 199 - 99);
  return x;
}

// The same lattice with its columns in the other order: no longer a
// triangular form.
GEN reversed_cols(GEN H) {
  long l = lg(H);
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) z[j] = (long)comp(H, l - j);
  return z;
}

using IdealReduceTest = StackTest;

TEST_F(IdealReduceTest, ColumnsLandInTheBoxOfTheForm) {
  for (auto& f : kFields) {
    GEN nf, H = field_ideal(f, &nf);
    long n = nf_get_degree(nf);
    for (long t = 0; t < 12; t++) {
      GEN x = gtimes(int_from_word(1000 + 37 * t), sample(n, t)), Q;
      GEN y = col_reduce_hnf(x, H, &Q);
      EXPECT_EQ(text_of(y), text_of(gplus(x, gtimes(H, Q)))) << f.pol;
      EXPECT_TRUE(in_lattice(H, gminus(x, y)));
      for (long i = 1; i <= n; i++) {
        GEN twice = gmul2n(comp(y, i), 1);
        EXPECT_LE(gcompare(gabs(twice, 3), mcoef(H, i, i)), 0) << text_of(y);
      }
      EXPECT_EQ(text_of(col_reduce_hnf(x, H, nullptr)), text_of(y));
    }
    GEN X = concat_two(make_mat1(sample(n, 1)), make_mat1(sample(n, 2))), QM;
    GEN Y = mat_reduce_hnf_cols(X, H, &QM);
    EXPECT_EQ(text_of(Y), text_of(gplus(X, gtimes(H, QM))));
    // An element of the ideal reduces to the first column, never to 0.
    GEN m = gtimes(H, sample(n, 5));
    EXPECT_EQ(text_of(element_reduce_nonzero(m, H)), text_of(comp(H, 1)));
    EXPECT_EQ(text_of(element_reduce_nonzero(nf, basis_to_pol(nf, m), H)), text_of(comp(H, 1)));
  }
  EXPECT_EQ(lg(col_reduce_hnf(alloc_typed(1, t_COL), alloc_typed(1, t_MAT), nullptr)), 1);
}

TEST_F(IdealReduceTest, InverseModuloAnIdeal) {
  for (auto& f : kFields) {
    GEN nf, H = field_ideal(f, &nf);
    long n = nf_get_degree(nf), done = 0;
    for (long t = 0; t < 30 && done < 8; t++) {
      GEN x = sample(n, t);
      // Only elements prime to the ideal have an inverse.
      if (!Z_equal_sword(1, mcoef(idealadd(nf, x, H), 1, 1))) {
        EXPECT_VESK_ERROR(element_invmodideal(nf, x, H), e_MISC);
        continue;
      }
      GEN y = element_invmodideal(nf, x, H);
      EXPECT_TRUE(congruent(nf, H, element_mul(nf, x, y), gen_1)) << f.pol << " " << text_of(x);
      // Any form of the element and of the ideal gives the same class.
      GEN y2 = element_invmodideal(nf, basis_to_pol(nf, x), reversed_cols(H));
      EXPECT_TRUE(congruent(nf, H, y, y2));
      done++;
    }
    EXPECT_GT(done, 2);
    EXPECT_EQ(text_of(element_invmodideal(nf, sample(n, 3), matid(n))), text_of(zero_col(n)));
    EXPECT_VESK_ERROR(element_invmodideal(nf, gen_2, H), e_TYPE);
    // 0 and the zero ideal have no inverses.
    EXPECT_VESK_ERROR(element_invmodideal(nf, zero_col(n), H), e_MISC);
    EXPECT_VESK_ERROR(element_invmodideal(nf, sample(n, 3), zero_mat_fresh(n, n)), e_MISC);
  }
}

TEST_F(IdealReduceTest, PowersAgreeWithPlainPowersReduced) {
  const char* exps[] = {"1", "2", "3", "10", "63", "64", "1000", "123456789012345678901"};
  for (auto& f : kFields) {
    GEN nf, H = field_ideal(f, &nf);
    long n = nf_get_degree(nf);
    GEN x = sample(n, 4);
    for (const char* e : exps) {
      GEN k = wq(e);
      GEN y = element_pow_mod_ideal(nf, x, k, H);
      EXPECT_EQ(typ(y), t_COL);
      if (lg(k) <= 3 && int_to_word(k) <= 1000) {
        EXPECT_TRUE(congruent(nf, H, y, element_pow(nf, x, k))) << f.pol << " ^" << e;
      }
    }
    // x^(a+b) = x^a x^b for the large exponent.
    GEN a = wq("123456789012345678900");
    GEN lhs = element_pow_mod_ideal(nf, x, wq("123456789012345678901"), H);
    GEN rhs = element_mul(nf, element_pow_mod_ideal(nf, x, a, H), x);
    EXPECT_TRUE(congruent(nf, H, lhs, rhs));
    EXPECT_EQ(text_of(element_pow_mod_ideal(nf, x, gen_1, H)), text_of(x));
    EXPECT_EQ(text_of(element_pow_mod_ideal(nf, wq("2"), int_from_word(3), H)),
              text_of(element_reduce_nonzero(gtimes(int_from_word(8), unit_col(n, 1)), H)));
    EXPECT_VESK_ERROR(element_pow_mod_ideal(nf, wq("[1,2,3,4,5,6]~"), int_from_word(3), H), e_TYPE);
    EXPECT_VESK_ERROR(element_pow_mod_ideal(nf, x, int_from_word(-1), H), e_TYPE);
  }
}

TEST_F(IdealReduceTest, FactorisationsEvaluatedModuloTheIdeal) {
  for (auto& f : kFields) {
    GEN nf, H = field_ideal(f, &nf);
    long n = nf_get_degree(nf);
    // Generators prime to the ideal, one with a denominator prime to it.
    GEN g = alloc_typed(4, t_VEC);
    long k = 0;
    for (long t = 0; k < 3 && t < 40; t++) {
      GEN x = sample(n, t);
      if (Z_equal_sword(1, mcoef(idealadd(nf, x, H), 1, 1))) g[++k] = (long)x;
    }
    ASSERT_EQ(k, 3);
    GEN h11 = mcoef(H, 1, 1);
    GEN d = int_from_word(7);
    while (!Z_equal_sword(1, Z_gcd(d, h11))) d = Z_add_sword(d, 2);
    g[3] = (long)gquotient(comp(g, 3), d);
    GEN e = wq("[5, -3, 2]~");
    // The order of (Z_K/H)^*: the product of N(P)^(k-1) (N(P) - 1).
    GEN fa = idealfactor(nf, H), ord = gen_1;
    for (long i = 1; i < lg(comp(fa, 1)); i++) {
      GEN P = mcoef(fa, i, 1);
      GEN q = Z_pow_word(pr_get_p(P), (ulong)int_to_word(pr_get_f(P)));
      ord = Z_mul(ord, Z_mul(Z_pow_word(q, (ulong)int_to_word(mcoef(fa, i, 2)) - 1), Z_sub_sword(q, 1)));
    }
    // Small multiples reduce to [0, EX), large ones to the centred range.
    for (long m : {1, 3, 4096, 1 << 20}) {
      GEN EX = Z_mul_sword(m, ord);
      GEN z = famat_eval_modideal(nf, g, e, H, EX);
      // z (g2^3 d^2) = g1^5 g3'^2 modulo H, all integral.
      GEN g3 = gtimes(comp(g, 3), d);
      GEN lhs = element_mul(nf, z, element_mul(nf, element_pow(nf, comp(g, 2), int_from_word(3)), gtimes(d, d)));
      GEN rhs = element_mul(nf, element_pow(nf, comp(g, 1), int_from_word(5)), element_pow(nf, g3, gen_2));
      EXPECT_TRUE(congruent(nf, H, lhs, rhs)) << f.pol << " EX " << text_of(EX);
    }
    EXPECT_EQ(text_of(famat_eval_modideal(nf, g, wq("[0, 0, 0]~"), H, int_from_word(30))), text_of(unit_col(n, 1)));
    EXPECT_EQ(text_of(famat_eval_modideal(nf, g, e, matid(n), int_from_word(30))), text_of(unit_col(n, 1)));
    EXPECT_VESK_ERROR(famat_eval_modideal(nf, g, e, zero_mat_fresh(n, n), int_from_word(30)), e_TYPE);
    EXPECT_NE(error_of([&] { element_pow_mod_ideal(nf, comp(g, 1), int_from_word(3), zero_mat_fresh(n, n)); }), -1);
  }
}

// Q(sqrt 2) modulo 3 with both real places: -2 and 1 - 3 sqrt 2 are 1
// modulo 3 with signs (1,1) and (1,0) at the places in the roots' order
// (checked below); their sign matrix S over F_2 has inverse S^-1.
struct SignedModulus {
  GEN nf, idele, sarch;
};

SignedModulus signed_modulus() {
  SignedModulus m;
  m.nf = nf_of("x^2-2");
  GEN g = wq("[[-2, 0]~, [1, -3]~]");
  GEN arch = wq("[1, 1]");
  GEN S = zsigns_vecsmall(m.nf, g);
  // The inverse of a 2 x 2 matrix over F_2: its adjugate (det is 1).
  GEN Si = alloc_typed(3, t_MAT);
  Si[1] = (long)make_col2(mcoef(S, 2, 2), mcoef(S, 2, 1));
  Si[2] = (long)make_col2(mcoef(S, 1, 2), mcoef(S, 1, 1));
  m.idele = make_vec2(matscalar(int_from_word(3), 2), arch);
  m.sarch = make_vec3(gen_0, g, Si);
  return m;
}

TEST_F(IdealReduceTest, SignCorrections) {
  SignedModulus m = signed_modulus();
  GEN nf = m.nf, arch = comp(m.idele, 2), H = comp(m.idele, 1);
  GEN S = zsigns_vecsmall(nf, sarch_get_gens(m.sarch));
  GEN det = gminus(gtimes(mcoef(S, 1, 1), mcoef(S, 2, 2)), gtimes(mcoef(S, 1, 2), mcoef(S, 2, 1)));
  ASSERT_TRUE(sgn(Z_mod(det, gen_2)) != 0);
  const char* xs[] = {"[1,1]~", "[-1,1]~", "[1,-1]~", "[-1,-1]~", "[5,7]~", "[-40,3]~", "[2,-9]~"};
  for (const char* t : xs) {
    GEN x = wq(t);
    GEN pos = adjust_signs(nf, nullptr, x, m.idele, m.sarch);
    EXPECT_EQ(text_of(zsigne(nf, pos, arch)), "[0, 0]~") << t;
    EXPECT_TRUE(congruent(nf, H, pos, x));
    GEN y = wq("[-1, 1]~");
    GEN like = adjust_signs(nf, y, x, m.idele, m.sarch);
    EXPECT_EQ(text_of(zsigne(nf, like, arch)), text_of(zsigne(nf, y, arch)));
    GEN r = element_reduce_signed(nf, x, m.idele, m.sarch);
    EXPECT_EQ(text_of(zsigne(nf, r, arch)), text_of(zsigne(nf, x, arch))) << t;
    EXPECT_TRUE(congruent(nf, H, r, x));
    for (long k : {1, 2, 3, 6, 7}) {
      GEN pw = element_pow_mod_idele(nf, x, int_from_word(k), m.idele, m.sarch);
      EXPECT_TRUE(congruent(nf, H, pw, element_pow(nf, x, int_from_word(k))));
      if (k % 2 == 0) {
        EXPECT_EQ(text_of(zsigne(nf, pw, arch)), "[0, 0]~");
      } else if (k > 1) {
        EXPECT_EQ(text_of(zsigne(nf, pw, arch)), text_of(zsigne(nf, x, arch)));
      }
    }
  }
  // Without sign data the reduction is the plain nonzero one.
  GEN x = wq("[5,7]~");
  EXPECT_EQ(text_of(element_reduce_signed(nf, x, m.idele, nullptr)), text_of(element_reduce_nonzero(x, H)));
  EXPECT_EQ(text_of(element_reduce_signed(nf, x, H, m.sarch)), text_of(element_reduce_nonzero(x, H)));
  EXPECT_EQ(text_of(element_reduce_signed(nf, wq("[0,0]~"), m.idele, m.sarch)), "[0, 0]~");
  EXPECT_EQ(adjust_signs(nf, nullptr, x, m.idele, nullptr), x);
}

TEST_F(IdealReduceTest, Lattices) {
  GEN M = wq("[1, 0, 0; 5, 1, 0; 7, 3, 1]~");
  GEN x = wq("[10, 3, -4]~");
  GEN near = nearest_lattice_point(x, M);
  EXPECT_TRUE(in_lattice(M, near));
  EXPECT_EQ(text_of(gplus(reduce_mod_lattice(x, M), near)), text_of(x));
  GEN L = wq("[2, 0; 1, 3]");
  GEN r = reduce_mod_lll_lattice(wq("[101, -57]~"), L);
  EXPECT_TRUE(in_lattice(L, gminus(wq("[101, -57]~"), r)));
  EXPECT_LE(gcompare(gabs(comp(r, 1), 3), int_from_word(3)), 0);
}

}  // namespace
