// The editor's native stream (.rte), then the document written back.

#include "FuzzInput.h"
#include "platform/rtl/Exception.h"
#include "richedit/DvxRichEditorBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  richedit::TDvxRichEditorBase editor;
  plat::TMemoryStream stream(fuzz::Bytes(data, size));
  try {
    editor.LoadFromStream(stream);
  } catch (const plat::Exception&) {
  }
  plat::TMemoryStream out;
  editor.SaveToStream(out);
  return 0;
}
