// The commands that steer evaluation: return, next, break, allocatemem,
// and the evaluating form of trap.
#include <cstring>

#include "interpreter/interpreter_local.h"

namespace vesk {

GEN return0(GEN x) {
  if (P.ret) {
    bloc_kill_deep(P.ret);
    P.ret = nullptr;
  }
  if (x && x != gnil) P.ret = gtoheap(x);
  P.brk = BR_RETURN;
  return nullptr;
}

GEN next0(long n) {
  if (n < 1) syntax_error_at_pos("positive integer expected");
  if (n == 1) P.brk = BR_NEXT;
  else {
    P.brk = BR_MULTINEXT;
    P.brk_count = n - 1;
  }
  return gnil;
}

GEN break0(long n) {
  if (n < 1) syntax_error_at_pos("positive integer expected");
  P.brk = BR_BREAK;
  P.brk_count = n;
  return gnil;
}

void allocatemem0(long n) {
  // refused before the old stack goes, which the loop still reads
  if (loop_binding_depth > 0) syntax_error_at_pos("can't allow allocatemem() in loops");
  stack_realloc((ulong)n);
  P.brk = BR_ALLOCMEM;
}

// Evaluates the sequence at p where it stands in the call's text; a break
// it raises is left for the enclosing loop.
static GEN eval_here(const char* p) {
  const char* saved_pos = P.pos;
  scope_exit back([&] { P.pos = saved_pos; });
  P.pos = p;
  return seq();
}

// The extent of the sequence at p, as a text of its own.
static char* sequence_text(const char* p) {
  const char* saved_pos = P.pos;
  scope_exit back([&] { P.pos = saved_pos; });
  P.pos = p;
  skipseq();
  long n = P.pos - p;
  char* t = (char*)vesk_malloc((size_t)n + 1);
  std::memcpy(t, p, (size_t)n);
  t[n] = 0;
  return t;
}

GEN trap0(const char* keyword, const char* rec, const char* seq_text) {
  long n = trap_keyword(keyword);
  if (n == -2) vesk_error(e_IMPL, "this trap keyword");
  if (rec && seq_text) {
    ulong av = avma;
    bool caught = false;
    GEN r = with_trap(
        n, [&]() -> GEN { return eval_here(seq_text); },
        [&]() -> GEN {
          caught = true;
          error_context = nullptr;
          avma = av;
          return nullptr;
        });
    if (caught) r = eval_here(rec);
    if (!r && !P.brk) r = gnil;
    return r;
  }
  // a default handler for the number: recorded, consulted by nothing
  long slot = n < 0 ? e_ALL : n;
  vesk_free(trap_handlers[slot]);
  trap_handlers[slot] = nullptr;
  const char* text = seq_text ? seq_text : rec;
  if (!text) {
    trap_handlers[slot] = vesk_strdup("");
    return gnil;
  }
  char* t = sequence_text(text);
  if (!*t || !std::strcmp(t, "\"\""))
    vesk_free(t);
  else
    trap_handlers[slot] = t;
  return gnil;
}

}  // namespace vesk
