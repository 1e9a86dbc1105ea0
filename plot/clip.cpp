// Clipping of segments and of whole window lists to the drawing area.
#include <cmath>
#include <algorithm>
#include <utility>

#include "plot/plot_local.h"

namespace vesk {

using namespace plot_detail;

long clip_segment(double xmin, double xmax, double ymin, double ymax, double* x1, double* y1,
                  double* x2, double* y2) {
  if ((*x1 < xmin && *x2 < xmin) || (*x1 > xmax && *x2 > xmax)) return 0;
  // Drive along the axis of larger extent: a steep segment is walked in y.
  bool swap = std::fabs(*x1 - *x2) < std::fabs(*y1 - *y2);
  double a1 = *x1, b1 = *y1, a2 = *x2, b2 = *y2;
  double amin = xmin, amax = xmax, bmin = ymin, bmax = ymax;
  if (swap) {
    std::swap(a1, b1);
    std::swap(a2, b2);
    std::swap(amin, bmin);
    std::swap(amax, bmax);
  }
  double slope = a2 != a1 ? (b2 - b1) / (a2 - a1) : 0;
  auto other = [&](double a) { return b1 + slope * (a - a1); };
  // lo belongs to the endpoint with the smaller driving coordinate.
  long lo_end = a1 <= a2 ? 1 : 2, hi_end = 3 - lo_end;
  double lo = std::min(a1, a2), hi = std::max(a1, a2);
  long moved = 0;
  if (lo < amin) {
    lo = amin;
    moved |= lo_end;
  }
  if (hi > amax) {
    hi = amax;
    moved |= hi_end;
  }
  if (lo > hi) return 0;
  // An end that was not clamped keeps its own coordinate, exactly.
  double blo = (moved & lo_end) ? other(lo) : (lo_end == 1 ? b1 : b2);
  double bhi = (moved & hi_end) ? other(hi) : (hi_end == 1 ? b1 : b2);
  if (std::max(blo, bhi) < bmin || std::min(blo, bhi) > bmax) return 0;
  if (slope != 0) {
    auto pull = [&](double& a, double b, long end) {
      if (b < bmin || b > bmax) {
        a = a1 + ((b < bmin ? bmin : bmax) - b1) / slope;
        moved |= end;
      }
    };
    pull(lo, blo, lo_end);
    pull(hi, bhi, hi_end);
  }
  double na1 = a1, nb1 = b1, na2 = a2, nb2 = b2;
  if (moved & 1) {
    na1 = lo_end == 1 ? lo : hi;
    nb1 = other(na1);
  }
  if (moved & 2) {
    na2 = lo_end == 2 ? lo : hi;
    nb2 = other(na2);
  }
  if (swap) {
    std::swap(na1, nb1);
    std::swap(na2, nb2);
  }
  *x1 = na1;
  *y1 = nb1;
  *x2 = na2;
  *y2 = nb2;
  return 1 | (moved << 1);
}

// ---------------------------------------------------------------------------
// Clipping a window's list.

static bool clip_box(const RectWindow* w, DrawObject* c) {
  bool clamped = false;
  auto clamp = [&](double& v, double top) {
    double u = std::min(std::max(v, 0.0), top);
    if (u != v) clamped = true;
    v = u;
  };
  clamp(c->x1, (double)w->width);
  clamp(c->x2, (double)w->width);
  clamp(c->y1, (double)w->height);
  clamp(c->y2, (double)w->height);
  return !(clamped && c->x1 == c->x2 && c->y1 == c->y2);
}

static bool clip_points(const RectWindow* w, DrawObject* c) {
  long k = 0;
  for (long i = 0; i < c->count; i++)
    if (rounded_inside(w, c->xs[i], c->ys[i])) {
      c->xs[k] = c->xs[i];
      c->ys[k] = c->ys[i];
      k++;
    }
  c->count = k;
  return k > 0;
}

// The part of a polyline from point `from` on, as a new cell (a single
// segment becomes a line cell).
static DrawObject* polyline_rest(const DrawObject* c, long from) {
  long m = c->count - from;
  DrawObject* r = (DrawObject*)vesk_malloc(sizeof(DrawObject));
  *r = *c;
  r->xs = r->ys = nullptr;
  r->text = nullptr;
  if (m == 2) {
    r->kind = OBJ_LINE;
    r->count = 0;
    r->x1 = c->xs[from];
    r->y1 = c->ys[from];
    r->x2 = c->xs[from + 1];
    r->y2 = c->ys[from + 1];
    return r;
  }
  scope_exit undo([&] {
    if (!r->ys) cell_free(r);
  });
  r->xs = doubles_new(m);
  r->ys = doubles_new(m);
  for (long i = 0; i < m; i++) {
    r->xs[i] = c->xs[from + i];
    r->ys[i] = c->ys[from + i];
  }
  r->count = m;
  return r;
}

// Keeps the first visible run of the polyline in the cell and puts what
// follows it into a new cell right after it; false when nothing is visible.
static bool clip_polyline(const RectWindow* w, DrawObject* c) {
  const double W = (double)w->width, H = (double)w->height;
  long n = c->count, start = -1, end = -1;
  double sx = 0, sy = 0, ex = 0, ey = 0;
  for (long i = 0; i + 1 < n; i++) {
    double x1 = c->xs[i], y1 = c->ys[i], x2 = c->xs[i + 1], y2 = c->ys[i + 1];
    long r = clip_segment(0, W, 0, H, &x1, &y1, &x2, &y2);
    if (!r) {
      if (start >= 0) break;
      continue;
    }
    if (start < 0) {
      start = i;
      sx = x1;
      sy = y1;
    } else if (r & 2)
      break;  // re-enters after leaving: a new run
    end = i;
    ex = x2;
    ey = y2;
    if (r & 4) break;  // leaves the window
  }
  if (start < 0) return false;
  if (end + 2 < n) {
    DrawObject* rest = polyline_rest(c, end + 1);
    rest->next = c->next;
    c->next = rest;
  }
  long m = end - start + 2;
  for (long i = 0; i < m; i++) {
    c->xs[i] = c->xs[start + i];
    c->ys[i] = c->ys[start + i];
  }
  c->xs[0] = sx;
  c->ys[0] = sy;
  c->xs[m - 1] = ex;
  c->ys[m - 1] = ey;
  c->count = m;
  return true;
}

void window_clip(long ne) {
  RectWindow* w = window_ready(ne);
  const double W = (double)w->width, H = (double)w->height;
  DrawObject* prev = w->head;
  for (DrawObject* c = prev->next; c;) {
    bool keep = true;
    switch (c->kind) {
      case OBJ_POINT:
        keep = rounded_inside(w, c->x1, c->y1);
        break;
      case OBJ_LINE:
        keep = clip_segment(0, W, 0, H, &c->x1, &c->y1, &c->x2, &c->y2) != 0;
        break;
      case OBJ_BOX:
        keep = clip_box(w, c);
        break;
      case OBJ_POINTS:
        keep = clip_points(w, c);
        break;
      case OBJ_POLYLINE:
        keep = clip_polyline(w, c);
        break;
      default:
        break;
    }
    DrawObject* next = c->next;
    if (keep)
      prev = c;
    else {
      prev->next = next;
      if (w->tail == c) w->tail = prev;
      cell_free(c);
    }
    if (!next) w->tail = keep ? c : prev;
    c = next;
  }
}

}  // namespace vesk
