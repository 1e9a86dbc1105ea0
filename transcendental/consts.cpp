// The constant caches of the transcendental functions.
#include "transcendental/transcendental.h"

namespace vesk {

GEN pi_cache = nullptr;
GEN log2_cache = nullptr;
GEN euler_cache = nullptr;
GEN bern_cache = nullptr;

void consts_reset() {
  pi_cache = nullptr;
  log2_cache = nullptr;
  euler_cache = nullptr;
  bern_cache = nullptr;
}

}  // namespace vesk
