// The help window's topics, search and pages; the about window's cube; the
// sign-on window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QVariantAnimation>

#include <fstream>

#include "AppTestSupport.h"
#include "app/About.h"
#include "app/DBLogin.h"
#include "app/HelpWin.h"
#include "platform/ui/QtText.h"

namespace {

using namespace apptest;

// Returns the text of the topic list's current item, or an empty string when no row is selected,
// so the checks below compare plain strings.
std::string CurrentTopic(app::THelpWin1& h) {
  QListWidgetItem* item = h.ListBox1->currentItem();
  return item ? item->text().toStdString() : std::string();
}

TEST(HelpWindow, TopicsAndTypeAheadSearch) {
  fs::path dir = FreshDir("help");
  TProgramRun run(Portable(dir / "home"));
  app::THelpWin1 help(run.Main());
  help.show();
  // show() fills both lists: the topic list holds 31 rows, and the index combo holds the 31 page
  // names plus nine empty items, so a combo index is not a topic row.
  ASSERT_EQ(help.ListBox1->count(), 31);
  EXPECT_EQ(help.windowTitle().toStdString(), "Help with Dravix");
  EXPECT_EQ(help.CMBINDEX->count(), 40);  // 31 page names and 9 empty items
  EXPECT_EQ(help.CMBINDEX->itemText(8).toStdString(), "sending_and_recieving_email.htm");
  EXPECT_TRUE(help.CMBINDEX->itemText(35).isEmpty());

  // Starting from row 12 makes each step's effect visible. Each typed text selects a topic whose
  // text begins with it in any letter case ("E-MAIL F" finds "E-Mail Files over the Internet").
  // "zz" matches nothing and keeps the row it had. The empty text selects the about topic.
  help.ListBox1->setCurrentRow(12);
  struct Step {
    const char16_t* typed;
    const char* selected;
  } steps[] = {
      {u"e-m", "E-Mail Address Book"},
      {u"zz", "E-Mail Address Book"},  // no topic begins so: unchanged
      {u"E-MAIL F", "E-Mail Files over the Internet"},
      {u"", "About Dravix"},
      {u"set p", "Set Program Styles"},
  };
  for (const Step& s : steps) {
    help.CMBINDEXChange(s.typed);
    // The typed text is streamed so a failure names its step.
    EXPECT_EQ(CurrentTopic(help), s.selected) << plat::ToUtf8(s.typed);
  }
  // Typing into the box drives the same search.
  help.CMBINDEX->setEditText("dravix o");
  // setEditText alone moved the selection, so the combo's edit-text change runs the same search
  // handler.
  EXPECT_EQ(CurrentTopic(help), "Dravix Options");
  // Key code 13 (Enter) appends the typed text as the combo's last item.
  help.CMBINDEX->setEditText("my search");
  help.CMBINDEXKeyDown(13);
  EXPECT_EQ(help.CMBINDEX->itemText(help.CMBINDEX->count() - 1).toStdString(), "my search");
}

TEST(HelpWindow, PagesOpenInAnyLetterCase) {
  fs::path dir = FreshDir("help-pages");
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  app::THelpWin1 help(w);
  // HELP_FILE is set before show(), because showing loads the page it names. LastAddress then
  // records "File:" followed by HELPPATH and that name.
  w.HELP_FILE = u"setting_dravix_options.htm";
  help.show();
  EXPECT_EQ(help.LastAddress, u"File:" + w.HELPPATH + u"setting_dravix_options.htm");
  EXPECT_NE(help.WebBrowser1->toPlainText().toStdString().find("Options"), std::string::npos);

  // The index button sets HELP_FILE to "Index.htm", yet the browser opens a file ending
  // "/index.htm". Row 29 likewise names "Using_Dravix.htm" and opens "/using_Dravix.htm", so pages
  // are found regardless of letter case.
  help.IndexBtnClick();
  EXPECT_EQ(w.HELP_FILE, u"Index.htm");
  EXPECT_NE(help.WebBrowser1->toPlainText().toStdString().find("Contents"), std::string::npos);
  EXPECT_TRUE(help.WebBrowser1->source().toLocalFile().endsWith("/index.htm"));

  help.ListBox1DblClick(29);  // "Using Dravix", page "Using_Dravix.htm"
  EXPECT_EQ(w.HELP_FILE, u"Using_Dravix.htm");
  EXPECT_TRUE(help.WebBrowser1->source().toLocalFile().endsWith("/using_Dravix.htm"));
  // Prior and Next walk the browser's history: back to the index page, then forward to the page
  // opened after it.
  help.PriorBtnClick();
  EXPECT_TRUE(help.WebBrowser1->source().toLocalFile().endsWith("/index.htm"));
  help.NextBtnClick();
  EXPECT_TRUE(help.WebBrowser1->source().toLocalFile().endsWith("/using_Dravix.htm"));

  // Every page a topic names is there.
  for (int row = 0; row < 31; ++row) {
    // Each of the 31 topic rows is opened, and ResolvePage must find a file for the HELP_FILE it
    // leaves behind; an empty result means no file matched.
    help.ListBox1DblClick(row);
    EXPECT_FALSE(app::THelpWin1::ResolvePage(w.HELPPATH, w.HELP_FILE).empty()) << plat::ToUtf8(w.HELP_FILE);
  }
  // These pages are reached only from other windows' Help buttons, so they are checked by name.
  for (const char16_t* page : {u"sharing_photos_on_LAN.htm", u"sharing_photos_and_text_in_socia.htm",
                               u"about_dravix.htm", u"Welcome_to_Dravix.htm"})
    EXPECT_FALSE(app::THelpWin1::ResolvePage(w.HELPPATH, page).empty()) << plat::ToUtf8(page);
  // Names never leave the help folder.
  EXPECT_TRUE(app::THelpWin1::ResolvePage(w.HELPPATH, u"../Styles/Air.Style").empty());
  // An unknown name goes through both the index button and FormShow. Only after FormShow is the
  // browser expected to show the "not among the help pages" text.
  w.HELP_FILE = u"no_such_page.htm";
  help.IndexBtnClick();
  w.HELP_FILE = u"no_such_page.htm";
  help.FormShow();
  EXPECT_NE(help.WebBrowser1->toPlainText().toStdString().find("not among the help pages"), std::string::npos);
}

TEST(HelpWindow, FindTogglesTheSearchPanel) {
  fs::path dir = FreshDir("help-find");
  TProgramRun run(Portable(dir / "home"));
  app::THelpWin1 help(run.Main());
  help.show();
  // Each Find press toggles SEARCHON_FLG. Turning it on narrows the browser to 437 pixels and puts
  // the panel at x 438; turning it off gives back the full 640.
  EXPECT_FALSE(help.SEARCHON_FLG);
  help.FindBtnClick();
  EXPECT_TRUE(help.SEARCHON_FLG);
  EXPECT_EQ(help.WebBrowser1->width(), 437);
  EXPECT_EQ(help.Panel1->x(), 438);
  help.FindBtnClick();
  EXPECT_FALSE(help.SEARCHON_FLG);
  EXPECT_EQ(help.WebBrowser1->width(), 640);
}

TEST(AboutWindow, TheCubeTurns) {
  fs::path dir = FreshDir("about");
  TProgramRun run(Portable(dir / "home"));
  app::TAbout1 about(run.Main());
  about.show();
  // The about window is 286 by 468 and frameless. Its cube animation lasts 3000 ms, and a loop
  // count of -1 repeats it without end.
  EXPECT_EQ(about.size(), QSize(286, 468));
  EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(about.Turn->duration(), 3000);
  EXPECT_EQ(about.Turn->loopCount(), -1);
  // A fixed cube size lets images rendered at different angles be compared pixel for pixel.
  about.Cube->resize(260, 300);
  // Sets the angle and renders into an image filled with white, so every non-white pixel was drawn
  // by the cube.
  auto render = [&](double angle) {
    about.Cube->SetAngle(angle);
    QImage image(about.Cube->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    about.Cube->render(&image);
    return image;
  };
  // The front face and the top are in view at 0 degrees; turning shows a side too.
  EXPECT_EQ(about.Cube->VisibleFaces().size(), 2u);
  // An angle of 360 must render exactly as 0, so the angle wraps a full turn. The face count rises
  // from 2 to 3 once the cube is turned to 30 degrees.
  const QImage straight = render(0), turned = render(30);
  about.Cube->SetAngle(30);
  EXPECT_EQ(about.Cube->VisibleFaces().size(), 3u);
  EXPECT_NE(straight, turned);
  EXPECT_EQ(render(360), straight);
  // The texture shows: the centre is the picture's colour, not the background.
  const QColor centre = straight.pixelColor(straight.width() / 2, straight.height() / 2);
  EXPECT_NE(centre, QColor(Qt::white));

  // Open: another picture; one that is not a picture is reported.
  QImage green(16, 16, QImage::Format_RGB32);
  green.fill(Qt::green);
  green.save(QString::fromStdString((dir / "green.png").string()));
  auto& dialogs = ScriptDialogs();
  dialogs.Paths.push_back(dir / "green.png");
  about.OpenBtnClick();
  EXPECT_EQ(dialogs.FileRequests.at(0).Filter,
            run.Main().FileTypes.FILELABEL_ARR[8] + u"|" + run.Main().FileTypes.FILEFILTR_ARR[8]);
  EXPECT_EQ(about.Cube->Texture().pixelColor(3, 3), QColor(Qt::green));
  // A file that is not an image brings up exactly one message and leaves the green texture in
  // place.
  std::ofstream(dir / "junk.png") << "junk";
  dialogs.Paths.push_back(dir / "junk.png");
  about.OpenBtnClick();
  EXPECT_EQ(dialogs.Count(plat::TScriptedDialogService::TShown::Kind::Message), 1u);
  EXPECT_EQ(about.Cube->Texture().pixelColor(3, 3), QColor(Qt::green));
}

TEST(SignOnWindow, PasswordOkAndCancel) {
  fs::path dir = FreshDir("signon");
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  app::TDBLogin1 login(w);
  // Before show(), a stored password is set along with the cancel flag. Showing copies the
  // password into the masked box, clears the flag and keeps the user ID field hidden.
  w.PASSWORD = u"old";
  w.CANCEL_FLG = true;
  login.show();
  EXPECT_EQ(login.Password->text().toStdString(), "old");
  EXPECT_EQ(login.Password->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(w.CANCEL_FLG);
  EXPECT_FALSE(login.UserID->isVisibleTo(&login));
  // OK stores whatever the box holds, even nothing.
  login.Password->clear();
  login.OKBtnClick();
  EXPECT_EQ(w.PASSWORD, u"");  // OK with an empty box stores an empty password

  login.show();
  login.Password->setText("secret");
  // Enter in the password box stores the text as OK does.
  emit login.Password->returnPressed();
  EXPECT_EQ(w.PASSWORD, u"secret");

  login.show();
  // Cancel sets CANCEL_FLG and hides the window. The typed text is dropped, so the stored password
  // stays "secret".
  login.Password->setText("typed");
  login.CancelBtnClick();
  EXPECT_TRUE(w.CANCEL_FLG);
  EXPECT_EQ(w.PASSWORD, u"secret");
  EXPECT_FALSE(login.isVisible());
}

}  // namespace
