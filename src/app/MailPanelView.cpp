#include "app/MailPanelView.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/ui/Application.h"
#include "platform/ui/QtText.h"

namespace app {

using plat::FromQString;
using plat::ToQString;
using plat::UString;

namespace {

QString Join(const std::vector<UString>& lines) {
  QStringList out;
  for (const UString& l : lines) out << ToQString(l);
  return out.join('\n');
}

std::vector<UString> Split(const QString& text) {
  std::vector<UString> out;
  if (text.isEmpty()) return out;
  for (const QString& l : text.split('\n')) out.push_back(FromQString(l));
  return out;
}

}  // namespace

TMailPanelView::TMailPanelView(QLineEdit* toEdit, QWidget* parent) : QWidget(parent), Edit18(toEdit) {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout();
  EMRecvBtn = new QPushButton("Receive", this);
  EMSendBtn = new QPushButton("New", this);
  EMReplyBtn = new QPushButton("Reply", this);
  EMFrwdBtn = new QPushButton("Forward", this);
  EMEMCBtn = new QPushButton("Encrypt", this);
  EMEMCBtn->setToolTip("Encrypt Message to Send or Decrypt Selected Text in Message");
  for (QPushButton* b : {EMRecvBtn, EMSendBtn, EMReplyBtn, EMFrwdBtn, EMEMCBtn}) bar->addWidget(b);
  Label25 = new QLabel(ToQString(Panel.Fields.ModeText), this);
  Label24 = new QLabel(this);
  Label24->hide();
  bar->addWidget(Label25);
  bar->addWidget(Label24);
  bar->addStretch(1);
  layout->addLayout(bar);

  StringGrid4 = new QTableWidget(0, 3, this);
  StringGrid4->setHorizontalHeaderLabels({"Date", "From", "Subject"});
  StringGrid4->setColumnWidth(0, 85 * 2);
  StringGrid4->setColumnWidth(1, 140 * 2);
  StringGrid4->horizontalHeader()->setStretchLastSection(true);
  StringGrid4->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid4->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid4->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(StringGrid4, 1);

  auto* fields = new QGridLayout();
  Edit15 = new QLineEdit(this);
  Edit16 = new QLineEdit(this);
  Edit17 = new QLineEdit(this);
  Memo4 = new QPlainTextEdit(this);
  ListBox6 = new QListWidget(this);
  fields->addWidget(new QLabel("From EMail Address:", this), 0, 0);
  fields->addWidget(Edit15, 0, 1);
  fields->addWidget(new QLabel("Cc:", this), 1, 0);
  fields->addWidget(Edit16, 1, 1);
  fields->addWidget(new QLabel("Subject:", this), 2, 0);
  fields->addWidget(Edit17, 2, 1);
  fields->addWidget(new QLabel("Messages:", this), 3, 0);
  fields->addWidget(Memo4, 3, 1);
  fields->addWidget(new QLabel("Attachments:", this), 4, 0);
  fields->addWidget(ListBox6, 4, 1);
  layout->addLayout(fields, 1);
  auto* buttons = new QHBoxLayout();
  AttachBtn = new QPushButton("Add", this);
  DellAttBtn = new QPushButton("Delete", this);
  SaveAttBtn = new QPushButton("Save", this);
  ViewBtn = new QPushButton("View", this);
  DellMsgBtn = new QPushButton("Delete", this);
  DellMsgBtn->setToolTip("Delete Selected EMail Message");
  for (QPushButton* b : {AttachBtn, DellAttBtn, SaveAttBtn, ViewBtn, DellMsgBtn}) buttons->addWidget(b);
  for (QPushButton* b : {AttachBtn, DellAttBtn, SaveAttBtn}) b->setEnabled(false);
  buttons->addStretch(1);
  layout->addLayout(buttons);

  auto* application = plat::TApplication::Instance();
  auto bind = [this, application](QPushButton* button, void (TMailPanelView::*handler)()) {
    connect(button, &QPushButton::clicked, this, [this, application, handler] {
      application->Guarded([this, handler] { (this->*handler)(); });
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
  connect(StringGrid4, &QTableWidget::itemSelectionChanged, this,
          [this, application] { application->Guarded([this] { StringGrid4Click(); }); });
  Panel.ProcessEvents = [] { QCoreApplication::processEvents(); };
}

void TMailPanelView::ReadFields() {
  TMailFields& f = Panel.Fields;
  f.From = FromQString(Edit15->text());
  f.To = FromQString(Edit18->text());
  f.Cc = FromQString(Edit16->text());
  f.Subject = FromQString(Edit17->text());
  f.Body = Split(Memo4->toPlainText());
}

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
  const QSignalBlocker block(StringGrid4);
  StringGrid4->setRowCount(static_cast<int>(Panel.Rows.size()));
  for (int r = 0; r < static_cast<int>(Panel.Rows.size()); ++r) {
    const TMailRow& row = Panel.Rows[static_cast<size_t>(r)];
    StringGrid4->setItem(r, 0, new QTableWidgetItem(ToQString(row.Date)));
    StringGrid4->setItem(r, 1, new QTableWidgetItem(ToQString(row.From)));
    StringGrid4->setItem(r, 2, new QTableWidgetItem(ToQString(row.Subject)));
  }
}

void TMailPanelView::EMRecvBtnClick() {
  if (Panel.Listing()) return;
  if (PrepareAccount) PrepareAccount(Panel);
  EMRecvBtn->setEnabled(false);
  struct Enable {
    QPushButton* b;
    ~Enable() { b->setEnabled(true); }
  } enable{EMRecvBtn};
  Panel.Receive();
  ShowRows();
  ShowFields();
}

void TMailPanelView::StringGrid4Click() {
  const int row = StringGrid4->currentRow();
  if (row < 0 || Panel.Listing()) return;
  if (Panel.ShowMessage(row)) ShowFields();
}

void TMailPanelView::EMSendBtnClick() {
  ReadFields();
  if (Panel.EMAIL_MODE == u"N" && PrepareAccount) PrepareAccount(Panel);
  Panel.SendButton();
  ShowFields();
  if (Panel.EMAIL_MODE == u"N" && Panel.REPLYFORWRD_FLG.empty()) Edit18->setFocus();
}

void TMailPanelView::EMReplyBtnClick() {
  ReadFields();
  Panel.Reply();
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
  const QTextCursor cursor = Memo4->textCursor();
  // The memo's text counts line ends as one character; the panel's as two.
  const QString before = Memo4->toPlainText().left(cursor.selectionStart());
  const size_t start = static_cast<size_t>(cursor.selectionStart() + before.count('\n'));
  const QString selected = cursor.selectedText().replace(QChar(0x2029), '\n');
  const size_t length = static_cast<size_t>(selected.size() + selected.count('\n'));
  Panel.CipherButton(start, length);
  ShowFields();
}

void TMailPanelView::AttachBtnClick() {
  if (!ChooseAttachment) return;
  const std::filesystem::path file = ChooseAttachment();
  if (file.empty()) return;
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
  if (row < 0 || !DataDir) return;
  Panel.SaveAttachment(static_cast<size_t>(row), DataDir());
}

void TMailPanelView::DellMsgBtnClick() {
  const int row = StringGrid4->currentRow();
  if (row >= 0) Panel.DeleteMessage(row);
}

void TMailPanelView::ViewBtnClick() {
  if (!BodyWindow) {
    BodyWindow = new QTextBrowser(this);
    BodyWindow->setWindowFlag(Qt::Window);
    BodyWindow->setWindowTitle("Message");
    BodyWindow->setOpenLinks(false);
    BodyWindow->setOpenExternalLinks(false);
    BodyWindow->resize(640, 480);
  }
  // Shown as text: nothing of the message is run or fetched.
  BodyWindow->setPlainText(Memo4->toPlainText());
  BodyWindow->show();
}

}  // namespace app
