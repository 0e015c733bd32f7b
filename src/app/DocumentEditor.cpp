/*
 * Implements TDocumentEditor by wrapping a rich-editor widget created as a child of the given
 * parent. Every call forwards to the widget's Editor(), and CreateDocumentEditor is the only way
 * to get one, so callers see the interface alone.
 */
#include "app/DocumentEditor.h"

#include "richedit/DvxRichEditor.h"
#include "richedit/RichEditorWidget.h"

namespace app {

namespace {

class TRichEditorOnTab : public TDocumentEditor {
 public:
  // The parent widget deletes the widget, so the wrapper must not be used after its parent is
  // destroyed.
  explicit TRichEditorOnTab(QWidget* parent) : widget_(new richedit::TRichEditorWidget(parent)) {
    widget_->setObjectName("RichEditor1");
  }
  QWidget* Widget() override { return widget_; }
  richedit::TRichEditorWidget& Control() override { return *widget_; }
  void SetFontColor(uint32_t color) override { widget_->Editor().FontColor = color; }
  uint32_t FontColor() const override { return widget_->Editor().FontColor; }
  void InsertPicture(const plat::TBitmap& picture, int32_t width, int32_t height) override {
    widget_->Editor().InsertImage(picture, width, height);
  }
  void AddText(std::u16string_view text) override { widget_->Editor().AddText(text); }

 private:
  richedit::TRichEditorWidget* widget_;  // owned by its parent
};

}  // namespace

std::unique_ptr<TDocumentEditor> CreateDocumentEditor(QWidget* parent) {
  return std::make_unique<TRichEditorOnTab>(parent);
}

}  // namespace app
