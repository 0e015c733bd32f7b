// The workbook's names and external references as the BIFF8 reader files
// them: SUPBOOK, EXTERNNAME, EXTERNSHEET (with CONTINUE), NAME and NAMECMT
// bodies; then every entry and name shown as formula text, the names looked
// up, and both written with their sizes checked.
// Input: records of a 16-bit id, a 16-bit length and that many bytes.

#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "FuzzRecordWriter.h"
#include "engine/biff8/NameRecordList.h"
#include "engine/biff8/References.h"
#include "engine/biff8/SeriesAndViewRecords.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/SaveData.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokenManipulator.h"
#include "engine/formulas/TokensToText.h"
#include "platform/rtl/Exception.h"

namespace {

// Stands in for a workbook with three sheets, Sheet1 to Sheet3. The one object owns the references
// and the name list and also answers as formula globals, so names filed in NameList and references
// in Refs can be resolved against each other when turned into text. Recovery mode is always on,
// and no user-defined function is ever found.
class TBook final : public dzv::IReferencesOwner, public dzv::INameListOwner, public dzv::IFormulaGlobals {
 public:
  dzv::TReferences Refs{this};
  dzv::TNameRecordList NameList{this};
  int32_t GetSheetCount() override { return 3; }
  plat::UString GetSheetName(int32_t sheet) override { return u"Sheet" + plat::IntToStr(sheet + 1); }
  dzv::IFormulaNameList* GetDefinedNames() override { return &NameList; }
  dzv::IAdjustReferences* GetReferences() override { return &Refs; }
  void MarkReferencedNames(dzv::TCoreDeletedRanges&, int32_t, int32_t) override {}
  bool RecoveryMode() override { return true; }
  dzv::IFormulaReferences& References() override { return Refs; }
  dzv::IFormulaNameList& Names() override { return NameList; }
  bool FindUserDefinedFunction(const plat::UString&, plat::UString&) override { return false; }
};

// Swallows only plat::Exception, so a record or check the engine refuses does not stop the ones
// after it; any other exception, and the std::abort checks, still end the run.
template <typename F>
void Try(F&& f) {
  try {
    f();
  } catch (const plat::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBook book;
  dzv::TFunctionCache cache;
  size_t p = 0;
  std::unique_ptr<dzv::TxBaseRecord> externSheet;
  // Each record needs its 4-byte header. A length past the end is clipped to what is left: with
  // size 10, p = 0 and a declared length of 100, the body takes 6 bytes and the loop ends. One to
  // three trailing bytes are dropped.
  while (p + 4 <= size) {
    const uint16_t id = dzv::BytesToUInt16(data + p);
    const size_t length = std::min<size_t>(dzv::BytesToUInt16(data + p + 2), size - p - 4);
    plat::TBytes body = fuzz::Bytes(data + p + 4, length);
    p += 4 + length;
    Try([&] {
      switch (id) {
        // SUPBOOK, EXTERNNAME (both ids), EXTERNSHEET, NAME and NAMECMT are filed in the order
        // they arrive; every other id is skipped.
        case 0x01AE: book.Refs.AddSupBook(std::make_unique<dzv::TSupBookRecord>(id, std::move(body))); break;
        case 0x0023:
        case 0x0223: book.Refs.AddExternName(std::make_unique<dzv::TExternNameRecord>(id, std::move(body))); break;
        case 0x0017: book.Refs.LoadExternSheet(dzv::TxBaseRecord(id, std::move(body))); break;
        case 0x0018: book.NameList.Add(dzv::TNameRecord::LoadFromBiff8(&book.NameList, id, body, cache)); break;
        case 0x0894: book.NameList.AddComment(dzv::TNameCmtRecord::Create(body).get()); break;
        default: break;
      }
    });
  }

  for (int32_t i = 0; i < book.Refs.ExternSheetCount(); ++i) {
    Try([&] { (void)book.Refs.GetSheetReferenceText(i, false, false, false); });
    Try([&] { (void)book.Refs.GetSheetReferenceText(i, true, false, true); });
    Try([&] { (void)book.Refs.GetBookPrefix(i, true); });
  }
  for (int32_t i = 0; i < book.NameList.Count(); ++i) {
    dzv::TNameRecord* name = book.NameList[i];
    Try([&] { (void)dzv::GetFormulaTextEx(*name->Formula, 0, 0, 0, false, -1, &book, nullptr); });
    // A name that was added must be found again under its own sheet index and name.
    if (book.NameList.GetNameIndex(name->SheetIndex, name->GetName()) < 0) std::abort();
  }

  dzv::TSaveData saveData;
  // The save data points the writers below at the name list read above.
  saveData.FormulaNames = &book.NameList;
  fuzz::TCountingWriter refsOut;
  Try([&] {
    const int64_t expected = book.Refs.TotalSize();
    book.Refs.SaveToStream(refsOut, &saveData);
    // Each writer must emit exactly the bytes its TotalSize announced, and that size is measured
    // before writing.
    if (refsOut.Written != expected) std::abort();
  });
  for (int32_t i = 0; i < book.NameList.Count(); ++i) {
    Try([&] {
      fuzz::TCountingWriter out;
      dzv::TNameRecord* name = book.NameList[i];
      const int64_t expected = name->TotalSize();
      name->SaveToStream(out, &saveData, 0);
      if (out.Written != expected) std::abort();
    });
  }
  // Sheets are removed only when at least one name was read.
  if (book.NameList.Count() > 0) Try([&] { book.NameList.DeleteSheets(0, 1); });
  return 0;
}
