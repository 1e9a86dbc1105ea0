// Runs a golden file of WQ texts through the three entries and compares each
// returned text with the expected one.  State carries across the cases of a
// file.
//
//   # comment                 (between cases)
//   ? text                    a case; "> more" lines continue its text
//   expected text             every line up to the next case, a comment
//                             line or the end (trailing empty lines dropped)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "runtime/entries.h"

namespace {

struct golden_case {
  int line;
  std::string text, expected;
};

std::vector<golden_case> parse(std::istream& in) {
  enum { NONE, TEXT, EXPECTED } state = NONE;
  std::vector<golden_case> cases;
  std::string line;
  int lineno = 0;
  while (std::getline(in, line)) {
    lineno++;
    if (line.rfind("? ", 0) == 0 || line == "?") {
      cases.push_back({lineno, line.size() > 2 ? line.substr(2) : "", ""});
      state = TEXT;
    } else if (state == TEXT && line.rfind("> ", 0) == 0) {
      cases.back().text += "\n" + line.substr(2);
    } else if (line.rfind("#", 0) == 0) {
      state = NONE;
    } else if (state == TEXT) {
      cases.back().expected = line;
      state = EXPECTED;
    } else if (state == EXPECTED) {
      cases.back().expected += "\n" + line;
    }
  }
  for (auto& c : cases)
    while (!c.expected.empty() && c.expected.back() == '\n') c.expected.pop_back();
  return cases;
}

std::string call(const std::string& text, std::vector<uint16_t>& out) {
  std::vector<uint16_t> in(text.begin(), text.end());
  for (auto& u : in) u &= 0xff;
  int n = call_vesk(out.data(), in.data(), (uint32_t)in.size());
  std::string r((size_t)n, '\0');
  for (int i = 0; i < n; i++) r[(size_t)i] = (char)(out[(size_t)i] & 0xff);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: wq_golden FILE.wq\n";
    return 2;
  }
  std::ifstream f(argv[1]);
  if (!f) {
    std::cerr << "cannot open " << argv[1] << "\n";
    return 2;
  }
  std::vector<golden_case> cases = parse(f);
  // Files the texts write go to a fresh directory of their own.
  char dir[] = "/tmp/vesk_golden_XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) {
    std::cerr << "cannot make a working directory\n";
    return 2;
  }
  std::vector<uint16_t> out(1000000);
  start_vesk();
  int failures = 0;
  for (const auto& c : cases) {
    std::string got = call(c.text, out);
    if (got != c.expected) {
      failures++;
      std::cerr << argv[1] << ":" << c.line << ": " << c.text << "\n  expected: [" << c.expected
                << "]\n  got:      [" << got << "]\n";
    }
  }
  stop_vesk();
  std::filesystem::remove_all(dir);
  std::cout << cases.size() - failures << "/" << cases.size() << " cases pass\n";
  return failures ? 1 : 0;
}
