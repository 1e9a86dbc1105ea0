// The relations of the class group computation: their cache, the factoring
// of norms over the factor base, and the searches for relations.
#include "classgroup/buch.h"
#include "runtime/runtime.h"

namespace vesk {

long fb_fact_index[FB_FACT_MAX];
long fb_fact_exp[FB_FACT_MAX];

void relation_cache_init(relation_cache*, const factor_base*, long) { vesk_error(e_ARCH, "relation_cache_init"); }
void relation_cache_reserve(relation_cache*, long) { vesk_error(e_ARCH, "relation_cache_reserve"); }
GEN relation_cache_exponents(const relation_cache*, long, long) { vesk_error(e_ARCH, "relation_cache_exponents"); }
void relation_cache_free(relation_cache*) {}
void fb_pass_release(factor_base* F, relation_cache* cache) {
  relation_cache_free(cache);
  power_tables_free(F);
}
long norm_factor(const factor_base*, GEN, GEN, GEN, GEN) { vesk_error(e_ARCH, "norm_factor"); }
long element_factor(const factor_base*, GEN, GEN, GEN) { vesk_error(e_ARCH, "element_factor"); }
long rank_mod_p_add(GEN, GEN, GEN, ulong) { vesk_error(e_ARCH, "rank_mod_p_add"); }
void small_norm(relation_cache*, factor_base*, double, GEN, long, long) { vesk_error(e_ARCH, "small_norm"); }
long random_relation_search(relation_cache*, factor_base*, GEN, GEN, long*) {
  vesk_error(e_ARCH, "random_relation_search");
}
long be_honest(factor_base*, GEN) { vesk_error(e_ARCH, "be_honest"); }

}  // namespace vesk
