// The WQ interpreter: command records and their hash tables, the numbered
// variables with their stacks of values, the entries that evaluate texts,
// the literal readers, and the commands that belong to the language itself.
// The other public headers of interpreter/: loops.h (the iteration commands
// and the evaluation of an expression at many points), marshal.h (how a
// handler is attached to its command record) and pending.h (routines of
// other directories that the grammar calls until their own headers land).
#pragma once

#include "runtime/runtime.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Command records.  Every identifier the interpreter knows, built-in or made
// at run time, is one record of eight words; the static command tables hold
// records of the same shape.

struct entree;

// One argument word as the marshaller hands it to a handler.
union arg_slot {
  GEN g;          // G, s*
  GEN* pg;        // &
  long l;         // L, n, p, P
  long* pl;       // f
  entree* e;      // V, S
  const char* s;  // E, I, r, s
};
// A handler seen through its typed adapter (interpreter/marshal.h makes
// one per handler from the handler's own signature).
typedef GEN (*cmd_thunk)(const arg_slot* args);
typedef GEN (*member_fn)(GEN x);

struct entree {
  const char* name;
  ulong valence;  // kind in the low byte; REC_STATIC for records of the tables
  union {
    void* ptr;
    GEN val;           // variables: the current value; user entries: their block
    cmd_thunk call;    // built-ins
    member_fn member;  // built-in members
  } value;
  long menu;         // help section
  const char* code;  // prototype code, null for special forms and user entries
  const char* help;
  void* vstack;      // value cells of a variable, function record of a user function
  entree* next;      // next record of the same bucket
};
static_assert(sizeof(entree) == 32, "a command record is eight words");

// Kinds of identifiers (low byte of the valence).
enum : long {
  VAL_NOPAREN = 0,    // built-in callable without parentheses
  VAL_PAREN = 1,      // built-in that requires "(" (older dialect: 2 to 99)
  VAL_O = 50,
  VAL_IF = 80,
  VAL_WHILE = 81,
  VAL_UNTIL = 82,
  VAL_GLOBAL = 88,
  VAL_USER = 100,     // user function
  VAL_NEW = 101,      // function under definition, or a name first met before "("
  VAL_ALIAS = 102,
  VAL_VAR = 103,
  VAL_GVAR = 104,
  VAL_MEMBER = 105,   // user member (member table only)
};
constexpr ulong REC_STATIC = 0x100;     // record of a static table
constexpr ulong REC_HELP_OWNED = 0x200; // help text from vesk_strdup
inline long valence_of(const entree* ep) { return (long)(ep->valence & 0xff); }
inline bool is_static(const entree* ep) { return (ep->valence & REC_STATIC) != 0; }
inline bool is_variable(const entree* ep) {
  long v = valence_of(ep);
  return v == VAL_VAR || v == VAL_GVAR;
}

// The three hash tables of 135 buckets, newest record first in a bucket.
constexpr long HASH_SIZE = 135;
extern entree* main_hash[HASH_SIZE];
extern entree* member_hash[HASH_SIZE];
extern entree* older_hash[HASH_SIZE];

// Bucket of the identifier at p; p is moved past it.
long ident_hash(const char*& p);
long ident_hash_name(const char* name);
// The record named name (up to its first non-identifier character) in a
// table, or null; the bucket is reported when asked for.
entree* ident_lookup(const char* name, entree** table, long* bucket = nullptr);
void ident_link(entree* ep, entree** table);
void ident_unlink(entree* ep, long bucket);
void ident_free(entree* ep);
// Rebuilds the main table for the dialect in force: variables stay, every
// other record goes (user functions and aliases are freed).
void relink_commands();

// ---------------------------------------------------------------------------
// Variables.  Named variables are numbered upward from 0, temporary ones
// downward from 16383; a smaller number is a higher priority.
constexpr long MAX_VARIABLES = 16384;
extern entree** var_entries;   // record of each variable, 0 for temporaries
extern long* var_order;        // priority of each variable
extern GEN var_named_pols;     // t_VEC: component n+1 the polynomial of variable n
extern GEN* var_x_table;       // the t_POL x_v of degree 1
extern GEN* var_one_table;     // the t_POL 1 of degree 0 in v

long var_manage(long mode, entree* ep);
inline long var_new() { return var_manage(0, nullptr); }
inline long var_drop() { return var_manage(1, nullptr); }
// Temporary variables taken one after another for a scope, dropped together
// (in the reverse order of their creation, as var_drop goes) when it ends,
// an error that passes included.
struct temp_variables {
  long count = 0;
  temp_variables() = default;
  long take() {
    long v = var_new();
    count++;
    return v;
  }
  ~temp_variables() {
    while (count-- > 0) var_drop();
  }
  temp_variables(const temp_variables&) = delete;
  temp_variables& operator=(const temp_variables&) = delete;
};
long named_var_count();
entree* var_entry_fetch(const char* name);
long var_of_name(const char* name);
void var_name(long v, const char* name);

// Value cells: the record's value is the current value, the cells record
// what to restore.
void var_push(entree* ep, GEN x);
void var_pop(entree* ep);
void var_assign(entree* ep, GEN x);
void var_set(entree* ep, GEN x);
long var_pop_since(entree* ep, long n);
void var_pop_all(entree* ep);
long var_number(const entree* ep);  // the number of a variable's record

// Error 7 with the text and the parse position, for the routines of any
// subsystem whose failure the person must see at the input.
[[noreturn]] void input_error(const char* msg);

// Records that a loop or an assignment in progress still reads: kill
// refuses them, since freeing one would leave its holder a dangling record.
void entree_hold(entree* ep);
void entree_release(entree* ep);
bool entree_held(const entree* ep);
// The variables bound by loops, sums and integrals in progress: their
// values and the loops' own data live on the object stack, which
// allocatemem must not replace under them.
extern long loop_binding_depth;
struct entree_holder {
  entree* ep;
  explicit entree_holder(entree* e) : ep(e) { entree_hold(ep); }
  ~entree_holder() { entree_release(ep); }
  entree_holder(const entree_holder&) = delete;
  entree_holder& operator=(const entree_holder&) = delete;
};

// Recovery after an untrapped error: names made on the fly go, and the
// values assigned since the mark are dropped; flag 0 sets the mark.
void vars_recover(long flag);
long bloc_kill_since(entree* ep, long n);

// ---------------------------------------------------------------------------
// Entries.  All save and restore the parse position and the input start.
GEN eval_text(const char* text);      // a whole sequence; unread text is an error
GEN eval_filtered(const char* text);  // the same after the input filter
GEN eval_expr_text(const char* text); // one expression (bodies of sum, prod)
GEN eval_seq_text(const char* text);  // a sequence (bodies of vector, matrix)
void eval_body(const char* text);     // a loop body, for its effects
const char* parse_pos_get();
void parse_pos_set(const char* p);

// Break status: 0 none, 1 break, 2 next, 3 next over several levels,
// 4 return, 5 stack replaced by allocatemem.
enum : long { BR_NONE, BR_BREAK, BR_NEXT, BR_MULTINEXT, BR_RETURN, BR_ALLOCMEM };
long break_status();
// Consumes a pending break or next inside a loop: 1 means leave the loop.
long loop_status();

// ---------------------------------------------------------------------------
// Literals and strings.
GEN number_read(const char*& p);
GEN real_read(GEN int_part, long prec, const char*& p);
GEN gstr_new(const char* s);

// Member handlers name themselves through this when x has the wrong type.
[[noreturn]] void member_err(const char* name);

// ---------------------------------------------------------------------------
// Commands of the language.
void kill0(entree* ep);
void addhelp(entree* ep, const char* text);
GEN type0(GEN x);
GEN return0(GEN x);
GEN next0(long n);
GEN break0(long n);
void allocatemem0(long n);
void alias0(const char* newname, const char* oldname);
GEN trap0(const char* keyword, const char* rec, const char* seq);

// ---------------------------------------------------------------------------
// Start-up and shut-down of the interpreter: the variable tables, the
// temporary variable 16383, the hash tables with the command tables linked
// in, and the variable x.  interp_close must run before the clone heap is
// released: it pops the variables' values.
void interp_init();
void interp_close();

}  // namespace vesk
