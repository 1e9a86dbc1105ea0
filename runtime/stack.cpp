// The object stack itself: its allocation, its replacement and auxiliary
// stacks.
#include <cstdlib>

#include "runtime/runtime.h"

namespace vesk {

// Sizes are bytes, cut to a multiple of the 4-byte word with a floor of 1024: 1030 gives 1028,
// 1000 gives 1024.
static ulong round_stack_size(ulong n) {
  n &= ~3UL;
  return n < 1024 ? 1024 : n;
}

long stack_generation;

static void stack_set(void* p, ulong size) {
  stack_generation++;
  bot = (ulong)p;
  // Allocation moves avma down from top, so avma equal to top means an empty stack.
  top = avma = bot + size;
  stack_mark = 0;
}

void stack_alloc_initial(ulong size) {
  size = round_stack_size(size);
  void* p = std::malloc(size);
  if (!p) vesk_error(e_MEM);
  stack_set(p, size);
}

void stack_release() {
  std::free((void*)bot);
  bot = top = avma = 0;
}

ulong stack_realloc(ulong n) {
  ulong old = top - bot;
  if (!n) {
    n = 2 * old;
    vesk_warn(e_WARN, "doubling stack size; new stack = %lu (%.3f Mbytes)", n,
              (double)n / 1048576.0);
  }
  n = round_stack_size(n);
  std::free((void*)bot);
  // With the bounds cleared, an error thrown below leaves no pointer to the freed block, and
  // stack_release then frees null.
  bot = top = avma = 0;
  void* p = std::malloc(n);
  if (!p) {
    if (!old) vesk_error(e_MEM);
    vesk_warn(e_WARN, "not enough memory, new stack %lu", old);
    n = old;
    // halve until an allocation succeeds; the floor is the smallest stack
    while (!(p = std::malloc(n))) {
      if (n <= 1024) vesk_error(e_MEM);
      // The floor gets its own try before the error: 1500 halves to 750, which rounds up to 1024.
      n = round_stack_size(n >> 1);
    }
  }
  stack_set(p, n);
  return n;
}

aux_stack* stack_switch(aux_stack* rec, long n) {
  if (!rec) {
    rec = (aux_stack*)vesk_malloc(sizeof(aux_stack) + (size_t)n * sizeof(long));
    rec->end = (ulong)(rec->words + n);
    return rec;
  }
  // Here n is only a flag, nonzero to enter and zero to return; the capacity was fixed when rec
  // was created.
  if (n) {
    rec->saved_bot = bot;
    rec->saved_top = top;
    rec->saved_avma = avma;
    rec->saved_mark = stack_mark;
    bot = (ulong)rec->words;
    top = avma = rec->end;
    stack_mark = -1;
  } else {
    bot = rec->saved_bot;
    top = rec->saved_top;
    avma = rec->saved_avma;
    stack_mark = rec->saved_mark;
  }
  return rec;
}

}  // namespace vesk
