// The loop commands: the values they visit, break and next, bindings, and
// the errors of their arguments.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/interpreter/loops_records.h"

using namespace loops_test;
using interp_test::run;

// Every value the body sees, through a string the body extends.
static std::string visits(const std::string& loop_head, const std::string& var) {
  // The head must stop right after the comma before the body, because this line adds the body and
  // the closing parenthesis. The head "for(k = 1, 4, " with "k" gives "1 2 3 4 ", and a loop that
  // visits nothing gives an empty string. Commands with an argument after the body need a text of
  // their own.
  return run("loops_s = \"\"; " + loop_head + "loops_s = Str(loops_s, " + var + ", \" \")); loops_s");
}

TEST_F(Loops, ForAndForstepVisit) {
  // The upper bound need not be reached: from -2 to 1/2 the last value is 0, since 1 is already
  // too large. A vector of steps is used in turn and then from its start again, so [1, 2] from 1
  // gives 2, 4, 5, 7. The sign of the step decides which side of the bound ends the loop.
  const struct {
    const char *head, *seen;
  } cases[] = {
      {"for(k = 1, 4, ", "1 2 3 4 "},
      {"for(k = 3, 1, ", ""},
      {"for(k = -2, 1/2, ", "-2 -1 0 "},
      {"for(k = 1/2, 3, ", "1/2 3/2 5/2 "},
      {"forstep(k = 1, 10, [1, 2], ", "1 2 4 5 7 8 10 "},
      {"forstep(k = 10, 1, -3, ", "10 7 4 1 "},
      {"forstep(k = 0, 1, 1/3, ", "0 1/3 2/3 1 "},
      {"forstep(k = 5, 0, [-1, -3], ", "5 4 1 0 "},
  };
  for (const auto& c : cases) EXPECT_EQ(visits(c.head, "k"), c.seen) << c.head;
}

TEST_F(Loops, ForFollowsTheValueTheBodyGives) {
  // The step is added to whatever the body left in the variable: 1 becomes 4 and then 5, 5 becomes
  // 8 and then 9, and 9 becomes 12 and then 13, which ends the loop.
  EXPECT_EQ(run("s = \"\"; for(i = 1, 10, s = Str(s, i, \" \"); i = i + 3); s"), "1 5 9 ");
  EXPECT_EQ(run("s = \"\"; for(i = 1, 3, s = Str(s, i, \" \"); i = i + 1/2); s"), "1 5/2 ");
  // The same holds with a step of 2: 1 becomes 6 and then 8, and 8 becomes 13 and then 15, past
  // the bound.
  EXPECT_EQ(run("s = \"\"; forstep(i = 1, 10, 2, s = Str(s, i, \" \"); i = i + 5); s"), "1 8 ");
}

TEST_F(Loops, ForprimeVisitsThePrimesOfTheRange) {
  // Fractional bounds are narrowed inwards, so 2.5 to 7.9 covers 3 to 7, and a negative lower
  // bound starts at 2. The reversed range from 2^40 ends with no visit and no error, though the
  // same size as an upper bound is an error in the next test.
  const struct {
    const char *head, *seen;
  } cases[] = {
      {"forprime(p = 2, 12, ", "2 3 5 7 11 "},
      {"forprime(p = 10, 11, ", "11 "},
      {"forprime(p = -5, 3, ", "2 3 "},
      {"forprime(p = 24, 28, ", ""},
      {"forprime(p = 5, -1, ", ""},
      {"forprime(p = 2.5, 7.9, ", "3 5 7 "},
      {"forprime(p = 0, 2, ", "2 "},
      {"forprime(p = 2^40, 2^39, ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(visits(c.head, "p"), c.seen) << c.head;
  // a value the body gives moves the walk past it
  EXPECT_EQ(run("s = \"\"; forprime(p = 2, 30, s = Str(s, p, \" \"); p = p + 6); s"), "2 11 19 29 ");
  // The body may also move the walk back. Setting p to 2 at 13 resumes with 3, and t lets this
  // happen once, since a second jump at 13 would repeat the walk without end.
  EXPECT_EQ(run("s = \"\"; t = 0; forprime(p = 11, 20, s = Str(s, p, \" \"); if(p == 13 && !t, t = 1; p = 2)); s"),
            "11 13 3 5 7 11 13 17 19 ");
  // The value 22.5 counts as 23 and the walk goes strictly past it, so 29 follows and 23 is not
  // visited.
  EXPECT_EQ(run("s = \"\"; forprime(p = 2, 30, s = Str(s, p, \" \"); if(p < 20, p = 22.5)); s"), "2 29 ");
  // A value too large for one word ends the loop quietly when the body gives it, unlike a bound of
  // that size.
  EXPECT_EQ(run("s = \"\"; forprime(p = 2, 30, s = Str(s, p, \" \"); p = 2^40); s"), "2 ");
}

// The errors follow the kind of bound: not a number, too large for one word, or within a word but
// past the primes available.
TEST_F(Loops, ForprimeErrors) {
  EXPECT_EQ(run("forprime(p = [1], 5, 1)"), "error 20");
  EXPECT_EQ(run("forprime(p = 2, 2^40, 1)"), "error 34") << "a bound beyond one word";
  EXPECT_EQ(run("forprime(p = 2, 2^31, 1)"), "error 35") << "beyond the prime table";
  EXPECT_EQ(run("forprime(p = 2, 2^32 - 1, 1)"), "error 35") << "the largest one-word bound";
}

TEST_F(Loops, BreakAndNextInNestedLoops) {
  // break(2) leaves both loops, while next(2) drops the inner loop and goes on with the outer one.
  // In the next(2) row the "|" after the inner loop is therefore missing from the result. In the
  // forprime row p = 7 leaves both loops, so nothing after 5 appears.
  const struct {
    const char *text, *seen;
  } cases[] = {
      {"for(i = 1, 5, if(i == 3, break); s = Str(s, i))", "12"},
      {"for(i = 1, 4, if(i % 2, next); s = Str(s, i))", "24"},
      {"for(i = 1, 3, for(j = 1, 3, if(j == 2, break); s = Str(s, [i, j])))", "[1, 1][2, 1][3, 1]"},
      {"for(i = 1, 3, for(j = 1, 3, if(j == 2, break(2)); s = Str(s, [i, j])))", "[1, 1]"},
      {"for(i = 1, 3, for(j = 1, 3, if(j == 2, next(2)); s = Str(s, [i, j])); s = Str(s, \"|\"))",
       "[1, 1][2, 1][3, 1]"},
      {"forprime(p = 2, 20, forstep(j = 1, 9, 4, if(p > 5, break(2)); s = Str(s, [p, j])))",
       "[2, 1][2, 5][2, 9][3, 1][3, 5][3, 9][5, 1][5, 5][5, 9]"},
      {"forvec(v = [[1, 2], [1, 2]], if(v[2] == 2, next); s = Str(s, v))", "[1, 1][2, 1]"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(std::string("s = \"\"; ") + c.text + "; s"), c.seen) << c.text;
  run("loops_f() = for(i = 1, 5, if(i == 2, return(i * 10)))");
  EXPECT_EQ(run("loops_f()"), "20") << "a return leaves every loop up to the function";
}

TEST_F(Loops, TheVariableGetsItsValueBack) {
  // Interpreter variables outlive a test, so an earlier value of lv is removed before the checks.
  run("kill(lv)");
  // Each command gives lv a value for its own run and lets it go at the end, so the 7 assigned
  // first must show again.
  EXPECT_EQ(run("lv = 7; for(lv = 1, 3, 0); forprime(lv = 2, 5, 0); sum(lv = 1, 2, lv); lv"), "7");
  EXPECT_EQ(run("vector(2, lv, lv); matrix(1, 1, lv, lw, 0); forvec(lv = [[1, 2]], 0); lv"), "7");
  EXPECT_EQ(run("trap(, 0, for(lv = 1, 3, 1/0)); lv"), "7") << "an error pops the cell too";
  EXPECT_EQ(run("trap(, 0, suminf(lv = 1, 1/0)); lv"), "7");
}

// The counters are changed in place from step to step: what a body keeps
// must be the value it saw.
TEST_F(Loops, AStoredCounterKeepsItsValue) {
  // Rows pick out a value in the middle of a run, since a shared counter would show the final one.
  // The row around 2^32 keeps 4294967295 just before the counter outgrows one word, and the row
  // from -2 to 2 takes the counter through zero. The forvec rows do the same for the vector it
  // hands to the body.
  const struct {
    const char *text, *value;
  } cases[] = {
      {"for(i = 1, 3, if(i == 1, w = i)); w", "1"},
      {"forprime(p = 2, 7, if(p == 3, w = p)); w", "3"},
      {"u = vector(3); for(i = 1, 3, u[i] = i); u", "[1, 2, 3]"},
      {"vector(3, i, i)", "[1, 2, 3]"},
      {"vector(3, i, [i])", "[[1], [2], [3]]"},
      {"vectorv(2, i, i)~", "[1, 2]"},
      {"matrix(2, 2, i, j, [i, j])", "\n[[1, 1] [1, 2]]\n\n[[2, 1] [2, 2]]\n"},
      {"forvec(v = [[1, 2], [1, 2]], if(v == [1, 2], w = v)); w", "[1, 2]"},
      {"u = vector(2); forvec(v = [[1, 2]], u[v[1]] = v); u", "[[1], [2]]"},
      {"sum(k = 5, 5, k)", "5"},
      {"for(i = 2^32 - 2, 2^32 + 1, if(i == 2^32 - 1, w = i)); w", "4294967295"},
      {"for(i = -2, 2, if(i == -1, w = i)); w", "-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.text), c.value) << c.text;
}

// Coordinates go up by one from their lower bound, so [1/2,3] gives 1/2, 3/2 and 5/2. Flag 0
// visits every combination, flag 1 those that do not decrease, and flag 2 those that strictly
// increase. With [[1,3],[1,3],[1,3]] flag 2 leaves [1, 2, 3] alone. Where neighbouring coordinates
// cannot be equal, as with [3/2,4] and [-1/3,3], flags 1 and 2 agree. No ranges at all give one
// visit with an empty vector, while one empty range gives no visit.
TEST_F(Loops, ForvecAgainstTheProductOfRanges) {
  // expected: itertools.product over m_i + k <= M_i, filtered for flags 1
  // and 2 (Python, fractions)
  const struct {
    const char* bounds;
    long flag;
    const char* seen;
  } cases[] = {
      {"[[1/2,3],[1,5/2],[-1,2]]", 1, "[1/2, 1, 1][1/2, 1, 2][1/2, 2, 2][3/2, 2, 2]"},
      {"[[1/2,3],[1,5/2],[-1,2]]", 2, "[1/2, 1, 2]"},
      {"[[0,3],[1/2,3],[1,4]]", 1,
       "[0, 1/2, 1][0, 1/2, 2][0, 1/2, 3][0, 1/2, 4][0, 3/2, 2][0, 3/2, 3][0, 3/2, 4][0, 5/2, 3][0, 5/2, 4]"
       "[1, 3/2, 2][1, 3/2, 3][1, 3/2, 4][1, 5/2, 3][1, 5/2, 4][2, 5/2, 3][2, 5/2, 4]"},
      {"[[0,3],[1/2,3],[1,4]]", 2,
       "[0, 1/2, 1][0, 1/2, 2][0, 1/2, 3][0, 1/2, 4][0, 3/2, 2][0, 3/2, 3][0, 3/2, 4][0, 5/2, 3][0, 5/2, 4]"
       "[1, 3/2, 2][1, 3/2, 3][1, 3/2, 4][1, 5/2, 3][1, 5/2, 4][2, 5/2, 3][2, 5/2, 4]"},
      {"[[1,3],[1,3],[1,3]]", 1,
       "[1, 1, 1][1, 1, 2][1, 1, 3][1, 2, 2][1, 2, 3][1, 3, 3][2, 2, 2][2, 2, 3][2, 3, 3][3, 3, 3]"},
      {"[[1,3],[1,3],[1,3]]", 2, "[1, 2, 3]"},
      {"[[3/2,4],[-1/3,3]]", 0,
       "[3/2, -1/3][3/2, 2/3][3/2, 5/3][3/2, 8/3][5/2, -1/3][5/2, 2/3][5/2, 5/3][5/2, 8/3][7/2, -1/3]"
       "[7/2, 2/3][7/2, 5/3][7/2, 8/3]"},
      {"[[3/2,4],[-1/3,3]]", 1, "[3/2, 5/3][3/2, 8/3][5/2, 8/3]"},
      {"[[3/2,4],[-1/3,3]]", 2, "[3/2, 5/3][3/2, 8/3][5/2, 8/3]"},
      {"[[1,5/2],[1,2]]", 0, "[1, 1][1, 2][2, 1][2, 2]"},
      {"[[1,3],[1,3]]", 2, "[1, 2][1, 3][2, 3]"},
      {"[]", 0, "[]"},
      {"[[2,1],[1,3]]", 0, ""},
      {"[[1,2],[1,2],[1,2]]", 2, ""},
  };
  for (const auto& c : cases) {
    std::string head = std::string("forvec(v = ") + c.bounds + ", ";
    // The flag follows the body, so visits() cannot build this text.
    std::string t = "s = \"\"; " + head + "s = Str(s, v), " + std::to_string(c.flag) + "); s";
    EXPECT_EQ(run(t), c.seen) << c.bounds << " flag " << c.flag;
  }
  // the flag 0 case of the first bounds: 24 vectors, the last coordinate fastest
  EXPECT_EQ(run("n = 0; forvec(v = [[1/2,3],[1,5/2],[-1,2]], n++); n"), "24");
  // Three plain loops serve as the reference. The first runs over integers and adds 1/2 in the
  // body, which gives 1/2, 3/2 and 5/2 as in the first range.
  EXPECT_EQ(run("s = \"\"; forvec(v = [[1/2,3],[1,5/2],[-1,2]], s = Str(s, v)); s"),
            run("s = \"\"; for(a = 0, 2, for(b = 1, 2, for(c = -1, 2, s = Str(s, [a + 1/2, b, c])))); s"));
}

TEST_F(Loops, ForvecErrors) {
  // The argument must be a vector whose entries are pairs: a number, a vector of numbers and a
  // triple are refused alike.
  EXPECT_EQ(run("forvec(v = 1, 0)"), "error 8");
  EXPECT_EQ(run("forvec(v = [1, 2], 0)"), "error 8");
  EXPECT_EQ(run("forvec(v = [[1, 2, 3]], 0)"), "error 8");
  EXPECT_EQ(run("forvec(v = [[1, 2]], 0, 3)"), "error 9");
  EXPECT_EQ(run("forvec(v = [[2, 1]], 0, 3)"), run("0")) << "no admissible value ends first";
  // The bound x cannot be compared with a number.
  EXPECT_EQ(run("forvec(v = [[1, 2], [x, 3]], 0, 1)"), "error 20");
}

TEST_F(Loops, SumsAndProductsOverRanges) {
  // The optional last argument is the value to start from: 10 + 1 + 2 + 3 = 16, and 1/2 * 6 = 3.
  // An empty range returns it unchanged, even a vector, or else 0 for a sum and 1 for a product.
  // The start must be an integer, though the upper bound may be a fraction. In the row near 2^32
  // the three terms add up to exactly 3 * 2^32, so a carry lost between words would show.
  const struct {
    const char *text, *value;
  } cases[] = {
      {"sum(k = 1, 3, k, 10)", "16"},
      {"sum(k = 1, 0, k)", "0"},
      {"sum(k = 1, 0, k, [1, 2])", "[1, 2]"},
      {"sum(k = 1, 5/2, k)", "3"},
      {"sum(k = -3, 3, k^3)", "0"},
      {"sum(k = 1, 3, 1/k)", "11/6"},
      {"sum(k = 2^32 - 1, 2^32 + 1, k) - 3 * 2^32", "0"},
      {"prod(k = 1, 4, k)", "24"},
      {"prod(k = 1, 0, k)", "1"},
      {"prod(k = 1, 3, x + k)", "x^3 + 6*x^2 + 11*x + 6"},
      {"prod(k = 1, 3, k, 1/2)", "3"},
      {"sum(k = 1.5, 3, k)", "error 8"},
      {"prod(k = 1/2, 3, k)", "error 8"},
      {"sum(k = 1, 3, break)", "error 8"},
      // the older dialect's forms: the start value first
      {"loops_oldsum(10, k = 1, 3, k)", "16"},
      {"loops_oldprod(1/2, k = 1, 3, k)", "3"},
      {"loops_oldsum(0, k = 1.5, 3, k)", "error 8"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.text), c.value) << c.text;
}

// The fordiv text packs the divisors into one number by their last digits. 1, 2, 3, 4, 6 and 12
// give 123462, so a wrong order or a missing divisor changes the result.
TEST_F(Loops, DivisorLoopsOfAnInteger) {
  // The divisors of -12 are those of 12, in increasing order.
  EXPECT_EQ(run("s = 0; fordiv(-12, d, s = 10 * s + (d % 10)); s"), "123462");
  // 1 + 4 + 9 + 16 + 36 + 144 = 210.
  EXPECT_EQ(run("sumdiv(12, d, d^2)"), "210");
  EXPECT_EQ(run("sumdiv(1, d, d)"), "1");
  // Zero has no finite list of divisors and is refused.
  EXPECT_EQ(run("sumdiv(0, d, d)"), "error 8");
}

TEST_F(Loops, VectorsAndMatricesFromAnExpression) {
  // A missing body gives zeros. Assigning to the counter in the body changes the entry but not the
  // number of entries, as vector(3, i, i = 5; i) shows. In a matrix the first variable is the row,
  // so 10 * i + j spells out each position. The last row changes one entry of a zero matrix and
  // checks that the others stay 0, so the columns must not share storage.
  const struct {
    const char *text, *value;
  } cases[] = {
      {"vector(3, i, i^2)", "[1, 4, 9]"},
      {"vector(0)", "[]"},
      {"vector(3)", "[0, 0, 0]"},
      {"vector(2, i)", "[0, 0]"},
      {"vector(3, i, i = 5; i)", "[5, 5, 5]"},
      {"vector(2, i, x)", "[x, x]"},
      {"type(vectorv(2, i, i))", "t_COL"},
      {"vectorsmall(3, i, i - 2)", "Vecsmall([-1, 0, 1])"},
      {"vectorsmall(2)", "Vecsmall([0, 0])"},
      {"matrix(2, 2, i, j, i + j)", "\n[2 3]\n\n[3 4]\n"},
      {"matrix(2, 3, i, j, 10 * i + j)", "\n[11 12 13]\n\n[21 22 23]\n"},
      {"matrix(2, 2)", "\n[0 0]\n\n[0 0]\n"},
      {"matrix(2, 0)", "[;]\n"},
      {"matrix(0, 2, i, j, 1)", "[;]\n"},
      {"m = matrix(2, 2); m[1, 1] = 5; m", "\n[5 0]\n\n[0 0]\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.text), c.value) << c.text;
}

TEST_F(Loops, VectorAndMatrixErrors) {
  // A negative size gives error 8, a size that is not an integer error 20, and one beyond a word
  // error 23. The entries of vectorsmall are held to the last two rules as well, since each must
  // fit a word. A matrix also needs two different variables.
  const struct {
    const char *text, *error;
  } cases[] = {
      {"vector(-1)", "error 8"},
      {"vector(1/2, i, i)", "error 20"},
      {"vector(2^40, i, i)", "error 23"},
      {"vectorsmall(1, i, 2^40)", "error 23"},
      {"vectorsmall(1, i, 1/2)", "error 20"},
      {"matrix(2, -1)", "error 8"},
      {"matrix(-1, 2)", "error 8"},
      {"matrix(2, 2, i, i, 1)", "error 8"},
      {"matrix(x, 2)", "error 20"},
      {"matrix(2, 2^40)", "error 23"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.text), c.error) << c.text;
}

// Enough steps that the values kept from step to step fill half the stack:
// they are collected, and the results are those of the whole run.
TEST_F(Loops, LongLoopsCollectWhatTheyKeep) {
  // The terms are halves, so the partial sums are often fractions. The total is 300000 * 300001 /
  // 4.
  EXPECT_EQ(run("sum(k = 1, 300000, k/2)"), "22500075000");
  // The product telescopes to (n + 1) / (2n), here with n = 300000, so a factor lost while
  // collecting would change the fraction.
  EXPECT_EQ(run("prod(k = 2, 300000, 1 - 1/k^2)"), "300001/600000");
  EXPECT_EQ(run("n = 0; for(i = 1/2, 300000, n++); n"), "300000");
  // Thirds up to 100000 take 300000 steps, and the start adds one more visit.
  EXPECT_EQ(run("n = 0; forstep(i = 0, 100000, 1/3, n++); n"), "300001");
  // Both coordinates take 600 values, the first from 1/2 to 1199/2.
  EXPECT_EQ(run("n = 0; forvec(v = [[1/2, 600], [1, 600]], n++); n"), "360000");
  EXPECT_EQ(run("#direuler(p = 2, 100000, 1 / (1 - X))"), "100000");
}

// A body whose value is kept has nowhere to send a break, next or return:
// each is refused, and the loops and functions around still work after it.
TEST_F(Loops, BreakInAKeptBodyIsRefused) {
  const char* const texts[] = {
      "vector(3, i, if(i == 2, break); i)",
      "vectorv(3, i, if(i == 2, break); i)",
      "vectorsmall(3, i, if(i == 2, break); i)",
      "matrix(2, 2, i, j, if(i == 2, next); i)",
      "loops_f()",
      "sum(i = 1, 3, if(i == 2, break); i)",
  };
  // Defining the function raises nothing. The return inside the vector body is refused when the
  // list calls loops_f().
  run("loops_f() = vector(3, i, if(i == 2, return(9)); i)");
  for (const char* t : texts) {
    // The message is compared because an error number alone would not tell this refusal from other
    // errors with the same number.
    std::string e = interp_test::untrapped_error_text(t);
    EXPECT_NE(e.find("break not allowed"), std::string::npos) << t << ": " << e;
    // A plain vector after each refusal shows that no pending break is left behind to disturb the
    // next evaluation.
    EXPECT_EQ(run("vector(3, i, i)"), "[1, 2, 3]") << "after " << t;
  }
  // The finished vector in the body must leave the surrounding for able to pass a return on to the
  // function.
  run("loops_g() = for(k = 1, 3, vector(2, i, i); if(k == 2, return(k)))");
  EXPECT_EQ(run("loops_g()"), "2");
  // a loop inside the body keeps its own break
  EXPECT_EQ(run("vector(2, i, for(j = 1, 5, if(j == 2, break)); i)"), "[1, 2]");
}

// Loops whose steps allocate nothing still serve an interrupt: it arrives
// from another thread while the loop runs, as a signal's count does.
TEST_F(Loops, LoopsThatAllocateNothingAreInterrupted) {
  // The bodies are empty or constant and the ranges are huge, so no step has a reason to enter the
  // allocator. The check for an interrupt has to be in the loop itself. The last text has no end
  // of its own, so without that check the test would hang.
  const char* const texts[] = {
      "for(i = 1, 2^31, )",
      "for(i = 1, 2^31, 1)",
      "forstep(i = 1, 2^31, 1, )",
      "prod(i = -2^31, 2, 0)",
      "sum(i = 1, 2^31, 0)",
      "while(1, )",
  };
  for (const char* t : texts) {
    // Atomic because this thread writes it while the other one reads it.
    std::atomic<bool> done{false};
    std::thread interrupter([&] {
      // The request is repeated every 20 ms, so one still arrives if an earlier one came before
      // the loop had started.
      while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        vesk::pending_interrupts = 1;
      }
    });
    std::string e = interp_test::untrapped_error_text(t);
    // Must precede the join, which would otherwise wait for a thread that does not stop.
    done = true;
    interrupter.join();
    // Cleared after the join, since the thread may set it once more after the loop has ended. A
    // leftover request could interrupt the next text.
    vesk::pending_interrupts = 0;
    EXPECT_NE(e.find("user interrupt"), std::string::npos) << t << ": " << e;
  }
}

// allocatemem inside the body of a loop, a sum or an integral is refused
// before the stack is replaced, since the loop keeps its values there; the
// stack is the one it was, and the loop variable is let go.
TEST_F(Loops, AllocatememInABodyIsRefusedBeforeTheStackGoes) {
  // The texts differ in what the loop holds when the request comes. The prod row waits for n = 2,
  // when a partial product already exists, and the last row has two loops open at once.
  const char* texts[] = {"for(X=1,3,allocatemem(10^7);X)", "forvec(v=[[1,2],[1,2]],allocatemem(10^7);v)",
                         "sumpos(n=1,allocatemem(10^7))",  "sum(n=1,2,allocatemem(10^7);n)",
                         "intnum(t=0,1,allocatemem(10^7))", "forprime(p=2,9,allocatemem(10^7))",
                         "prod(n=1,2,if(n==2,allocatemem(10^7));n)", "for(i=1,2,for(j=1,2,allocatemem(10^7)))"};
  // The distance between the two ends of the stack is taken before the first text, so a
  // replacement by any of them would show as a different size.
  vesk::ulong size = vesk::top - vesk::bot;
  for (const char* t : texts) {
    EXPECT_EQ(testsupport::eval_text(t), "error 7") << t;
    EXPECT_EQ(vesk::top - vesk::bot, size) << t;
  }
  // An ordinary sum at the end shows that the stack and the variable n can still be used after all
  // the refusals.
  EXPECT_EQ(testsupport::eval_text("sum(n=1,3,n)"), "6");
}
