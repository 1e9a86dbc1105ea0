// The iteration commands of WQ: loops over ranges, steps, primes, divisors
// and vectors of integers; sums and products; infinite sums and products;
// accelerated sums of alternating and positive series; Dirichlet series from
// Euler products; vectors and matrices built from an expression; the root
// finder.  Each binds its variable for its own duration and evaluates the
// body text once per step.
#pragma once

#include "interpreter/interpreter.h"

namespace vesk {

// An expression to evaluate at many points: the variable bound by the
// command (its value cell already pushed) and the expression's text.
struct expr_at_record {
  entree* ep;
  const char* text;
};
// Sets the variable of the record (a void* to an expr_at_record) to x and
// returns the value of the expression.
GEN eval_expr_at(GEN x, void* record);

// Binds a variable for the scope: the cell pushed on entry is popped on
// every path, an error's included.
struct var_binding {
  entree* ep;
  var_binding(entree* e, GEN x) : ep(e) {
    var_push(ep, x);
    entree_hold(ep);
    loop_binding_depth++;
  }
  ~var_binding() { release(); }
  void release() {
    if (ep) {
      loop_binding_depth--;
      entree_release(ep);
      var_pop(ep);
    }
    ep = nullptr;
  }
  var_binding(const var_binding&) = delete;
  var_binding& operator=(const var_binding&) = delete;
};

// Loops (prototype codes in the comments).
void for0(entree* ep, GEN a, GEN b, const char* seq);             // vV=GGI
void forstep0(entree* ep, GEN a, GEN b, GEN s, const char* seq);      // vV=GGGI
void forprime0(entree* ep, GEN a, GEN b, const char* seq);            // vV=GGI
void fordiv0(GEN n, entree* ep, const char* seq);                     // vGVI
void forvec0(entree* ep, GEN v, const char* seq, long flag);          // vV=GID0,L,

// Sums and products.
GEN sum0(entree* ep, GEN a, GEN b, const char* expr, GEN x);        // V=GGEDG
GEN prod0(entree* ep, GEN a, GEN b, const char* expr, GEN x);      // V=GGEDG
// The older dialect's sum and prod: the start value comes first.
GEN sum_older0(GEN x, entree* ep, GEN a, GEN b, const char* expr);   // GV=GGI
GEN prod_older0(GEN x, entree* ep, GEN a, GEN b, const char* expr);  // GV=GGI
GEN sumdiv0(GEN n, entree* ep, const char* expr);                    // GVE
GEN suminf0(entree* ep, GEN a, const char* expr, long prec);         // V=GEp
GEN prodinf0(entree* ep, GEN a, const char* expr, long flag, long prec);  // V=GED0,L,p
GEN prodeuler0(entree* ep, GEN a, GEN b, const char* expr, long prec);    // V=GGEp
GEN direuler0(entree* ep, GEN a, GEN b, const char* expr, GEN c);    // V=GGEDG
GEN sumalt0(entree* ep, GEN a, const char* expr, long flag, long prec);   // V=GED0,L,p
GEN sumpos0(entree* ep, GEN a, const char* expr, long flag, long prec);   // V=GED0,L,p
GEN polzagier(long n, long m);                                       // LL
GEN solve0(entree* ep, GEN a, GEN b, const char* expr, long prec);  // V=GGEp

// Vectors and matrices from an expression.
GEN vector0(GEN n, entree* ep, const char* expr);                    // GDVDI
GEN vectorv0(GEN n, entree* ep, const char* expr);                   // GDVDI
GEN vectorsmall0(GEN n, entree* ep, const char* expr);               // GDVDI
GEN matrix0(GEN m, GEN n, entree* ep1, entree* ep2, const char* expr);  // GGDVDVDI

}  // namespace vesk
