// Formula bytes of the older workbook forms converted to BIFF8 and read as
// tokens; the same bytes as BIFF8 converted to the handheld form.
// Input: an options byte (bits 0-1 the version 2..5, bit 2 the formula of a
// defined name, bit 3 with a per-document extern list, bit 4 the code page
// 1251 in place of 1252), the token size as 16 bits, then the bytes.

#include "FuzzFormulaBook.h"
#include "FuzzInput.h"
#include "engine/biff8/Biff5FormulaConverter.h"
#include "engine/biff8/ExternSheetList.h"
#include "engine/biff8/References.h"
#include "engine/formulas/Biff8FormulaReader.h"
#include "platform/rtl/Exception.h"

namespace {

class SheetOwner final : public dzv::IReferencesOwner {
 public:
  int32_t GetSheetCount() override { return 3; }
  plat::UString GetSheetName(int32_t sheet) override { return u"Sheet" + plat::UString(1, u'1' + sheet); }
  dzv::IFormulaNameList* GetDefinedNames() override { return nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const uint8_t options = input.Take<uint8_t>();
  const int32_t length = input.Take<uint16_t>();
  const plat::TBytes bytes = input.RestBytes();
  const int32_t tokenEnd = std::min<int32_t>(length, static_cast<int32_t>(bytes.size()));
  dzv::TExternSheetInFileList inFile;
  inFile.Add(std::make_unique<dzv::TExternSheetInFileEntry>(u"\x01prices.xls"));
  inFile.Add(std::make_unique<dzv::TExternSheetInFileEntry>(plat::UString(1, u'\x02')));
  dzv::TExternSheetList list;
  fuzz::FormulaBook book;
  try {
    dzv::TBiff5FormulaConverter converter;
    converter.ConvertLegacy(bytes, 0, (options & 4) != 0, 2 + (options & 3),
                            dzv::TDzvEncoding((options & 16) ? 1251 : 1252, false), 1,
                            (options & 8) ? &inFile : nullptr, &list, tokenEnd);
    plat::TBytes out(static_cast<size_t>(converter.TotalSize()));
    converter.WriteTo(out, 0);
    dzv::TFormulaConvertBiff8ToInternal reader;
    reader.Cache = &book.Book.Cache;
    reader.Convert(&book.Model, 0, 0, out, 0, converter.TotalSize() - converter.ExtraDataSize());
  } catch (const plat::Exception&) {
  }
  SheetOwner owner;
  dzv::TReferences refs(&owner);
  refs.GetLocalExternSheetRange(3, 0, 1);
  refs.GetExternalExternSheet(u"other.xls", u"A", u"A");
  dzv::TBiff5FormulaConverter handheld;
  if (!handheld.ConvertToPxl(bytes, 0, refs, owner)) {
    plat::TBytes out(static_cast<size_t>(handheld.TotalSize()));
    handheld.WriteTo(out, 0);
  }
  return 0;
}
