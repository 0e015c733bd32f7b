#pragma once
// The rich-text editor `RichEditor1` of the documents tab, as the main window
// uses it: the editor widget, reached through this one seam so the window's
// header needs nothing of the editor.

#include <cstdint>
#include <memory>
#include <string_view>

class QWidget;

namespace plat {
class TBitmap;
}

namespace richedit {
class TRichEditorWidget;
}

namespace app {

class TDocumentEditor {
 public:
  virtual ~TDocumentEditor() = default;
  virtual QWidget* Widget() = 0;
  virtual richedit::TRichEditorWidget& Control() = 0;
  // The default font colour of new text (32-bit ARGB).
  virtual void SetFontColor(uint32_t color) = 0;
  virtual uint32_t FontColor() const = 0;
  // A picture at the caret, shown width x height.
  virtual void InsertPicture(const plat::TBitmap& picture, int32_t width, int32_t height) = 0;
  // Text added after the document's content.
  virtual void AddText(std::u16string_view text) = 0;
};

// The editor; its widget, named "RichEditor1", is a child of parent.
std::unique_ptr<TDocumentEditor> CreateDocumentEditor(QWidget* parent);

}  // namespace app
