// What the files of the plotting engine share: conversions of numbers to
// doubles and of doubles to device integers, the C-locale scope of every
// formatted number, and the cells of the window lists.
#pragma once

#include <locale.h>

#include "plot/plot.h"

namespace vesk {
namespace plot_detail {

// A number as a double: a real directly, anything else assigned into a
// real of two mantissa words first (the assignment raises its own errors).
double number_to_double(GEN x);
// A t_INT as a machine word; error 20 naming the operation otherwise.
long integer_arg(GEN x, const char* name);
// The integer part, toward zero, of v + 0.5, held within the range of a
// machine word so that a far-away point keeps its direction.
long device_round(double v);
// The same integer part as a double, without any range limit.
inline double trunc_half(double v) { return __builtin_trunc(v + 0.5); }

// Numbers are written with a decimal point whatever locale the host set.
struct c_numeric_scope {
  locale_t saved;
  c_numeric_scope();
  ~c_numeric_scope();
  c_numeric_scope(const c_numeric_scope&) = delete;
  c_numeric_scope& operator=(const c_numeric_scope&) = delete;
};

// The window, which must be initialised.
RectWindow* window_ready(long ne);
// A fresh cell of the kind in the window's current colour, not linked.
DrawObject* cell_new(long ne, long kind);
void cell_append(RectWindow* w, DrawObject* c);
// Releases a cell with what it owns.
void cell_free(DrawObject* c);
// An array of n doubles (none for n = 0).
double* doubles_new(long n);

// Owns a curve list until it is released: an error in the user's
// expression leaves nothing behind.
struct list_guard {
  CurveList* L;
  explicit list_guard(CurveList* l) : L(l) {}
  ~list_guard() { curve_list_free(L); }
  CurveList* release() {
    CurveList* l = L;
    L = nullptr;
    return l;
  }
  list_guard(const list_guard&) = delete;
  list_guard& operator=(const list_guard&) = delete;
};

// Device position of a user point of the window.
inline double device_x(const RectWindow* w, double x) { return x * w->x_scale + w->x_shift; }
inline double device_y(const RectWindow* w, double y) { return y * w->y_scale + w->y_shift; }
// Whether a device point, rounded as points are drawn, lies in the window.
inline bool rounded_inside(const RectWindow* w, double X, double Y) {
  double rx = trunc_half(X), ry = trunc_half(Y);
  return rx >= 0 && rx <= w->width && ry >= 0 && ry <= w->height;
}

}  // namespace plot_detail
}  // namespace vesk
