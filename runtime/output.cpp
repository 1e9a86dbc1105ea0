// Printing one object through the current sink in a given format.
#include "runtime/runtime.h"

namespace vesk {

void out_gen_fmt(GEN x, char letter, long digits) {
  (void)letter;
  (void)digits;
  char* s = gen_to_cstr(x);
  scope_exit release([&] { vesk_free(s); });
  if (typ(x) == t_STR) out_putc('"');
  out_puts(s);
  if (typ(x) == t_STR) out_putc('"');
}

}  // namespace vesk
