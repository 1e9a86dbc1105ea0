// Output of window lists: the generic walk that places windows on a device,
// the PostScript driver, the screen stub, and the entries that draw a list
// of windows or report sizes and object counts.
#include <cstring>

#include "generic/generic.h"
#include "kernel/real.h"
#include "plot/plot_local.h"
#include "runtime/files.h"

namespace vesk {

using namespace plot_detail;

// Turns lists of window cells into device calls: rectdraw checks a flat list and splits it into
// arrays, postscript_draw opens the file and writes the prologue, and draw_windows feeds the cells
// through a DrawDriver table. Coordinates stay double in the cells and become device integers just
// before a driver function gets them. The two geometry records are shared state and start as
// zeros, so postscript_geometry_ready or screen_query has to run before their sizes are used. The
// screen side has no device: screen_query raises an error and screen_draw does nothing.
DeviceGeometry screen_geometry = {0, 0, 0, 0, 0, 0};
DeviceGeometry postscript_geometry = {0, 0, 0, 0, 0, 0};
static bool postscript_ready = false;

// Fills the record on the first call only, so later calls return the same object with whatever it
// then holds. The driver table points at this record too, and text placement reads it from there.
DeviceGeometry* postscript_geometry_ready() {
  if (!postscript_ready) {
    postscript_geometry = {1060, 760, 5, 5, 6, 15};
    postscript_ready = true;
  }
  return &postscript_geometry;
}

// ---------------------------------------------------------------------------
// The walk.

static long placed(double v, long o, double s) { return device_round((o + v) * s); }

static void draw_string_cell(const DrawDriver* D, FILE* f, const DrawObject* c, long xo,
                             long yo, double xs, double ys) {
  const DeviceGeometry* G = D->geometry;
  // The low two bits give h, the number of half text widths to shift left: 0 starts the text at
  // x1, 1 (also for bits 3) centres it, 2 ends it there.
  long fl = c->flags, h = (fl & 3) == 0 ? 0 : (fl & 3) == 2 ? 2 : 1, v = 0, g = 0;
  if (fl & TEXT_HGAP) g = h == 0 ? G->hunit : -G->hunit;
  // v is kept at twice the real offset so that half a text height stays an integer until the final
  // halving. With fheight 15, vunit 5, the gap flag and vertical bits 4, v is -10 - 14 = -24, so y
  // grows by 12.
  if (fl & TEXT_VGAP) v = (fl & 12) == 0 ? 2 * G->vunit : -2 * G->vunit;
  if ((fl & 12) == 8)
    v -= 2 * (G->fheight - 1);
  else if ((fl & 12) == 4 || (fl & 12) == 12)
    v -= G->fheight - 1;
  // Both halvings are of integers and truncate: the text keeps to whole
  // device units.
  long half_width = c->count * G->fwidth * h / 2, half_v = v / 2;
  D->set_colour(f, c->colour);
  D->string(f, placed(c->x1 + g - half_width, xo, xs), placed(c->y1 - half_v, yo, ys), c->text,
            c->count);
}

// The points of a cell as device integer pairs.
static long* placed_pairs(const DrawObject* c, long xo, long yo, double xs, double ys) {
  // An empty cell gives null, which the PostScript functions never read when the count is 0.
  // Otherwise the caller owns the array and must free it.
  if (!c->count) return nullptr;
  long* xy = (long*)vesk_malloc(2 * (size_t)c->count * sizeof(long));
  for (long k = 0; k < c->count; k++) {
    xy[2 * k] = placed(c->xs[k], xo, xs);
    xy[2 * k + 1] = placed(c->ys[k], yo, ys);
  }
  return xy;
}

static void draw_cell(const DrawDriver* D, FILE* f, const DrawObject* c, long xo, long yo,
                      double xs, double ys) {
  switch (c->kind) {
    case OBJ_POINT:
      D->set_colour(f, c->colour);
      D->point(f, placed(c->x1, xo, xs), placed(c->y1, yo, ys));
      break;
    case OBJ_LINE:
      D->set_colour(f, c->colour);
      D->line(f, placed(c->x1, xo, xs), placed(c->y1, yo, ys), placed(c->x2, xo, xs),
              placed(c->y2, yo, ys));
      break;
    case OBJ_BOX:
      D->set_colour(f, c->colour);
      // The size is rounded from the unrounded difference, not taken between two placed corners,
      // so the far edge can differ by a unit from where x2 or y2 alone would land. The window
      // offset cancels out and is left out.
      D->box(f, placed(c->x1, xo, xs), placed(c->y1, yo, ys),
             device_round((c->x2 - c->x1) * xs), device_round((c->y2 - c->y1) * ys));
      break;
    case OBJ_POINTS:
    case OBJ_POLYLINE: {
      long* xy = placed_pairs(c, xo, yo, xs, ys);
      scope_exit release([&] { vesk_free(xy); });
      D->set_colour(f, c->colour);
      (c->kind == OBJ_POINTS ? D->points : D->lines)(f, c->count, xy);
      break;
    }
    case OBJ_STRING:
      draw_string_cell(D, f, c, xo, yo, xs, ys);
      break;
    default:
      break;
  }
}

void draw_windows(const DrawDriver* D, FILE* f, const long* ne, const long* x, const long* y,
                  long n, double xs, double ys) {
  for (long i = 0; i < n; i++) {
    const RectWindow* w = window_get(ne[i]);
    // Starts at the head cell itself, whereas window_clip starts after it; a head whose kind
    // draw_cell does not list draws nothing.
    for (const DrawObject* c = w->head; c; c = c->next) draw_cell(D, f, c, x[i], y[i], xs, ys);
  }
}

// ---------------------------------------------------------------------------
// The PostScript driver.  Device (x, y) is written as (y, x): the drawing
// lies in landscape on the page.

static void ps_set_colour(FILE*, long) {}  // the output is monochrome

static void ps_point(FILE* f, long x, long y) { std::fprintf(f, "%ld %ld p\n", y, x); }

static void ps_line(FILE* f, long x1, long y1, long x2, long y2) {
  std::fprintf(f, "%ld %ld m %ld %ld l\nstroke\n", y1, x1, y2, x2);
}

// The box is stroked at once: a following point's fill would otherwise
// fill its path into a solid rectangle.
static void ps_box(FILE* f, long x, long y, long w, long h) {
  // w and h are extents, so the far corner is formed here, with the same swap of axes as for
  // points.
  std::fprintf(f, "%ld %ld m %ld %ld l %ld %ld l %ld %ld l closepath\nstroke\n", y, x, y,
               x + w, y + h, x + w, y + h, x);
}

static void ps_points(FILE* f, long n, const long* xy) {
  for (long k = 0; k < n; k++) ps_point(f, xy[2 * k], xy[2 * k + 1]);
}

static void ps_lines(FILE* f, long n, const long* xy) {
  // Must come before the first write, since xy is null for an empty cell.
  if (n <= 0) return;
  std::fprintf(f, "%ld %ld m\n", xy[1], xy[0]);
  for (long k = 1; k < n; k++) std::fprintf(f, "%ld %ld l\n", xy[2 * k + 1], xy[2 * k]);
  std::fputs("stroke\n", f);
}

// The text goes out as a PostScript string, its delimiters and escapes
// escaped, never as a format.
static void ps_string(FILE* f, long x, long y, const char* text, long len) {
  std::fputc('(', f);
  for (long k = 0; k < len; k++) {
    char ch = text[k];
    if (ch == '(' || ch == ')' || ch == '\\') std::fputc('\\', f);
    std::fputc(ch, f);
  }
  // The string stays on the PostScript stack while m takes the two numbers, then show consumes it.
  // The quarter turn makes text run along device x, which is vertical on the page; turning back
  // keeps later coordinates unrotated.
  std::fprintf(f, ") %ld %ld m 90 rotate show -90 rotate\n", y, x);
}

// Holds the address of the geometry, not a copy, so values filled in later are seen here. The
// entries are positional and must follow the member order of DrawDriver.
const DrawDriver postscript_driver = {&postscript_geometry, ps_set_colour, ps_point, ps_line,
                                      ps_box, ps_points, ps_lines, ps_string};

void postscript_draw(const long* ne, const long* x, const long* y, long n, long scaled) {
  const DeviceGeometry* P = postscript_geometry_ready();
  long F = 16;
  double A = 0.65, B = 0.65;
  if (scaled) {
    // Has to precede the divisions, which would otherwise use zero screen sizes. Here it raises an
    // error, so a scaled call ends before the file is opened.
    screen_query();
    // A scales page x, which carries device y, hence the heights; B likewise uses the widths. The
    // font size shrinks as B grows: a width ratio of 2 gives B = 1.3 and F = 8.
    A = 0.65 * ((double)P->height / screen_geometry.height);
    B = 0.65 * ((double)P->width / screen_geometry.width);
    F = (long)(16 / ((double)P->width / screen_geometry.width));
  }
  for (long i = 0; i < n; i++) window_get(ne[i]);  // bad numbers before the file
  const char* name = psfile_name ? psfile_name : "vesk.ps";
  // Append mode keeps earlier pictures; each call adds its own prologue and showpage.
  FILE* h = std::fopen(name, "a");
  if (!h) vesk_error(e_FILEOPEN, "postscript", name);
  file_guard close(file_new(h, name, 0));
  // %g must write a decimal point whatever the user's locale, as PostScript would not read 0,65 as
  // one number.
  c_numeric_scope c_locale;
  std::fprintf(h,
               "%%!\n50 50 translate\n/p {moveto 0 2 rlineto 2 0 rlineto 0 -2 rlineto "
               "closepath fill} def\n/l {lineto} def\n/m {moveto} def\n/Times-Roman findfont "
               "%ld scalefont setfont\n%g %g scale\n",
               F, A, B);
  // The factors are 1.0 because the scale operator in the prologue already does the scaling.
  draw_windows(&postscript_driver, h, ne, x, y, n, 1.0, 1.0);
  std::fputs("stroke showpage\n", h);
  // a picture the device did not take is an error, not a warning: a full
  // disc shows at the flush or at the close
  if (std::fflush(h) || std::ferror(h)) vesk_error(e_MISC, "write failed");
  // The file is taken out of the guard before closing, so it is not closed a second time on exit,
  // and the result of the close can be checked.
  veskFILE* r = close.f;
  close.f = nullptr;
  if (!file_close_ok(r)) vesk_error(e_MISC, "write failed");
}

void postscript_draw_plain(const long* ne, const long* x, const long* y, long n) {
  postscript_draw(ne, x, y, n, 0);
}

// ---------------------------------------------------------------------------
// The screen: this system has none.

void screen_query() { vesk_error(e_MISC, "high resolution graphics disabled"); }

void screen_draw(const long*, const long*, const long*, long) {}

// ---------------------------------------------------------------------------
// Entries.

void rectdraw(GEN list, long to_postscript, long relative) {
  if (typ(list) != t_VEC) vesk_error(e_MISC, "not a vector in rectdraw");
  long len = lg(list) - 1;
  // An empty list returns before any output, so no PostScript file is created.
  if (!len) return;
  if (len % 3) vesk_error(e_MISC, "incorrect number of components in rectdraw");
  // The list is flat triples of window, x, y: six components mean two windows.
  long n = len / 3;
  long* ne = (long*)vesk_malloc(3 * (size_t)n * sizeof(long));
  scope_exit release([&] { vesk_free(ne); });
  // All three arrays share the one block, so the single free of ne releases them together.
  long *xs = ne + n, *ys = ne + 2 * n;
  if (relative) screen_query();
  for (long i = 0; i < n; i++) {
    GEN win = comp(list, 3 * i + 1), x = comp(list, 3 * i + 2), y = comp(list, 3 * i + 3);
    if (typ(win) != t_INT) vesk_error(e_TYPE, "rectdraw");
    if (relative) {
      // Fractions are mapped onto 0 to width - 1, so 1.0 lands on the last column and not one past
      // it.
      xs[i] = device_round(number_to_double(x) * (screen_geometry.width - 1));
      ys[i] = device_round(number_to_double(y) * (screen_geometry.height - 1));
    } else {
      xs[i] = integer_arg(x, "rectdraw");
      ys[i] = integer_arg(y, "rectdraw");
    }
    ne[i] = int_to_word(win);
    // Called only for its check: a bad window number is reported before anything is drawn.
    window_get(ne[i]);
  }
  if (to_postscript)
    postscript_draw(ne, xs, ys, n, relative);
  else
    screen_draw(ne, xs, ys, n);
}

void rectdraw_screen(GEN list) { rectdraw(list, 0, 0); }
void rectdraw_postscript(GEN list) { rectdraw(list, 1, 0); }
void rectdraw_screen_rel(GEN list, long flag) { rectdraw(list, 0, flag); }
void rectdraw_postscript_rel(GEN list, long flag) { rectdraw(list, 1, flag); }

GEN plot_sizes(long relative) {
  screen_query();
  const DeviceGeometry& G = screen_geometry;
  GEN z = alloc_typed(7, t_VEC);
  z[1] = (long)int_from_word(G.width);
  z[2] = (long)int_from_word(G.height);
  // Each unit is paired by index with the extent it is divided by: horizontal ones with the width,
  // vertical ones with the height. In relative form an hunit of 5 on a width of 1000 gives 0.005.
  const long units[4] = {G.hunit, G.vunit, G.fwidth, G.fheight};
  const long sizes[4] = {G.width, G.height, G.width, G.height};
  for (long i = 0; i < 4; i++)
    z[3 + i] = relative ? (long)dbltor((double)units[i] / sizes[i]) : (long)int_from_word(units[i]);
  return z;
}

GEN plot_sizes_abs() { return plot_sizes(0); }

// Totals run over all the listed windows, and a window listed twice counts twice. Row 0 is neither
// cleared nor written, so the caller must not read it as a count.
void window_object_counts(const long* ne, long n, long counts[8][10]) {
  for (long c = 1; c < 8; c++)
    for (long k = 0; k < 10; k++) counts[c][k] = 0;
  for (long i = 0; i < n; i++)
    for (const DrawObject* c = window_get(ne[i])->head; c; c = c->next) {
      // Keeps the row index inside the array and out of row 0.
      if (c->colour < 1 || c->colour > 7) continue;
      switch (c->kind) {
        case OBJ_POINT:
        case OBJ_LINE:
        case OBJ_BOX:
        case OBJ_POLYLINE:
        case OBJ_STRING:
          counts[c->colour][c->kind]++;
          break;
        case OBJ_POINTS:
          // A multi-point cell counts as that many single points, so 5 points add 5 to the
          // OBJ_POINT column; a polyline counts as one object whatever its length.
          counts[c->colour][OBJ_POINT] += c->count;
          break;
        default:
          break;
      }
    }
}

}  // namespace vesk
