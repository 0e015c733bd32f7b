/*
 * Ties the spell-check correction panel and the proofing tool bar to a rich editor. The panel
 * keeps one editor pointer and registers for that editor's free notification whenever the pointer
 * changes. When told the editor has gone it clears the pointer, so each override can test it
 * before use; each override does its step in the editor first and then calls the base panel's
 * step. The bar's four buttons call the user's On handler when one is set, else the matching Do
 * method. The Do methods throw plat::Exception when a link is missing, and the base bar shows that
 * as an error message.
 */
#include "richedit/DvxRichEditorProofing.h"

#include "platform/rtl/Exception.h"

namespace richedit {

// ------------------------------------------------------------ panel

TDvxRichEditorSpellCheckPanel::TDvxRichEditorSpellCheckPanel(QWidget* parent) : TDvxSpellCheckCorrectPanel(parent) {}

// Unregisters so the editor does not notify a panel that no longer exists.
TDvxRichEditorSpellCheckPanel::~TDvxRichEditorSpellCheckPanel() {
  if (editor_) editor_->RemoveFreeNotification(this);
}

void TDvxRichEditorSpellCheckPanel::SetRichEditor(TDvxRichEditorBase* editor) {
  // Same editor: nothing to change, and no second registration with it.
  if (editor == editor_) return;
  if (editor_) editor_->RemoveFreeNotification(this);
  editor_ = editor;
  if (editor_) editor_->AddFreeNotification(this);
}

void TDvxRichEditorSpellCheckPanel::EditorRemoved(TDvxRichEditorBase* editor) {
  // Only the linked editor clears the pointer; notices about other editors are ignored.
  if (editor == editor_) editor_ = nullptr;
}

void TDvxRichEditorSpellCheckPanel::NextError() {
  // The editor's selection moves to the error first, then the base panel takes its own step.
  if (editor_) editor_->SelectError(TErrorSelection::esNext);
  TDvxSpellCheckCorrectPanel::NextError();
}

void TDvxRichEditorSpellCheckPanel::PreviousError() {
  if (editor_) editor_->SelectError(TErrorSelection::esPrevious);
  TDvxSpellCheckCorrectPanel::PreviousError();
}

plat::UString TDvxRichEditorSpellCheckPanel::GetErrorWord() {
  // Falls back to the base panel's word when no editor is linked.
  return editor_ ? editor_->SelectedText() : TDvxSpellCheckCorrectPanel::GetErrorWord();
}

void TDvxRichEditorSpellCheckPanel::Correct(const plat::UString& word, const plat::UString& correction) {
  if (editor_) editor_->CorrectSelectedError(correction);
  TDvxSpellCheckCorrectPanel::Correct(word, correction);
}

void TDvxRichEditorSpellCheckPanel::CorrectAll(const plat::UString& word, const plat::UString& correction) {
  if (editor_) editor_->CorrectAllErrors(word, correction);
  TDvxSpellCheckCorrectPanel::CorrectAll(word, correction);
}

void TDvxRichEditorSpellCheckPanel::Ignore(const plat::UString& word) {
  if (editor_) editor_->IgnoreSelectedError(word);
  TDvxSpellCheckCorrectPanel::Ignore(word);
}

void TDvxRichEditorSpellCheckPanel::IgnoreAll(const plat::UString& word) {
  if (editor_) editor_->IgnoreAllErrors(word);
  TDvxSpellCheckCorrectPanel::IgnoreAll(word);
}

// ------------------------------------------------------------ proofing bar

TDvxRichEditorProofingToolBar::TDvxRichEditorProofingToolBar(QWidget* parent)
    : TDvxRichEditorToolBar(parent, false) {
  setWindowTitle(QStringLiteral("Proofing"));
  using P = TDvxRichEditorProofingToolBar;
  // Member pointers are captured and read only at click time, so an On handler assigned after
  // construction is still used.
  auto button = [this](const char* icon, const char* caption, TToolBarNotifyEvent P::*event, void (P::*action)()) {
    return AddButton(icon, QString::fromLatin1(caption), [this, event, action] {
      Click(this->*event, [this, action] { (this->*action)(); });
    });
  };
  FSpellCheck = button("DvxTOOLBARSPELLCHECK", "SpellCheck", &P::OnSpellCheck, &P::DoSpellCheck);
  FCancel = button("DvxTOOLBARSPELLCANCEL", "Cancel", &P::OnCancel, &P::DoCancel);
  FSettings = button("DvxTOOLBARSPELLSETTINGS", "Settings", &P::OnSettings, &P::DoSettings);
  FLanguage = button("DvxTOOLBARSPELLLANGUAGE", "Language", &P::OnLanguage, &P::DoLanguage);
}

void TDvxRichEditorProofingToolBar::SetOptions(TDvxRichEditorProofingToolBarOptions options) {
  if (options == options_) return;
  options_ = options;
  UpdateOptions();
}

void TDvxRichEditorProofingToolBar::UpdateOptions() {
  // Each button shows only when its bit is set; e.g. options 5 (ptoSpellCheck | ptoSettings) shows
  // Spell check and Settings and hides Cancel and Language.
  FSpellCheck->setVisible((options_ & ptoSpellCheck) != 0);
  FCancel->setVisible((options_ & ptoSpellCancel) != 0);
  FSettings->setVisible((options_ & ptoSettings) != 0);
  FLanguage->setVisible((options_ & ptoLanguage) != 0);
}

void TDvxRichEditorProofingToolBar::DoSpellCheck() {
  // Both links must be set, though CheckDocument works on the engine's own linked editor, not on
  // this bar's.
  if (!RichEditor()) throw plat::Exception(std::string_view(kNoRichEditorControl));
  if (!SpellCheck()) throw plat::Exception(std::string_view(kNoSpellCheckEngine));
  SpellCheck()->CheckDocument();
}

void TDvxRichEditorProofingToolBar::DoCancel() {
  if (!RichEditor()) throw plat::Exception(std::string_view(kNoRichEditorControl));
  RichEditor()->ClearErrors();
}

void TDvxRichEditorProofingToolBar::DoSettings() {
  if (!SpellCheck()) throw plat::Exception(std::string_view(kNoSpellCheckEngine));
  // Modal dialog over the bar's window; exec returns only when the user closes it.
  TDvxSpellCheckConfigDialog dialog(window());
  dialog.SetSpellCheck(SpellCheck());
  dialog.exec();
}

void TDvxRichEditorProofingToolBar::DoLanguage() {
  if (!SpellCheck()) throw plat::Exception(std::string_view(kNoSpellCheckEngine));
  TDvxSpellCheckLanguageSelectDialog dialog(window());
  dialog.SetSpellCheck(SpellCheck());
  dialog.exec();
}

}  // namespace richedit
