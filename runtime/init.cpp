// Start-up and shut-down of the library.
#include <cstdio>
#include <cstdlib>

#include "arith/arith.h"
#include "interpreter/interpreter.h"
#include "kernel/kernel.h"
#include "plot/plot.h"
#include "runtime/changevar.h"
#include "runtime/files.h"
#include "runtime/print.h"
#include "runtime/runtime.h"
#include "runtime/settings.h"
#include "transcendental/transcendental.h"

namespace vesk {

long real_prec_words, series_prec, compatible_level;
ulong prime_limit_setting;
char *datadir_name, *psfile_name, *logfile_name;

static void free_setting_texts() {
  vesk_free(datadir_name);
  vesk_free(psfile_name);
  vesk_free(logfile_name);
  datadir_name = psfile_name = logfile_name = nullptr;
}

static void settings_defaults(ulong prime_limit) {
  real_prec_words = 5;
  series_prec = 16;
  compatible_level = 0;
  debug_level = debugmem_level = debugfiles_level = 0;
  free_setting_texts();
  psfile_name = vesk_strdup("vesk.ps");
  logfile_name = vesk_strdup("vesk.log");
  const char* d = std::getenv("WQ_DATA_DIR");
  datadir_name = vesk_strdup(d ? d : "/vesk/data");
  prime_limit_setting = prime_limit;
  interp_rec.prime_limit = prime_limit;
}

// Objects are printed with their variables in the printing order.
static GEN print_in_variable_order(GEN x) { return changevar(x, var_named_pols); }

static void init_steps(ulong size, ulong limit, long flags) {
  if (flags & INIT_SETTINGS) {
    init_interp_record();
    settings_defaults(limit);
    init_sinks(1);
    next_bloc_number = 0;
  }
  trap_clear_all();
  timers_init();
  if (flags & INIT_SIGNALS) install_signals();
  stack_alloc_initial(size);
  prime_diffs = primetab_init(limit);
  constants_make();
  if (kernel_init_hook()) vesk_error(e_MISC, "Cannot initialize kernel");
  consts_reset();
  interp_init();  // variable tables, command tables, the variable x
  vars_natural_order = true;
  print_prepare = print_in_variable_order;
  trap_handlers_free();
  if (debug_level) vesk_warn(e_WARN, "Resetting all traps");
  error_object = nullptr;
  error_context = nullptr;
  recovery_enabled = true;
}

void vesk_init_flags(ulong size, ulong limit, long flags) {
  try {
    init_steps(size, limit, flags);
  } catch (const vesk_exception&) {
    // Start-up can only fail when memory is exhausted.  Without a return
    // point the caller (the entries) hears of it and answers for itself.
    if (!(flags & INIT_RETURN_POINT)) throw;
    std::fputs("  ***   Error in the VESK system. End of program.\n", stderr);
    std::exit(1);
  }
}

void vesk_init(ulong size, ulong limit) { vesk_init_flags(size, limit, INIT_ALL); }

void vesk_close(long flags) {
  if (flags & INIT_SIGNALS) restore_signals();
  interp_close();  // the variables' clones go before the heap
  curve_function_set(nullptr);
  windows_free();
  file_close_all(1);
  vesk_free(last_input_name);
  last_input_name = nullptr;
  heap_release_all();
  primes_close();
  constants_free();
  trap_clear_all();
  trap_handlers_free();
  stack_release();
  free_setting_texts();
  interp_record_free();
  recovery_enabled = false;
}

}  // namespace vesk
