// The loops of WQ and the commands that build sums, products, vectors and
// matrices over ranges and divisors.
#include "interpreter/loops.h"

#include "arith/arith.h"
#include "generic/generic.h"
#include "interpreter/interpreter_local.h"
#include "kernel/kernel.h"

namespace vesk {

// Evaluates a text under a variable that takes successive values, for its effects in the loops or
// to gather sums, products, vectors and matrices. The for, forstep and forprime loops continue
// from whatever the variable holds after the body, so an assignment there changes their course;
// the other commands advance by a counter, index or vector of their own. Where a command finishes
// by cutting the stack back to its entry mark, it releases the binding first, since the variable
// may still point into the part being cut. eval_expr_at is the callback form, with the variable
// and the text packed in an untyped record.
GEN eval_expr_at(GEN x, void* record) {
  expr_at_record* r = (expr_at_record*)record;
  var_set(r->ep, x);
  return eval_expr_text(r->text);
}

namespace loops_detail {


// All three words are rewritten, so one frame_int can serve a whole loop. The length is fixed at
// 3, which is why u must not be 0: a zero t_INT has no limb.
void frame_int::set(ulong u) {
  w[0] = (long)codeword(t_INT, 3);
  w[1] = (long)(sign_field(1) | 3);
  w[2] = (long)u;
}

void collect_warning(const char* name) {
  if (debugmem_level > 1) vesk_warn(e_WARNMEM, name);
}

// A t_INT of at most one limb.
static bool fits_uword(GEN x) { return lgefint(x) <= 3; }

// Bounds are rounded inward: a = 7/2 and b = 21/2 give A = 4 and B = 10, and the walk stops on 5.
// True does not promise a prime in the range: from 8 to 10 it stands on 11, so the caller must
// still compare w.p with b.
bool prime_loop_init(GEN a, GEN b, prime_range* r) {
  a = gceil(a);
  b = gfloor(b);
  if (typ(a) != t_INT || typ(b) != t_INT) vesk_error(e_TYPE, "prime_loop_init");
  if (sgn(b) < 0) return false;
  if (sgn(a) < 0) a = gen_1;
  // Bounds beyond one limb are an error only if the range is not empty; with a > b the loop simply
  // has nothing to do.
  if (!fits_uword(a) || !fits_uword(b)) {
    if (Z_cmp(a, b) > 0) return false;
    vesk_error(e_PRIMES);
  }
  ulong A = int_to_uword(a), B = int_to_uword(b);
  primelimit_check(B);
  primelimit_check(A ? A : 2);
  r->b = B;
  r->w = prime_walk_start();
  // The walk starts before the first prime, so one step is needed before w.p can be compared with
  // A.
  prime_walk_step(r->w);
  while (r->w.p < A) prime_walk_step(r->w);
  return true;
}

bool prime_range::advance() {
  if (prime_walk_done(w)) return false;
  prime_walk_step(w);
  return true;
}

// The walk only goes forward, so a value below the current prime restarts it from the beginning.
// Standing on 7, a body that sets 3 leads to 5, and one that sets 8 leads to 11.
bool prime_range::move_past(GEN n) {
  if (typ(n) != t_INT) {
    n = gceil(n);
    if (typ(n) != t_INT) vesk_error(e_TYPE, "forprime");
  }
  if (sgn(n) < 0) n = gen_0;
  if (!fits_uword(n)) return false;
  ulong u = int_to_uword(n);
  if (u < w.p) w = prime_walk_start();
  while (w.p <= u) {
    if (prime_walk_done(w)) return false;
    prime_walk_step(w);
  }
  return true;
}

}  // namespace loops_detail

using namespace loops_detail;

// ---------------------------------------------------------------------------
// for, forstep, forprime, fordiv.

void for0(entree* ep, GEN a, GEN b, const char* seq) {
  ulong av = avma;
  b = gdup(b);
  GEN counter = nullptr, x = a;
  // An integer start is copied with room to grow, so that the counter can be incremented in place
  // without touching the caller's a.
  if (typ(a) == t_INT) x = counter = Z_copy_spare(a);
  var_binding bind(ep, x);
  ulong av2 = avma, lim = gc_limit(avma);
  while (gcompare(ep->value.val, b) <= 0) {
    eval_body(seq);
    if (loop_status()) break;
    GEN cur = ep->value.val;
    // The test compares pointers, not values: it holds only if the body left the variable alone.
    // Even an assignment of an equal number takes the generic path below.
    if (counter && cur == counter) {
      counter = Z_incr_inplace(counter);
      var_set(ep, counter);
      continue;
    }
    // the body gave the variable a value of its own (a clone), or the
    // values are not integers: the generic sum with 1
    if (!on_stack(cur)) avma = av2;
    GEN nx = gplus(cur, gen_1);
    if (avma < lim) {
      // Values that are not integers pile up on the stack, as each is needed to form the next; the
      // collection keeps just the newest.
      collect_warning("forvesk");
      nx = gerepile_copy(av2, nx);
    }
    counter = nullptr;
    if (typ(nx) == t_INT) nx = counter = Z_copy_spare(nx);
    var_set(ep, nx);
  }
  bind.release();
  avma = av;
}

void forstep0(entree* ep, GEN a, GEN b, GEN s, const char* seq) {
  ulong av = avma;
  b = gdup(b);
  s = gdup(s);
  long ts = typ(s), ns = 0, dir;
  // A vector of steps is used cyclically, and the sign of its total fixes the direction of the end
  // test. From 1 to 10 with steps [1, 2] the variable takes 1, 2, 4, 5, 7, 8, 10. An empty vector
  // has total 0 and is refused like a zero step.
  if (ts == t_VEC || ts == t_COL) {
    ns = lg(s) - 1;
    GEN total = gen_0;
    for (long i = 1; i <= ns; i++) total = gplus(total, comp(s, i));
    dir = gsigne(total);
  } else
    dir = gsigne(s);
  if (!dir) vesk_error(e_MISC, "step equal to zero in forstep");
  var_binding bind(ep, a);
  ulong av2 = avma, lim = gc_limit(avma);
  long k = 0;
  while (dir > 0 ? gcompare(ep->value.val, b) <= 0 : gcompare(ep->value.val, b) >= 0) {
    eval_body(seq);
    if (loop_status()) break;
    GEN step = s;
    if (ns) {
      step = comp(s, k + 1);
      k = (k + 1) % ns;
    }
    GEN cur = ep->value.val;
    // A value off the stack does not depend on anything after av2, so the space can be reclaimed;
    // a value on the stack must survive until the sum is formed.
    if (!on_stack(cur)) avma = av2;
    GEN nx = gplus(cur, step);
    if (avma < lim) {
      collect_warning("forstep");
      nx = gerepile_copy(av2, nx);
    }
    var_set(ep, nx);
  }
  bind.release();
  avma = av;
}

void forprime0(entree* ep, GEN a, GEN b, const char* seq) {
  ulong av = avma;
  prime_table_holder hold;
  prime_range r;
  if (!prime_loop_init(a, b, &r)) return;
  // The range is now held in machine words within r, so the rounded bounds can go.
  avma = av;
  frame_int cnt;
  cnt.set(r.w.p);
  // Declared after cnt, so the binding is undone before the words it points to leave the frame.
  var_binding bind(ep, cnt.gen());
  while (r.w.p <= r.b) {
    cnt.set(r.w.p);
    var_set(ep, cnt.gen());
    eval_body(seq);
    if (loop_status()) break;
    GEN cur = ep->value.val;
    // The same pointer means the body did not assign the variable, and one step suffices;
    // otherwise the walk is moved to follow the new value.
    if (!(cur == cnt.gen() ? r.advance() : r.move_past(cur))) break;
  }
}

void fordiv0(GEN n, entree* ep, const char* seq) {
  ulong av = avma;
  GEN d = divisors(n);
  long l = lg(d);
  var_binding bind(ep, gen_0);
  for (long i = 1; i < l; i++) {
    // The index i alone drives the loop: a value the body assigns is overwritten by the next
    // divisor.
    var_set(ep, comp(d, i));
    eval_body(seq);
    if (loop_status()) break;
  }
  bind.release();
  avma = av;
}

// ---------------------------------------------------------------------------
// forvec.

namespace {

struct vec_walk {
  long n, flag;
  bool integral;
  GEN lo, hi, x;  // bounds and the working vector, t_VEC of n entries

  // The smallest value lo[j] + k (k >= 0) at least t (flag 1) or above t
  // (flag 2).
  GEN least_above(long j, GEN t) const {
    // Values keep the fractional offset of lo[j]. With lo[j] = 1/2 and t = 5/2, flag 1 gives k = 2
    // and 5/2, while flag 2 gives k = 3 and 7/2.
    GEN m = comp(lo, j);
    GEN d = gminus(t, m);
    GEN k = flag == 1 ? gceil(d) : gplus(gfloor(d), gen_1);
    if (gsigne(k) <= 0) return m;
    return gplus(m, k);
  }

  bool can_raise(long i) const { return gcompare(gplus(comp(x, i), gen_1), comp(hi, i)) <= 0; }

  // The next vector in lexicographic order; false when there is none.
  bool next() {
    // The rightmost entry that can grow is raised by 1 and those after it restart at their least
    // allowed values. With flag 2 and both ranges [1, 3], tightened to [1, 2] and [2, 3], the
    // vectors are [1, 2], [1, 3], [2, 3].
    long i = n;
    while (i >= 1) {
      if (!can_raise(i)) {
        i--;
        continue;
      }
      // The entry's pointer is replaced and the old number left intact, because it may be shared
      // with lo.
      x[i] = (long)gplus(comp(x, i), gen_1);
      bool ok = true;
      for (long j = i + 1; j <= n; j++) {
        GEN v = comp(lo, j);
        if (flag) {
          GEN prev = comp(x, j - 1);
          long c = gcompare(v, prev);
          if (flag == 1 ? c < 0 : c <= 0) v = least_above(j, prev);
          if (gcompare(v, comp(hi, j)) > 0) {
            ok = false;
            break;
          }
        }
        x[j] = (long)v;
      }
      if (ok) return true;
      i--;  // this prefix has no completion, nor has any larger one
    }
    return false;
  }
};

// The rounded difference that tightens a bound must be an integer.
GEN tighten_step(GEN d) {
  if (typ(d) != t_INT) vesk_error(e_TYPE, "forvec");
  return d;
}

}  // namespace

void forvec0(entree* ep, GEN v, const char* seq, long flag) {
  ulong av = avma;
  long tv = typ(v);
  if (tv != t_VEC && tv != t_COL) vesk_error(e_MISC, "not a vector in forvec");
  long n = lg(v) - 1;
  for (long i = 1; i <= n; i++) {
    GEN c = comp(v, i);
    long tc = typ(c);
    if ((tc != t_VEC && tc != t_COL) || lg(c) != 3)
      vesk_error(e_MISC, "not a vector of two-component vectors in forvec");
  }
  vec_walk w;
  w.n = n;
  w.flag = flag;
  w.lo = alloc_typed((ulong)n + 1, t_VEC);
  w.hi = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) {
    w.lo[i] = (long)gdup(comp(comp(v, i), 1));
    w.hi[i] = (long)gdup(comp(comp(v, i), 2));
  }
  if (flag == 1 || flag == 2) {
    // Going left to right, each lower bound is lifted by whole steps until it respects the already
    // lifted one before it. With flag 2 and lower bounds 1, 1 the difference is 0, d is 1 and the
    // second becomes 2.
    for (long i = 2; i <= n; i++) {
      GEN diff = gminus(comp(w.lo, i - 1), comp(w.lo, i));
      GEN d = tighten_step(flag == 1 ? gceil(diff) : gplus(gfloor(diff), gen_1));
      if (gsigne(d) > 0) w.lo[i] = (long)gplus(comp(w.lo, i), d);
    }
  }
  for (long i = 1; i <= n; i++)
    if (gcompare(comp(w.lo, i), comp(w.hi, i)) > 0) {
      avma = av;
      return;
    }
  if (flag == 1 || flag == 2) {
    // x_i is at most (flag 1) or below (flag 2) the bound of x_(i+1): the
    // bound of x_i comes down to the largest value m_i + k that allows, so
    // that values between the bounds' own roundings are not lost
    for (long i = n - 1; i >= 1; i--) {
      GEN diff = gminus(comp(w.hi, i + 1), comp(w.lo, i));
      GEN k = tighten_step(flag == 1 ? gfloor(diff) : gminus(gceil(diff), gen_1));
      GEN top = gplus(comp(w.lo, i), k);
      if (gcompare(top, comp(w.hi, i)) < 0) w.hi[i] = (long)top;
    }
    // Lowering the upper bounds may have emptied a range that passed the first test.
    for (long i = 1; i <= n; i++)
      if (gcompare(comp(w.lo, i), comp(w.hi, i)) > 0) {
        avma = av;
        return;
      }
  } else if (flag)
    vesk_error(e_FLAG, "forvec");
  w.integral = true;
  for (long i = 1; i <= n; i++)
    if (typ(comp(w.lo, i)) != t_INT) w.integral = false;
  // Steps of 1 from integer lower bounds stay integers, so rounding an upper bound down, say 7/2
  // to 3, loses no vector and leaves integers to compare.
  if (w.integral)
    for (long i = 1; i <= n; i++) w.hi[i] = (long)gfloor(comp(w.hi, i));
  w.x = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) w.x[i] = w.lo[i];
  var_binding bind(ep, w.x);
  ulong av2 = avma, lim = gc_limit(avma);
  for (;;) {
    // next() changes w.x in place, so a variable still pointing to it already shows the new
    // entries. Only a variable the body reassigned has to be pointed back.
    if (ep->value.val != w.x) var_set(ep, w.x);
    eval_body(seq);
    if (loop_status()) break;
    // With n = 0 the body runs once, on the empty vector.
    if (!n || !w.next()) break;
    if (avma < lim) {
      collect_warning("forvec");
      // The bounds were allocated before av2 and are untouched, but the working vector moves, so
      // the variable must be set to its new address.
      w.x = gerepile_copy(av2, w.x);
      var_set(ep, w.x);
    }
  }
  bind.release();
  avma = av;
}

// ---------------------------------------------------------------------------
// sum, prod, sumdiv.

static GEN range_fold(entree* ep, GEN a, GEN b, const char* expr, GEN x, bool product) {
  ulong av = avma;
  const char* name = product ? "prod" : "sum";
  if (typ(a) != t_INT) vesk_error(e_MISC, "non integral index in sum");
  if (!x) x = product ? gen_1 : gen_0;
  b = gfloor(b);
  // An empty range gives the starting value: x if supplied, else 0 for a sum and 1 for a product.
  if (gcompare(b, a) < 0) return gerepile_copy(av, gdup(x));
  GEN counter = Z_copy_spare(a);
  var_binding bind(ep, counter);
  ulong av2 = avma, lim = gc_limit(avma);
  GEN acc = x;
  for (;;) {
    // Set again on each pass, so an assignment in the expression cannot alter the range.
    var_set(ep, counter);
    GEN t = eval_expr_text(expr);
    acc = product ? gtimes(acc, t) : gplus(acc, t);
    // Tested after the term is added, so the counter never passes b: from 2 to 9/2 the bound is 4
    // and the terms are those of 2, 3 and 4.
    if (Z_cmp(counter, b) >= 0) break;
    counter = Z_incr_inplace(counter);
    if (avma < lim) {
      collect_warning(name);
      acc = gerepile_copy(av2, acc);
    }
  }
  bind.release();
  return gerepile_copy(av, acc);
}

GEN sum0(entree* ep, GEN a, GEN b, const char* expr, GEN x) {
  return range_fold(ep, a, b, expr, x, false);
}

GEN prod0(entree* ep, GEN a, GEN b, const char* expr, GEN x) {
  return range_fold(ep, a, b, expr, x, true);
}

GEN sum_older0(GEN x, entree* ep, GEN a, GEN b, const char* expr) {
  return range_fold(ep, a, b, expr, x, false);
}

GEN prod_older0(GEN x, entree* ep, GEN a, GEN b, const char* expr) {
  return range_fold(ep, a, b, expr, x, true);
}

GEN sumdiv0(GEN n, entree* ep, const char* expr) {
  ulong av = avma;
  GEN d = divisors(n);
  long l = lg(d);
  var_binding bind(ep, gen_0);
  GEN acc = gen_0;
  for (long i = 1; i < l; i++) {
    var_set(ep, comp(d, i));
    // The text is read as a sequence, whereas sum and prod take a single expression.
    acc = gplus(acc, eval_seq_text(expr));
  }
  bind.release();
  return gerepile_copy(av, acc);
}

// ---------------------------------------------------------------------------
// vector, vectorv, vectorsmall, matrix.

// The count of components: a t_INT of one signed word, not negative.
static long component_count(GEN n, const char* name, const char* negative) {
  if (typ(n) != t_INT) vesk_error(e_TYPE, name);
  long c = int_to_word(n);
  if (c < 0) vesk_error(e_MISC, negative);
  return c;
}

static GEN vector_build(GEN n, entree* ep, const char* expr, long t) {
  long c = component_count(n, "vector", "negative number of components in vector");
  GEN z = alloc_typed((ulong)c + 1, t);
  if (!ep || !expr) {
    for (long i = 1; i <= c; i++) z[i] = t == t_VECSMALL ? 0 : (long)gen_0;
    return z;
  }
  frame_int cnt;
  // The counter must be a valid integer before it is bound, even when c is 0 and the loop does not
  // run.
  cnt.set(1);
  var_binding bind(ep, cnt.gen());
  for (long i = 1; i <= c; i++) {
    cnt.set((ulong)i);
    var_set(ep, cnt.gen());
    GEN y = eval_seq_text(expr);
    if (t == t_VECSMALL) {
      if (typ(y) != t_INT) vesk_error(e_TYPE, "vectorsmall");
      z[i] = int_to_word(y);
      // A t_VECSMALL entry is a plain word, so everything allocated after z can be dropped at
      // once; other vectors point to their components, which must stay.
      avma = (ulong)z;
    } else
      z[i] = (long)y;
  }
  return z;
}

GEN vector0(GEN n, entree* ep, const char* expr) { return vector_build(n, ep, expr, t_VEC); }
GEN vectorv0(GEN n, entree* ep, const char* expr) { return vector_build(n, ep, expr, t_COL); }
GEN vectorsmall0(GEN n, entree* ep, const char* expr) {
  return vector_build(n, ep, expr, t_VECSMALL);
}

GEN matrix0(GEN m, GEN n, entree* ep1, entree* ep2, const char* expr) {
  if (typ(m) != t_INT || typ(n) != t_INT) vesk_error(e_TYPE, "matrix");
  long rows = int_to_word(m), cols = int_to_word(n);
  if (cols < 0) vesk_error(e_MISC, "negative number of columns in matrix");
  if (rows < 0) vesk_error(e_MISC, "negative number of rows in matrix");
  // One variable cannot hold the row and the column index at the same time.
  if (ep1 && ep1 == ep2) vesk_error(e_MISC, "identical index variables in matrix");
  // Without columns the result is the empty matrix, whatever the number of rows.
  if (!cols) return alloc_typed(1, t_MAT);
  if (!ep1 || !ep2 || !expr || !rows) return zero_mat_fresh(rows, cols);
  GEN z = alloc_typed((ulong)cols + 1, t_MAT);
  for (long j = 1; j <= cols; j++) z[j] = (long)alloc_typed((ulong)rows + 1, t_COL);
  frame_int ci, cj;
  ci.set(1);
  cj.set(1);
  var_binding b1(ep1, ci.gen());
  var_binding b2(ep2, cj.gen());
  // Entries are evaluated column by column: for a 2 by 2 matrix the (row, column) order is (1,1),
  // (2,1), (1,2), (2,2), which matters if the expression has side effects.
  for (long j = 1; j <= cols; j++) {
    GEN col = comp(z, j);
    for (long i = 1; i <= rows; i++) {
      ci.set((ulong)i);
      // Both indices are restored for each entry, the column's too, since the expression may have
      // assigned either variable.
      cj.set((ulong)j);
      var_set(ep1, ci.gen());
      var_set(ep2, cj.gen());
      col[i] = (long)eval_seq_text(expr);
    }
  }
  return z;
}

}  // namespace vesk
