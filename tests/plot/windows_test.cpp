// The window table and the operations that add, copy and place objects.
#include <cstring>
#include <functional>

#include "tests/plot/plot_helpers.h"

namespace {
using namespace plot_test;

class Windows : public PlotTest {};

TEST_F(Windows, ErrorsNameTheirCause) {
  // The cases share one window table and run in order. Window 4 must stay uninitialised
  // throughout, while the range cases first initialise window 2 so that the check of the range is
  // reached.
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* message;
  } cases[] = {
      {"narrow", [] { initrect(3, 1, 100); }, "incorrect dimensions in initrect"},
      {"dimensions first", [] { initrect(40, 1, 1); }, "incorrect dimensions in initrect"},
      {"number 18", [] { initrect(18, 10, 10); },
       "incorrect rectwindow number in graphic function (18 not in [0, 17])"},
      {"negative", [] { initrect(-2, 10, 10); },
       "incorrect rectwindow number in graphic function (-2 not in [0, 17])"},
      {"point type 18", [] { window_point_type(18, 1); },
       "incorrect rectwindow number in graphic function (18 not in [0, 17])"},
      {"not initialised", [] { window_move(4, gen_1, gen_1); },
       "you must initialize the rectwindow first"},
      {"kill twice", [] { window_kill(4); }, "you must initialize the rectwindow first"},
      {"cursor", [] { window_cursor(4); }, "you must initialize the rectwindow first"},
      {"colour 8", [] { window_colour(4, 8); }, "This is not a valid color"},
      {"colour 0", [] { window_colour(4, 0); }, "This is not a valid color"},
      {"relative size", [] { initrect_sized(1, ghalf, ghalf, 1); },
       "high resolution graphics disabled"},
      {"screen width", [] { initrect_sized(1, gen_0, int_from_word(10), 0); },
       "high resolution graphics disabled"},
      {"flat x range", [] {
         initrect(2, 10, 10);
         window_scale(2, gen_1, gen_1, gen_0, gen_1);
       },
       "empty or infinite range in window_scale"},
      {"flat y range", [] {
         initrect(2, 10, 10);
         window_scale(2, gen_0, gen_1, gen_2, gen_2);
       },
       "empty or infinite range in window_scale"},
  };
  for (auto& c : cases) EXPECT_EQ(message_of(c.run), c.message) << c.what;
  // Without the relative flag the sizes must be integers: 2^40 is one but is out of range, while
  // one half has the wrong type. The two failures carry different error codes.
  EXPECT_VESK_ERROR(initrect_sized(1, wq("2^40"), gen_2, 0), e_ITOS);
  EXPECT_VESK_ERROR(initrect_sized(1, ghalf, gen_2, 0), e_TYPE);
}

TEST_F(Windows, TableIsMadeOnFirstUse) {
  // Removes the table that earlier calls may have made, so that the next operation has to create
  // it.
  windows_free();
  // Neither operation may meet a missing table.
  EXPECT_EQ(message_of([] { window_kill(3); }), "you must initialize the rectwindow first");
  windows_free();
  // A colour belongs to the table slot and can be set before the window is initialised.
  window_colour(3, 6);
  EXPECT_EQ(window_current_colour(3), 6);
  windows_free();
  initrect(3, 5, 5);
  EXPECT_EQ(window_get(3)->width, 5);
}

TEST_F(Windows, KillEmptiesAndResetsColour) {
  initrect(5, 100, 80);
  window_colour(5, 3);
  window_point(5, gen_1, gen_1);
  window_kill(5);
  // The slot can still be inspected after the kill; a null head marks a window that is not
  // initialised.
  const RectWindow* w = window_get(5);
  EXPECT_EQ(w->head, nullptr);
  EXPECT_EQ(w->width, 0);
  EXPECT_EQ(window_current_colour(5), 1);
  EXPECT_EQ(message_of([] { window_point(5, gen_1, gen_1); }),
            "you must initialize the rectwindow first");
  window_colour(5, 7);  // still allowed
  EXPECT_EQ(window_current_colour(5), 7);
  // initrect of an initialised window starts it afresh.
  initrect(5, 10, 10);
  window_point(5, gen_1, gen_1);
  initrect(5, 20, 20);
  // cells starts after the head, so an empty result means that the window is initialised but holds
  // no objects. On a killed window the helper would follow a null head.
  EXPECT_TRUE(cells(5).empty());
  EXPECT_EQ(window_get(5)->width, 20);
}

TEST_F(Windows, PointsRoundToTheWindow) {
  // A point is kept when the integer part of each coordinate plus 0.5 lies from 0 to the window
  // size, both included. Outside that it becomes a plain move.
  initrect(0, 100, 50);
  struct Case {
    double x, y;
    long kind;
  } cases[] = {
      {100.4, 10, OBJ_POINT},   // integer part of 100.9 is 100
      {-0.4, 10, OBJ_POINT},    // integer part of 0.1 is 0
      {100.6, 10, OBJ_MOVE},
      {10, 50.49, OBJ_POINT},
      {10, -1.4, OBJ_POINT},    // integer part of -0.9 is 0
      {10, -1.6, OBJ_MOVE},
  };
  for (auto& c : cases) {
    window_point_xy(0, c.x, c.y, 0);
    const DrawObject* cell = window_get(0)->tail;
    EXPECT_EQ(cell->kind, c.kind) << c.x << " " << c.y;
    // The rounding decides the kind of cell alone; the stored coordinate is the one given.
    EXPECT_EQ(cell->x1, c.x);
    EXPECT_EQ(window_get(0)->cursor_x, c.x);  // the cursor moves in every case
  }
  window_point_xy(0, 1, 2, 0);
  // The last argument 1 makes the coordinates relative to the cursor: (1, 2) + (3, 4) = (4, 6).
  window_point_xy(0, 3, 4, 1);
  EXPECT_EQ(window_get(0)->tail->x1, 4);
  EXPECT_EQ(window_get(0)->tail->y1, 6);
}

TEST_F(Windows, LinesAreClippedAndStoredLeftToRight) {
  initrect(0, 100, 50);
  // The first four numbers are the ends as drawn, the last four the expected cell after clipping
  // to 100 by 50. In the falling case y = 50 is met at x = 60 - 50 = 10. A line wholly outside
  // leaves a move, whose zeros here are not compared.
  struct Case {
    double x1, y1, x2, y2;
    long kind;
    double cx1, cy1, cx2, cy2;
  } cases[] = {
      {10, 10, 20, 30, OBJ_LINE, 10, 10, 20, 30},
      {20, 30, 10, 10, OBJ_LINE, 10, 10, 20, 30},      // drawn right to left
      {-50, 25, 150, 25, OBJ_LINE, 0, 25, 100, 25},    // crosses both sides
      {-10, -10, 60, 60, OBJ_LINE, 0, 0, 50, 50},      // enters at a corner
      {0, 60, 60, 0, OBJ_LINE, 10, 50, 60, 0},         // falling: y = 60 - x
      {-30, 10, -5, 40, OBJ_MOVE, 0, 0, 0, 0},         // all to the left
  };
  for (auto& c : cases) {
    window_move_xy(0, c.x1, c.y1, 0);
    window_line_xy(0, c.x2, c.y2, 0);
    const DrawObject* cell = window_get(0)->tail;
    EXPECT_EQ(cell->kind, c.kind) << c.x1 << "," << c.y1;
    if (c.kind == OBJ_LINE) {
      EXPECT_DOUBLE_EQ(cell->x1, c.cx1);
      EXPECT_DOUBLE_EQ(cell->y1, c.cy1);
      EXPECT_DOUBLE_EQ(cell->x2, c.cx2);
      EXPECT_DOUBLE_EQ(cell->y2, c.cy2);
    }
    // The cursor goes to the end that was asked for, not to the clipped one: after the line to x =
    // 150 it is at 150 although the cell stops at 100.
    EXPECT_EQ(window_get(0)->cursor_x, c.x2);
  }
}

TEST_F(Windows, BoxIsClampedAndLeavesTheCursor) {
  initrect(0, 100, 100);
  // The cursor may lie outside the window. The box is cut at the edge, but later relative
  // operations still count from -10.
  window_move_xy(0, -10, 20, 0);
  window_box_xy(0, 50, 200, 0);
  const DrawObject* b = window_get(0)->tail;
  ASSERT_EQ(b->kind, OBJ_BOX);
  EXPECT_EQ(b->x1, 0);
  EXPECT_EQ(b->y1, 20);
  EXPECT_EQ(b->x2, 50);
  EXPECT_EQ(b->y2, 100);
  EXPECT_EQ(window_get(0)->cursor_x, -10);
  EXPECT_EQ(window_get(0)->cursor_y, 20);
  // The corner is computed from the unclamped cursor, -10 + 20 = 10 and 20 + 5 = 25, and clamping
  // follows. Clamping the cursor first would give 20.
  window_box_xy(0, 20, 5, 1);  // relative: the other corner is (10, 25)
  EXPECT_EQ(window_get(0)->tail->x1, 0);
  EXPECT_EQ(window_get(0)->tail->x2, 10);
  EXPECT_EQ(window_get(0)->tail->y2, 25);
}

TEST_F(Windows, ScaleMapsTheRangeAndKeepsTheCursor) {
  initrect(1, 200, 100);
  window_move_xy(1, 50, 40, 0);
  window_scale(1, wq("-1"), wq("3"), wq("0"), wq("10"));  // x: 50 units per 1; y: 10 per 1
  const RectWindow* w = window_get(1);
  // The device position is kept and the user coordinates are recomputed: x = -1 + 50 / 50 = 0 and
  // y = 10 - 40 / 10 = 6. Device y grows downwards, so the top of the range is at 0.
  EXPECT_DOUBLE_EQ(w->cursor_x, 0);  // still at device (50, 40)
  EXPECT_DOUBLE_EQ(w->cursor_y, 6);
  window_point(1, wq("-1"), wq("10"));
  EXPECT_DOUBLE_EQ(w->tail->x1, 0);
  EXPECT_DOUBLE_EQ(w->tail->y1, 0);
  window_point(1, wq("3"), wq("0"));
  EXPECT_DOUBLE_EQ(w->tail->x1, 200);
  EXPECT_DOUBLE_EQ(w->tail->y1, 100);
}

TEST_F(Windows, CursorIsTruncatedTowardZero) {
  initrect(2, 10, 10);
  window_move_xy(2, 2.7, -3.9, 0);
  EXPECT_EQ(text_of(window_cursor(2)), "[2, -3]");
  // A value beyond 32 bits, to show that the conversion does not pass through a narrower integer.
  window_move_xy(2, 1e15, 0, 0);
  EXPECT_EQ(text_of(window_cursor(2)), "[1000000000000000, 0]");
}

TEST_F(Windows, VectorsOfPointsAndLines) {
  initrect(0, 100, 100);
  // Empty vectors are accepted and add no cell.
  rectlines(0, wq("[]"), wq("[]"), 0);
  EXPECT_TRUE(cells(0).empty());
  EXPECT_VESK_ERROR(rectlines(0, wq("[1,2,3]"), wq("[1,2,3,4]"), 0), e_TYPE);
  EXPECT_EQ(message_of([] { rectlines(0, wq("[1,2,3]"), wq("[1,2,3,4]"), 0); }),
            "incorrect type in rectlines");
  EXPECT_EQ(message_of([] { rectpoints(0, wq("[1,2;3,4]"), wq("[1,2]")); }),
            "incorrect type in rectpoints");
  window_move_xy(0, 1, 1, 0);
  rectlines(0, wq("5"), wq("6"), 1);  // two numbers: one line from the cursor
  // The first cell is the move and the second the line. The closing flag has no effect on a single
  // line.
  ASSERT_EQ(cells(0).size(), 2u);
  EXPECT_EQ(cells(0)[1]->kind, OBJ_LINE);
  EXPECT_EQ(cells(0)[1]->x2, 5);

  initrect(0, 100, 100);
  rectlines(0, wq("[10,20,30,40]"), wq("[1,2,3,4]~"), 1);
  const DrawObject* p = window_get(0)->tail;
  ASSERT_EQ(p->kind, OBJ_POLYLINE);
  // Closing the figure appends the first point again, so four points become five and index 4
  // repeats (10, 1).
  ASSERT_EQ(p->count, 5);
  EXPECT_EQ(p->xs[4], 10);
  EXPECT_EQ(p->ys[4], 1);
  EXPECT_EQ(window_get(0)->cursor_x, 0);  // the cursor does not move

  rectpoints(0, wq("[10,200,30]"), wq("[1/2,2,-3]"));
  const DrawObject* q = window_get(0)->tail;
  ASSERT_EQ(q->kind, OBJ_POINTS);
  ASSERT_EQ(q->count, 1);  // (200, 2) and (30, -3) lie outside
  EXPECT_EQ(q->xs[0], 10);
  EXPECT_EQ(q->ys[0], 0.5);
  // The second ordinate fails to convert after the first has succeeded. The unchanged tail below
  // shows that no partly filled cell was linked in.
  EXPECT_NE(error_of([] { rectpoints(0, wq("[1,2]"), wq("[1,I]")); }), -1);
  EXPECT_EQ(window_get(0)->tail, q);  // nothing added
}

TEST_F(Windows, StringsAndAttributes) {
  initrect(0, 100, 100);
  window_move_xy(0, 12, 34, 0);
  char text[] = "label";
  window_string_justified(0, text, TEXT_RIGHT | TEXT_VGAP);
  text[0] = 'X';  // the cell has its own copy
  const DrawObject* s = window_get(0)->tail;
  ASSERT_EQ(s->kind, OBJ_STRING);
  EXPECT_STREQ(s->text, "label");
  // count is the length of the text without its terminator.
  EXPECT_EQ(s->count, 5);
  EXPECT_EQ(s->x1, 12);
  EXPECT_EQ(s->y1, 34);
  EXPECT_EQ(s->flags, TEXT_RIGHT | TEXT_VGAP);

  size_t before = cells(0).size();
  // Window -1 stands for the defaults: these calls change global settings and add no cell to a
  // window.
  window_point_type(-1, 3);
  window_line_type(-1, 4);
  window_point_size(-1, gen_2);
  EXPECT_EQ(cells(0).size(), before);
  EXPECT_EQ(default_point_type, 3);
  EXPECT_EQ(default_line_type, 4);
  window_point_type(0, 7);
  window_line_type(0, -2);
  window_point_size(0, ghalf);
  // On a real window each setting becomes a cell of its own, in call order, so it takes its place
  // among the objects drawn before and after it.
  auto c = cells(0);
  ASSERT_EQ(c.size(), before + 3);
  EXPECT_EQ(c[before]->kind, OBJ_POINT_TYPE);
  EXPECT_EQ(c[before]->ivalue, 7);
  EXPECT_EQ(c[before + 1]->ivalue, -2);
  EXPECT_EQ(c[before + 2]->dvalue, 0.5);
}

TEST_F(Windows, ColourOfCells) {
  initrect(0, 100, 100);
  window_colour(0, 5);
  window_point_xy(0, 1, 1, 0);
  window_colour(0, 2);
  window_line_xy(0, 5, 5, 0);
  // A cell records the colour current when it is made; the later change to 2 leaves this one
  // alone.
  EXPECT_EQ(cells(0)[0]->colour, 5);
  EXPECT_EQ(cells(0)[1]->colour, 2);
}

TEST_F(Windows, CopyTranslatesAndNeverMeetsItsOwnCopies) {
  initrect(0, 100, 100);
  window_colour(0, 3);
  window_point_xy(0, 1, 2, 0);
  window_line_xy(0, 5, 6, 0);
  window_string(0, "s");
  window_point_type(0, 9);
  const double xs[2] = {1, 2}, ys[2] = {3, 4};
  window_polyline_xy(0, xs, ys, 2, 0);
  window_move_xy(0, 50, 50, 0);  // moves are not copied
  // Point, line, string, point type, polyline and move, in that order; the indices below depend on
  // it.
  ASSERT_EQ(cells(0).size(), 6u);

  // Source and target are the same list, so the walk must end at the cell that was last before the
  // call. Otherwise it would go on copying its own output.
  window_copy(0, 0, 10, 20);
  auto c = cells(0);
  ASSERT_EQ(c.size(), 11u);  // five copies, once each
  EXPECT_EQ(c[6]->kind, OBJ_POINT);
  EXPECT_EQ(c[6]->x1, 11);
  EXPECT_EQ(c[6]->y1, 22);
  EXPECT_EQ(c[6]->colour, 3);
  EXPECT_EQ(c[7]->x1, 11);  // the line from (1, 2) to (5, 6)
  // Both ends of the line are shifted: 6 + 20 = 26.
  EXPECT_EQ(c[7]->y2, 26);
  EXPECT_STREQ(c[8]->text, "s");
  // The copy owns its text, as it does its coordinate arrays below, so freeing one cell leaves the
  // other intact.
  EXPECT_NE(c[8]->text, c[2]->text);
  EXPECT_EQ(c[9]->ivalue, 9);
  EXPECT_EQ(c[10]->xs[1], 12);
  EXPECT_EQ(c[10]->ys[1], 24);
  EXPECT_NE(c[10]->xs, c[4]->xs);

  EXPECT_EQ(message_of([] { window_copy(0, 9, 0, 0); }),
            "you must initialize the rectwindow first");
}

TEST_F(Windows, PlacedCopyMeasuresFromTheChosenCorner) {
  // The offsets 7 and 5 are gaps between matching edges. From the far sides the size of the source
  // counts too: x = 100 - 10 - 7 = 83 and y = 100 - 10 - 5 = 85. Flags 2, 4 and 6 pick the other
  // corners, and 8 behaves like 0.
  struct Case {
    long flags;
    double x, y;  // where the source's point (0, 0) lands
  } cases[] = {
      {0, 7, 5}, {2, 7, 85}, {4, 83, 85}, {6, 83, 5}, {8, 7, 5},
  };
  for (auto& c : cases) {
    // Initialising both windows again in each round empties them, so the single copied point is
    // cell 0.
    initrect(1, 10, 10);
    window_point_xy(1, 0, 0, 0);
    initrect(2, 100, 100);
    window_copy_placed(1, 2, int_from_word(7), int_from_word(5), c.flags);
    ASSERT_EQ(cells(2).size(), 1u);
    EXPECT_EQ(cells(2)[0]->x1, c.x) << c.flags;
    EXPECT_EQ(cells(2)[0]->y1, c.y) << c.flags;
  }
  // Flag 1 asks for relative offsets, which fail here just as relative sizes do in initrect_sized.
  EXPECT_EQ(message_of([] { window_copy_placed(1, 2, ghalf, ghalf, 1); }),
            "high resolution graphics disabled");
}

}  // namespace
