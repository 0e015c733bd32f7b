// BIFF8 formula bytes (expression and extra data) read into tokens, then
// written as text and as bytes again.
// Input: an options byte (bit 0 relative 3-D references, bit 1 tTbl of an
// object link, bit 2 recovery mode, bit 3 3-D references of this workbook
// read as 2-D, bits 4-6 the formula kind written, bit 7 an unreadable
// formula kept as a cell's), the expression's size as 16 bits, then the
// bytes.

#include "FuzzFormulaBook.h"
#include "FuzzInput.h"
#include "engine/core/FormulaValue.h"
#include "engine/formulas/Biff8FormulaReader.h"
#include "engine/formulas/Biff8FormulaWriter.h"
#include "engine/formulas/TokensToText.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const uint8_t options = input.Take<uint8_t>();
  const int32_t length = input.Take<uint16_t>();
  const plat::TBytes bytes = input.RestBytes();
  fuzz::FormulaBook book;
  book.Model.Recovery = (options & 4) != 0;
  try {
    dzv::TFormulaConvertBiff8ToInternal reader;
    reader.Cache = &book.Book.Cache;
    reader.RelativeRefs = (options & 1) != 0;
    reader.TableAsObject = (options & 2) != 0;
    if (options & 8) reader.SetReferences(&book.Model);
    const dzv::TSingleFormulaValue kept = dzv::TSingleFormulaValue::FromNumber(1);
    if (options & 0x80) reader.KeepUnreadableAs = &kept;
    auto tokens = reader.Convert(&book.Model, 0, 0, bytes, 0, std::min<int32_t>(length, bytes.size()));
    dzv::GetFormulaTextEx(*tokens, 5, 5, 1, false, -1, &book.Model, &book.Model);
    dzv::GetFormulaTextEx(*tokens, 5, 5, 0, true, 255, &book.Model, &book.Model);
    plat::TBytes written;
    int32_t written_length = 0;
    dzv::EncodeTokensToBiff8(&book.Model, *tokens, (options >> 4) % 5, written, written_length);
  } catch (const plat::Exception&) {
  }
  return 0;
}
