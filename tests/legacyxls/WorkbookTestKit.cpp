/*
 * Builds small BIFF8 workbook streams by hand and runs them, and files from disk, through
 * TLegacyXlsFile. The globals hold WINDOW1 and one BOUNDSHEET per name, followed by one minimal
 * sheet per name. A stream is wrapped by WrapWorkbook, loaded after Connect and saved with
 * SaveAsXls. Its "Workbook" stream is then taken out for RecordsOf and GlobalsIds to split, and
 * XlrdOfSaved hands a saved container to xlrd.
 */
#include "WorkbookTestKit.h"

#include <gtest/gtest.h>

#include "Ole2TestKit.h"
#include "SheetTestKit.h"
#include "legacyxls/XlsMessages.h"
#include "platform/rtl/Stream.h"

namespace legacyxls::kit {

// Body: a 4-byte sheet position left at 0, flags at 4, one length byte, the 1 that marks 16-bit
// characters, then the name in UTF-16 little-endian.
plat::TBytes BoundSheet(const std::u16string& name, uint16_t flags) {
  plat::TBytes b(6, 0);
  SetWord(b, 4, flags);
  b.push_back(static_cast<uint8_t>(name.size()));
  b.push_back(1);
  for (char16_t c : name) {
    b.push_back(static_cast<uint8_t>(c & 0xFF));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  return Rec(0x0085, b);
}

plat::TBytes Window1(uint16_t Active) {
  plat::TBytes b(18, 0);
  SetWord(b, 4, 1000);
  SetWord(b, 6, 1000);
  SetWord(b, 8, 0x38);
  SetWord(b, 10, Active);
  SetWord(b, 14, 1);
  SetWord(b, 16, 600);
  return Rec(0x003D, b);
}

plat::TBytes SmallSheet(bool selected, const plat::TBytes& extra) {
  plat::TBytes w2(18, 0);
  // An unselected sheet has bits 0x0600 cleared, so 0x06B6 becomes 0x00B6.
  SetWord(w2, 0, static_cast<uint16_t>(0x06B6 & (selected ? 0xFFFF : ~0x0600)));
  return Cat({Rec(0x0809, BofBody(0x0010)), extra, Rec(0x023E, w2), Rec(0x000A, {})});
}

plat::TBytes SmallGlobals(const std::vector<std::u16string>& names, const plat::TBytes& before,
                          const plat::TBytes& after) {
  plat::TBytes out = Cat({Rec(0x0809, BofBody(0x0005)), before, Window1()});
  for (const auto& n : names) {
    const plat::TBytes b = BoundSheet(n);
    out.insert(out.end(), b.begin(), b.end());
  }
  return Cat({out, after, Rec(0x000A, {})});
}

plat::TBytes SmallBook(const std::vector<std::u16string>& names, const plat::TBytes& before,
                       const plat::TBytes& after) {
  plat::TBytes out = SmallGlobals(names, before, after);
  // Only the first sheet is selected.
  for (size_t i = 0; i < names.size(); ++i) {
    const plat::TBytes s = SmallSheet(i == 0);
    out.insert(out.end(), s.begin(), s.end());
  }
  return out;
}

std::unique_ptr<TLegacyXlsFile> OpenStream(const plat::TBytes& stream) {
  auto file = std::make_unique<TLegacyXlsFile>(nullptr);
  file->Connect();
  plat::TMemoryStream in(WrapWorkbook(stream));
  file->LoadFromStream(in);
  return file;
}

plat::TBytes SaveContainer(TLegacyXlsFile& file) {
  plat::TMemoryStream out;
  file.SaveAsXls(out);
  return out.Bytes();
}

plat::TBytes SavedStream(TLegacyXlsFile& file) { return OurStream(SaveContainer(file), u"Workbook"); }

std::unique_ptr<TLegacyXlsFile> NewFileObject(int32_t sheets) {
  auto f = std::make_unique<TLegacyXlsFile>(nullptr);
  f->Connect();
  f->NewFile(sheets);
  return f;
}

std::unique_ptr<TLegacyXlsFile> OpenFileObject(const std::string& rel) {
  auto f = std::make_unique<TLegacyXlsFile>(nullptr);
  f->Connect();
  f->OpenFile(plat::FromUtf8((std::filesystem::path(DVX_TEST_DATA_DIR) / rel).string()));
  return f;
}

// Ownership passes only when the cast succeeds; otherwise the test fails and Book frees the object
// on return.
std::unique_ptr<TLegacyXlsFile> FileObject(std::unique_ptr<TSpreadsheet> Book) {
  auto* file = dynamic_cast<TLegacyXlsFile*>(Book.get());
  EXPECT_NE(file, nullptr);
  if (!file) return nullptr;
  Book.release();
  return std::unique_ptr<TLegacyXlsFile>(file);
}

std::string XlrdOfSaved(TLegacyXlsFile& file, const std::string& Body) {
  Scratch scratch;
  WriteBytes(scratch / "saved.xls", SaveContainer(file));
  std::string out;
  // Body is Python run after the workbook is opened as b. The saved file sits in a scratch folder
  // that is removed when this returns.
  EXPECT_EQ(RunCommand(DVX_TEST_PYTHON " -c \"import sys, xlrd\n"
                       "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n" +
                           Body + "\" " + Quoted(scratch / "saved.xls"),
                       out),
            0)
      << out;
  return out;
}

std::vector<StreamRecord> RecordsOf(const plat::TBytes& stream) {
  std::vector<StreamRecord> out;
  for (size_t at = 0; at + 4 <= stream.size();) {
    const uint16_t id = GetWord(stream, at), size = GetWord(stream, at + 2);
    if (id == 0 && size == 0) break;
    // A record whose size runs past the stream keeps only the bytes present, and at moves past the
    // end, which ends the loop.
    const size_t end = std::min(stream.size(), at + 4 + size);
    out.push_back({id, at, plat::TBytes(stream.begin() + static_cast<long>(at + 4), stream.begin() + static_cast<long>(end))});
    at += 4 + size;
  }
  return out;
}

// Ids from the start through the first EOF, that EOF included.
std::vector<uint16_t> GlobalsIds(const plat::TBytes& stream) {
  std::vector<uint16_t> ids;
  for (const StreamRecord& r : RecordsOf(stream)) {
    ids.push_back(r.Id);
    if (r.Id == 0x000A) break;
  }
  return ids;
}

}  // namespace legacyxls::kit
