// Printing commands, the registry of open files, the search path, the
// stream reader that delivers complete expressions from a file, binary
// object files, the history of results and temporary names.
#pragma once

#include <cstdio>

#include "runtime/runtime.h"
#include "runtime/settings.h"

namespace vesk {

// ---------------------------------------------------------------------------
// One-object printing entries (out_gen_fmt itself is in runtime.h).  Each
// prints through the printer of its mode and puts the stack back.
void out_gen_fmt_sp(GEN x, char letter, long digits, int spacing);
void out_matrix_fmt(GEN x, char letter, long digits);
void out_pretty_fmt(GEN x, char letter, long digits, long width);
void out_tex_fmt(GEN x, char letter, long digits);
void out_raw(GEN x);
void out_pretty(GEN x);
void out_tex(GEN x);
// The same followed by a line feed and a flush.
void out_raw_gen(GEN x);
void out_matrix_gen(GEN x);
void out_pretty_gen(GEN x);
// Through the error sink.
void out_err_gen(GEN x);
void out_err_pretty_gen(GEN x);
void out_err_fmt(GEN x, char letter, long digits);

// ---------------------------------------------------------------------------
// Handlers of the printing and file commands.  v is the vector of the
// arguments given (prototype "s*").
void print0(GEN v);
void print1(GEN v);
void printp0(GEN v);
void printp1(GEN v);
void printtex(GEN v);
void write0(const char* name, GEN v);
void write1(const char* name, GEN v);
void writetex(const char* name, GEN v);
[[noreturn]] void error0(GEN v);
GEN readvec(const char* name);
void writebin(const char* name, GEN x);  // x null: every named variable
GEN Strexpand(GEN v);
// In secure mode, announces a write to the file and waits for the user.
void secure_confirm(const char* name);

// ---------------------------------------------------------------------------
// Open files.  Two lists, newest first: the main list, which error recovery
// closes, and the list of kept files, which only shut-down closes.
enum : long {
  FILE_INPUT = 1,    // an input file opened by the reader
  FILE_NOCLOSE = 2,  // a handle the file functions do not close
  FILE_KEPT = 16     // on the second list
};
struct veskFILE {
  FILE* file;
  long kind;
  char* name;      // stored inside the record
  veskFILE* prev;  // next older record
  veskFILE* next;  // next newer record
  ulong serial;    // tells a record from a later one at the same address
};
extern veskFILE* files_newest;       // main list
extern veskFILE* kept_files_newest;  // second list
extern char* last_input_name;

veskFILE* file_new(FILE* f, const char* name, long kind);
veskFILE* file_open(const char* name, const char* mode);
void file_close(veskFILE* f);
// Closes f without the warning: false when the close failed (the data
// buffered for it are then lost).
bool file_close_ok(veskFILE* f);
void file_pop_input();
void file_close_all(long all);
void file_remove(const char* name);
[[noreturn]] veskFILE* file_open_pipe(const char* cmd);

// Whether the record is still open (recovery may have closed it).
bool file_is_open(const veskFILE* f, ulong serial);

// Closes the file at the end of the scope, on both paths.  An error that no
// trap catches closes the files before the unwinding reaches the guard.
struct file_guard {
  veskFILE* f;
  ulong serial;
  explicit file_guard(veskFILE* g) : f(g), serial(g ? g->serial : 0) {}
  ~file_guard() {
    if (f && file_is_open(f, serial)) file_close(f);
  }
  file_guard(const file_guard&) = delete;
  file_guard& operator=(const file_guard&) = delete;
};

// Releases s (from vesk_malloc) and returns a new text in which each "$"
// followed by a name is replaced by that environment variable.
char* expand_env(char* s);
// Splits the path text at ";" into its null-ended array of directories.
void path_split(path_rec* p);
// Opens an input file through the path; it becomes the current input.
veskFILE* input_open(const char* name);

// ---------------------------------------------------------------------------
// The stream reader: one complete expression (filtered) per call.
struct stream_reader {
  line_reader_fn reader;  // low-level line input
  void* file;
  line_buffer line;       // the line just read
  char* text;             // the expression so far
  size_t cap;             // its allocation
  filter_state F;
};
void stream_init(stream_reader* s, FILE* f);
void stream_free(stream_reader* s);
// 1 when s->text holds one complete expression (possibly empty), 0 at the
// end of the file.
long stream_next(stream_reader* s);

// The value of the first expression of the file, gnil when it has none.
GEN file_eval(FILE* f);
// The vector of the values of every non-empty expression of the file.
GEN wq_readvec_stream(FILE* f);

// ---------------------------------------------------------------------------
// Binary object files.
constexpr unsigned char binary_magic[7] = {0x10, 0x01, 0x12, 0x09, 0x2D, 0x07, 0x10};
constexpr long binary_version = 1;
// Checks the header of an open file (error 8 naming the file).
void binary_check_header(FILE* f, const char* name);
void binary_write_header(FILE* f);
// Appends one record: name null for an unnamed object.
void binary_write_record(FILE* f, const char* name, GEN x);
// Reads the records after the header; see readvec for the value.
GEN binary_read(FILE* f, const char* name);
// Whether the file begins with the magic bytes.
bool binary_file_test(const char* name);

// ---------------------------------------------------------------------------
// History of results.
void history_add(history_ring* h, GEN x);
GEN history_get(history_ring* h, long n);

// ---------------------------------------------------------------------------
// Temporary names: the directory of WQTMPDIR, else TMPDIR, else ".", then
// up to 8 characters of the prefix and ".wqa" (from vesk_malloc).
char* tmp_name(const char* prefix);
inline char* tmpdir_init(const char* prefix) { return tmp_name(prefix); }
// Creates a fresh file (mode 0600) or directory (mode 0700) under that
// name, or under a variant of it when the name is taken; never opens what
// is already there.  Returns the name created (from vesk_malloc).
char* tmp_create(const char* prefix, bool directory);

// ---------------------------------------------------------------------------
// A copy of the vector x with n - 1 slots (the new ones gen_0); the
// components are shared.
GEN vec_lengthen(GEN x, long n);

}  // namespace vesk
