// The shipped dark styles, chosen in the options window as a user does:
// the catalogue's list of groups, the group window's list and the options
// window's check boxes show their text and marks against their background.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "PressAsUser.h"
#include "app/DocumentsTab.h"
#include "app/Group.h"
#include "platform/graphics/ContrastRatio.h"
#include "richedit/DvxRichEditorProofing.h"
#include "richedit/DvxRichEditorToolBar.h"
#include "platform/ui/QtText.h"
#include "platform/ui/Tree.h"

namespace {

using namespace apptest;

double Contrast(QRgb a, QRgb b) { return plat::ContrastRatio(a, b); }

// The contrast between the commonest colour of `area` in `shot` (its
// background) and the pixel that differs most from it (its text or mark).
double ContrastIn(const QImage& shot, const QRect& area) {
  std::map<QRgb, int> counts;
  const QRect r = area.intersected(shot.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) ++counts[shot.pixel(x, y) | 0xFF000000u];
  if (counts.empty()) return 0;
  const QRgb background =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  double best = 1;
  for (const auto& [colour, n] : counts) best = std::max(best, Contrast(colour, background));
  return best;
}

class DarkStyle : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override { qApp->setStyleSheet(QString()); }
};

// The style chosen from the options window's list, as a user does.
void ChooseStyle(TProgramRun& run, const char* style) {
  app::TSetOptions1& options = run.Options();
  options.show();
  Settle();
  QList<QListWidgetItem*> dark = options.ListBox1->findItems(QString(" ") + style, Qt::MatchExactly);
  ASSERT_EQ(dark.size(), 1);
  options.ListBox1->scrollToItem(dark[0]);
  Settle();
  QTest::mouseClick(options.ListBox1->viewport(), Qt::LeftButton, {},
                    options.ListBox1->visualItemRect(dark[0]).center());
  ASSERT_EQ(plat::ToUtf8(run.Main().STYLE_NAME), style);
  ASSERT_FALSE(qApp->styleSheet().isEmpty());
  Settle();
}

TEST_P(DarkStyle, ListsOfGroupsAndCheckBoxesAreReadable) {
  SCOPED_TRACE(GetParam());
  ScriptDialogs();
  TProgramRun run(Portable(FreshDir("dark-style")));
  app::TDravix1& w = run.Main();
  app::TSetOptions1& options = run.Options();
  ChooseStyle(run, GetParam());
  if (HasFatalFailure()) return;

  // The catalogue tree of the documents tab lists the groups, in the grid
  // font colour the options give (black unless changed).
  w.TabControl1->setCurrentWidget(w.TabDocuments);
  Settle();
  plat::TTree& tree = *w.TreeView1;
  ASSERT_GT(tree.RootCount(), 0);
  tree.SetFocused({});
  Settle();
  QImage shot = tree.viewport()->grab().toImage();
  for (int i = 0; i < std::min(3, tree.RootCount()); ++i) {
    const QRect row = tree.visualRect(tree.Root(i));
    EXPECT_GE(ContrastIn(shot, row), 4.5) << plat::ToUtf8(plat::TTree::Text(tree.Root(i), 0));
  }

  // The group window's list.
  w.Group1->show();
  Settle();
  QTableView& groups = *w.Group1->Grid1;
  ASSERT_GT(groups.model()->rowCount(), 1);
  int name = -1;
  for (int c = 0; c < groups.model()->columnCount(); ++c)
    if (groups.model()->headerData(c, Qt::Horizontal).toString() == "Name") name = c;
  ASSERT_GE(name, 0);
  groups.scrollTo(groups.model()->index(0, name));
  Settle();
  shot = groups.viewport()->grab().toImage();
  for (int r = 0; r < 2; ++r) {
    const QRect cell = groups.visualRect(groups.model()->index(r, name));
    ASSERT_FALSE(cell.isEmpty()) << "row " << r;
    EXPECT_GE(ContrastIn(shot, cell), 4.5) << "row " << r;
  }
  w.Group1->close();

  // The options window's check boxes, checked and not: their marks and
  // their captions.
  options.TabControl2->setCurrentIndex(0);
  for (QCheckBox* box : {options.CHKHORZLINES, options.CHKVERTLINES}) {
    QImage marks[2];
    for (bool checked : {true, false}) {
      box->setChecked(checked);
      Settle();
      const QImage image = box->grab().toImage();
      const int mark = std::min(image.width(), image.height() + 4);
      marks[checked] = image.copy(0, 0, mark, image.height());
      EXPECT_GE(ContrastIn(image, QRect(0, 0, mark, image.height())), 3.0)
          << box->text().toStdString() << (checked ? " checked" : " unchecked");
      EXPECT_GE(ContrastIn(image, QRect(mark, 0, image.width() - mark, image.height())), 4.5)
          << box->text().toStdString();
    }
    // Checked and unchecked look plainly different.
    int differ = 0;
    for (int y = 0; y < marks[0].height(); ++y)
      for (int x = 0; x < marks[0].width(); ++x)
        differ += Contrast(marks[0].pixel(x, y), marks[1].pixel(x, y)) > 3;
    EXPECT_GT(differ, 20) << box->text().toStdString();
  }
}

// The main window with the documents tab in front, wide enough for every
// button of its bars, in the style chosen from the options window.
void ShowDocumentsInStyle(TProgramRun& run, const char* style) {
  ChooseStyle(run, style);
  if (::testing::Test::HasFatalFailure()) return;
  run.Options().hide();
  app::TDravix1& w = run.Main();
  w.TabControl1->setCurrentWidget(w.TabDocuments);
  w.resize(1600, 800);
  Settle();
}

// The documents tab's tool bars, drawn in the style: every icon stands out
// from the bar (3:1 at least), as the bar shows it.
TEST_P(DarkStyle, TheDocumentToolBarIconsAreReadable) {
  SCOPED_TRACE(GetParam());
  ScriptDialogs();
  TProgramRun run(Portable(FreshDir("dark-bars")));
  app::TDravix1& w = run.Main();
  ShowDocumentsInStyle(run, GetParam());
  if (HasFatalFailure()) return;
  app::TDocumentsTab& tab = w.DocumentsTab();
  int measured = 0;
  for (QToolBar* bar : std::initializer_list<QToolBar*>{tab.DvxRichEditorEditToolBar1, tab.DvxRichEditorFormatToolBar1,
                                                        tab.DvxRichEditorProofingToolBar1}) {
    const QImage shot = bar->grab().toImage();
    for (QAction* a : bar->actions()) {
      auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
      if (a->isSeparator() || !a->isVisible() || !button || !button->isVisible() || !button->isEnabled()) continue;
      if (button->icon().isNull() || a->text().contains("Color")) continue;  // a colour swatch shows a colour
      const QRect area(button->mapTo(bar, QPoint(0, 0)), button->size());
      EXPECT_GE(ContrastIn(shot, area), 3.0) << a->text().toStdString();
      ++measured;
    }
  }
  EXPECT_GT(measured, 15);
}

// The button's area in a shot of its bar.
QImage ButtonShot(QToolBar& bar, QAction* action) {
  Settle();
  QWidget* button = bar.widgetForAction(action);
  const QImage shot = bar.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  return shot.copy(QRect(button->mapTo(&bar, QPoint(0, 0)), button->size()));
}

// Bold and Align left, checked and unchecked as the document sets them,
// drawn on the bar: a checked button stands out from the same button
// unchecked by 3:1 at least, over a frame's worth of pixels (its face or
// its frame).
TEST_P(DarkStyle, ACheckedToolButtonStandsOutFromAnUncheckedOne) {
  SCOPED_TRACE(GetParam());
  ScriptDialogs();
  TProgramRun run(Portable(FreshDir("checked-buttons")));
  app::TDravix1& w = run.Main();
  ShowDocumentsInStyle(run, GetParam());
  if (HasFatalFailure()) return;
  app::TDocumentsTab& tab = w.DocumentsTab();
  richedit::TDvxRichEditorFormatToolBar& bar = *tab.DvxRichEditorFormatToolBar1;
  richedit::TDvxRichEditor& ed = tab.RichEditor1();
  ed.InsertText(u"Some text");
  ed.SelectAll();
  Settle();
  struct Case {
    QAction* button;
    QAction* on;   // pressed to check it
    QAction* off;  // pressed to uncheck it
  } cases[] = {
      {bar.Bold(), bar.Bold(), bar.Bold()},
      {bar.AlignLeftButton(), bar.AlignLeftButton(), bar.AlignCenterButton()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button->text().toStdString());
    QImage shots[2];
    for (const bool checked : {true, false}) {
      QAction* press = checked ? c.on : c.off;
      if (c.button->isChecked() != checked) {
        ASSERT_TRUE(PressAsUser(qobject_cast<QAbstractButton*>(bar.widgetForAction(press))));
      }
      ASSERT_EQ(c.button->isChecked(), checked);
      shots[checked] = ButtonShot(bar, c.button);
    }
    ASSERT_EQ(shots[0].size(), shots[1].size());
    int standOut = 0;
    for (int y = 0; y < shots[0].height(); ++y)
      for (int x = 0; x < shots[0].width(); ++x)
        standOut += Contrast(shots[0].pixel(x, y), shots[1].pixel(x, y)) >= 3.0;
    const int frame = 2 * (shots[0].width() + shots[0].height()) - 4;
    EXPECT_GE(standOut, frame) << "of " << shots[0].width() << " x " << shots[0].height() << " pixels";
  }
  ed.Modified = false;
}

// Where the icon stands in the shot of the button's area: the offset at
// which its opaque pixels match the shot best (exactly, when it is drawn
// as it is).
QPoint IconPosition(const QImage& shot, const QRect& area, const QImage& icon) {
  QPoint best;
  long bestMiss = -1;
  for (int y = area.top(); y + icon.height() <= area.bottom() + 1; ++y)
    for (int x = area.left(); x + icon.width() <= area.right() + 1; ++x) {
      long miss = 0;
      for (int j = 0; j < icon.height() && (bestMiss < 0 || miss < bestMiss); ++j)
        for (int i = 0; i < icon.width(); ++i) {
          const QRgb p = icon.pixel(i, j);
          if (qAlpha(p) != 255) continue;
          const QRgb s = shot.pixel(x + i, y + j);
          miss += std::abs(qRed(p) - qRed(s)) + std::abs(qGreen(p) - qGreen(s)) + std::abs(qBlue(p) - qBlue(s));
        }
      if (bestMiss < 0 || miss < bestMiss) {
        bestMiss = miss;
        best = QPoint(x, y);
      }
    }
  return best;
}

struct TGlyphPart {
  QRgb colour;
  int pixels;
  double contrast;  // of its wholly covered pixels on the bar, at best
};

// The parts of a button's icon, each measured where the bar draws it. A
// part is a run of touching pixels of one colour in the icon's largest
// picture (a letter, a digit, a stroke, a fill); on the bar the icon is
// drawn smaller, and a part is measured on the pixels of the shot it covers
// wholly, against the commonest colour of the button (its background).
std::vector<TGlyphPart> GlyphParts(const QImage& shot, const QRect& area, const QIcon& icon, QSize drawn) {
  QSize largest;
  for (const QSize& s : icon.availableSizes())
    if (s.width() > largest.width()) largest = s;
  const QImage art = icon.pixmap(largest).toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage shown = icon.pixmap(drawn).toImage().convertToFormat(QImage::Format_ARGB32);
  const QPoint at = IconPosition(shot, area, shown);
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[shot.pixel(x, y) | 0xFF000000u];
  const QRgb background =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;

  // The parts, as numbers per pixel of the largest picture.
  std::vector<int> part(static_cast<size_t>(art.width() * art.height()), -1);
  std::vector<TGlyphPart> parts;
  for (int y = 0; y < art.height(); ++y)
    for (int x = 0; x < art.width(); ++x) {
      const QRgb c = art.pixel(x, y);
      if (qAlpha(c) != 255 || part[y * art.width() + x] >= 0) continue;
      const int n = static_cast<int>(parts.size());
      parts.push_back({c, 0, 1});
      std::vector<QPoint> todo{{x, y}};
      part[y * art.width() + x] = n;
      while (!todo.empty()) {
        const QPoint p = todo.back();
        todo.pop_back();
        ++parts[n].pixels;
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
          const QPoint q = p + d;
          if (q.x() < 0 || q.y() < 0 || q.x() >= art.width() || q.y() >= art.height()) continue;
          int& mark = part[q.y() * art.width() + q.x()];
          if (mark < 0 && art.pixel(q) == c) {
            mark = n;
            todo.push_back(q);
          }
        }
      }
    }
  // Each pixel of the drawn icon, sampled 4 x 4: the part that covers it
  // wholly, if one does.
  const double scale = static_cast<double>(art.width()) / shown.width();
  for (int j = 0; j < shown.height(); ++j)
    for (int i = 0; i < shown.width(); ++i) {
      int whole = -2;
      for (int sy = 0; sy < 4 && whole != -1; ++sy)
        for (int sx = 0; sx < 4 && whole != -1; ++sx) {
          const int x = std::min(art.width() - 1, static_cast<int>((i + (sx + 0.5) / 4) * scale));
          const int y = std::min(art.height() - 1, static_cast<int>((j + (sy + 0.5) / 4) * scale));
          const int p = part[y * art.width() + x];
          whole = whole == -2 || whole == p ? p : -1;
        }
      if (whole < 0) continue;
      TGlyphPart& g = parts[static_cast<size_t>(whole)];
      g.contrast = std::max(g.contrast, Contrast(shot.pixel(at.x() + i, at.y() + j), background));
    }
  return parts;
}

// The documents tab's tool bars in every shipped style: each part of each
// icon (a letter, a digit, a stroke) and the overflow button (») stand out
// from the bar by 3:1 at least, as the bar is drawn.
class ToolBarStyle : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override { qApp->setStyleSheet(QString()); }
};

TEST_P(ToolBarStyle, EveryPartOfEveryIconAndTheOverflowButtonStandOut) {
  SCOPED_TRACE(GetParam());
  ScriptDialogs();
  TProgramRun run(Portable(FreshDir("bar-parts")));
  app::TDravix1& w = run.Main();
  ShowDocumentsInStyle(run, GetParam());
  if (HasFatalFailure()) return;
  app::TDocumentsTab& tab = w.DocumentsTab();
  // Text selected: the buttons that need it are enabled too.
  tab.RichEditor1().InsertText(u"Some text");
  tab.RichEditor1().SelectAll();
  tab.RichEditor1().Modified = false;
  Settle();
  int icons = 0;
  std::set<std::string> names;
  for (QToolBar* bar : std::initializer_list<QToolBar*>{tab.DvxRichEditorEditToolBar1, tab.DvxRichEditorFormatToolBar1,
                                                        tab.DvxRichEditorProofingToolBar1}) {
    const QImage shot = bar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    for (QAction* a : bar->actions()) {
      auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
      if (a->isSeparator() || !a->isVisible() || !button || !button->isVisible() || !button->isEnabled()) continue;
      if (button->icon().isNull() || a->text().contains("Color")) continue;  // a colour swatch shows a colour
      const QRect area(button->mapTo(bar, QPoint(0, 0)), button->size());
      for (const TGlyphPart& part : GlyphParts(shot, area, button->icon(), button->iconSize()))
        EXPECT_GE(part.contrast, 3.0) << a->text().toStdString() << ": the part of colour #" << std::hex
                                      << (part.colour & 0xFFFFFFu) << std::dec << " (" << part.pixels << " pixels)";
      ++icons;
      names.insert(a->text().toStdString());
    }
  }
  EXPECT_GT(icons, 15);
  for (const char* name : {"Numbering", "Strikeout", "SpellCheck"})
    EXPECT_TRUE(names.count(name)) << name << " was not measured";

  // At 1024 pixels the format bar runs short of room: its overflow button.
  w.resize(1024, 700);
  Settle();
  QToolBar& format = *tab.DvxRichEditorFormatToolBar1;
  auto* more = format.findChild<QToolButton*>("qt_toolbar_ext_button");
  ASSERT_NE(more, nullptr);
  ASSERT_TRUE(more->isVisible());
  const QImage shot = format.grab().toImage();
  const QRect area(more->mapTo(&format, QPoint(0, 0)), more->size());
  EXPECT_GE(ContrastIn(shot, area), 3.0) << "the overflow button";
  // The arrow's body, not only its darkest or lightest pixel: of the
  // pixels that show on the button's face, nearly all reach 3:1.
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[shot.pixel(x, y) | 0xFF000000u];
  const QRgb face =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  int ink = 0, readable = 0;
  for (const auto& [colour, n] : counts) {
    const double c = Contrast(colour, face);
    if (c > 1.2) ink += n;
    if (c >= 3.0) readable += n;
  }
  EXPECT_GE(readable, 12) << "the overflow arrow";
  EXPECT_GE(readable, ink * 9 / 10) << "of the overflow arrow's " << ink << " pixels, " << readable << " reach 3:1";
}

INSTANTIATE_TEST_SUITE_P(Shipped, ToolBarStyle,
                         ::testing::Values("Air.Style", "Dark.style", "Jet.Style", "Light.Style"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

INSTANTIATE_TEST_SUITE_P(Shipped, DarkStyle, ::testing::Values("Dark.style", "Jet.Style"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

}  // namespace
