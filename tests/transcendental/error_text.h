// The report of an error raised untrapped, to check free-text messages.
#pragma once

#include <string>

#include "runtime/runtime.h"

namespace transc_test {

inline std::string& collected() {
  static std::string s;
  return s;
}
inline void collect_c(char c) { collected() += c; }
inline void collect_s(const char* s) { collected() += s; }
inline void collect_flush() {}

// What the error raised by f prints, or "" when f returns.
template <class F>
std::string error_text(F f) {
  static vesk::out_sink sink = {collect_c, collect_s, collect_flush, nullptr};
  collected().clear();
  vesk::ulong av = vesk::avma;
  vesk::out_sink* saved = vesk::err_sink;
  vesk::err_sink = &sink;
  try {
    f();
  } catch (const vesk::vesk_exception&) {
  }
  vesk::err_sink = saved;
  vesk::avma = av;
  return collected();
}

// Does the report of the error raised by f contain text?
template <class F>
bool error_says(F f, const char* text) {
  return error_text(f).find(text) != std::string::npos;
}

}  // namespace transc_test
