// Formula texts through the text parser, then written back as text (A1,
// R1C1, xlsx) and as BIFF8 bytes, which are read again.
// Input: an options byte (bit 0 loading as from a file, bit 1 R1C1, bit 2
// relative forms, bit 3 xls limits), then the formula as UTF-8.

#include "FuzzFormulaBook.h"
#include "FuzzInput.h"
#include "engine/core/DzvConsts.h"
#include "engine/formulas/Biff8FormulaReader.h"
#include "engine/formulas/Biff8FormulaWriter.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/TokensToText.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const uint8_t options = input.Take<uint8_t>();
  fuzz::FormulaBook book;
  book.Book.ReferenceStyle = options & 2 ? 1 : 0;
  dzv::SetFileFormatMode(options & 8 ? 1 : 0);
  try {
    dzv::TFormulaConvertTextToInternal parser(&book.Book, input.RestUtf8(), 1);
    dzv::TPendingStructRefList pending;
    if (options & 1) parser.SetPendingStructRefs(&pending);
    if (options & 4) {
      parser.RelativeForms = true;
      parser.SetBaseCell(3, 3);
    }
    parser.Parse();
    for (const dzv::TPendingStructRef& p : pending) p.Token->ResolvePending(&book.Book, p);
    auto tokens = parser.TakeParsedTokens();
    dzv::GetFormulaTextEx(*tokens, 2, 2, book.Book.ReferenceStyle, false, -1, &book.Model, &book.Model);
    dzv::GetFormulaTextEx(*tokens, 2, 2, 0, true, 255, &book.Model, &book.Model);
    plat::TBytes bytes;
    int32_t length = 0;
    dzv::EncodeTokensToBiff8(&book.Model, *tokens, 0, bytes, length);
    dzv::TFormulaConvertBiff8ToInternal reader;
    reader.Cache = &book.Book.Cache;
    reader.RelativeRefs = (options & 4) != 0;
    auto read = reader.Convert(&book.Model, 2, 2, bytes, 0, length);
    dzv::GetFormulaTextEx(*read, 2, 2, 0, false, -1, &book.Model, &book.Model);
  } catch (const plat::Exception&) {
  }
  dzv::SetFileFormatMode(0);
  return 0;
}
