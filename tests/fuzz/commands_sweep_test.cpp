// Every command with a handler, called with its arguments drawn from a
// table of edge values: each call must end in a value or an error, never a
// signal, a sanitizer report or a loop that no interrupt stops.  The calls
// are built from the prototype codes of the tables, so a new command is
// swept as soon as it has a handler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "interpreter/interpreter_local.h"
#include "tests/fuzz/guard.h"

using namespace vesk;

namespace {

// Machine-word extremes, huge integers, inexact and exact zeros, empty
// vectors and matrices, strings, and a few ordinary values that get past
// the type checks.
const char* const EDGES[] = {
    "-2147483648", "-1", "0", "1", "2147483647", "4294967296", "-10^40", "10^40",
    "0.", "1e-30", "0*x", "O(x^2)", "[]", "[;]", "\"\"", "\"a\"",
    "x^2+1", "[1,2;3,4]", "1/3", "Mod(3,7)", "I", "[0,1,-1]", "List([1,2])",
    "Vecsmall([1,-1])", "x+O(x^3)", "Mod(x,x^2+1)",
};

// One argument of a prototype code: its letter and whether it may be
// omitted; '=' joins it to the previous one instead of ','.
struct arg_spec {
  char letter;
  bool optional;
  bool after_equal;
};

std::vector<arg_spec> parse_code(const char* code) {
  std::vector<arg_spec> args;
  const char* p = code;
  if (*p == 'v' || *p == 'i' || *p == 'l') p++;
  bool equal = false;
  while (*p) {
    char c = *p++;
    if (c == ',') continue;
    if (c == '=') {
      equal = true;
      continue;
    }
    bool opt = false;
    if (c == 'D') {
      // the default text runs to the next ',' (quotes keep theirs)
      bool quoted = false;
      while (*p && (quoted || *p != ',')) {
        if (*p == '"') quoted = !quoted;
        p++;
      }
      if (*p) p++;
      c = *p ? *p++ : 0;
      opt = true;
    }
    if (c == 's' && *p == '*') {
      p++;
      c = '*';
    }
    if (c == 'p' || c == 'P' || c == 'f' || !c) continue;
    args.push_back({c, opt, equal});
    equal = false;
  }
  return args;
}

std::string base_value(char letter) {
  switch (letter) {
    case 'n': return "x";
    case 'V': case 'S': return "sweep_v";
    case '&': return "&sweep_w";
    case 's': case 'r': return "\"a\"";
    default: return "2";
  }
}

// Letters that take any value text.
bool takes_value(char letter) { return std::strchr("GLnEIsr*", letter) != nullptr; }

std::string call_text(const char* name, const std::vector<arg_spec>& a,
                      const std::vector<std::string>& v, size_t count) {
  std::string t = name;
  t += '(';
  for (size_t i = 0; i < count; i++) {
    if (i) t += a[i].after_equal ? "=" : ",";
    t += v[i];
  }
  return t + ')';
}

// The calls for one record: the base values, each position and each pair
// of positions through the edge table, every position at once on each
// edge value, and the optional arguments left out.
std::vector<std::string> calls_of(const entree* ep) {
  std::vector<arg_spec> a = parse_code(ep->code);
  std::vector<std::string> base;
  for (const arg_spec& s : a) base.push_back(base_value(s.letter));
  size_t required = 0;
  for (size_t i = 0; i < a.size(); i++)
    if (!a[i].optional) required = i + 1;
  std::vector<std::string> out;
  out.push_back(call_text(ep->name, a, base, a.size()));
  if (required < a.size()) out.push_back(call_text(ep->name, a, base, required));
  for (size_t i = 0; i < a.size(); i++) {
    if (!takes_value(a[i].letter)) continue;
    for (const char* e : EDGES) {
      std::vector<std::string> v = base;
      v[i] = e;
      out.push_back(call_text(ep->name, a, v, a.size()));
    }
  }
  // every pair of positions over the whole table: an index that is only
  // out of range for an object with components needs both at once
  for (size_t i = 0; i < a.size(); i++)
    for (size_t j = i + 1; j < a.size(); j++) {
      if (!takes_value(a[i].letter) || !takes_value(a[j].letter)) continue;
      for (const char* e : EDGES)
        for (const char* f : EDGES) {
          std::vector<std::string> v = base;
          v[i] = e;
          v[j] = f;
          out.push_back(call_text(ep->name, a, v, a.size()));
        }
    }
  if (a.size() > 1)
    for (const char* e : EDGES) {
      std::vector<std::string> v = base;
      for (size_t i = 0; i < a.size(); i++)
        if (takes_value(a[i].letter)) v[i] = e;
      out.push_back(call_text(ep->name, a, v, a.size()));
    }
  return out;
}

void sweep(entree* table) {
  fuzz::scratch_dir scratch;
  const long budget = fuzz::run_count("VESK_SWEEP_BUDGET_MS", 20);
  // each call named before it runs, for a failure that stops the process
  const bool show = std::getenv("VESK_SWEEP_SHOW") != nullptr;
  long calls = 0;
  for (entree* ep = table; ep->name; ep++) {
    if (!ep->value.call || !ep->code || fuzz::changes_session(ep->name)) continue;
    for (const std::string& t : calls_of(ep)) {
      if (show) std::fprintf(stderr, "%s\n", t.c_str());
      fuzz::guarded_eval(t, budget);
      calls++;
    }
  }
  std::printf("%ld calls\n", calls);
}

}  // namespace

TEST(CommandSweep, CurrentDialect) { sweep(current_commands); }

TEST(CommandSweep, OlderDialect) {
  // the older names are reached with the older tables linked in
  fuzz::guarded_eval("default(compatible, 2)", 1000);
  sweep(older_commands);
  fuzz::guarded_eval("default(compatible, 0)", 1000);
}
