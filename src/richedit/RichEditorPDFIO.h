#pragma once
// PDF export of an editor's document: the element list becomes one string of
// the PDF library's markup, which the library lays out and pages itself.
// Pictures go into a bitmap container made for the export, named "0", "1",
// ... in document order.
#include <memory>

#include "pdf/PDFIO.h"
#include "richedit/DvxRichEditorBase.h"

namespace pdf {
class TDvxBitmapContainer;
}

namespace richedit {

class TDvxRichEditorPDFIOOptions : public pdf::TDvxPDFIOOptions {};

// The markup of a whole document. With exportImages, every picture gets a
// copy in container (when one is given) under the number of items before it.
UString DocumentAsPDFMarkup(const TDvxRichEditorBase& editor, bool exportImages,
                            pdf::TDvxBitmapContainer* container = nullptr, int32_t* pictureCount = nullptr);
// Text for the markup: & < > as entities.
UString EscapePDFMarkupText(UStringView text);
// A link address for an href: & as "&amp;"; " < > and space percent-encoded.
UString EscapePDFMarkupURL(UStringView url);

class TDvxCustomRichEditorPDFIO : public pdf::TDvxCustomPDFIO, public IEditorFreeNotification {
 public:
  TDvxCustomRichEditorPDFIO();
  ~TDvxCustomRichEditorPDFIO() override;

  TDvxRichEditorPDFIOOptions& Options() { return static_cast<TDvxRichEditorPDFIOOptions&>(TDvxCustomPDFIO::Options()); }

 protected:
  void DoExport(pdf::TDvxPDFLib& ALib, pdf::TDvxExportObject AExportObject, const plat::TRectF& ARect) override;
  void EditorRemoved(TDvxRichEditorBase* editor) override;
  void SetEditor(TDvxRichEditorBase* editor);
  TDvxRichEditorBase* editor_ = nullptr;

 private:
  void DrawDocument(pdf::TDvxPDFLib& ALib, const TDvxRichEditorBase& editor);
};

class TDvxRichEditorPDFIO : public TDvxCustomRichEditorPDFIO {
 public:
  TDvxRichEditorPDFIO() = default;
  explicit TDvxRichEditorPDFIO(TDvxRichEditorBase* editor) { SetEditor(editor); }
  TDvxRichEditorBase* RichEditor() const { return editor_; }
  void SetRichEditor(TDvxRichEditorBase* editor) { SetEditor(editor); }
};

inline constexpr char16_t kRichEditorNotAssigned[] = u"RichEditor Not Assigned";

}  // namespace richedit
