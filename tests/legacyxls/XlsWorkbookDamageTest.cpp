// Damaged workbooks through the file object: truncated and mutated copies
// of fixtures either load (and then list their sheets, save, and are read
// again) or end in an exception carrying a message, leaving the object
// empty.

#include <gtest/gtest.h>

#include <random>

#include "Ole2TestKit.h"
#include "WorkbookTestKit.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
// Named apart from the other test files batched with this one.
namespace workbookdamagetest {

// Loads the bytes; "" when they load (and come back with the same sheets
// after a save), else the message.
std::string Outcome(const plat::TBytes& bytes) {
  TLegacyXlsFile f(nullptr);
  f.Connect();
  bool loaded = false;
  try {
    plat::TMemoryStream in(bytes);
    f.LoadFromStream(in);
    loaded = true;
    for (int32_t i = 1; i <= f.SheetCount(); ++i) {
      f.SetActiveSheet(i);
      (void)f.GetActiveSheetName();
      (void)f.GetActiveSheetVisible();
    }
    plat::TMemoryStream out;
    f.SaveAsXls(out);
    // What was written is read again: with the same sheets, or refused
    // with a message (a damaged drawing can be written in a form its
    // reader refuses).
    TLegacyXlsFile again(nullptr);
    again.Connect();
    out.SetPosition(0);
    try {
      again.LoadFromStream(out);
      EXPECT_EQ(again.SheetCount(), f.SheetCount());
    } catch (const plat::Exception& e) {
      EXPECT_FALSE(e.Message().empty());
    }
    return "";
  } catch (const plat::Exception& e) {
    if (!loaded) {
      EXPECT_EQ(f.SheetCount(), 0);
      EXPECT_EQ(f.GetActiveSheet(), 0);
    }
    EXPECT_FALSE(e.Message().empty());
    return plat::ToUtf8(e.Message());
  }
}

TEST(XlsWorkbookDamage, TruncatedAndMutatedCopies) {
  std::vector<plat::TBytes> sources;
  for (const char* f : {"legacyxls/lo_comments.xls", "legacyxls/xlwt_unicode_sheets.xls", "biff8/lo_features.xls",
                        "drawingrecords/drawings.xls", "legacyxls/chart_sheet.xls", "names/names.xls",
                        "legacyxls/lo_refs.xls", "ole2/embedded.xls"})
    sources.push_back(kit::ReadBytes(kit::fs::path(DVX_TEST_DATA_DIR) / f));
  std::mt19937 random(148);
  int refused = 0, loaded = 0;
  for (int i = 0; i < 2000; ++i) {
    const plat::TBytes& source = sources[static_cast<size_t>(i) % sources.size()];
    // Damage the "Workbook" stream (where the records are) and put it back
    // into a container; every fourth copy damages the container instead.
    const bool container = i % 4 == 3;
    plat::TBytes s = container ? source : kit::OurStream(source, u"Workbook");
    switch (i % 3) {
      case 0:
        s.resize(std::uniform_int_distribution<size_t>(0, s.size())(random));
        break;
      case 1:
        for (int k = 0; k < 1 + i % 16; ++k)
          s[std::uniform_int_distribution<size_t>(0, s.size() - 1)(random)] ^= static_cast<uint8_t>(1 << (random() % 8));
        break;
      default:
        // A record header's size or id rewritten.
        for (int k = 0; k < 1 + i % 4; ++k) {
          const size_t at = std::uniform_int_distribution<size_t>(0, s.size() - 4)(random);
          s[at] = static_cast<uint8_t>(random());
          s[at + 1] = static_cast<uint8_t>(random() % 3 == 0 ? 0xFF : random());
        }
    }
    SCOPED_TRACE(i);
    const std::string m = Outcome(container ? s : kit::WrapWorkbook(s));
    if (m.empty()) ++loaded;
    else ++refused;
  }
  EXPECT_GT(refused, 300);
  EXPECT_GT(loaded, 100);
}

}  // namespace workbookdamagetest
}  // namespace legacyxls
