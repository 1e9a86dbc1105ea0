// The eighteen drawing windows: their table, their object lists and user
// scales, and every operation that adds or copies objects.
#include <cmath>
#include <algorithm>
#include <cstring>

#include "generic/generic.h"
#include "kernel/real.h"
#include "plot/plot_local.h"

namespace vesk {

using namespace plot_detail;

// Drawing calls are recorded here rather than drawn: a shape, string or attribute becomes a cell
// on its window's linked list, with positions turned into device coordinates by the scale in force
// at that moment. A window needs initrect, which installs a head cell, before window_ready lets
// anything be appended. The scale, move, point, line and box calls taking GEN arguments check the
// window, convert to doubles and go on to the _xy form. The cursor is kept in user units, so a
// change of scale must re-express it. Appending hands a cell to its window, and window_kill frees
// the whole list.
long default_point_type = 0, default_line_type = 0;

static RectWindow** window_table = nullptr;
static long current_colour[RECT_WINDOWS];

// ---------------------------------------------------------------------------
// Shared helpers.

namespace plot_detail {

double number_to_double(GEN x) {
  if (typ(x) == t_REAL) return rtodbl(x);
  // A non-real is assigned into a four-word real on the C stack, so gaffect does the conversion
  // and rtodbl sees just one type.
  long buf[4] = {(long)codeword(t_REAL, 4), (long)expo_field(0), 0, 0};
  gaffect(x, buf);
  return rtodbl(buf);
}

long integer_arg(GEN x, const char* name) {
  if (typ(x) != t_INT) vesk_error(e_TYPE, name);
  return int_to_word(x);
}

long device_round(double v) {
  double t = trunc_half(v);
  // The negated test also catches NaN, which fails every comparison. Clamping comes before the
  // cast because converting an out-of-range double to long is undefined.
  if (!(t > -2147483647.0)) return t != t ? 0 : -2147483647L;  // NaN: 0
  if (t > 2147483647.0) return 2147483647L;
  return (long)t;
}

c_numeric_scope::c_numeric_scope() {
  // The C locale object is created once and kept. If creation fails, saved stays zero and the
  // destructor leaves the thread's locale alone.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  saved = c_locale ? uselocale(c_locale) : (locale_t)0;
}
c_numeric_scope::~c_numeric_scope() {
  if (saved) uselocale(saved);
}

// A window counts as initialised exactly when it has a head cell, so callers may rely on a
// non-null tail as well.
RectWindow* window_ready(long ne) {
  RectWindow* w = window_get(ne);
  if (!w->head) vesk_error(e_MISC, "you must initialize the rectwindow first");
  return w;
}

DrawObject* cell_new(long ne, long kind) {
  DrawObject* c = (DrawObject*)vesk_malloc(sizeof(DrawObject));
  *c = DrawObject{};
  // The struct has just been zeroed, so xs, ys and text are null until filled and cell_free can be
  // called on a half-built cell.
  c->kind = kind;
  // The colour is fixed when the cell is made; a later window_colour does not repaint it.
  c->colour = current_colour[ne];
  return c;
}

// Ownership passes to the window here. The tail must be non-null, which window_ready guarantees
// through the head cell.
void cell_append(RectWindow* w, DrawObject* c) {
  c->next = nullptr;
  w->tail->next = c;
  w->tail = c;
}

void cell_free(DrawObject* c) {
  vesk_free(c->xs);
  vesk_free(c->ys);
  vesk_free(c->text);
  vesk_free(c);
}

double* doubles_new(long n) {
  if (n <= 0) return nullptr;
  // The byte count must fit in 31 bits: 268435455 doubles take 2147483640 bytes and pass, one more
  // takes 2147483648 and is refused.
  if ((unsigned long long)n * sizeof(double) > 0x7fffffffULL) vesk_error(e_MEM);
  return (double*)vesk_malloc((size_t)n * sizeof(double));
}

}  // namespace plot_detail

// ---------------------------------------------------------------------------
// The table.

static void window_reset(RectWindow* w) {
  w->head = w->tail = nullptr;
  w->width = w->height = 0;
  w->cursor_x = w->cursor_y = 0;
  w->x_scale = w->y_scale = 1;
  w->x_shift = w->y_shift = 0;
}

void windows_init() {
  if (window_table) return;
  RectWindow** t = (RectWindow**)vesk_malloc(RECT_WINDOWS * sizeof(RectWindow*));
  long made = 0;
  // If an allocation fails midway, the guard frees the windows made so far and the table. As
  // window_table is set last, a later call starts again from nothing.
  scope_exit undo([&] {
    if (made == RECT_WINDOWS) return;
    for (long i = 0; i < made; i++) vesk_free(t[i]);
    vesk_free(t);
  });
  for (; made < RECT_WINDOWS; made++) {
    t[made] = (RectWindow*)vesk_malloc(sizeof(RectWindow));
    window_reset(t[made]);
    // window_reset leaves has_graph alone, so newly allocated memory needs it cleared separately.
    t[made]->has_graph = 0;
  }
  for (long i = 0; i < RECT_WINDOWS; i++) current_colour[i] = 1;
  window_table = t;
}

void windows_free() {
  if (!window_table) return;
  for (long i = 0; i < RECT_WINDOWS; i++) {
    // window_kill looks its window up through window_table, so the table must stay in place until
    // this loop is over.
    if (window_table[i]->head) window_kill(i);
    vesk_free(window_table[i]);
  }
  vesk_free(window_table);
  window_table = nullptr;
}

RectWindow* window_get(long ne) {
  // The unsigned cast makes negative numbers huge, so one comparison rejects both ends: -1 fails
  // just as 18 does.
  if ((ulong)ne >= (ulong)RECT_WINDOWS)
    vesk_error(e_MISC, "incorrect rectwindow number in graphic function (%ld not in [0, %ld])",
               ne, RECT_WINDOWS - 1);
  windows_init();
  return window_table[ne];
}

long window_current_colour(long ne) {
  // Called for the range check and to create the table, since the colours are zero until
  // windows_init sets them to 1.
  window_get(ne);
  return current_colour[ne];
}

// ---------------------------------------------------------------------------
// Creation and destruction.

void initrect(long ne, long width, long height) {
  if (width < 2 || height < 2) vesk_error(e_MISC, "incorrect dimensions in initrect");
  RectWindow* w = window_get(ne);
  // The new head is allocated before the old contents are killed, so a failed allocation leaves
  // the previous drawing intact.
  DrawObject* head = cell_new(ne, OBJ_HEAD);
  if (w->head) window_kill(ne);
  head->colour = 0;
  w->head = w->tail = head;
  w->width = width;
  w->height = height;
  w->has_graph = 0;
}

void initrect_sized(long ne, GEN x, GEN y, long relative) {
  long w, h;
  if (!relative) {
    w = integer_arg(x, "initrect_sized");
    h = integer_arg(y, "initrect_sized");
    // A zero size means the full screen extent less one, so a screen 800 wide gives 799. The
    // screen is queried only if a size is missing.
    if (!w || !h) {
      screen_query();
      if (!w) w = screen_geometry.width - 1;
      if (!h) h = screen_geometry.height - 1;
    }
  } else {
    double fx = number_to_double(x), fy = number_to_double(y);
    screen_query();
    w = screen_geometry.width - 1;
    h = screen_geometry.height - 1;
    // In relative form the sizes are fractions of the screen extent less one, and a zero fraction
    // keeps all of it.
    if (fx != 0) w = device_round(w * fx);
    if (fy != 0) h = device_round(h * fy);
  }
  initrect(ne, w, h);
}

void window_kill(long ne) {
  RectWindow* w = window_ready(ne);
  for (DrawObject* c = w->head; c;) {
    DrawObject* next = c->next;
    cell_free(c);
    c = next;
  }
  // This clears the head, so window_ready refuses the window until the next initrect; scale, shift
  // and cursor return to their defaults too.
  window_reset(w);
  current_colour[ne] = 1;
}

GEN window_cursor(long ne) {
  RectWindow* w = window_ready(ne);
  // Through reals, so that a cursor far beyond a machine word stays exact.
  return make_vec2(truncr(dbltor(w->cursor_x)), truncr(dbltor(w->cursor_y)));
}

// ---------------------------------------------------------------------------
// Scale and cursor.

void window_scale_xy(long ne, double x1, double x2, double y1, double y2) {
  RectWindow* w = window_ready(ne);
  // The y difference is reversed so that y2 lands on device row 0 and y1 on the bottom. With
  // height 50 and y from 0 to 5, ys is -10 and the shift 50, so y = 0 maps to 50 and y = 5 to 0.
  double xs = w->width / (x2 - x1), ys = w->height / (y1 - y2);
  // An empty or unbounded range would put every point at infinity.
  if (!std::isfinite(xs) || !std::isfinite(ys) || xs == 0 || ys == 0)
    vesk_error(e_MISC, "empty or infinite range in window_scale");
  double xsh = -x1 * xs, ysh = -y2 * ys;
  // The cursor keeps its device position: the old scale takes it to device units and the new one
  // back. At 20 under scale 1 and shift 0, a new scale of 10 with shift 0 makes it 2. This must
  // run before the old scale is overwritten.
  w->cursor_x = (w->cursor_x * w->x_scale + w->x_shift - xsh) / xs;
  w->cursor_y = (w->cursor_y * w->y_scale + w->y_shift - ysh) / ys;
  w->x_scale = xs;
  w->y_scale = ys;
  w->x_shift = xsh;
  w->y_shift = ysh;
}

void window_scale(long ne, GEN x1, GEN x2, GEN y1, GEN y2) {
  // Checked before the arguments are converted, so an uninitialised window is reported ahead of a
  // bad number.
  window_ready(ne);
  window_scale_xy(ne, number_to_double(x1), number_to_double(x2), number_to_double(y1),
                  number_to_double(y2));
}

static void cursor_to(RectWindow* w, double x, double y, long relative) {
  if (relative) {
    w->cursor_x += x;
    w->cursor_y += y;
  } else {
    w->cursor_x = x;
    w->cursor_y = y;
  }
}

// Appends the cell made before the cursor moved, at the cursor's device
// position: the cell is allocated first so that running out of memory
// leaves the window as it was.
static void append_at_cursor(RectWindow* w, DrawObject* c) {
  c->x1 = device_x(w, w->cursor_x);
  c->y1 = device_y(w, w->cursor_y);
  cell_append(w, c);
}

void window_move_xy(long ne, double x, double y, long relative) {
  RectWindow* w = window_ready(ne);
  DrawObject* c = cell_new(ne, OBJ_MOVE);
  cursor_to(w, x, y, relative);
  append_at_cursor(w, c);
}

void window_move(long ne, GEN x, GEN y) {
  window_ready(ne);
  window_move_xy(ne, number_to_double(x), number_to_double(y), 0);
}

void window_move_by(long ne, GEN x, GEN y) {
  window_ready(ne);
  window_move_xy(ne, number_to_double(x), number_to_double(y), 1);
}

// ---------------------------------------------------------------------------
// Points, lines and boxes.

void window_point_xy(long ne, double x, double y, long relative) {
  RectWindow* w = window_ready(ne);
  DrawObject* c = cell_new(ne, OBJ_MOVE);
  cursor_to(w, x, y, relative);
  append_at_cursor(w, c);
  // A point outside the window stays in the list as a plain move, so the cursor's new position is
  // recorded either way.
  if (rounded_inside(w, c->x1, c->y1)) c->kind = OBJ_POINT;
}

void window_point(long ne, GEN x, GEN y) {
  window_ready(ne);
  window_point_xy(ne, number_to_double(x), number_to_double(y), 0);
}

void window_point_by(long ne, GEN x, GEN y) {
  window_ready(ne);
  window_point_xy(ne, number_to_double(x), number_to_double(y), 1);
}

void window_line_xy(long ne, double x, double y, long relative) {
  RectWindow* w = window_ready(ne);
  DrawObject* cell = cell_new(ne, OBJ_LINE);
  // The start must be read before cursor_to moves the cursor to the end of the line.
  double X1 = device_x(w, w->cursor_x), Y1 = device_y(w, w->cursor_y);
  cursor_to(w, x, y, relative);
  double X2 = device_x(w, w->cursor_x), Y2 = device_y(w, w->cursor_y);
  const double W = (double)w->width, H = (double)w->height;
  // Start from the bounding box of the segment cut to the window; the border crossings below can
  // only shrink it.
  double xlo = std::max(std::min(X1, X2), 0.0), xhi = std::min(std::max(X1, X2), W);
  double ylo = std::max(std::min(Y1, Y2), 0.0), yhi = std::min(std::max(Y1, Y2), H);
  // The line is x dy - y dx = c; its crossings with the borders narrow the
  // box in which the visible part lies.
  double dx = X2 - X1, dy = Y2 - Y1, c = X1 * Y2 - Y1 * X2;
  // The sign of the slope tells which border bounds which side: on a rising line the crossing with
  // y = 0 has the smaller x, on a falling one the larger.
  bool rising = dx * dy >= 0;
  if (dy != 0) {
    // With W = H = 100, a line from (-50, 0) to (50, 100) has c = -5000 and meets y = 0 at x = -50
    // and y = H at x = 50, so x stays within 0 to 50. The crossings with x = 0 and x = W are at y
    // = 50 and 150, which leaves y from 50 to 100.
    double at0 = c / dy, atH = (H * dx + c) / dy;
    xlo = std::max(xlo, rising ? at0 : atH);
    xhi = std::min(xhi, rising ? atH : at0);
  }
  if (dx != 0) {
    double at0 = -c / dx, atW = (W * dy - c) / dx;
    ylo = std::max(ylo, rising ? at0 : atW);
    yhi = std::min(yhi, rising ? atW : at0);
  }
  // An empty box means that nothing is visible, and the cell becomes a move. The small factor
  // keeps rounding from discarding horizontal, vertical or border-touching lines, whose box has
  // almost no width or height.
  if (xhi * 1.0000000001 < xlo || yhi * 1.0000000001 < ylo) cell->kind = OBJ_MOVE;
  cell->x1 = xlo;
  cell->x2 = xhi;
  // The smaller x always goes in x1, so a falling line pairs it with the larger y. The direction
  // in which the line was drawn is not kept.
  cell->y1 = rising ? ylo : yhi;
  cell->y2 = rising ? yhi : ylo;
  cell_append(w, cell);
}

void window_line(long ne, GEN x, GEN y) {
  window_ready(ne);
  window_line_xy(ne, number_to_double(x), number_to_double(y), 0);
}

void window_line_by(long ne, GEN x, GEN y) {
  window_ready(ne);
  window_line_xy(ne, number_to_double(x), number_to_double(y), 1);
}

void window_box_xy(long ne, double x, double y, long relative) {
  RectWindow* w = window_ready(ne);
  double X1 = device_x(w, w->cursor_x), Y1 = device_y(w, w->cursor_y);
  // The opposite corner is computed without storing it, so unlike a line a box leaves the cursor
  // where it was.
  double ux = relative ? w->cursor_x + x : x, uy = relative ? w->cursor_y + y : y;
  double X2 = device_x(w, ux), Y2 = device_y(w, uy);
  DrawObject* c = cell_new(ne, OBJ_BOX);
  c->x1 = std::max(std::min(X1, X2), 0.0);
  c->x2 = std::min(std::max(X1, X2), (double)w->width);
  c->y1 = std::max(std::min(Y1, Y2), 0.0);
  c->y2 = std::min(std::max(Y1, Y2), (double)w->height);
  cell_append(w, c);
}

void window_box(long ne, GEN x, GEN y) {
  window_ready(ne);
  window_box_xy(ne, number_to_double(x), number_to_double(y), 0);
}

void window_box_by(long ne, GEN x, GEN y) {
  window_ready(ne);
  window_box_xy(ne, number_to_double(x), number_to_double(y), 1);
}

// ---------------------------------------------------------------------------
// Point sets and polylines.

// A cell of the kind owning two fresh arrays of n doubles; it is released
// by the guard unless linked.
struct cell_guard {
  DrawObject* c;
  explicit cell_guard(DrawObject* d) : c(d) {}
  ~cell_guard() {
    if (c) cell_free(c);
  }
  // Clearing c makes the destructor do nothing, so the caller becomes the sole owner.
  DrawObject* release() {
    DrawObject* d = c;
    c = nullptr;
    return d;
  }
  cell_guard(const cell_guard&) = delete;
  cell_guard& operator=(const cell_guard&) = delete;
};

static DrawObject* array_cell(long ne, long kind, long n) {
  // The guard covers the two allocations that follow: if the second fails, the cell and its first
  // array are freed.
  cell_guard g(cell_new(ne, kind));
  g.c->xs = doubles_new(n);
  g.c->ys = doubles_new(n);
  return g.release();
}

void window_points_xy(long ne, const double* xs, const double* ys, long n) {
  RectWindow* w = window_ready(ne);
  cell_guard g(array_cell(ne, OBJ_POINTS, n));
  long k = 0;
  for (long i = 0; i < n; i++) {
    double X = device_x(w, xs[i]), Y = device_y(w, ys[i]);
    // Points outside are dropped and the rest packed to the front: if the middle one of three is
    // outside, slots 0 and 1 are used and count is 2. The cursor is not moved.
    if (X < 0 || X > w->width || Y < 0 || Y > w->height) continue;
    g.c->xs[k] = X;
    g.c->ys[k] = Y;
    k++;
  }
  g.c->count = k;
  cell_append(w, g.release());
}

void window_polyline_xy(long ne, const double* xs, const double* ys, long n, long closed) {
  RectWindow* w = window_ready(ne);
  if (n < 0) n = 0;
  // A closed polyline repeats its first point at the end, so 3 points take 4 slots. An empty one
  // gets no extra slot, as there is no first point to repeat. Points outside the window are kept.
  long m = closed && n > 0 ? n + 1 : n;
  cell_guard g(array_cell(ne, OBJ_POLYLINE, m));
  for (long i = 0; i < n; i++) {
    g.c->xs[i] = device_x(w, xs[i]);
    g.c->ys[i] = device_y(w, ys[i]);
  }
  if (m > n) {
    g.c->xs[n] = g.c->xs[0];
    g.c->ys[n] = g.c->ys[0];
  }
  g.c->count = m;
  cell_append(w, g.release());
}

static bool is_vector(GEN x) { return typ(x) == t_VEC || typ(x) == t_COL; }

// Two vectors of coordinates converted to doubles and handed to apply; the
// temporary arrays go on every path.
template <class Apply>
static void vector_coords(long ne, GEN X, GEN Y, const char* name, Apply apply) {
  window_ready(ne);
  if (typ(X) == t_MAT || typ(Y) == t_MAT) vesk_error(e_TYPE, name);
  long n = lg(X) - 1;
  if (lg(Y) - 1 != n) vesk_error(e_TYPE, name);
  // Empty vectors add no cell at all.
  if (!n) return;
  double* xs = doubles_new(n);
  scope_exit fx([&] { vesk_free(xs); });
  double* ys = doubles_new(n);
  scope_exit fy([&] { vesk_free(ys); });
  for (long i = 0; i < n; i++) {
    xs[i] = number_to_double(comp(X, i + 1));
    ys[i] = number_to_double(comp(Y, i + 1));
  }
  apply(xs, ys, n);
}

// Two vectors make one point-set cell; scalars fall through to a single point, which does move the
// cursor.
void rectpoints(long ne, GEN X, GEN Y) {
  if (is_vector(X) && is_vector(Y))
    vector_coords(ne, X, Y, "rectpoints",
                  [&](double* xs, double* ys, long n) { window_points_xy(ne, xs, ys, n); });
  else if (typ(X) == t_MAT || typ(Y) == t_MAT)
    vesk_error(e_TYPE, "rectpoints");
  else
    window_point(ne, X, Y);
}

// With scalars this draws one line from the cursor and closed is ignored; with vectors the cursor
// plays no part.
void rectlines(long ne, GEN X, GEN Y, long closed) {
  if (is_vector(X) && is_vector(Y))
    vector_coords(ne, X, Y, "rectlines", [&](double* xs, double* ys, long n) {
      window_polyline_xy(ne, xs, ys, n, closed);
    });
  else if (typ(X) == t_MAT || typ(Y) == t_MAT)
    vesk_error(e_TYPE, "rectlines");
  else
    window_line(ne, X, Y);
}

// ---------------------------------------------------------------------------
// Strings and attributes.

void window_string_justified(long ne, const char* text, long flags) {
  RectWindow* w = window_ready(ne);
  cell_guard g(cell_new(ne, OBJ_STRING));
  g.c->count = (long)std::strlen(text);
  // The cell owns its copy of the text, so the caller's string may go away. The guard releases the
  // cell if the copy fails.
  g.c->text = vesk_strdup(text);
  g.c->x1 = device_x(w, w->cursor_x);
  g.c->y1 = device_y(w, w->cursor_y);
  g.c->flags = flags;
  cell_append(w, g.release());
}

void window_string(long ne, const char* text) { window_string_justified(ne, text, 0); }

// Attributes join the same list as the shapes, which keeps their order relative to them.
static void attribute_cell(long ne, long kind, long iv, double dv) {
  RectWindow* w = window_ready(ne);
  DrawObject* c = cell_new(ne, kind);
  c->ivalue = iv;
  c->dvalue = dv;
  cell_append(w, c);
}

void window_point_type(long ne, long t) {
  if (ne == -1)
    default_point_type = t;
  else
    attribute_cell(ne, OBJ_POINT_TYPE, t, 0);
}

void window_line_type(long ne, long t) {
  if (ne == -1)
    default_line_type = t;
  else
    attribute_cell(ne, OBJ_LINE_TYPE, t, 0);
}

void window_point_size(long ne, GEN s) {
  // Window -1 stands for the defaults in the type setters; there is no default size here, so the
  // call is ignored.
  if (ne == -1) return;
  window_ready(ne);
  attribute_cell(ne, OBJ_POINT_SIZE, 0, number_to_double(s));
}

void window_colour(long ne, long c) {
  // Only the number is checked, so a colour can be chosen before initrect. It survives the first
  // initrect, but re-initialising a window in use resets it to 1 through window_kill.
  window_get(ne);
  if (c < 1 || c > 7) vesk_error(e_MISC, "This is not a valid color");
  current_colour[ne] = c;
}

// ---------------------------------------------------------------------------
// Copies.

static double* doubles_dup(const double* v, long n, double off) {
  double* d = doubles_new(n);
  for (long i = 0; i < n; i++) d[i] = v[i] + off;
  return d;
}

static DrawObject* cell_translated(const DrawObject* s, double dx, double dy) {
  cell_guard g((DrawObject*)vesk_malloc(sizeof(DrawObject)));
  *g.c = *s;
  // The struct copy has just duplicated the source's pointers. They must be cleared before any
  // allocation can fail, or the guard would free arrays the source still owns.
  g.c->xs = g.c->ys = nullptr;
  g.c->text = nullptr;
  if (s->kind == OBJ_POINTS || s->kind == OBJ_POLYLINE) {
    // Only count entries are copied, so slots left over from dropped points are not carried along.
    g.c->xs = doubles_dup(s->xs, s->count, dx);
    g.c->ys = doubles_dup(s->ys, s->count, dy);
  } else if (s->kind >= OBJ_POINT && s->kind <= OBJ_STRING) {
    // Reached for kinds from OBJ_POINT to OBJ_STRING, so the numeric order of the kinds matters.
    // Attribute cells get no offset.
    g.c->x1 += dx;
    g.c->y1 += dy;
    g.c->x2 += dx;
    g.c->y2 += dy;
    if (s->kind == OBJ_STRING) g.c->text = vesk_strdup(s->text);
  }
  return g.release();
}

// Offsets are in device units and the copies are not clipped again to the destination. Its cursor,
// scale and current colour stay as they are.
void window_copy(long src, long dst, long xoff, long yoff) {
  RectWindow* s = window_ready(src);
  RectWindow* d = window_ready(dst);
  // The cells present now, and no more: a window copied onto itself would
  // otherwise meet its own copies.
  const DrawObject* last = s->tail;
  for (const DrawObject* c = s->head;; c = c->next) {
    if (c->kind >= OBJ_POINT && c->kind <= OBJ_POINT_SIZE)
      cell_append(d, cell_translated(c, (double)xoff, (double)yoff));
    // Tested after the copy so that the last cell is included; testing for null instead would
    // never end when src and dst are the same window.
    if (c == last) break;
  }
}

void window_copy_placed(long src, long dst, GEN x, GEN y, long flags) {
  RectWindow* s = window_ready(src);
  RectWindow* d = window_ready(dst);
  long xo, yo;
  // Bit 0 makes x and y fractions of the screen, not of the destination window; the remaining bits
  // pick the corner the offsets are measured from.
  if (flags & 1) {
    double fx = number_to_double(x), fy = number_to_double(y);
    screen_query();
    xo = device_round((screen_geometry.width - 1) * fx);
    yo = device_round((screen_geometry.height - 1) * fy);
  } else {
    xo = integer_arg(x, "window_copy_placed");
    yo = integer_arg(y, "window_copy_placed");
  }
  switch (flags & ~1L) {
    case 2:
      // Measured from the bottom edge: with heights 100 and 30 and an offset of 10, the copy
      // starts at 60 and ends at 90, leaving 10 below it.
      yo = d->height - s->height - yo;
      break;
    case 4:
      yo = d->height - s->height - yo;
      xo = d->width - s->width - xo;
      break;
    case 6:
      xo = d->width - s->width - xo;
      break;
    default:
      break;
  }
  window_copy(src, dst, xo, yo);
}

}  // namespace vesk
