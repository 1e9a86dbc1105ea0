// The three entries of the library and the evaluation of one text into the
// host's buffer.
#include <cstdlib>
#include <cstring>

#include "runtime/entries.h"
#include "runtime/runtime.h"
#include "runtime/settings.h"

namespace vesk {

static const char error_header[] = "[VESK error message]:\n  ";
static const long error_header_len = 24;
static_assert(sizeof error_header - 1 == error_header_len);

static long started;
// The result buffer lives as long as the library: taking and zero-filling a
// megabyte for every call would cost more than most evaluations.
static char* result_buffer;

static void ensure_started() {
  if (started != 1) {
    vesk_init(16000000, 100000);
    started = 1;
  }
}

// Puts the stack back at its level before an evaluation (a stack replaced
// during it starts empty), then lets a stack size asked for take effect.
static void end_evaluation(const stack_mark_t& mark) {
  avma = mark.get();
  try {
    apply_pending_stack();
  } catch (const vesk_exception&) {  // reported already; the old size stays
  }
}

// The evaluation runs under a trap that catches every error; on both paths
// the stack goes back to its level at entry, and a stack size asked for by
// the evaluation takes effect.
long vesk_eval_to_text(char* buf, const char* text) {
  if (!*text) {
    buf[0] = 0;
    return 0;
  }
  stack_mark_t mark;
  trap_cell* cell = trap_push(-1);
  long n = 0, err = -1;
  try {
    GEN v = text_evaluator(text);
    out_flush();  // what the text printed goes out before the value's echo
    out_gen_fmt(v, 'e', -1);
    char* s = gen_to_cstr(v);
    trap_pop(cell);
    n = (long)std::strlen(s);
    if (n <= VESK_TEXT_LIMIT) std::memcpy(buf, s, (size_t)n);
    vesk_free(s);
  } catch (const vesk_exception& e) {
    // An error no trap matched (impossible here: the cell catches every
    // number) has been reported and recovered already.
    if (e.cell == cell) recover_after_error();
    err = e.num;
  } catch (...) {  // the standard library's allocation failures
    recover_after_error();
    err = e_MEM;
  }
  trap_clear_all();  // the list is empty between evaluations
  // What an evaluation printed before an error goes out; after a success
  // only the value's echo is pending, and the host decides what to do with
  // it.
  if (err >= 0) out_flush();
  end_evaluation(mark);
  if (err < 0) return n;
  const char* msg = error_messages[err];
  long lm = (long)std::strlen(msg);
  std::memcpy(buf, error_header, error_header_len);
  std::memcpy(buf + error_header_len, msg, (size_t)lm);
  return error_header_len + lm;
}

const char* terminal_input_name;
long terminal_input_line;

// No trap is pushed: an error that no inner trap catches is reported in
// full by the error function, which recovers before it unwinds to here.
// The guards the unwinding runs may put back what recovery had reset, so
// recovery runs once more, as the entries do after a caught error.
char* vesk_eval_terminal(const char* text, const char* name, long line) {
  ensure_started();
  stack_mark_t mark;
  terminal_input_name = name;
  terminal_input_line = line;
  // an interrupt that came while nothing ran has nothing to stop
  pending_interrupts = 0;
  char* s = nullptr;
  bool failed = false;
  try {
    GEN v = text_evaluator(text);
    out_flush();
    // a text with no value (a print, a loop, a definition) shows nothing
    s = v == gnil ? vesk_strdup("") : gen_to_cstr(v);
  } catch (const vesk_exception&) {
    failed = true;
  } catch (...) {  // the standard library's allocation failures
    failed = true;
    try {
      vesk_error(e_MEM);
    } catch (const vesk_exception&) {
    }
  }
  if (failed) {
    recover_after_error();
    trap_clear_all();
    out_flush();
  }
  terminal_input_name = nullptr;
  end_evaluation(mark);
  return s;
}

static void write_units(uint16_t* out, const char* s, long n) {
  unsigned char* o = (unsigned char*)out;  // the low byte of each unit
  for (long i = 0; i < n; i++) o[2 * i] = (unsigned char)s[i];
}

}  // namespace vesk

using namespace vesk;

VESK_ENTRY int start_vesk() noexcept {
  ensure_started();
  return 1;
}

VESK_ENTRY int stop_vesk() noexcept {
  if (started) {
    vesk_close(INIT_ALL);
    started = 0;
  }
  std::free(result_buffer);
  result_buffer = nullptr;
  return 0;
}

VESK_ENTRY int call_vesk(uint16_t* out, const uint16_t* in, uint32_t n) noexcept {
  ensure_started();
  if (n > (uint32_t)VESK_TEXT_LIMIT) {
    write_units(out, "input too long", 14);
    return 14;
  }
  if (!result_buffer) result_buffer = (char*)std::malloc(VESK_TEXT_LIMIT);
  char* buf = result_buffer;
  char* text = (char*)std::malloc((size_t)n + 1);
  if (!buf || !text) {
    std::free(text);
    static const char m[] = "[VESK error message]:\n  not enough memory";
    write_units(out, m, (long)sizeof m - 1);
    return (int)sizeof m - 1;
  }
  for (uint32_t i = 0; i < n; i++) text[i] = (char)(in[i] & 0xff);
  text[n] = 0;
  long count = vesk_eval_to_text(buf, text);
  std::free(text);
  if (count > VESK_TEXT_LIMIT) {
    write_units(out, "result too long", 15);
    return 15;
  }
  write_units(out, buf, count);
  return (int)count;
}
