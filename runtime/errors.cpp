// Errors, warnings, trap cells, the interrupt count and the signal handler.
//
// An error is a C++ exception.  Before throwing, vesk_error walks the trap
// list from the newest cell, freeing the cells that do not match; the
// exception names the matching cell, and each trap site is a try block that
// handles its own cell and rethrows anything else.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "runtime/runtime.h"

namespace vesk {

// Reports errors and warnings, keeps the list of active traps and handles signals. vesk_error
// walks the trap list from its newest cell: a match ends the walk with a throw that names the
// cell; with none left, the message is printed, err_recover resets the shared state and the throw
// carries a null cell. Warnings use the same table but return to the caller. SIGINT joins this
// path late: the handler raises a count, and ctrlc_dispatch later calls interrupt_callback, which
// by default raises an error. The table is indexed by error number, so entries must keep their
// places.
const char* const error_messages[53] = {
    "",                                                      // 0
    "can't deflate",                                         // 1
    "unexpected character",                                  // 2
    "unknown function or error in formal parameters",        // 3
    "variable name expected",                                // 4
    "obsolete function",                                     // 5
    "error opening ",                                        // 6
    "",                                                      // 7
    "",                                                      // 8
    "invalid flag",                                          // 9
    "Warning:",                                              // 10
    "Warning: increasing prec",                              // 11
    "Warning: failed to",                                    // 12
    "accuracy problems",                                     // 13
    "bug in",                                                // 14
    "sorry,",                                                // 15
    "sorry, not yet available on this system",               // 16
    "collecting garbage in",                                 // 17
    "precision too low",                                     // 18
    "",                                                      // 19
    "incorrect type",                                        // 20
    "inconsistent data",                                     // 21
    "",                                                      // 22
    "impossible assignment I-->S",                           // 23
    "impossible assignment I-->I",                           // 24
    "the VESK stack overflows !",                            // 25
    "length (lg) overflow",                                  // 26
    "exponent (expo) overflow",                              // 27
    "valuation (valp) overflow",                             // 28
    "overflow in R->dbl conversion",                         // 29
    "non invertible matrix in gauss",                        // 30
    "not a square matrix",                                   // 31
    "unknown identifier valence, please report",             // 32
    "not an integer argument in an arithmetic function",     // 33
    "not enough precomputed primes",                         // 34
    "not enough precomputed primes, need primelimit ~ ",     // 35
    "impossible inverse modulo: ",                           // 36
    "constant polynomial",                                   // 37
    "not a polynomial",                                      // 38
    "reducible polynomial",                                  // 39
    "zero polynomial",                                       // 40
    "too many iterations for desired precision in integration routine",  // 41
    "not a definite matrix in lllgram",                      // 42
    "bad argument for an elliptic curve related function",   // 43
    "impossible",                                            // 44
    "forbidden",                                             // 45
    "division by zero",                                      // 46
    "trying to overwrite a universal object",                // 47
    "not enough memory",                                     // 48
    "infinite precision",                                    // 49
    "negative exponent",                                     // 50
    "non quadratic residue in gsqrt",                        // 51
    "what's going on ?",                                     // 52
};

// Set when a trap catches e_INV, to the object passed with it. vesk_error clears it at the start
// and recover_after_error clears it again, so a trap site has to read it before it recovers.
GEN error_object;
const char* error_context;
long debug_level, debugmem_level, debugfiles_level;
bool recovery_enabled;
char* trap_handlers[53];

static trap_cell* trap_head;

trap_cell* trap_list_head() { return trap_head; }

// The new cell goes to the head, so the innermost trap is asked first. Number 48 is refused here,
// yet an e_ALL cell, made from any negative n, still matches it in vesk_error.
trap_cell* trap_push(long n) {
  if (n == 48) vesk_error(e_MISC, "can't trap memory errors");
  if (n > 52) vesk_error(e_MISC, "no such error number: %ld", n);
  trap_cell* c = (trap_cell*)vesk_malloc(sizeof(trap_cell));
  c->num = n < 0 ? e_ALL : n;
  c->next = trap_head;
  trap_head = c;
  return c;
}

void trap_handlers_reset() {
  if (debug_level) vesk_warn(e_WARN, "Resetting all traps");
  for (char*& h : trap_handlers) {
    vesk_free(h);
    h = nullptr;
  }
}
void trap_handlers_free() {
  for (char*& h : trap_handlers) {
    vesk_free(h);
    h = nullptr;
  }
}

// Cells newer than the given one, left behind by inner code, are freed with it. If the cell is not
// in the list, the whole list is emptied and the handlers are reset too, so a cell must not be
// popped twice.
void trap_pop(trap_cell* cell) {
  while (trap_head) {
    trap_cell* c = trap_head;
    trap_head = c->next;
    vesk_free(c);
    if (c == cell) return;
  }
  trap_handlers_reset();
}

void trap_clear_all() {
  while (trap_head) {
    trap_cell* c = trap_head;
    trap_head = c->next;
    vesk_free(c);
  }
}

// Returns -1 for no word and -2 for an unknown one. trap_push takes any negative number as e_ALL,
// so a caller that wants to reject an unknown word must test for -2 before it pushes.
long trap_keyword(const char* s) {
  static const struct {
    const char* word;
    long num;
  } table[] = {{"errpile", 25}, {"typeer", 20}, {"gdiver", 46}, {"invmoder", 36},
               {"accurer", 13}, {"archer", 16}, {"siginter", 19}, {"talker", 8},
               {"user", 22}};
  if (!s || !*s) return -1;
  for (const auto& k : table)
    if (!std::strcmp(s, k.word)) return k.num;
  return -2;
}

// ---------------------------------------------------------------------------
// debug_push: callers silence their callees' traces.

static long debug_saved[64];
static long debug_depth;

// A number from 0 up saves the current level and sets the new one; a negative number goes back one
// step. With debug_level 3, debug_push(0) stores 3 and silences the callee, and debug_push(-1)
// brings 3 back.
void debug_push(long n) {
  if (n >= 0) {
    if (!debug_level) return;
    // From the 65th nested save on, the depth still counts but the level is not stored, which
    // keeps the index inside the array; coming back from there leaves debug_level as it is.
    if (debug_depth < 64) debug_saved[debug_depth] = debug_level;
    debug_depth++;
    debug_level = n;
  } else if (debug_depth > 0) {
    debug_depth--;
    if (debug_depth < 64) debug_level = debug_saved[debug_depth];
  }
}

// An error skips the negative calls that would undo the pushes. Slot 0 holds the level from before
// the outermost push, so one assignment undoes them all, however deep.
void debug_restore_all() {
  if (debug_depth > 0) debug_level = debug_saved[0];
  debug_depth = 0;
}

// ---------------------------------------------------------------------------
// Recovery.

static void (*recover_hooks[16])();
static int recover_hook_count;

// Registering a function twice has no effect, so a module may call this each time it is used:
// file_new does so for every file it records.
void on_recover(void (*f)()) {
  for (int i = 0; i < recover_hook_count; i++)
    if (recover_hooks[i] == f) return;
  if (recover_hook_count < 16) recover_hooks[recover_hook_count++] = f;
}

// Hooks run last, in the order they were registered. The sinks are reset before them because a
// hook may print: files_recover closes files, and a failed close gives a warning.
void recover_after_error() {
  init_sinks(1);
  debug_restore_all();
  error_context = nullptr;
  error_object = nullptr;
  for (int i = 0; i < recover_hook_count; i++) recover_hooks[i]();
}

void err_recover() {
  recover_after_error();
  trap_clear_all();
  if (err_sink->die) err_sink->die();
  {
    sink_guard g(err_sink);
    out_putc('\n');
    out_flush();
  }
}

// ---------------------------------------------------------------------------
// Printing an error no trap caught.

static const char* op_word(const char* op, const char** shown) {
  *shown = op;
  // The first character alone decides. With "+" the sentence in print_error reads "addition A +
  // B", with "g" it reads "gcd A , B", and anything unlisted becomes "assignment A --> B", where A
  // and B are type names.
  switch (op[0]) {
    case '+': return "addition";
    case '*': return "multiplication";
    case '/': case '%': case '\\': return "division";
    case 'g': *shown = ","; return "gcd";
    default: *shown = "-->"; return "assignment";
  }
}

// The message of a positioned error: the text, then up to 25 characters
// before the position; the marked part is the 20 characters from it.
static void print_positioned(const char* msg, const char* pos, const char* start,
                             bool file_name) {
  char marked[32], text[512], prefix[64];
  std::snprintf(prefix, sizeof prefix, "%s  ***   ", term_color_string(c_ERR));
  if (!pos) {
    print_prefixed_text(msg, "  ***   ", nullptr);
    return;
  }
  // For a file name this is 0, so the name itself becomes the marked part. Example: a position 30
  // characters into the text shows "...", the 25 characters before it, then up to 20 from it; at
  // 10, all 10 are shown without dots.
  size_t before = file_name ? 0 : (size_t)(pos - start);
  const char* from = file_name ? start : pos;
  std::snprintf(marked, sizeof marked, "%s%.20s", before ? "" : " ", from);
  if (before)
    std::snprintf(text, sizeof text, "%s: %s%s%.*s", msg, before > 25 ? "..." : "",
                  term_color_string(c_OUTPUT), (int)(before > 25 ? 25 : before),
                  pos - (before > 25 ? 25 : before));
  else
    std::snprintf(text, sizeof text, "%s: ", msg);
  print_prefixed_text(text, prefix, marked);
}

// Each number fixes the types of the arguments that follow it, and va_arg can't check them: a
// vesk_error call that passes fewer, or others, has undefined behaviour.
static void print_error(long n, va_list ap) {
  const char* ctx = error_context;
  if (n == 0 || n == 1) return;  // handled by the caller
  if (n >= 2 && n <= 7) {
    char msg[512];
    const char *pos, *start;
    if (n == 6) {
      const char* kind = va_arg(ap, const char*);
      const char* name = va_arg(ap, const char*);
      std::snprintf(msg, sizeof msg, "%s%s file", error_messages[6], kind);
      print_positioned(msg, name, name, true);
      return;
    }
    if (n == 7)
      std::snprintf(msg, sizeof msg, "%s", va_arg(ap, const char*));
    else
      std::snprintf(msg, sizeof msg, "%s", error_messages[n]);
    pos = va_arg(ap, const char*);
    start = va_arg(ap, const char*);
    print_positioned(msg, pos, start, false);
    if (n == 5)
      print_prefixed_text(
          "The WQ language has changed: for full compatibility with the older "
          "version, set default(compatible, 3), or set compatible = 3 in your "
          "start-up file",
          nullptr, nullptr);
    return;
  }
  if (n == e_USER) {
    err_printf("  ###   user error: ");
    GEN v = va_arg(ap, GEN);
    for (long i = 1; v && i < lg(v); i++) {
      GEN a = comp(v, i);
      if (typ(a) == t_STR)
        err_printf("%s", (char*)(a + 1));
      else
        err_printf("%Z", a);
    }
    return;
  }
  if (ctx)
    err_printf("  *** %s: %s", ctx, error_messages[n]);
  else
    err_printf("  ***   %s", error_messages[n]);
  switch (n) {
    case 8: case 19: case 36: {
      const char* fmt = va_arg(ap, const char*);
      vesk_vprintf(fmt, ap);
      err_printf(".");
      break;
    }
    case 9: case 13: case 18: case 20: case 21: case 31: case 37: case 38:
    case 39: case 40: case 47: case 49: case 50:
      err_printf(" in %s.", va_arg(ap, const char*));
      break;
    case 14: err_printf(" %s, please report", va_arg(ap, const char*)); break;
    case 15: err_printf(" %s is not yet implemented.", va_arg(ap, const char*)); break;
    case 35: err_printf("%lu.", va_arg(ap, ulong)); break;
    case 44: case 45: {
      const char* op = va_arg(ap, const char*);
      GEN x = va_arg(ap, GEN), y = va_arg(ap, GEN);
      const char* shown;
      const char* word = op_word(op, &shown);
      err_printf(" %s %s %s %s.", word, type_name(typ(x)), shown, type_name(typ(y)));
      break;
    }
    default: break;
  }
}

// Error 16 names the command in its free text; the table message is the
// whole report for the host.
[[noreturn]] void vesk_error(long n, ...) {
  if (n == 10 || n == 11 || n == 12 || n == 17) vesk_error(e_MISC, "use vesk_warn for warnings");
  if (n < 0 || n > 52) n = 52;
  error_object = nullptr;
  va_list ap;
  va_start(ap, n);
  // Cells that do not match are freed on the way, since the throw passes their trap sites anyway.
  // The matching cell stays at the head of the list: its site still has to remove it, with
  // trap_pop or trap_clear_all.
  while (trap_head) {
    trap_cell* c = trap_head;
    if (c->num == n || c->num == e_ALL) {
      // e_INV comes with a format and then the object. The format is read just to step over it, so
      // that the object can be handed over in error_object.
      if (n == e_INV) {
        (void)va_arg(ap, const char*);
        error_object = va_arg(ap, GEN);
      }
      va_end(ap);
      throw vesk_exception{c, n};
    }
    trap_head = c->next;
    vesk_free(c);
  }
  // No trap: report on the error output, then recover.  What the
  // evaluation printed goes out first: both streams may be one terminal.
  sink_standard.flush();
  {
    // The guard's block closes before err_recover runs. Were it still open, putting back the old
    // sink would come after the reset in recover_after_error and undo it.
    sink_guard g(err_sink);
    if (!at_line_start) out_putc('\n');
    out_flush();
    term_color(c_ERR);
    if (n == 0 || n == 1) {
      va_end(ap);
      vesk_error(e_BUG, n == 0 ? "uncaught error: 0" : "uncaught error: 1");
    }
    print_error(n, ap);
    term_color(c_NONE);
    if (n == e_STACK) {
      // The difference is in bytes and 1048576 is 1024 times 1024, so a stack of 16000000 bytes is
      // shown as 15.259 Mbytes.
      ulong s = top - bot;
      err_printf("\n  current stack size: %lu (%.3f Mbytes)\n", s, (double)s / 1048576.0);
      err_printf("  [hint] you can increase WQ stack with allocatemem()\n");
    }
    if (terminal_input_name) {
      if (!at_line_start) out_putc('\n');
      err_printf("  ***   in %s, line %ld", terminal_input_name, terminal_input_line);
    }
  }
  va_end(ap);
  error_context = nullptr;
  err_recover();
  throw vesk_exception{nullptr, n};
}

// Kind 11 needs a string and a long, not an int; kind 12 takes two strings; the other kinds take a
// format and its arguments. No trap is consulted, and control returns to the caller.
void vesk_warn(long kind, ...) {
  va_list ap;
  va_start(ap, kind);
  sink_standard.flush();
  sink_guard g(err_sink);
  if (!at_line_start) out_putc('\n');
  out_flush();
  term_color(c_ERR);
  const char* msg = (kind >= 0 && kind < 53) ? error_messages[kind] : "";
  if (error_context)
    vesk_printf("  *** %s: %s", error_context, msg);
  else
    vesk_printf("  ***   %s", msg);
  switch (kind) {
    case 11: {
      const char* f = va_arg(ap, const char*);
      long p = va_arg(ap, long);
      vesk_printf(" in %s; new prec = %ld\n", f, p);
      break;
    }
    case 12: {
      const char* a = va_arg(ap, const char*);
      const char* b = va_arg(ap, const char*);
      vesk_printf(" %s: %s\n", a, b);
      break;
    }
    default: {
      const char* fmt = va_arg(ap, const char*);
      out_putc(' ');
      vesk_vprintf(fmt, ap);
      out_puts(".\n");
      break;
    }
  }
  va_end(ap);
  term_color(c_NONE);
  out_flush();
}

// ---------------------------------------------------------------------------
// Interrupts and signals.  The handler only counts interrupts; the next
// allocation serves them.  A segmentation or floating-point fault cannot be
// resumed safely: the handler reports it and the signal then takes its
// default action.

static void interrupt_error() { vesk_error(e_MISC, "user interrupt"); }
void (*interrupt_callback)() = interrupt_error;

// The count is cleared first because the default callback throws: cleared afterwards, it would
// stay set and the same interrupt would be served again. A null callback drops the interrupt.
void ctrlc_dispatch() {
  pending_interrupts = 0;
  if (interrupt_callback) interrupt_callback();
}

static struct sigaction saved_int;
#if !defined(__SANITIZE_ADDRESS__)
static struct sigaction saved_fpe, saved_segv;
#endif
static bool signals_installed;

// write may be called inside a signal handler; the stdio functions may not, as the signal may have
// struck in the middle of one of them.
static void fault_message(const char* m) {
  ssize_t r = write(2, m, std::strlen(m));
  (void)r;
}

static void on_signal(int sig) {
  switch (sig) {
    case SIGINT:
      pending_interrupts = pending_interrupts + 1;
      return;
    case SIGFPE:
      fault_message("  ***   floating point exception: bug in VESK or calling program.\n");
      break;
    case SIGSEGV:
      fault_message("  ***   segmentation fault: bug in VESK or calling program.\n");
      break;
    default:
      fault_message("  ***   unknown signal.\n");
      break;
  }
  // The signal is blocked while its handler runs, so raise leaves it pending and the default
  // action follows as soon as the handler returns.
  signal(sig, SIG_DFL);
  raise(sig);
}

void install_signals() {
  // A second installation would store on_signal itself as the saved action, and restore_signals
  // could then no longer give the host its own handlers back.
  if (signals_installed) return;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, &saved_int);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer reports faults itself
  sigaction(SIGFPE, &sa, &saved_fpe);
  sigaction(SIGSEGV, &sa, &saved_segv);
#endif
  signals_installed = true;
}

void restore_signals() {
  if (!signals_installed) return;
  sigaction(SIGINT, &saved_int, nullptr);
#if !defined(__SANITIZE_ADDRESS__)
  sigaction(SIGFPE, &saved_fpe, nullptr);
  sigaction(SIGSEGV, &saved_segv, nullptr);
#endif
  signals_installed = false;
}

}  // namespace vesk
