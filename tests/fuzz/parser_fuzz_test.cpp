// Grammar-shaped texts from a fixed seed, and the same texts cut and
// scrambled: the parser and evaluator must end each in a value or an
// error.  The seed is printed; VESK_FUZZ_SEED replays a run and
// VESK_FUZZ_TEXTS sets its length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/interpreter_local.h"
#include "tests/fuzz/guard.h"

using namespace vesk;

namespace {

const char* const ATOMS[] = {
    "0", "1", "-1", "2147483647", "-2147483648", "4294967296", "10^40", "0.", "1.5", "1e-30",
    "x", "y", "fz_a", "fz_b", "\"\"", "\"s\"", "[]", "[;]", "I", "Pi", "O(x^3)", "Mod(2,5)",
    "1/3", "x^2+1", "[1,2;3,4]", "List([1])", "Vecsmall([1,-1])", "3+O(3^4)", "Mod(x,x^2+1)",
};
const char* const OPS[] = {"+", "-", "*", "/", "\\", "%", "^", "<<", ">>", "==", "!=",
                           "<", ">=", "&&", "||", "\\/", "'"};
// Each % is a hole for a generated expression, so the remainder operator cannot be written
// literally here. Assignments to the fz_ names outlast their text: a failing text may depend on
// those run before it.
const char* const SHAPES[] = {
    "for(fz_i=%,%,%)", "sum(fz_i=%,%,%)", "prod(fz_i=%,%,%)", "vector(%,fz_i,%)",
    "matrix(%,%,fz_i,fz_j,%)", "if(%,%,%)", "while(%,%)", "until(%,%)", "fz_a=%",
    "fz_v[%]", "fz_v[%]=%", "fz_f(fz_p)=%", "fz_f(%)", "fz_a+=%", "(%)", "[%,%]", "[%;%]",
    "%[%]", "%[%,%]", "%.pol", "%!", "#%", "-%", "!%", "%;%", "break", "next", "return(%)",
    "Str(%)", "eval(Str(%))", "forvec(fz_w=[[%,%]],%)",
};

struct generator {
  // The one source of choices: adding an atom, a shape or a command changes the texts that a given
  // seed produces.
  fuzz::rng r;
  std::vector<const entree*> commands;

  explicit generator(uint32_t seed) : r(seed) {
    for (const entree* t : {current_commands}) 
      for (const entree* ep = t; ep->name; ep++)
        if (ep->value.call && !fuzz::changes_session(ep->name)) commands.push_back(ep);
  }

  std::string call(int depth) {
    const entree* ep = commands[r.below((uint32_t)commands.size())];
    std::string t = std::string(ep->name) + "(";
    // Zero to three arguments whatever the command expects, so wrong counts are tried as well.
    const uint32_t n = r.below(4);
    for (uint32_t i = 0; i < n; i++) t += (i ? "," : "") + expr(depth + 1);
    return t + ")";
  }

  std::string expr(int depth) {
    // Beyond depth 5 an atom is forced, which bounds the recursion. Otherwise, of ten draws, four
    // give an atom, two an operator, two a call and two a shape.
    const uint32_t k = depth > 5 ? 0 : r.below(10);
    if (k <= 3) return ATOMS[r.below(sizeof ATOMS / sizeof *ATOMS)];
    if (k <= 5) return expr(depth + 1) + OPS[r.below(sizeof OPS / sizeof *OPS)] + expr(depth + 1);
    if (k <= 7) return call(depth);
    std::string shape = SHAPES[r.below(sizeof SHAPES / sizeof *SHAPES)], t;
    // For example "[%,%]" keeps its brackets and comma and gets two independent expressions.
    for (char c : shape) t += c == '%' ? expr(depth + 1) : std::string(1, c);
    return t;
  }

  // A text as written, or with bytes cut, doubled or replaced.
  std::string text() {
    std::string t = expr(0);
    // 0 leaves the text whole; 1 removes up to three bytes, 2 inserts one of the 12 listed
    // characters, 3 overwrites one byte.
    const uint32_t m = r.below(4);
    if (m == 1 && !t.empty()) t.erase(r.below((uint32_t)t.size()), 1 + r.below(3));
    if (m == 2 && !t.empty()) t.insert(r.below((uint32_t)t.size()), 1, "()[],;=\"'\\{}"[r.below(12)]);
    // Drawn from 1 to 255: guarded_eval passes the text on as a C string, which a zero byte would
    // cut short.
    if (m == 3 && !t.empty()) t[r.below((uint32_t)t.size())] = (char)(1 + r.below(255));
    return t;
  }
};

}  // namespace

TEST(ParserFuzz, GrammarShapedTexts) {
  fuzz::scratch_dir scratch;
  generator g(fuzz::run_seed("VESK_FUZZ_SEED", 20261227));
  const long n = fuzz::run_count("VESK_FUZZ_TEXTS", 20000);
  const bool show = std::getenv("VESK_FUZZ_SHOW") != nullptr;
  // Gives the fz_v[%] shapes a vector to index from the first text on.
  fuzz::guarded_eval("fz_v = [1, 2, 3]", 1000);
  for (long i = 0; i < n; i++) {
    std::string t = g.text();
    if (show) std::fprintf(stderr, "%s\n", t.c_str());
    fuzz::guarded_eval(t, 20);
  }
}

// Random bytes: what a host may pass when it passes anything.
TEST(ParserFuzz, RandomBytes) {
  fuzz::scratch_dir scratch;
  fuzz::rng r(fuzz::run_seed("VESK_FUZZ_SEED", 20261227));
  // A quarter of the shared count, 5000 by default; a value set in VESK_FUZZ_TEXTS is divided too.
  const long n = fuzz::run_count("VESK_FUZZ_TEXTS", 20000) / 4;
  for (long i = 0; i < n; i++) {
    std::string t(1 + r.below(40), ' ');
    for (char& c : t) c = (char)(1 + r.below(255));
    fuzz::guarded_eval(t, 20);
  }
}
