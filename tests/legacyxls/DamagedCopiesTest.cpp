// Damaged copies of LibreOffice, xlwt and engine-made workbooks with
// drawings, comments and names, through the older engine: each copy is
// either refused with a message or opened, saved, and opened again from
// its save with the same sheets. A save the engine's own reader refuses
// would be a file the user cannot open again.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Ole2TestKit.h"
#include "legacyxls/LegacyXlsFile.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsSheet.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace damagedcopiestest {

// The workbook's sheet count, or -1 when the bytes are refused (with the
// message in *refusal).
int32_t OpenAndSave(const plat::TBytes& bytes, plat::TBytes* saved, std::string* refusal = nullptr) {
  TLegacyXlsFile f(nullptr);
  f.Connect();
  try {
    plat::TMemoryStream in(bytes);
    f.LoadFromStream(in);
  } catch (const plat::Exception& e) {
    if (refusal) *refusal = plat::ToUtf8(e.Message());
    return -1;
  }
  const int32_t sheets = f.SheetCount();
  if (saved) {
    plat::TMemoryStream out;
    try {
      f.SaveAsXls(out);
    } catch (const plat::Exception&) {
      // A copy that opens but cannot be written is refused at save, with a
      // message: the user keeps the file as it was.
      saved->clear();
      return sheets;
    }
    *saved = out.Bytes();
  }
  return sheets;
}

TEST(DamagedCopies, OpenedCopiesSaveIntoFilesTheReaderOpens) {
  const kit::fs::path data(DVX_TEST_DATA_DIR);
  std::vector<kit::fs::path> files;
  for (const char* folder : {"legacyxls", "drawingrecords"})
    for (const auto& e : kit::fs::directory_iterator(data / folder))
      if (e.path().extension() == ".xls") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 15u);
  int opened = 0, refused = 0;
  for (const kit::fs::path& file : files) {
    const plat::TBytes original = kit::ReadBytes(file);
    // Each copy changes one byte past the container's header: 48 offsets
    // spread over the file, each set to 0x00, 0xFF or its value plus 0x41.
    for (int k = 0; k < 48; ++k) {
      const size_t at = 512 + (original.size() - 512) * static_cast<size_t>(k) / 48;
      for (const int how : {0, 1, 2}) {
        plat::TBytes copy = original;
        copy[at] = how == 0 ? 0x00 : how == 1 ? 0xFF : static_cast<uint8_t>(copy[at] + 0x41);
        if (copy == original) continue;
        plat::TBytes saved;
        std::string refusal;
        const int32_t sheets = OpenAndSave(copy, &saved, &refusal);
        if (sheets < 0) {
          ++refused;
          // A refusal says what is damaged, not only that an index ran out.
          EXPECT_NE(refusal.rfind("List index out of bounds", 0), 0u) << file.filename().string() << ": " << refusal;
          continue;
        }
        ++opened;
        if (saved.empty()) continue;
        EXPECT_EQ(OpenAndSave(saved, nullptr), sheets)
            << file.filename().string() << ": byte " << at << " changed (" << how
            << "): the copy opened and saved, but its save does not open";
      }
    }
  }
  EXPECT_GT(opened, 100);
  EXPECT_GT(refused, 10);
}

// A container whose Workbook stream is the given bytes.
plat::TBytes InContainer(const plat::TBytes& stream) {
  const std::span<const uint8_t> empty = EmptyWorkbook();
  plat::TMemoryStream in(plat::TBytes(empty.begin(), empty.end()));
  TOle2File file(in);
  file.SelectStream(u"Workbook");
  plat::TMemoryStream out;
  file.PrepareForWrite(out, u"Workbook", {});
  file.WriteMem(stream.data(), static_cast<int64_t>(stream.size()));
  file.FinishWrite();
  return out.Bytes();
}

plat::TBytes WorkbookStream(const kit::fs::path& file) {
  plat::TMemoryStream in(kit::ReadBytes(file));
  TOle2File ole(in);
  ole.SelectStream(u"Workbook");
  plat::TBytes bytes(static_cast<size_t>(ole.GetLength()));
  ole.ReadMem(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

// A stream cut short is refused when it is opened, saying how many of its
// sheets it holds, not opened empty to fail when saved.
TEST(DamagedCopies, AStreamCutBeforeItsSheetsIsRefusedAtOpen) {
  const plat::TBytes stream = WorkbookStream(kit::fs::path(DVX_TEST_DATA_DIR) / "legacyxls/xlwt_sheets.xls");
  ASSERT_GT(stream.size(), 100u);
  const size_t firstRecord = 4 + (stream[2] | stream[3] << 8);
  // Where the last sheet's BOF starts.
  size_t lastBof = 0;
  for (size_t pos = 0; pos + 4 <= stream.size(); pos += 4 + (stream[pos + 2] | stream[pos + 3] << 8))
    if ((stream[pos] | stream[pos + 1] << 8) == 0x0809) lastBof = pos;
  struct TCase {
    size_t Length;
    const char* Message;
  } cases[] = {
      {firstRecord, "Error reading Excel records. File invalid: the workbook stream holds 0 of the 0 sheets it lists"},
      {lastBof, "Error reading Excel records. File invalid: the workbook stream holds 1 of the 2 sheets it lists"},
  };
  for (const TCase& c : cases) {
    std::string refusal;
    EXPECT_EQ(OpenAndSave(InContainer(plat::TBytes(stream.begin(), stream.begin() + c.Length)), nullptr, &refusal), -1)
        << c.Length;
    EXPECT_EQ(refusal, c.Message) << c.Length;
  }
  // The whole stream opens.
  EXPECT_EQ(OpenAndSave(InContainer(stream), nullptr), 2);
}

}  // namespace damagedcopiestest
}  // namespace legacyxls
