/*
 * Tests the drawings tab by driving its mouse handlers and button handlers directly. Most tests
 * start from a black bitmap and measure the bounding box of the pixels that lit up or changed.
 * Further tests cover the shape library's table and its path-text transform, merging a selected
 * area, and the tool-bar commands with scripted file dialogs and a scripted filter dialog. The
 * last test covers the filter dialog's live preview. Each fixture test owns a fresh portable
 * program run and uses that run's drawings tab.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <optional>

#include "AppTestSupport.h"
#include "app/DocumentEditor.h"
#include "app/DrawingsTab.h"
#include "app/LanStage.h"
#include "app/PictPrmt.h"
#include "app/ShapeLibrary.h"
#include "platform/graphics/ImageFilters.h"
#include "platform/ui/ImageView.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/REElement.h"
#include "richedit/RichEditorWidget.h"

namespace {

using namespace apptest;
using app::TDrawingsTab;
using plat::TBitmap;
using plat::TMouseButton;

// Resolves a file under the pictures folder of the DVX_TEST_DATA_DIR macro's folder.
fs::path Picture(const char* name) { return fs::path(DVX_TEST_DATA_DIR) / "pictures" / name; }

// Opaque black, so any pixel with colour after a command must have been drawn by that command.
TBitmap Black(int w, int h) {
  TBitmap b(w, h);
  b.Clear(plat::TAlphaColors::Black);
  return b;
}

// The picture drawn on, black, as the working copy too.
void StartOn(TDrawingsTab& tab, int w = 400, int h = 400) {
  tab.Image1->SetBitmap(Black(w, h));
  // Image6 is the working copy that the next drag starts from (see the New test); without this the
  // first preview would be restored from whatever Image6 held before.
  tab.Image6 = tab.Image1->Bitmap();
}

struct TBox {
  // The box starts inverted, left and top at 2^30 and right and bottom at -1, so the first picked
  // pixel sets all four edges.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  // Right stays negative only when no pixel was picked.
  bool Empty() const { return right < 0; }
};

// The pixels a predicate picks, as a box of inclusive pixel indices.
template <class Pred>
TBox BoxOf(const TBitmap& b, Pred pick) {
  // Scans every pixel row by row and widens the box with min and max, so the result is the
  // smallest box holding all picked pixels.
  TBox box;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      if (!pick(b.Pixel(x, y))) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// Channels are read as 0xAARRGGBB, with red in bits 16 to 23.
uint32_t Red(uint32_t p) { return (p >> 16) & 0xFF; }
uint32_t Green(uint32_t p) { return (p >> 8) & 0xFF; }
uint32_t Blue(uint32_t p) { return p & 0xFF; }
// Green above 40 counts white and grey antialiased edges, but not pure red, which lets a white
// outline be told apart from a red one.
bool Lit(uint32_t p) { return Green(p) > 40; }

// A line of width 1 on a pixel boundary covers two half pixels; the box of
// what it touches is one pixel bigger on each side than the line's.
void ExpectBox(const TBox& box, int left, int top, int right, int bottom) {
  // The tolerance of 1 on each edge absorbs the half-pixel spread described above.
  EXPECT_NEAR(box.left, left, 1);
  EXPECT_NEAR(box.top, top, 1);
  EXPECT_NEAR(box.right, right, 1);
  EXPECT_NEAR(box.bottom, bottom, 1);
}

void Stroke(TDrawingsTab& tab, float x0, float y0, float x1, float y1) {
  tab.Image1MouseDown(TMouseButton::mbLeft, x0, y0);
  // The middle move is 7 pixels off the straight path, for example (160,107) for a stroke from
  // (20,100) to (300,100); if the preview at that point were not replaced by the last move, it
  // would show in the boxes.
  tab.Image1MouseMove((x0 + x1) / 2, (y0 + y1) / 2 + 7);
  tab.Image1MouseMove(x1, y1);
  tab.Image1MouseUp(TMouseButton::mbLeft, x1, y1);
}

class DrawingsTab : public ::testing::Test {
 protected:
  void SetUp() override {
    // Dialog paths, filter indexes and answers are queued on this service before each command that
    // asks for them.
    dialogs_ = &ScriptDialogs();
    run_.emplace(Portable(FreshDir("drawings")));
    tab_ = run_->Main().DrawingsTab;
    ASSERT_NE(tab_, nullptr);
  }
  void TearDown() override {
    // ModalScript is static; clearing it keeps a lambda that captured this test's locals from
    // running in the next test.
    app::TPictPrmt1::ModalScript = nullptr;
    run_.reset();
  }
  TDrawingsTab& Tab() { return *tab_; }
  plat::TScriptedDialogService& Dialogs() { return *dialogs_; }
  app::TDravix1& Main() { return run_->Main(); }

  plat::TScriptedDialogService* dialogs_ = nullptr;
  // Held in an optional so the run can be built in SetUp and destroyed in TearDown, before the
  // next test's run starts.
  std::optional<TProgramRun> run_;
  TDrawingsTab* tab_ = nullptr;
};

// ---------------------------------------------------------------- drawing

TEST_F(DrawingsTab, UntouchedControlsDrawWhiteLinesOnePixelWide) {
  StartOn(Tab());
  EXPECT_EQ(Tab().DRAW_COLOR, 0xFFFFFFFFu);
  EXPECT_EQ(Tab().DRAWPEN_THK, 1);
  EXPECT_EQ(Tab().WKARCANGLE, 10);
  EXPECT_EQ(Tab().WKARCANGLE2, 10);
  Tab().TDLineClick();
  Stroke(Tab(), 20, 100, 300, 100);
  const TBitmap& b = Tab().Image1->Bitmap();
  int coverage = 0;
  // Sums green over the 20 rows around y 100 at column 150; a white 1-pixel line on the boundary
  // gives two half-lit pixels of about 128, so about 255 in all.
  for (int y = 90; y < 110; ++y) {
    const uint32_t p = b.Pixel(150, y);
    // Equal channels mean grey or white, so the line is not coloured.
    EXPECT_EQ(Red(p), Green(p));
    EXPECT_EQ(Green(p), Blue(p));
    coverage += static_cast<int>(Green(p));
  }
  EXPECT_NEAR(coverage, 255, 12);  // one pixel's worth of white
  EXPECT_TRUE(Main().NEEDSAVE_FLG);
}

TEST_F(DrawingsTab, RectanglesGoFromPressToPointerAnewEachPress) {
  StartOn(Tab());
  Tab().TDRectClick();
  Stroke(Tab(), 200, 200, 300, 300);
  ExpectBox(BoxOf(Tab().Image1->Bitmap(), Lit), 199, 199, 300, 300);
  // All three first-point flags are false after the release, so the next press starts a new shape.
  EXPECT_FALSE(Tab().FRSTRECT_FLG || Tab().FRSTRNDRECT_FLG || Tab().FRSTELLIPSE_FLG);
  // A second stroke starts at its own press; dragged up and left it is normalised.
  const TBitmap before = Tab().Image1->Bitmap();
  // Dragged from (60,50) up and left to (20,20); normalised, the rectangle runs from (20,20) to
  // (60,50).
  Stroke(Tab(), 60, 50, 20, 20);
  ExpectBox(BoxOf(Tab().Image1->Bitmap(), [](uint32_t p) { return Lit(p); }), 19, 19, 300, 300);
  TBitmap second = Tab().Image1->Bitmap();
  // Only pixels that differ from the bitmap before the second stroke, so the first rectangle does
  // not widen this box.
  const TBox added = [&] {
    TBox box;
    for (int y = 0; y < second.Height(); ++y)
      for (int x = 0; x < second.Width(); ++x)
        if (second.Pixel(x, y) != before.Pixel(x, y)) {
          box.left = std::min(box.left, x);
          box.top = std::min(box.top, y);
          box.right = std::max(box.right, x);
          box.bottom = std::max(box.bottom, y);
        }
    return box;
  }();
  ExpectBox(added, 19, 19, 60, 50);
}

TEST_F(DrawingsTab, DragPreviewIsDrawnOnTheWorkingCopy) {
  StartOn(Tab());
  Tab().TDEclipseClick();
  Tab().Image1MouseDown(TMouseButton::mbLeft, 100, 100);
  Tab().Image1MouseMove(300, 300);
  // Each move redraws from the working copy, so after the move back to (150,150) the ellipse to
  // (300,300) must be gone.
  Tab().Image1MouseMove(150, 150);  // the larger preview goes again
  ExpectBox(BoxOf(Tab().Image1->Bitmap(), Lit), 100, 100, 150, 150);
  Tab().Image1MouseUp(TMouseButton::mbLeft, 150, 150);
  // The release commits the shape into Image6 as well.
  ExpectBox(BoxOf(Tab().Image6, Lit), 100, 100, 150, 150);
}

TEST_F(DrawingsTab, ModesAndToggles) {
  Tab().TDArchClick();
  EXPECT_EQ(Tab().DRAW_MODE, u"ARC");
  EXPECT_TRUE(Tab().DRAW_FLG);
  EXPECT_TRUE(Tab().ImageOnOff->On());
  // TrackBar3 is shown for the arc tool and hidden again for the line tool.
  EXPECT_FALSE(Tab().TrackBar3->isHidden());
  Tab().TDLineClick();
  EXPECT_TRUE(Tab().TrackBar3->isHidden());
  // A right press switches every tool off and keeps the mode.
  Tab().Image1MouseDown(TMouseButton::mbRight, 5, 5);
  EXPECT_FALSE(Tab().DRAW_FLG);
  EXPECT_FALSE(Tab().ImageOnOff->On());
  EXPECT_EQ(Tab().DRAW_MODE, u"LINE");
  Tab().TDOnOffClick();
  EXPECT_TRUE(Tab().DRAW_FLG);
  // On/Off turns drawing back on but leaves no tool chosen.
  EXPECT_TRUE(Tab().DRAW_MODE.empty());
  Tab().TDrwOnOffBtn2Click();
  EXPECT_EQ(Tab().DRAW_MODE, u"FONT");
  EXPECT_TRUE(Tab().DRAW4_FLG && Tab().ImageOnOff3->On());
  // A second press of the text button turns both drawing flags off.
  Tab().TDrwOnOffBtn2Click();
  EXPECT_FALSE(Tab().DRAW_FLG || Tab().DRAW4_FLG);
}

// A 4:3 picture opened in the view of the window at its design size (of
// other proportions) shows whole and undistorted, centred; a double-click stretches it over the
// view, the next shows it at its own size, the next stretches it again; a
// press on the picture lands on the picture's own pixel in every mode.
TEST_F(DrawingsTab, PictureShowsWithItsProportionsUntilDoubleClicked) {
  const fs::path file = FreshDir("fit") / "four-three.png";
  QImage picture(400, 300, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
  Main().resize(1351, 755);
  Main().TabControl1->setCurrentWidget(Main().TabDrawings);
  Tab().OpenPicture(file);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  plat::TImageView& view = *Tab().Image1;
  // The check is only meaningful if the view is far from 4:3; a 400x300 view would give a product
  // difference of 0.
  ASSERT_GT(std::abs(view.width() * 3 - view.height() * 4), 60) << "the view has the picture's proportions";
  // The red part of the view as the user sees it.
  auto redBox = [&] {
    const QImage shot = view.grab().toImage();
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c.red() > 200 && c.green() < 60 && c.blue() < 60) box = box.united(QRect(x, y, 1, 1));
      }
    return box;
  };
  QRect box = redBox();
  ASSERT_FALSE(box.isEmpty());
  // For a 4:3 box, width*3 equals height*4, so the ratio is 1.
  EXPECT_NEAR(box.width() * 3.0 / (box.height() * 4.0), 1.0, 0.02) << box.width() << "x" << box.height();
  // As large as the view holds it: as high as the view and centred across
  // it, or as wide and centred up and down.
  if (view.width() * 3 > view.height() * 4) {
    EXPECT_NEAR(box.height(), view.height(), 1);
    EXPECT_NEAR(box.center().x(), view.width() / 2.0, 2);
  } else {
    EXPECT_NEAR(box.width(), view.width(), 1);
    EXPECT_NEAR(box.center().y(), view.height() / 2.0, 2);
  }
  // The press at the picture's centre is its pixel (200, 150).
  std::optional<plat::TPointF> pressed;
  // The handler is swapped out to capture the picture coordinates the view maps the press to, and
  // restored afterwards.
  const auto down = view.OnMouseDown;
  view.OnMouseDown = [&](plat::TMouseButton, float x, float y) { pressed = plat::TPointF{x, y}; };
  QTest::mousePress(&view, Qt::LeftButton, {}, box.center());
  QTest::mouseRelease(&view, Qt::LeftButton, {}, box.center());
  ASSERT_TRUE(pressed);
  EXPECT_NEAR(pressed->X, 200, 2);
  EXPECT_NEAR(pressed->Y, 150, 2);
  view.OnMouseDown = down;

  // Double-clicks cycle the wrap mode from Stretch to Original and back to Stretch.
  QTest::mouseDClick(&view, Qt::LeftButton, {}, box.center());
  EXPECT_EQ(view.WrapMode(), plat::TImageWrapMode::Stretch);
  box = redBox();
  EXPECT_EQ(box.size(), view.size());
  QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(view.WrapMode(), plat::TImageWrapMode::Original);
  box = redBox();
  // In Original mode the picture sits at the top-left, clipped to the view.
  EXPECT_EQ(box, QRect(0, 0, std::min(400, view.width()), std::min(300, view.height())));
  QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(view.WrapMode(), plat::TImageWrapMode::Stretch);
}

TEST_F(DrawingsTab, TextIsDrawnInTheTextColour) {
  StartOn(Tab());
  Tab().Memo2->setPlainText("Hello");
  Tab().ColorPanel2->SetColor(0xFF00FF00);
  Tab().TDrwOnOffBtn2Click();
  // A zero-length stroke is a single click at (100,100), where the text is placed.
  Stroke(Tab(), 100, 100, 100, 100);
  const TBox green = BoxOf(Tab().Image1->Bitmap(), [](uint32_t p) { return Green(p) > 100 && Red(p) < 50; });
  ASSERT_FALSE(green.Empty());
  // Green with little red picks only the text's pixels, which must lie right of x 50 and end by y
  // 112.
  EXPECT_GE(green.left, 50);
  EXPECT_LE(green.bottom, 112);
}

// ---------------------------------------------------------------- shapes

TEST(ShapeLibrary, SixtyEightEntriesOfFourKinds) {
  EXPECT_EQ(app::ShapeName(0), u"ARROW B");
  EXPECT_EQ(app::ShapeName(45), u"RECTANGLE");
  EXPECT_EQ(app::ShapeName(67), u"TRIANGLE RIGHT RT");
  // Every Path-kind entry must parse and fit the table's frame, with left at 0 or more and bottom
  // at 85 or less; 49 of the 68 entries are paths.
  int paths = 0;
  for (int i = 0; i < app::kShapeCount; ++i) {
    if (app::ShapeKindOf(i) == app::TShapeKind::Path) {
      ++paths;
      plat::TPathData p;
      EXPECT_NO_THROW(p.SetData(app::ShapePath(i))) << i;
      EXPECT_GE(p.GetBounds().Left, 0);
      EXPECT_LE(p.GetBounds().Bottom, 85) << i;
    }
  }
  EXPECT_EQ(paths, 49);
  // Arc entries carry start and sweep angles; entry 28 has a sweep of 0.
  EXPECT_EQ(app::ShapeArc(20).SweepAngle, 270);
  EXPECT_EQ(app::ShapeArc(19).StartAngle, 180);
  EXPECT_EQ(app::ShapeArc(28).SweepAngle, 0);
}

TEST(ShapeLibrary, TransformShapePathText) {
  // Multiply false adds value to every number and true multiplies it; the inline comments show
  // halves rounding to even, while separators and letters stay as written.
  struct Case {
    const char16_t* text;
    bool multiply;
    double value;
    const char16_t* expected;
  } cases[] = {
      {u"m 20, 20, L20, 20, 70, 60", false, -2, u"m 18, 18, L18, 18, 68, 58"},
      {u"M120,120 L170,160", false, 4, u"M124,124 L174,164"},
      {u"M5,7 L3,1", true, 0.5, u"M2,4 L2,0"},          // 2.5 -> 2, 3.5 -> 4, 1.5 -> 2, 0.5 -> 0
      {u"M120.5,117.5 L-3,1.5", false, -2, u"M118,116 L-5,0"},  // 118.5 -> 118, 115.5 -> 116, -0.5 -> 0
      {u"M1e2,2.5E1", false, 1, u"M101,26"},
      {u"M10,10 L20,-4", true, -1, u"M-10,-10 L-20,4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::TransformPathText(c.text, c.multiply, c.value), c.expected) << plat::ToUtf8(c.text);
  }
}

TEST_F(DrawingsTab, RectangleStampedWithItsInnerOutline) {
  StartOn(Tab());
  Tab().TabControl4->setCurrentWidget(Tab().TabItem8);
  Tab().ColorPanel3->SetColor(0xFFFF0000);
  // Row 45 is the rectangle, and choosing it sets the inner-outline flag.
  Tab().ListBox8->setCurrentRow(45);
  Tab().ListBox8ItemClick();
  EXPECT_TRUE(Tab().DRWINN_FLG);
  // With filling off, the stamp leaves only outlines, so the boxes measure edges.
  Tab().DRWFIL_FLG = false;
  Tab().TDrwOnOffBtnClick();
  EXPECT_EQ(Tab().DRAW_MODE, u"SHAPE");
  Tab().Image1MouseDown(TMouseButton::mbLeft, 100, 100);
  Tab().Image1MouseUp(TMouseButton::mbLeft, 100, 100);
  const TBitmap& b = Tab().Image1->Bitmap();
  ExpectBox(BoxOf(b, Lit), 119, 119, 170, 160);                                                  // white outline
  // The red inner outline lies 2 pixels inside the white one on every side.
  ExpectBox(BoxOf(b, [](uint32_t p) { return Red(p) > 40 && Green(p) < 10; }), 117, 117, 168, 158);  // inner, red
  // The outline is rebuilt from the table for every stamp.
  EXPECT_EQ(Tab().WkPathData.GetBounds(), plat::TRectF(118, 118, 168, 158));
  Tab().Image1MouseDown(TMouseButton::mbLeft, 200, 200);
  Tab().Image1MouseUp(TMouseButton::mbLeft, 200, 200);
  // The second stamp's bounds are the first's moved by exactly the 100-pixel difference between
  // the two presses.
  EXPECT_EQ(Tab().WkPathData.GetBounds(), plat::TRectF(218, 218, 268, 258));
}

TEST_F(DrawingsTab, CirclesHaveNoOutlineControls) {
  Tab().ListBox8->setCurrentRow(15);
  Tab().ListBox8ItemClick();
  // Row 15 disables both outline groups and Edit2; row 35 enables the inner group and Edit3 again.
  EXPECT_FALSE(Tab().GroupINN->isEnabled());
  EXPECT_FALSE(Tab().GroupOUT->isEnabled());
  EXPECT_FALSE(Tab().Edit2->isEnabled());
  Tab().ListBox8->setCurrentRow(35);
  Tab().ListBox8ItemClick();
  EXPECT_TRUE(Tab().GroupINN->isEnabled());
  EXPECT_TRUE(Tab().Edit3->isEnabled());
  // The preview shows the chosen shape.
  EXPECT_FALSE(BoxOf(Tab().Image7->Bitmap(), [](uint32_t p) { return (p >> 24) > 100; }).Empty());
}

// ---------------------------------------------------------------- merge

TEST_F(DrawingsTab, MergeCopiesTheSelectedArea) {
  StartOn(Tab());
  TBitmap source(100, 100);
  source.Clear(0xFF0000FF);
  Tab().Image8->SetBitmap(source);
  Tab().Image9->SetBitmap(source);
  Tab().TDrwOnOffBtn3Click();
  Tab().Image8MouseDown(TMouseButton::mbLeft, 60, 60);
  Tab().Image8MouseMove(10, 10);
  Tab().Image8MouseUp(10, 10);
  // Dragged from (60,60) to (10,10), the selection is normalised to (10,10)-(60,60).
  EXPECT_EQ(Tab().WKRECT2, plat::TRectF(10, 10, 60, 60));
  Tab().TDMergeBtnClick();
  EXPECT_EQ(Tab().DRAW_MODE, u"MERGE");
  Tab().Image1MouseDown(TMouseButton::mbLeft, 200, 200);
  Tab().Image1MouseUp(TMouseButton::mbLeft, 200, 200);
  // The press at (200,200) places a 100-pixel square centred on it.
  EXPECT_EQ(Tab().WKRECT, plat::TRectF(150, 150, 250, 250));
  EXPECT_EQ(Blue(Tab().Image1->Bitmap().Pixel(200, 200)), 255u);
  // (100,100) lies outside that square, so it stays black.
  EXPECT_EQ(Tab().Image1->Bitmap().Pixel(100, 100), 0xFF000000u);
}

// ---------------------------------------------------------------- commands

TEST_F(DrawingsTab, OpenThenTwoFiltersThenUndo) {
  Dialogs().Paths.push_back(Picture("photo.png"));
  Tab().DOpenBtnClick();
  TBitmap opened;
  opened.LoadFromFile(Picture("photo.png"));
  ASSERT_EQ(Tab().Image1->Bitmap().Width(), opened.Width());
  EXPECT_EQ(Main().CURR_PICTURE, plat::FromUtf8(Picture("photo.png").string()));
  EXPECT_EQ(Main().LAST_PICTURE, Main().CURR_PICTURE);
  // The script runs while the filter dialog is shown modally and presses OK for it.
  app::TPictPrmt1::ModalScript = [](app::TPictPrmt1& d) { d.OKBtnClick(); };
  Tab().RunFilterButton(u"I");
  EXPECT_EQ(Tab().Image1->Bitmap().Pixel(3, 3), plat::TFilterManager::FilterByName(u"Invert")->Apply(opened).Pixel(3, 3));
  app::TPictPrmt1::ModalScript = [](app::TPictPrmt1& d) {
    d.TrackBar1->SetValue(5);
    d.OKBtnClick();
  };
  Tab().RunFilterButton(u"T");
  EXPECT_NE(Tab().Image1->Bitmap().Image(), opened.Image());
  Tab().DUndoBtnClick();
  // One undo restores the picture as opened, not the inverted picture between the two filters, and
  // it resets the working copy too.
  EXPECT_EQ(Tab().Image1->Bitmap().Image(), opened.Image());
  EXPECT_EQ(Tab().Image6.Image(), opened.Image());
}

TEST_F(DrawingsTab, AFilterThenADragKeepsTheFilter) {
  Dialogs().Paths.push_back(Picture("photo.png"));
  Tab().DOpenBtnClick();
  app::TPictPrmt1::ModalScript = [](app::TPictPrmt1& d) { d.OKBtnClick(); };
  Tab().RunFilterButton(u"I");
  const uint32_t inverted = Tab().Image1->Bitmap().Pixel(40, 40);
  Tab().TDRectClick();
  Stroke(Tab(), 2, 2, 10, 10);
  // The drag restores its previews from the working copy, so (40,40), outside the stroke, keeps
  // the inversion only if the filter also updated that copy.
  EXPECT_EQ(Tab().Image1->Bitmap().Pixel(40, 40), inverted);
}

TEST_F(DrawingsTab, NewIsAnOpaqueBlackPictureOf640By448) {
  Tab().Image1->SetBitmap(Black(50, 20));
  Tab().DNewBtnClick();
  const TBitmap& b = Tab().Image1->Bitmap();
  EXPECT_EQ(b.Width(), 640);
  EXPECT_EQ(b.Height(), 448);
  EXPECT_EQ(b.Pixel(639, 447), 0xFF000000u);
  EXPECT_EQ(Tab().Image6.Width(), 640);  // the next drag starts from it
}

TEST_F(DrawingsTab, SaveAppendsTheChosenExtensionOnlyWhenNoneIsGiven) {
  // The point in the folder name must not be taken as the file's extension, so ".PNG" is still
  // appended.
  const fs::path dir = FreshDir("save") / "my.pictures";  // a point in a folder name does not count
  fs::create_directories(dir);
  Tab().Image1->SetBitmap(Black(30, 20));
  Dialogs().Paths.push_back(dir / "photo");
  // Filter index 5 gives the PNG extension when the path has none.
  Dialogs().FilterIndexes.push_back(5);
  Tab().DSavePicBtnClick();
  ASSERT_TRUE(fs::exists(dir / "photo.PNG"));
  EXPECT_EQ(Shell("/usr/bin/identify -format %m " + (dir / "photo.PNG").string() + " 2>/dev/null"), "PNG");
  // A path with its own extension is saved under that name and in the format of that extension.
  Dialogs().Paths.push_back(dir / "photo.jpg");
  Dialogs().FilterIndexes.push_back(5);
  Tab().DSavePicBtnClick();
  ASSERT_TRUE(fs::exists(dir / "photo.jpg"));
  if (fs::exists("/usr/bin/identify")) {
    EXPECT_EQ(Shell("/usr/bin/identify -format %m " + (dir / "photo.jpg").string()), "JPEG");
  }
  EXPECT_EQ(Tab().Image3.Width(), 30);  // the undo backup is the saved picture
  // A format the codecs cannot write is refused; the backup stays.
  Tab().Image1->SetBitmap(Black(31, 21));
  Dialogs().Paths.push_back(dir / "photo");
  // Index 6 names a format that cannot be written; the save throws, and the backup keeps its width
  // of 30, not 31.
  Dialogs().FilterIndexes.push_back(6);
  EXPECT_THROW(Tab().DSavePicBtnClick(), plat::EUnsupportedPicture);
  EXPECT_EQ(Tab().Image3.Width(), 30);
}

TEST_F(DrawingsTab, UnreadablePicturesAreReportedAndChangeNothing) {
  Tab().Image1->SetBitmap(Black(7, 5));
  for (const char* name : {"truncated.png", "photo.psd", "huge.png"}) {
    Dialogs().Shown.clear();
    Dialogs().Paths.push_back(Picture(name));
    // Guarded runs the command under the application's handler; exactly one message is expected,
    // and it must contain the path.
    plat::TApplication::Instance()->Guarded([&] { Tab().DOpenBtnClick(); });
    ASSERT_EQ(Dialogs().Count(plat::TScriptedDialogService::TShown::Kind::Message), 1u) << name;
    EXPECT_NE(plat::ToUtf8(Dialogs().Shown.back().text).find(Picture(name).string()), std::string::npos) << name;
    // The picture already shown is kept, still 7 wide.
    EXPECT_EQ(Tab().Image1->Bitmap().Width(), 7);
  }
}

TEST_F(DrawingsTab, AddInsertsThePictureAtMost1400ASide) {
  const fs::path dir = FreshDir("add");
  Black(2000, 1000).SaveToFile(dir / "wide.png");
  Dialogs().Paths.push_back(dir / "wide.png");
  Tab().DOpenBtnClick();
  Tab().DAddBtnClick();
  // The loop keeps the last picture element in the document.
  auto* widget = dynamic_cast<richedit::TRichEditorWidget*>(Main().RichEditor1().Widget());
  ASSERT_NE(widget, nullptr);
  const richedit::TPictureElement* picture = nullptr;
  for (int32_t i = 0; i < widget->Editor().ElementCount(); ++i) {
    if (auto* p = dynamic_cast<const richedit::TPictureElement*>(widget->Editor().ElementAt(i))) picture = p;
  }
  ASSERT_NE(picture, nullptr);
  // 2000x1000 is scaled to 1400x700, keeping the ratio of 2 to 1.
  EXPECT_EQ(picture->PictureWidth(), 1400);
  EXPECT_EQ(picture->PictureHeight(), 700);
  EXPECT_EQ(Main().TabControl1->currentWidget(), Main().TabDocuments);
}

TEST_F(DrawingsTab, SendStagesThePictureOnTheLanTab) {
  Main().TabControl1->setCurrentWidget(Main().TabDrawings);
  // With an empty bitmap, Send does nothing and the Drawings tab stays current.
  Tab().Image1->SetBitmap(TBitmap());
  Tab().DSendBtnClick();
  EXPECT_EQ(Main().TabControl1->currentWidget(), Main().TabDrawings);
  Dialogs().Paths.push_back(Picture("photo.png"));
  Tab().DOpenBtnClick();
  Tab().DSendBtnClick();
  // The staged copy on the LAN tab is 64 pixels wide, and the file name is shown beside it.
  EXPECT_EQ(Main().LanStage->Image13->Bitmap().Width(), 64);
  EXPECT_EQ(Main().LanStage->Edit13C->text(), "photo.png");
  EXPECT_EQ(Main().TabControl1->currentWidget(), Main().TabShare);
}

// ---------------------------------------------------------------- filter dialog

TEST_F(DrawingsTab, FilterDialogPreview) {
  Tab().Image1->SetBitmap([] {
    TBitmap b;
    b.LoadFromFile(Picture("photo.png"));
    return b;
  }());
  const TBitmap source = Tab().Image1->Bitmap();
  app::TPictPrmt1& d = Tab().PictPrmt1();
  // The code "C" selects the Contrast filter, as the window title shows.
  Tab().FRMEDIT_FLG = u"C";
  d.FormShow();
  EXPECT_EQ(d.windowTitle(), "Photo Settings - Contrast");
  EXPECT_FLOAT_EQ(d.TrackBar1->Value(), 1);
  EXPECT_EQ(d.Image1->Bitmap().Image(), source.Image());
  // The flag is true as soon as the dialog is shown, before any button is pressed.
  EXPECT_TRUE(Tab().CANCEL_FLG);
  // Moving to 2 and back to 1 must give a single application at 1 on the source, so the preview is
  // recomputed from the source and not stacked.
  d.TrackBar1->SetValue(2);
  d.TrackBar1->SetValue(1);
  auto once = plat::TFilterManager::FilterByName(u"Contrast");
  once->SetFilterValuesAsFloat(u"Contrast", 1);
  EXPECT_EQ(d.Image1->Bitmap().Image(), once->Apply(source).Image());
  // Cancel leaves the picture and the change flag alone.
  Main().NEEDSAVE_FLG = false;
  d.CancelBtnClick();
  EXPECT_TRUE(Tab().CANCEL_FLG);
  EXPECT_FALSE(Main().NEEDSAVE_FLG);

  Tab().FRMEDIT_FLG = u"E";
  d.FormShow();
  d.TrackBar1->SetValue(0.8f);
  auto emboss = plat::TFilterManager::FilterByName(u"Emboss");
  emboss->SetFilterValuesAsFloat(u"Amount", 0.8f);
  EXPECT_EQ(d.Image1->Bitmap().Image(), emboss->Apply(source).Image());

  Tab().FRMEDIT_FLG = u"I";
  d.FormShow();
  // Invert has no setting, so its slider is hidden.
  EXPECT_TRUE(d.TrackBar1->isHidden());
  EXPECT_EQ(d.Image1->Bitmap().Image(), plat::TFilterManager::FilterByName(u"Invert")->Apply(source).Image());
}

}  // namespace
