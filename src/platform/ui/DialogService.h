#pragma once
// The one way the program talks to the user through modal dialogs: messages,
// Yes/No questions, file and folder choosers and an input query. The Qt form
// shows real dialogs; TScriptedDialogService (ScriptedDialogs.h) answers from
// a script for tests.

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/rtl/UString.h"

namespace plat {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum class TMsgDlgResult { mrYes, mrNo, mrCancel };

// A file chooser request. Filter is "Label|*.A;*.B|Label2|*.C" as the system
// writes it; patterns match file names in any letter case.
struct TFileDialogRequest {
  UString Title;
  UString Filter;
  UString FileName;              // proposed name, may be a bare name
  std::filesystem::path Folder;  // folder to start in; empty for the current one
  int FilterIndex = 1;           // filter entry selected at the start, from 1
};

class IDialogService {
 public:
  virtual ~IDialogService() = default;
  virtual void ShowMessage(UStringView text, TMsgDlgType type = TMsgDlgType::mtWarning) = 0;
  // True for Yes.
  virtual bool AskYesNo(UStringView text, TMsgDlgType type = TMsgDlgType::mtWarning) = 0;
  // A question with Yes, No and Cancel; closing the box is Cancel.
  virtual TMsgDlgResult AskYesNoCancel(UStringView text, TMsgDlgType type = TMsgDlgType::mtConfirmation) = 0;
  // The chosen path, or nothing when the user cancels.
  virtual std::optional<std::filesystem::path> OpenFile(const TFileDialogRequest& request) = 0;
  virtual std::optional<std::filesystem::path> SaveFile(const TFileDialogRequest& request) = 0;
  // Several files chosen at once; empty when the user cancels. Without an
  // override, the one file of OpenFile.
  virtual std::vector<std::filesystem::path> OpenFiles(const TFileDialogRequest& request);
  // The filter entry (from 1) selected when the last file chooser closed.
  virtual int ChosenFilterIndex() const = 0;
  virtual std::optional<std::filesystem::path> SelectFolder(UStringView title, const std::filesystem::path& start) = 0;
  // The edited value, or nothing when the user cancels.
  virtual std::optional<UString> InputQuery(UStringView caption, UStringView prompt, UStringView value) = 0;
};

// True when name matches one of the ';'-separated wildcard patterns ('*' and
// '?'), in any letter case.
bool MatchesFilePatterns(UStringView name, UStringView patterns);
// "Label|*.A;*.B|..." as a Qt name filter list ("Label (*.A *.B)"). The
// patterns stay as written: the file dialog shows them, puts their extension
// into the name field when the user changes the filter, and matches them in
// any letter case.
std::vector<UString> QtNameFilters(UStringView filter);

}  // namespace plat
