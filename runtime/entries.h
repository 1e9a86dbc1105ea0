// The library's interface for hosts: the three entries that libvesk_xl.so
// exports, the only names a host may call.
//
// They use the callee-pops convention (stdcall).  A declaration written by
// hand without it still links, and then every call leaves the caller's
// stack off by the size of the arguments; so the definition and every
// caller take the declarations from here.
//
// start_vesk() starts the library (once) and returns 1 (0 when start-up
// finds not enough memory; call_vesk then answers with that error and tries
// again at the next call); stop_vesk() releases
// everything and returns 0; call_vesk(out, in, n) evaluates the n 16-bit
// units of in (their low bytes, up to the first zero) and writes the result
// text into the low bytes of out, which must hold 1,000,000 units, returning
// the number written.  None of them lets an error escape.
#pragma once

#include <stdint.h>

#define VESK_ENTRY __attribute__((visibility("default"), stdcall))

#ifdef __cplusplus
extern "C" {
VESK_ENTRY int start_vesk() noexcept;
VESK_ENTRY int stop_vesk() noexcept;
VESK_ENTRY int call_vesk(uint16_t* out, const uint16_t* in, uint32_t n) noexcept;
}
#else
VESK_ENTRY int start_vesk(void);
VESK_ENTRY int stop_vesk(void);
VESK_ENTRY int call_vesk(uint16_t* out, const uint16_t* in, uint32_t n);
#endif
