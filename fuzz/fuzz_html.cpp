// HTML bytes decoded as a page is (byte-order mark, UTF-8, else
// Windows-1252), read into an editor with the pictures of the working
// folder allowed, then written back as HTML without picture files.
// fuzz-seeds: tests/data/richedit/html

#include "FuzzInput.h"
#include "platform/rtl/Exception.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/RichEditorIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  richedit::TDvxRichEditorBase editor;
  try {
    editor.InsertHTMLText(richedit::DecodeHTMLBytes(fuzz::Chars(data, size)), nullptr, ".");
    editor.HTMLImages = richedit::THTMLImageGeneration::igReference;
    editor.ContentAsHTML(u"");
  } catch (const plat::Exception&) {
  }
  return 0;
}
