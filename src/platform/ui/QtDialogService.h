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
  TMsgDlgResult AskYesNoCancel(UStringView text, TMsgDlgType type) override;
  std::optional<std::filesystem::path> OpenFile(const TFileDialogRequest& request) override;
  std::vector<std::filesystem::path> OpenFiles(const TFileDialogRequest& request) override;
  std::optional<std::filesystem::path> SaveFile(const TFileDialogRequest& request) override;
  int ChosenFilterIndex() const override { return filterIndex_; }
  std::optional<std::filesystem::path> SelectFolder(UStringView title, const std::filesystem::path& start) override;
  std::optional<UString> InputQuery(UStringView caption, UStringView prompt, UStringView value) override;

 private:
  QWidget* Parent() const;
  std::vector<std::filesystem::path> RunFileDialog(const TFileDialogRequest& request, bool save, bool several = false);
  QWidget* parent_;
  int filterIndex_ = 1;
};

}  // namespace plat
