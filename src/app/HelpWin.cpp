/*
 * Shows the HTML help pages of main_.HELPPATH in a text browser beside a topic list and a search
 * combo. The list comes from kHelpTopics, and each topic's page is the entry of kPages at the same
 * index. FillHelpTable copies those pages into column 0 of HTML_FILE_ARR, which ListBox1DblClick
 * reads. Every page is opened the same way: a handler sets main_.HELP_FILE, then ShowHelpPage
 * resolves it with ResolvePage and loads it. Typing in the combo selects the first topic that
 * starts with the typed text, Find shows or hides the search panel, and Next and Prior step
 * through the browser's history.
 */
#include "app/HelpWin.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>

#include <filesystem>

#include "app/About.h"
#include "app/MainWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/QtText.h"

namespace app {

using plat::UString;
using plat::UStringView;
namespace fs = std::filesystem;

// Topic i opens kPages[i], and several topics share a page: both e-mail topics open
// sending_and_recieving_email.htm.
const std::array<const char16_t*, 31> kHelpTopics = {
    u"About Dravix",
    u"Creating New Favorites",
    u"Create and Maintain Documents",
    u"Create and Edit Letters and Notes",
    u"Contents",
    u"Creating and Using Groups for Favorites",
    u"Draw and Edit Photos",
    u"Loading Spread Sheets or Tables into Documents",
    u"E-Mail Address Book",
    u"E-Mail Files over the Internet",
    u"File Transfer Protocol",
    u"General Overview of Dravix",
    u"Getting Started",
    u"Installing and Removing the Program",
    u"Introduction",
    u"Dravix",
    u"Dravix Options",
    u"Dravix Styles",
    u"Printing Documents, Images, and Spread Sheets",
    u"Renaming Favorites",
    u"Set Dravix Styles",
    u"Set Dravix Options",
    u"Set Program Styles",
    u"Setting Program Options",
    u"Table of Contents",
    u"The Dravix Window",
    u"Toolbar Buttons and Function Keys",
    u"UnInstall Program",
    u"Using Favorites",
    u"Using Dravix",
    u"Viewer Window",
};

namespace {

// Kept in step with kHelpTopics: index 10, "File Transfer Protocol", opens
// using_ftp_in_dravix.htm.
constexpr const char16_t* kPages[31] = {
    u"about_dravix.htm",
    u"Create_Favorites.htm",
    u"create_maint_Documents.htm",
    u"creating_and_editing_letters.htm",
    u"index.htm",
    u"creating_and_using_groups__favor.htm",
    u"Edit_Add_Images.htm",
    u"creating_and_editing_spread_shee.htm",
    u"sending_and_recieving_email.htm",
    u"sending_and_recieving_email.htm",
    u"using_ftp_in_dravix.htm",
    u"Welcome_to_Dravix.htm",
    u"using_Dravix.htm",
    u"installing_and_removing_the_prog.htm",
    u"Welcome_to_Dravix.htm",
    u"using_Dravix.htm",
    u"setting_dravix_options.htm",
    u"setting_dravix_options.htm",
    u"printing_documents.htm",
    u"Create_Favorites.htm",
    u"setting_dravix_options.htm",
    u"setting_dravix_options.htm",
    u"setting_dravix_options.htm",
    u"setting_dravix_options.htm",
    u"index.htm",
    u"using_Dravix.htm",
    u"using_Dravix.htm",
    u"installing_and_removing_the_prog.htm",
    u"Create_Favorites.htm",
    u"Using_Dravix.htm",
    u"Welcome_to_Dravix.htm",
};

// Key presses in the search box reach the window's handler first.
class TKeyFilter : public QObject {
 public:
  TKeyFilter(QObject* parent, std::function<void(int)> onKey) : QObject(parent), onKey_(std::move(onKey)) {}
  // Reports Return and Enter as key code 13 and returns false, so the combo box still receives
  // every key.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) onKey_(13);
    }
    return false;
  }

 private:
  std::function<void(int)> onKey_;
};

}  // namespace

THelpWin1::THelpWin1(TDravix1& main, QWidget* parent) : QDialog(parent), main_(main) {
  setObjectName("HelpWin1");
  setWindowTitle("Help with Dravix");
  resize(642, 499);
  IndexBtn = new QPushButton("Index", this);
  NextBtn = new QPushButton("Next", this);
  PriorBtn = new QPushButton("Prior", this);
  FindBtn = new QPushButton("Find", this);
  About = new QPushButton("About", this);
  // The four left buttons are 70 wide at 72-pixel steps, at x = 2, 74, 146 and 218; About sits at
  // the right edge.
  int x = 2;
  for (QPushButton* b : {IndexBtn, NextBtn, PriorBtn, FindBtn}) {
    b->setGeometry(x, 2, 70, 28);
    x += 72;
  }
  About->setGeometry(642 - 72, 2, 70, 28);
  WebBrowser1 = new QTextBrowser(this);
  WebBrowser1->setGeometry(0, 34, 437, 465);
  WebBrowser1->setOpenLinks(true);
  Panel1 = new QWidget(this);
  Panel1->setGeometry(438, 34, 204, 465);
  CMBINDEX = new QComboBox(Panel1);
  CMBINDEX->setEditable(true);
  CMBINDEX->setInsertPolicy(QComboBox::NoInsert);
  CMBINDEX->setGeometry(2, 2, 200, 26);
  ListBox1 = new QListWidget(Panel1);
  ListBox1->setGeometry(2, 32, 200, 431);
  for (const char16_t* topic : kHelpTopics) ListBox1->addItem(plat::ToQString(topic));

  auto* application = plat::TApplication::Instance();
  // Wraps each handler so that it runs inside the application's Guarded call.
  auto guard = [application](std::function<void()> f) {
    return [application, f] { application->Guarded(f); };
  };
  connect(IndexBtn, &QPushButton::clicked, this, guard([this] { IndexBtnClick(); }));
  connect(NextBtn, &QPushButton::clicked, this, guard([this] { NextBtnClick(); }));
  connect(PriorBtn, &QPushButton::clicked, this, guard([this] { PriorBtnClick(); }));
  connect(FindBtn, &QPushButton::clicked, this, guard([this] { FindBtnClick(); }));
  connect(About, &QPushButton::clicked, this, guard([this] { AboutClick(); }));
  connect(CMBINDEX, &QComboBox::editTextChanged, this, [this, application](const QString& text) {
    application->Guarded([this, text] { CMBINDEXChange(plat::FromQString(text)); });
  });
  // The filter's parent is the window, which deletes it.
  CMBINDEX->lineEdit()->installEventFilter(new TKeyFilter(this, [this](int key) { CMBINDEXKeyDown(key); }));
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this, application](QListWidgetItem* item) {
    application->Guarded([this, item] { ListBox1DblClick(ListBox1->row(item)); });
  });
  SEARCHON_FLG = false;
}

void THelpWin1::ShowModal(TDravix1& main, QWidget* parent, UStringView page) {
  // HELP_FILE is set before exec because showing the window runs FormShow, which loads that page.
  THelpWin1 help(main, parent);
  main.HELP_FILE = UString(page);
  help.exec();
}

void THelpWin1::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  plat::TApplication::Instance()->Guarded([this] { FormShow(); });
}

void THelpWin1::FormShow() {
  SEARCHON_FLG = false;
  FillHelpTable();
  ShowHelpPage();
}

void THelpWin1::FillHelpTable() {
  // Rows 0 to 30 get the 31 pages and rows 31 to 57 are cleared.
  for (int i = 0; i <= 30; ++i) HTML_FILE_ARR[i][0] = kPages[i];
  for (int i = 31; i <= 57; ++i) HTML_FILE_ARR[i][0].clear();
  // Signals are blocked so that clearing and refilling the combo does not run CMBINDEXChange; the
  // typed text is put back afterwards.
  const QSignalBlocker block(CMBINDEX);
  const QString typed = CMBINDEX->currentText();
  CMBINDEX->clear();
  // Rows 0 to 39 are listed, so the 31 page names are followed by nine empty items.
  for (int i = 0; i <= 39; ++i) CMBINDEX->addItem(plat::ToQString(HTML_FILE_ARR[i][0]));
  CMBINDEX->setEditText(typed);
}

UString THelpWin1::ResolvePage(UStringView folder, UStringView page) {
  const fs::path dir(plat::ToUtf8(folder));
  const std::string name = plat::ToUtf8(page);
  std::error_code ec;
  // A name that is empty, contains a '/' or is "." or ".." resolves to nothing, so the page stays
  // inside the folder.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return {};
  // The exact name is tried first.
  if (fs::is_regular_file(dir / name, ec)) return plat::FromUtf8((dir / name).string());
  // Failing that, the folder is scanned for a name equal to page ignoring case, so "Index.htm"
  // finds index.htm. A folder that cannot be read gives an empty result through ec.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (plat::SameText(plat::FromUtf8(entry.path().filename().string()), page))
      return plat::FromUtf8(entry.path().string());
  }
  return {};
}

void THelpWin1::ShowHelpPage() {
  // LastAddress is kept even when the page is not found.
  LastAddress = u"File:" + main_.HELPPATH + main_.HELP_FILE;
  // With MAC_FLG set, the address only becomes the window title and nothing is loaded.
  if (main_.MAC_FLG) {
    setWindowTitle(plat::ToQString(LastAddress));
    return;
  }
  const UString page = ResolvePage(main_.HELPPATH, plat::Trim(main_.HELP_FILE));
  if (page.empty()) {
    WebBrowser1->setHtml("<html><body><h3>Page not found</h3><p>" +
                         plat::ToQString(plat::Trim(main_.HELP_FILE)).toHtmlEscaped() +
                         " is not among the help pages.</p></body></html>");
  } else {
    WebBrowser1->setSource(QUrl::fromLocalFile(plat::ToQString(page)));
  }
  WebBrowser1->setVisible(true);
  // With the search panel open, the browser stays 437 wide so the panel at x 438 is not covered.
  if (SEARCHON_FLG) WebBrowser1->resize(437, WebBrowser1->height());
}

void THelpWin1::FindBtnClick() {
  // Toggles the panel. Turning it off widens the browser to 640 over the panel; turning it on
  // narrows the browser to 437, places the panel beside it and focuses the combo.
  if (SEARCHON_FLG) {
    WebBrowser1->resize(640, WebBrowser1->height());
    WebBrowser1->raise();
    SEARCHON_FLG = false;
  } else {
    WebBrowser1->resize(437, WebBrowser1->height());
    Panel1->move(438, Panel1->y());
    Panel1->raise();
    Panel1->repaint();
    CMBINDEX->setFocus();
    SEARCHON_FLG = true;
  }
}

void THelpWin1::CMBINDEXChange(UStringView text) {
  // Selects the first topic that starts with text, ignoring case: typing "us" selects "Using
  // Favorites" at row 28. Empty text selects row 0, and no match leaves the selection as it was.
  for (int i = 0; i < ListBox1->count(); ++i) {
    const UString topic = plat::FromQString(ListBox1->item(i)->text());
    if (topic.size() < text.size()) continue;
    if (plat::SameText(UStringView(topic).substr(0, text.size()), text)) {
      ListBox1->setCurrentRow(i);
      return;
    }
  }
}

void THelpWin1::CMBINDEXKeyDown(int key) {
  if (key != 13) return;
  const QString text = CMBINDEX->currentText();
  // Each Enter adds the typed text as a new combo item, repeats included.
  if (!text.isEmpty()) CMBINDEX->addItem(text);
}

void THelpWin1::ListBox1DblClick(int row) {
  // Only the 31 topic rows open a page; if FillHelpTable has not run yet, the page comes straight
  // from kPages.
  if (row < 0 || row > 30) return;
  WebBrowser1->setVisible(true);
  main_.HELP_FILE = plat::Trim(HTML_FILE_ARR[row][0].empty() ? UString(kPages[row]) : HTML_FILE_ARR[row][0]);
  ShowHelpPage();
}

void THelpWin1::IndexBtnClick() {
  // ResolvePage finds this as index.htm in any letter case.
  main_.HELP_FILE = u"Index.htm";
  ShowHelpPage();
}

// Moves forward and back through the pages the browser has already shown.
void THelpWin1::NextBtnClick() { WebBrowser1->forward(); }
void THelpWin1::PriorBtnClick() { WebBrowser1->backward(); }

void THelpWin1::AboutClick() {
  // The About box is modal over the help window.
  TAbout1 about(main_, this);
  about.exec();
}

}  // namespace app
