// The input filter: drops blanks and comments, keeps strings verbatim,
// removes grouping braces and joins continued lines; and the line reader
// of the file readers.
#include "runtime/runtime.h"
#include <cctype>
#include <cstring>


namespace vesk {

// Strips blanks and comments from text chunk by chunk and reads whole lines of whatever length.
// The filter keeps its output position and its string, comment and brace modes in the
// filter_state, so a construct opened in one chunk is still open at the next call, and the more
// field tells whether another line is wanted.
static bool ident_char(char c) { return std::isalnum((unsigned char)c) || c == '_'; }

char* filter_step(filter_state* F) {
  const char* s = F->text;
  char* t = F->end;
  bool continued = false;
  // A 1 asks for just one further line, so this chunk must earn it again; a 2 is settled at the
  // end.
  if (F->more == 1) F->more = 0;
  while (*s) {
    char c = *s;
    if (F->in_string) {
      *t++ = c;
      s++;
      // The escaped character is copied along with its backslash, so \" does not end the string.
      if (c == '\\' && *s)
        *t++ = *s++;
      else if (c == '"')
        F->in_string = 0;
      continue;
    }
    if (F->in_comment == 1) {
      if (c == '*' && s[1] == '/') {
        F->in_comment = 0;
        s += 2;
      } else
        s++;
      continue;
    }
    if (F->in_comment == 2) {
      if (c == '\n') F->in_comment = 0;
      s++;
      continue;
    }
    if (c == '\\' && s[1] == '\\') {
      F->in_comment = 2;
      s += 2;
      continue;
    }
    if (c == '/' && s[1] == '*') {
      F->in_comment = 1;
      s += 2;
      continue;
    }
    if (std::isspace((unsigned char)c)) {
      s++;
      continue;
    }
    switch (c) {
      case '"':
        F->in_string = 1;
        *t++ = c;
        s++;
        break;
      case ':':
        *t++ = c;
        s++;
        // "x:int=3" becomes "x:=3"; a blank after the colon stops the skip at once, so "x: int"
        // keeps its name.
        if (compatible_level == 0)  // a type annotation after the colon
          while (ident_char(*s)) s++;
        break;
      case '{':
        if (F->in_braces) {
          // t is local, so the output position is stored before the error leaves the function.
          F->end = t;
          vesk_error(e_IMPL, "embedded braces (in parser)");
        }
        F->in_braces = 1;
        F->more = 2;
        s++;
        break;
      case '}':
        if (!F->in_braces) {
          F->end = t;
          vesk_error(e_MISC, "unexpected closing brace");
        }
        F->in_braces = 0;
        s++;
        break;
      case '\\': {
        bool help = t > F->out && t[-1] == '?';
        if (!s[1]) {  // at the very end: the next line continues this one
          s++;
          if (help)
            *t++ = c;
          else {
            if (F->more == 0) F->more = 1;
            continued = true;
          }
          break;
        }
        const char* nl = s[1] == '\r' && s[2] == '\n' ? s + 2 : s[1] == '\n' ? s + 1 : nullptr;
        if (!nl) {
          *t++ = c;
          s++;
          break;
        }
        if (help) {  // the backslash stays, only a carriage return goes
          *t++ = c;
          s = s[1] == '\r' ? s + 2 : s + 1;
          break;
        }
        // Text after the break is joined on the spot: "1+", backslash, line feed, "2" gives "1+2".
        s = nl + 1;
        if (!*s) {
          if (F->more == 0) F->more = 1;
          continued = true;
        }
        break;
      }
      default:
        *t++ = F->lower ? (char)std::tolower((unsigned char)c) : c;
        s++;
    }
  }
  if (F->in_comment == 2) F->in_comment = 0;  // the end of the text ends it
  if (F->in_comment == 1) {
    if (F->more == 0) F->more = 1;
  } else if (!continued && t > F->out) {
    if (t[-1] == '=')
      F->more = 2;  // a definition continues on the next line
    else if (!F->in_braces)
      F->more = 0;
  }
  *t = 0;
  F->text = s;
  F->end = t;
  return F->out;
}

char* filter_text(const char* s, int lower) {
  // The length of s suffices, as each character read yields at most one written.
  char* out = (char*)vesk_malloc(std::strlen(s) + 1);
  bool ok = false;
  scope_exit release([&] {
    if (!ok) vesk_free(out);
  });
  filter_state F = {s, out, out, 0, 0, 0, 0, lower};
  filter_step(&F);
  ok = true;
  return out;
}

char* read_line(line_buffer* b, line_reader_fn reader, void* file) {
  size_t pos = b->start;
  bool any = false;
  for (;;) {
    // The capacity must not start at 0, since doubling would never raise it.
    while (b->capacity - pos < 512) {
      b->text = (char*)vesk_realloc(b->text, b->capacity * 2);
      b->capacity *= 2;
    }
    size_t room = b->capacity - pos;
    if (!reader(b->text + pos, (int)room, file)) break;
    any = true;
    size_t n = std::strlen(b->text + pos);
    pos += n;
    // A chunk that fills the room without a line feed, such as 511 characters in 512, is only part
    // of the line, so reading goes on.
    if (n + 1 < room || (n && b->text[pos - 1] == '\n')) break;
  }
  if (!any) return nullptr;
  b->text[pos] = 0;
  return b->text + b->start;
}

}  // namespace vesk
