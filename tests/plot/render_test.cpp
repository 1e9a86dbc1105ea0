// The PostScript files rendered by an independent interpreter (Ghostscript):
// every page must render without error, each drawing's bounding box must
// lie where the device geometry puts it, and the labels must read back.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tests/plot/plot_helpers.h"

namespace {
using namespace plot_test;

// status stays -1 when popen fails; otherwise it is the wait status from pclose, where 0 means a
// normal exit with code 0.
struct gs_run {
  int status;
  std::string out;
};

// Ghostscript in its safe mode on the file, with the device arguments.
gs_run ghostscript(const std::string& file, const std::string& device) {
  std::string cmd = "gs -dSAFER -dBATCH -dNOPAUSE -q " + device + " '" + file + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  gs_run r = {-1, ""};
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  r.status = pclose(p);
  return r;
}

bool have_ghostscript() { return std::system("gs --version >/dev/null 2>&1") == 0; }

struct box {
  double x0, y0, x1, y1;
};

// Collects a box from each line that yields all four numbers, in the order printed. The integer
// %%BoundingBox lines do not match the format and are skipped.
std::vector<box> hires_boxes(const std::string& out) {
  std::vector<box> v;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    box b;
    if (std::sscanf(line.c_str(), "%%%%HiResBoundingBox: %lf %lf %lf %lf", &b.x0, &b.y0, &b.x1,
                    &b.y1) == 4)
      v.push_back(b);
  }
  return v;
}

class Render : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    // A fatal failure in SetUp keeps Google Test from running the test body, so a machine without
    // gs reports this message and not a series of wrong boxes.
    ASSERT_TRUE(have_ghostscript()) << "Ghostscript (gs) is needed for these tests";
  }
};

TEST_F(Render, BoundingBoxesWhereTheGeometryPutsThem) {
  // Device (x, y) lands at PostScript (50 + 0.65 y, 50 + 0.65 x).
  auto at = [](double x, double y) { return std::make_pair(50 + 0.65 * y, 50 + 0.65 * x); };
  initrect(0, 1000, 1000);
  window_move_xy(0, 100, 200, 0);
  window_line_xy(0, 300, 400, 0);
  rectdraw_postscript(wq("[0,0,0]"));
  initrect(0, 1000, 1000);
  window_move_xy(0, 10, 20, 0);
  window_box_xy(0, 110, 70, 0);
  rectdraw_postscript(wq("[0,0,0]"));
  initrect(0, 1000, 1000);
  window_point_xy(0, 500, 600, 0);  // a 2 by 2 square from the point
  rectdraw_postscript(wq("[0,0,0]"));
  gs_run r = ghostscript(ps, "-sDEVICE=bbox");
  ASSERT_EQ(r.status, 0) << r.out;
  auto boxes = hires_boxes(r.out);
  // The three drawings go to the same ps file, one page each, so the boxes come in the order of
  // the calls.
  ASSERT_EQ(boxes.size(), 3u) << r.out;
  // Device corners as x0, y0, x1, y1. The line from (100, 200) to (300, 400) should span
  // PostScript (180, 115) to (310, 245), because at swaps the axes: 50 + 0.65 * 200 = 180 and 50 +
  // 0.65 * 100 = 115.
  const double corners[3][4] = {{100, 200, 300, 400}, {10, 20, 110, 70}, {500, 600, 502, 602}};
  for (long i = 0; i < 3; i++) {
    auto lo = at(corners[i][0], corners[i][1]), hi = at(corners[i][2], corners[i][3]);
    EXPECT_NEAR(boxes[i].x0, lo.first, 1) << i;
    EXPECT_NEAR(boxes[i].y0, lo.second, 1) << i;
    EXPECT_NEAR(boxes[i].x1, hi.first, 1) << i;
    EXPECT_NEAR(boxes[i].y1, hi.second, 1) << i;
  }
}

TEST_F(Render, EveryKindOfPageRendersAndItsLabelsReadBack) {
  entree* t = var_entry_fetch("t");
  postscript_plot(t, gen_0, wq("6.3"), sine_text("t").c_str(), 5, 0, 0);
  postscript_plot(t, gen_0, gen_1, "[t,t^2]", 5, PLOT_SMOOTH | PLOT_MARKS_LINES, 9);
  postscript_plot_parametric(t, wq("-1"), gen_1, "[t^3,t^2]", 5, 0);
  postscript_plot_data(wq("[1,2,3]"), wq("[1,4,9]"), 0);
  initrect(0, 500, 500);
  window_move_xy(0, 100, 100, 0);
  window_string_justified(0, "a(b)\\c) (", TEXT_CENTRE | TEXT_VCENTRE);
  window_box_xy(0, 200, 200, 0);
  window_point_xy(0, 150, 150, 0);
  rectdraw_postscript(wq("[0,0,0]"));
  EXPECT_EQ(count_lines(ps_text(), "%!"), 5);

  gs_run png = ghostscript(ps, "-sDEVICE=png16m -r30 -sOutputFile='" + path("page%d.png") + "'");
  EXPECT_EQ(png.status, 0) << png.out;
  EXPECT_EQ(png.out.find("Error"), std::string::npos) << png.out;
  for (int i = 1; i <= 5; i++) {
    std::string name = "page" + std::to_string(i) + ".png";
    EXPECT_NE(get(name.c_str()), "<missing>") << name;
  }

  gs_run text = ghostscript(ps, "-sDEVICE=txtwrite -sOutputFile=-");
  EXPECT_EQ(text.status, 0) << text.out;
  std::string letters;
  // Blanks and line ends in the extracted text depend on the page layout, so they are dropped
  // before the search; the last label is therefore written without its blank.
  for (char c : text.out)
    if (c != ' ' && c != '\n' && c != '\r') letters += c;
  // 4.4504e-07 is the lowest t^2 of the parametric page: 1500 samples over [-1, 1] step by 2/1499
  // and miss 0, coming closest at t = -1/1499 and 1/1499.
  for (const char* label : {"6.3", "-1", "4.4504e-07", "a(b)\\c)("})
    EXPECT_NE(letters.find(label), std::string::npos) << label << "\n" << text.out;
}

}  // namespace
