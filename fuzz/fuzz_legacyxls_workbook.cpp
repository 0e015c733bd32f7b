// The older engine's whole workbook through the file object: a compound
// file (or, when the bytes are none, a container holding them as its
// "Workbook" stream) loaded from a stream; the sheet list read as the sheet
// chooser reads it (names, visibility, code names, kinds); the API's
// families read (formats and fonts, names, every sheet's text, settings,
// merged cells, pictures, comments and hyperlinks); then saved into a
// stream and the saved file loaded again, which must load with the same
// sheet count. The same bytes are also pasted, as a workbook stream, into a new
// workbook, which is then saved.
// fuzz-seeds: tests/data/legacyxls
// fuzz-seeds: tests/data/biff8
// fuzz-seeds: tests/data/names
// fuzz-seeds: tests/data/drawingrecords

#include <cstdlib>
#include <cstring>

#include "FuzzInput.h"
#include "legacyxls/LegacyXlsFile.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsSheet.h"
#include "legacyxls/XlsWorkbook.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace fuzz_legacyxls_workbook {

using namespace legacyxls;

// The bytes as they stand when they begin like a compound file, else put
// into the empty workbook's container as its "Workbook" stream.
plat::TBytes Container(const plat::TBytes& bytes) {
  static const uint8_t magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), magic, 8) == 0) return bytes;
  const std::span<const uint8_t> empty = EmptyWorkbook();
  plat::TMemoryStream in(plat::TBytes(empty.begin(), empty.end()));
  TOle2File file(in);
  file.SelectStream(u"Workbook");
  plat::TMemoryStream out;
  file.PrepareForWrite(out, u"Workbook", {});
  if (!bytes.empty()) file.WriteMem(bytes.data(), static_cast<int64_t>(bytes.size()));
  file.FinishWrite();
  return out.Bytes();
}

void ListSheets(TLegacyXlsFile& f) {
  for (int32_t i = 1; i <= f.SheetCount(); ++i) {
    f.SetActiveSheet(i);
    (void)f.GetActiveSheetName();
    (void)f.GetActiveSheetVisible();
    if (i <= f.GetTWorkbook().Sheets().Count()) {
      (void)f.GetActiveSheetCodeName();
      (void)f.IsWorksheet(i);
    }
  }
}

// Each read may refuse what the file holds with its message.
template <class F>
void Try(F f) {
  try {
    f();
  } catch (const plat::Exception&) {
  }
}

void ReadFamilies(TLegacyXlsFile& f) {
  for (int32_t i = -1; i <= f.FormatListCount(); ++i) Try([&] { (void)f.GetFormatList(i); });
  for (int32_t i = 0; i <= f.FontListCount(); ++i) Try([&] { (void)f.GetFontList(i); });
  Try([&] { (void)f.GetUsedPaletteColors(); });
  for (int32_t i = 1; i <= f.GetExcelNameCount(); ++i)
    Try([&] {
      (void)f.GetRangeName(i);
      (void)f.GetRangeR1(i);
      (void)f.GetRangeC2(i);
      (void)f.GetRangeSheet(i);
    });
  for (int32_t sheet = 1; sheet <= f.GetTWorkbook().Sheets().Count(); ++sheet) {
    f.SetActiveSheet(sheet);
    Try([&] {
      plat::TMemoryStream text;
      f.SaveAsText(u"", &text, u',');
    });
    Try([&] {
      (void)f.GetPageHeader();
      (void)f.GetMargins();
      (void)f.GetSheetZoom();
      (void)f.GetPrintScale();
      int32_t r = 0, c = 0;
      f.GetFrozenPanes(r, c);
      (void)f.GetAutoFilterRange();
    });
    Try([&] {
      for (int32_t i = 0; i < f.CellMergedListCount() && i < 64; ++i) (void)f.GetCellMergedList(i);
    });
    Try([&] {
      f.BeginSheet();
      for (int32_t i = 0; i < f.GetPicturesCount(0) && i < 16; ++i) {
        plat::TMemoryStream picture;
        TXlsImgTypes type = TXlsImgTypes::xli_Unknown;
        TClientAnchor anchor;
        f.GetPicture(0, i, &picture, type, anchor);
        (void)f.GetPicturesCount(anchor.Row1);
      }
    });
    Try([&] {
      for (int32_t row = 1; row <= 64; ++row)
        for (int32_t k = 0; k < f.GetCommentsCount(row); ++k) (void)f.GetCommentText(row, k);
    });
    Try([&] {
      for (int32_t i = 1; i <= f.HyperLinkCount() && i <= 16; ++i) {
        (void)f.GetHyperLink(i);
        (void)f.GetHyperLinkCellRange(i);
      }
    });
  }
}

}  // namespace fuzz_legacyxls_workbook

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzz_legacyxls_workbook;
  plat::TBytes saved;
  int32_t sheets = 0;
  bool loaded = false;
  {
    TLegacyXlsFile f(nullptr);
    f.Connect();
    try {
      plat::TMemoryStream in(Container(fuzz::Bytes(data, size)));
      f.LoadFromStream(in);
      loaded = true;
      ListSheets(f);
      sheets = f.SheetCount();
      ReadFamilies(f);
      plat::TMemoryStream out;
      f.SaveAsXls(out);
      saved = out.Bytes();
    } catch (const plat::Exception&) {
      // A failed load leaves the object empty.
      if (!loaded && (f.SheetCount() != 0 || f.GetActiveSheet() != 0 || f.GetTWorkbook().Sheets().Count() != 0))
        std::abort();
    }
    f.Disconnect();
  }
  {
    TLegacyXlsFile target(nullptr);
    target.Connect();
    target.NewFile(1);
    target.SetActiveSheet(1);
    try {
      plat::TMemoryStream in(Container(fuzz::Bytes(data, size)));
      target.PasteFromXlsClipboardFormat(2, 3, in);
      plat::TMemoryStream out;
      target.SaveAsXls(out);
    } catch (const plat::Exception&) {
    }
    target.Disconnect();
  }
  if (saved.empty()) return 0;
  // What was saved loads again with the same sheets: a file the engine
  // wrote and cannot read back is a fault.
  TLegacyXlsFile again(nullptr);
  again.Connect();
  try {
    plat::TMemoryStream in(saved);
    again.LoadFromStream(in);
  } catch (const plat::Exception&) {
    std::abort();
  }
  if (again.SheetCount() != sheets) std::abort();
  ListSheets(again);
  return 0;
}
