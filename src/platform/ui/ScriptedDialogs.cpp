/*
 * Implements the test dialog service. Each call first appends a record to Shown, then takes its
 * answer from the front of the matching queue, so answers are used in the order the dialogs are
 * asked. When a queue is empty, the call gets a fallback answer instead of failing. File choosers
 * also log their request and settle the chosen filter through ChooseFilter.
 */
#include "platform/ui/ScriptedDialogs.h"

#include <algorithm>

namespace plat {

size_t TScriptedDialogService::Count(TShown::Kind kind) const {
  return static_cast<size_t>(std::count_if(Shown.begin(), Shown.end(), [&](const TShown& s) { return s.kind == kind; }));
}

void TScriptedDialogService::ShowMessage(UStringView text, TMsgDlgType) {
  Shown.push_back({TShown::Kind::Message, UString(text)});
}

bool TScriptedDialogService::AskYesNo(UStringView text, TMsgDlgType) {
  Shown.push_back({TShown::Kind::Question, UString(text)});
  // An empty queue answers false, so a test that queues nothing declines every question.
  if (Answers.empty()) return false;
  bool answer = Answers.front();
  Answers.pop_front();
  return answer;
}

TMsgDlgResult TScriptedDialogService::AskYesNoCancel(UStringView text, TMsgDlgType) {
  Shown.push_back({TShown::Kind::Question, UString(text)});
  // An unqueued three-way question is answered No, not Cancel.
  if (Choices.empty()) return TMsgDlgResult::mrNo;
  const TMsgDlgResult answer = Choices.front();
  Choices.pop_front();
  return answer;
}

std::optional<std::filesystem::path> TScriptedDialogService::NextPath() {
  if (Paths.empty()) return std::nullopt;
  auto path = Paths.front();
  Paths.pop_front();
  return path;
}

// The request's FilterIndex is the default. A queued index overrides it and is used up, so
// ChosenFilterIndex reports the override until the next chooser.
void TScriptedDialogService::ChooseFilter(const TFileDialogRequest& request) {
  FileRequests.push_back(request);
  chosenFilter_ = request.FilterIndex;
  if (!FilterIndexes.empty()) {
    chosenFilter_ = FilterIndexes.front();
    FilterIndexes.pop_front();
  }
}

std::optional<std::filesystem::path> TScriptedDialogService::OpenFile(const TFileDialogRequest& request) {
  Shown.push_back({TShown::Kind::OpenFile, request.Title});
  ChooseFilter(request);
  return NextPath();
}

std::vector<std::filesystem::path> TScriptedDialogService::OpenFiles(const TFileDialogRequest& request) {
  Shown.push_back({TShown::Kind::OpenFile, request.Title});
  ChooseFilter(request);
  // NextPath gives nullopt both for a queued empty entry and for an empty queue, so the loop stops
  // at either. With Paths {a, b, nullopt, c}, this returns {a, b} and leaves {c} for the next
  // chooser.
  std::vector<std::filesystem::path> files;
  while (auto path = NextPath()) files.push_back(*path);
  return files;
}

std::optional<std::filesystem::path> TScriptedDialogService::SaveFile(const TFileDialogRequest& request) {
  Shown.push_back({TShown::Kind::SaveFile, request.Title});
  ChooseFilter(request);
  return NextPath();
}

std::optional<std::filesystem::path> TScriptedDialogService::SelectFolder(UStringView title,
                                                                          const std::filesystem::path&) {
  Shown.push_back({TShown::Kind::Folder, UString(title)});
  return NextPath();
}

std::optional<UString> TScriptedDialogService::InputQuery(UStringView, UStringView prompt, UStringView) {
  Shown.push_back({TShown::Kind::Input, UString(prompt)});
  if (Inputs.empty()) return std::nullopt;
  auto value = Inputs.front();
  Inputs.pop_front();
  return value;
}

}  // namespace plat
