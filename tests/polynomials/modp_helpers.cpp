/*
 * Builds integer polynomials from decimal texts, constant first, and trims leading zeros so that
 * an empty or all-zero list gives the zero polynomial.
 */
#include "tests/polynomials/modp_helpers.h"

#include "kernel/int.h"

namespace modptest {

GEN zx_from_strs(const std::vector<const char*>& c, long v) {
  using namespace vesk;
  long l = (long)c.size() + 2;
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = (long)varn_field(v);
  for (size_t i = 0; i < c.size(); i++) z[i + 2] = (long)int_from_str(c[i]);
  while (l > 2 && sgn(comp(z, l - 1)) == 0) l--;
  set_lg(z, (ulong)l);
  if (l > 2) set_sgn(z, 1);
  return z;
}

}  // namespace modptest
