// TEMPORARY: the lexicographic order, until the ordering code defines it.
// Weak, so that the real definition takes over as soon as it is linked in.
#include "generic/generic_local.h"

namespace vesk {

long lex(GEN x, GEN y);

static bool lex_vec(long t) { return t == t_VEC || t == t_COL || t == t_MAT; }

__attribute__((weak)) long lex(GEN x, GEN y) {
  const long tx = typ(x), ty = typ(y);
  const bool vx = lex_vec(tx), vy = lex_vec(ty);
  if (!vx && !vy) return gcompare(x, y);
  const long lx = vx ? lg(x) - 1 : 0, ly = vy ? lg(y) - 1 : 0;
  if (vx && vy) {
    if ((tx == t_MAT) == (ty == t_MAT)) {
      const long l = lx < ly ? lx : ly;
      for (long i = 1; i <= l; i++) {
        long c = lex(comp(x, i), comp(y, i));
        if (c) return c;
      }
      return lx < ly ? -1 : lx > ly ? 1 : 0;
    }
    if (tx == t_MAT) {
      if (!ly) return 1;
      if (!lx) return -1;
      long c = lex(comp(x, 1), y);
      return c ? c : 1;
    }
    if (!lx) return -1;
    if (!ly) return 1;
    long c = lex(x, comp(y, 1));
    return c ? c : -1;
  }
  if (vx) {
    if (!lx) return -1;
    long c = lex(comp(x, 1), y);
    return c ? c : 1;
  }
  if (!ly) return 1;
  long c = lex(x, comp(y, 1));
  return c ? c : -1;
}

}  // namespace vesk
