// What the run-time core offers the other directories: copies, clones and
// images, collection, stack replacement, errors and traps, output sinks,
// start-up and shut-down, timers and growing arrays.
// The other public headers of runtime/: vesk.h (the chief header),
// entries.h (the three entries, for hosts), settings.h (the settings record
// and the default command), print.h (the printers and text conversion),
// files.h (files, the path, the history of results) and changevar.h
// (renaming variables).
#pragma once

#include "runtime/vesk.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Copies, clones and sizes (runtime/copy.cpp, runtime/heap.cpp).
long gsize_words(GEN x);  // size of an object tree in words
GEN gdup(GEN x);
GEN gdup_lg(GEN x, long n);
GEN gdup_shallow(GEN x);

GEN newbloc(long n);
GEN gtoheap(GEN x);
void bloc_incref(GEN x);
void bloc_kill(GEN x);
void bloc_kill_deep(GEN x);
inline long bloc_number(GEN x) { return x[-1]; }
inline long bloc_refcount(GEN x) { return x[-4]; }
extern GEN heap_newest;       // newest block of the clone list
extern long next_bloc_number; // number of the next block
GEN getheap();
long sizebyte(GEN x);
void heap_release_all();

// ---------------------------------------------------------------------------
// Images: relocatable copies of an object tree off the stack.
struct image_t {
  long n;      // words of the tree
  GEN root;    // address of the root when the image was made (null: gen_0)
  GEN base;    // address of the first word of the tree area
  long kind;   // 0 for collection, 1 for binary files
  long words[1];
};
image_t* image_make(GEN x, long kind);
GEN image_restore(image_t* im);

// ---------------------------------------------------------------------------
// Collection (runtime/gerepile.cpp).
GEN gerepile(ulong ltop, ulong lbot, GEN q);
GEN gerepile_obj(ulong av, GEN x);
GEN gerepile_int(ulong av, GEN x);
GEN gerepile_leaf(ulong av, GEN x);
void gerepile_sp(ulong ltop, ulong lbot, GEN* vars[], long n);
void gerepile_vec(ulong ltop, ulong lbot, GEN objs[], long n);
void gerepile_varargs(ulong ltop, ulong lbot, long n, ...);
GEN gerepile_copy(ulong av, GEN x);
// Moves the finished result x, of any type, up to the mark av, dropping
// everything below av but x's tree.  Off-stack results (constants) just
// reset the stack.
GEN gc_result(ulong av, GEN x);
void gerepile_many(ulong av, GEN* vars[], long n);
void gerepile_all(ulong av, long n, ...);
void gerepile_arr(ulong av, GEN objs[], long n);
void gerepile_arr_sp(ulong av, GEN objs[], long n, GEN more[], long m);

// ---------------------------------------------------------------------------
// Stack replacement and auxiliary stacks (runtime/stack.cpp).
ulong stack_realloc(ulong n);
struct aux_stack {
  ulong end, saved_bot, saved_top, saved_avma;
  long saved_mark;
  long words[1];
};
aux_stack* stack_switch(aux_stack* rec, long n);
extern long stack_generation;  // counts replacements of the stack
// A stack mark that survives a replacement of the stack: a distance from the
// top, void once the stack has been replaced (everything older is gone then).
struct stack_mark_t {
  ulong from_top;
  long generation;
  stack_mark_t() : from_top(top - avma), generation(stack_generation) {}
  ulong get() const { return generation == stack_generation ? top - from_top : top; }
};
void stack_alloc_initial(ulong size);
void stack_release();

// ---------------------------------------------------------------------------
// Errors, warnings and traps (runtime/errors.cpp).
extern const char* const error_messages[53];
extern GEN error_object;           // the object that could not be inverted
extern const char* error_context;  // the built-in being run, or null
extern long debug_level;
trap_cell* trap_list_head();
void trap_clear_all();
void debug_push(long n);
void debug_restore_all();
long trap_keyword(const char* s);  // -1 for every error, -2 unknown
extern char* trap_handlers[53];
void trap_handlers_reset();
void trap_handlers_free();
void install_signals();
void restore_signals();
// The interrupt callback run by ctrlc_dispatch.
extern void (*interrupt_callback)();

// Puts the library back as a clean call would find it after an error that
// an entry caught: sinks, files, debug levels, error context, break status.
void recover_after_error();
// Subsystems that hold state an error must not leave behind (open files,
// pushed value cells, break status) register a function that puts it back;
// recover_after_error runs them in the order registered.
void on_recover(void (*f)());
// Untrapped-error recovery: standard sinks, files closed, traps freed.
void err_recover();

// ---------------------------------------------------------------------------
// Output sinks (runtime/sinks.cpp).
struct out_sink {
  void (*putch)(char c);
  void (*puts)(const char* s);
  void (*flush)();
  void (*die)();
};
extern out_sink* cur_sink;
extern out_sink* err_sink;
extern out_sink sink_standard, sink_error;
extern bool at_line_start;  // the last character written was a newline
void out_putc(char c);
void out_puts(const char* s);
void out_flush();
void err_flush();
void init_sinks(int flag);
// Colour kinds of the output.
enum { c_ERR, c_HIST, c_PROMPT, c_INPUT, c_OUTPUT, c_HELP, c_TIME, c_NONE };
void term_color(int kind);
extern unsigned short color_codes[c_NONE];  // one colour code per kind, 0xffff none
extern bool colors_disabled;
void decode_color(long code, long* fg, long* bg, long* attr);
const char* term_color_string(int kind);
void print_prefixed_text(const char* text, const char* prefix, const char* marked);
const char* type_name(long t);
char* gen_to_cstr(GEN x);  // from vesk_malloc
// Prints x raw through the current sink with the format letter and digits
// given (-1: all), no line end.
void out_gen_fmt(GEN x, char letter, long digits);
void vesk_printf(const char* fmt, ...);
void vesk_vprintf(const char* fmt, va_list ap);
void err_printf(const char* fmt, ...);
// Switches the current sink for the scope.
// A block of vesk_malloc released when the scope ends, also when an error
// passes; null holds nothing.
struct heap_block_guard {
  void* p;
  explicit heap_block_guard(void* q) : p(q) {}
  ~heap_block_guard() {
    if (p) vesk_free(p);
  }
  heap_block_guard(const heap_block_guard&) = delete;
  heap_block_guard& operator=(const heap_block_guard&) = delete;
};

struct sink_guard {
  out_sink* saved;
  explicit sink_guard(out_sink* s) : saved(cur_sink) { cur_sink = s; }
  ~sink_guard() { cur_sink = saved; }
  sink_guard(const sink_guard&) = delete;
  sink_guard& operator=(const sink_guard&) = delete;
};

// ---------------------------------------------------------------------------
// Input filter (runtime/filter.cpp): removes blanks and comments, joins
// continued lines.
struct filter_state {
  const char* text;  // input of the next step
  char* out;         // output buffer
  char* end;         // end of the output so far
  int in_string;
  int in_comment;    // 0 none, 1 block comment, 2 line comment
  int more;          // 0 complete, 1 continuation line, 2 inside braces or definition
  int in_braces;
  int lower;         // lower-case the letters outside strings
};
char* filter_step(filter_state* F);
char* filter_text(const char* s, int lower);  // from vesk_malloc

// Line reader: reads one line at text + start through an fgets-like
// callback, growing the buffer.  Returns text + start, or null at the end.
struct line_buffer {
  char* text;
  size_t capacity;
  size_t start;
};
typedef char* (*line_reader_fn)(char* buf, int n, void* file);
char* read_line(line_buffer* b, line_reader_fn reader, void* file);

// ---------------------------------------------------------------------------
// Start-up and shut-down (runtime/init.cpp), allocation and timers
// (runtime/alloc.cpp).
// Parts of start-up and shut-down, selected by bits of the flags of
// vesk_init_flags and vesk_close.
constexpr long INIT_RETURN_POINT = 1;  // an error during start-up ends the process
constexpr long INIT_SIGNALS = 2;       // install the signal handler (close: restore it)
constexpr long INIT_SETTINGS = 4;      // interpreter record, setting defaults, sinks
constexpr long INIT_ALL = INIT_RETURN_POINT | INIT_SIGNALS | INIT_SETTINGS;
void vesk_init_flags(ulong stack_bytes, ulong prime_limit, long flags);
void vesk_init(ulong stack_bytes, ulong prime_limit);  // every part
void vesk_close(long flags);
extern bool recovery_enabled;
void constants_make();
void constants_free();

// Settings that the core reads before the settings code proper exists.
extern long real_prec_words;   // realprecision, in words
extern long series_prec;       // seriesprecision, in terms
extern long compatible_level;  // compatible
extern ulong prime_limit_setting;
extern char* datadir_name;
extern char* psfile_name;
extern char* logfile_name;

// The evaluation of one text, as the entries run it.
extern GEN (*text_evaluator)(const char* text);
long vesk_eval_to_text(char* buf, const char* text);
// The evaluation of one text for a terminal: no trap is set, so an error
// that no inner trap catches prints its full report on the error sink
// (input marker, arguments, hints) and the library recovers.  Returns the
// text of the value (from vesk_malloc), or null after an error.  A name
// and line, when given, tell the report where the text began (a script).
char* vesk_eval_terminal(const char* text, const char* name, long line);
extern const char* terminal_input_name;  // null outside a named input
extern long terminal_input_line;
constexpr long VESK_TEXT_LIMIT = 1000000;

struct growarray {
  void** data;
  long capacity;
  long count;
};
void growarray_init(growarray* a);
void growarray_push(growarray* a, void* v);
void growarray_copy(const growarray* from, growarray* to);
void growarray_free(growarray* a);

struct list_node {
  list_node* next;
  long value;
};
void list_push(list_node** head, long value);
long list_pop(list_node** head);

struct timer_rec {
  long s, us;
};
void timer_start(timer_rec* t);
long timer_get(timer_rec* t);
void timers_init();
long timer_lap();
long timer_lap2();
void timer_msg_at(timer_rec* t, const char* fmt, ...);
void timer_msg(const char* fmt, ...);

}  // namespace vesk
