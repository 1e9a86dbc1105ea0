// The typed marshaller: a handler is attached to its command record through
// an adapter made from the handler's own C++ signature, and the record's
// prototype code is checked against that signature when the table is
// compiled.  The interpreter reads the arguments as the code prescribes
// into argument words; the adapter hands each word to the handler as the
// type the handler declares.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "interpreter/interpreter.h"

namespace vesk {

// One argument of a prototype code.  letter is the argument's letter, '='
// for the sign that an assignment form reads between its arguments, 0 for a
// code that breaks off (a default text with no letter after it).
struct code_arg {
  char letter = 0;
  bool optional = false;          // D
  bool star = false;              // s*
  const char* deftext = nullptr;  // D's own default, up to its comma

  // The kind of word the argument produces, 0 for no argument letter:
  // g an object (G, s*, and f, whose long* is the same type), a an object's
  // address (&), l a long (L, n, p, P), e a record (V, S), t a text (E, I,
  // r, s).
  constexpr char kind() const {
    switch (letter) {
      case 'G': case 'f': return 'g';
      case '&': return 'a';
      case 'L': case 'n': case 'p': case 'P': return 'l';
      case 'V': case 'S': return 'e';
      case 'E': case 'I': case 'r': return 't';
      case 's': return star ? 'g' : 't';
      default: return 0;
    }
  }
};

constexpr bool is_code_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads a prototype code: the result letter first, then one argument a
// step.  The marshaller's check, the call and the skipping of a call all
// read codes through it, so that they cannot disagree on what a code says.
struct code_cursor {
  const char* c;
  constexpr explicit code_cursor(const char* code) : c(code) {}

  // 'v' nothing, 'i' or 'l' a machine integer, 'G' an object.
  constexpr char result() {
    if (*c == 'v' || *c == 'i' || *c == 'l') return *c++;
    return 'G';
  }

  // The next argument into *a; false at the end of the code.
  constexpr bool next(code_arg* a) {
    while (*c == ',') c++;
    if (!*c) return false;
    *a = code_arg{};
    if (*c == '=') {
      c++;
      a->letter = '=';
      return true;
    }
    if (*c == 'D') {
      a->optional = true;
      c++;
      if (!is_code_alpha(*c) && *c != '&') {  // a default text up to the next comma
        a->deftext = c;
        while (*c && *c != ',') c++;
        if (!*c) return true;
        c++;
      }
    }
    a->letter = *c;
    if (!*c) return true;
    a->star = *c == 's' && c[1] == '*';
    c += a->star ? 2 : 1;
    return true;
  }
};

namespace marshal_detail {

struct code_shape {
  char result = 'G';  // 'v' none, 'i' or 'l' a machine integer, 'G' an object
  char args[16] = {};
  int count = 0;
  bool ok = true;
};

constexpr code_shape parse_code(const char* code) {
  code_shape s;
  code_cursor cur(code);
  s.result = cur.result();
  code_arg a;
  while (cur.next(&a)) {
    if (a.letter == '=') continue;
    char k = a.kind();
    if (!k || s.count >= 9) {
      s.ok = false;
      return s;
    }
    s.args[s.count++] = k;
  }
  return s;
}

template <class T>
constexpr char type_kind() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, GEN>) return 'g';
  else if constexpr (std::is_same_v<U, GEN*>) return 'a';
  else if constexpr (std::is_same_v<U, entree*>) return 'e';
  else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) return 't';
  else if constexpr (std::is_integral_v<U>) return 'l';
  else return 0;
}

template <class R>
constexpr bool result_fits(char r) {
  if constexpr (std::is_void_v<R>) return r == 'v';
  else if constexpr (std::is_integral_v<R>) return r == 'i' || r == 'l';
  else return r == 'G' && std::is_same_v<R, GEN>;
}

template <class R, class... A>
constexpr bool fits(R (*)(A...), const char* code) {
  code_shape s = parse_code(code);
  if (!s.ok || s.count != (int)sizeof...(A) || !result_fits<R>(s.result)) return false;
  const char kinds[] = {type_kind<A>()..., 0};
  for (int i = 0; i < s.count; i++)
    if (kinds[i] != s.args[i]) return false;
  return true;
}

template <class T>
T slot_get(const arg_slot& a) {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, GEN>) return a.g;
  else if constexpr (std::is_same_v<U, GEN*>) return a.pg;
  else if constexpr (std::is_same_v<U, entree*>) return a.e;
  else if constexpr (std::is_same_v<U, const char*>) return a.s;
  else if constexpr (std::is_same_v<U, char*>) return const_cast<char*>(a.s);
  else return (T)a.l;
}

template <auto F, class R, class... A, std::size_t... I>
GEN invoke(const arg_slot* a, R (*)(A...), std::index_sequence<I...>) {
  if constexpr (std::is_void_v<R>) {
    F(slot_get<A>(a[I])...);
    return gnil;
  } else if constexpr (std::is_integral_v<R>) {
    return int_from_word((long)F(slot_get<A>(a[I])...));
  } else {
    return F(slot_get<A>(a[I])...);
  }
}

template <class R, class... A>
constexpr std::size_t arity(R (*)(A...)) {
  return sizeof...(A);
}

template <auto F>
GEN adapter(const arg_slot* a) {
  return invoke<F>(a, F, std::make_index_sequence<arity(F)>{});
}

}  // namespace marshal_detail

// The adapter of handler F for the prototype code; a code that does not fit
// F's signature stops the compilation.
template <auto F>
consteval cmd_thunk bind_handler(const char* code) {
  if (!marshal_detail::fits(F, code)) throw "the prototype code does not fit the handler";
  return &marshal_detail::adapter<F>;
}

}  // namespace vesk

// A record of a command table: name, valence, handler (or nullptr while the
// handler is not built), help section, prototype code, help text.
#define VESK_CMD(name, valence, fn, menu, code, help) \
  { name, valence, {.call = ::vesk::bind_handler<fn>(code)}, menu, code, help, nullptr, nullptr }
#define VESK_CMD_TODO(name, valence, menu, code, help) \
  { name, valence, {.call = nullptr}, menu, code, help, nullptr, nullptr }
// A special form: no handler, no code.
#define VESK_FORM(name, valence, menu, help) \
  { name, valence, {.call = nullptr}, menu, nullptr, help, nullptr, nullptr }
// A member function: handler only.
#define VESK_MEMBER(name, fn) \
  { name, 0, {.member = fn}, 0, nullptr, nullptr, nullptr, nullptr }
#define VESK_TABLE_END \
  { nullptr, 0, {.call = nullptr}, 0, nullptr, nullptr, nullptr, nullptr }
