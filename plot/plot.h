// The plotting engine: eighteen drawing windows holding lists of drawing
// objects in device coordinates, the sampling of functions into curves, a
// plot in text characters, the PostScript driver (one page appended to the
// file of the psfile setting per drawing), a screen driver that is a stub
// here, and the layout of framed graphs with ticks, axes and smoothed
// curves.  All drawing memory lives outside the object stack.
#pragma once

#include <cstdio>

#include "runtime/runtime.h"

namespace vesk {

struct entree;

// ---------------------------------------------------------------------------
// Windows and their objects (plot/windows.cpp, plot/clip.cpp).

constexpr long RECT_WINDOWS = 18;

enum : long {
  OBJ_MOVE = 0, OBJ_POINT = 1, OBJ_LINE = 2, OBJ_BOX = 3, OBJ_POINTS = 4,
  OBJ_POLYLINE = 5, OBJ_STRING = 6, OBJ_POINT_TYPE = 7, OBJ_LINE_TYPE = 8,
  OBJ_POINT_SIZE = 9, OBJ_HEAD = 10
};

// Justification of strings, applied when they are output.
enum : long {
  TEXT_LEFT = 0, TEXT_CENTRE = 1, TEXT_RIGHT = 2,
  TEXT_BOTTOM = 0, TEXT_VCENTRE = 4, TEXT_TOP = 8,
  TEXT_HGAP = 16, TEXT_VGAP = 32
};

// One drawing object.  Points and segments use x1, y1 (and x2, y2); point
// sets and polylines own xs and ys of count entries; strings own text of
// count bytes placed at (x1, y1) with flags; attribute cells hold ivalue
// (point and line types) or dvalue (point size).
struct DrawObject {
  DrawObject* next;
  long kind;
  long colour;
  double x1, y1, x2, y2;
  long count;
  double* xs;
  double* ys;
  char* text;
  long flags;
  long ivalue;
  double dvalue;
};

struct RectWindow {
  DrawObject* head;  // null: the window is not initialised
  DrawObject* tail;
  long width, height;
  double cursor_x, cursor_y;  // user coordinates
  double x_scale, y_scale;    // device = user * scale + shift
  double x_shift, y_shift;
  long has_graph;
};

// The table is made on first use, so no operation can meet a missing one.
void windows_init();
void windows_free();
RectWindow* window_get(long ne);  // checks the number, not initialisation
long window_current_colour(long ne);
extern long default_point_type, default_line_type;

void initrect(long ne, long width, long height);
void initrect_sized(long ne, GEN x, GEN y, long relative);
void window_kill(long ne);
GEN window_cursor(long ne);
void window_scale(long ne, GEN x1, GEN x2, GEN y1, GEN y2);
void window_scale_xy(long ne, double x1, double x2, double y1, double y2);
void window_move(long ne, GEN x, GEN y);
void window_move_by(long ne, GEN x, GEN y);
void window_move_xy(long ne, double x, double y, long relative);
void window_point_xy(long ne, double x, double y, long relative);
void window_point(long ne, GEN x, GEN y);
void window_point_by(long ne, GEN x, GEN y);
void window_line_xy(long ne, double x, double y, long relative);
void window_line(long ne, GEN x, GEN y);
void window_line_by(long ne, GEN x, GEN y);
void window_box_xy(long ne, double x, double y, long relative);
void window_box(long ne, GEN x, GEN y);
void window_box_by(long ne, GEN x, GEN y);
void window_points_xy(long ne, const double* xs, const double* ys, long n);
void rectpoints(long ne, GEN X, GEN Y);
void window_polyline_xy(long ne, const double* xs, const double* ys, long n, long closed);
void rectlines(long ne, GEN X, GEN Y, long closed);
void window_string(long ne, const char* text);
void window_string_justified(long ne, const char* text, long flags);
void window_point_type(long ne, long t);
void window_line_type(long ne, long t);
void window_point_size(long ne, GEN s);
void window_colour(long ne, long c);
void window_copy(long src, long dst, long xoff, long yoff);
void window_copy_placed(long src, long dst, GEN x, GEN y, long flags);

// Clips the segment to the rectangle: 0 when nothing remains, else 1, plus
// 2 when the first endpoint was moved and 4 when the second was.
long clip_segment(double xmin, double xmax, double ymin, double ymax,
                  double* x1, double* y1, double* x2, double* y2);
void window_clip(long ne);

// ---------------------------------------------------------------------------
// Curve sampling (plot/sample.cpp).

enum : long {
  PLOT_PARAMETRIC = 1, PLOT_REFINE = 2, PLOT_KEEP_SCALE = 4,
  PLOT_HIDE_X_AXIS = 8, PLOT_HIDE_Y_AXIS = 16, PLOT_HIDE_FRAME = 32,
  PLOT_MARKS = 64, PLOT_MARKS_LINES = 128, PLOT_SMOOTH = 256,
  PLOT_HIDE_X_TICKS = 512, PLOT_HIDE_Y_TICKS = 1024, PLOT_EVEN_TICKS = 2048,
  PLOT_TO_POSTSCRIPT = 0x80000
};

// One axis of one curve; the bounds are kept in record 0 only.
struct CurveRecord {
  double* values;
  long count;  // values stored; in record 0, once complete, the curves
  double x_min, x_max, y_min, y_max;
};
// Functions of x: record 0 the shared abscissas, records 1 to k the
// ordinates.  Parametric: records 2j and 2j + 1 the two axes of curve j.
struct CurveList {
  long records;  // records allocated, all released together
  CurveRecord* rec;
};
void curve_list_free(CurveList* L);

// The function sampled when no expression text is given: x is substituted
// for variable 0.  The engine keeps its own copy; null clears it.
void curve_function_set(GEN f);
GEN curve_function_get();  // a copy on the stack, or null

// Prints a picture of the function in characters through the current sink.
void plot(entree* ep, GEN a, GEN b, const char* text, GEN ymin, GEN ymax, long prec);
CurveList* rectplothin(entree* ep, GEN a, GEN b, const char* text, long prec,
                       long flags, long testpoints);
CurveList* gtodblList(GEN data, long flags);

// ---------------------------------------------------------------------------
// Output (plot/draw.cpp).

struct DeviceGeometry {
  long width, height;
  long hunit, vunit;
  long fwidth, fheight;
};
extern DeviceGeometry screen_geometry;
extern DeviceGeometry postscript_geometry;
DeviceGeometry* postscript_geometry_ready();  // initialised on first use

struct DrawDriver {
  DeviceGeometry* geometry;
  void (*set_colour)(FILE* f, long c);
  void (*point)(FILE* f, long x, long y);
  void (*line)(FILE* f, long x1, long y1, long x2, long y2);
  void (*box)(FILE* f, long x, long y, long w, long h);
  void (*points)(FILE* f, long n, const long* xy);
  void (*lines)(FILE* f, long n, const long* xy);
  void (*string)(FILE* f, long x, long y, const char* text, long len);
};
extern const DrawDriver postscript_driver;

void draw_windows(const DrawDriver* driver, FILE* file, const long* ne, const long* x,
                  const long* y, long n, double xs, double ys);
void postscript_draw(const long* ne, const long* x, const long* y, long n, long scaled);
void postscript_draw_plain(const long* ne, const long* x, const long* y, long n);
void screen_draw(const long* ne, const long* x, const long* y, long n);
void screen_query();
void rectdraw(GEN list, long to_postscript, long relative);
void rectdraw_screen(GEN list);
void rectdraw_postscript(GEN list);
void rectdraw_screen_rel(GEN list, long flag);
void rectdraw_postscript_rel(GEN list, long flag);
GEN plot_sizes(long relative);
GEN plot_sizes_abs();
void window_object_counts(const long* ne, long n, long counts[8][10]);

// ---------------------------------------------------------------------------
// Layout (plot/layout.cpp).

enum : long {
  TICKS_SIDE_PLUS = 1, TICKS_SIDE_MINUS = 2, TICKS_NO_MARGIN = 4, TICKS_EVEN = 8
};

void window_ticks(const DeviceGeometry* G, long ne, double x1, double y1, double x2,
                  double y2, double l1, double l2, long flags);
// Takes ownership of the list, which it releases on every path.
GEN draw_curve_list(long sw, long dw, CurveList* list, long flags, const DeviceGeometry* G);
GEN ploth(entree* ep, GEN a, GEN b, const char* text, long prec, long flags, long testpoints);
GEN postscript_plot(entree* ep, GEN a, GEN b, const char* text, long prec, long flags,
                    long testpoints);
GEN postscript_plot_parametric(entree* ep, GEN a, GEN b, const char* text, long prec,
                               long testpoints);
GEN screen_plot_curves(entree* ep, GEN a, GEN b, const char* text, long prec);
GEN screen_plot_parametric(entree* ep, GEN a, GEN b, const char* text, long prec);
GEN plot_data(GEN X, GEN Y, long flag);
GEN postscript_plot_data(GEN X, GEN Y, long flag);
GEN window_plot_function(long ne, entree* ep, GEN a, GEN b, const char* text, long prec,
                         long flags, long testpoints);
GEN window_plot_data(long ne, GEN data, long flags);

}  // namespace vesk
