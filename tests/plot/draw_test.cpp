// PostScript output, the screen stub and the drawing entries.
#include <clocale>
#include <cstdlib>
#include <functional>

#include "tests/plot/plot_helpers.h"

namespace {
using namespace plot_test;

// Every page starts with exactly this text, and the tests compare output byte for byte, so a
// change in the writer's preamble must be repeated here. The operator p fills a square of side 2
// at its point.
const char* const header =
    "%!\n50 50 translate\n/p {moveto 0 2 rlineto 2 0 rlineto 0 -2 rlineto closepath fill} def\n"
    "/l {lineto} def\n/m {moveto} def\n/Times-Roman findfont 16 scalefont setfont\n"
    "0.65 0.65 scale\n";
// A page whose windows hold nothing to draw is the header followed directly by this.
const char* const footer = "stroke showpage\n";

class Output : public PlotTest {};

TEST_F(Output, PageOfEveryObject) {
  initrect(0, 100, 100);
  window_point_xy(0, 10, 20, 0);
  window_move_xy(0, 1, 2, 0);
  window_line_xy(0, 30, 40, 0);
  window_move_xy(0, 5, 6, 0);
  window_box_xy(0, 15, 26, 0);
  window_point_xy(0, 50, 60, 0);
  window_move_xy(0, 70, 80, 0);
  window_string(0, "a(b)\\c %s%n");
  const double px[2] = {1, 3}, py[2] = {2, 4};
  window_points_xy(0, px, py, 2);
  const double lx[3] = {1, 2, 9}, ly[3] = {1, 5, 9};
  window_polyline_xy(0, lx, ly, 3, 0);
  window_point_type(0, 3);  // attributes draw nothing
  rectdraw_postscript(wq("[0,0,0]"));
  // The page is turned, so y is written before x: the point (10, 20) becomes "20 10 p". The box
  // from (5, 6) to (15, 26) starts at "6 5 m". Moves print nothing of their own; they set where
  // the next line, box or string starts. In the string, parentheses and backslash are escaped,
  // while %s%n must come out unchanged, never read as a format.
  std::string page = std::string(header) +
                     "20 10 p\n"
                     "2 1 m 40 30 l\nstroke\n"
                     "6 5 m 6 15 l 26 15 l 26 5 l closepath\nstroke\n"
                     "60 50 p\n"
                     "(a\\(b\\)\\\\c %s%n) 80 70 m 90 rotate show -90 rotate\n"
                     "2 1 p\n4 3 p\n"
                     "1 1 m\n5 2 l\n9 9 l\nstroke\n" +
                     footer;
  EXPECT_EQ(ps_text(), page);
}

TEST_F(Output, PagesAreAppendedAtTheirOffsets) {
  put("out.ps", "% kept\n");
  initrect(0, 100, 100);
  window_point_xy(0, 10, 20, 0);
  initrect(1, 10, 10);
  window_point_xy(1, 1, 1, 0);
  // The list holds triples of window, x offset and y offset: (10, 20) moved by (3, 4) is (13, 24),
  // written "24 13 p".
  rectdraw_postscript(wq("[0,3,4]"));
  // Offsets may be negative: (10, 20) moved by (-10, 100) is (0, 120), written "120 0 p". Window 5
  // adds nothing and raises no error.
  rectdraw_postscript(wq("[1,0,0,0,-10,100,5,0,0]"));  // window 5 was never initialised
  std::string expected = std::string("% kept\n") + header + "24 13 p\n" + footer + header +
                         "1 1 p\n120 0 p\n" + footer;
  EXPECT_EQ(ps_text(), expected);
  EXPECT_EQ(count_lines(ps_text(), "%!"), 2);
}

TEST_F(Output, RectdrawChecksBeforeDrawing) {
  initrect(0, 10, 10);
  struct Case {
    const char* list;
    long relative;
    const char* message;
  } cases[] = {
      {"[0,0,0]~", 0, "not a vector in rectdraw"},
      {"[0,0,0,0]", 0, "incorrect number of components in rectdraw"},
      {"[1/2,0,0]", 0, "incorrect type in rectdraw"},
      {"[0,1/2,0]", 0, "incorrect type in rectdraw"},
      {"[0,0,0,18,0,0]", 0, "incorrect rectwindow number in graphic function (18 not in [0, 17])"},
      {"[-1,0,0]", 0, "incorrect rectwindow number in graphic function (-1 not in [0, 17])"},
      {"[0,0,0]", 1, "high resolution graphics disabled"},
  };
  // One list has a good first triple and a bad second one, so the whole list must be checked
  // before output starts; the missing file below confirms it.
  for (auto& c : cases)
    EXPECT_EQ(message_of([&] { rectdraw(wq(c.list), 1, c.relative); }), c.message) << c.list;
  // An offset too large for the conversion to a machine integer is told apart by its error number.
  EXPECT_VESK_ERROR(rectdraw(wq("[0,2^40,0]"), 1, 0), e_ITOS);
  rectdraw_postscript(wq("[]"));
  EXPECT_EQ(ps_text(), "<missing>");  // nothing written, no file opened
}

TEST_F(Output, UnwritableFileIsAnError) {
  initrect(0, 10, 10);
  vesk_free(psfile_name);
  // The name is a heap string that is freed before being replaced, so it needs an allocated copy,
  // not a pointer to the directory's own text.
  psfile_name = vesk_strdup(dir.c_str());  // a directory
  long n = -1;
  std::string text = error_text([] { rectdraw_postscript(wq("[0,0,0]")); }, &n);
  EXPECT_EQ(n, 6);
  EXPECT_NE(text.find("error opening postscript file"), std::string::npos) << text;
}

// A device that takes no byte: the picture is lost, which is an error
// (not a warning after which the drawing seems done), and no file is left
// in the list of open files.
TEST_F(Output, FullDeviceIsAnError) {
  // Opening this device succeeds and only writing to it fails, so the failure comes after the
  // open, unlike in the test above.
  if (FILE* probe = std::fopen("/dev/full", "a")) {
    std::fclose(probe);
  } else {
    GTEST_SKIP() << "no /dev/full";
  }
  initrect(0, 100, 100);
  window_point_xy(0, 10, 20, 0);
  vesk_free(psfile_name);
  psfile_name = vesk_strdup("/dev/full");
  // The drawing is repeated so that state left behind by one failed write would show in the next.
  // Each round draws twice, once for the error number and text, once for what is printed.
  for (int round = 0; round < 2; round++) {
    long n = -1;
    bool raised = false;
    std::string text = error_text([] { rectdraw_postscript(wq("[0,0,0]")); }, &n);
    std::string said = testsupport::error_output([] { rectdraw_postscript(wq("[0,0,0]")); }, &raised);
    EXPECT_EQ(n, e_MISC);
    EXPECT_TRUE(raised);
    EXPECT_NE(text.find("write failed"), std::string::npos) << text;
    EXPECT_EQ(said.find("Warning"), std::string::npos) << said;
  }
}

TEST_F(Output, StringsAreJustifiedAroundTheirPoint) {
  // "ab" at (100, 50): two characters of width 6, height 15, units 5.
  struct Case {
    long flags;
    // Expected position after the shift. The width is 12, so centring gives 100 - 6 = 94 and right
    // alignment 88; a horizontal gap then takes 5 more, 83. Vertically, top adds 14 and centring
    // 7, and the gap adds 5 to either but subtracts 5 when alone. Where centring is combined with
    // right or top, centring wins.
    long x, y;
  } cases[] = {
      {0, 100, 50},
      {TEXT_CENTRE, 94, 50},
      {TEXT_RIGHT, 88, 50},
      {TEXT_CENTRE | TEXT_RIGHT, 94, 50},
      {TEXT_HGAP, 105, 50},
      {TEXT_HGAP | TEXT_RIGHT, 83, 50},
      {TEXT_VCENTRE, 100, 57},
      {TEXT_TOP, 100, 64},
      {TEXT_TOP | TEXT_VCENTRE, 100, 57},
      {TEXT_VGAP, 100, 45},
      {TEXT_VGAP | TEXT_TOP, 100, 69},
      {TEXT_VGAP | TEXT_VCENTRE, 100, 62},
  };
  initrect(0, 200, 200);
  for (auto& c : cases) {
    window_move_xy(0, 100, 50, 0);
    window_string_justified(0, "ab", c.flags);
  }
  rectdraw_postscript(wq("[0,0,0]"));
  std::string text = ps_text();
  // Strings are written in the order they were drawn, so p starts after the header and steps over
  // one expected line at a time.
  size_t p = std::string(header).size();
  for (auto& c : cases) {
    std::string line = "(ab) " + std::to_string(c.y) + " " + std::to_string(c.x) +
                       " m 90 rotate show -90 rotate\n";
    EXPECT_EQ(text.compare(p, line.size(), line), 0) << c.flags << ": " << text.substr(p, 40);
    p += line.size();
  }
}

TEST_F(Output, TheScreenIsAbsent) {
  entree* t = var_entry_fetch("t");
  // The relative PostScript call is in this list too, because relative positions need the screen's
  // dimensions even when the output is a file.
  std::function<void()> screen[] = {
      [] { screen_query(); },
      [] { plot_sizes(0); },
      [] { plot_sizes_abs(); },
      [] { plot_sizes(1); },
      [] { rectdraw_screen_rel(wq("[0,0,0]"), 1); },
      [] { rectdraw_postscript_rel(wq("[0,0,0]"), 1); },
      [&] { screen_plot_curves(t, gen_0, gen_1, "t", 5); },
      [&] { screen_plot_parametric(t, gen_0, gen_1, "[t,t]", 5); },
      [&] { ploth(t, gen_0, gen_1, "t", 5, 0, 0); },
      [] { plot_data(wq("[1,2]"), wq("[3,4]"), 0); },
  };
  initrect(0, 10, 10);
  for (auto& f : screen) EXPECT_EQ(message_of(f), "high resolution graphics disabled");
  // Absolute positions need no screen dimensions, so this call has nothing to fail on.
  rectdraw_screen(wq("[0,0,0]"));  // draws nothing, and says nothing
  EXPECT_EQ(ps_text(), "<missing>");
}

TEST_F(Output, ObjectCountsPerColour) {
  initrect(0, 100, 100);
  initrect(1, 100, 100);
  window_colour(0, 3);
  window_point_xy(0, 1, 1, 0);
  window_line_xy(0, 2, 2, 0);
  window_move_xy(0, 500, 500, 0);  // a move counts nothing
  const double xs[4] = {1, 2, 3, 4};
  // A set of points counts once per point: these 4 and the single one above give the 5 expected
  // for colour 3. A polyline counts as one object, however many points it has.
  window_points_xy(0, xs, xs, 4);
  window_colour(1, 5);
  window_polyline_xy(1, xs, xs, 4, 1);
  window_box_xy(1, 3, 3, 0);
  window_colour(1, 1);
  window_string(1, "s");
  long counts[8][10];
  // The filler -1 tells a row left alone from one set to zero: row 0 keeps it, while the unused
  // colour 7 must read 0.
  for (auto& row : counts)
    for (long& v : row) v = -1;
  const long ne[2] = {0, 1};
  window_object_counts(ne, 2, counts);
  EXPECT_EQ(counts[0][0], -1);  // row 0 is not touched
  EXPECT_EQ(counts[3][OBJ_POINT], 5);
  EXPECT_EQ(counts[3][OBJ_LINE], 1);
  EXPECT_EQ(counts[5][OBJ_POLYLINE], 1);
  EXPECT_EQ(counts[5][OBJ_BOX], 1);
  EXPECT_EQ(counts[1][OBJ_STRING], 1);
  EXPECT_EQ(counts[3][OBJ_MOVE], 0);
  EXPECT_EQ(counts[7][OBJ_POINT], 0);
}

// A locale whose decimal separator is a comma, built in the scratch
// directory; false when this machine cannot build one.
bool comma_locale(const std::string& dir) {
  std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return false;
  // The C library looks for compiled locales in LOCPATH, so it must be set before setlocale is
  // called.
  setenv("LOCPATH", dir.c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST_F(Output, NumbersIgnoreTheHostLocale) {
  if (!comma_locale(dir)) GTEST_SKIP() << "no locale with a decimal comma can be built here";
  // Locale and environment belong to the whole process; the guard restores them even when an
  // assertion leaves the test early.
  scope_exit back([] {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
  });
  char probe[16];
  // Without proof that printf now writes a comma, the checks below could pass in a locale that
  // changes nothing.
  std::snprintf(probe, sizeof probe, "%g", 0.65);
  ASSERT_STREQ(probe, "0,65");
  initrect(0, 10, 10);
  rectdraw_postscript(wq("[0,0,0]"));
  EXPECT_EQ(ps_text(), std::string(header) + footer);
  capture c(&out_file);
  entree* t = var_entry_fetch("t");
  // With no y bounds given, the labels come from the curve itself: t - 1/4 runs from -0.25 at 0 to
  // 0.25 at 1/2.
  plot(t, gen_0, wq("1/2"), "t-1/4", nullptr, nullptr, 5);
  std::string picture = c.text();
  EXPECT_NE(picture.find("\n     0.25 "), std::string::npos) << picture;
  EXPECT_NE(picture.find("\n    -0.25 "), std::string::npos) << picture;
  EXPECT_NE(picture.find("0.5\n"), std::string::npos) << picture;
}

}  // namespace
