#include "platform/ui/QtDialogService.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>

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

}  // namespace

QWidget* TQtDialogService::Parent() const { return parent_ ? parent_ : QApplication::activeWindow(); }

void TQtDialogService::ShowMessage(UStringView text, TMsgDlgType type) {
  QMessageBox box(IconOf(type), QApplication::applicationName(), ToQString(text), QMessageBox::Ok, Parent());
  box.exec();
}

bool TQtDialogService::AskYesNo(UStringView text, TMsgDlgType type) {
  QMessageBox box(IconOf(type), QApplication::applicationName(), ToQString(text), QMessageBox::Yes | QMessageBox::No,
                  Parent());
  return box.exec() == QMessageBox::Yes;
}

TMsgDlgResult TQtDialogService::AskYesNoCancel(UStringView text, TMsgDlgType type) {
  QMessageBox box(IconOf(type), QApplication::applicationName(), ToQString(text),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Parent());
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
  bool ok = false;
  QString text =
      QInputDialog::getText(Parent(), ToQString(caption), ToQString(prompt), QLineEdit::Normal, ToQString(value), &ok);
  if (!ok) return std::nullopt;
  return FromQString(text);
}

}  // namespace plat
