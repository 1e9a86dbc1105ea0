// Sampling a function of one real variable: the picture in characters, the
// curve lists of the layout (with recursive refinement where the curve
// bends), and the conversion of given coordinate vectors into curve lists.
#include <cmath>
#include <cstring>
#include <algorithm>
#include <utility>

#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "kernel/real.h"
#include "plot/plot_local.h"

namespace vesk {

using namespace plot_detail;

// ---------------------------------------------------------------------------
// The curve function, kept as an image outside the stack and the heap so
// that it outlives every collection and every release of the clones.

static image_t* curve_image = nullptr;

// The new image is made before the old one is released, so an error while making it leaves the
// earlier function in place.
void curve_function_set(GEN f) {
  image_t* im = f ? image_make(f, 0) : nullptr;
  vesk_free(curve_image);
  curve_image = im;
}

GEN curve_function_get() {
  if (!curve_image) return nullptr;
  // An image is a header followed by n words, which gives the size to copy. The copy is needed
  // because image_restore consumes what it is given, while curve_image must remain for later
  // samplings.
  size_t bytes = offsetof(image_t, words) + (size_t)curve_image->n * sizeof(long);
  image_t* copy = (image_t*)vesk_malloc(bytes);
  std::memcpy(copy, curve_image, bytes);
  return image_restore(copy);  // releases the copy
}

// ---------------------------------------------------------------------------
// Curve lists.

void curve_list_free(CurveList* L) {
  // A guard whose list has been released still calls this from its destructor, with null.
  if (!L) return;
  for (long i = 0; i < L->records; i++) vesk_free(L->rec[i].values);
  vesk_free(L->rec);
  vesk_free(L);
}

namespace {

CurveList* curve_list_new(long records, long cap) {
  CurveList* L = (CurveList*)vesk_malloc(sizeof(CurveList));
  // The count stays 0 until the table is allocated and zeroed. If an allocation raises an error
  // before that, the guard frees what exists without walking uninitialised records; after it,
  // arrays not yet made are null.
  L->records = 0;
  L->rec = nullptr;
  list_guard g(L);
  L->rec = (CurveRecord*)vesk_malloc((size_t)records * sizeof(CurveRecord));
  for (long i = 0; i < records; i++) L->rec[i] = CurveRecord{};
  L->records = records;
  for (long i = 0; i < records; i++) L->rec[i].values = doubles_new(cap);
  return g.release();
}

// The function to sample: an expression in the variable ep, or the curve
// function.  The variable's cell is pushed for the sampler's lifetime.
struct sampler {
  entree* ep;
  const char* text;
  GEN f;
  // ep stays null when there is no text, which tells the destructor whether a push must be undone.
  // Both errors come before var_push because a constructor that throws never runs its destructor.
  // Since f is on the object stack, a loop must save the avma it resets to after the sampler is
  // built.
  sampler(entree* e, const char* t, GEN x) : ep(t ? e : nullptr), text(t), f(nullptr) {
    if (!text) {
      f = curve_function_get();
      if (!f) vesk_error(e_MISC, "no function to plot");
    } else if (!ep)
      vesk_error(e_MISC, "no variable for the plotted expression");
    if (ep) var_push(ep, x);
  }
  ~sampler() {
    if (ep) var_pop(ep);
  }
  // The value is left on the stack, so callers store it in a cell or a double before they reset
  // avma.
  GEN at(GEN x) {
    if (!text) return subst(f, 0, x);
    var_set(ep, x);
    return eval_expr_text(text);
  }
  sampler(const sampler&) = delete;
  sampler& operator=(const sampler&) = delete;
};

GEN real_of(long words, GEN x) {
  GEN z = alloc_real_inline((ulong)words);
  z[1] = (long)expo_field(0);
  // gaffect assigns into an existing object, so the length chosen for z decides the precision
  // kept.
  gaffect(x, z);
  return z;
}
GEN real_small(GEN x) { return real_of(3, x); }  // one mantissa word

bool is_vector(GEN x) { return typ(x) == t_VEC || typ(x) == t_COL; }

// Appends to the records xr and yr, taking the point into the bounds.
struct curve_filler {
  CurveList* L;
  long cap;
  void push(long r, double v) {
    CurveRecord& R = L->rec[r];
    // count is both the number stored and the next free index, so it may not take its final
    // meaning in record 0 until sampling ends.
    if (R.count >= cap) vesk_error(e_BUG, "rectplothin");
    R.values[R.count++] = v;
  }
  void take_x(double v) {
    CurveRecord& B = L->rec[0];
    B.x_min = std::min(B.x_min, v);
    B.x_max = std::max(B.x_max, v);
  }
  void take_y(double v) {
    CurveRecord& B = L->rec[0];
    B.y_min = std::min(B.y_min, v);
    B.y_max = std::max(B.y_max, v);
  }
  // Serves the refined sampling of a single curve, for which records 0 and 1 are the two axes in
  // both layouts.
  void point(GEN x, GEN y) {
    double dx = rtodbl(x), dy = rtodbl(y);
    push(0, dx);
    push(1, dy);
    take_x(dx);
    take_y(dy);
  }
};

// A parametric value of two entries, else the sampler's consistency error.
GEN pair_value(GEN v) {
  if (!is_vector(v) || lg(v) != 3) vesk_error(e_MISC, "inconsistent data in rectplothin");
  return v;
}

// Adds the points strictly between two known ones, in order, and leaves the endpoints to the
// caller. Halving stops at depth 10, so one interval gains at most 2^10 - 1 = 1023 points.
void refine_curve(curve_filler& F, sampler& S, GEN xl, GEN yl, GEN xr, GEN yr, long depth) {
  if (depth == 10) return;
  const ulong av = avma;
  const CurveRecord& B = F.L->rec[0];
  // The range is that of the points taken so far, so the same bend counts for less as the curve's
  // bounds grow.
  double range = B.y_max - B.y_min;
  GEN xm = gmul2n(gplus(xl, xr), -1);
  GEN ym = real_small(S.at(xm));
  // The sum compares the middle value with the chord, as twice their distance. With yl = 1, yr =
  // 2, ym = 1.502 and a range of 10 it gives 0.004 / 10 = 0.0004, and the midpoint is dropped.
  // While the range is 0 the test is skipped, so a constant function is halved down to the full
  // depth.
  if (range != 0 && std::fabs(rtodbl(yl) + rtodbl(yr) - 2 * rtodbl(ym)) / range < 0.001) {
    avma = av;
    return;
  }
  // Left half, midpoint, right half: this order keeps the stored points in sequence for the
  // polyline. The inner calls reset avma only to its value at their own entry, so xm and ym
  // survive them.
  refine_curve(F, S, xl, yl, xm, ym, depth + 1);
  F.point(xm, ym);
  refine_curve(F, S, xm, ym, xr, yr, depth + 1);
  avma = av;
}

void refine_parametric(curve_filler& F, sampler& S, GEN tl, GEN xl, GEN yl, GEN tr, GEN xr,
                       GEN yr, long depth) {
  if (depth == 10) return;
  const ulong av = avma;
  const CurveRecord& B = F.L->rec[0];
  double xrange = B.x_max - B.x_min, yrange = B.y_max - B.y_min;
  GEN tm = gmul2n(gplus(tl, tr), -1);
  GEN v = pair_value(S.at(tm));
  GEN xm = real_small(comp(v, 1)), ym = real_small(comp(v, 2));
  // Both coordinates must be close to their chords; if either range is still 0 the halving goes
  // on.
  if (xrange != 0 && yrange != 0 &&
      std::fabs(rtodbl(xl) + rtodbl(xr) - 2 * rtodbl(xm)) / xrange < 0.001 &&
      std::fabs(rtodbl(yl) + rtodbl(yr) - 2 * rtodbl(ym)) / yrange < 0.001) {
    avma = av;
    return;
  }
  refine_parametric(F, S, tl, xl, yl, tm, xm, ym, depth + 1);
  F.point(xm, ym);
  refine_parametric(F, S, tm, xm, ym, tr, xr, yr, depth + 1);
  avma = av;
}

// The refined sampling of one curve over testpoints - 1 intervals; v is the
// value at a.
void sample_refined(curve_filler& F, sampler& S, GEN a, GEN dx, GEN v, long testpoints,
                    long prec, bool parametric) {
  const ulong av = avma;
  if (!parametric) {
    // These four cells are allocated once, below av2, and overwritten in place, so each turn can
    // drop its temporaries and still carry the right end over as the next left end.
    GEN xl = real_small(a), yl = real_small(v), xr = real_small(a), yr = real_small(v);
    const ulong av2 = avma;
    for (long i = 0; i < testpoints - 1; i++) {
      gaffect(gplus(xl, dx), xr);
      gaffect(S.at(xr), yr);
      F.point(xl, yl);
      refine_curve(F, S, xl, yl, xr, yr, 0);
      gaffect(xr, xl);
      gaffect(yr, yl);
      avma = av2;
    }
    // Each interval stores its left end and inner points, so the last right end is added here.
    F.point(xr, yr);
  } else {
    // The parameter keeps the full precision prec, while the coordinates need just one mantissa
    // word.
    GEN tl = real_of(prec, a), tr = real_of(prec, a);
    GEN xl = real_small(comp(v, 1)), yl = real_small(comp(v, 2));
    GEN xr = real_small(comp(v, 1)), yr = real_small(comp(v, 2));
    const ulong av2 = avma;
    for (long i = 0; i < testpoints - 1; i++) {
      if (i) {
        gaffect(tr, tl);
        gaffect(xr, xl);
        gaffect(yr, yl);
      }
      gaffect(gplus(tl, dx), tr);
      GEN w = pair_value(S.at(tr));
      gaffect(comp(w, 1), xr);
      gaffect(comp(w, 2), yr);
      F.point(xl, yl);
      refine_parametric(F, S, tl, xl, yl, tr, xr, yr, 0);
      avma = av2;
    }
    F.point(xr, yr);
  }
  avma = av;
}

// One plain sample at x of the k curves laid out by the first value.
void sample_plain(curve_filler& F, GEN x, GEN v, long i, bool vector, bool parametric, long n) {
  CurveList* L = F.L;
  if (!vector) {
    // Abscissas are stored by index without touching the count of record 0. Their bounds need no
    // update because they were set from the interval's ends.
    L->rec[0].values[i] = rtodbl(x);
    double y = number_to_double(v);
    F.push(1, y);
    F.take_y(y);
    return;
  }
  if (!is_vector(v) || lg(v) - 1 != n) vesk_error(e_MISC, "inconsistent data in rectplothin");
  if (!parametric) {
    L->rec[0].values[i] = rtodbl(x);
    for (long j = 1; j <= n; j++) {
      double y = number_to_double(comp(v, j));
      F.push(j, y);
      F.take_y(y);
    }
    return;
  }
  // Entries are numbered from 1 and records from 0: with n = 4, entries 1 and 2 go to records 0
  // and 1, entries 3 and 4 to records 2 and 3.
  for (long j = 0; 2 * j + 1 < n; j++) {
    double px = number_to_double(comp(v, 2 * j + 1)), py = number_to_double(comp(v, 2 * j + 2));
    F.push(2 * j, px);
    F.take_x(px);
    F.push(2 * j + 1, py);
    F.take_y(py);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The curve lists of the layout.

CurveList* rectplothin(entree* ep, GEN a, GEN b, const char* text, long prec, long flags,
                       long testpoints) {
  bool parametric = (flags & PLOT_PARAMETRIC) != 0, refine = (flags & PLOT_REFINE) != 0;
  if (!testpoints) testpoints = refine ? 8 : parametric ? 1500 : 1000;
  // The step divides the interval by testpoints - 1.
  if (testpoints < 2)
    vesk_error(e_MISC, "at least two test points are needed in rectplothin (%ld)", testpoints);
  // Keeps the capacity below within 31 bits.
  if (refine && testpoints > 0x7fffffffL / 1024) vesk_error(e_MEM);
  // Refinement stores at most 1024 (testpoints - 1) + 1 points. The default of 8 test points gives
  // 7169, within the capacity of 8192.
  const long cap = refine ? testpoints * 1024 : testpoints;
  // An empty interval gives a null list, which draw_curve_list turns into an empty vector.
  if (gtestequal(a, b)) return nullptr;
  if (gcompare(b, a) < 0) std::swap(a, b);
  const ulong av = avma;
  // The list lives outside the object stack, so the stack can be reset on every exit. Being
  // declared before the sampler, this runs after the sampler has popped its variable.
  scope_exit back([&] { avma = av; });
  GEN dx = real_of(prec, gquotgs(gminus(b, a), testpoints - 1));
  GEN x = real_of(prec, a);
  sampler S(ep, text, x);
  // The first value fixes the number of curves and the layout, and starts the bounds. The plain
  // loop evaluates the function at a again, so an expression runs testpoints + 1 times there.
  GEN v = S.at(x);
  const double da = number_to_double(a), db = number_to_double(b);
  long k, n = 0, records;
  bool vector = typ(v) == t_VEC || typ(v) == t_COL || typ(v) == t_MAT;
  double bounds[4] = {da, db, 0, 0};
  if (vector) {
    if (typ(v) != t_VEC) vesk_error(e_MISC, "not a row vector in ploth");
    n = lg(v) - 1;
    if (!n) return nullptr;
    if (!parametric) {
      k = n;
      records = k + 1;
      bounds[2] = number_to_double(vecmin(v));
      bounds[3] = number_to_double(vecmax(v));
    } else {
      // Every curve takes an abscissa and an ordinate.
      if (n & 1) vesk_error(e_MISC, "odd number of coordinates (%ld) in a parametric plot", n);
      k = n / 2;
      records = n;
      bounds[0] = bounds[1] = number_to_double(comp(v, 1));
      bounds[2] = bounds[3] = number_to_double(comp(v, 2));
      for (long j = 3; j < n; j += 2) {
        double px = number_to_double(comp(v, j)), py = number_to_double(comp(v, j + 1));
        bounds[0] = std::min(bounds[0], px);
        bounds[1] = std::max(bounds[1], px);
        bounds[2] = std::min(bounds[2], py);
        bounds[3] = std::max(bounds[3], py);
      }
    }
    // The refinement follows one value per point and fills records 0 and 1, so it cannot carry
    // several curves.
    if (refine && k > 1) vesk_error(e_MISC, "multi-curves cannot be plot recursively");
  } else {
    k = 1;
    records = 2;
    bounds[2] = bounds[3] = number_to_double(v);
    if (parametric) {
      vesk_warn(e_WARN, "flag PLOT_PARAMETRIC ignored");
      // Only the local flag changes. A caller still drawing with PLOT_PARAMETRIC finds its single
      // curve in records 0 and 1 either way.
      parametric = false;
    }
  }
  list_guard g(curve_list_new(records, cap));
  CurveRecord& B = g.L->rec[0];
  B.x_min = bounds[0];
  B.x_max = bounds[1];
  B.y_min = bounds[2];
  B.y_max = bounds[3];
  curve_filler F = {g.L, cap};
  if (refine)
    sample_refined(F, S, a, dx, v, testpoints, prec, parametric);
  else {
    const ulong av2 = avma;
    for (long i = 0; i < testpoints; i++) {
      sample_plain(F, x, S.at(x), i, vector, parametric, n);
      avma = av2;
      // x is updated in its own cell, below av2, so resetting the stack does not lose it.
      gaffect(gplus(x, dx), x);
      avma = av2;
    }
  }
  // Set last, since push uses this count as an index until then. The drawing code takes the number
  // of points from the ordinate record instead.
  B.count = k;
  return g.release();
}

// ---------------------------------------------------------------------------
// Given coordinates.

CurveList* gtodblList(GEN data, long flags) {
  if (!is_vector(data)) vesk_error(e_TYPE, "gtodblList");
  const long n = lg(data) - 1;
  if (!n) return nullptr;
  if (n == 1) vesk_error(e_MISC, "single vector in gtodblList");
  const bool parametric = (flags & PLOT_PARAMETRIC) != 0;
  // With parametric curves a last component without a partner is ignored.
  const long used = parametric ? n & ~1L : n;
  for (long i = 1; i <= used; i++) {
    GEN c = comp(data, i);
    if (!is_vector(c)) vesk_error(e_TYPE, "gtodblList");
    // Each even component must match its predecessor in length; for functions of x, all must match
    // the first.
    if (!(i & 1) && lg(c) != lg(comp(data, i - 1))) vesk_error(e_TYPE, "gtodblList");
    if (!parametric && lg(c) != lg(comp(data, 1))) vesk_error(e_TYPE, "gtodblList");
  }
  // A capacity of 0 makes no arrays, as each record gets one of its own length below. An unused
  // last component leaves an empty record.
  list_guard g(curve_list_new(n, 0));
  CurveList* L = g.L;
  for (long i = 1; i <= used; i++) {
    GEN c = comp(data, i);
    long m = lg(c) - 1;
    CurveRecord& R = L->rec[i - 1];
    R.values = doubles_new(m);
    for (long j = 0; j < m; j++) R.values[j] = number_to_double(comp(c, j + 1));
    R.count = m;
  }
  CurveRecord& B = L->rec[0];
  auto take = [](double& lo, double& hi, const CurveRecord& R) {
    for (long j = 0; j < R.count; j++) {
      lo = std::min(lo, R.values[j]);
      hi = std::max(hi, R.values[j]);
    }
  };
  if (!parametric) {
    // Here the count is still the number of abscissas. Without any there is no value to start the
    // bounds from.
    if (!B.count) return nullptr;
    double xlo = B.values[0], xhi = xlo, ylo = L->rec[1].values[0], yhi = ylo;
    take(xlo, xhi, B);
    for (long i = 1; i < n; i++) take(ylo, yhi, L->rec[i]);
    B.x_min = xlo, B.x_max = xhi, B.y_min = ylo, B.y_max = yhi;
    B.count = n - 1;
  } else {
    // The bounds start from the first pair that has points, since earlier pairs may be empty.
    // Checking the ordinates is enough because both axes have equal lengths.
    long first = -1;
    for (long j = 0; 2 * j + 1 < used && first < 0; j++)
      if (L->rec[2 * j + 1].count) first = j;
    if (first < 0) return nullptr;
    double xlo = L->rec[2 * first].values[0], xhi = xlo;
    double ylo = L->rec[2 * first + 1].values[0], yhi = ylo;
    for (long j = 0; 2 * j + 1 < used; j++) {
      take(xlo, xhi, L->rec[2 * j]);
      take(ylo, yhi, L->rec[2 * j + 1]);
    }
    // The bounds were read using the point count of record 0, so that count is replaced by the
    // number of curves only after them.
    B.x_min = xlo, B.x_max = xhi, B.y_min = ylo, B.y_max = yhi;
    B.count = n / 2;
  }
  return g.release();
}

// ---------------------------------------------------------------------------
// The picture in characters: 64 columns, 22 rows of three levels each.

namespace {

constexpr long COLS = 64, ROWS = 22;

struct picture {
  char row[ROWS + 1][COLS + 1];  // row 0 takes what falls below and is never printed
  // Rows outside the picture are dropped here, which lets callers pass any row; the column is not
  // checked.
  void put(long col, long r, char ch) {
    if (r >= 0 && r <= ROWS) row[r][col] = ch;
  }
};

// The label of a bound: the shortest "%9.*g" form below ten characters.
void bound_label(char* buf, size_t size, GEN y) {
  const ulong av = avma;
  double d = rtodbl(real_small(y));
  avma = av;
  // Starting from nine digits keeps as many as fit: 1/3 takes 11 characters at nine digits, 10 at
  // eight, and is kept as 0.3333333 at seven.
  for (int p = 9; p >= 0; p--) {
    std::snprintf(buf, size, "%9.*g", p, d);
    if (std::strlen(buf) < 10) break;
  }
}

void picture_print(const picture& P, GEN ymin, GEN ymax, GEN a, GEN b) {
  // Also covers the labels, which bound_label formats within this scope.
  c_numeric_scope c_locale;
  char label[32], line[160];
  out_putc('\n');
  bound_label(label, sizeof label, ymax);
  std::snprintf(line, sizeof line, "%s %s\n", label, P.row[ROWS]);
  out_puts(line);
  for (long r = ROWS - 1; r >= 2; r--) {
    std::snprintf(line, sizeof line, "%10s%s\n", "", P.row[r]);
    out_puts(line);
  }
  bound_label(label, sizeof label, ymin);
  std::snprintf(line, sizeof line, "%s %s\n", label, P.row[1]);
  out_puts(line);
  const ulong av = avma;
  double da = rtodbl(real_small(a)), db = rtodbl(real_small(b));
  avma = av;
  // The widths 9 and 55 add up to the 64 columns, so a starts under the left edge and b ends under
  // the right one.
  std::snprintf(line, sizeof line, "%10s%-9.7g%*.7g\n", " ", da, 55, db);
  out_puts(line);
}

// The characters of the three levels of a row, for the curve and for the
// zero line.
const char* const point_chars = "_x\"";
const char* const zero_chars = ",-`";

}  // namespace

namespace {

void picture_frame(picture& P) {
  for (long r = 0; r <= ROWS; r++) {
    char fill = r == 1 ? '.' : r == ROWS ? '\'' : ' ';
    std::memset(P.row[r], fill, COLS);
    P.row[r][0] = P.row[r][COLS - 1] = '|';
    P.row[r][COLS] = 0;
  }
}

// A jump of more than two rows between neighbouring columns is bridged
// with colons, each column taking the half next to its own point.
void picture_bridge(picture& P, long i, long r0, long r) {
  // From r0 = 2 to r = 10 the middle is 6: rows 3 to 6 go in the earlier column and rows 7 to 9 in
  // the later one. Clamping to the picture keeps the loops short when a point lies far outside
  // given bounds.
  long mid = std::clamp((r0 + r) / 2, 0L, ROWS);
  long lo_row = std::min(r0, r), hi_row = std::max(r0, r);
  long lo_col = r0 < r ? i - 1 : i, hi_col = r0 < r ? i : i - 1;
  long from = std::max(lo_row + 1, 0L);
  if (from <= ROWS)
    for (long q = from; q <= mid; q++) P.put(lo_col, q, ':');
  for (long q = mid + 1; q <= std::min(hi_row - 1, ROWS); q++) P.put(hi_col, q, ':');
}

// Level j of a value is round((y - ymin) d) + 3: row j / 3, and one of
// three characters for j mod 3.
void picture_draw(picture& P, const GEN* y, GEN ymin, GEN d) {
  const ulong av = avma;
  // With ymin = -2 and ymax = 3, d is 13, so zero has level 3 + 26 = 29: row 9, character 2. The
  // value -2 has level 3, the bottom of row 1, and 3 has level 68, the top of row 22.
  long jz = 3 - gtolong(gtimes(ymin, d));
  long zrow = jz / 3, zm = jz % 3;
  char zch = zero_chars[zm < 0 ? 0 : zm];
  long r0 = 0;
  for (long i = 0; i < COLS; i++) {
    long j = gtolong(gtimes(gminus(y[i], ymin), d)) + 3;
    avma = av;
    // Division truncates toward zero, so levels below 0 give a remainder of 0 or less; the test on
    // m keeps a negative one from indexing the characters.
    long r = j / 3, m = j % 3;
    if (i && (r - r0 > 2 || r0 - r > 2)) picture_bridge(P, i, r0, r);
    // The zero mark goes in first so that the curve replaces it where they meet.
    P.put(i, zrow, zch);
    P.put(i, r, m < 0 ? 'x' : point_chars[m]);
    r0 = r;
  }
}

}  // namespace

void plot(entree* ep, GEN a, GEN b, const char* text, GEN ymin_given, GEN ymax_given,
          long prec) {
  if (gtestequal(a, b)) return;
  if (gcompare(b, a) < 0) std::swap(a, b);
  const ulong av = avma;
  scope_exit back([&] { avma = av; });
  GEN y[COLS];
  // The cells come before av2, so they outlast the resets in the loop, and ymin and ymax can point
  // straight at them.
  for (long i = 0; i < COLS; i++) y[i] = real_small(gen_0);
  GEN x = real_of(prec, a), dx = real_of(prec, gquotgs(gminus(b, a), COLS - 1));
  sampler S(ep, text, x);
  // The range always holds 0.
  GEN ymin = gen_0, ymax = gen_0;
  const ulong av2 = avma;
  for (long i = 0; i < COLS; i++) {
    gaffect(S.at(x), y[i]);
    if (gcompare(y[i], ymin) < 0) ymin = y[i];
    if (gcompare(y[i], ymax) > 0) ymax = y[i];
    avma = av2;
    gaffect(gplus(x, dx), x);
    avma = av2;
  }
  // Given bounds replace the sampled ones and need not enclose 0; the zero line is then dropped if
  // its row falls outside.
  if (ymin_given) ymin = ymin_given;
  if (ymax_given) ymax = ymax_given;
  if (gcompare(ymax, ymin) < 0) vesk_error(e_MISC, "ymax below ymin in plot");
  GEN d, range = gminus(ymax, ymin);
  // A flat range is widened to 1, for which the scale is 65 / 1. The zero function thus runs along
  // the bottom row.
  if (gtestzero(range)) {
    ymax = gplussg(1, ymax);
    d = int_from_word(65);
  } else
    d = gapplysg(gquotient, 65, range);
  picture P = {};
  picture_frame(P);
  picture_draw(P, y, ymin, d);
  picture_print(P, ymin, ymax, a, b);
}

}  // namespace vesk
