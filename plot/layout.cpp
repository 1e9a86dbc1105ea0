// Finished graphs: tick marks, the frame with its four bound labels, the
// axes through the origin, curves as polylines, marks or chains of cubic
// pieces, and the entries of the function and data plots.
#include <cmath>
#include <algorithm>
#include <cstring>

#include "generic/generic.h"
#include "generic/perm.h"
#include "kernel/real.h"
#include "plot/plot_local.h"

namespace vesk {

using namespace plot_detail;

// ---------------------------------------------------------------------------
// Ticks.

// The step of the scale: 1, 2 or 5 times a power of ten, the smallest at
// least minstep that puts at most n ticks between lo and hi.  False when
// none does; otherwise the first and the number of ticks and the period of
// the long ones.
static const long TICKS_MAX = 10000;

static bool tick_step(double lo, double hi, double span, double minstep, long* n,
                      double* step_out, double* first, long* period) {
  static const double multiplier[3] = {2, 2.5, 2};
  double step = std::pow(10.0, std::floor(std::log10(minstep)));
  // a span below the doubles' range (denormal) or beyond it gives a step
  // of 0 or infinity, which the walk would never leave; otherwise the
  // step passes 2.5 span within a few dozen turns, a thousand cap them
  if (!(step > 0) || !std::isfinite(step) || !std::isfinite(span)) return false;
  for (long i = 0; step < 2.5 * span && i < 1000; i++) {
    if (step >= minstep) {
      double a = std::ceil(lo / step), b = std::floor(hi / step);
      if (a <= b && b - a + 1 <= *n) {
        *n = (long)(b - a + 1);
        *period = i % 3 == 2 ? 2 : 5;
        *step_out = step;
        *first = a;
        return true;
      }
    }
    step *= multiplier[i % 3];
  }
  return false;
}

void window_ticks(const DeviceGeometry* G, long ne, double x1, double y1, double x2, double y2,
                  double l1, double l2, long flags) {
  RectWindow* w = window_ready(ne);
  if (G->hunit <= 0 || G->vunit <= 0) return;  // a geometry without units has no ticks
  double X1 = trunc_half(device_x(w, x1)), Y1 = trunc_half(device_y(w, y1));
  double X2 = trunc_half(device_x(w, x2)), Y2 = trunc_half(device_y(w, y2));
  double dx = std::fabs(X2 - X1), dy = std::fabs(Y2 - Y1), dmax = std::max(dx, dy);
  double ux = std::floor(dx / G->hunit), uy = std::floor(dy / G->vunit);
  double len = std::trunc(std::sqrt(ux * ux + uy * uy));
  // A segment of 10^9 device units would carry 2.5 10^8 ticks: no device
  // shows more than a few thousand, so their number is capped (a longer
  // segment gets a coarser scale); an infinite or undefined length none.
  double count = std::trunc((len + 2.5) * 0.25);
  if (!(count >= 1)) return;
  long n = count > (double)TICKS_MAX ? TICKS_MAX : (long)count;
  double lo = std::min(l1, l2), hi = std::max(l1, l2), span = hi - lo;
  double minstep = span / (n + 1);
  if (!(flags & TICKS_NO_MARGIN)) {  // two device units free at each end
    lo += 2 * span / dmax;
    hi -= 2 * span / dmax;
  }
  double step, a;
  long period;
  if (!tick_step(lo, hi, span, minstep, &n, &step, &a, &period)) return;
  double nx = std::trunc(uy * G->hunit / len), ny = std::trunc(ux * G->vunit / len);
  if (Y2 <= Y1) nx = -nx;
  if (X2 <= X1) ny = -ny;
  double t0 = (a * step - l1) / (l2 - l1), dt = step / (l2 - l1);
  for (long k = 0; k < n; k++) {
    double t = t0 + k * dt;
    double X = device_x(w, x1 + t * (x2 - x1)), Y = device_y(w, y1 + t * (y2 - y1));
    double f = 1;
    if (!(flags & TICKS_EVEN) && std::fmod(a + k, (double)period) == 0)
      f = G->hunit <= 1 ? 2 : 1.5;
    DrawObject* c = cell_new(ne, OBJ_LINE);
    c->x1 = (flags & TICKS_SIDE_PLUS) ? X + nx * f : X;
    c->y1 = (flags & TICKS_SIDE_PLUS) ? Y - ny * f : Y;
    c->x2 = (flags & TICKS_SIDE_MINUS) ? X - nx * f : X;
    c->y2 = (flags & TICKS_SIDE_MINUS) ? Y + ny * f : Y;
    cell_append(w, c);
  }
}

// ---------------------------------------------------------------------------
// The layout.

static GEN draw_curve_list_owned(long sw, long dw, list_guard& g, long flags,
                                 const DeviceGeometry* G);

GEN draw_curve_list(long sw, long dw, CurveList* list, long flags, const DeviceGeometry* G) {
  list_guard g(list);
  if (!list) return alloc_typed(1, t_VEC);
  return draw_curve_list_owned(sw, dw, g, flags, G);
}

// Each bound a tenth of itself apart from the other (0.1 around 0), so
// that a flat range still fills the window.
static void widen(double& lo, double& hi) {
  if (hi - lo >= 1e-9) return;
  double d = std::fabs(lo) / 10;
  if (d == 0) d = 0.1;
  lo -= d;
  hi += d;
}

static void draw_labels(long sw, const DeviceGeometry* G, const double* b) {
  char label[4][32];
  {
    c_numeric_scope c_locale;
    const double v[4] = {b[3], b[2], b[0], b[1]};  // y_max, y_min, x_min, x_max
    for (long i = 0; i < 4; i++) std::snprintf(label[i], sizeof label[i], "%.5g", v[i]);
  }
  const double left = 10.0 * G->fwidth, bottom = G->height - G->vunit - G->fheight + 1;
  window_line_type(sw, -2);
  window_colour(sw, 1);
  window_move_xy(sw, left, 0, 0);
  window_string_justified(sw, label[0], TEXT_RIGHT | TEXT_TOP | TEXT_HGAP);
  window_move_xy(sw, left, bottom, 0);
  window_string_justified(sw, label[1], TEXT_RIGHT | TEXT_HGAP | TEXT_VGAP);
  window_string_justified(sw, label[2], TEXT_TOP);
  window_move_xy(sw, G->width - G->hunit, bottom, 0);
  window_string_justified(sw, label[3], TEXT_RIGHT | TEXT_TOP);
}

static void draw_frame(long dw, const DeviceGeometry* G, const double* b, long flags) {
  if (!G) {
    screen_query();
    G = &screen_geometry;
  }
  const double xmin = b[0], xmax = b[1], ymin = b[2], ymax = b[3];
  window_line_type(dw, -2);
  window_colour(dw, 1);
  window_move_xy(dw, xmin, ymin, 0);
  window_box_xy(dw, xmax, ymax, 0);
  long tf = TICKS_SIDE_PLUS | ((flags & PLOT_EVEN_TICKS) ? (long)TICKS_EVEN : 0L);
  // Round the frame so that every tick points inside.
  if (!(flags & PLOT_HIDE_X_TICKS)) {
    window_ticks(G, dw, xmin, ymin, xmax, ymin, xmin, xmax, tf);
    window_ticks(G, dw, xmax, ymax, xmin, ymax, xmax, xmin, tf);
  }
  if (!(flags & PLOT_HIDE_Y_TICKS)) {
    window_ticks(G, dw, xmax, ymin, xmax, ymax, ymin, ymax, tf);
    window_ticks(G, dw, xmin, ymax, xmin, ymin, ymax, ymin, tf);
  }
}

static void draw_axes(long dw, const double* b, long flags) {
  const double xmin = b[0], xmax = b[1], ymin = b[2], ymax = b[3];
  if (!(flags & PLOT_HIDE_Y_AXIS) && xmin <= 0 && 0 <= xmax) {
    window_line_type(dw, -1);
    window_colour(dw, 2);
    window_move_xy(dw, 0, ymin, 0);
    window_line_xy(dw, 0, ymax, 0);
  }
  if (!(flags & PLOT_HIDE_X_AXIS) && ymin <= 0 && 0 <= ymax) {
    window_line_type(dw, -1);
    window_colour(dw, 2);
    window_move_xy(dw, xmin, 0, 0);
    window_line_xy(dw, xmax, 0, 0);
  }
}

static bool equal_abscissas(const double* X) {
  for (long p = 0; p < 4; p++)
    for (long q = p + 1; q < 4; q++)
      if (X[p] == X[q]) return true;
  return false;
}

static GEN reals_of(const double* v, long n) {
  GEN z = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 0; i < n; i++) z[i + 1] = (long)dbltor(v[i]);
  return z;
}

// Curve i as cubic pieces through each run of four points, joined end to
// end: [P1, P3], [P3, P4], ..., [Pn-2, Pn].
static void draw_smooth(long dw, const double* X, const double* Y, long n, long i, long flags) {
  if (n < 4) vesk_error(e_MISC, "Too few points (%ld) for spline plot", n);
  const ulong av = avma;
  const long saved_line_type = default_line_type;
  scope_exit restore([&] {
    default_line_type = saved_line_type;
    avma = av;
  });
  default_line_type += i;
  const bool parametric = (flags & PLOT_PARAMETRIC) != 0;
  const long piece_flags = PLOT_REFINE | PLOT_KEEP_SCALE | PLOT_HIDE_X_AXIS | PLOT_HIDE_Y_AXIS |
                           PLOT_HIDE_FRAME | (flags & PLOT_PARAMETRIC);
  for (long j = 0; j + 4 <= n; j++) {
    const ulong av2 = avma;
    const bool first = j == 0, last = j + 4 == n;
    GEN a, b;
    if (!parametric) {
      // Two equal abscissas leave no cubic through the four points.
      if (equal_abscissas(X + j)) continue;
      GEN xa = reals_of(X + j, 4), ya = reals_of(Y + j, 4);
      curve_function_set(polint_neville(xa, ya, pol_x(0), 4, nullptr));
      a = comp(xa, first ? 1 : 2);
      b = comp(xa, last ? 4 : 3);
    } else {
      GEN px = polint_neville(nullptr, reals_of(X + j, 4), pol_x(0), 4, nullptr);
      GEN py = polint_neville(nullptr, reals_of(Y + j, 4), pol_x(0), 4, nullptr);
      curve_function_set(make_vec2(px, py));
      a = int_from_word(first ? 1 : 2);
      b = int_from_word(last ? 4 : 3);
    }
    CurveList* piece = rectplothin(nullptr, a, b, nullptr, 4, piece_flags, 2);
    draw_curve_list(0, dw, piece, piece_flags, nullptr);
    avma = av2;
  }
}

static void draw_curves(long dw, const CurveList* L, long flags) {
  const bool parametric = (flags & PLOT_PARAMETRIC) != 0;
  for (long i = 0; i < L->rec[0].count; i++) {
    const CurveRecord& RX = L->rec[parametric ? 2 * i : 0];
    const CurveRecord& RY = L->rec[parametric ? 2 * i + 1 : i + 1];
    const long n = RY.count;
    window_colour(dw, i % 2 ? 5 : 4);
    if (flags & (PLOT_MARKS | PLOT_MARKS_LINES)) {
      window_line_type(dw, default_point_type + i);
      window_point_type(dw, default_point_type + i);
      window_points_xy(dw, RX.values, RY.values, n);
      if (!(flags & PLOT_MARKS_LINES)) continue;
    }
    if (flags & PLOT_SMOOTH)
      draw_smooth(dw, RX.values, RY.values, n, i, flags);
    else {
      window_line_type(dw, default_line_type + i);
      window_polyline_xy(dw, RX.values, RY.values, n, 0);
    }
  }
}

static GEN draw_curve_list_owned(long sw, long dw, list_guard& g, long flags,
                                 const DeviceGeometry* G) {
  const CurveRecord& B = g.L->rec[0];
  double b[4] = {B.x_min, B.x_max, B.y_min, B.y_max};
  widen(b[0], b[1]);
  widen(b[2], b[3]);
  if (G) {
    initrect(sw, G->width - 1, G->height - 1);
    if (dw != sw)
      initrect(dw, G->width - 10 * G->fwidth - G->hunit,
               G->height - 2 * G->vunit - G->fheight + 1);
    draw_labels(sw, G, b);
  }
  window_ready(dw)->has_graph = 1;
  if (!(flags & PLOT_KEEP_SCALE)) window_scale_xy(dw, b[0], b[1], b[2], b[3]);
  if (!(flags & PLOT_HIDE_FRAME)) draw_frame(dw, G, b, flags);
  draw_axes(dw, b, flags);
  draw_curves(dw, g.L, flags);
  curve_list_free(g.release());
  if (G) {
    const long ne[2] = {sw, dw}, x[2] = {0, 10 * G->fwidth}, y[2] = {0, G->vunit - 1};
    if (flags & PLOT_TO_POSTSCRIPT)
      postscript_draw(ne, x, y, 2, 0);
    else
      screen_draw(ne, x, y, 2);
    window_kill(dw);
    if (sw != dw) window_kill(sw);
  }
  return make_vec4(dbltor(b[0]), dbltor(b[1]), dbltor(b[2]), dbltor(b[3]));
}

// ---------------------------------------------------------------------------
// Entries.

// The device of a plot: PostScript under PLOT_TO_POSTSCRIPT, else the
// screen, whose geometry is asked for first.
static const DeviceGeometry* plot_device(long flags) {
  if (flags & PLOT_TO_POSTSCRIPT) return postscript_geometry_ready();
  screen_query();
  return &screen_geometry;
}

GEN ploth(entree* ep, GEN a, GEN b, const char* text, long prec, long flags, long testpoints) {
  const DeviceGeometry* G = plot_device(flags);
  return draw_curve_list(16, 17, rectplothin(ep, a, b, text, prec, flags, testpoints), flags, G);
}

GEN postscript_plot(entree* ep, GEN a, GEN b, const char* text, long prec, long flags,
                    long testpoints) {
  return ploth(ep, a, b, text, prec, flags | PLOT_TO_POSTSCRIPT, testpoints);
}

GEN postscript_plot_parametric(entree* ep, GEN a, GEN b, const char* text, long prec,
                               long testpoints) {
  return ploth(ep, a, b, text, prec, PLOT_PARAMETRIC | PLOT_TO_POSTSCRIPT, testpoints);
}

GEN screen_plot_curves(entree* ep, GEN a, GEN b, const char* text, long prec) {
  return ploth(ep, a, b, text, prec, 0, 0);
}

GEN screen_plot_parametric(entree* ep, GEN a, GEN b, const char* text, long prec) {
  return ploth(ep, a, b, text, prec, PLOT_PARAMETRIC, 0);
}

static GEN data_plot(GEN X, GEN Y, long flags) {
  list_guard g(gtodblList(make_vec2(X, Y), PLOT_PARAMETRIC));
  if (!g.L) return alloc_typed(1, t_VEC);
  flags |= PLOT_PARAMETRIC;
  const DeviceGeometry* G = plot_device(flags);
  return draw_curve_list(16, 17, g.release(), flags, G);
}

GEN plot_data(GEN X, GEN Y, long flag) {
  return data_plot(X, Y, flag == 0 ? (long)PLOT_MARKS : flag == 1 || flag < 0 ? 0L : flag);
}

GEN postscript_plot_data(GEN X, GEN Y, long flag) {
  return data_plot(X, Y, (flag == 0 ? (long)PLOT_MARKS : 0L) | PLOT_TO_POSTSCRIPT);
}

GEN window_plot_function(long ne, entree* ep, GEN a, GEN b, const char* text, long prec,
                         long flags, long testpoints) {
  return draw_curve_list(0, ne, rectplothin(ep, a, b, text, prec, flags, testpoints), flags,
                         nullptr);
}

GEN window_plot_data(long ne, GEN data, long flags) {
  return draw_curve_list(0, ne, gtodblList(data, flags), flags, nullptr);
}

}  // namespace vesk
