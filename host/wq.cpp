// wq: the command-line host of the vesk library.  It reaches the library
// only through its three entries, with texts in 16-bit units as a real host
// passes them.
//
//   wq [-e TEXT]... [FILE]...   evaluate texts and files, then standard input
//                               if neither was given (a prompt on a terminal)
//   wq --batch                  framed requests on standard input: "N\n" and
//                               N bytes; each answer is "O K\n" and K bytes of
//                               what the library printed (when it printed),
//                               then "R M\n" and the M bytes returned
//
// The library prints every value on standard output before returning its
// text.  The host shows the returned text instead: standard output is a
// stream of the host's own whose buffer holds what the library writes; the
// library flushes what the evaluation printed before it prints the value,
// so after each call the unflushed rest, the value's own print, is dropped.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdio_ext.h>
#include <string>
#include <unistd.h>

#include "runtime/entries.h"

namespace {

constexpr size_t LIMIT = 1000000;
constexpr size_t CAPTURE_BUFFER = 1u << 24;
const char ERROR_HEADER[] = "[VESK error message]:\n  ";

FILE* real_out;          // the process's standard output
bool batch_mode;         // printed text is framed instead of passed through
std::string printed;     // batch mode: what the library printed in this call
uint16_t* out_units;
uint16_t* in_units;

ssize_t capture_write(void*, const char* buf, size_t n) {
  if (batch_mode) {
    printed.append(buf, n);
  } else {
    fwrite(buf, 1, n, real_out);
    fflush(real_out);
  }
  return (ssize_t)n;
}

void install_capture() {
  real_out = fdopen(dup(1), "w");
  cookie_io_functions_t io = {nullptr, capture_write, nullptr, nullptr};
  FILE* cap = fopencookie(nullptr, "w", io);
  setvbuf(cap, (char*)malloc(CAPTURE_BUFFER), _IOFBF, CAPTURE_BUFFER);
  stdout = cap;
}

// One evaluation: the returned text, or an error text.
std::string evaluate(const std::string& text) {
  size_t n = text.size();
  for (size_t i = 0; i < n && i < LIMIT + 1; i++) in_units[i] = (unsigned char)text[i];
  int count = call_vesk(out_units, in_units, (uint32_t)n);
  __fpurge(stdout);  // the value's own print
  std::string r((size_t)count, '\0');
  for (int i = 0; i < count; i++) r[(size_t)i] = (char)(out_units[i] & 0xff);
  return r;
}

bool is_error(const std::string& r) { return r.compare(0, sizeof ERROR_HEADER - 1, ERROR_HEADER) == 0; }

// Shows a result; false after an error.
bool show(const std::string& r) {
  if (is_error(r)) {
    fflush(real_out);
    fprintf(stderr, "%s\n", r.c_str() + 0);
    fflush(stderr);
    return false;
  }
  if (!r.empty()) {
    fwrite(r.data(), 1, r.size(), real_out);
    fputc('\n', real_out);
    fflush(real_out);
  }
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

// Evaluates a stream line by line; a brace group may span lines.
bool run_stream(FILE* f, bool interactive) {
  std::string text, line;
  completeness state;
  char chunk[4096];
  for (;;) {
    if (interactive) {
      fputs(text.empty() ? "? " : "", real_out);
      fflush(real_out);
    }
    line.clear();
    bool got = false;
    while (fgets(chunk, sizeof chunk, f)) {
      got = true;
      line += chunk;
      if (!line.empty() && line.back() == '\n') break;
    }
    if (!got) break;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text += text.empty() ? line : "\n" + line;
    if (!state.complete_after(line)) continue;
    bool ok = show(evaluate(text));
    text.clear();
    state = completeness();
    if (!ok && !interactive) return false;
  }
  if (!text.empty() && !show(evaluate(text)) && !interactive) return false;
  return true;
}

bool read_exact(std::string& s, size_t n) {
  s.resize(n);
  return n == 0 || fread(&s[0], 1, n, stdin) == n;
}

int run_batch() {
  batch_mode = true;
  std::string text;
  unsigned long n;
  while (scanf("%lu", &n) == 1) {
    if (getchar() != '\n' || !read_exact(text, n)) return 2;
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
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  install_capture();
  out_units = (uint16_t*)calloc(LIMIT + 1, sizeof(uint16_t));
  in_units = (uint16_t*)calloc(LIMIT + 1, sizeof(uint16_t));
  start_vesk();
  int status = 0;
  if (argc == 2 && !strcmp(argv[1], "--batch")) {
    status = run_batch();
  } else {
    bool any = false;
    for (int i = 1; i < argc && !status; i++) {
      any = true;
      if (!strcmp(argv[i], "-e") && i + 1 < argc) {
        if (!show(evaluate(argv[++i]))) status = 1;
      } else {
        FILE* f = fopen(argv[i], "r");
        if (!f) {
          fprintf(stderr, "wq: cannot open %s\n", argv[i]);
          status = 1;
          break;
        }
        if (!run_stream(f, false)) status = 1;
        fclose(f);
      }
    }
    if (!any) status = run_stream(stdin, isatty(0)) ? 0 : 1;
  }
  stop_vesk();
  fflush(real_out);
  return status;
}
