// Opening and saving through the workbook object: detection of the file
// kind, the compound file carried over an xls save (olefile compares every
// stream), the repeatable image, passwords through the protection's event,
// the encryption kind a save picks, and file saves that never lose the old
// file. xlrd reads the sheet names of what we write.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SharedStrings.h"
#include "engine/biff8/SmallRecords.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/Ole2File.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/VirtualCells.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/RichString.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/NamedRanges.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {
namespace spreadsheet_files_test {

using testing::CoreErrorOf;
using testing::MessageOf;
using testing::Package;
using testing::XlsMessageOf;

using biff8test::DataPath;
using biff8test::Quote;
using biff8test::RunCommand;
using biff8test::TempFolder;
namespace fs = std::filesystem;

plat::TBytes Bytes(const fs::path& file) { return plat::ReadFileBytes(file); }

void Write(const fs::path& file, const plat::TBytes& bytes) { plat::TMemoryStream(bytes).SaveToFile(file); }

plat::UString U(const fs::path& p) { return plat::FromUtf8(p.string()); }

std::string Tool(const std::string& command) {
  std::string output;
  EXPECT_EQ(0, RunCommand(command, output)) << command;
  return output;
}

// Every stream of a compound file: path, then its bytes in hex; the
// workbook stream's bytes are left out.
std::string OtherStreams(const fs::path& file) {
  return Tool(DVX_TEST_PYTHON " -c \"import sys, olefile\n"
              "o = olefile.OleFileIO(sys.argv[1])\n"
              "for p in sorted(o.listdir()):\n"
              "  n = '/'.join(p)\n"
              "  print(n, '' if n == 'Workbook' else o.openstream(p).read().hex())\" " +
              Quote(file));
}

std::string XlrdSheetNames(const fs::path& file) {
  return Tool(DVX_TEST_PYTHON " -c \"import sys, xlrd\n"
              "print('|'.join(xlrd.open_workbook(sys.argv[1]).sheet_names()))\" " +
              Quote(file));
}

plat::TBytes WorkbookStreamOf(const plat::TBytes& file, const char16_t* name = u"Workbook") {
  plat::TMemoryStream stream(file);
  TOle2File ole(stream);
  ole.OpenStreamByName(name);
  plat::TBytes out(static_cast<size_t>(ole.GetStreamSize()));
  ole.Read(out, ole.GetStreamSize());
  return out;
}

// -1 when the stream has no FILEPASS, else its kind: 0 XOR, 1 RC4,
// 2 RC4 with CryptoAPI keys.
int32_t FilePassKind(const plat::TBytes& file) {
  const plat::TBytes s = WorkbookStreamOf(file);
  const size_t next = 4 + static_cast<size_t>(s[2] | (s[3] << 8));
  if ((s[next] | (s[next + 1] << 8)) != 0x002F) return -1;
  if ((s[next + 4] | (s[next + 5] << 8)) == 0) return 0;
  return (s[next + 6] | (s[next + 7] << 8)) == 1 ? 1 : 2;
}

plat::TBytes SaveXls(TDzvSpreadsheet& book) {
  plat::TMemoryStream out;
  book.SaveToStream(out, TFileFormats::Xls, u'\t', nullptr);
  return out.Bytes();
}

void OpenBytes(TDzvSpreadsheet& book, const plat::TBytes& bytes, TFileFormats format = TFileFormats::Automatic) {
  plat::TMemoryStream stream(bytes);
  book.Open(stream, format);
}

// A compound file whose only workbook stream is "Book": the directory name
// of lo_workbook.xls changed, and the stream rewritten by our writer.
plat::TBytes BookOnlyFile() {
  plat::TBytes file = Bytes(DataPath("biff8", "lo_workbook.xls"));
  const std::u16string from = u"Workbook";
  for (size_t at = 0; at + 0x80 <= file.size(); at += 0x80) {
    bool match = true;
    for (size_t i = 0; i < from.size() && match; ++i)
      match = file[at + 2 * i] == from[i] && file[at + 2 * i + 1] == 0;
    if (!match || file[at + 16] != 0 || file[at + 0x40] != 18) continue;
    const std::u16string to = u"Book";
    for (size_t i = 0; i < 16; ++i) file[at + i] = 0;
    for (size_t i = 0; i < to.size(); ++i) file[at + 2 * i] = static_cast<uint8_t>(to[i]);
    file[at + 0x40] = 10;
    return RewriteOle2Stream(file, u"Book", WorkbookStreamOf(Bytes(DataPath("biff8", "lo_workbook.xls"))));
  }
  ADD_FAILURE() << "no Workbook entry";
  return file;
}

TEST(SpreadsheetOpen, DetectsTheFileKind) {
  TDzvSpreadsheet book;
  const fs::path lo = DataPath("biff8", "lo_workbook.xls");
  book.OpenFile(U(lo));
  EXPECT_EQ(book.GetActiveFileName(), U(lo));
  EXPECT_GE(book.GetSheetCount(), 1);
  EXPECT_EQ(book.GetOpenedFileFormat(), TFileFormats::Xls);
  const int32_t sheets = book.GetSheetCount();

  TDzvSpreadsheet fromBook;
  OpenBytes(fromBook, BookOnlyFile());
  EXPECT_EQ(fromBook.GetSheetCount(), sheets);
  EXPECT_EQ(fromBook.GetSheetName(1), book.GetSheetName(1));
  // A "Book" file keeps no container of its own: the next save writes a
  // fresh one holding only the workbook.
  EXPECT_NE(OtherStreams(lo).find("Ole"), std::string::npos);
  TempFolder temp;
  Write(temp.File("book.xls"), SaveXls(fromBook));
  EXPECT_EQ(XlrdSheetNames(temp.File("book.xls")), XlrdSheetNames(lo));

  TDzvSpreadsheet other;
  EXPECT_EQ(XlsMessageOf([&] { OpenBytes(other, {}); }), 84);
  plat::TMemoryStream atEnd(Bytes(lo));
  atEnd.SetPosition(atEnd.Size());
  EXPECT_EQ(XlsMessageOf([&] { other.Open(atEnd); }), 85);
  const plat::TBytes zip = Bytes(DataPath("encryption", "package.xlsx"));
  EXPECT_EQ(XlsMessageOf([&] { OpenBytes(other, zip, TFileFormats::Xls); }), 65);
  // The package opens as xlsx.
  EXPECT_EQ(XlsMessageOf([&] { OpenBytes(other, zip, TFileFormats::Xlsx); }), -1);
  EXPECT_EQ(XlsMessageOf([&] { OpenBytes(other, zip, static_cast<TFileFormats>(6)); }), 65);
  // A compound file with neither "Workbook" nor "Book" (an encrypted package).
  const plat::TBytes shell = Bytes(DataPath("encryption", "shell.cfb"));
  EXPECT_EQ(XlsMessageOf([&] { OpenBytes(other, shell, TFileFormats::Xls); }), 7);
  // Detection takes it for an encrypted package, which needs the package decryption.
  EXPECT_EQ(XlsMessageOf([&] { OpenBytes(other, shell); }), 54);
  // Text is never detected.
  EXPECT_EQ(XlsMessageOf([&] { OpenBytes(other, plat::TBytes{'a', '\t', 'b', '\n'}); }), 65);
  EXPECT_EQ(other.GetActiveSheet(), 0);
  EXPECT_EQ(other.GetActiveFileName(), u"");
}

// What xlrd reads of the cells; without the column widths and number
// formats when asked (a Pocket Excel file gives every column a width, and
// its own table of number formats).
// The bytes an .xlsx open may inflate are a setting of the workbook: past a
// small budget the open ends with a message that says so, and the workbook
// stays usable; the default opens the same file.
TEST(SpreadsheetOpen, DecompressedBudgetEndsAnOpenWithAMessage) {
  TDzvSpreadsheet made;
  made.NewFile(1);
  for (int32_t row = 1; row <= 200; ++row)
    made.SetCellValue(row, 1, TCellValue::FromString(plat::IntToStr(row * 7919)), -1);
  plat::TMemoryStream out;
  made.SaveToStream(out, TFileFormats::Xlsx, u'\t', nullptr);
  const plat::TBytes package = out.Bytes();

  TDzvSpreadsheet book;
  EXPECT_EQ(book.DecompressedBudget, int64_t{8} << 30);
  book.DecompressedBudget = 2000;
  try {
    OpenBytes(book, package);
    ADD_FAILURE() << "opened past the budget";
  } catch (const EDudoZovException& e) {
    EXPECT_EQ(e.Message(), u"The file holds more than 2000 bytes once decompressed, the most an open reads.");
  }
  book.NewFile(1);
  EXPECT_EQ(book.GetSheetCount(), 1);
  book.DecompressedBudget = int64_t{8} << 30;
  OpenBytes(book, package);
  EXPECT_EQ(book.GetCellValue(200, 1).ToString(), plat::IntToStr(200 * 7919));
}

// The address space a process has mapped, in bytes.
[[maybe_unused]] int64_t MappedBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  long pages = 0;
  if (statm) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return static_cast<int64_t>(pages) * sysconf(_SC_PAGESIZE);
}

// A package of a million identical shapes (2 MB, several GB once built)
// opened by a child process with little address space: the open is refused
// with a message, the workbook stays usable, and the child goes on to end
// normally.
TEST(SpreadsheetOpen, RunningOutOfMemoryRefusesTheFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit leaves";
#else
  TempFolder dir;
  const fs::path file = dir.File("many_shapes.xlsx");
  std::string made;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("drawingrecords", "make_many_shapes.py")) + " " +
                              Quote(file) + " 1000000",
                          made))
      << made;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(MappedBytes() + (int64_t{600} << 20));
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(10);
    int code = 11;
    try {
      TDzvSpreadsheet book;
      try {
        book.OpenFile(plat::FromUtf8(file.string()));
        code = 12;  // opened: the limit was not reached
      } catch (const EDudoZovException& e) {
        code = e.Message() == u"not enough memory to open " + plat::FromUtf8(file.string()) ? 0 : 13;
      }
      if (code == 0) {
        book.NewFile(1);
        book.SetCellValue(1, 1, TCellValue::FromNumber(42), -1);
        if (book.GetCellValue(1, 1).ToString() != u"42") code = 14;
      }
    } catch (...) {
      code = 15;
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(0, WEXITSTATUS(status));
#endif
}

std::string LegacyCells(const fs::path& file, bool widths = true) {
  const std::string all = Tool(DVX_TEST_PYTHON " " + Quote(DataPath("legacy", "legacy_dump.py")) + " cells " +
                               Quote(file) + " 2>/dev/null");
  if (widths) return all;
  std::istringstream lines(all);
  std::string out;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("col ", 0) != 0) {
      const size_t format = line.find(" format "), font = line.find(" font ");
      if (format != std::string::npos && font != std::string::npos && font > format) line.erase(format, font - format);
      out += line + "\n";
    }
  return out;
}

TEST(SpreadsheetOpen, OlderFormsOpenThroughDetection) {
  TempFolder temp;
  // Excel 2 to 4: a bare record stream, its one sheet named after the file.
  for (const char* name : {"biff2", "biff3", "biff4"}) {
    const fs::path source = DataPath("legacy", std::string(name) + ".xls");
    for (TFileFormats format : {TFileFormats::Automatic, TFileFormats::Xls}) {
      TDzvSpreadsheet book;
      TOpenArguments arguments;
      arguments.Format = format;
      book.OpenFile(U(source), arguments);
      EXPECT_EQ(book.GetSheetCount(), 1) << name;
      EXPECT_EQ(book.GetSheetName(1), plat::FromUtf8(name));
      EXPECT_EQ(book.GetActiveSheet(), 1);
      EXPECT_EQ(book.GetOpenedFileFormat(), TFileFormats::Xls);
      EXPECT_EQ(book.GetActiveFileName(), U(source));
      const fs::path saved = temp.File(std::string(name) + "_saved.xls");
      Write(saved, SaveXls(book));
      EXPECT_EQ(XlrdSheetNames(saved), std::string(name) + "\n");
      EXPECT_EQ(LegacyCells(saved), LegacyCells(source)) << name;
    }
  }
  // From a stream the sheet has the stand-in name.
  TDzvSpreadsheet fromStream;
  OpenBytes(fromStream, Bytes(DataPath("legacy", "biff3.xls")));
  EXPECT_EQ(fromStream.GetSheetName(1), u"Sheet");

  // Excel 95 from gnumeric: "Book" without a BIFF8 BOF. Its save is a fresh
  // compound file that xlrd reads with the same sheets.
  const fs::path biff7 = DataPath("biff5", "gnumeric_biff7.xls");
  TDzvSpreadsheet book;
  book.OpenFile(U(biff7));
  EXPECT_EQ(book.GetSheetCount(), 3);
  EXPECT_EQ(book.GetOpenedFileFormat(), TFileFormats::Xls);
  const fs::path saved = temp.File("biff7_saved.xls");
  Write(saved, SaveXls(book));
  EXPECT_EQ(XlrdSheetNames(saved), XlrdSheetNames(biff7));
  EXPECT_EQ(OtherStreams(saved).find("Ole"), std::string::npos);
}

TEST(SpreadsheetSave, PocketExcelComesBackTheSame) {
  TempFolder temp;
  TDzvSpreadsheet book;
  book.OpenFile(U(DataPath("legacy", "biff4.xls")));
  const fs::path first = temp.File("book.xls");
  Write(first, SaveXls(book));

  plat::TMemoryStream pxl;
  book.SaveToStream(pxl, TFileFormats::Pxl, u'\t', nullptr);
  ASSERT_GT(pxl.Size(), 0);
  const fs::path pxlFile = temp.File("book.pxl");
  Write(pxlFile, pxl.Bytes());
  for (TFileFormats format : {TFileFormats::Automatic, TFileFormats::Pxl}) {
    TDzvSpreadsheet back;
    TOpenArguments arguments;
    arguments.Format = format;
    back.OpenFile(U(pxlFile), arguments);
    EXPECT_EQ(back.GetOpenedFileFormat(), TFileFormats::Pxl);
    EXPECT_EQ(back.GetSheetCount(), 1);
    EXPECT_EQ(back.GetSheetName(1), u"biff4");
    const fs::path again = temp.File("again.xls");
    Write(again, SaveXls(back));
    EXPECT_EQ(Tool(Quote(DVX_DUMP_WORKBOOK) + " " + Quote(again)), Tool(Quote(DVX_DUMP_WORKBOOK) + " " + Quote(first)));
    EXPECT_EQ(LegacyCells(again, false), LegacyCells(first, false));
  }
  // A Pocket Excel file is not an xls.
  TDzvSpreadsheet other;
  EXPECT_EQ(XlsMessageOf([&] { OpenBytes(other, pxl.Bytes(), TFileFormats::Xls); }), 65);
  // The file extension picks Pocket Excel.
  book.SaveToFile(U(temp.File("ext.pxl")), TFileFormats::Automatic, u'\t', nullptr);
  EXPECT_EQ(Bytes(temp.File("ext.pxl")), pxl.Bytes());
}

TEST(SpreadsheetOpen, DamagedFilesEndInAnEngineError) {
  std::vector<plat::TBytes> sources = {Bytes(DataPath("biff8", "lo_workbook.xls")),
                                       Bytes(DataPath("ole2", "small.xls")),
                                       Bytes(DataPath("biff5", "gnumeric_biff7.xls")),
                                       Bytes(DataPath("legacy", "biff3.xls"))};
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  int32_t loaded = 0, refused = 0;
  for (int32_t i = 0; i < 200; ++i) {
    plat::TBytes file = sources[static_cast<size_t>(i) % sources.size()];
    if (i % 2 == 0) {
      file.resize(next() % file.size());
    } else {
      for (int32_t flips = 0; flips < 8; ++flips) file[next() % file.size()] ^= static_cast<uint8_t>(1u << (next() % 8));
    }
    TDzvSpreadsheet book;
    try {
      OpenBytes(book, file);
      plat::TMemoryStream out;
      book.SaveToStream(out, TFileFormats::Xls, u'\t', nullptr);
      ++loaded;
    } catch (const EDudoZovException&) {
      ++refused;
    }
  }
  EXPECT_EQ(loaded + refused, 200);
  EXPECT_GT(refused, 0);
}

TEST(SpreadsheetSave, SheetOperationsReachTheFile) {
  TempFolder temp;
  TDzvSpreadsheet book;
  book.NewFile(3);
  book.InsertAndCopySheets(0, 2, 2);
  book.InsertAndCopySheets(1, book.GetSheetCount() + 1, 1);
  book.SetActiveSheet(2);
  book.SetActiveSheetName(u"a/b:c");
  book.DeleteSheet(3, 1);
  std::string ours;
  for (int32_t i = 1; i <= book.GetSheetCount(); ++i) ours += (i > 1 ? "|" : "") + plat::ToUtf8(book.GetSheetName(i));
  EXPECT_NE(ours.find("a_b.c"), std::string::npos);
  EXPECT_EQ(book.GetSheetCount(), 5);
  const fs::path file = temp.File("sheets.xls");
  book.SaveToFile(U(file), TFileFormats::Automatic, u'\t', nullptr);
  EXPECT_EQ(book.GetActiveFileName(), U(file));
  EXPECT_EQ(XlrdSheetNames(file), ours + "\n");
}

// Keep-together levels live beside the outline: a level of 9 leaves the
// rows' outline (what xlrd reads back) at 0, the last row of a range is not
// marked, levels only grow without replace, and a sheet copy takes them.
TEST(SpreadsheetSheets, KeepTogetherLevelsAreNotOutlineLevels) {
  TempFolder temp;
  TDzvSpreadsheet book;
  book.NewFile(1);
  book.KeepRowsTogether(5, 5, false, 4);
  EXPECT_EQ(book.GetKeepRowsTogether(5), 0);
  EXPECT_FALSE(book.Model().Sheet(0).Cells->HasRowRecord(4));
  book.KeepRowsTogether(5, 8, false, 9);
  book.KeepRowsTogether(5, 8, false, 1);
  for (int32_t row : {5, 6, 7}) EXPECT_EQ(book.GetKeepRowsTogether(row), 9) << row;
  EXPECT_EQ(book.GetKeepRowsTogether(8), 0);
  book.KeepRowsTogether(6, 7, true, 1);
  EXPECT_EQ(book.GetKeepRowsTogether(6), 1);
  // Level 0 past the used rows creates nothing.
  book.KeepRowsTogether(100, 200, true, 0);
  EXPECT_EQ(book.GetKeepRowsTogether(150), 0);
  EXPECT_FALSE(book.Model().Sheet(0).Cells->HasRowRecord(149));
  book.KeepColsTogether(2, 5, false, 3);
  book.KeepColsTogether(3, 4, false, 2);
  EXPECT_EQ(book.GetKeepColsTogether(1), 0);
  for (int32_t col : {2, 3, 4}) EXPECT_EQ(book.GetKeepColsTogether(col), 3) << col;
  EXPECT_EQ(book.GetKeepColsTogether(5), 0);
  book.KeepColsTogether(3, 4, true, 2);
  EXPECT_EQ(book.GetKeepColsTogether(3), 2);
  book.KeepColsTogether(7, 7, true, 5);
  EXPECT_EQ(book.GetKeepColsTogether(7), 0);

  EXPECT_EQ(CoreErrorOf([&] { book.KeepRowsTogether(0, 3, false, 1); }), 3);
  EXPECT_EQ(CoreErrorOf([&] { book.KeepRowsTogether(1, DzvConsts::MaxRow() + 2, false, 1); }), 3);
  EXPECT_EQ(CoreErrorOf([&] { book.KeepColsTogether(1, DzvConsts::MaxColumn() + 2, false, 1); }), 4);
  EXPECT_EQ(MessageOf([&] { book.KeepRowsTogether(1, 3, false, -1); }),
            u"Invalid value for parameter \"Level\": -1 is not on the range 0 - 2147483647");
  EXPECT_EQ(CoreErrorOf([&] { book.GetKeepRowsTogether(0); }), 3);
  EXPECT_EQ(book.GetKeepRowsTogether(1), 0);

  book.InsertAndCopySheets(1, 2, 1);
  book.SetActiveSheet(2);
  EXPECT_EQ(book.GetKeepRowsTogether(5), 9);
  EXPECT_EQ(book.GetKeepRowsTogether(6), 1);
  EXPECT_EQ(book.GetKeepColsTogether(2), 3);

  const fs::path file = temp.File("keep.xls");
  book.SaveToFile(U(file), TFileFormats::Xls, u'\t', nullptr);
  EXPECT_EQ(Tool(DVX_TEST_PYTHON " -c \"import sys, xlrd\n"
                 "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                 "for s in b.sheets():\n"
                 "  print(max([i.outline_level for i in s.rowinfo_map.values()] + [0]),"
                 " max([i.outline_level for i in s.colinfo_map.values()] + [0]))\" " +
                 Quote(file)),
            "0 0\n0 0\n");
}

// A new file starts with no cell selection on its sheet and its filters not
// private, whatever the template held.
TEST(SpreadsheetOpen, NewFileStartsWithoutSelection) {
  for (TSpreadsheetFormat version : {TSpreadsheetFormat::v2003, TSpreadsheetFormat::v2007, TSpreadsheetFormat::v2010,
                                     TSpreadsheetFormat::v2013, TSpreadsheetFormat::v2016, TSpreadsheetFormat::v2019}) {
    TDzvSpreadsheet book;
    book.NewFile(2, version);
    const TSheet& first = book.Model().Sheet(0);
    for (int32_t pane = 0; pane < 4; ++pane) EXPECT_TRUE(first.Window.Selection->GetPaneSelection(pane).empty());
    if (const TBookExtRecord* ext = book.Model().Globals->BookExt.get()) {
      EXPECT_FALSE(ext->GetFilterPrivacy());
    }
  }
}

// In virtual mode the strings go to the cell events, not into the model's
// string table: the cells the events see are xlrd's, and the table stays
// empty.
TEST(SpreadsheetOpen, VirtualModeKeepsItsStringsApart) {
  const fs::path fixture = DataPath("biff8", "cjk_strings.xls");
  TDzvSpreadsheet book;
  book.VirtualMode = true;
  std::set<std::string> delivered;
  book.OnVirtualCellRead = [&](TSpreadsheet&, TVirtualCellReadEventArgs& args) {
    if (!args.Cell.Value.IsString()) return;
    const plat::UString text = args.Cell.Value.GetAsString();
    std::string hex;
    for (char16_t c : text) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "%02x%02x", c & 0xFF, c >> 8);
      hex += buffer;
    }
    delivered.insert(std::to_string(args.Cell.Sheet - 1) + " " + std::to_string(args.Cell.Row - 1) + " " +
                     std::to_string(args.Cell.Col - 1) + " s " + hex);
  };
  book.OpenFile(U(fixture));
  EXPECT_EQ(book.Model().Globals->SST.Count(), 0);
  ASSERT_FALSE(delivered.empty());
  std::set<std::string> expected;
  std::istringstream lines(Tool(DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "xlrd_cells.py")) + " " +
                                Quote(fixture)));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string sheet, row, col, kind, value;
    fields >> sheet >> row >> col >> kind >> value;
    if (kind == "s" && sheet == "0") expected.insert(sheet + " " + row + " " + col + " s " + value);
  }
  EXPECT_EQ(delivered, expected);

  // The same file read in full keeps its strings in the model.
  TDzvSpreadsheet full;
  full.OpenFile(U(fixture));
  EXPECT_GT(full.Model().Globals->SST.Count(), 0);
}

// What the notes of an older file ask of SetComment.
class TNoteRecorder final : public TDzvSpreadsheet {
 public:
  void SetComment(int32_t row, int32_t col, bool deleteWhenEmpty, const TCommentProperties* properties,
                  const plat::UString& author, const TRichString& text) override {
    std::string line = std::to_string(GetActiveSheet()) + " " + std::to_string(row) + " " + std::to_string(col) +
                       (deleteWhenEmpty ? " delete" : " keep") + (properties ? " box" : " nobox") + " [" +
                       plat::ToUtf8(author) + "] " + plat::ToUtf8(text.GetValue());
    for (int32_t i = 0; i < text.GetRunCount(); ++i)
      line += " " + std::to_string(text.GetRun(i).FirstChar) + ":" + plat::ToUtf8(text.GetRun(i).Font.Name) + "/" +
              std::to_string(text.GetRun(i).Font.Size20);
    Calls.push_back(line);
    TDzvSpreadsheet::SetComment(row, col, deleteWhenEmpty, properties, author, text);
  }
  std::vector<std::string> Calls;
};

// The notes of an Excel 95 file reach SetComment on their own sheet as
// plain text in the comment font, and stay as comments with the standard
// box; xlrd reads them from an .xls save.
TEST(SpreadsheetOpen, OlderNotesReachSetComment) {
  TNoteRecorder book;
  book.OpenFile(U(DataPath("biff5", "gnumeric_biff7.xls")));
  const std::vector<std::string> expected = {"1 1 3 keep nobox [] Hinweis: Größe 0:Tahoma/180",
                                             "2 1 2 keep nobox [] ??????? 0:Tahoma/180"};
  EXPECT_EQ(book.Calls, expected);
  TempFolder temp;
  const fs::path saved = temp.File("notes.xls");
  book.AllowOverwritingFiles = true;
  book.SaveToFile(U(saved), TFileFormats::Xls, u'\t', nullptr);
  const std::string notes = Tool(
      DVX_TEST_PYTHON " -c \"import sys, xlrd\n"
      "for s in xlrd.open_workbook(sys.argv[1], formatting_info=True).sheets():\n"
      "    for (r, c), n in sorted(s.cell_note_map.items()): print(r + 1, c + 1, n.text, n.show)\" " +
      Quote(saved));
  EXPECT_EQ(notes, "1 3 Hinweis: Größe 0\n1 2 ??????? 0\n");
}

TEST(SpreadsheetSave, OtherStreamsComeBackUnchanged) {
  TempFolder temp;
  const fs::path source = DataPath("ole2", "embedded.xls");
  TDzvSpreadsheet book;
  book.OpenFile(U(source));
  const fs::path saved = temp.File("saved.xls");
  book.SaveToFile(U(saved), TFileFormats::Automatic, u'\t', nullptr);
  // The workbook's own summary gets the save's dates; the summary of the
  // embedded document stays as it was.
  const auto withoutSummary = [](std::string streams) {
    const std::string start = "\n\x05SummaryInformation ";
    const size_t at = streams.find(start);
    if (at != std::string::npos) streams.erase(at + 1, streams.find('\n', at + 1) - at);
    return streams;
  };
  const std::string before = OtherStreams(source);
  EXPECT_NE(before.find("SummaryInformation"), std::string::npos);
  EXPECT_NE(before.find("MBD"), std::string::npos);
  const std::string after = OtherStreams(saved);
  EXPECT_NE(after, before);
  EXPECT_EQ(withoutSummary(after), withoutSummary(before));
  EXPECT_EQ(XlrdSheetNames(saved), XlrdSheetNames(source));
}

TEST(SpreadsheetSave, RepeatableImagesAreEqual) {
  TDzvSpreadsheet book;
  book.OpenFile(U(DataPath("ole2", "embedded.xls")));
  plat::TMemoryStream first, second;
  book.SaveRepeatable(first, 0);
  SaveXls(book);
  book.SaveRepeatable(second, 0);
  EXPECT_EQ(first.Bytes(), second.Bytes());
  const std::string image(first.Bytes().begin(), first.Bytes().end());
  EXPECT_EQ(image.rfind("DudoZov Repeatable File Format 1.0", 0), 0u);
  EXPECT_EQ(image.find("SummaryInformation"), std::string::npos);
  EXPECT_NE(image.find("*DZV"), std::string::npos);
  const size_t mark = image.find("*DZVWORKBOOK*");
  ASSERT_NE(mark, std::string::npos);
  EXPECT_EQ(static_cast<uint8_t>(image[mark + 13]), 0x09);  // the globals' BOF follows
  EXPECT_EQ(static_cast<uint8_t>(image[mark + 14]), 0x08);

  // Another object reading the same file writes the same image.
  TDzvSpreadsheet again;
  again.OpenFile(U(DataPath("ole2", "embedded.xls")));
  plat::TMemoryStream third;
  again.SaveRepeatable(third, 0);
  EXPECT_EQ(third.Bytes(), first.Bytes());
}

TEST(SpreadsheetSave, TextStartsWithTheByteOrderMark) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  plat::TMemoryStream out;
  book.SaveToStream(out, TFileFormats::Text, u'\t', nullptr);
  ASSERT_GE(out.Size(), 3);
  EXPECT_EQ(out.Bytes()[0], 0xEF);
  EXPECT_EQ(out.Bytes()[1], 0xBB);
  EXPECT_EQ(out.Bytes()[2], 0xBF);
}

TEST(SpreadsheetSave, FormatFollowsTheExtension) {
  TempFolder temp;
  TDzvSpreadsheet book;
  book.NewFile(1);
  // An xlsx template: the package's main part is a template one, and the
  // workbook's own flag is left alone.
  book.SaveToFile(U(temp.File("T.XLTX")), TFileFormats::Automatic, u'\t', nullptr);
  EXPECT_FALSE(book.GetIsTemplate());
  std::string types;
  ASSERT_EQ(0, RunCommand("unzip -p " + Quote(temp.File("T.XLTX")) + " '\\[Content_Types\\].xml'", types));
  EXPECT_NE(types.find("spreadsheetml.template.main+xml"), std::string::npos) << types;
  fs::remove(temp.File("T.XLTX"));
  // No extension: the format the workbook was made in (xls).
  book.SaveToFile(U(temp.File("plain")), TFileFormats::Automatic, u'\t', nullptr);
  EXPECT_EQ(XlrdSheetNames(temp.File("plain")), "Sheet1\n");
  // .xlt writes a template and leaves the workbook's own flag alone.
  book.SaveToFile(U(temp.File("t.xlt")), TFileFormats::Automatic, u'\t', nullptr);
  EXPECT_FALSE(book.GetIsTemplate());
  TDzvSpreadsheet reread;
  reread.OpenFile(U(temp.File("t.xlt")));
  EXPECT_TRUE(reread.GetIsTemplate());
}

// A save stream that fails after some bytes, with a plain write error or
// with an engine error.
class TFailingStream final : public plat::TStream {
 public:
  TFailingStream(std::unique_ptr<plat::TStream> inner, int64_t limit, bool engineError)
      : inner_(std::move(inner)), limit_(limit), engineError_(engineError) {}
  int64_t Read(void* buffer, int64_t count) override { return inner_->Read(buffer, count); }
  int64_t Write(const void* buffer, int64_t count) override {
    if (inner_->Position() + count > limit_) {
      if (engineError_) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
      throw plat::EWriteError(u"Stream write error");
    }
    return inner_->Write(buffer, count);
  }
  int64_t Seek(int64_t offset, plat::TSeekOrigin origin) override { return inner_->Seek(offset, origin); }
  void SetSize(int64_t size) override { inner_->SetSize(size); }

 private:
  std::unique_ptr<plat::TStream> inner_;
  int64_t limit_;
  bool engineError_;
};

class TFailingSaveBook final : public TDzvSpreadsheet {
 public:
  int64_t Limit = 1000;
  bool EngineError = false;

 protected:
  std::unique_ptr<plat::TStream> CreateSaveStream(const plat::UString& temporaryFile) override {
    return std::make_unique<TFailingStream>(TDzvSpreadsheet::CreateSaveStream(temporaryFile), Limit, EngineError);
  }
};

TEST(SpreadsheetSave, AFailedSaveLeavesTheOldFile) {
  TempFolder temp;
  const fs::path target = temp.File("book.xls");
  const plat::TBytes original = Bytes(DataPath("biff8", "lo_workbook.xls"));
  Write(target, original);

  TFailingSaveBook book;
  book.NewFile(2);
  // Overwriting off: an existing file is refused untouched.
  EXPECT_THROW(book.SaveToFile(U(target), TFileFormats::Xls, u'\t', nullptr), plat::EFCreateError);
  EXPECT_EQ(Bytes(target), original);

  book.AllowOverwritingFiles = true;
  for (bool engineError : {false, true}) {
    book.EngineError = engineError;
    if (engineError)
      EXPECT_THROW(book.SaveToFile(U(target), TFileFormats::Xls, u'\t', nullptr), EDudoZovException);
    else
      EXPECT_THROW(book.SaveToFile(U(target), TFileFormats::Xls, u'\t', nullptr), plat::EWriteError);
    EXPECT_EQ(Bytes(target), original);
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.File("")), fs::directory_iterator()), 1);
  }
  EXPECT_EQ(book.GetActiveFileName(), u"");
  // An engine error from the model (the active sheet hidden) leaves it too.
  book.Limit = INT64_MAX;
  book.Model().Globals->BoundSheets.Sheet(0)->SetVisibility(1);
  EXPECT_EQ(XlsMessageOf([&] { book.SaveToFile(U(target), TFileFormats::Xls, u'\t', nullptr); }), 41);
  EXPECT_EQ(Bytes(target), original);
  book.Model().Globals->BoundSheets.Sheet(0)->SetVisibility(0);
  book.SaveToFile(U(target), TFileFormats::Xls, u'\t', nullptr);
  EXPECT_NE(Bytes(target), original);
  EXPECT_EQ(book.GetActiveFileName(), U(target));
}

TEST(SpreadsheetPasswords, TheEventGivesThePassword) {
  const plat::TBytes encrypted = Bytes(DataPath("encryption", "lo_password.xls"));
  const plat::TBytes plain = Bytes(DataPath("encryption", "lo_plain.xls"));
  TDzvSpreadsheet reference;
  OpenBytes(reference, plain);

  TDzvSpreadsheet book;
  int32_t asked = 0;
  book.Protection->OnPassword = [&](TOnPasswordEventArgs& args) {
    ++asked;
    args.Password = u"Dravix-43";
  };
  OpenBytes(book, encrypted);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(book.GetSheetCount(), reference.GetSheetCount());
  EXPECT_EQ(book.GetSheetName(1), reference.GetSheetName(1));
  EXPECT_EQ(book.Protection->OpenPassword, u"Dravix-43");

  // Saved again with the same password and RC4.
  const plat::TBytes saved = SaveXls(book);
  EXPECT_EQ(FilePassKind(saved), 1);
  TDzvSpreadsheet reread;
  reread.Protection->OpenPassword = u"Dravix-43";
  OpenBytes(reread, saved);
  EXPECT_EQ(reread.GetSheetName(1), reference.GetSheetName(1));

  TDzvSpreadsheet wrong;
  wrong.Protection->OnPassword = [](TOnPasswordEventArgs& args) { args.Password = u"wrong"; };
  EXPECT_EQ(XlsMessageOf([&] { OpenBytes(wrong, encrypted); }), 52);
  TDzvSpreadsheet none;
  EXPECT_EQ(XlsMessageOf([&] { OpenBytes(none, encrypted); }), 52);
}

TEST(SpreadsheetPasswords, ObfuscationOnlyForWhatWasObfuscated) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  EXPECT_EQ(book.Protection->EncryptionType, 1);
  book.Protection->OpenPassword = u"pw";
  const plat::TBytes rc4 = SaveXls(book);
  EXPECT_EQ(FilePassKind(rc4), 1);
  book.Protection->EncryptionType = 0;
  const plat::TBytes xorFile = SaveXls(book);
  EXPECT_EQ(FilePassKind(xorFile), 0);

  // Read from an obfuscated file: saved obfuscated again.
  TDzvSpreadsheet fromXor;
  fromXor.Protection->OpenPassword = u"pw";
  OpenBytes(fromXor, xorFile);
  EXPECT_EQ(FilePassKind(SaveXls(fromXor)), 0);
  // The same object reading an RC4 file, then a plain one with a password
  // set, never obfuscates.
  OpenBytes(fromXor, rc4);
  EXPECT_EQ(FilePassKind(SaveXls(fromXor)), 1);
  OpenBytes(fromXor, xorFile);
  OpenBytes(fromXor, Bytes(DataPath("encryption", "lo_plain.xls")));
  fromXor.Protection->OpenPassword = u"pw";
  EXPECT_EQ(FilePassKind(SaveXls(fromXor)), 1);
}

TEST(SpreadsheetPasswords, StructureProtectionSavesWithTheDefaultPassword) {
  TDzvSpreadsheet book;
  OpenBytes(book, Bytes(DataPath("encryption", "lo_structure.xls")));
  EXPECT_TRUE(book.Protection->HasWorkbookPassword());
  EXPECT_EQ(book.Protection->OpenPassword, u"");
  const plat::TBytes saved = SaveXls(book);
  EXPECT_EQ(FilePassKind(saved), 1);
  TDzvSpreadsheet reread;
  reread.Protection->OnPassword = [](TOnPasswordEventArgs&) { ADD_FAILURE() << "asked for a password"; };
  OpenBytes(reread, saved);
  EXPECT_EQ(reread.GetSheetCount(), book.GetSheetCount());
}

// ---- damaged workbooks

plat::TBytes Record(uint16_t id, const plat::TBytes& body) {
  plat::TBytes r{static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(body.size()),
                 static_cast<uint8_t>(body.size() >> 8)};
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

plat::TBytes Bof(uint16_t version, uint16_t type) {
  return Record(0x0809, {static_cast<uint8_t>(version), static_cast<uint8_t>(version >> 8), static_cast<uint8_t>(type),
                         static_cast<uint8_t>(type >> 8), 0xBB, 0x0D, 0xCC, 0x07, 0, 0, 0, 0, 6, 0, 0, 0});
}

// A workbook stream of the globals and one worksheet "S", each with the
// extra records given: BIFF8 (version 0x0600) or Excel 95 (0x0500, whose
// BOUNDSHEET name has no option byte).
plat::TBytes SmallStream(uint16_t version, const plat::TBytes& globalsExtra, const plat::TBytes& sheetExtra) {
  const plat::TBytes eof = Record(0x000A, {});
  plat::TBytes globals = Bof(version, 5);
  globals.insert(globals.end(), globalsExtra.begin(), globalsExtra.end());
  const plat::TBytes name = version >= 0x0600 ? plat::TBytes{1, 0, 'S'} : plat::TBytes{1, 'S'};
  const size_t boundSheetSize = 4 + 6 + name.size();
  const uint32_t sheetAt = static_cast<uint32_t>(globals.size() + boundSheetSize + eof.size());
  plat::TBytes boundBody = {static_cast<uint8_t>(sheetAt), static_cast<uint8_t>(sheetAt >> 8),
                            static_cast<uint8_t>(sheetAt >> 16), static_cast<uint8_t>(sheetAt >> 24), 0, 0};
  boundBody.insert(boundBody.end(), name.begin(), name.end());
  const plat::TBytes bound = Record(0x0085, boundBody);
  plat::TBytes stream = globals;
  stream.insert(stream.end(), bound.begin(), bound.end());
  stream.insert(stream.end(), eof.begin(), eof.end());
  const plat::TBytes sheet = Bof(version, 0x10);
  stream.insert(stream.end(), sheet.begin(), sheet.end());
  stream.insert(stream.end(), sheetExtra.begin(), sheetExtra.end());
  stream.insert(stream.end(), eof.begin(), eof.end());
  return stream;
}

// The BIFF8 one in the compound file of lo_workbook.xls.
plat::TBytes SmallXls(const plat::TBytes& globalsExtra, const plat::TBytes& sheetExtra) {
  return RewriteOle2Stream(Bytes(DataPath("biff8", "lo_workbook.xls")), u"Workbook",
                           SmallStream(0x0600, globalsExtra, sheetExtra));
}

// The error an open ends in; empty when it opened.
std::optional<EDudoZovDirIvevideException> OpenError(TDzvSpreadsheet& book, const plat::TBytes& file) {
  try {
    OpenBytes(book, file);
  } catch (const EDudoZovDirIvevideException& e) {
    return e;
  }
  return std::nullopt;
}

// The hostile files the fuzz targets found (their seeds): each ends in
// message 4 at open, naming the record that is too short where one is,
// instead of opening and failing later in a save or an option.
TEST(SpreadsheetDamagedFiles, FuzzFindingsEndInMessage4AtOpen) {
  const struct {
    const char* target;
    const char* file;
    const char16_t* named;
  } cases[] = {
      {"workbook_open", "workbook_open-no-sheets-save-index-out-of-bounds.xls", u""},
      {"workbook_open", "workbook_open-short-password-record-save-range-error.xls", u"0x13 "},
      {"workbook_open", "workbook_open-short-sheet-protect-record-save-range-error.xls", u"0x12 "},
      {"workbook_options", "workbook_options-short-defaultrowheight-range-error.xls", u"0x225 "},
      {"workbook_options", "workbook_options-short-workbook-protect-range-error.xls", u"0x12 "},
      {"workbook_options", "workbook_options-short-scroll-bar-obj-save-range-error.xls", u"0x5D "},
  };
  for (const auto& c : cases) {
    TDzvSpreadsheet book;
    const auto error = OpenError(book, Bytes(fs::path(DVX_SOURCE_DIR) / "fuzz" / "seeds" / c.target / c.file));
    ASSERT_TRUE(error) << c.file << " opened";
    EXPECT_EQ(error->MessageId, XlsMsg::ErrExcelInvalid) << c.file;
    EXPECT_TRUE(error->Message().starts_with(u"Error reading Excel records. File invalid")) << c.file;
    EXPECT_NE(error->Message().find(c.named), plat::UString::npos) << c.file << ": " << plat::ToUtf8(error->Message());
  }
}

// A stream with no sheet, or with fewer sheets than its BOUNDSHEET records,
// is damaged for the BIFF8 loader and for the Excel 95 one.
TEST(SpreadsheetDamagedFiles, WorkbooksWithoutTheirSheets) {
  const plat::TBytes eof = Record(0x000A, {});
  const auto stream = [&](uint16_t version, const plat::TBytes& middle) {
    plat::TBytes s = Bof(version, 5);
    s.insert(s.end(), middle.begin(), middle.end());
    s.insert(s.end(), eof.begin(), eof.end());
    return s;
  };
  // BOUNDSHEET of BIFF5 and BIFF8 alike up to the name: offset past the end.
  const plat::TBytes pastTheEnd = Record(0x0085, {0x00, 0x10, 0x00, 0x00, 0, 0, 1, 'S'});
  const plat::TBytes pastTheEnd8 = Record(0x0085, {0x00, 0x10, 0x00, 0x00, 0, 0, 1, 0, 'S'});
  const plat::TBytes lo = Bytes(DataPath("biff8", "lo_workbook.xls"));
  const std::vector<std::pair<const char*, plat::TBytes>> files = {
      {"BIFF8, globals only", RewriteOle2Stream(lo, u"Workbook", stream(0x0600, {}))},
      {"BIFF8, sheet past the end", RewriteOle2Stream(lo, u"Workbook", stream(0x0600, pastTheEnd8))},
      {"BIFF5, globals only", RewriteOle2Stream(BookOnlyFile(), u"Book", stream(0x0500, {}))},
      {"BIFF5, sheet past the end", RewriteOle2Stream(BookOnlyFile(), u"Book", stream(0x0500, pastTheEnd))},
  };
  for (const auto& [name, file] : files) {
    TDzvSpreadsheet book;
    const auto error = OpenError(book, file);
    ASSERT_TRUE(error) << name << " opened";
    EXPECT_EQ(error->MessageId, XlsMsg::ErrExcelInvalid) << name;
  }
  // The same streams with their sheet open and save.
  TDzvSpreadsheet book;
  OpenBytes(book, SmallXls({}, {}));
  EXPECT_EQ(book.GetSheetCount(), 1);
  OpenBytes(book, SaveXls(book));
  EXPECT_EQ(book.GetSheetCount(), 1);
}

// Every record kept as read whose fields are read again later: one byte short
// it is message 4 at open, naming it; at its size the workbook opens, saves
// and answers the options that read it.
TEST(SpreadsheetDamagedFiles, ShortFixedSizeRecords) {
  const struct {
    uint16_t id;
    int32_t size;
    bool sheet;
  } cases[] = {
      {0x0012, 2, false}, {0x0013, 2, false}, {0x0019, 2, false}, {0x00DA, 2, false}, {0x01AF, 2, false},
      {0x01BC, 2, false}, {0x005B, 4, false}, {0x0863, 18, false}, {0x089A, 24, false}, {0x0012, 2, true},
      {0x0013, 2, true},  {0x0063, 2, true},  {0x00DD, 2, true},  {0x0225, 4, true},  {0x0080, 8, true},
      {0x0895, 14, true},
  };
  for (const auto& c : cases) {
    const auto file = [&](int32_t size) {
      const plat::TBytes record = Record(c.id, plat::TBytes(static_cast<size_t>(size), 0));
      return c.sheet ? SmallXls({}, record) : SmallXls(record, {});
    };
    const std::string name = (c.sheet ? "sheet " : "globals ") + std::to_string(c.id);
    TDzvSpreadsheet book;
    const auto error = OpenError(book, file(c.size - 1));
    ASSERT_TRUE(error) << name << " opened short";
    EXPECT_EQ(error->MessageId, XlsMsg::ErrExcelInvalid) << name;
    EXPECT_NE(error->Message().find(FormatXlsMessage(XlsMsg::ErrInvalidRecordId, {static_cast<int32_t>(c.id)})), plat::UString::npos)
        << name << ": " << plat::ToUtf8(error->Message());

    // A FILESHARING body goes on with the user name: an empty one.
    ASSERT_FALSE(OpenError(book, file(c.size + (c.id == 0x005B ? 3 : 0)))) << name;
    book.GetWorkbookProtectionOptions();
    book.HasWorkbookProtection();
    book.HasSharedWorkbookProtection();
    book.GetSheetProtectionOptions();
    book.HasSheetProtectionPassword();
    book.GetReadOnlyRecommended();
    book.GetDefaultRowHeight();
    book.GetDefaultRowsHidden();
    book.GetMultithreadedRecalcThreads();
    book.GetSaveExternalLinkValues();
    OpenBytes(book, SaveXls(book));
    EXPECT_EQ(book.GetSheetCount(), 1) << name;
  }
}

// A shared or an array formula the engine cannot read refuses the file
// (message 8), naming the sheet as well as the cell that holds it.
TEST(SpreadsheetDamagedFiles, UnreadableSharedAndArrayFormulasNameSheetAndCell) {
  // FORMULA at row 3, column 2 (0-based 2, 1) whose expression is a PtgExp
  // to itself, then the record with the body, one token 0x00.
  const auto file = [](uint16_t flags, uint16_t id, const plat::TBytes& head) {
    plat::TBytes formula{2, 0, 1, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    formula.insert(formula.end(), {static_cast<uint8_t>(flags), 0, 0, 0, 0, 0, 5, 0, 0x01, 2, 0, 1, 0});
    plat::TBytes body = head;
    body.insert(body.end(), {1, 0, 0x00});
    plat::TBytes records = Record(0x0006, formula);
    const plat::TBytes second = Record(id, body);
    records.insert(records.end(), second.begin(), second.end());
    return SmallXls({}, records);
  };
  const struct {
    const char* name;
    plat::TBytes file;
  } cases[] = {
      {"SHRFMLA", file(0x0008, 0x04BC, {2, 0, 2, 0, 1, 1, 0, 1})},
      {"ARRAY", file(0x0000, 0x0221, {2, 0, 2, 0, 1, 1, 0, 0, 0, 0, 0, 0})},
  };
  for (const auto& c : cases) {
    TDzvSpreadsheet book;
    const auto error = OpenError(book, c.file);
    ASSERT_TRUE(error) << c.name << " opened";
    EXPECT_EQ(error->MessageId, 8) << c.name;
    EXPECT_EQ(plat::ToUtf8(error->Message()),
              "Formula at Row 3, column 2  is not supported. Token Id: 0x00 (Sheet \"S\", cell B3)")
        << c.name;
  }
}

// Two more workbooks other programs open and the engine refused: gnumeric's
// defined name whose formula holds a fixed call of a function id the table
// lacks (kept as read, evaluating to #NAME?, its bytes saved back), and its
// Excel 95 file that says CODEPAGE 1200 over 8-bit strings (read as
// Windows-1252, as xlrd and LibreOffice read it).
TEST(SpreadsheetDamagedFiles, GnumericNamesAndCodePagesOpen) {
  std::vector<std::string> notes;
  DudoZovTrace::SetHandler([&](const TDudoZovErrorInfo& e) { notes.push_back(plat::ToUtf8(e.FileName)); });
  const plat::TBytes name =
      Record(0x0018, {0, 0, 0, 5, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'T', 'o', 't', 'a', 'l', 0x61, 0x54, 0x00});
  TDzvSpreadsheet book;
  const auto error = OpenError(book, SmallXls(name, {}));
  ASSERT_FALSE(error) << plat::ToUtf8(error->Message());
  ASSERT_EQ(book.GetNamedRangeCount(), 1);
  TXlsNamedRange range;
  book.GetNamedRange(1, range);
  EXPECT_EQ(range.Name, u"Total");
  const std::string kept = "The formula of the name \"Total\" cannot be read: it is kept as read and evaluates to #NAME?.";
  EXPECT_EQ(std::count(notes.begin(), notes.end(), kept), 1);
  const plat::TBytes saved = WorkbookStreamOf(SaveXls(book));
  const plat::TBytes bytes = {'T', 'o', 't', 'a', 'l', 0x61, 0x54, 0x00};
  EXPECT_NE(std::search(saved.begin(), saved.end(), bytes.begin(), bytes.end()), saved.end());
  // An .xlsx has no place for those bytes: the name is written as the
  // #NAME? it evaluates to, and the save says so.
  notes.clear();
  plat::TMemoryStream xlsx;
  book.SaveToStream(xlsx, TFileFormats::Xlsx, u'\t', nullptr);
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "The formula of the name \"Total\" cannot be saved in this format: the name is saved as #NAME?."}));

  const plat::TBytes file = Bytes(DataPath("interop", "gnumeric_b5.xls"));
  plat::TBytes stream = WorkbookStreamOf(file, u"Book");
  const plat::TBytes codePage = {0x42, 0x00, 0x02, 0x00, 0xE4, 0x04};
  const auto at = std::search(stream.begin(), stream.end(), codePage.begin(), codePage.end());
  ASSERT_NE(at, stream.end());
  at[4] = 0xB0;  // 1200
  TDzvSpreadsheet b5;
  ASSERT_FALSE(OpenError(b5, RewriteOle2Stream(file, u"Book", stream)));
  plat::UString sheetName;
  b5.GetSheetName(1, sheetName);
  EXPECT_EQ(sheetName, u"Calls");
  DudoZovTrace::SetHandler(nullptr);
}

// A DVAL record may hold any window position (the one of an encrypted file
// held 324507998); an .xlsx save writes what its reader takes back, and
// openpyxl reads the file.
TEST(SpreadsheetDamagedFiles, ValidationWindowPositionsSaveWithinRange) {
  TempFolder temp;
  const plat::TBytes file = Bytes(DataPath("validation", "lo_validation.xls"));
  plat::TBytes stream = WorkbookStreamOf(file);
  const plat::TBytes dval = {0xB2, 0x01, 0x12, 0x00};
  const auto at = std::search(stream.begin(), stream.end(), dval.begin(), dval.end());
  ASSERT_NE(at, stream.end());
  const uint32_t far = 324507998;
  for (int i = 0; i < 4; ++i) at[6 + i] = static_cast<uint8_t>(far >> (8 * i));
  TDzvSpreadsheet book;
  ASSERT_FALSE(OpenError(book, RewriteOle2Stream(file, u"Workbook", stream)));
  const fs::path saved = temp.File("window.xlsx");
  book.SaveToFile(U(saved), TFileFormats::Xlsx, u'\t', nullptr);
  TDzvSpreadsheet again;
  ASSERT_NO_THROW(again.OpenFile(U(saved)));
  EXPECT_EQ(Tool(DVX_TEST_PYTHON " -c \"import sys, openpyxl\n"
                 "print(len(openpyxl.load_workbook(sys.argv[1]).worksheets[0].data_validations.dataValidation))\" " +
                 Quote(saved)),
            "7\n");
}

// A one-sheet package ("S") whose sheet part is the given worksheet body.
plat::TBytes SmallXlsx(const std::string& sheetBody) {
  return Package({
      {u"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
       "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override "
       "PartName=\"/xl/worksheets/sheet1.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
      {u"_rels/.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"xl/workbook.xml\"/></Relationships>"},
      {u"xl/workbook.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet name=\"S\" "
       "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {u"xl/_rels/workbook.xml.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
       "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {u"xl/worksheets/sheet1.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
           sheetBody + "</worksheet>"},
  });
}

// Every refusal of an open names the sheet it stopped in and the cell (or,
// for another item, the record, element or defined name), after the text
// and with the message id or error code the reader raised.
TEST(SpreadsheetDamagedFiles, RefusalsNameTheSheetAndTheCell) {
  const auto u16 = [](plat::TBytes b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
    return b;
  };
  // A cell record's head: row, column, XF 15.
  const auto cellHead = [&](uint16_t row, uint16_t col) { return u16(u16(u16({}, row), col), 15); };
  // FORMULA: head, result, flags, chn, then an expression of 20 bytes said
  // and 2 given.
  plat::TBytes formula = cellHead(2, 1);
  formula.insert(formula.end(), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 20, 0, 0x1E, 1});
  plat::TBytes shortNumber = cellHead(4, 2);
  shortNumber.insert(shortNumber.end(), {0, 0});
  plat::TBytes badSst = Record(0x00FC, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 'x'});
  const plat::TBytes label = Record(0x00FD, u16(u16(cellHead(1, 3), 7), 0));
  badSst.insert(badSst.end(), label.begin(), label.end());
  const struct {
    const char* name;
    plat::TBytes file;
    const char* place;
  } cases[] = {
      {"xls: short NUMBER", SmallXls({}, Record(0x0203, shortNumber)), " (Sheet \"S\", cell C5)"},
      {"xls: short NUMBER of Excel 95",
       RewriteOle2Stream(BookOnlyFile(), u"Book", SmallStream(0x0500, {}, Record(0x0203, shortNumber))),
       " (Sheet \"S\", cell C5)"},
      {"xls: FORMULA whose expression runs past its record", SmallXls({}, Record(0x0006, formula)),
       " (Sheet \"S\", cell B3)"},
      {"xls: LABELSST of a string the table lacks", SmallXls(badSst, label), " (Sheet \"S\", cell D2)"},
      {"xls: short DEFAULTROWHEIGHT", SmallXls({}, Record(0x0225, {0})), " (Sheet \"S\", record 0x0225)"},
      {"xls: NAME whose formula runs past its record",
       SmallXls(Record(0x0018, {0, 0, 0, 5, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'T', 'o', 't', 'a', 'l', 0x1E, 1, 0}),
                {}),
       " (defined name \"Total\")"},
      {"xlsx: a number that is none", SmallXlsx("<sheetData><row r=\"5\"><c r=\"C5\"><v>abc</v></c></row></sheetData>"),
       " (Sheet \"S\", cell C5)"},
      {"xlsx: a string the table lacks",
       SmallXlsx("<sheetData><row r=\"3\"><c r=\"D3\" t=\"s\"><v>x</v></c></row></sheetData>"),
       " (Sheet \"S\", cell D3)"},
      {"xlsx: a validation formula cut short",
       SmallXlsx("<sheetData/><dataValidations count=\"1\"><dataValidation type=\"whole\" operator=\"greaterThan\" "
                 "sqref=\"A1\"><formula1>1+</formula1></dataValidation></dataValidations>"),
       " (Sheet \"S\", element <dataValidations>)"},
      {"xlsx: a conditional format formula cut short",
       SmallXlsx("<sheetData/><conditionalFormatting sqref=\"A1\"><cfRule type=\"expression\" priority=\"1\">"
                 "<formula>SUM(</formula></cfRule></conditionalFormatting>"),
       " (Sheet \"S\", element <conditionalFormatting>)"},
      {"xlsx: a merged range that is none",
       SmallXlsx("<sheetData/><mergeCells count=\"1\"><mergeCell ref=\"A1:\"/></mergeCells>"),
       " (Sheet \"S\", element <mergeCells>)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDzvSpreadsheet book;
    try {
      OpenBytes(book, c.file);
      ADD_FAILURE() << "opened";
    } catch (const EDudoZovException& e) {
      const std::string message = plat::ToUtf8(e.Message());
      EXPECT_TRUE(message.ends_with(c.place)) << message;
      EXPECT_EQ(plat::ToUtf8(plat::UString(e.PlaceText())), c.place) << message;
      EXPECT_FALSE(e.BareMessage().empty());
      // Damaged records stay message 4, the code callers test.
      if (std::string(c.name).starts_with("xls:")) {
        const auto* xls = dynamic_cast<const EDudoZovDirIvevideException*>(&e);
        ASSERT_TRUE(xls) << message;
        EXPECT_EQ(xls->MessageId, XlsMsg::ErrExcelInvalid) << message;
      }
    }
  }
}

}  // namespace spreadsheet_files_test
}  // namespace
}  // namespace dzv
