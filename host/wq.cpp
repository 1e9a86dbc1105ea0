// wq: the command-line host of the vesk library.
//
//   wq [-e TEXT]... [FILE]...   evaluate texts and files, then standard input
//                               if neither was given (a prompt on a terminal)
//   wq --batch                  framed requests on standard input: "N\n" and
//                               N bytes; each answer is "O K\n" and K bytes of
//                               what the library printed (when it printed),
//                               then "R M\n" and the M bytes returned
//
// The terminal modes evaluate through the library's terminal path: an error
// no trap catches prints its full report on standard error and the library
// recovers.  The batch mode reaches the library only through its three
// entries, with texts in 16-bit units as a real host passes them, since
// drivers rely on their error texts.
//
// In batch mode the library prints every value on standard output before
// returning its text.  The host frames the returned text instead: standard
// output is a stream of the host's own whose buffer holds what the library
// writes; the library flushes what the evaluation printed before it prints
// the value, so after each call the unflushed rest, the value's own print,
// is dropped.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdio_ext.h>
#include <string>
#include <unistd.h>

#include "runtime/entries.h"
#include "runtime/runtime.h"

namespace {

constexpr size_t LIMIT = 1000000;
constexpr size_t CAPTURE_BUFFER = 1u << 24;

const char USAGE[] =
    "usage: wq [-e TEXT]... [FILE]...\n"
    "       wq --batch\n"
    "\n"
    "Evaluates WQ texts and prints the value of each on standard output.\n"
    "  -e TEXT     evaluate TEXT (may be repeated)\n"
    "  FILE        evaluate the file, one line at a time (a brace group may\n"
    "              span lines)\n"
    "  --batch     framed requests on standard input, for test drivers: each\n"
    "              request is \"N\\n\" and N bytes; each answer is \"O K\\n\" and\n"
    "              the K bytes printed (when something was), then \"R M\\n\"\n"
    "              and the M bytes of the returned text\n"
    "  -h, --help  print this text\n"
    "\n"
    "With no text and no file, wq reads standard input; on a terminal it shows\n"
    "a prompt.  Leave the prompt with the end of input (Ctrl-D).  Texts and\n"
    "files stop at the first error, with status 1; errors, warnings and traces\n"
    "go to standard error.\n";

FILE* real_out;       // batch mode: the process's standard output
std::string printed;  // batch mode: what the library printed in this call
uint16_t* out_units;
uint16_t* in_units;

ssize_t capture_write(void*, const char* buf, size_t n) {
  printed.append(buf, n);
  return (ssize_t)n;
}

void install_capture() {
  real_out = fdopen(dup(1), "w");
  cookie_io_functions_t io = {nullptr, capture_write, nullptr, nullptr};
  FILE* cap = fopencookie(nullptr, "w", io);
  setvbuf(cap, (char*)malloc(CAPTURE_BUFFER), _IOFBF, CAPTURE_BUFFER);
  stdout = cap;
}

// One evaluation through the entries: the returned text, or an error text.
std::string evaluate(const std::string& text) {
  size_t n = text.size();
  for (size_t i = 0; i < n && i < LIMIT + 1; i++) in_units[i] = (unsigned char)text[i];
  int count = call_vesk(out_units, in_units, (uint32_t)n);
  __fpurge(stdout);  // the value's own print
  std::string r((size_t)count, '\0');
  for (int i = 0; i < count; i++) r[(size_t)i] = (char)(out_units[i] & 0xff);
  return r;
}

// One evaluation for the terminal, its value shown on standard output;
// false after an error, which the library has reported.  name and line
// locate a text read from a file.
bool run_text(const std::string& text, const char* name = nullptr, long line = 0) {
  if (text.empty()) return true;
  char* r = vesk::vesk_eval_terminal(text.c_str(), name, line);
  if (!r) return false;
  if (*r) {
    fputs(r, stdout);
    fputc('\n', stdout);
  }
  fflush(stdout);
  vesk::vesk_free(r);
  return true;
}

// Tracks whether a text is complete: braces outside strings and comments
// balanced, and no line continuation at its end.
struct completeness {
  int depth = 0;
  bool in_string = false, in_block = false;
  bool complete_after(const std::string& line) {
    bool line_comment = false;
    for (size_t i = 0; i < line.size() && !line_comment; i++) {
      char c = line[i], d = i + 1 < line.size() ? line[i + 1] : 0;
      if (in_block) {
        if (c == '*' && d == '/') in_block = false, i++;
      } else if (in_string) {
        if (c == '\\') i++;
        else if (c == '"') in_string = false;
      } else if (c == '"') in_string = true;
      else if (c == '/' && d == '*') in_block = true, i++;
      else if (c == '\\' && d == '\\') line_comment = true;
      else if (c == '{') depth++;
      else if (c == '}' && depth > 0) depth--;
    }
    bool continued = !line.empty() && line.back() == '\\' && !line_comment;
    return depth == 0 && !in_block && !continued;
  }
};

// Evaluates a stream line by line; a brace group may span lines.  A file
// stops at its first error; the prompt goes on.  name (null for standard
// input) and the line where each text began go into error reports.
bool run_stream(FILE* f, bool interactive, const char* name) {
  std::string text, line;
  completeness state;
  char chunk[4096];
  long line_number = 0, first_line = 1;
  for (;;) {
    if (interactive) {
      fputs(text.empty() ? "? " : "", stdout);
      fflush(stdout);
    }
    line.clear();
    bool got = false;
    while (fgets(chunk, sizeof chunk, f)) {
      got = true;
      line += chunk;
      if (!line.empty() && line.back() == '\n') break;
    }
    if (!got) break;
    if (text.empty()) first_line = line_number + 1;
    line_number++;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text += text.empty() ? line : "\n" + line;
    if (!state.complete_after(line)) continue;
    bool ok = run_text(text, name, first_line);
    text.clear();
    state = completeness();
    if (!ok && !interactive) return false;
  }
  if (interactive) {
    fputc('\n', stdout);
    fflush(stdout);
  }
  return run_text(text, name, first_line) || interactive;
}

bool read_exact(std::string& s, size_t n) {
  s.resize(n);
  return n == 0 || fread(&s[0], 1, n, stdin) == n;
}

int run_batch() {
  install_capture();
  out_units = (uint16_t*)calloc(LIMIT + 1, sizeof(uint16_t));
  in_units = (uint16_t*)calloc(LIMIT + 1, sizeof(uint16_t));
  start_vesk();
  std::string text;
  unsigned long n;
  int status = 0;
  while (scanf("%lu", &n) == 1) {
    if (getchar() != '\n' || !read_exact(text, n)) {
      status = 2;
      break;
    }
    printed.clear();
    std::string r = evaluate(text);
    if (!printed.empty()) {
      fprintf(real_out, "O %zu\n", printed.size());
      fwrite(printed.data(), 1, printed.size(), real_out);
    }
    fprintf(real_out, "R %zu\n", r.size());
    fwrite(r.data(), 1, r.size(), real_out);
    fflush(real_out);
  }
  stop_vesk();
  fflush(real_out);
  return status;
}

// Options are checked before anything runs, so that a mistyped one does
// not leave half of the texts evaluated.
int check_arguments(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (!strcmp(a, "-e")) {
      if (++i < argc) continue;
      fputs("wq: -e needs a text\n", stderr);
    } else if (!strcmp(a, "-h") || !strcmp(a, "--help")) {
      fputs(USAGE, stdout);
      return 0;
    } else if (a[0] == '-' && a[1]) {
      fprintf(stderr, "wq: unknown option %s\n", a);
    } else {
      continue;
    }
    fputs(USAGE, stderr);
    return 2;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && !strcmp(argv[1], "--batch")) return run_batch();
  int early = check_arguments(argc, argv);
  if (early >= 0) return early;
  start_vesk();
  int status = 0;
  bool any = false;
  for (int i = 1; i < argc && !status; i++) {
    any = true;
    if (!strcmp(argv[i], "-e")) {
      if (!run_text(argv[++i])) status = 1;
      continue;
    }
    FILE* f = fopen(argv[i], "r");
    if (!f) {
      fprintf(stderr, "wq: cannot open %s\n", argv[i]);
      status = 1;
      break;
    }
    if (!run_stream(f, false, argv[i])) status = 1;
    fclose(f);
  }
  if (!any) status = run_stream(stdin, isatty(0), nullptr) ? 0 : 1;
  stop_vesk();
  fflush(stdout);
  return status;
}
