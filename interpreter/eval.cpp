// Evaluation of whole texts.
#include "interpreter/interpreter.h"
#include "runtime/runtime.h"

namespace vesk {

GEN eval_filtered(const char* text) {
  (void)text;
  error_context = "eval";
  vesk_error(e_ARCH);
}

GEN (*text_evaluator)(const char* text) = eval_filtered;

}  // namespace vesk
