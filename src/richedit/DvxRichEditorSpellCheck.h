#pragma once
// Spell checking of an editor's document: a whole-document check whose
// results mark misspelt words, and a hook that checks or corrects each word
// as the user completes it.
#include <memory>

#include "platform/spell/SpellCheck.h"
#include "richedit/DvxRichEditorBase.h"

class QObject;

namespace richedit {

class TDvxRichEditorBase;

enum class TSpellCheckAction { spcNone, spcMarkError, spcAutoCorrect };

inline constexpr const char* kNoRichEditorAssigned = "No rich editor assigned.";
// The request group of document checks.
inline constexpr const char* kDocumentCheckGroup = "1";

class TDvxRichEditorSpellCheck : public plat::TSpellCheck, public IEditorFreeNotification {
 public:
  TDvxRichEditorSpellCheck();
  ~TDvxRichEditorSpellCheck() override;

  TDvxRichEditorBase* RichEditor() const { return editor_; }
  // Links an editor (or none) and installs the word hook in it.
  void SetRichEditor(TDvxRichEditorBase* editor);
  TSpellCheckAction SpellCheckAction = TSpellCheckAction::spcNone;

  // Queues every word of the document; misspelt ones are marked as their
  // results arrive. A check still running is dropped.
  void CheckDocument();

 protected:
  void BeginDelivery() override;
  void EndDelivery() override;
  void EditorRemoved(TDvxRichEditorBase* editor) override;

 private:
  void MarkResult(const plat::TSpellCheckContext& context, int32_t selStart, int32_t selLength);
  void CheckCompletedWord(plat::UString& word, bool& error);

  TDvxRichEditorBase* editor_ = nullptr;
  TDvxRichEditorBase* updating_ = nullptr;
  std::unique_ptr<QObject> uiContext_;
};

}  // namespace richedit
