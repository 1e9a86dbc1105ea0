// The settings and the default command: a static table of {name, handler};
// each handler parses a value text, checks it, stores it, performs the side
// effect of the change and prints or returns the value.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "arith/arith.h"
#include "runtime/print.h"
#include "runtime/runtime.h"
#include "runtime/files.h"
#include "runtime/settings.h"

namespace vesk {

// Looks up a setting by name, turns its value text into a number, a bit or a string, and stores it
// in the shared interp_rec or in a global. setting_apply picks the handler; numeric handlers go
// through value_text and read_number and check the range before they store, so a refused number
// leaves the old one in force. An empty value text is a query. The mode decides whether the
// outcome is printed or returned, and start-up mode holds back side effects such as opening the
// log or building a prime table. A new stack size is only recorded, and apply_pending_stack has to
// run after the evaluation to carry it out.
long factor_add_primes_flag;
long new_galois_format_flag;
// Zero means that no request is waiting. While it is nonzero, the vesksize setting reports it in
// place of the size of the current stack.
ulong pending_stack_size;
// May be null: sd_compatible tests it before the call.
void (*relink_commands_hook)(long compatible);

namespace {

// What a handler does once the value is stored. M_START also tells handlers that own a resource to
// record the value without acting on it. setting_apply answers mode 4 itself, so no handler
// receives it.
enum { M_QUIET = 0, M_PRINT = 1, M_START = 2, M_RETURN = 3 };

// ---------------------------------------------------------------------------
// Value texts.

// The value up to the first ";" outside double quotes, in a 128-byte buffer.
struct value_text {
  // Holds 127 characters and the terminator. Temporaries of this type are passed on as
  // value_text(v).s, which is valid only until the end of the full expression, so the receiver has
  // to copy the text.
  char s[128];
  explicit value_text(const char* v) {
    bool quoted = false;
    size_t n = 0;
    for (const char* p = v; *p; p++) {
      // A quote after a backslash does not open or close a string. The quotes stay in the copy:
      // "a;b";c gives "a;b" with both of its quotes.
      if (*p == '"' && (p == v || p[-1] != '\\')) quoted = !quoted;
      if (*p == ';' && !quoted) break;
      // Tested before the store, so the last byte stays free for the terminator; a longer text
      // raises an error and is never cut.
      if (n == sizeof s - 1) vesk_error(e_MISC, "get_sep: argument too long (< %ld chars)", (long)sizeof s);
      s[n++] = *p;
    }
    s[n] = 0;
  }
};

// Here at points to the offending character and start to the beginning of the text that contains
// it.
[[noreturn]] void value_error(const char* msg, const char* at, const char* start) {
  vesk_error(e_SYNTAX, msg, at, start);
}

// Reads a number with an optional suffix k, m or g; false (value
// unchanged) when the text does not start with a digit.
bool read_number(const char* s, ulong* out) {
  // A false return lets callers treat a text such as "abc" as if no value had been given, while a
  // leading minus sign is an error at once.
  const char* p = s;
  if (*p == '-') value_error("arguments must be positive integers", p, s);
  if (!std::isdigit((unsigned char)*p)) return false;
  uint64_t n = 0;
  for (; std::isdigit((unsigned char)*p); p++) {
    n = 10 * n + (uint64_t)(*p - '0');
    // Checking after each digit keeps n within 32 bits before the next multiplication by ten, so
    // the 64-bit accumulator cannot wrap, however many digits follow.
    if (n > 0xFFFFFFFFULL) value_error("integer too large", p, s);
  }
  uint64_t scale = 1;
  // The suffixes are decimal: "8m" is 8000000, not a power of two.
  switch (*p) {
    case 'k': case 'K': scale = 1000; p++; break;
    case 'm': case 'M': scale = 1000000; p++; break;
    case 'g': case 'G': scale = 1000000000; p++; break;
    default: break;
  }
  // The product of a 32-bit number and at most 10^9 fits in 64 bits, so the comparison is exact:
  // "4g" passes and "5g" is refused. Zero with a suffix is refused too.
  if (scale != 1 && (n * scale > 0xFFFFFFFFULL || n == 0)) value_error("integer too large", p, s);
  // Whatever follows the digits and the suffix is an error, so "12x" and "8mb" do not pass as 12
  // and 8000000.
  if (*p) value_error("I was expecting an integer here", p, s);
  *out = (ulong)(n * scale);
  return true;
}

// Error 7 with a formatted text (the message outlives the unwinding).
[[noreturn]] void value_errorf(const char* at, const char* fmt, const char* name, ulong lo = 0,
                               ulong hi = 0) {
  // Static because the error leaves this frame by unwinding; the next formatted error overwrites
  // it.
  static char msg[160];
  std::snprintf(msg, sizeof msg, fmt, name, lo, hi);
  value_error(msg, at, at);
}

// For unsigned values; the digit count of reals can be -1 and goes through int_from_word instead.
GEN word_result(ulong n) { return int_from_uword(n); }

// A bounded number: parse, check, store; prints when no value was given or
// the value changed.  names, when given, holds one name per value.
GEN number_setting(const char* v, int mode, const char* name, ulong* slot, ulong lo, ulong hi,
                   const char* const* names = nullptr, const char* unit = nullptr) {
  // The slot is written only after both the parse and the range check succeed. Handlers whose
  // variable is not a ulong pass a local copy and store it back afterwards, so an error raised
  // here skips their store as well.
  value_text t(v);
  ulong old = *slot, n;
  bool given = *t.s && read_number(t.s, &n);
  if (given) {
    if (n < lo || n > hi)
      value_errorf(t.s, "default: incorrect value for %s [%lu-%lu]", name, lo, hi);
    *slot = n;
  }
  if (mode == M_RETURN) return word_result(*slot);
  // A query prints the current value; giving the value that is already set prints nothing.
  if (mode == M_PRINT && (!given || *slot != old)) {
    // A table whose first entry is null supplies one description, names[1], for every value.
    // Otherwise the value is the index, so hi must stay below the length of the table.
    if (names)
      vesk_printf("   %s = %lu %s\n", name, *slot, names[0] ? names[*slot] : names[1]);
    else if (unit)
      vesk_printf("   %s = %lu %s\n", name, *slot, unit);
    else
      vesk_printf("   %s = %lu\n", name, *slot);
  }
  return gnil;
}

// A toggle stored in a bit of a word.
GEN toggle_setting(const char* v, int mode, const char* name, ulong* word, ulong bit) {
  // Only the given bit changes, which lets several toggles share interp_rec.flags. For example,
  // echo turned on makes 0x64 into 0x74.
  value_text t(v);
  ulong n, cur = (*word & bit) ? 1 : 0;
  if (*t.s && read_number(t.s, &n)) {
    if (n > 1) value_errorf(t.s, "default: incorrect value for %s [0:off / 1:on]", name);
    if (n == cur) return gnil;
    *word = n ? (*word | bit) : (*word & ~bit);
    cur = n;
  }
  if (mode == M_RETURN) return word_result(cur);
  if (mode == M_PRINT) vesk_printf("   %s = %lu %s\n", name, cur, cur ? "(on)" : "(off)");
  return gnil;
}

// A text: shown quoted, returned as a string.
GEN text_result(const char* name, const char* value, int mode) {
  // A null text, such as a pretty-printer that was switched off, appears as "none" in both modes.
  if (mode == M_RETURN) return str_from_cstr(value ? value : "none");
  if (mode == M_PRINT) vesk_printf("   %s = \"%s\"\n", name, value ? value : "none");
  return gnil;
}

// The caller owns the result: time_formatted frees it, and replace_text keeps it until the next
// change.
char* expanded_copy(const char* s) { return expand_env(vesk_strdup(s)); }

// The expanded name passed through the calendar-time formatter.
char* time_formatted(const char* s) {
  char* e = expanded_copy(s);
  scope_exit free_e([&] { vesk_free(e); });
  // The extra room is for conversions that grow, such as %Y, which turns two characters into a
  // four-digit year.
  size_t cap = std::strlen(e) + 256;
  char* buf = (char*)vesk_malloc(cap);
  std::time_t now = std::time(nullptr);
  std::tm lt;
  localtime_r(&now, &lt);
  // strftime returns 0 when the result does not fit, and the content of buf is then unspecified.
  // The unformatted name is used instead, and it fits because cap exceeds its length.
  if (!std::strftime(buf, cap, e, &lt)) std::strcpy(buf, e);
  return buf;
}

// Replaces *slot by a fresh copy.
void replace_text(char** slot, char* fresh) {
  // The new text is built before this call, so an error while it is being built leaves the old one
  // in place. It must not point into the old text, which is released first. Null is accepted as
  // the new value.
  vesk_free(*slot);
  *slot = fresh;
}

// The same bit of flags that sd_secure toggles.
bool secure_mode() { return (interp_rec.flags & 0x80) != 0; }

// Must come before the change that it guards, since it stops the handler by raising an error.
void refuse_in_secure(const char* name, const char* v) {
  if (secure_mode()) vesk_error(e_MISC, "[secure mode]: can't modify '%s' default (to %s)", name, v);
}

// ---------------------------------------------------------------------------
// The handlers.

GEN sd_colors(const char* v, int mode);
GEN sd_format(const char* v, int mode);
GEN sd_realprecision(const char* v, int mode);
GEN sd_log(const char* v, int mode);

ulong word_of(long x) { return (ulong)x; }

GEN sd_compatible(const char* v, int mode) {
  static const char* const names[] = {"(no backward compatibility)",
                                      "(warn when using obsolete functions)",
                                      "(use old functions, don't ignore case)",
                                      "(use old functions, ignore case)"};
  // The level is stored before the hook runs, so code called from the hook already sees the new
  // dialect.
  ulong c = word_of(compatible_level), old = c;
  GEN r = number_setting(v, mode, "compatible", &c, 0, 3, names);
  compatible_level = (long)c;
  // relinking warns that the user functions were dropped
  if (mode != M_START && c != old && relink_commands_hook) relink_commands_hook((long)c);
  return r;
}

GEN sd_datadir(const char* v, int mode) {
  if (*v) replace_text(&datadir_name, expanded_copy(value_text(v).s));
  return text_result("datadir", datadir_name, mode);
}

GEN sd_level(const char* v, int mode, const char* name, long* slot) {
  // number_setting works on a ulong, so the signed level is copied in and back; the bounds 0 to 20
  // make both conversions exact.
  ulong n = word_of(*slot);
  GEN r = number_setting(v, mode, name, &n, 0, 20);
  *slot = (long)n;
  return r;
}
GEN sd_debug(const char* v, int mode) { return sd_level(v, mode, "debug", &debug_level); }
GEN sd_debugfiles(const char* v, int mode) { return sd_level(v, mode, "debugfiles", &debugfiles_level); }
GEN sd_debugmem(const char* v, int mode) { return sd_level(v, mode, "debugmem", &debugmem_level); }

GEN sd_echo(const char* v, int mode) { return toggle_setting(v, mode, "echo", &interp_rec.flags, 0x10); }

GEN sd_word_toggle(const char* v, int mode, const char* name, long* slot) {
  // The whole variable serves as the word and bit 0 holds the toggle.
  ulong w = word_of(*slot);
  GEN r = toggle_setting(v, mode, name, &w, 1);
  *slot = (long)w;
  return r;
}
GEN sd_factor_add_primes(const char* v, int mode) {
  return sd_word_toggle(v, mode, "factor_add_primes", &factor_add_primes_flag);
}
GEN sd_new_galois_format(const char* v, int mode) {
  return sd_word_toggle(v, mode, "new_galois_format", &new_galois_format_flag);
}

GEN sd_help(const char* v, int mode) {
  if (*v) {
    refuse_in_secure("help", v);
    replace_text(&interp_rec.help, expanded_copy(value_text(v).s));
  }
  return text_result("help", interp_rec.help, mode);
}

// The newest min(old, new) results move to their places modulo the new
// size; the older ones are released.
void history_resize(ulong size) {
  history_ring* h = &interp_rec.hist;
  GEN* fresh = (GEN*)vesk_malloc(size * sizeof(GEN));
  // Null marks a free place, which the release loop below and interp_record_free both rely on.
  std::memset(fresh, 0, size * sizeof(GEN));
  long keep = h->size < (long)size ? h->size : (long)size;
  // Result k lives at (k - 1) modulo the size, so each kept result is placed anew. With 6 results
  // and a size going from 4 to 2, results 6 and 5 move from places 1 and 0 to places 1 and 0, and
  // results 3 and 4, at places 2 and 3, are released. The total is left alone, so results keep
  // their numbers.
  for (long k = h->total, i = 0; k >= 1 && i < keep; k--, i++) {
    fresh[(k - 1) % (long)size] = h->res[(k - 1) % h->size];
    // A moved clone now belongs to the new ring; clearing its old place keeps the loop below from
    // releasing it.
    h->res[(k - 1) % h->size] = nullptr;
  }
  for (long i = 0; i < h->size; i++)
    if (h->res[i]) bloc_kill_deep(h->res[i]);
  vesk_free(h->res);
  h->res = fresh;
  h->size = (long)size;
}

GEN sd_histsize(const char* v, int mode) {
  ulong n = word_of(interp_rec.hist.size), old = n;
  // The lower bound is 1 because places in the ring are computed modulo the size.
  GEN r = number_setting(v, mode, "histsize", &n, 1, 536870910);
  if (n != old) {
    if (mode == M_START)
      interp_rec.hist.size = (long)old;  // start-up keeps the ring it has
    else
      history_resize(n);
  }
  return r;
}

GEN sd_lines(const char* v, int mode) {
  return number_setting(v, mode, "lines", &interp_rec.lines, 0, 2147483647UL);
}

GEN sd_logfile(const char* v, int mode) {
  if (*v) {
    replace_text(&logfile_name, time_formatted(value_text(v).s));
    if (log_file && mode != M_START) {  // reopened under the new name
      std::fclose(log_file);
      // The assignment replaces the closed stream before any error is raised. If the open fails,
      // log_file is null and the sinks skip the log.
      log_file = std::fopen(logfile_name, "a");
      if (!log_file) vesk_error(6, "logfile", logfile_name);
      // Unbuffered, so that each write goes to the file at once; setvbuf has to precede the first
      // write to the stream.
      std::setvbuf(log_file, nullptr, _IONBF, 0);
    }
  }
  return text_result("logfile", logfile_name, mode);
}

GEN sd_output(const char* v, int mode) {
  static const char* const names[] = {"(raw)", "(prettymatrix)", "(prettyprint)",
                                      "(external prettyprint)"};
  ulong n = (ulong)interp_rec.fmt.mode;
  if (n > 3) n = 3;  // TeX mode is not a value of this setting
  GEN r = number_setting(v, mode, "output", &n, 0, 3, names);
  interp_rec.fmt.mode = (int)n;
  // Blanks are dropped in raw mode only: 0 gives 0, and 1 to 3 give 1.
  interp_rec.fmt.spacing = n != 0;
  return r;
}

GEN sd_vesksize(const char* v, int mode) {
  // A waiting request counts as the current value, so a query after a change shows the requested
  // size and a second request replaces the first.
  ulong n = pending_stack_size ? pending_stack_size : top - bot, old = n;
  GEN r = number_setting(v, mode, "vesksize", &n, 10000, 2147483647UL);
  // The stack is replaced once the evaluation that asked for it is over:
  // replacing it now would pull it from under the parser.
  if (n != old && mode != M_START) pending_stack_size = n;
  return r;
}

GEN sd_path(const char* v, int mode) {
  if (*v) {
    replace_text(&interp_rec.path.text, expanded_copy(value_text(v).s));
    // The split list is derived from the text, so it is rebuilt after the text changes. Start-up
    // stores only the text.
    if (mode != M_START) path_split(&interp_rec.path);
  }
  return text_result("path", interp_rec.path.text, mode);
}

GEN sd_primelimit(const char* v, int mode) {
  ulong n = interp_rec.prime_limit, old = n;
  GEN r = number_setting(v, mode, "primelimit", &n, 0, 4294965247UL);
  if (n != old) {
    // Both copies of the limit change together. Start-up records the number without building a
    // table.
    interp_rec.prime_limit = n;
    prime_limit_setting = n;
    if (mode != M_START) {  // the new table is complete before the old goes
      prime_table_replace(primetab_init(n));
    }
  }
  return r;
}

GEN sd_prettyprinter(const char* v, int mode) {
  if (*v) {
    value_text t(v);
    refuse_in_secure("prettyprinter", t.s);
    // "no" stores a null command, "yes" the built-in one, and any other text becomes the command
    // itself.
    if (!std::strcmp(t.s, "no"))
      replace_text(&interp_rec.pp.cmd, nullptr);
    else
      replace_text(&interp_rec.pp.cmd, vesk_strdup(std::strcmp(t.s, "yes") ? t.s : default_prettyprinter));
  }
  return text_result("prettyprinter", interp_rec.pp.cmd, mode);
}

GEN sd_prompt_text(const char* v, int mode, char* slot, const char* suffix) {
  if (*v) {
    // The slot must have 129 bytes, as both prompts in interp_rec do: strncpy fills 128 of them
    // and the terminator takes the last.
    std::strncpy(slot, value_text(v).s, 128);
    slot[128] = 0;
  }
  if (mode == M_RETURN) return str_from_cstr(slot);
  if (mode == M_PRINT) vesk_printf("   prompt%s = \"%s\"\n", suffix, slot);
  return gnil;
}
GEN sd_prompt(const char* v, int mode) { return sd_prompt_text(v, mode, interp_rec.prompt, ""); }
GEN sd_prompt_cont(const char* v, int mode) {
  return sd_prompt_text(v, mode, interp_rec.prompt_cont, "_cont");
}

GEN sd_psfile(const char* v, int mode) {
  if (*v) replace_text(&psfile_name, time_formatted(value_text(v).s));
  return text_result("psfile", psfile_name, mode);
}

GEN sd_readline(const char* v, int mode) {
  // The level lives here, while the rest of the program sees only bit 0x40 of flags. The initial 4
  // agrees with the initial flags 0x64, in which that bit is set, and the bit is rewritten only
  // when the level changes.
  static ulong readline_value = 4;
  ulong old = readline_value;
  GEN r = number_setting(v, mode, "readline", &readline_value, 0, 7, nullptr,
                         "(bits 0x2/0x4 control matched-insert/arg-complete)");
  if (readline_value != old)
    interp_rec.flags = readline_value ? (interp_rec.flags | 0x40) : (interp_rec.flags & ~0x40UL);
  return r;
}

GEN sd_secure(const char* v, int mode) {
  // Asked only when the bit is already set and a value is given. The pause comes before the
  // toggle, so an interrupt during it leaves the flag as it was.
  if (*v && secure_mode()) {
    vesk_printf("[secure mode]: Do you want to modify the 'secure' flag? (^C if not)\n");
    wait_return();
  }
  return toggle_setting(v, mode, "secure", &interp_rec.flags, 0x80);
}

GEN sd_seriesprecision(const char* v, int mode) {
  ulong n = word_of(series_prec);
  GEN r = number_setting(v, mode, "seriesprecision", &n, 1, 16777215, nullptr, "significant terms");
  series_prec = (long)n;
  return r;
}

GEN sd_simplify(const char* v, int mode) { return toggle_setting(v, mode, "simplify", &interp_rec.flags, 4); }
GEN sd_strictmatch(const char* v, int mode) {
  return toggle_setting(v, mode, "strictmatch", &interp_rec.flags, 0x20);
}
GEN sd_TeXstyle(const char* v, int mode) {
  ulong n = (ulong)interp_rec.fmt.tex_style;
  GEN r = number_setting(v, mode, "TeXstyle", &n, 0, 7, nullptr,
                         "(bits 0x2/0x4 control output of \\left/\\VESKbreak)");
  interp_rec.fmt.tex_style = (int)n;
  return r;
}
GEN sd_timer(const char* v, int mode) { return toggle_setting(v, mode, "timer", &interp_rec.flags, 8); }

// The order here is the order in which default() without a key prints the settings. The names are
// matched exactly, including case.
const struct setting_rec {
  const char* name;
  GEN (*handler)(const char* v, int mode);
} settings_table[] = {
    {"colors", sd_colors},
    {"compatible", sd_compatible},
    {"datadir", sd_datadir},
    {"debug", sd_debug},
    {"debugfiles", sd_debugfiles},
    {"debugmem", sd_debugmem},
    {"echo", sd_echo},
    {"factor_add_primes", sd_factor_add_primes},
    {"format", sd_format},
    {"help", sd_help},
    {"histsize", sd_histsize},
    {"lines", sd_lines},
    {"log", sd_log},
    {"logfile", sd_logfile},
    {"new_galois_format", sd_new_galois_format},
    {"output", sd_output},
    {"vesksize", sd_vesksize},
    {"path", sd_path},
    {"primelimit", sd_primelimit},
    {"prettyprinter", sd_prettyprinter},
    {"prompt", sd_prompt},
    {"prompt_cont", sd_prompt_cont},
    {"psfile", sd_psfile},
    {"realprecision", sd_realprecision},
    {"readline", sd_readline},
    {"secure", sd_secure},
    {"seriesprecision", sd_seriesprecision},
    {"simplify", sd_simplify},
    {"strictmatch", sd_strictmatch},
    {"TeXstyle", sd_TeXstyle},
    {"timer", sd_timer},
};

// ---------------------------------------------------------------------------
// realprecision, format, colors and log have rules of their own.

GEN sd_realprecision(const char* v, int mode) {
  print_format* f = &interp_rec.fmt;
  value_text t(v);
  ulong n;
  if (*t.s && read_number(t.s, &n)) {
    // the upper digits of the range would need a length of 2^24 words
    long words = (long)((double)n * 0.10381025296523007 + 0.5) + 3;
    if (n < 1 || n > 161614219 || words >= (1L << 24))
      value_errorf(t.s, "default: incorrect value for %s [%lu-%lu]", "realprecision", 1, 161614219);
    // The display digits and the working precision are stored as a pair here, whereas the format
    // setting can change the digits alone. That is why the printed line below may show two
    // numbers.
    if ((long)n == f->digits) return gnil;
    f->digits = (long)n;
    real_prec_words = words;
  }
  if (mode == M_RETURN) return int_from_word(f->digits);
  if (mode == M_PRINT) {
    // Converts the length in words back to digits. With 28 digits the length is 3 + 3 = 6 words,
    // which gives 39 here, so the line reads 39 significant digits (28 digits displayed).
    long shown = (long)((double)(real_prec_words - 2) * 9.632959861247398 + 0.5);
    vesk_printf("   realprecision = %ld significant digits", shown);
    if (f->digits != shown) vesk_printf(" (%ld digits displayed)", f->digits);
    vesk_printf("\n");
  }
  return gnil;
}

// A width or digit count of the format: the digits at p, refused before
// they leave a signed word.
static long format_number(const char*& p, const char* start) {
  uint64_t n = 0;
  // The pointer is a reference, so the caller goes on after the digits: on "20.28" it is left at
  // the point.
  for (; std::isdigit((unsigned char)*p); p++) {
    n = 10 * n + (uint64_t)(*p - '0');
    if (n > (uint64_t)LONG_MAX)
      value_errorf(start, "default: incorrect value for %s [%lu-%lu]", "format", 0, LONG_MAX);
  }
  return (long)n;
}

GEN sd_format(const char* v, int mode) {
  print_format* f = &interp_rec.fmt;
  value_text t(v);
  const char* p = t.s;
  if (*p) {
    char c = *p++;
    if (c != 'e' && c != 'f' && c != 'g') vesk_error(e_MISC, "default: inexistent format");
    // Parts left out keep their current values: "e" changes just the letter, "f.10" the letter and
    // the digits, and "g.-" sets the digits to -1, which means all. The results wait in locals
    // until the whole text is read, so an error leaves the format intact.
    long width = f->width, digits = f->digits;
    if (std::isdigit((unsigned char)*p)) width = format_number(p, t.s);
    if (*p == '.') {
      p++;
      if (*p == '-') {
        digits = -1;
        p++;
      } else if (std::isdigit((unsigned char)*p)) {
        digits = format_number(p, t.s);
      }
    }
    f->letter = c;
    f->width = width;
    f->digits = digits;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%c%ld.%ld", f->letter, f->width, f->digits);
  if (mode == M_RETURN) return str_from_cstr(text);
  if (mode == M_PRINT) vesk_printf("   format = %s\n", text);
  return gnil;
}

// One colour item: a number, or "[a,b,c]" with missing fields 0 and an
// empty b marked by bit 12; an empty item is no colour.
unsigned short color_item(const char*& p, const char* start) {
  // A field holds four bits: a larger number is refused, not cut.
  auto number = [&p, start]() {
    long n = 0;
    while (std::isdigit((unsigned char)*p)) {
      n = 10 * n + (*p++ - '0');
      if (n > 15) value_errorf(start, "default: incorrect value for %s [%lu-%lu]", "colors", 0, 15);
    }
    return n;
  };
  // An empty item does not consume the comma; the caller does. The largest code a real item can
  // give is 0x1fff, so 0xffff cannot be mistaken for a colour.
  if (*p == ',' || !*p) return 0xffff;
  // A bare number sets the foreground alone: "5" becomes 0x1005.
  if (*p != '[') return (unsigned short)(number() | 0x1000);
  p++;
  long a = number(), b = 0, c = 0;
  bool empty_b = true;
  if (*p == ',') {
    p++;
    if (std::isdigit((unsigned char)*p)) {
      b = number();
      empty_b = false;
    }
    if (*p == ',') {
      p++;
      c = number();
    }
  }
  if (*p != ']') vesk_error(e_SYNTAX, "expected character: ']'", p, start);
  p++;
  // "[1,,1]" gives 1 + 0x100 + 0x1000 = 0x1101, while "[5,2,1]" gives 5 + 0x20 + 0x100 = 0x125.
  // Bit 12 tells a missing background from an explicit 0.
  return (unsigned short)(a | (b << 4) | (c << 8) | (empty_b ? 0x1000 : 0));
}

GEN sd_colors(const char* v, int mode) {
  value_text t(v);
  if (*t.s) {
    const char* s = t.s;
    if (!std::strcmp(s, "no")) s = ",,,,,,";
    else if (!std::strcmp(s, "darkbg")) s = "1, 5, 3, 7, 6, 2, 3";
    else if (!std::strcmp(s, "lightbg")) s = "1, 6, 3, 4, 5, 2, 3";
    else if (!std::strcmp(s, "boldfg")) s = "[1,,1], [5,,1], [3,,1], [7,,1], [6,,1], , [2,,1]";
    // Blanks are removed first, because color_item expects its digits, commas and brackets to be
    // adjacent; the presets contain blanks too.
    char stripped[128];
    size_t n = 0;
    for (const char* q = s; *q && n < sizeof stripped - 1; q++)
      if (!std::isspace((unsigned char)*q)) stripped[n++] = *q;
    stripped[n] = 0;
    // The items are decoded into a local array, so a syntax error in a later one leaves the
    // current colours untouched.
    unsigned short codes[c_NONE];
    const char* p = stripped;
    // A list that is too short ends at the terminator, where color_item yields no colour for each
    // remaining kind.
    for (int i = 0; i < c_NONE; i++) {
      codes[i] = color_item(p, stripped);
      if (*p == ',') p++;
    }
    bool any = false;
    for (int i = 0; i < c_NONE; i++) {
      color_codes[i] = codes[i];
      any |= codes[i] != 0xffff;
    }
    // If no item names a colour, as with "no", the output code is told to emit no escapes at all.
    colors_disabled = !any;
  }
  char text[256];
  size_t len = 0;
  // Rebuilds the text from the stored codes in the shortest form: 0x1005 is shown as 5, 0x1101 as
  // [1,,1] and 0x125 as [5,2,1].
  for (int i = 0; i < c_NONE; i++) {
    unsigned c = color_codes[i];
    long fg = c & 15, bg = (c >> 4) & 15, attr = (c >> 8) & 15;
    const char* sep = i ? ", " : "";
    if (colors_disabled || c == 0xffff)
      len += (size_t)std::snprintf(text + len, sizeof text - len, "%sno", sep);
    else if ((c & 0x1000) && !attr)
      len += (size_t)std::snprintf(text + len, sizeof text - len, "%s%ld", sep, fg);
    else if (c & 0x1000)
      len += (size_t)std::snprintf(text + len, sizeof text - len, "%s[%ld,,%ld]", sep, fg, attr);
    else
      len += (size_t)std::snprintf(text + len, sizeof text - len, "%s[%ld,%ld,%ld]", sep, fg, bg, attr);
  }
  if (mode == M_RETURN) return str_from_cstr(text);
  if (mode == M_PRINT) vesk_printf("   colors = \"%s\"\n", text);
  return gnil;
}

// Needs an open log_file. The \ifx test keeps a macro that the document has already defined. The
// body is passed as an argument, so a percent sign in it is written literally.
void tex_definition(const char* name, const char* body, bool with_args) {
  if (with_args)
    std::fprintf(log_file, "\\ifx\\%s\\undefined\n  \\def\\%s#1#2{%s}\\fi\n", name, name, body);
  else
    std::fprintf(log_file, "\\ifx\\%s\\undefined\n  \\def\\%s{%s}\\fi\n", name, name, body);
}

GEN sd_log(const char* v, int mode) {
  static const char* const names[] = {"(off)", "(on)", "(on with colors)", "(TeX output)"};
  ulong n = (ulong)log_style, old = n;
  GEN r = number_setting(v, mode, "log", &n, 0, 3, names);
  // The file is opened on leaving 0 and closed on returning to 0; moving between 1, 2 and 3 keeps
  // it open. Start-up records just the style.
  if (n != old && mode != M_START) {
    if (!old) {
      log_file = std::fopen(logfile_name, "a");
      if (!log_file) vesk_error(6, "logfile", logfile_name);
      std::setvbuf(log_file, nullptr, _IONBF, 0);
    } else if (!n && log_file) {
      // Printed while the file is still open, so on the standard sink the line also ends up in the
      // log.
      if (mode == M_PRINT) vesk_printf("   [logfile was \"%s\"]\n", logfile_name);
      std::fclose(log_file);
      log_file = nullptr;
    }
    // Written on each change to style 3, whether the file was just opened or was already in use,
    // so the macros precede the TeX output that needs them.
    if (n == 3 && log_file) {
      tex_definition("VESKbreak", "\\hskip 0pt plus \\hsize\\relax\\discretionary{}{}{}}", false);
      tex_definition("VESKpromptSTART", "\\vskip\\medskipamount\\bgroup\\bf", false);
      tex_definition("VESKpromptEND", "\\egroup\\bgroup\\tt", false);
      tex_definition("VESKinputEND", "\\egroup", false);
      tex_definition("VESKout", "\\vskip\\smallskipamount$\\displaystyle{\\tt\\%#1} = #2$", true);
    }
  }
  // Stored last: when the file cannot be opened, the error leaves the old style in force.
  log_style = (long)n;
  return r;
}

const setting_rec* find_setting(const char* key) {
  // Returns null for an unknown name and leaves it to the caller to decide whether that is an
  // error.
  for (const auto& s : settings_table)
    if (!std::strcmp(s.name, key)) return &s;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------

GEN setting_apply(const char* key, const char* val, long mode) {
  if (!key || !*key) {
    // An empty value text makes each handler report its setting, one line or so at a time, in
    // table order.
    for (const auto& s : settings_table) s.handler("", M_PRINT);
    return gnil;
  }
  const setting_rec* s = find_setting(key);
  // Answered before the unknown-name error, so a caller can test a name without raising anything.
  if (mode == 4) return s ? gen_1 : gen_0;
  if (!s) vesk_error(e_MISC, "unknown default: %s", key);
  // Handlers read the first character of the value without testing for null, so a null value has
  // to become an empty text here.
  return s->handler(val ? val : "", (int)mode);
}

GEN default0(const char* key, const char* val, long flag) {
  (void)flag;  // accepted, not used
  // Return mode makes the handler silent about the value and hands it back as an object; a null
  // val therefore reads the setting.
  return setting_apply(key, val, M_RETURN);
}

void apply_pending_stack() {
  if (!pending_stack_size) return;
  ulong n = pending_stack_size;
  // Cleared before the stack is replaced, so that an error raised during the replacement does not
  // leave the same request waiting for the next call.
  pending_stack_size = 0;
  stack_realloc(n);
}

}  // namespace vesk
