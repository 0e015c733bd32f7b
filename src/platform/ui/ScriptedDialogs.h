#pragma once
// A dialog service for tests: every dialog is recorded, and answered from the
// queues the test fills. A question with no queued answer is answered No, a
// chooser or input query with none is cancelled.

#include <deque>
#include <vector>

#include "platform/ui/DialogService.h"

namespace plat {

class TScriptedDialogService : public IDialogService {
 public:
  struct TShown {
    enum class Kind { Message, Question, OpenFile, SaveFile, Folder, Input } kind;
    UString text;
  };

  std::deque<bool> Answers;
  // Answers to the questions with Cancel; unanswered ones are No.
  std::deque<TMsgDlgResult> Choices;
  std::deque<std::optional<std::filesystem::path>> Paths;
  std::deque<std::optional<UString>> Inputs;
  // The filter entry each file chooser ends on; without one queued, the
  // entry the request selected.
  std::deque<int> FilterIndexes;
  std::vector<TShown> Shown;
  std::vector<TFileDialogRequest> FileRequests;

  size_t Count(TShown::Kind kind) const;

  void ShowMessage(UStringView text, TMsgDlgType type) override;
  bool AskYesNo(UStringView text, TMsgDlgType type) override;
  TMsgDlgResult AskYesNoCancel(UStringView text, TMsgDlgType type) override;
  std::optional<std::filesystem::path> OpenFile(const TFileDialogRequest& request) override;
  std::optional<std::filesystem::path> SaveFile(const TFileDialogRequest& request) override;
  // The queued paths up to the next empty entry (taken too) or the end.
  std::vector<std::filesystem::path> OpenFiles(const TFileDialogRequest& request) override;
  int ChosenFilterIndex() const override { return chosenFilter_; }
  std::optional<std::filesystem::path> SelectFolder(UStringView title, const std::filesystem::path& start) override;
  std::optional<UString> InputQuery(UStringView caption, UStringView prompt, UStringView value) override;

 private:
  std::optional<std::filesystem::path> NextPath();
  void ChooseFilter(const TFileDialogRequest& request);
  int chosenFilter_ = 1;
};

}  // namespace plat
