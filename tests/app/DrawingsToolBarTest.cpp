// Every command of the drawings tab's tool bar and of its Draw page, pressed
// as a user presses it on the main window at its design size and at a
// smaller one.
#include <gtest/gtest.h>

#include <QImageReader>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>

#include "AppTestSupport.h"
#include "PressAsUser.h"
#include "app/DocumentEditor.h"
#include "app/DrawingsTab.h"
#include "app/Group.h"
#include "app/HelpWin.h"
#include "app/LanStage.h"
#include "app/Organize.h"
#include "app/PictPrmt.h"
#include "app/PrintFle.h"
#include "platform/graphics/ImageFilters.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/REElement.h"
#include "richedit/RichEditorWidget.h"

namespace {

using namespace apptest;
using app::TDrawingsTab;

QPushButton* ToolBarButton(TDrawingsTab& tab, const char* name) {
  auto* b = tab.findChild<QPushButton*>(name);
  EXPECT_NE(b, nullptr) << name;
  return b;
}

int PictureCount(app::TDravix1& w) {
  auto* widget = dynamic_cast<richedit::TRichEditorWidget*>(w.RichEditor1().Widget());
  int n = 0;
  for (int32_t i = 0; widget && i < widget->Editor().ElementCount(); ++i)
    if (dynamic_cast<const richedit::TPictureElement*>(widget->Editor().ElementAt(i))) ++n;
  return n;
}

class DrawingsToolBar : public ::testing::TestWithParam<QSize> {
 protected:
  void TearDown() override { app::TPictPrmt1::ModalScript = nullptr; }
};

TEST_P(DrawingsToolBar, EveryButtonIsReachedAndRunsItsCommand) {
  const fs::path dir = FreshDir("toolbar");
  const fs::path photo = dir / "photo.png";
  fs::copy_file(fs::path(DVX_TEST_DATA_DIR) / "pictures" / "photo.png", photo);
  auto& dialogs = ScriptDialogs();
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  TDrawingsTab& tab = *w.DrawingsTab;
  w.resize(GetParam());
  Settle();
  ASSERT_EQ(w.size(), GetParam());
  auto onDrawings = [&] {
    w.TabControl1->setCurrentWidget(w.TabDrawings);
    Settle();
  };
  auto press = [&](const char* name) {
    onDrawings();
    QPushButton* b = ToolBarButton(tab, name);
    if (b) {
      EXPECT_TRUE(PressAsUser(b));
    }
  };
  const auto imageOf = [](const plat::TBitmap& b) { return b.Image(); };

  // Open.
  dialogs.Paths.push_back(photo);
  press("DOpenBtn");
  plat::TBitmap opened;
  opened.LoadFromFile(photo);
  EXPECT_EQ(w.CURR_PICTURE, plat::FromUtf8(photo.string()));
  EXPECT_EQ(imageOf(tab.Image1->Bitmap()), imageOf(opened));

  // The eight filters, each with its code; Invert changes the picture.
  struct TFilter {
    const char* button;
    const char16_t* code;
  } filters[] = {{"DBrightBtn", u"B"}, {"DToonBtn", u"T"},   {"DPaperBtn", u"D"},    {"DPencilBtn", u"P"},
                 {"DEmBossBtn", u"E"}, {"DInvertBtn", u"I"}, {"DContrstBtn", u"C"}, {"DHueBtn", u"H"}};
  std::vector<plat::UString> shown;
  app::TPictPrmt1::ModalScript = [&](app::TPictPrmt1& d) {
    shown.push_back(tab.FRMEDIT_FLG);
    d.OKBtnClick();
  };
  for (const TFilter& f : filters) {
    w.NEEDSAVE_FLG = false;
    const size_t before = shown.size();
    press(f.button);
    ASSERT_EQ(shown.size(), before + 1) << f.button;
    EXPECT_EQ(shown.back(), f.code) << f.button;
    EXPECT_TRUE(w.NEEDSAVE_FLG) << f.button;
  }
  EXPECT_NE(imageOf(tab.Image1->Bitmap()), imageOf(opened));

  // Undo goes back to the picture as opened.
  press("DUndoBtn");
  EXPECT_EQ(imageOf(tab.Image1->Bitmap()), imageOf(opened));

  // Save writes the picture, its extension taken from the PNG filter.
  app::TPictPrmt1::ModalScript = [](app::TPictPrmt1& d) { d.OKBtnClick(); };
  press("DInvertBtn");
  const plat::TBitmap inverted = tab.Image1->Bitmap();
  dialogs.Paths.push_back(dir / "saved");
  dialogs.FilterIndexes.push_back(5);
  press("DSavePicBtn");
  ASSERT_TRUE(fs::exists(dir / "saved.PNG"));
  QImageReader reader(QString::fromStdString((dir / "saved.PNG").string()));
  EXPECT_EQ(reader.format(), "png");
  EXPECT_EQ(reader.read().convertToFormat(QImage::Format_ARGB32), inverted.Image().convertToFormat(QImage::Format_ARGB32));
  EXPECT_EQ(imageOf(tab.Image3), imageOf(inverted));  // the undo backup is the saved picture

  // Help shows the drawings page.
  press("DHelpBtn");
  EXPECT_TRUE(w.HelpWin1->isVisible());
  EXPECT_EQ(w.HelpWin1->LastAddress, u"File:" + w.HELPPATH + u"Edit_Add_Images.htm");

  // Group and Favorite open the catalogue's windows.
  press("CornerButton6");
  EXPECT_TRUE(w.Group1->isVisible());
  w.Group1->close();
  w.NODE_MODE.clear();
  press("DFavorteBtn");
  EXPECT_TRUE(w.Organize1->isVisible());
  EXPECT_EQ(w.NODE_MODE, u"A");
  w.Organize1->close();

  // Add puts the opened picture into the document.
  const int pictures = PictureCount(w);
  press("DAddBtn");
  EXPECT_EQ(PictureCount(w), pictures + 1);
  EXPECT_EQ(w.TabControl1->currentWidget(), w.TabDocuments);

  // Print shows the print dialog on the opened picture.
  press("DPrintBtn");
  EXPECT_EQ(w.PRINT_PATH, plat::FromUtf8(photo.string()));
  EXPECT_TRUE(tab.PrintFle1().isVisible());
  tab.PrintFle1().close();

  // Send stages the picture on the LAN tab.
  press("DSendBtn");
  EXPECT_EQ(w.TabControl1->currentWidget(), w.TabShare);
  EXPECT_EQ(w.LanStage->Edit13C->text(), "photo.png");

  // New: a black picture.
  press("DNewBtn");
  EXPECT_EQ(tab.Image1->Bitmap().Width(), 640);
  EXPECT_EQ(tab.Image1->Bitmap().Pixel(5, 5), 0xFF000000u);

  // Every button of the bar was reached above.
  EXPECT_EQ(tab.findChild<QWidget*>("ToolBar2")->findChildren<QPushButton*>().size(), 18);
}

TEST_P(DrawingsToolBar, TheDrawPageToolsAreReached) {
  TProgramRun run(Portable(FreshDir("drawpage") / "home"));
  app::TDravix1& w = run.Main();
  TDrawingsTab& tab = *w.DrawingsTab;
  w.resize(GetParam());
  w.TabControl1->setCurrentWidget(w.TabDrawings);
  tab.TabControl4->setCurrentWidget(tab.TabItem7);
  struct TTool {
    QToolButton* button;
    const char16_t* mode;
  } tools[] = {{tab.TDLine, u"LINE"},         {tab.TDRect, u"RECTANGLE"}, {tab.TDRndRect, u"RNDRECTANGLE"},
               {tab.TDEclipse, u"ELLIPSE"},   {tab.TDArch, u"ARC"},       {tab.TDDots, u"POINT"}};
  for (const TTool& t : tools) {
    EXPECT_TRUE(PressAsUser(t.button));
    EXPECT_EQ(tab.DRAW_MODE, t.mode);
  }
  // On/Off switches drawing off and on again, its icon beside it.
  ASSERT_TRUE(tab.DRAW_FLG);
  EXPECT_TRUE(PressAsUser(tab.TDOnOff));
  EXPECT_FALSE(tab.DRAW_FLG);
  EXPECT_FALSE(tab.ImageOnOff->On());
  EXPECT_TRUE(PressAsUser(tab.TDOnOff));
  EXPECT_TRUE(tab.DRAW_FLG);
  EXPECT_TRUE(tab.ImageOnOff->On());
  EXPECT_TRUE(tab.ImageOnOff->isVisible());
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, DrawingsToolBar, ::testing::Values(QSize(1351, 755), QSize(1024, 700)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                           return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

}  // namespace
