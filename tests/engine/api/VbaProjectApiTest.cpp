// The VBA project and kept stream slots: a project given to the workbook
// object goes into a macro-enabled package byte for byte and stays out of a
// plain one; the VBA storage and the shared-workbook streams of the compound
// file an .xls came from are handed out and removed. olefile and zipfile
// read what we write.

#include <gtest/gtest.h>

#include "engine/api/ApiTestSupport.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/containers/Ole2File.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {

using testing::Quote;
using testing::RunPython;
using testing::TempDir;

// Tests the VBA project and the kept-stream slots of the workbook object. A project set on a new
// workbook is written byte for byte as xl/vbaProject.bin of a macro-enabled package, with its
// relationship and content type, and is left out of a plain .xlsx. For an .xls, a fixture's root
// entries are renamed to form a _VBA_PROJECT_CUR storage plus User Names and Revision Log streams.
// The storage is handed out as a compound file of its own, and removing both leaves only the
// workbook and summary streams on save. U32 reads a little-endian 32-bit value.
uint32_t U32(const plat::TBytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Renames entries of the root storage of a version 3 compound file in place
// (the directory sectors found through the FAT sectors the header lists).
void RenameRootEntries(plat::TBytes& file, const std::vector<std::pair<std::u16string, std::u16string>>& names) {
  // Header byte 30 is the sector shift; 9 means 512-byte sectors, the size every offset below
  // assumes.
  ASSERT_EQ(9, file[30]);  // 512-byte sectors
  // Sectors follow the 512-byte header, so sector n starts at (n + 1) * 512; sector 3 is at 2048.
  const auto sectorAt = [](uint32_t sector) { return static_cast<size_t>(sector + 1) * 512; };
  const auto next = [&](uint32_t sector) {
    // Each FAT sector holds 128 four-byte entries, and the header lists FAT sector numbers from
    // byte 76. Sector 300 is therefore found in the third listed FAT sector (300 / 128 = 2), slot
    // 44.
    const uint32_t fatSector = U32(file, 76 + (sector / 128) * 4);
    return U32(file, sectorAt(fatSector) + (sector % 128) * 4);
  };
  std::vector<size_t> entries;
  // The directory chain starts at the sector named at header byte 48 and runs until a FAT value of
  // 0xFFFFFFFA or above; each sector holds four 128-byte entries.
  for (uint32_t s = U32(file, 48); s < 0xFFFFFFFA; s = next(s))
    for (size_t k = 0; k < 4; ++k) entries.push_back(sectorAt(s) + k * 128);
  const auto nameOf = [&](size_t at) {
    std::u16string name;
    // Byte 64 is the name length in bytes, counting the terminating zero, so stopping 2 bytes
    // short drops it; a length of 18 gives 8 characters.
    for (size_t i = 0; i + 2 < file[at + 64] + 0u; i += 2) name += static_cast<char16_t>(file[at + i] | (file[at + i + 1] << 8));
    return name;
  };
  // The root's children: its child and their siblings.
  std::vector<uint32_t> stack{U32(file, entries[0] + 76)};
  while (!stack.empty()) {
    const uint32_t n = stack.back();
    stack.pop_back();
    if (n == 0xFFFFFFFF) continue;
    const size_t at = entries.at(n);
    // Only the two sibling links are followed, never a child's own child, so entries inside
    // sub-storages stay untouched.
    stack.push_back(U32(file, at + 68));
    stack.push_back(U32(file, at + 72));
    for (const auto& [from, to] : names) {
      if (nameOf(at) != from) continue;
      // The whole 64-byte name field is zeroed first so no tail of a longer old name survives. The
      // length byte then counts the terminator: "User Names" gives 22.
      std::fill(file.begin() + static_cast<ptrdiff_t>(at), file.begin() + static_cast<ptrdiff_t>(at) + 64, 0);
      for (size_t i = 0; i < to.size(); ++i) {
        file[at + 2 * i] = static_cast<uint8_t>(to[i] & 0xFF);
        file[at + 2 * i + 1] = static_cast<uint8_t>(to[i] >> 8);
      }
      file[at + 64] = static_cast<uint8_t>((to.size() + 1) * 2);
    }
  }
}

// Opens the compound file from memory and reads one named stream whole.
plat::TBytes StreamOf(const plat::TBytes& file, plat::UStringView name) {
  plat::TMemoryStream input(file);
  TOle2File ole(input);
  ole.SelectStream(name, false);
  plat::TBytes bytes(static_cast<size_t>(ole.GetStreamSize()));
  ole.Read(bytes, ole.GetStreamSize());
  return bytes;
}

// What olefile lists of a compound file: its streams, one per line.
constexpr char kOleList[] =
    "import sys, olefile\n"
    "ole = olefile.OleFileIO(sys.argv[1])\n"
    "for entry in sorted(ole.listdir(streams=True, storages=True)):\n"
    "    print('/'.join(entry).replace('\\x01', '^A').replace('\\x05', '^E'))\n";

TEST(VbaProjectApi, AProjectGivenIsTheMacroEnabledPackagesVbaPart) {
  const TempDir dir;
  // A compound file of our writer: the fixture with its workbook stream replaced.
  const plat::TBytes project = RewriteOle2Stream(plat::ReadFileBytes(biff8test::DataPath("ole2", "small.xls")),
                                                 u"Workbook", plat::TBytes(5000, 0x56));
  TDzvSpreadsheet book;
  book.NewFile(1);
  EXPECT_TRUE(book.GetVbaProject().empty());
  // An empty project leaves HasMacros false; the real one turns on both HasMacros and
  // HasXlsxVbaProject.
  book.SetVbaProject({});
  EXPECT_FALSE(book.HasMacros());
  book.SetVbaProject(project);
  EXPECT_TRUE(book.HasMacros());
  EXPECT_TRUE(book.HasXlsxVbaProject());
  // With Automatic, the .xlsm carries the project and the .xlsx does not, as the Python check
  // shows.
  book.SaveToFile(plat::FromUtf8((dir / "macros.xlsm").string()), TFileFormats::Automatic, u'\t', nullptr);
  book.SaveToFile(plat::FromUtf8((dir / "plain.xlsx").string()), TFileFormats::Automatic, u'\t', nullptr);
  testing::WriteFile(dir / "project.bin", project);

  const auto result = RunPython(
      dir,
      "import io, sys, zipfile, olefile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "data = z.read('xl/vbaProject.bin')\n"
      "print(data == open(sys.argv[2], 'rb').read())\n"
      "print(sorted('/'.join(e) for e in olefile.OleFileIO(io.BytesIO(data)).listdir()))\n"
      "print('vbaProject' in z.read('xl/_rels/workbook.xml.rels').decode())\n"
      "print('macroEnabled' in z.read('[Content_Types].xml').decode())\n"
      "plain = zipfile.ZipFile(sys.argv[3])\n"
      "print([n for n in plain.namelist() if 'vba' in n.lower()])\n"
      "print('vbaProject' in plain.read('xl/_rels/workbook.xml.rels').decode())\n",
      Quote(dir / "macros.xlsm") + " " + Quote(dir / "project.bin") + " " + Quote(dir / "plain.xlsx"));
  EXPECT_EQ(0, result.ExitCode) << result.Output;
  // The stored part equals the project bytes and lists the fixture's streams. The .xlsm has the
  // relationship and the macroEnabled content type, while the plain package has no vba entry and
  // no relationship.
  EXPECT_EQ("True\n['\\x01CompObj', '\\x01Ole', '\\x05DocumentSummaryInformation', '\\x05SummaryInformation', "
            "'Workbook']\nTrue\nTrue\n[]\nFalse\n",
            result.Output);

  // Read back, the project is the workbook object's again.
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8((dir / "macros.xlsm").string()));
  EXPECT_TRUE(again.HasXlsxVbaProject());
  EXPECT_TRUE(again.HasMacros());
  // Reopened, the project comes back equal, and RemoveMacros then clears both flags and the bytes.
  EXPECT_EQ(project, again.GetVbaProject());
  again.RemoveMacros();
  EXPECT_FALSE(again.HasMacros());
  EXPECT_FALSE(again.HasXlsxVbaProject());
  EXPECT_TRUE(again.GetVbaProject().empty());
}

TEST(VbaProjectApi, TheVbaStorageAndSharedWorkbookStreamsOfAnXls) {
  const TempDir dir;
  // The fixture's embedded object storage and two root streams renamed, then
  // written again by our compound file writer.
  plat::TBytes file = plat::ReadFileBytes(biff8test::DataPath("ole2", "embedded.xls"));
  // The embedded object's storage becomes _VBA_PROJECT_CUR, and two root streams become User Names
  // and Revision Log.
  RenameRootEntries(file, {{u"MBDC360D7A8", u"_VBA_PROJECT_CUR"},
                           {u"\x01Ole", u"User Names"},
                           {u"\x01" u"CompObj", u"Revision Log"}});
  // Writing the Workbook stream back with its own bytes passes the altered file through our
  // compound-file writer.
  file = RewriteOle2Stream(file, u"Workbook", StreamOf(file, u"Workbook"));
  testing::WriteFile(dir / "shared.xls", file);
  const auto before = RunPython(dir, kOleList, Quote(dir / "shared.xls"));
  ASSERT_NE(std::string::npos, before.Output.find("\nUser Names\n")) << before.Output;
  ASSERT_NE(std::string::npos, before.Output.find("_VBA_PROJECT_CUR/WordDocument")) << before.Output;

  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8((dir / "shared.xls").string()));
  EXPECT_TRUE(book.HasUserNamesStream());
  EXPECT_FALSE(book.HasXlsxVbaProject());
  // GetVbaProject hands out the storage as a standalone compound file, whose listing shows the
  // stored object's six streams at top level.
  const plat::TBytes project = book.GetVbaProject();
  ASSERT_FALSE(project.empty());
  testing::WriteFile(dir / "project.bin", project);
  const auto storage = RunPython(dir, kOleList, Quote(dir / "project.bin"));
  EXPECT_EQ(0, storage.ExitCode) << storage.Output;
  EXPECT_EQ("^ACompObj\n^AOle\n^EDocumentSummaryInformation\n^ESummaryInformation\n1Table\nWordDocument\n",
            storage.Output);

  book.RemoveMacros();
  book.RemoveSharedWorkbookStreams();
  EXPECT_FALSE(book.HasUserNamesStream());
  EXPECT_TRUE(book.GetVbaProject().empty());
  book.SaveToFile(plat::FromUtf8((dir / "saved.xls").string()), TFileFormats::Automatic, u'\t', nullptr);
  const auto after = RunPython(dir, kOleList, Quote(dir / "saved.xls"));
  EXPECT_EQ(0, after.ExitCode) << after.Output;
  // After both removals only the summary streams and Workbook remain, and xlrd still opens one
  // sheet.
  EXPECT_EQ("^EDocumentSummaryInformation\n^ESummaryInformation\nWorkbook\n", after.Output);
  const auto xlrd = RunPython(dir, "import sys, xlrd\nprint(xlrd.open_workbook(sys.argv[1]).nsheets)\n",
                              Quote(dir / "saved.xls"));
  EXPECT_EQ("1\n", xlrd.Output);
}

TEST(VbaProjectApi, TheSlotsCheckForAnOpenWorkbook) {
  TDzvSpreadsheet book;
  // With no file open, each slot accessor raises, while HasXlsxVbaProject just returns false;
  // after NewFile the task-pane and User Names checks return false.
  EXPECT_THROW(book.HasMacros(), plat::Exception);
  EXPECT_THROW(book.GetVbaProject(), plat::Exception);
  EXPECT_THROW(book.RemoveMacros(), plat::Exception);
  EXPECT_THROW(book.HasUserNamesStream(), plat::Exception);
  EXPECT_THROW(book.RemoveSharedWorkbookStreams(), plat::Exception);
  EXPECT_THROW(book.HasWebExtensionTaskPanes(), plat::Exception);
  EXPECT_THROW(book.RemoveWebExtensionTaskPanes(), plat::Exception);
  EXPECT_FALSE(book.HasXlsxVbaProject());
  book.NewFile(1);
  EXPECT_FALSE(book.HasWebExtensionTaskPanes());
  EXPECT_FALSE(book.HasUserNamesStream());
}

}  // namespace
}  // namespace dzv
