#pragma once
// The dialog service on Qt's message boxes, file dialogs and input dialog.

#include "platform/ui/DialogService.h"

class QWidget;

namespace plat {

class TQtDialogService : public IDialogService {
 public:
  // Dialogs are modal to the active window, or to parent when it is given.
  explicit TQtDialogService(QWidget* parent = nullptr) : parent_(parent) {}

  void ShowMessage(UStringView text, TMsgDlgType type) override;
  bool AskYesNo(UStringView text, TMsgDlgType type) override;
  std::optional<std::filesystem::path> OpenFile(const TFileDialogRequest& request) override;
  std::optional<std::filesystem::path> SaveFile(const TFileDialogRequest& request) override;
  std::optional<TFileDialogResult> SaveFileWithFilter(const TFileDialogRequest& request) override;
  std::optional<std::filesystem::path> SelectFolder(UStringView title, const std::filesystem::path& start) override;
  std::optional<UString> InputQuery(UStringView caption, UStringView prompt, UStringView value) override;

 private:
  QWidget* Parent() const;
  QWidget* parent_;
};

}  // namespace plat
