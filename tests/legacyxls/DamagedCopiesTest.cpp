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
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace damagedcopiestest {

// The workbook's sheet count, or -1 when the bytes are refused.
int32_t OpenAndSave(const plat::TBytes& bytes, plat::TBytes* saved) {
  TLegacyXlsFile f(nullptr);
  f.Connect();
  try {
    plat::TMemoryStream in(bytes);
    f.LoadFromStream(in);
  } catch (const plat::Exception&) {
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
        const int32_t sheets = OpenAndSave(copy, &saved);
        if (sheets < 0) {
          ++refused;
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

}  // namespace damagedcopiestest
}  // namespace legacyxls
