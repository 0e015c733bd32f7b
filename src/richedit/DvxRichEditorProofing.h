#pragma once
// The editor's side of the spell-check windows: the correction panel that
// walks the marked errors of an editor and corrects or ignores them in the
// document, and the proofing tool bar (check, clear the marks, settings,
// language).
#include <cstdint>

#include "richedit/DvxRichEditorSpellCheck.h"
#include "richedit/DvxRichEditorToolBar.h"
#include "richedit/SpellCheckDialogs.h"

namespace richedit {

inline constexpr const char* kNoRichEditorControl = "No rich editor control assigned";
inline constexpr const char* kNoSpellCheckEngine = "No spell check engine assigned";

class TDvxRichEditorSpellCheckPanel : public TDvxSpellCheckCorrectPanel, public IEditorFreeNotification {
 public:
  explicit TDvxRichEditorSpellCheckPanel(QWidget* parent = nullptr);
  ~TDvxRichEditorSpellCheckPanel() override;
  TDvxRichEditorBase* RichEditor() const { return editor_; }
  void SetRichEditor(TDvxRichEditorBase* editor);

  // Each does the editor's part (skipped without an editor), then the
  // panel's own step.
  void NextError() override;
  void PreviousError() override;
  // The editor's selected text.
  plat::UString GetErrorWord() override;
  void Correct(const plat::UString& word, const plat::UString& correction) override;
  void CorrectAll(const plat::UString& word, const plat::UString& correction) override;
  void Ignore(const plat::UString& word) override;
  void IgnoreAll(const plat::UString& word) override;

 protected:
  void EditorRemoved(TDvxRichEditorBase* editor) override;

 private:
  TDvxRichEditorBase* editor_ = nullptr;
};

enum TDvxRichEditorProofingToolBarOption : uint32_t {
  ptoSpellCheck = 1u << 0,
  ptoSpellCancel = 1u << 1,
  ptoSettings = 1u << 2,
  ptoLanguage = 1u << 3,
};
using TDvxRichEditorProofingToolBarOptions = uint32_t;
inline constexpr TDvxRichEditorProofingToolBarOptions kAllProofingToolBarOptions = (1u << 4) - 1;

// Its RichEditor is a plain reference: the bar is not registered with the
// editor and has no state to refresh.
class TDvxRichEditorProofingToolBar : public TDvxRichEditorToolBar {
 public:
  explicit TDvxRichEditorProofingToolBar(QWidget* parent = nullptr);

  TDvxRichEditorSpellCheck* SpellCheck() const { return static_cast<TDvxRichEditorSpellCheck*>(spell_.Get()); }
  void SetSpellCheck(TDvxRichEditorSpellCheck* spellCheck) { spell_.Set(spellCheck); }
  TDvxRichEditorProofingToolBarOptions Options() const { return options_; }
  void SetOptions(TDvxRichEditorProofingToolBarOptions options);
  void UpdateState() override {}

  // The buttons' own actions; each raises its error without the editor or
  // engine it needs.
  virtual void DoSpellCheck();
  virtual void DoCancel();
  virtual void DoSettings();
  virtual void DoLanguage();

  TToolBarNotifyEvent OnSpellCheck, OnCancel, OnSettings, OnLanguage;

  QAction* SpellCheckButton() const { return FSpellCheck; }
  QAction* CancelButton() const { return FCancel; }
  QAction* SettingsButton() const { return FSettings; }
  QAction* LanguageButton() const { return FLanguage; }

 private:
  void UpdateOptions();
  TSpellCheckLink spell_;
  QAction *FSpellCheck, *FCancel, *FSettings, *FLanguage;
  TDvxRichEditorProofingToolBarOptions options_ = kAllProofingToolBarOptions;
};

}  // namespace richedit
