// Evaluation of texts: the entries, the parser's state and its guards, the
// errors that show a position, and the start-up and shut-down of the
// interpreter.
#include <pthread.h>

#include <initializer_list>

#include <cstdio>
#include <cstring>

#include "interpreter/interpreter_local.h"
#include "runtime/print.h"

namespace vesk {

parser_state P;

static void release_return_value() {
  if (P.ret) {
    bloc_kill_deep(P.ret);
    P.ret = nullptr;
  }
}

// The marks of a nested text must not outlive it: they are put back too.
parse_guard::parse_guard(const char* text)
    : pos(P.pos),
      start(P.start),
      marks{P.ident_mark, P.sym_mark, P.member_mark, P.raw_mark},
      pending(P.pending),
      skip_depth(P.skip_depth) {
  P.pos = P.start = text;
  P.ident_mark = P.sym_mark = P.member_mark = P.raw_mark = nullptr;
  P.pending = nullptr;
  P.skip_depth = 0;
  P.brk = 0;
  release_return_value();
}

parse_guard::~parse_guard() {
  P.pos = pos;
  P.start = start;
  P.ident_mark = marks[0];
  P.sym_mark = marks[1];
  P.member_mark = marks[2];
  P.raw_mark = marks[3];
  P.pending = pending;
  P.skip_depth = skip_depth;
}

const char* parse_pos_get() { return P.pos; }
void parse_pos_set(const char* p) { P.pos = p; }
long break_status() { return P.brk; }

// ---------------------------------------------------------------------------
// Errors that show where they happened.

[[noreturn]] void syntax_error(const char* msg, const char* at) {
  vesk_error(e_SYNTAX, msg, at, P.start);
}
[[noreturn]] void syntax_error_at_pos(const char* msg) { syntax_error(msg, P.pos); }
[[noreturn]] void input_error(const char* msg) { syntax_error(msg, P.pos); }
[[noreturn]] void positioned_error(long n, const char* at) { vesk_error(n, at, P.start); }

[[noreturn]] void break_error(const char* msg) {
  P.brk = 0;
  P.brk_count = 0;
  release_return_value();
  syntax_error_at_pos(msg);
}

[[noreturn]] void err_expected_char(char c) {
  if (c == '(' || c == '=' || c == ',') kill_pending_definition();
  static char msg[64];
  std::snprintf(msg, sizeof msg, "expected character: '%c' instead of", c);
  syntax_error_at_pos(msg);
}

[[noreturn]] void member_err(const char* name) {
  static char msg[192];
  std::snprintf(msg, sizeof msg, "incorrect type in %.150s", name);
  syntax_error(msg, P.member_mark ? P.member_mark : P.pos);
}

// ---------------------------------------------------------------------------
// The depth of evaluation is bounded by the machine stack the thread has
// left: deep recursion of user functions, or deeply nested parentheses, end
// in an error instead of a crash.

static pthread_t depth_thread;
static bool depth_known;
static uintptr_t depth_floor;

static void depth_setup() {
  pthread_attr_t attr;
  char here;
  uintptr_t sp = (uintptr_t)&here;
  depth_thread = pthread_self();
  depth_known = true;
  depth_floor = 0;
  if (pthread_getattr_np(depth_thread, &attr) == 0) {
    void* addr;
    size_t size;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0 && size) {
      size_t margin = size / 4 < (1u << 20) ? size / 4 : (1u << 20);
      depth_floor = (uintptr_t)addr + margin;
      if (depth_floor > sp) depth_floor = 0;
    }
    pthread_attr_destroy(&attr);
  }
  if (!depth_floor) depth_floor = sp > (1u << 20) ? sp - (1u << 20) : 0;  // a megabyte at least
}

void depth_check() {
  char here;
  if (!depth_known || !pthread_equal(depth_thread, pthread_self())) depth_setup();
  if ((uintptr_t)&here < depth_floor) vesk_error(e_MISC, "deep recursion");
}

// ---------------------------------------------------------------------------
// Entries.

// A result that is a clone, or lies in one, outlives nothing it depends on
// once the caller releases values: it is copied onto the stack.
static GEN result_down(ulong av, GEN x) {
  if (x == gnil) {
    avma = av;
    return x;
  }
  if (!on_stack(x)) {
    avma = av;
    return gdup(x);
  }
  return gerepile_copy(av, x);
}

static GEN take_break_result(GEN x) {
  if (!P.brk) return x;
  long b = P.brk;
  P.brk = 0;
  P.brk_count = 0;
  if (b == BR_ALLOCMEM) return x ? x : gnil;  // the value lives on the new stack
  if (P.ret) {
    GEN r = gdup(P.ret);
    release_return_value();
    return r;
  }
  return gnil;
}

GEN eval_text(const char* text) {
  stack_mark_t mark;
  pin_scope pins;
  GEN x;
  {
    parse_guard g(text);
    x = seq();
    if (!P.brk && *P.pos) syntax_error_at_pos("unused characters");
    x = take_break_result(x);
  }
  return result_down(mark.get(), x);
}

GEN eval_filtered(const char* text) {
  if (!var_entries) interp_init();  // start-up has not set the interpreter up
  char* t = filter_text(text, compatible_level == 3);
  scope_exit release([&] { vesk_free(t); });
  return eval_text(t);
}

// A body whose value is kept (a term of a sum, a component of a vector)
// has nowhere to send a break, next or return: it is an error.
static void refuse_break() {
  if (!P.brk) return;
  P.brk = 0;
  P.brk_count = 0;
  release_return_value();
  vesk_error(e_MISC, "break not allowed");
}

// The bodies below are what every loop of the language evaluates at each
// step: they poll for an interrupt, since a body that allocates nothing
// would never reach the poll of the allocator.

GEN eval_expr_text(const char* text) {
  interrupt_point();
  stack_mark_t mark;
  pin_scope pins;
  GEN x;
  {
    parse_guard g(text);
    x = expr();
    refuse_break();
  }
  return result_down(mark.get(), x);
}

GEN eval_seq_text(const char* text) {
  interrupt_point();
  stack_mark_t mark;
  pin_scope pins;
  GEN x;
  {
    parse_guard g(text);
    x = seq();
    refuse_break();
  }
  return result_down(mark.get(), x);
}

void eval_body(const char* text) {
  interrupt_point();
  if (!text) return;  // an empty body still counts as a step
  stack_mark_t mark;
  pin_scope pins;
  {
    parse_guard g(text);
    seq();
  }
  avma = mark.get();
}

long loop_status() {
  switch (P.brk) {
    case BR_NONE: return 0;
    case BR_BREAK:
      if (--P.brk_count <= 0) {
        P.brk = 0;
        P.brk_count = 0;
      }
      return 1;
    case BR_NEXT: P.brk = 0; return 0;
    case BR_MULTINEXT:
      if (--P.brk_count <= 0) {
        P.brk = BR_NEXT;
        P.brk_count = 0;
      }
      return 1;
    case BR_RETURN: return 1;
    default:
      P.brk = 0;
      syntax_error_at_pos("can't allow allocatemem() in loops");
  }
}

// The text evaluator of the entries.
GEN (*text_evaluator)(const char* text) = eval_filtered;

// ---------------------------------------------------------------------------
// Start-up and shut-down.

void vars_tables_init();
void vars_tables_free();

static const char* record_name(long v) {
  if (!var_entries || v < 0 || v >= MAX_VARIABLES) return nullptr;
  entree* ep = var_entries[v];
  return ep ? ep->name : nullptr;
}

// What an error leaves of the parser's state is put back as a clean call
// finds it; a function whose definition the error interrupted goes.
static void parser_recover() {
  kill_pending_definition();
  P.brk = 0;
  P.brk_count = 0;
  P.skip_depth = 0;
  release_return_value();
}

static void unlink_static_tables() {
  for (entree* t : {current_commands, older_commands, member_commands})
    for (entree* ep = t; ep->name; ep++) {
      ep->valence &= ~REC_STATIC;
      if (ep->valence & REC_HELP_OWNED) {
        vesk_free((void*)ep->help);
        ep->help = nullptr;
        ep->valence &= ~REC_HELP_OWNED;
      }
      ep->vstack = nullptr;
      ep->next = nullptr;
    }
}

void interp_init() {
  std::memset(&P, 0, sizeof P);
  vars_tables_init();
  var_manage(0, nullptr);  // variable 16383, never dropped
  for (long b = 0; b < HASH_SIZE; b++) main_hash[b] = member_hash[b] = older_hash[b] = nullptr;
  unlink_static_tables();
  for (entree* ep = member_commands; ep->name; ep++) ident_link(ep, member_hash);
  for (entree* ep = older_commands; ep->name; ep++) ident_link(ep, older_hash);
  entree* table = compatible_level >= 2 ? older_commands : current_commands;
  for (entree* ep = table; ep->name; ep++) ident_link(ep, main_hash);
  var_manage(2, nullptr);
  var_entry_fetch("x");
  var_record_name = record_name;
  on_recover(parser_recover);
}

static void free_table(entree** table) {
  for (long b = 0; b < HASH_SIZE; b++) {
    entree* ep = table[b];
    table[b] = nullptr;
    while (ep) {
      entree* nx = ep->next;
      ident_free(ep);
      ep = nx;
    }
  }
}

void interp_close() {
  if (!var_entries) return;
  release_return_value();
  pins_free();
  P.pending = nullptr;
  free_table(main_hash);
  free_table(member_hash);
  free_table(older_hash);
  unlink_static_tables();
  vars_tables_free();
  var_record_name = nullptr;
  std::memset(&P, 0, sizeof P);
}

}  // namespace vesk
