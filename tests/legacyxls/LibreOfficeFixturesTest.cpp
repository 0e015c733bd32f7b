// LibreOffice's .xls as the older engine opens, reads and saves it
// (tests/data/legacyxls/make_condfmt_fixtures.py): colour scales, data bars
// and icon sets (a CONDFMT followed by a bodiless record of id 0xFFFF),
// and a name local to one sheet used from another. The saves are read back
// by xlrd and by LibreOffice.

#include <gtest/gtest.h>

#include "../support/Office.h"
#include "Ole2TestKit.h"
#include "WorkbookTestKit.h"

namespace legacyxls {
namespace libreofficefixturestest {

plat::UString U(const kit::fs::path& p) { return plat::FromUtf8(p.string()); }
std::string S(const plat::UString& s) { return plat::ToUtf8(s); }

std::string Run(const std::string& command) {
  std::string out;
  EXPECT_EQ(kit::RunCommand(command, out), 0) << command << "\n" << out;
  return out;
}

// The conditional-format records of a file's Workbook stream, as
// "id:length" in stream order, and the values and names xlrd reads.
std::string Facts(const kit::fs::path& file) {
  return Run(DVX_TEST_PYTHON " -c \"import sys, struct, olefile, xlrd\n"
             "d = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()\n"
             "pos, recs = 0, []\n"
             "while pos + 4 <= len(d):\n"
             "    rid, n = struct.unpack_from('<HH', d, pos)\n"
             "    if rid in (0x1B0, 0x1B1, 0xFFFF): recs.append('%x:%d' % (rid, n))\n"
             "    pos += 4 + n\n"
             "print(' '.join(recs))\n"
             "b = xlrd.open_workbook(file_contents=d)\n"
             "s = b.sheet_by_name('My Data')\n"
             "print([s.cell_value(r, c) for r in range(3) for c in range(3)])\n"
             "print(sorted((n.name, n.scope) for n in b.name_obj_list))\n"
             "\" " +
             kit::Quoted(file));
}

// LibreOffice's CSV of the file's first sheet.
std::string OfficeCsv(const kit::fs::path& file, const kit::fs::path& work) {
  const kit::fs::path out = work / ("csv-" + file.stem().string());
  Run(testsupport::OfficeHeadless(work / "profile") + " --convert-to csv --outdir " + kit::Quoted(out) + " " +
      kit::Quoted(file) + " >/dev/null 2>&1");
  const plat::TBytes bytes = kit::ReadBytes(out / (file.stem().string() + ".csv"));
  return std::string(bytes.begin(), bytes.end());
}

TEST(LibreOfficeFixtures, ColourScalesDataBarsAndIconSetsOpenAndSaveBackAsRead) {
  kit::Scratch scratch;
  const kit::fs::path original = kit::fs::path(DVX_TEST_DATA_DIR) / "legacyxls/lo_condfmt.xls";
  std::unique_ptr<TLegacyXlsFile> f = kit::OpenFileObject("legacyxls/lo_condfmt.xls");
  ASSERT_EQ(f->SheetCount(), 2);
  f->SetActiveSheet(1);
  EXPECT_EQ(S(f->GetActiveSheetName()), "My Data");
  EXPECT_EQ(f->GetCellValue(3, 2), TXlsVariant(6.0));
  const kit::fs::path saved = scratch / "saved.xls";
  f->Save(false, U(saved));

  // The records after each CONDFMT come back as they were read, and xlrd
  // reads the same values and names.
  const std::string before = Facts(original), after = Facts(saved);
  EXPECT_NE(before.find("1b0:22 ffff:0 1b1:19 1b0:22 ffff:0 1b0:22 ffff:0"), std::string::npos) << before;
  EXPECT_EQ(after, before);
  EXPECT_EQ(OfficeCsv(saved, scratch / "office"), OfficeCsv(original, scratch / "office"));
}

TEST(LibreOfficeFixtures, ANameLocalToAnotherSheetReadsWithItsSheet) {
  std::unique_ptr<TLegacyXlsFile> f = kit::OpenFileObject("legacyxls/lo_condfmt.xls");
  f->SetActiveSheet(2);
  EXPECT_EQ(S(f->GetCellFormula(14, 2)), "=SUM('My Data'!Local)");
  EXPECT_EQ(S(f->GetCellFormula(15, 2)), "=SUM(Total)");
  f->SetActiveSheet(1);
  EXPECT_EQ(S(f->GetCellFormula(1, 4)), "=SUM(Local)");
}

}  // namespace libreofficefixturestest
}  // namespace legacyxls
