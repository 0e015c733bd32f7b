#include "richedit/DvxRichEditorSpellCheck.h"

#include <QCoreApplication>
#include <QObject>

#include "platform/rtl/Exception.h"
#include "richedit/DvxRichEditorBase.h"

namespace richedit {

TDvxRichEditorSpellCheck::TDvxRichEditorSpellCheck() {
  SetLanguage("en_US");
  // Results come back on the thread that made the component: the UI thread.
  if (QCoreApplication::instance()) {
    uiContext_ = std::make_unique<QObject>();
    QObject* context = uiContext_.get();
    SetResultPoster([this, context] {
      QMetaObject::invokeMethod(context, [this] { DeliverResults(); }, Qt::QueuedConnection);
    });
  }
}

TDvxRichEditorSpellCheck::~TDvxRichEditorSpellCheck() {
  StopWorker();
  if (editor_) {
    editor_->FOnAutoCorrectWord = nullptr;
    editor_->RemoveFreeNotification(this);
  }
}

void TDvxRichEditorSpellCheck::SetRichEditor(TDvxRichEditorBase* editor) {
  if (editor_ && editor_ != editor) {
    editor_->FOnAutoCorrectWord = nullptr;
    if (editor_ != updating_) editor_->RemoveFreeNotification(this);
  }
  if (editor && editor != editor_) editor->AddFreeNotification(this);
  editor_ = editor;
  if (editor_)
    editor_->FOnAutoCorrectWord = [this](plat::UString& word, bool& error) { CheckCompletedWord(word, error); };
}

void TDvxRichEditorSpellCheck::EditorRemoved(TDvxRichEditorBase* editor) {
  if (editor == editor_) editor_ = nullptr;
  if (editor == updating_) updating_ = nullptr;
}

void TDvxRichEditorSpellCheck::CheckDocument() {
  if (!editor_) throw plat::Exception(std::string_view(kNoRichEditorAssigned));
  CancelAllRequests(kDocumentCheckGroup);
  BeginRequest(kDocumentCheckGroup);
  // Words come in document order: offsets are summed as the walk goes.
  int32_t index = 0, offset = 0;
  auto offsetOf = [&](const TREElement* e, int32_t charIndex) {
    for (; index < editor_->ElementCount() && editor_->ElementAt(index) != e; ++index)
      offset += TDvxRichEditorBase::OffsetCount(editor_->ElementAt(index));
    return offset + charIndex;
  };
  for (plat::UString word = editor_->CheckFirstWord(); !word.empty(); word = editor_->CheckNextWord()) {
    const TSelection& w = editor_->CheckWord();
    const int32_t start = offsetOf(w.FromElement, w.FromChar);
    const int32_t length = offsetOf(w.ToElement, w.ToChar) - start;
    AddValidationRequest(word, plat::wlcStartWithCapitalWords | plat::wlcCaseInsensitive, plat::TWordLocation::wlMiddle,
                         [this, start, length](const plat::TSpellCheckContext& c) { MarkResult(c, start, length); });
  }
  EndRequest();
}

void TDvxRichEditorSpellCheck::MarkResult(const plat::TSpellCheckContext& context, int32_t selStart, int32_t selLength) {
  if (!editor_ || context.Result == plat::TWordValidationResult::wvrValidated) return;
  // A mark is no edit of the text: it makes no undo step (one snapshot of
  // the document per misspelt word would make a long check quadratic). A
  // word that no longer lies in the document, which may have shrunk since
  // the check began, is dropped.
  editor_->MarkErrorAt(selStart, selLength);
}

void TDvxRichEditorSpellCheck::BeginDelivery() {
  // One layout after a run of marks, not one for each run they cut.
  updating_ = editor_;
  if (updating_) updating_->BeginUpdate();
}

void TDvxRichEditorSpellCheck::EndDelivery() {
  if (updating_) {
    updating_->EndUpdate();
    if (updating_ != editor_) updating_->RemoveFreeNotification(this);
  }
  updating_ = nullptr;
}

void TDvxRichEditorSpellCheck::CheckCompletedWord(plat::UString& word, bool& error) {
  switch (SpellCheckAction) {
    case TSpellCheckAction::spcNone:
      break;
    case TSpellCheckAction::spcMarkError:
      if (Validate(word, plat::TWordLocation::wlMiddle, plat::wlcCaseInsensitive | plat::wlcAllCapitalWords) !=
          plat::TWordValidationResult::wvrValidated)
        error = true;
      break;
    case TSpellCheckAction::spcAutoCorrect: {
      plat::UString suggestion = FirstSuggestion(word, true);
      if (!suggestion.empty() && suggestion != word) word = std::move(suggestion);
      break;
    }
  }
}

}  // namespace richedit
