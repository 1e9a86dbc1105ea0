// Open files and their two lists, environment references in names, the
// search path, the stream reader, the reading of text files of values, the
// history of results and temporary names.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "interpreter/interpreter.h"
#include "runtime/files.h"
#include "runtime/print.h"
#include "runtime/settings.h"

namespace vesk {

// Keeps records of open files, finds and opens input, reads texts and values from a stream, and
// holds the ring of past results and the making of temporary names. Records sit in two lists,
// linked from newest to oldest; an error closes the main list and spares the kept one. input_open
// makes the file it finds the current input; the stream reader filters lines into whole texts,
// which file_eval and wq_readvec_stream evaluate. When an input record is closed, in_file falls
// back to the newest input left in the main list, or to stdin.
veskFILE* files_newest;
veskFILE* kept_files_newest;
char* last_input_name;

// ---------------------------------------------------------------------------
// The registry.

// After an error, what the evaluation opened is closed; kept files stay.
static void files_recover() { file_close_all(0); }

veskFILE* file_new(FILE* f, const char* name, long kind) {
  on_recover(files_recover);
  size_t n = std::strlen(name);
  // The name is stored right behind the record in the same block, so freeing the record frees both
  // and the name must not be freed on its own.
  veskFILE* r = (veskFILE*)vesk_malloc(sizeof(veskFILE) + n + 1);
  r->file = f;
  r->kind = kind;
  r->name = (char*)(r + 1);
  std::memcpy(r->name, name, n + 1);
  veskFILE** list = (kind & FILE_KEPT) ? &kept_files_newest : &files_newest;
  static ulong serials;
  r->serial = ++serials;
  r->prev = *list;
  r->next = nullptr;
  if (*list) (*list)->next = r;
  *list = r;
  if (debugfiles_level) err_printf("I/O: new veskFILE %s (code %d) \n", name, (int)kind);
  return r;
}

// A freed record's address can be given out again, so the pointer alone proves nothing. The serial
// is read from a listed record and never through f, which may therefore be out of date.
bool file_is_open(const veskFILE* f, ulong serial) {
  veskFILE* lists[2] = {files_newest, kept_files_newest};
  for (veskFILE* list : lists)
    for (veskFILE* r = list; r; r = r->prev)
      if (r == f && r->serial == serial) return true;
  return false;
}

veskFILE* file_open(const char* name, const char* mode) {
  if (debugfiles_level) err_printf("I/O: opening file %s (mode %s)\n", name, mode);
  FILE* f = std::fopen(name, mode);
  if (!f) vesk_error(e_MISC, "could not open requested file %s", name);
  return file_new(f, name, 0);
}

// The current input: the newest input record of the main list, else the
// process's standard input.
static void input_reset() {
  for (veskFILE* r = files_newest; r; r = r->prev)
    if (r->kind & FILE_INPUT) {
      in_file = r->file;
      return;
    }
  in_file = stdin;
}

// Unlinks and frees the record; false when closing its handle failed
// (warning 12 first when warn is set, while the name is still there).
static bool close_record(veskFILE* r, bool warn) {
  veskFILE** list = (r->kind & FILE_KEPT) ? &kept_files_newest : &files_newest;
  if (r->next)
    r->next->prev = r->prev;
  else
    *list = r->prev;
  if (r->prev) r->prev->next = r->next;
  // A record with FILE_NOCLOSE leaves its handle open and counts as a success. For the others
  // fclose may still have buffered data to write, so it can fail even when the earlier writes did
  // not.
  const bool ok = (r->kind & FILE_NOCLOSE) || !std::fclose(r->file);
  if (!ok && warn) vesk_warn(e_WARNFILE, "close", r->name);
  if (debugfiles_level) err_printf("I/O: closing file %s (code %d) \n", r->name, (int)r->kind);
  bool was_input = (r->kind & FILE_INPUT) != 0;
  vesk_free(r);
  // This has to wait until the record is unlinked, or input_reset could choose the handle that was
  // just closed.
  if (was_input) input_reset();
  return ok;
}

void file_close(veskFILE* r) { close_record(r, true); }

bool file_close_ok(veskFILE* r) { return close_record(r, false); }

void file_pop_input() {
  veskFILE* r = files_newest;
  while (r && !(r->kind & FILE_INPUT)) r = r->prev;
  if (!r) return;
  // Files opened after this input and still open count as leaks. They are closed first, with a
  // warning each, so the input record is the newest when its turn comes.
  while (files_newest != r) {
    veskFILE* leak = files_newest;
    vesk_warn(e_WARN, "I/O: leaked file descriptor (%d): %s", (int)leak->kind, leak->name);
    file_close(leak);
  }
  file_close(r);
}

void file_close_all(long all) {
  if (all) {
    file_pop_input();
    while (kept_files_newest) file_close(kept_files_newest);
  }
  while (files_newest) file_close(files_newest);
  in_file = stdin;
}

void file_remove(const char* name) {
  if (std::remove(name))
    vesk_warn(e_WARN, "I/O: can't remove file %s", name);
  else if (debugfiles_level)
    err_printf("I/O: removed file %s\n", name);
}

// Output to a command would need a pipe, which this system does not open.
veskFILE* file_open_pipe(const char* cmd) {
  (void)cmd;
  vesk_error(e_ARCH);
}

// ---------------------------------------------------------------------------
// Environment references and the path.

static bool name_char(char c) { return std::isalnum((unsigned char)c) || c == '_'; }

// Takes over s and frees it on every path; the caller owns the result, a new block. With HOME set
// to /u, "$HOME/x" becomes "/u/x". An undefined name is dropped with a warning, and a value is not
// expanded again.
char* expand_env(char* s) {
  scope_exit release([&] { vesk_free(s); });
  str_buffer out = {(char*)vesk_malloc(64), 0, 64};
  bool ok = false;
  scope_exit drop([&] {
    if (!ok) vesk_free(out.text);
  });
  auto append = [&](const char* t, size_t n) {
    if (out.len + n + 1 > out.cap) {
      size_t cap = out.cap;
      while (out.len + n + 1 > cap) cap *= 2;
      out.text = (char*)vesk_realloc(out.text, cap);
      out.cap = cap;
    }
    std::memcpy(out.text + out.len, t, n);
    out.len += n;
  };
  const char* p = s;
  while (*p) {
    // A dollar sign not followed by a letter, digit or underscore stays as it is, including one at
    // the end, where p[1] is the closing zero.
    if (*p != '$' || !name_char(p[1])) {
      append(p++, 1);
      continue;
    }
    const char* q = ++p;
    while (name_char(*q)) q++;
    size_t n = (size_t)(q - p);
    char* var = (char*)vesk_malloc(n + 1);
    scope_exit release_var([&] { vesk_free(var); });
    std::memcpy(var, p, n);
    var[n] = 0;
    const char* val = std::getenv(var);
    if (val)
      append(val, std::strlen(val));
    else
      vesk_warn(e_WARN, "undefined environment variable: %s", var);
    p = q;
  }
  out.text[out.len] = 0;
  ok = true;
  return out.text;
}

static void path_free_dirs(path_rec* p) {
  if (!p->dirs) return;
  for (char** d = p->dirs; *d; d++) vesk_free(*d);
  vesk_free(p->dirs);
  p->dirs = nullptr;
}

// An empty piece would turn "name" into "/name", a file of the root
// directory: it names no directory and is skipped.
void path_split(path_rec* p) {
  path_free_dirs(p);
  const char* t = p->text ? p->text : "";
  // n counts pieces, one more than the semicolons, and so is an upper bound: "a/;;b" has three,
  // but the empty one is skipped and two names are stored. The extra slot holds the null that ends
  // the list.
  long n = 1;
  for (const char* c = t; *c; c++) n += *c == ';';
  char** dirs = (char**)vesk_malloc((size_t)(n + 1) * sizeof(char*));
  long k = 0;
  dirs[0] = nullptr;
  p->dirs = dirs;  // complete at every step, so an error leaves no leak
  const char* c = t;
  for (;;) {
    const char* e = std::strchr(c, ';');
    // Trailing slashes go, because input_open adds its own; the test l > 1 keeps a lone "/".
    size_t l = e ? (size_t)(e - c) : std::strlen(c);
    while (l > 1 && c[l - 1] == '/') l--;
    if (l) {
      char* d = (char*)vesk_malloc(l + 1);
      std::memcpy(d, c, l);
      d[l] = 0;
      char* e = expand_env(d);
      dirs[k++] = e;
      dirs[k] = nullptr;
    }
    if (!e) break;
    c = e + 1;
  }
}

// ---------------------------------------------------------------------------
// Opening an input file.

static FILE* try_open(char* name, char** opened) {
  FILE* f = std::fopen(name, "r");
  if (f) {
    *opened = vesk_strdup(name);
    return f;
  }
  size_t n = std::strlen(name);
  char* alt = (char*)vesk_malloc(n + 4);
  std::memcpy(alt, name, n);
  std::memcpy(alt + n, ".wq", 4);
  f = std::fopen(alt, "r");
  if (f)
    *opened = alt;
  else
    vesk_free(alt);
  return f;
}

static bool has_suffix(const char* s, const char* suf) {
  size_t n = std::strlen(s), m = std::strlen(suf);
  return n >= m && !std::strcmp(s + n - m, suf);
}

veskFILE* input_open(const char* name0) {
  char* name;
  if (!*name0) {
    if (!last_input_name) vesk_error(e_MISC, "You never gave me anything to read!");
    name = vesk_strdup(last_input_name);
  } else
    name = expand_env(vesk_strdup(name0));
  scope_exit release([&] { vesk_free(name); });
  char* opened = nullptr;
  scope_exit release_opened([&] { vesk_free(opened); });
  FILE* f = nullptr;
  if (std::strchr(name, '/') || std::strchr(name, '\\'))
    f = try_open(name, &opened);
  else {
    if (!interp_rec.path.dirs) path_split(&interp_rec.path);
    size_t n = std::strlen(name);
    for (char** d = interp_rec.path.dirs; !f && *d; d++) {
      size_t m = std::strlen(*d);
      char* full = (char*)vesk_malloc(m + n + 2);
      scope_exit release_full([&] { vesk_free(full); });
      std::memcpy(full, *d, m);
      full[m] = '/';
      std::memcpy(full + m + 1, name, n + 1);
      f = try_open(full, &opened);
    }
  }
  if (!f) vesk_error(e_FILEOPEN, "input", name);
  // No record owns f yet, so file_close_all would not find it: it has to be closed before the
  // error is raised.
  if (has_suffix(opened, ".Z") || has_suffix(opened, ".gz")) {
    // decompressing would need a pipe to an external program
    std::fclose(f);
    vesk_error(e_ARCH);
  }
  bool other_input = false;
  // Looked up before file_new adds this file to the same list. The name is remembered for the
  // outermost input alone, so a file read from within another does not change what an empty name
  // opens next.
  for (veskFILE* r = files_newest; r; r = r->prev) other_input |= (r->kind & FILE_INPUT) != 0;
  veskFILE* r = file_new(f, opened, FILE_INPUT);
  if (!other_input) {
    vesk_free(last_input_name);
    last_input_name = vesk_strdup(name);
  }
  in_file = f;
  return r;
}

// ---------------------------------------------------------------------------
// The stream reader.

static char* file_reader(char* buf, int n, void* file) {
  return std::fgets(buf, n, (FILE*)file);
}

void stream_init(stream_reader* s, FILE* f) {
  s->reader = file_reader;
  s->file = f;
  s->line = {(char*)vesk_malloc(1024), 1024, 0};
  s->text = (char*)vesk_malloc(1024);
  s->text[0] = 0;
  s->cap = 1024;
  s->F = {nullptr, s->text, s->text, 0, 0, 0, 0, compatible_level == 3};
}

void stream_free(stream_reader* s) {
  vesk_free(s->line.text);
  vesk_free(s->text);
  s->line.text = s->text = nullptr;
}

// Filters one line after the text kept so far.  The output never exceeds
// the input, so room for the whole line is enough.
static void stream_filter(stream_reader* s, const char* line) {
  // The offset is taken before realloc may move the block; F.out and F.end point into it and are
  // set again afterwards, or they would refer to freed memory.
  size_t used = (size_t)(s->F.end - s->text), n = std::strlen(line);
  if (used + n + 1 > s->cap) {
    size_t cap = s->cap;
    while (used + n + 1 > cap) cap *= 2;
    s->text = (char*)vesk_realloc(s->text, cap);
    s->cap = cap;
    s->F.out = s->text;
    s->F.end = s->text + used;
  }
  s->F.text = line;
  filter_step(&s->F);
}

// Returns 1 with one filtered text in s->text, which may be empty, or 0 at the end of input. If
// the input ends while the filter still asks for more, what was gathered is delivered and the next
// call returns 0.
long stream_next(stream_reader* s) {
  filter_state* F = &s->F;
  char* line = read_line(&s->line, s->reader, s->file);
  if (!line) {
    if (F->in_string) vesk_warn(e_WARN, "run-away string. Closing it");
    if (F->in_comment) vesk_warn(e_WARN, "run-away comment. Closing it");
    F->in_string = F->in_comment = 0;
    return 0;
  }
  // in_comment is left alone here, so a comment may run on from one call to the next, while a
  // string may not.
  F->in_string = 0;
  F->more = 0;
  F->in_braces = 0;
  F->out = F->end = s->text;
  s->text[0] = 0;
  stream_filter(s, line);
  while (F->more) {
    line = read_line(&s->line, s->reader, s->file);
    if (!line) break;
    stream_filter(s, line);
  }
  return 1;
}

// Evaluates the first text that is not empty and reads no further; closing the file is left to the
// caller.
GEN file_eval(FILE* f) {
  stream_reader s;
  stream_init(&s, f);
  scope_exit release([&] { stream_free(&s); });
  while (stream_next(&s))
    if (*s.text) return eval_text(s.text);
  return gnil;
}

// n counts the header word too, so the result has n - 1 components. Those taken from x are shared,
// not copied, and new places get gen_0 so that the vector is valid at once.
GEN vec_lengthen(GEN x, long n) {
  GEN z = alloc_typed((ulong)n, typ(x));
  long l = lg(x) < n ? lg(x) : n;
  for (long i = 1; i < l; i++) z[i] = x[i];
  for (long i = l; i < n; i++) z[i] = (long)gen_0;
  return z;
}

GEN wq_readvec_stream(FILE* f) {
  ulong av = avma;
  stream_reader s;
  stream_init(&s, f);
  scope_exit release([&] { stream_free(&s); });
  long cap = 16, n = 0;
  GEN v = alloc_typed((ulong)cap + 1, t_VEC);
  while (stream_next(&s)) {
    if (!*s.text) continue;
    // cap counts values: the 17th finds n == cap, cap becomes 32 and the new vector has length 33.
    // The outgrown vectors stay on the stack until gerepile_copy clears them away.
    if (n == cap) {
      cap <<= 1;
      if (debug_level) err_printf("wq_readvec_stream: reaching %ld entries\n", cap);
      v = vec_lengthen(v, cap + 1);
    }
    v[++n] = (long)eval_text(s.text);
  }
  if (debug_level) err_printf("wq_readvec_stream: found %ld entries\n", n);
  set_lg(v, (ulong)n + 1);
  return gerepile_copy(av, v);
}

// ---------------------------------------------------------------------------
// readvec: a text file of values, or a binary object file.

GEN readvec(const char* name) {
  veskFILE* r = input_open(name);
  // Closes the file on every way out. After an error that no trap caught, recovery has closed it
  // already, and file_pop_input then finds no input and does nothing.
  scope_exit pop([] { file_pop_input(); });
  FILE* f = r->file;
  int c = std::fgetc(f);
  if (c != EOF) std::ungetc(c, f);
  bool text = c == EOF || std::isalnum(c) || std::ispunct(c) || std::isblank(c) || std::isspace(c);
  return text ? wq_readvec_stream(f) : binary_read(f, r->name);
}

// ---------------------------------------------------------------------------
// History of results.

void history_add(history_ring* h, GEN x) {
  // Result number t sits in slot (t - 1) % size, the formula history_get uses. With size 3 the
  // fifth result goes to slot 1 and pushes out the second. size must not be 0.
  long k = h->total % h->size;
  h->total++;
  if (h->res[k]) bloc_kill_deep(h->res[k]);
  h->res[k] = gtoheap(x);
}

static void history_fail(const char* msg) { vesk_error(e_SYNTAX, msg, (const char*)nullptr, (const char*)nullptr); }

GEN history_get(history_ring* h, long n) {
  // Zero means the latest result and -1 the one before. With total 5 and size 3, 0 becomes 5 and
  // -1 becomes 4; 3 is the oldest number accepted, as 2 <= 5 - 3 is refused.
  if (n <= 0) n += h->total;
  if (n > h->total) history_fail("I can't see into the future");
  if (n <= 0 || n <= h->total - h->size) history_fail("I can't remember before the big bang");
  GEN z = h->res[(n - 1) % h->size];
  if (!z) history_fail("I can't remember before the big bang");
  return z;
}

// ---------------------------------------------------------------------------
// Temporary names.

static const char* tmp_dir() {
  // WQTMPDIR goes before TMPDIR. A variable that is set but names no directory gives a warning and
  // the next is tried. The result may point into the environment, so it must not be freed.
  static const char* const vars[] = {"WQTMPDIR", "TMPDIR"};
  for (const char* v : vars) {
    const char* d = std::getenv(v);
    if (!d) continue;
    struct stat st;
    if (*d && !stat(d, &st) && S_ISDIR(st.st_mode)) return d;
    vesk_warn(e_WARN, "%s is set (%s), but is not a directory", v, d);
  }
  return ".";
}

static char* tmp_compose(const char* dir, const char* prefix, const char* extra) {
  // The prefix is cut to 8 characters: "/tmp" and "plotfiles12" give "/tmp/plotfile.wqa". The 5 in
  // the size below is for ".wqa" with its final zero.
  size_t ld = std::strlen(dir), lp = strnlen(prefix, 8), le = std::strlen(extra);
  bool slash = ld && dir[ld - 1] == '/';
  char* s = (char*)vesk_malloc(ld + 1 + lp + le + 5);
  char* p = s;
  std::memcpy(p, dir, ld);
  p += ld;
  if (!slash) *p++ = '/';
  std::memcpy(p, prefix, lp);
  p += lp;
  std::memcpy(p, extra, le);
  p += le;
  std::memcpy(p, ".wqa", 5);
  return s;
}

char* tmp_name(const char* prefix) { return tmp_compose(tmp_dir(), prefix, ""); }

// The plain name first, then variants; creation is exclusive, so a name
// planted beforehand (a file or a link) is never used.
char* tmp_create(const char* prefix, bool directory) {
  const char* dir = tmp_dir();
  unsigned seed = (unsigned)getpid() * 2654435761u ^ (unsigned)std::time(nullptr);
  for (long attempt = 0; attempt < 100; attempt++) {
    char extra[16] = "";
    if (attempt) std::snprintf(extra, sizeof extra, "-%08x", seed += 0x9e3779b9u * (unsigned)attempt);
    char* s = tmp_compose(dir, prefix, extra);
    int ok;
    if (directory)
      ok = mkdir(s, 0700) == 0;
    else {
      int fd = open(s, O_CREAT | O_EXCL | O_WRONLY, 0600);
      ok = fd >= 0;
      if (ok) close(fd);
    }
    if (ok) return s;
    // errno is saved before a later call can change it. EEXIST alone is worth another name; a
    // missing directory or permission would make the other names fail too.
    int err = errno;
    if (err != EEXIST) {
      scope_exit release([&] { vesk_free(s); });
      vesk_error(e_MISC, "could not create temporary %s %s", directory ? "directory" : "file", s);
    }
    vesk_free(s);
  }
  vesk_error(e_MISC, "could not create a temporary name in %s", dir);
}

}  // namespace vesk
