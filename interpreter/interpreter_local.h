// What the files of the interpreter share among themselves: the parser's
// state, the grammar levels and their skipping twins, the call machinery;
// the static command tables; what the files of the loop commands share.
#pragma once

#include "arith/arith.h"
#include "generic/generic.h"
#include "interpreter/interpreter.h"

namespace vesk {

struct parser_state {
  const char* pos;          // the character being read
  const char* start;        // start of the text being evaluated
  const char* ident_mark;   // identifier, symbol, member and raw argument,
  const char* sym_mark;     // remembered for error messages
  const char* member_mark;
  const char* raw_mark;
  entree* pending;          // user function being defined, or null
  long skip_depth;          // function definitions being skipped
  long brk;                 // break status
  long brk_count;           // loop levels still to leave
  GEN ret;                  // clone of the value given to return, or null
};
extern parser_state P;

// Saves the parse position and the input start, points them at a text and
// puts them back on every path.
struct parse_guard {
  const char *pos, *start, *marks[4];
  entree* pending;
  long skip_depth;
  explicit parse_guard(const char* text);
  ~parse_guard();
  parse_guard(const parse_guard&) = delete;
  parse_guard& operator=(const parse_guard&) = delete;
};

// References held on variables' values while an expression uses them.
void value_release(GEN x);
GEN pin_value(GEN x);
long pin_mark();
void pin_release(long mark);
void pins_free();
struct pin_scope {
  long mark;
  pin_scope() : mark(pin_mark()) {}
  ~pin_scope() { pin_release(mark); }
  pin_scope(const pin_scope&) = delete;
  pin_scope& operator=(const pin_scope&) = delete;
};

// Ends the evaluation with a clear error before the machine stack runs out.
void depth_check();

// Errors at the parse position or at a mark.
[[noreturn]] void syntax_error(const char* msg, const char* at);
[[noreturn]] void syntax_error_at_pos(const char* msg);
[[noreturn]] void err_expected_char(char c);
[[noreturn]] void positioned_error(long n, const char* at);
// A break where none can be honoured: the status is dropped, then error 7.
[[noreturn]] void break_error(const char* msg);

// A t_INT whose value fits a signed word (zero has no limb to read).
inline bool int_fits_word(const long* x) {
  long l = lgefint(x);
  return l == 2 || (l == 3 && !((ulong)x[2] & 0x80000000UL));
}

// Grammar.
GEN seq();
GEN expr();
GEN factor();
GEN truc();
void skipseq();
void skipexpr();
void skipfactor();
void skiptruc();
void skipidentifier();
void skip_string();
void skip_name();

// Component references.
struct comp_ref {
  GEN* cell;    // the word holding the component
  GEN parent;   // the object indexed last
  int full_col; // x[,j]
  long row;     // x[i,]: the row index, else 0
};
GEN read_index(GEN x, comp_ref* ref);
GEN component_assign(GEN value, comp_ref* ref);
void skip_index();

// Assignments: the operator met after an lvalue, and its right side.
enum assign_op { OP_NONE, OP_SET, OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD, OP_EUCLID,
                 OP_ROUND, OP_SHL, OP_SHR };
assign_op read_assign_op(GEN* rhs);
GEN apply_assign_op(assign_op op, GEN old, GEN rhs);
bool at_assignment();  // an assignment operator follows (for skipping)
void skip_assign_op();

// Identifiers and calls.
GEN identifier();
GEN member_call(GEN x);
GEN call_builtin(entree* ep);
void skip_builtin_args(entree* ep);
GEN user_function(entree* ep);
GEN define_function(entree* ep);
GEN special_form(entree* ep);
void skip_arg_block();
long read_long_arg(const char* what_break);
GEN read_string_literal();
char* read_string_items(long* len);
char* read_raw_text(long* len);
GEN eval_default_text(GEN str);
entree* entry_fetch();
entree* entry_find();
entree* sym_fetch(bool must_be_variable);
entree* alias_target(entree* ep);
entree* ident_new(const char* name, long len, long valence, bool variable, entree** table);
bool ident_char(char c);
long ident_length(const char* p);
void kill_pending_definition();
void define_member(entree* var);

// The value of a user function's or member's body, given the stack mark
// taken before it, with the break status consumed.
GEN body_result(GEN res, ulong av);

}  // namespace vesk

namespace vesk {

// The function record inside a user function's block.
struct user_fn_record {
  long nlocals;
  long nparams;
  GEN* defaults;  // nparams + nlocals: a t_STR clone of the default's text, or gen_0
};

}  // namespace vesk

namespace vesk {

// f'(x) as (f(x + eps) - f(x - eps)) 2^(16p - 1) with eps = 2^(-16p), p the
// precision of x (or the working one) in mantissa words; at(y) evaluates f.
template <class F>
GEN numerical_derivative(GEN x, F at) {
  ulong av = avma;
  if (typ(x) >= t_POLMOD) vesk_error(e_IMPL, "formal derivation");
  long pr = scalar_precision(x);
  long p = (pr ? pr : real_prec_words) - 2;
  long e = gexpo(x);
  if (e < 0) e = 0;
  long l = (3 * p + 1) / 2 + e / 32 + 2;
  GEN eps = real_pow2(-16 * p, l);
  GEN a = gtofp(at(gminus(x, eps)), l);
  GEN b = gtofp(at(gplus(x, eps)), l);
  return gerepile_copy(av, gmul2n(gminus(b, a), 16 * p - 1));
}

// ---------------------------------------------------------------------------
// The static command tables: records of the current dialect, of the older
// dialect and of the member functions, each ended by a record whose name is
// null.  They are linked into the hash tables at start.
extern entree current_commands[];
extern entree older_commands[];
extern entree member_commands[];

// ---------------------------------------------------------------------------
// What the files of the loop commands share (the value-cell guard is in
// loops.h): the counter held in a command's frame, the prime walk over a
// range, and the collection limit.
namespace loops_detail {

// A positive one-limb integer held in the command's own frame and changed
// in place at each step.  Whatever the body keeps of it is a copy: the
// interpreter copies every value that is not on the stack.
struct frame_int {
  long w[3];
  void set(ulong u);  // u > 0
  GEN gen() { return w; }
};

// Warning 17 for a collection, when debugmem asks for it.
void collect_warning(const char* name);


// The primes of a range: the walk stands on the current prime, b is the
// last value admitted.
struct prime_range {
  prime_walk w;
  ulong b;
  bool advance();        // to the next prime; false at the end of the table
  bool move_past(GEN n); // to the first prime above n (a value the body set)
};
// Sets up the walk from the first prime >= a; false when no prime can be
// in the range.
bool prime_loop_init(GEN a, GEN b, prime_range* r);

}  // namespace loops_detail
}  // namespace vesk
