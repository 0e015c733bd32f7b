// A "TextR" stream as the LAN tab receives it: cut where the document's
// records end, the document loaded into an editor, the rest read as the
// memo's lines.

#include "FuzzInput.h"
#include "app/LanShare.h"
#include "platform/rtl/Exception.h"
#include "richedit/DvxRichEditorBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const app::TDocumentAndText parts = app::SplitDocumentStream(fuzz::Bytes(data, size));
  richedit::TDvxRichEditorBase editor;
  plat::TMemoryStream document(parts.Document);
  try {
    editor.LoadFromStream(document);
  } catch (const plat::Exception&) {
  }
  (void)app::MemoLinesText(parts.Text);
  return 0;
}
