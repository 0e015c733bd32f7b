/*
 * Builds the mail panel's widgets and binds them to a TMailPanel, which holds all mail state. Each
 * handler that needs what the user typed first copies the edits into Panel.Fields with ReadFields,
 * then calls one panel method, then repaints from the panel with ShowFields and ShowRows. Every
 * button, grid and list signal runs inside the application's Guarded wrapper, so an exception from
 * a panel method is handled there and does not leave the Qt event loop. TBusy marks receiving and
 * sending with a wait cursor and a running indicator. ArrangeMailPanel places Panel7's children
 * and the Help and Options buttons by hand on every resize of the view, Panel7 or the tool bar.
 */
#include "app/MailPanelView.h"

#include <algorithm>
#include <optional>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/CloudStorage.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/QtText.h"

namespace app {

using plat::FromQString;
using plat::ToQString;
using plat::UString;

namespace {

// Joins the body lines with LF for the memo, so an empty vector gives an empty text.
QString Join(const std::vector<UString>& lines) {
  QStringList out;
  for (const UString& l : lines) out << ToQString(l);
  return out.join('\n');
}

// Splits the memo text at LF into body lines. An empty text gives no lines rather than one empty
// line, so an empty body survives Join then Split. Example: "a\nb\n" gives "a", "b" and "".
std::vector<UString> Split(const QString& text) {
  std::vector<UString> out;
  if (text.isEmpty()) return out;
  for (const QString& l : text.split('\n')) out.push_back(FromQString(l));
  return out;
}

// The tool bar's first row, where Help and Options stand.
constexpr int kToolBarRowHeight = 34;

}  // namespace

// RAII guard that holds a reference to the view, so it must not outlive it. Handlers create it on
// the stack, or in an optional, around the long panel call.
class TMailPanelView::TBusy {
 public:
  explicit TBusy(TMailPanelView& view) : view_(view) {
    view_.Panel7->setCursor(Qt::WaitCursor);
    view_.StringGrid4->setCursor(Qt::WaitCursor);
    view_.AniIndicator1->show();
  }
  // Also after a failure, so the panel never stays busy.
  ~TBusy() {
    view_.Panel7->unsetCursor();
    view_.StringGrid4->unsetCursor();
    view_.AniIndicator1->hide();
  }

 private:
  TMailPanelView& view_;
};

// Stacks the tool bar, the message grid and Panel7 with stretch 0, 1 and 2. It then wires each
// signal to its handler and lays out Panel7 once, before any resize arrives.
TMailPanelView::TMailPanelView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ToolBar11 = new QWidget(this);
  ToolBar11->setMinimumHeight(kToolBarRowHeight);
  auto* bar = new QHBoxLayout(ToolBar11);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(0);
  // The commands wrap into further rows where the panel is narrow, so that
  // none lies past its right edge.
  auto* commands = new QWidget(ToolBar11);
  auto* flow = new plat::TFlowLayout(commands);
  flow->setContentsMargins(2, 2, 2, 2);
  // Makes a tool bar button; a null hint leaves it without a tooltip, as for Help.
  auto button = [this](const char* text, const char* hint) {
    auto* b = new QPushButton(text, ToolBar11);
    if (hint) b->setToolTip(hint);
    return b;
  };
  EMSetupBtn = button("Setup", "Set up EMail Accounts");
  EMRecvBtn = button("Receive", "Receive EMail Messages");
  EMHelpBtn = button("Help", nullptr);
  EMFrwdBtn = button("Forward", "Forward Selected EMail Message");
  EMReplyBtn = button("Reply", "Reply to Selected EMail Message");
  EMSendBtn = button("New", "Compose New EMail Message or Send it");
  EMAddress = button("Addresses", "EMail Addresses");
  CMBEMADDR = new QComboBox(ToolBar11);
  CMBEMADDR->setToolTip("Select EMail Account");
  CMBEMADDR->setMinimumContentsLength(12);
  EMFTP = button("FTP", "Send and Receive using FTP");
  EMOptnsBtn = button("Options", "Set Options for Dravix");
  EMEMCBtn = button("Encrypt", "Encrypt Message to Send or Decrypt Selected Text in Message");
  EMGMailBtn = button("GMail", "Receive and Send GMail");
  // The web mail button is created and wired, but it starts hidden and disabled, and nothing in
  // this view shows it.
  EMGMailBtn->hide();
  EMGMailBtn->setEnabled(false);
  AniIndicator1 = new QProgressBar(ToolBar11);
  AniIndicator1->setRange(0, 0);  // turns without an end
  AniIndicator1->setTextVisible(false);
  AniIndicator1->setFixedWidth(60);
  AniIndicator1->hide();
  // Help and Options stay out of the flow; ArrangeMailPanel places them by hand in the space
  // reserved after it.
  for (QWidget* w : std::initializer_list<QWidget*>{EMSetupBtn, EMRecvBtn, EMFrwdBtn, EMReplyBtn, EMSendBtn,
                                                     EMAddress, CMBEMADDR, EMFTP, EMEMCBtn, EMGMailBtn,
                                                     AniIndicator1})
    flow->addWidget(w);
  bar->addWidget(commands, 1);
  // Room for Help and Options, which ArrangeMailPanel places at the right end.
  bar->addSpacing(EMHelpBtn->sizeHint().width() + EMOptnsBtn->sizeHint().width() + 32);
  layout->addWidget(ToolBar11);

  // The first two columns get fixed widths of 85 and 140. StringGrid4Resize gives the subject
  // column the rest, and the 235 it subtracts is those two widths plus 10.
  StringGrid4 = new QTableWidget(0, 3, this);
  StringGrid4->setHorizontalHeaderLabels({"Date", "From", "Subject"});
  StringGrid4->setColumnWidth(0, 85);
  StringGrid4->setColumnWidth(1, 140);
  StringGrid4->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid4->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid4->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(StringGrid4, 1);

  Panel7 = new QWidget(this);
  Panel7->setMinimumHeight(300);
  layout->addWidget(Panel7, 2);
  Label25 = new QLabel(ToQString(Panel.Fields.ModeText), Panel7);
  Edit15 = new QLineEdit(Panel7);
  Edit18 = new QLineEdit(Panel7);
  Edit16 = new QLineEdit(Panel7);
  Edit17 = new QLineEdit(Panel7);
  const char* captions[] = {"From EMail Address:", "To EMail Address:", "Cc:", "Subject:"};
  for (int i = 0; i < 4; ++i) fieldLabels_[i] = new QLabel(captions[i], Panel7);
  Memo4 = new QPlainTextEdit(Panel7);
  // Starting memo height, which ArrangeMailPanel keeps whenever Panel7 is 260 pixels high or less.
  Memo4->resize(Memo4->width(), 100);
  memoLabel_ = new QLabel("Messages:", Panel7);
  ListBox6 = new QListWidget(Panel7);
  listLabel_ = new QLabel("Attachments:", Panel7);
  Label24 = new QLabel(Panel7);
  // The message date is shown as plain text, never read as markup. The label stays hidden until
  // ShowFields gets a non-empty DateText.
  Label24->setTextFormat(Qt::PlainText);
  Label24->hide();
  AttachBtn = new QPushButton("Add", Panel7);
  DellAttBtn = new QPushButton("Delete", Panel7);
  SaveAttBtn = new QPushButton("Save", Panel7);
  ViewBtn = new QPushButton("View", Panel7);
  DellMsgBtn = new QPushButton("Delete", Panel7);
  DellMsgBtn->setToolTip("Delete Selected EMail Message");
  // ShowFields later enables these from Panel.AttachEnabled and Panel.SaveAttEnabled.
  for (QPushButton* b : {AttachBtn, DellAttBtn, SaveAttBtn}) b->setEnabled(false);
  // With these filters the view rearranges Panel7 and the tool bar, and resizes the grid's subject
  // column, whenever those children change size, not only when the view does.
  Panel7->installEventFilter(this);
  ToolBar11->installEventFilter(this);
  StringGrid4->installEventFilter(this);

  auto* application = plat::TApplication::Instance();
  // guarded wraps a member handler so that it runs inside Guarded; bind connects a button's click
  // to such a wrapper.
  auto guarded = [this, application](void (TMailPanelView::*handler)()) {
    return [this, application, handler] { application->Guarded([this, handler] { (this->*handler)(); }); };
  };
  auto bind = [this, guarded](QPushButton* b, void (TMailPanelView::*handler)()) {
    connect(b, &QPushButton::clicked, this, guarded(handler));
  };
  // hook binds a click to one of the view's std::function members by reference. A function the
  // main window assigns after construction is therefore the one called, and an empty one makes the
  // click do nothing.
  auto hook = [this, application](QPushButton* b, std::function<void()>& call) {
    connect(b, &QPushButton::clicked, this, [application, &call] {
      application->Guarded([&call] {
        if (call) call();
      });
    });
  };
  bind(EMRecvBtn, &TMailPanelView::EMRecvBtnClick);
  bind(EMSendBtn, &TMailPanelView::EMSendBtnClick);
  bind(EMReplyBtn, &TMailPanelView::EMReplyBtnClick);
  bind(EMFrwdBtn, &TMailPanelView::EMFrwdBtnClick);
  bind(EMEMCBtn, &TMailPanelView::EMEMCBtnClick);
  bind(AttachBtn, &TMailPanelView::AttachBtnClick);
  bind(DellAttBtn, &TMailPanelView::DellAttBtnClick);
  bind(SaveAttBtn, &TMailPanelView::SaveAttBtnClick);
  bind(ViewBtn, &TMailPanelView::ViewBtnClick);
  bind(DellMsgBtn, &TMailPanelView::DellMsgBtnClick);
  bind(EMGMailBtn, &TMailPanelView::EMGMailBtnClick);
  hook(EMFTP, ShowFtp);
  hook(EMHelpBtn, ShowHelp);
  hook(EMOptnsBtn, ShowOptions);
  // activated fires only on a user's choice, not on the clear and addItem calls of
  // SetAccountNames.
  connect(CMBEMADDR, &QComboBox::activated, this, guarded(&TMailPanelView::CMBEMADDRChange));
  // ShowRows blocks this signal while it refills the grid, so only real selection changes open a
  // message.
  connect(StringGrid4, &QTableWidget::itemSelectionChanged, this, guarded(&TMailPanelView::StringGrid4Click));
  connect(ListBox6, &QListWidget::itemDoubleClicked, this, guarded(&TMailPanelView::ListBox6DblClick));
  // Lets Qt handle pending events, clicks included, while headers are listed. This is why
  // EMRecvBtnClick and StringGrid4Click check Listing().
  Panel.ProcessEvents = [] { QCoreApplication::processEvents(); };
  ArrangeMailPanel();
}

// Never consumes the event; it always goes on to the base class after the view has reacted to the
// resize.
bool TMailPanelView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == StringGrid4) StringGrid4Resize();
    else if (watched == Panel7 || watched == ToolBar11) ArrangeMailPanel();
  }
  return QWidget::eventFilter(watched, event);
}

// Rearranges on the view's own resize as well as on its children's.
void TMailPanelView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ArrangeMailPanel();
}

// Lays out Panel7 top to bottom: the mode label, four label and edit rows 26 pixels apart from y
// 22, the memo, the attachment list (56 high), the date label and five buttons. Example: the rows
// sit at y 22, 48, 74 and 100, so the memo starts at 126.
void TMailPanelView::ArrangeMailPanel() {
  const int w = Panel7->width(), h = Panel7->height();
  // Fields start at x 110 and end 5 pixels from the right edge, and are never narrower than 40.
  const int fieldX = 110, fieldW = std::max(w - 115, 40), labelW = 104, rowH = 22;
  Label25->setGeometry(5, 2, std::max(w - 10, 40), 18);
  QLineEdit* edits[] = {Edit15, Edit18, Edit16, Edit17};
  int y = 22;
  for (int i = 0; i < 4; ++i, y += rowH + 4) {
    fieldLabels_[i]->setGeometry(5, y, labelW, rowH);
    edits[i]->setGeometry(fieldX, y, fieldW, rowH);
  }
  // The memo takes all height beyond 260; at 260 or less it keeps its current height. Example:
  // with Panel7 500 high the memo is 240 high.
  const int memoH = h > 260 ? h - 260 : Memo4->height();
  Memo4->setGeometry(fieldX, y, fieldW, memoH);
  memoLabel_->setGeometry(5, y, labelW, rowH);
  const int listY = Memo4->y() + Memo4->height() + 2;
  ListBox6->setGeometry(fieldX, listY, fieldW, 56);
  listLabel_->setGeometry(5, listY, labelW, rowH);
  const int labelY = ListBox6->y() + ListBox6->height() + 1;
  Label24->setGeometry(fieldX, labelY, fieldW, 18);
  // The buttons stand under the boxes; where the panel is too narrow for
  // them there, they start under the labels, and wrap as a last resort.
  const int buttonStep = 80, buttonW = 75;
  // The five buttons need 4 steps of 80 plus 75, that is 395 pixels. Example: with Panel7 510
  // wide, 110 + 395 = 505 is within 505, so they start under the fields; at 509 wide they start at
  // x 5.
  int x = fieldX + 4 * buttonStep + buttonW <= w - 5 ? fieldX : 5, buttonY = labelY + 20;
  for (QPushButton* b : {AttachBtn, DellAttBtn, SaveAttBtn, ViewBtn, DellMsgBtn}) {
    // A row wraps 30 pixels lower only after its first button, because x is 5 at a row's start. A
    // button is therefore always placed, even on a very narrow panel.
    if (x > 5 && x + buttonW > w - 5) {
      x = 5;
      buttonY += 30;
    }
    b->setGeometry(x, buttonY, buttonW, 26);
    x += buttonStep;
  }
  const int barW = ToolBar11->width(), barH = EMHelpBtn->sizeHint().height();
  const int helpW = EMHelpBtn->sizeHint().width(), optionsW = EMOptnsBtn->sizeHint().width();
  // Centres Help and Options in the first 34-pixel row; top is 0 when the buttons are taller than
  // the row.
  const int top = std::max(0, (kToolBarRowHeight - barH) / 2);
  // Help ends 26 pixels from the bar's right edge, and Options sits 3 pixels to its left. The
  // spacing added after the flow keeps the command buttons from lying under them.
  EMHelpBtn->setGeometry(barW - (helpW + 26), top, helpW, barH);
  EMOptnsBtn->setGeometry(EMHelpBtn->x() - (optionsW + 3), top, optionsW, barH);
}

void TMailPanelView::StringGrid4Resize() {
  // The subject column gets the grid width minus 235, and at least 40.
  StringGrid4->setColumnWidth(2, std::max(StringGrid4->width() - 235, 40));
}

void TMailPanelView::SetAccountNames(const std::vector<UString>& names) {
  CMBEMADDR->clear();
  for (const UString& name : names) CMBEMADDR->addItem(ToQString(name));
}

// The account itself is not loaded here; PrepareAccount copies the main window's current account
// into the panel before each receive or send.
void TMailPanelView::CMBEMADDRChange() {
  // Mail goes through POP3 and SMTP again; the account in use stays.
  Panel.USEGMAIL_FLG = false;
  if (AccountChosen) AccountChosen();
}

// Each click makes a new session and client, replacing the earlier ones. Panel.WebMail points into
// webMail_, so it stays valid only while the view keeps that client.
void TMailPanelView::EMGMailBtnClick() {
  if (!WebMailSettings) return;
  plat::TOAuthSettings settings = WebMailSettings();
  if (settings.Key.empty()) {
    plat::TApplication::Instance()->Dialogs().ShowMessage(
        u"Please provide a valid application ID for the client component", plat::TMsgDlgType::mtWarning);
    return;
  }
  WebMailSession = std::make_unique<plat::TOAuthSession>(std::move(settings));
  webMail_ = std::make_unique<plat::TJsonWebMailClient>(*WebMailSession);
  Panel.WebMail = webMail_.get();
  WebMailSession->LoadTokens();
  // Stored tokens that still work, or that can be refreshed, select web mail at once and list it.
  // Otherwise a sign-in window opens, and GMailReceivedAccessToken selects web mail once a token
  // arrives.
  if (WebMailSession->TestTokens() || WebMailSession->RefreshAccess()) {
    Panel.USEGMAIL_FLG = true;
    if (WebMailChosen) WebMailChosen(true);
    EMRecvBtnClick();
  } else {
    WebMailSession->BeginAuthorization();
    auto* window = new TAuthorizeWindow(*WebMailSession, this);
    // The window is deleted when it closes, and AuthorizeWindow, a QPointer, becomes empty then.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->OnReceivedAccessToken = [this] { GMailReceivedAccessToken(); };
    AuthorizeWindow = window;
    window->show();
  }
  // The status text and the red caption are set in both branches, even while sign-in is still
  // pending.
  if (Panel.OnStatus) Panel.OnStatus(u"GMail Account Selected.", 0xFF000000u);
  EMGMailBtn->setStyleSheet("color: #FF0000");
}

// Saves the tokens and selects web mail, but lists nothing; mail is listed at the next Receive.
void TMailPanelView::GMailReceivedAccessToken() {
  WebMailSession->SaveTokens();
  Panel.USEGMAIL_FLG = true;
  if (WebMailChosen) WebMailChosen(true);
}

// Copies only the four edits and the memo. Attachments, mode and date stay as the panel holds
// them, because they change only through panel methods.
void TMailPanelView::ReadFields() {
  TMailFields& f = Panel.Fields;
  f.From = FromQString(Edit15->text());
  f.To = FromQString(Edit18->text());
  f.Cc = FromQString(Edit16->text());
  f.Subject = FromQString(Edit17->text());
  f.Body = Split(Memo4->toPlainText());
}

// Repaints everything the panel owns, captions and button states included, so a handler can call
// it after any panel method without knowing what changed. Receive stays disabled while a listing
// runs.
void TMailPanelView::ShowFields() {
  const TMailFields& f = Panel.Fields;
  Edit15->setText(ToQString(f.From));
  Edit18->setText(ToQString(f.To));
  Edit16->setText(ToQString(f.Cc));
  Edit17->setText(ToQString(f.Subject));
  Memo4->setPlainText(Join(f.Body));
  ListBox6->clear();
  for (const UString& a : f.Attachments) ListBox6->addItem(ToQString(a));
  Label25->setText(ToQString(f.ModeText));
  Label24->setText(ToQString(f.DateText));
  Label24->setVisible(!f.DateText.empty());
  EMSendBtn->setText(ToQString(Panel.SendCaption));
  EMEMCBtn->setText(ToQString(Panel.CipherCaption));
  AttachBtn->setEnabled(Panel.AttachEnabled);
  DellAttBtn->setEnabled(Panel.AttachEnabled);
  SaveAttBtn->setEnabled(Panel.SaveAttEnabled);
  EMRecvBtn->setEnabled(!Panel.Listing());
}

void TMailPanelView::ShowRows() {
  // Without the blocker, refilling the grid would open a message through StringGrid4Click.
  const QSignalBlocker block(StringGrid4);
  StringGrid4->setRowCount(static_cast<int>(Panel.Rows.size()));
  for (int r = 0; r < static_cast<int>(Panel.Rows.size()); ++r) {
    const TMailRow& row = Panel.Rows[static_cast<size_t>(r)];
    StringGrid4->setItem(r, 0, new QTableWidgetItem(ToQString(row.Date)));
    StringGrid4->setItem(r, 1, new QTableWidgetItem(ToQString(row.From)));
    StringGrid4->setItem(r, 2, new QTableWidgetItem(ToQString(row.Subject)));
  }
}

// Returns at once when a listing already runs, which can happen because ProcessEvents lets clicks
// through during Receive.
void TMailPanelView::EMRecvBtnClick() {
  if (Panel.Listing()) return;
  if (PrepareAccount) PrepareAccount(Panel);
  const TBusy busy(*this);
  EMRecvBtn->setEnabled(false);
  // Enable turns Receive back on in its destructor, also after a throw. Declared after busy, it is
  // destroyed before busy.
  struct Enable {
    QPushButton* b;
    ~Enable() { b->setEnabled(true); }
  } enable{EMRecvBtn};
  Panel.Receive();
  // The grid and fields are repainted only when Receive returns; after a throw they keep what they
  // showed before.
  ShowRows();
  ShowFields();
}

void TMailPanelView::StringGrid4Click() {
  const int row = StringGrid4->currentRow();
  // Clicks are ignored while rows are still being listed. A failed retrieval leaves the fields as
  // they were.
  if (row < 0 || Panel.Listing()) return;
  if (Panel.ShowMessage(row)) ShowFields();
}

void TMailPanelView::EMSendBtnClick() {
  ReadFields();
  // The account is loaded and the busy state shown only when the panel is already in mode "N"
  // before the call.
  std::optional<TBusy> busy;
  if (Panel.EMAIL_MODE == u"N") {
    if (PrepareAccount) PrepareAccount(Panel);
    busy.emplace(*this);
  }
  Panel.SendButton();
  ShowFields();
  // Mode "N" with no reply or forward flag after the call means a new message is being composed,
  // so focus goes to To.
  if (Panel.EMAIL_MODE == u"N" && Panel.REPLYFORWRD_FLG.empty()) Edit18->setFocus();
}

void TMailPanelView::EMReplyBtnClick() {
  ReadFields();
  // currentRow is -1 when no row is selected.
  Panel.Reply(StringGrid4->currentRow());
  ShowFields();
  Memo4->setFocus();
}

void TMailPanelView::EMFrwdBtnClick() {
  ReadFields();
  Panel.Forward();
  ShowFields();
  Edit18->setFocus();
}

void TMailPanelView::EMEMCBtnClick() {
  ReadFields();
  if (PrepareAccount) PrepareAccount(Panel);  // the key as Options last set it
  const QTextCursor cursor = Memo4->textCursor();
  // The memo's text counts line ends as one character; the panel's as two.
  const QString before = Memo4->toPlainText().left(cursor.selectionStart());
  // Example: with "ab\ncd" and the selection starting at "c", selectionStart is 3 and one LF comes
  // before it, so the panel offset is 4 (a, b, CR, LF).
  const size_t start = static_cast<size_t>(cursor.selectionStart() + before.count('\n'));
  // selectedText marks line breaks with U+2029; turning them into LF lets count add one character
  // per line end. Example: the selection "b\nc" has size 3 and one LF, so its length is 4.
  const QString selected = cursor.selectedText().replace(QChar(0x2029), '\n');
  const size_t length = static_cast<size_t>(selected.size() + selected.count('\n'));
  Panel.CipherButton(start, length);
  ShowFields();
}

void TMailPanelView::AttachBtnClick() {
  if (!ChooseAttachment) return;
  const std::filesystem::path file = ChooseAttachment();
  // An empty path, from a cancelled dialog, changes nothing.
  if (file.empty()) return;
  // Reads the fields first so that text typed so far survives the ShowFields that follows.
  ReadFields();
  Panel.AddAttachment(file);
  ShowFields();
}

void TMailPanelView::DellAttBtnClick() {
  const int row = ListBox6->currentRow();
  if (row < 0) return;
  ReadFields();
  Panel.RemoveAttachment(static_cast<size_t>(row));
  ShowFields();
}

void TMailPanelView::SaveAttBtnClick() {
  const int row = ListBox6->currentRow();
  // Needs a selected entry and a data folder; otherwise it does nothing.
  if (row < 0 || !DataDir) return;
  Panel.SaveAttachment(static_cast<size_t>(row), DataDir());
}

void TMailPanelView::ListBox6DblClick() {
  const int row = ListBox6->currentRow();
  if (row < 0 || !DataDir) return;
  const std::filesystem::path file = Panel.AttachmentFile(static_cast<size_t>(row), DataDir());
  // An empty path means there is no file to open.
  if (!file.empty() && OpenPicture) OpenPicture(file);
}

void TMailPanelView::DellMsgBtnClick() {
  const int row = StringGrid4->currentRow();
  // No repaint follows: the message is only marked, and it goes at the next logout.
  if (row >= 0) Panel.DeleteMessage(row);
}

void TMailPanelView::ViewBtnClick() {
  // Created once with the view as its parent; later clicks reuse and refill the same window.
  if (!BodyWindow) {
    BodyWindow = new QTextBrowser(this);
    BodyWindow->setWindowFlag(Qt::Window);
    BodyWindow->setWindowTitle("Message");
    // Links are neither followed inside the browser nor handed to the system.
    BodyWindow->setOpenLinks(false);
    BodyWindow->setOpenExternalLinks(false);
    BodyWindow->resize(640, 480);
  }
  // Shown as text: nothing of the message is run or fetched.
  BodyWindow->setPlainText(Memo4->toPlainText());
  BodyWindow->show();
}

}  // namespace app
