// The printers of every type in the raw, pretty-matrix, two-dimensional and
// TeX forms, and the string commands.
#include <functional>

#include "tests/runtime/print_helpers.h"

namespace vesk_test {
namespace {

// One row of a table: a label for the failure message, a maker and the expected text. The object
// is made only when its row is reached, so a maker may allocate on the stack in force at that
// moment.
struct Case {
  const char* what;
  std::function<GEN()> make;
  const char* text;
};

// Coefficients are given from the constant term upwards after the variable number, so {0, 1} in
// variable 0 is x itself.
GEN X() { return mkpol(0, {gen_0, gen_1}); }

using RawTest = PrintTest;

// A coefficient that is itself a sum is put in parentheses, while a single term is merged with its
// sign: -2*y times x gives " - 2*y*x". Terms with a zero coefficient are left out, zero residues
// included, but a polynomial with nothing left still prints a 0.
TEST_F(RawTest, EveryTypeWithSpaces) {
  // A p-adic row gives the prime, its power, the number of known digits, the valuation and the
  // unit. For 21 = 1 + 4*5 with valuation -1 the digits shift down to 5^-1 + 4, and the precision
  // ends at 2 - 1, hence O(5). A series works alike: two coefficients from valuation 1 end in
  // O(x^3). The unknown type has 5 in the bits from 25 up and length 3, so its header word prints
  // as 0a000003.
  const Case cases[] = {
      {"zero", [] { return gen_0; }, "0"},
      {"negative", [] { return Z(-12); }, "-12"},
      {"two limbs", [] { return Zlimbs({1, 0}); }, "4294967296"},
      {"intmod", [] { return mkintmod(Z(2), Z(5)); }, "Mod(2, 5)"},
      {"polmod", [] { return mkpolmod(X(), mkpol(0, {gen_1, gen_0, gen_1})); }, "Mod(x, x^2 + 1)"},
      {"x^2 + 1", [] { return mkpol(0, {gen_1, gen_0, gen_1}); }, "x^2 + 1"},
      {"2x^3 - x", [] { return mkpol(0, {gen_0, Z(-1), gen_0, Z(2)}); }, "2*x^3 - x"},
      {"-x^2 - 1", [] { return mkpol(0, {Z(-1), gen_0, Z(-1)}); }, "-x^2 - 1"},
      {"x - 1/2", [] { return mkpol(0, {mkfrac(Z(-1), Z(2)), gen_1}); }, "x - 1/2"},
      {"constant polynomial", [] { return mkpol(0, {Z(7)}); }, "7"},
      {"zero polynomial", [] { return mkpol(0, {}); }, "0"},
      {"polynomial coefficient", [] { return mkpol(0, {Z(2), mkpol(1, {gen_1, gen_1})}); },
       "(y + 1)*x + 2"},
      {"monomial coefficient", [] { return mkpol(0, {gen_0, mkpol(1, {gen_0, Z(-2)}), gen_1}); },
       "x^2 - 2*y*x"},
      {"series coefficient", [] { return mkpol(0, {gen_0, mkser(1, 0, {gen_1})}); },
       "(1 + O(y))*x"},
      {"intmod zeros left out",
       [] { return mkpol(0, {mkintmod(gen_1, Z(5)), mkintmod(gen_0, Z(5)), mkintmod(gen_1, Z(5))}); },
       "Mod(1, 5)*x^2 + Mod(1, 5)"},
      {"only zero residues", [] { return mkpol(0, {mkintmod(gen_0, Z(5)), mkintmod(gen_0, Z(5))}); },
       "0"},
      {"1/2", [] { return mkfrac(gen_1, Z(2)); }, "1/2"},
      {"-3/4", [] { return mkfrac(Z(-3), Z(4)); }, "-3/4"},
      {"x/(x + 1)", [] { return mkrfrac(X(), mkpol(0, {gen_1, gen_1})); }, "x/(x + 1)"},
      {"(x + 1)/x", [] { return mkrfrac(mkpol(0, {gen_1, gen_1}), X()); }, "(x + 1)/x"},
      {"1/x^2", [] { return mkrfrac(gen_1, mkpol(0, {gen_0, gen_0, gen_1})); }, "1/x^2"},
      {"1/(2x)", [] { return mkrfrac(gen_1, mkpol(0, {gen_0, Z(2)})); }, "1/(2*x)"},
      {"1 + 2I", [] { return mkcomplex(gen_1, Z(2)); }, "1 + 2*I"},
      {"3 - I", [] { return mkcomplex(Z(3), Z(-1)); }, "3 - I"},
      {"-I", [] { return mkcomplex(gen_0, Z(-1)); }, "-I"},
      {"2I", [] { return mkcomplex(gen_0, Z(2)); }, "2*I"},
      {"1/2 + 1/3 I", [] { return mkcomplex(mkfrac(gen_1, Z(2)), mkfrac(gen_1, Z(3))); }, "1/2 + 1/3*I"},
      {"complex one", [] { return mkcomplex(Z(-1), gen_0); }, "-1"},
      {"quadratic", [] { return mkquad(mkpol(0, {gen_1, Z(-1), gen_1}), gen_1, Z(-2)); }, "1 - 2*w"},
      {"3 + O(5^2)", [] { return mkpadic(Z(5), Z(25), 2, 0, Z(3)); }, "3 + O(5^2)"},
      {"3 + 2*5 + O(5^3)", [] { return mkpadic(Z(5), Z(125), 3, 0, Z(13)); }, "3 + 2*5 + O(5^3)"},
      {"5 + O(5^3)", [] { return mkpadic(Z(5), Z(25), 2, 1, gen_1); }, "5 + O(5^3)"},
      {"5^-1 + 4", [] { return mkpadic(Z(5), Z(25), 2, -1, Z(21)); }, "5^-1 + 4 + O(5)"},
      {"p-adic zero", [] { return mkpadic(Z(5), gen_1, 0, 4, gen_0); }, "O(5^4)"},
      {"O(x^0)", [] { return mkser(0, 0, {}); }, "O(1)"},
      {"x + O(x^3)", [] { return mkser(0, 1, {gen_1, gen_0}); }, "x + O(x^3)"},
      {"1 - x + O(x^2)", [] { return mkser(0, 0, {gen_1, Z(-1)}); }, "1 - x + O(x^2)"},
      {"x^-1 + O(x)", [] { return mkser(0, -1, {gen_1, gen_0}); }, "x^-1 + O(x)"},
      {"2 + O(x)", [] { return mkser(0, 0, {Z(2)}); }, "2 + O(x)"},
      {"quadratic form", [] { return mkqfi(gen_1, Z(2), Z(3)); }, "Qfb(1, 2, 3)"},
      {"vector", [] { return mkvec({gen_1, Z(-2)}); }, "[1, -2]"},
      {"empty vector", [] { return mkvec({}); }, "[]"},
      {"column", [] { return mkcol({gen_1, Z(2)}); }, "[1, 2]~"},
      {"matrix", [] { return mkmat({mkcol({gen_1, Z(3)}), mkcol({Z(2), Z(4)})}); }, "[1, 2; 3, 4]"},
      {"[;]", [] { return mkmat({}); }, "[;]"},
      {"matrix(0,3)", [] { return mkmat({mkcol({}), mkcol({}), mkcol({})}); }, "matrix(0,3)"},
      {"1 x 1", [] { return mkmat({mkcol({Z(5)})}); }, "Mat(5)"},
      {"1 x 2", [] { return mkmat({mkcol({gen_1}), mkcol({Z(2)})}); }, "Mat([1, 2])"},
      {"small columns", [] { return mkmat({mkvecsmall({1, 3}), mkvecsmall({-2, 4})}); }, "[1, -2; 3, 4]"},
      {"list", [] { return mklist({gen_1, Z(2)}); }, "List([1, 2])"},
      {"vecsmall", [] { return mkvecsmall({1, 2}); }, "Vecsmall([1, 2])"},
      {"string", [] { return mkvec({mkstr("a\"b\\c\n\t\033")}); }, "[\"a\\\"b\\\\c\\n\\t\\e\"]"},
      {"unknown type", [] { GEN z = alloc_words(3); z[0] = (long)((5UL << 25) | 3); return z; },
       "0a000003  "},
  };
  for (const Case& c : cases) EXPECT_EQ(raw(c.make()), c.text) << c.what;
  // A null pointer is a valid argument here and gives a fixed word.
  EXPECT_EQ(capture([] { bruti(nullptr, &interp_rec.fmt, 1); }), "NULL");
}

// bruti quotes and escapes a string even when it is the whole object; Str and gen_to_cstr give the
// bare characters instead.
TEST_F(RawTest, StringAtTopLevelIsQuoted) {
  EXPECT_EQ(capture([] { bruti(mkstr("say \"hi\""), &interp_rec.fmt, 1); }), "\"say \\\"hi\\\"\"");
}

// With the second argument 0 the blanks around signs and after commas and semicolons go, and
// nothing else changes.
TEST_F(RawTest, WithoutSpaces) {
  const Case cases[] = {
      {"intmod", [] { return mkintmod(Z(2), Z(5)); }, "Mod(2,5)"},
      {"polynomial", [] { return mkpol(0, {Z(-1), gen_0, Z(3)}); }, "3*x^2-1"},
      {"matrix", [] { return mkmat({mkcol({gen_1, Z(3)}), mkcol({Z(2), Z(4)})}); }, "[1,2;3,4]"},
      {"p-adic", [] { return mkpadic(Z(5), Z(25), 2, 0, Z(3)); }, "3+O(5^2)"},
      {"series", [] { return mkser(0, 0, {gen_1, gen_1}); }, "1+x+O(x^2)"},
      {"vecsmall", [] { return mkvecsmall({1, 2}); }, "Vecsmall([1,2])"},
      {"list", [] { return mklist({gen_1, Z(2)}); }, "List([1,2])"},
  };
  for (const Case& c : cases) EXPECT_EQ(raw(c.make(), 0), c.text) << c.what;
}

// The level is read while printing, so the same kinds of object as above come out under other
// names. A matrix without rows also needs further arguments to be valid input in that dialect.
TEST_F(RawTest, OlderDialectNames) {
  compatible_level = 2;
  EXPECT_EQ(raw(mkintmod(Z(2), Z(5))), "mod(2, 5)");
  EXPECT_EQ(raw(mkmat({mkcol({Z(5)})})), "mat(5)");
  EXPECT_EQ(raw(mkmat({mkcol({}), mkcol({})})), "matrix(0,2,j,k,0)");
  EXPECT_EQ(raw(mkqfi(gen_1, Z(2), Z(3))), "qfi(1, 2, 3)");
}

// With no name function installed, variable 0 still prints as x and variable 3 by its number. The
// variable 16383, which is 2^14 - 1, gets a bare # without a number.
TEST_F(RawTest, VariablesWithoutNames) {
  var_record_name = nullptr;
  EXPECT_EQ(raw(mkpol(0, {gen_0, gen_1})), "x");
  EXPECT_EQ(raw(mkpol(3, {gen_0, gen_1})), "#<3>");
  EXPECT_EQ(raw(mkpol(16383, {gen_1, gen_1})), "# + 1");
}

// Mode 1 differs from the raw form only for matrices here: each row has its own line with a blank
// line between rows, and the vector stays as it was. Matrices without entries give [;] whatever
// their number of columns, where the raw form keeps that number.
TEST_F(RawTest, PrettyMatrix) {
  GEN m = mkmat({mkcol({gen_1, Z(3)}), mkcol({Z(-2), Z(4)})});
  EXPECT_EQ(print_mode(m, 1), "\n[1 -2]\n\n[3 4]\n");
  EXPECT_EQ(print_mode(mkmat({mkvecsmall({1, 3}), mkvecsmall({2, 4})}), 1), "\n[1 2]\n\n[3 4]\n");
  EXPECT_EQ(print_mode(mkmat({}), 1), "[;]\n");
  EXPECT_EQ(print_mode(mkmat({mkcol({}), mkcol({})}), 1), "[;]\n");
  EXPECT_EQ(print_mode(mkvec({gen_1, Z(2)}), 1), "[1, 2]");
}

using TwoDimTest = PrintTest;

// In this form a product is a blank, not a star, and sums stand in parentheses. The sign of a
// fraction moves in front of its bracket. A residue is brought into range before it is printed, so
// -3 modulo 5 shows as 2. The p-adic unit 6 = 1 + 1*5 with valuation 1 becomes 5 + 5^2, known up
// to 5^(2 + 1).
TEST_F(TwoDimTest, EveryType) {
  const Case cases[] = {
      {"integer", [] { return Z(-7); }, "-7"},
      {"1/2", [] { return mkfrac(gen_1, Z(2)); }, "(1 /2)"},
      {"-1/2", [] { return mkfrac(Z(-1), Z(2)); }, "-(1 /2)"},
      {"rational function", [] { return mkrfrac(gen_1, mkpol(0, {gen_1, gen_1})); }, "(1 / (x + 1))"},
      {"intmod", [] { return mkintmod(Z(2), Z(5)); }, "(2 mod 5)"},
      {"negative residue", [] { return mkintmod(Z(-3), Z(5)); }, "(2 mod 5)"},
      {"2x^3 - x", [] { return mkpol(0, {gen_0, Z(-1), gen_0, Z(2)}); }, "(2 x^3 - x)"},
      {"x - 1/2", [] { return mkpol(0, {mkfrac(Z(-1), Z(2)), gen_1}); }, "(x - (1 /2))"},
      {"-x + 3", [] { return mkpol(0, {Z(3), Z(-1)}); }, "(-x + 3)"},
      {"zero polynomial", [] { return mkpol(0, {}); }, "(0)"},
      {"1 + 2I", [] { return mkcomplex(gen_1, Z(2)); }, "(1 + 2 I)"},
      {"-I", [] { return mkcomplex(gen_0, Z(-1)); }, "(-I)"},
      {"3 - 2I", [] { return mkcomplex(Z(3), Z(-2)); }, "(3 - 2 I)"},
      {"series", [] { return mkser(0, 0, {gen_1, Z(-1)}); }, "(1 - x + O(x^2))"},
      {"O(x^0)", [] { return mkser(0, 0, {}); }, "(O( 1))"},
      {"p-adic", [] { return mkpadic(Z(5), Z(125), 3, 0, Z(13)); }, "(3 + 2*5 + O(5^3))"},
      {"p-adic of valuation 1", [] { return mkpadic(Z(5), Z(25), 2, 1, Z(6)); }, "(5 + 5^2 + O(5^3))"},
      {"p-adic zero", [] { return mkpadic(Z(5), gen_1, 0, 0, gen_0); }, "(O( 1))"},
      {"vector", [] { return mkvec({gen_1, Z(2)}); }, "[1, 2]"},
      {"column", [] { return mkcol({gen_1, Z(2)}); }, "\n[1]\n[2]\n"},
      {"empty column", [] { return mkcol({}); }, "[]\n"},
      {"matrix", [] { return mkmat({mkcol({gen_1, Z(3)}), mkcol({Z(2), Z(4)})}); }, "\n[1 2]\n\n[3 4]\n"},
      {"empty matrix", [] { return mkmat({}); }, "[;]\n"},
      {"list", [] { return mklist({gen_1, Z(2)}); }, "List(1, 2)\n"},
      {"quadratic form", [] { return mkqfi(gen_1, Z(2), Z(3)); }, "{1, 2, 3}\n"},
      {"vecsmall", [] { return mkvecsmall({1, 2}); }, "(Vecsmall([1, 2]))"},
  };
  for (const Case& c : cases) EXPECT_EQ(print_mode(c.make(), 2), c.text) << c.what;
  // The space flag reaches the small vector, which is written in its raw form, but the plain
  // vector keeps the blank after its comma.
  EXPECT_EQ(print_mode(mkvecsmall({1, 2}), 2, 0), "(Vecsmall([1,2]))");
  EXPECT_EQ(print_mode(mkvec({gen_1, Z(2)}), 2, 0), "[1, 2]");
}

// Integer entries of matrices are aligned to the width until the first
// entry of another type, which clears the width of the format for good.
TEST_F(TwoDimTest, FieldWidth) {
  print_format f = default_format;
  f.mode = 2;
  // Integers are padded on the left to three columns, so 1 becomes "  1" and -2 becomes " -2".
  f.width = 3;
  GEN m = mkmat({mkcol({gen_1, Z(30)}), mkcol({Z(-2), gen_0})});
  EXPECT_EQ(capture([&] { gen_output(m, &f); }), "\n[  1  -2]\n\n[ 30   0]\n");
  // Only integers were met, so the same format can serve the next object with its width intact.
  EXPECT_EQ(f.width, 3);
  GEN v = mkcol({Z(5), mkfrac(gen_1, Z(2)), Z(6)});
  // The 5 is padded, the fraction clears the width, and the 6 after it is printed bare.
  EXPECT_EQ(capture([&] { gen_output(v, &f); }), "\n[  5]\n[(1 /2)]\n[6]\n");
  // gen_output writes through the pointer it is given, so a caller that reuses a format after
  // mixed entries must set the width again.
  EXPECT_EQ(f.width, 0);
}

using TexTest = PrintTest;

// Polynomial and series terms after the first start on a new line, which keeps long formulas
// breakable in the source; p-adic terms do not. An exponent of more than one character needs
// braces, as in x^{10} and x^{-1}, because TeX would otherwise raise only the first character.
// Vectors, lists and small vectors share one matrix row, and a string is written without quotes.
TEST_F(TexTest, EveryType) {
  const Case cases[] = {
      {"1/2", [] { return mkfrac(gen_1, Z(2)); }, "\\frac{1}{2}"},
      {"-1/2", [] { return mkfrac(Z(-1), Z(2)); }, "-\\frac{1}{2}"},
      {"rational function", [] { return mkrfrac(gen_1, mkpol(0, {gen_1, gen_1})); },
       "\\frac{1}{x\n + 1}"},
      {"intmod", [] { return mkintmod(Z(2), Z(5)); }, "2 mod 5"},
      {"x^2 + 1", [] { return mkpol(0, {gen_1, gen_0, gen_1}); }, "x^2\n + 1"},
      {"2x^3 - x", [] { return mkpol(0, {gen_0, Z(-1), gen_0, Z(2)}); }, "2 x^3\n - x"},
      {"x^10", [] { return mkpol(0, {gen_0, gen_0, gen_0, gen_0, gen_0, gen_0, gen_0, gen_0,
                                        gen_0, gen_0, gen_1}); }, "x^{10}"},
      {"polynomial coefficient", [] { return mkpol(0, {gen_0, mkpol(1, {gen_1, gen_1})}); },
       " \\left(y\n + 1\\right)  x"},
      {"series", [] { return mkser(0, -1, {gen_1, Z(3)}); }, "x^{-1}\n + 3+ O(x)"},
      {"O(x^0)", [] { return mkser(0, 0, {}); }, "O(1)"},
      {"1 + 2I", [] { return mkcomplex(gen_1, Z(2)); }, "1\n + 2 I"},
      {"p-adic", [] { return mkpadic(Z(5), Z(125), 3, 0, Z(13)); }, "3+2\\cdot5+O(5^3)"},
      {"p-adic of valuation 1", [] { return mkpadic(Z(5), Z(25), 2, 1, Z(6)); }, "5+5^2+O(5^3)"},
      {"vector", [] { return mkvec({gen_1, Z(2)}); }, "\\pmatrix{ 1&2\\cr}\n"},
      {"vecsmall", [] { return mkvecsmall({1, 2}); }, "\\pmatrix{ 1&2\\cr}\n"},
      {"list", [] { return mklist({gen_1, Z(2)}); }, "\\pmatrix{ 1&2\\cr}\n"},
      {"column", [] { return mkcol({gen_1, Z(2)}); }, "\\pmatrix{ 1\\cr\n2\\cr\n}"},
      {"matrix", [] { return mkmat({mkcol({gen_1, Z(3)}), mkcol({Z(2), Z(4)})}); },
       "\\pmatrix{\n 1&2\\cr\n 3&4\\cr\n }"},
      {"string", [] { return mkstr("a\"b"); }, "a\"b"},
  };
  for (const Case& c : cases) EXPECT_EQ(print_mode(c.make(), 4), c.text) << c.what;
}

// Style 2 replaces the growing \left( and \right) by plain parentheses. Style 4 adds a break macro
// at the start of each continued line, so a document using it has to define that macro.
TEST_F(TexTest, Styles) {
  print_format f = default_format;
  f.mode = 4;
  f.tex_style = 2;
  GEN p = mkpol(0, {gen_0, mkpol(1, {gen_1, gen_1})});
  EXPECT_EQ(capture([&] { gen_output(p, &f); }), " (y\n + 1)  x");
  f.tex_style = 4;
  EXPECT_EQ(capture([&] { gen_output(mkpol(0, {gen_1, gen_1}), &f); }), "x\n\\VESKbreak  + 1");
}

// The polynomial is the bare variable, so the printed text is the TeX form of its name and nothing
// more. Parts of a name after the first become one braced subscript, separated by commas.
TEST_F(TexTest, VariableNames) {
  const struct {
    long v;
    const char* text;
  } cases[] = {{2, "x_{1}"}, {3, "a_{b,c}"}, {4, "a_{b,[c]}"}, {5, "x_{[1]}"}, {7, "alpha"}};
  for (auto& c : cases) EXPECT_EQ(print_mode(mkpol(c.v, {gen_0, gen_1}), 4), c.text) << c.text;
}

// Stands in for the function behind var_record_name. The names are static, so the pointers outlive
// the call, and a number from 3 up gives null, meaning a variable without a name.
const char* long_names(long v) {
  // In the second name the 32 underscores become one underscore and 31 commas, and the two braces
  // bring 65 characters to 67. The limit must therefore be checked on the converted text, not on
  // the name.
  static const char* const n[] = {
      "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmno",  // 67 letters
      // 65 characters whose TeX form needs 67
      "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r_s_t_u_v_w_x_y_z_b_c_d_e_f_g_h",
      "a1"};
  return v < 3 ? n[v] : nullptr;
}

TEST_F(TexTest, NameErrors) {
  var_record_name = long_names;
  EXPECT_EQ(error_number([] { print_mode(mkpol(0, {gen_0, gen_1}), 4); }), e_MISC);
  EXPECT_EQ(error_number([] { print_mode(mkpol(1, {gen_0, gen_1}), 4); }), e_MISC);
  EXPECT_EQ(print_mode(mkpol(2, {gen_0, gen_1}), 4), "a_{1}");
  // Raw output has a substitute for a nameless variable, but the TeX form refuses it.
  EXPECT_EQ(error_number([] { print_mode(mkpol(9, {gen_0, gen_1}), 4); }), e_MISC);
  // Both faults have the number e_MISC, so only the message shows that the right one was found.
  EXPECT_NE(error_report([] { print_mode(mkpol(9, {gen_0, gen_1}), 4); })
                .find("this object uses debugging variables"),
            std::string::npos);
  EXPECT_NE(error_report([] { print_mode(mkpol(0, {gen_0, gen_1}), 4); })
                .find("TeX variable name too long"),
            std::string::npos);
}

using StrTest = PrintTest;

// The characters begin in the word after the header. They are copied, so the text stays valid when
// the stack is reset; a wrong type is reported but does not stop the test.
std::string str_text(GEN s) {
  EXPECT_EQ(typ(s), t_STR);
  return (const char*)(s + 1);
}

// The entries are joined with nothing between them. A string that is an entry itself loses its
// quotes, and a nested vector is printed in the raw form with spaces. Strtex joins in the same way
// but converts the other entries to TeX.
TEST_F(StrTest, StrAndStrtex) {
  EXPECT_EQ(str_text(Str(mkvec({gen_1, mkstr("a"), X()}))), "1ax");
  EXPECT_EQ(str_text(Str(mkvec({}))), "");
  EXPECT_EQ(str_text(Str(mkvec({mkstr("q\"")}))), "q\"");
  EXPECT_EQ(str_text(Str(mkvec({mkvec({gen_1, Z(2)})}))), "[1, 2]");
  EXPECT_EQ(str_text(Strtex(mkvec({mkfrac(gen_1, Z(2))}))), "\\frac{1}{2}");
  EXPECT_EQ(str_text(Strtex(mkvec({mkstr("a"), mkfrac(gen_1, Z(2))}))), "a\\frac{1}{2}");
}

TEST_F(StrTest, ResultSitsAtTheMark) {
  // The limbs run from the highest down: 2^64 + 2 * 2^32 + 3 = 18446744082299486211.
  GEN v = mkvec({Zlimbs({1, 2, 3}), mkstr("b")});
  ulong before = avma;
  GEN s = Str(v);
  EXPECT_EQ(str_text(s), "18446744082299486211b");
  // The stack grows downwards in words of 4 bytes, so the end of the string must meet the old mark
  // exactly. A gap would mean that work space was left behind.
  EXPECT_EQ((ulong)s + (ulong)lg(s) * 4, before);  // nothing left between it and the mark
}

// Codes from 1 to 255 are accepted, from a vector, a column, a small vector or a single integer.
// Zero is refused, since it would end the string early.
TEST_F(StrTest, Strchr) {
  EXPECT_EQ(str_text(Strchr(mkvec({Z(72), Z(105)}))), "Hi");
  EXPECT_EQ(str_text(Strchr(mkcol({Z(72), Z(105)}))), "Hi");
  EXPECT_EQ(str_text(Strchr(mkvecsmall({72, 105, 33}))), "Hi!");
  EXPECT_EQ(str_text(Strchr(Z(65))), "A");
  EXPECT_EQ(str_text(Strchr(Z(255))), "\xff");
  EXPECT_EQ(str_text(Strchr(mkvec({}))), "");
  EXPECT_EQ(error_number([] { Strchr(gen_0); }), e_MISC);
  EXPECT_EQ(error_number([] { Strchr(Z(256)); }), e_MISC);
  EXPECT_EQ(error_number([] { Strchr(mkvecsmall({65, -1})); }), e_MISC);
  EXPECT_EQ(error_number([] { Strchr(mkvec({Z(65), Z(300)})); }), e_MISC);
  // An integer of two limbs fails in the conversion to a word, before the range of characters is
  // looked at, hence the other error number. An entry that is no integer gives e_TYPE.
  EXPECT_EQ(error_number([] { Strchr(Zlimbs({1, 65})); }), e_ITOS);
  EXPECT_EQ(error_number([] { Strchr(mkvec({mkstr("a")})); }), e_TYPE);
  EXPECT_NE(error_report([] { Strchr(Z(256)); }).find("out of range in integer -> character conversion (256)"),
            std::string::npos);
}

TEST_F(StrTest, TypeNames) {
  EXPECT_STREQ(type_name(t_REAL), "t_REAL");
  EXPECT_STREQ(type_name(t_VECSMALL), "t_VECSMALL");
  // These numbers are gaps in the numbering or lie outside it; 5 is also the type forged for the
  // unknown object in the raw table. A lookup must report them and not return an empty name.
  for (long t : {0L, 5L, 12L, 14L, 23L})
    EXPECT_EQ(error_number([t] { type_name(t); }), e_MISC) << t;
  EXPECT_NE(error_report([] { type_name(5); }).find("unknown type 5"), std::string::npos);
}

// The same call through Str would give "[1, x + 1]", so callers that need compact text depend on
// this function.
TEST_F(StrTest, GenToGstrHasNoSpaces) {
  EXPECT_EQ(str_text(gen_to_gstr(mkvec({gen_1, mkpol(0, {gen_1, gen_1})}))), "[1,x+1]");
}

}  // namespace
}  // namespace vesk_test
