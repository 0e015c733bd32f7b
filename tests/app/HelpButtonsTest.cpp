// The Help buttons of every window: each, pressed as a user presses it, shows
// the help window on its own page, modal where the window waits for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <functional>
#include <memory>

#include "AppTestSupport.h"
#include "PressAsUser.h"
#include "app/About.h"
#include "app/CloudPhotos.h"
#include "app/DrawingsTab.h"
#include "app/FTPFm.h"
#include "app/Group.h"
#include "app/HelpWin.h"
#include "app/LanShare.h"
#include "app/MailPanelView.h"
#include "app/PrintFle.h"
#include "app/SetOptions.h"
#include "platform/ui/QtText.h"

namespace {

using namespace apptest;

// What a help window showed when it came up.
struct TSeen {
  // Pointer kept so a modal case can check it got a new help window rather than the main window's
  // HelpWin1.
  const app::THelpWin1* window = nullptr;
  plat::UString address;
  // True when either the dialog-style modal state or a window modality is set; Look reads both.
  bool modal = false;
  bool visible = false;
  const QWidget* parent = nullptr;
  QString source;
};

// Takes a snapshot of the help window at the moment it is seen: its address, modality, visibility,
// parent and the local file its browser shows.
TSeen Look(const app::THelpWin1& help) {
  return {&help, help.LastAddress, help.isModal() || help.windowModality() != Qt::NonModal, help.isVisible(),
          help.parentWidget(), help.WebBrowser1->source().toLocalFile()};
}

// Runs press; a help window that comes up modally meanwhile is looked at and
// closed, so that the press returns.
std::optional<TSeen> PressAndCatchModalHelp(const std::function<void()>& press) {
  // Stays empty unless a modal help window came up while press ran.
  std::optional<TSeen> seen;
  // A modal help runs its own event loop inside press(), so only a timer firing in that loop can
  // reach it. Every 10 ms the timer checks the active modal widget.
  QTimer poll;
  poll.setInterval(10);
  // Rejecting the help window ends its loop, so press() can return. Without this the test would
  // hang on a modal case.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* help = dynamic_cast<app::THelpWin1*>(QApplication::activeModalWidget())) {
      seen = Look(*help);
      help->reject();
    }
  });
  // The timer is started before press() and stopped after it, so a press that opens no modal help
  // returns an empty optional.
  poll.start();
  press();
  poll.stop();
  return seen;
}

// One Help button: a label for the trace, the page it must open, and whether the help window must
// come up modally.
struct TCase {
  const char* window;
  const char16_t* page;
  bool modal;
  // Brings the window up and presses its Help; returns the window pressed in.
  std::function<QWidget*(TProgramRun&)> press;
};

// Presses the button as a user would and returns its top-level window, which a modal help must
// have as parent.
QWidget* Press(QAbstractButton* button) {
  EXPECT_TRUE(PressAsUser(button));
  return button->window();
}

// Main-window buttons sit on tabs, so the tab is brought to the front first; otherwise the button
// could not be pressed as a user does.
QWidget* OnMainTab(TProgramRun& run, QWidget* tab, QAbstractButton* button) {
  run.Main().TabControl1->setCurrentWidget(tab);
  return Press(button);
}

TEST(HelpButtons, EachShowsItsPage) {
  const fs::path dir = FreshDir("help-buttons");
  // Dialogs are scripted before the run starts, so no real dialog can block the presses.
  ScriptDialogs();
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  // Declared outside the cases so the about window outlives its lambda. The pointer returned as
  // pressedIn then stays valid while the parent is compared.
  std::unique_ptr<app::TAbout1> about;

  // The cases run in this order on one program run, so they share the main window and its
  // HelpWin1.
  const TCase cases[] = {
      {"documents tab", u"create_maint_Documents.htm", false,
       [](TProgramRun& r) { return OnMainTab(r, r.Main().TabDocuments, r.Main().DCHelpBtn); }},
      {"spreadsheets tab", u"creating_and_editing_spread_shee.htm", false,
       [](TProgramRun& r) { return OnMainTab(r, r.Main().TabSprdShts, r.Main().SPHelpBtn); }},
      {"drawings tab", u"Edit_Add_Images.htm", false,
       [](TProgramRun& r) { return OnMainTab(r, r.Main().TabDrawings, r.Main().DrawingsTab->DHelpBtn); }},
      {"LAN tab", u"sharing_photos_on_LAN.htm", false,
       [](TProgramRun& r) { return OnMainTab(r, r.Main().TabShare, r.Main().LanShare().LANHelpBtn); }},
      {"e-mail panel", u"sending_and_recieving_email.htm", false,
       [](TProgramRun& r) { return OnMainTab(r, r.Main().TabShare, r.Main().MailPanel->EMHelpBtn); }},
      {"cloud photos", u"sharing_photos_and_text_in_socia.htm", false,
       [](TProgramRun& r) {
         // The Google page of the cloud tab control is put in front so the cloud Help button is on
         // screen.
         r.Main().TabControl3->setCurrentWidget(r.Main().CloudPhotos->TabGoogle);
         return OnMainTab(r, r.Main().TabShare, r.Main().CloudPhotos->CldHelpBtn);
       }},
      {"print dialog", u"printing_documents.htm", false,
       [](TProgramRun& r) {
         // The print dialog belongs to the drawings tab and is shown by itself before its Help is
         // pressed.
         app::TPrintFle1& print = r.Main().DrawingsTab->PrintFle1();
         print.show();
         return Press(print.HelpBtn);
       }},
      {"FTP window", u"using_ftp_in_dravix.htm", false,
       [](TProgramRun& r) { return Press(app::ShowFtpWindow(r.Main()).HelpBtn); }},
      {"groups window (name box double-clicked)", u"creating_and_using_groups__favor.htm", false,
       [](TProgramRun& r) {
         // The groups window's help is reached by double-clicking its name box. Settle lets the
         // window finish showing before the box is checked and clicked.
         r.Main().DCGroupBtnClick();
         QLineEdit* name = r.Main().Group1->Edit1;
         Settle();
         EXPECT_TRUE(name->isVisible());
         QTest::mouseDClick(name, Qt::LeftButton);
         return name->window();
       }},
      {"options window", u"setting_dravix_options.htm", true,
       [](TProgramRun& r) {
         r.Options().show();
         return Press(r.Options().HelpBtn);
       }},
      {"about window", u"about_dravix.htm", true,
       [&about](TProgramRun& r) {
         about = std::make_unique<app::TAbout1>(r.Main());
         about->show();
         return Press(about->HelpBtn);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.window);
    // The address every case must record: "File:", then HELPPATH, then the page.
    const plat::UString address = u"File:" + w.HELPPATH + c.page;
    QWidget* pressedIn = nullptr;
    // Every press runs under the polling timer, so a case expected to be non-modal fails if a help
    // window waits modally.
    const std::optional<TSeen> modal = PressAndCatchModalHelp([&] { pressedIn = c.press(run); });
    if (c.modal) {
      ASSERT_TRUE(modal.has_value()) << "no help window came up modally";
      // A modal case must create its own help window, parented to the window the button was in.
      EXPECT_NE(modal->window, w.HelpWin1);  // a new one
      EXPECT_TRUE(modal->modal);
      EXPECT_TRUE(modal->visible);
      EXPECT_EQ(modal->parent, pressedIn);
      EXPECT_EQ(modal->address, address);
      EXPECT_TRUE(QFileInfo::exists(modal->source)) << modal->source.toStdString();
    } else {
      // Non-modal cases reuse the main window's HelpWin1, which must be visible and not modal.
      EXPECT_FALSE(modal.has_value()) << "a help window waited for the user";
      const TSeen seen = Look(*w.HelpWin1);
      EXPECT_TRUE(seen.visible);
      EXPECT_FALSE(seen.modal);
      EXPECT_EQ(seen.address, address);
      EXPECT_TRUE(QFileInfo::exists(seen.source)) << seen.source.toStdString();
      // The file must end in the page name in any letter case, since a file on disk can differ in
      // case from the name.
      EXPECT_TRUE(seen.source.endsWith(plat::ToQString(c.page), Qt::CaseInsensitive)) << seen.source.toStdString();
    }
  }
}

}  // namespace
