// RTF import into an editor, one character per byte, then the document
// laid out and written back as RTF.
// fuzz-seeds: tests/data/richedit

#include "FuzzInput.h"
#include "platform/rtl/Exception.h"
#include "richedit/DvxRichEditorBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  richedit::TDvxRichEditorBase editor;
  try {
    editor.InsertAsRTF(plat::FromLatin1(fuzz::Chars(data, size)));
    editor.ContentAsRTF();
  } catch (const plat::Exception&) {
  }
  return 0;
}
