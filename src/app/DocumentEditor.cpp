#include "app/DocumentEditor.h"

#include <QWidget>

#include "platform/graphics/AlphaColor.h"

namespace app {

namespace {

// Until the editor widget is part of the program, the tab holds an empty
// surface that keeps the settings the window hands to the editor.
class TPlaceholderEditor : public TDocumentEditor {
 public:
  explicit TPlaceholderEditor(QWidget* parent) : widget_(new QWidget(parent)) {
    widget_->setObjectName("RichEditor1");
  }
  QWidget* Widget() override { return widget_; }
  void SetFontColor(uint32_t color) override { color_ = color; }
  uint32_t FontColor() const override { return color_; }

 private:
  QWidget* widget_;
  uint32_t color_ = plat::TAlphaColors::Black;
};

}  // namespace

std::unique_ptr<TDocumentEditor> CreateDocumentEditor(QWidget* parent) {
  return std::make_unique<TPlaceholderEditor>(parent);
}

}  // namespace app
