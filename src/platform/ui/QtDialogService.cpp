#include "platform/ui/QtDialogService.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>

#include <memory>

#include "platform/ui/QtText.h"

namespace plat {

namespace {

QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// The extension of a Qt name filter's first pattern ("RTF" of "Rich Text
// Files (*.RTF)"), as the file dialog takes it.
QString FirstPatternSuffix(const QString& nameFilter) {
  static const QRegularExpression patterns(QStringLiteral("\\(([^()]*)\\)\\s*$"));
  const QRegularExpressionMatch m = patterns.match(nameFilter);
  const QString list = m.hasMatch() ? m.captured(1) : nameFilter;
  const QStringList each = list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  return each.isEmpty() ? QString() : QFileInfo(each.front()).suffix();
}

// Choosing a filter in Qt's save dialog writes the filter's extension over
// the one in the name field, in the filter's letter case ("doc1.rtf" becomes
// "doc1.RTF" under "*.RTF"). A name whose extension already is the filter's,
// in any letter case, is put back as it was typed.
void KeepTypedExtension(QFileDialog& dialog) {
  auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  if (!field || !types) return;  // a native dialog: it keeps the name itself
  // The text before the latest change of the field, and the latest.
  struct Texts {
    QString before, now;
  };
  auto texts = std::make_shared<Texts>(Texts{field->text(), field->text()});
  QObject::connect(field, &QLineEdit::textChanged, field, [texts](const QString& text) {
    texts->before = texts->now;
    texts->now = text;
  });
  // Connected after the dialog's own handler, so it runs after the rewrite.
  QObject::connect(types, &QComboBox::activated, field, [texts, field, types](int index) {
    const QString filterSuffix = FirstPatternSuffix(types->itemText(index));
    const QString typed = texts->before, shown = field->text();
    if (filterSuffix.isEmpty() || typed == shown) return;
    const QString typedSuffix = QFileInfo(typed).suffix();
    const bool onlySuffixRewritten =
        shown == typed.left(typed.size() - typedSuffix.size()) + filterSuffix && !typedSuffix.isEmpty();
    if (onlySuffixRewritten && typedSuffix.compare(filterSuffix, Qt::CaseInsensitive) == 0) field->setText(typed);
  });
}

}  // namespace

QWidget* TQtDialogService::Parent() const { return parent_ ? parent_ : QApplication::activeWindow(); }

namespace {

// The texts shown carry names that others choose (a peer's, a file's, a
// mail's): they are shown as they stand, never read as markup.
void MakePlain(QMessageBox& box) { box.setTextFormat(Qt::PlainText); }

}  // namespace

void TQtDialogService::ShowMessage(UStringView text, TMsgDlgType type) {
  QMessageBox box(IconOf(type), QApplication::applicationName(), ToQString(text), QMessageBox::Ok, Parent());
  MakePlain(box);
  box.exec();
}

bool TQtDialogService::AskYesNo(UStringView text, TMsgDlgType type) {
  QMessageBox box(IconOf(type), QApplication::applicationName(), ToQString(text), QMessageBox::Yes | QMessageBox::No,
                  Parent());
  MakePlain(box);
  return box.exec() == QMessageBox::Yes;
}

TMsgDlgResult TQtDialogService::AskYesNoCancel(UStringView text, TMsgDlgType type) {
  QMessageBox box(IconOf(type), QApplication::applicationName(), ToQString(text),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Parent());
  MakePlain(box);
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Yes: return TMsgDlgResult::mrYes;
    case QMessageBox::No: return TMsgDlgResult::mrNo;
    default: return TMsgDlgResult::mrCancel;
  }
}

std::vector<std::filesystem::path> TQtDialogService::RunFileDialog(const TFileDialogRequest& request, bool save,
                                                                   bool several) {
  QFileDialog dialog(Parent(), ToQString(request.Title));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  // Name filters match in any letter case, as the system's dialogs do.
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  QStringList filters;
  for (const UString& f : QtNameFilters(request.Filter)) filters << ToQString(f);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
      dialog.selectNameFilter(filters[request.FilterIndex - 1]);
  }
  if (!request.Folder.empty()) dialog.setDirectory(QString::fromStdString(request.Folder.string()));
  if (!request.FileName.empty()) dialog.selectFile(ToQString(request.FileName));
  if (save) KeepTypedExtension(dialog);
  const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  filterIndex_ = filters.isEmpty() ? 1 : static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  if (filterIndex_ < 1) filterIndex_ = 1;
  std::vector<std::filesystem::path> files;
  if (accepted)
    for (const QString& f : dialog.selectedFiles()) files.emplace_back(f.toStdString());
  return files;
}

std::optional<std::filesystem::path> TQtDialogService::OpenFile(const TFileDialogRequest& request) {
  auto files = RunFileDialog(request, false);
  if (files.empty()) return std::nullopt;
  return files.front();
}

std::vector<std::filesystem::path> TQtDialogService::OpenFiles(const TFileDialogRequest& request) {
  return RunFileDialog(request, false, true);
}

std::optional<std::filesystem::path> TQtDialogService::SaveFile(const TFileDialogRequest& request) {
  auto files = RunFileDialog(request, true);
  if (files.empty()) return std::nullopt;
  return files.front();
}

std::optional<std::filesystem::path> TQtDialogService::SelectFolder(UStringView title,
                                                                    const std::filesystem::path& start) {
  QString dir = QFileDialog::getExistingDirectory(Parent(), ToQString(title), QString::fromStdString(start.string()));
  if (dir.isEmpty()) return std::nullopt;
  return std::filesystem::path(dir.toStdString());
}

std::optional<UString> TQtDialogService::InputQuery(UStringView caption, UStringView prompt, UStringView value) {
  QInputDialog dialog(Parent());
  dialog.setWindowTitle(ToQString(caption));
  dialog.setLabelText(ToQString(prompt));
  dialog.setTextValue(ToQString(value));
  for (QLabel* label : dialog.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return FromQString(dialog.textValue());
}

}  // namespace plat
