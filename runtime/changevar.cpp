// Renaming the variables of an object (changevar) and the printing order of
// the variables (reorder).
#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "runtime/changevar.h"
#include "runtime/runtime.h"

namespace vesk {

// True while every variable sits at its own number in the printing order.
bool vars_natural_order = true;

static GEN changevar_i(GEN x, GEN y);

// A polynomial or series in variable v evaluated at z = y[v + 1].
static GEN changevar_pol(GEN x, GEN y) {
  long v = varn(x), l = lg(x);
  if (v + 1 >= lg(y)) return gdup(x);
  GEN z = comp(y, v + 1);
  if (l == 2) {  // a zero keeps its kind, in the main variable of z
    long w = gvar(z);
    if (w == NO_VARIABLE) vesk_error(e_TYPE, "changevar");
    GEN r = gdup(x);
    set_varn(r, w);
    return r;
  }
  GEN r = changevar_i(comp(x, l - 1), y);
  for (long i = l - 2; i >= 2; i--) r = gplus(gtimes(r, z), changevar_i(comp(x, i), y));
  if (typ(x) == t_SER) {
    r = gplus(r, bigO_make(z, l - 2));
    if (valp(x)) r = gtimes(r, gpow_word(z, valp(x)));
  }
  return r;
}

static GEN changevar_i(GEN x, GEN y) {
  long t = typ(x);
  if (is_leaf_type(t)) return x;
  switch (t) {
    case t_POLMOD:
      return make_polmod(changevar_i(comp(x, 2), y), changevar_i(comp(x, 1), y));
    case t_RFRAC:
      return gquotient(changevar_i(comp(x, 1), y), changevar_i(comp(x, 2), y));
    case t_POL:
    case t_SER:
      return changevar_pol(x, y);
    default: {
      long l = lg(x), fc = first_comp(t), end = comp_end(x);
      GEN r = alloc_words((ulong)l);
      r[0] = (long)((ulong)x[0] & ~CLONE_BIT);
      for (long i = 1; i < fc; i++) r[i] = x[i];
      for (long i = end; i < l; i++) r[i] = 0;
      for (long i = fc; i < end; i++) r[i] = (long)changevar_i(comp(x, i), y);
      return r;
    }
  }
}

GEN changevar(GEN x, GEN y) {
  if (vars_natural_order && y == var_named_pols) return x;
  if (is_leaf_type(typ(x))) return x;
  if (typ(y) != t_VEC && typ(y) != t_COL) vesk_error(e_TYPE, "changevar");
  ulong av = avma;
  return gerepile_copy(av, changevar_i(x, y));
}

GEN reorder(GEN x) {
  if (!x || lg(x) == 1) return var_named_pols;
  if (typ(x) != t_VEC && typ(x) != t_COL) vesk_error(e_TYPE, "reorder");
  long n = lg(x) - 1, used = named_var_count();
  ulong av = avma;
  GEN vars = alloc_typed((ulong)n + 1, t_VECSMALL), pos = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) {
    long v = gvar(comp(x, i));
    if (v < 0 || v >= used) vesk_error(e_MISC, "variable out of range in reorder");
    for (long j = 1; j < i; j++)
      if (vars[j] == v) vesk_error(e_MISC, "duplicate indeterminates in reorder");
    vars[i] = v;
    pos[i] = var_order[v];
  }
  // the positions increasingly (n is small: insertion)
  for (long i = 2; i <= n; i++)
    for (long j = i; j > 1 && pos[j - 1] > pos[j]; j--) {
      long t = pos[j];
      pos[j] = pos[j - 1];
      pos[j - 1] = t;
    }
  for (long i = 1; i <= n; i++) {
    long v = vars[i], p = pos[i];
    var_order[v] = p;
    var_named_pols[p + 1] = (long)pol_x(v);
  }
  bool natural = true;
  for (long v = 0; v < used && natural; v++) natural = var_order[v] == v;
  vars_natural_order = natural;
  avma = av;
  return var_named_pols;
}

}  // namespace vesk
