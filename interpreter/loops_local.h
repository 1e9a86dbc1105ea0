// What the files of the loop commands share: the value-cell guard, the
// counter held in a command's frame, the prime walk over a range, and the
// collection limit.
#pragma once

#include "arith/arith.h"
#include "interpreter/interpreter.h"

namespace vesk {
namespace loops_detail {

// Binds a variable for the scope: the cell pushed on entry is popped on
// every path, an error's included.
struct var_binding {
  entree* ep;
  var_binding(entree* e, GEN x) : ep(e) { var_push(ep, x); }
  ~var_binding() { release(); }
  void release() {
    if (ep) var_pop(ep);
    ep = nullptr;
  }
  var_binding(const var_binding&) = delete;
  var_binding& operator=(const var_binding&) = delete;
};

// A positive one-limb integer held in the command's own frame and changed
// in place at each step.  Whatever the body keeps of it is a copy: the
// interpreter copies every value that is not on the stack.
struct frame_int {
  long w[3];
  void set(ulong u);  // u > 0
  GEN gen() { return w; }
};

// Warning 17 for a collection, when debugmem asks for it.
void collect_warning(const char* name);


// The primes of a range: the walk stands on the current prime, b is the
// last value admitted.
struct prime_range {
  prime_walk w;
  ulong b;
  bool advance();        // to the next prime; false at the end of the table
  bool move_past(GEN n); // to the first prime above n (a value the body set)
};
// Sets up the walk from the first prime >= a; false when no prime can be
// in the range.
bool prime_loop_init(GEN a, GEN b, prime_range* r);

}  // namespace loops_detail
}  // namespace vesk
