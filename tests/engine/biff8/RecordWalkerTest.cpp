// Our raw loader against an independent walker of the Workbook stream
// (olefile and a few lines of Python): every record, its size and the number
// of continuation records that follow it.

#include <gtest/gtest.h>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/core/Biff8Strings.h"

namespace dzv::biff8test {
namespace {

// Runs the walker script with the test Python on file and returns what it printed. A nonzero exit
// status is reported together with that output, and the output is still returned.
std::string Walker(const fs::path& file) {
  std::string output;
  const int status =
      RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "record_walker.py")) + " " + Quote(file), output);
  EXPECT_EQ(0, status) << output;
  return output;
}

// Lists every record with our loader and expects Describe of that list to equal the walker's text
// exactly. More than 3 records are required, so an empty or cut listing cannot pass.
void ExpectSameRecords(const fs::path& file) {
  SCOPED_TRACE(file.string());
  TOpenedXls xls(plat::ReadFileBytes(file));
  const std::vector<TListedRecord> ours = ListRecords(*xls.Loader);
  EXPECT_GT(ours.size(), 3u);
  EXPECT_EQ(Walker(file), Describe(ours));
}

TEST(RecordWalker, LibreOfficeFiles) {
  ExpectSameRecords(DataPath("ole2", "small.xls"));
  ExpectSameRecords(DataPath("ole2", "embedded.xls"));
  ExpectSameRecords(DataPath("biff8", "cjk_strings.xls"));
}

TEST(RecordWalker, LargeLibreOfficeFile) {
  TempFolder dir;
  const fs::path file = dir.File("large.xls");
  std::string output;
  // The large file is stored xz-compressed and is first expanded into the temporary folder with
  // Python's lzma module.
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import lzma,shutil,sys; "
                   "shutil.copyfileobj(lzma.open(sys.argv[1]), open(sys.argv[2], 'wb'))\" " +
                       Quote(DataPath("ole2", "large.xls.xz")) + " " + Quote(file),
                   output));
  ExpectSameRecords(file);
}

TEST(RecordWalker, GnumericFile) { ExpectSameRecords(DataPath("biff8", "gnumeric.xls")); }

TEST(RecordWalker, XlwtFiles) {
  TempFolder dir;
  // Writes cjk.xls with a 20000-character string, a short one and a 14000-character mix;
  // sheets.xls with three sheets of 200 rows; and cjk.txt holding the long string in UTF-8.
  const std::string script = R"(
import sys, xlwt
cjk = ''.join(chr(0x4E00 + (i * 13) % 0x2000) for i in range(20000))
book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet('Long')
sheet.write(0, 0, cjk)
sheet.write(1, 0, 'plain text')
sheet.write(2, 0, 'x' * 9000 + cjk[:5000])
book.save(sys.argv[1])
book = xlwt.Workbook()
for s in range(3):
    sheet = book.add_sheet('S%d' % s)
    for r in range(200):
        sheet.write(r, 0, r * 1.5)
        sheet.write(r, 1, 'text %d' % r)
book.save(sys.argv[2])
open(sys.argv[3], 'w', encoding='utf-8').write(cjk)
)";
  const fs::path scriptFile = dir.File("make.py");
  {
    plat::TMemoryStream s(plat::TBytes(script.begin(), script.end()));
    s.SaveToFile(scriptFile);
  }
  std::string output;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(scriptFile) + " " + Quote(dir.File("cjk.xls")) + " " +
                       Quote(dir.File("sheets.xls")) + " " + Quote(dir.File("cjk.txt")),
                   output))
      << output;
  ExpectSameRecords(dir.File("cjk.xls"));
  ExpectSameRecords(dir.File("sheets.xls"));

  // The 20,000-character string is the first of the shared string table,
  // whose body runs over CONTINUE records.
  TOpenedXls xls(plat::ReadFileBytes(dir.File("cjk.xls")));
  xls.Loader->ReadHeader();
  while (xls.Loader->RecordId() != 0x00FC) xls.Loader->SkipRecord();
  std::unique_ptr<TxBaseRecord> sst = xls.Loader->ReadRawRecord();
  ASSERT_NE(nullptr, sst->Continue);
  TxBaseRecord* at = sst.get();
  // Strings start at offset 8 of the 0x00FC body. Load advances at and pos across CONTINUE
  // records, so the next call reads the second string.
  int32_t pos = 8;
  const TExcelString first = TExcelString::Load(2, at, pos, true);
  const plat::TBytes utf8 = plat::ReadFileBytes(dir.File("cjk.txt"));
  EXPECT_EQ(plat::FromUtf8(std::string(utf8.begin(), utf8.end())), first.Text());
  EXPECT_TRUE(first.Wide());
  EXPECT_EQ(u"plain text", TExcelString::Load(2, at, pos, true).Text());
}

}  // namespace
}  // namespace dzv::biff8test
