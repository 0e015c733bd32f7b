// The option slots of the workbook object: the window and view of the active
// sheet, print settings with the paper table, protection switches and
// passwords, calculation and sizing options, and what xlrd, olefile and
// openpyxl read of what they store.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/FileProps.h"
#include "engine/core/CellValue.h"
#include "engine/formulas/CalcState.h"

namespace dzv {
namespace {
namespace spreadsheet_options_test {

using testing::CoreErrorOf;
using testing::MessageOf;
using testing::RunPython;
using testing::TempDir;
using testing::XlsMessageOf;

// Substring test used to check that a refusal message names its parameter.
bool Contains(const plat::UString& text, const char16_t* part) { return text.find(part) != plat::UString::npos; }

// Each test gets its own heap-allocated book, already holding a new file with `sheets` sheets.
std::unique_ptr<TDzvSpreadsheet> NewBook(int32_t sheets = 1) {
  auto book = std::make_unique<TDzvSpreadsheet>();
  book->NewFile(sheets);
  return book;
}

// Saves as xls into the temp dir and returns the quoted path, ready to pass as a Python argument.
std::string Save(TDzvSpreadsheet& book, const TempDir& dir, const std::string& name = "book.xls") {
  const auto path = dir / name;
  // Overwriting is allowed so a test can save to the same name again.
  book.AllowOverwritingFiles = true;
  book.SaveToFile(plat::FromUtf8(path.string()), TFileFormats::Xls, u'\t', nullptr);
  return testing::Quote(path);
}

// The records of the first sheet's substream, read from olefile's Workbook
// stream without our record code: "id:body-hex" per line.
constexpr const char* kSheetRecords = R"(
import sys, struct, olefile
data = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()
pos, depth, sheet = 0, 0, -1
while pos + 4 <= len(data):
    rid, size = struct.unpack_from('<HH', data, pos)
    body = data[pos + 4:pos + 4 + size]
    pos += 4 + size
    if rid == 0x0809:
        sheet += 1
    if sheet == 1:
        print('%04x:%s' % (rid, body.hex()))
    if rid == 0x000A and sheet == 1:
        break
)";

// Returns the hex body from the first "id:" line, or an empty string when the record is absent;
// for "00a1:0100\n", at = 0 and end = 9, so it takes 9 - 0 - 4 - 1 = 4 characters from 5, which is
// "0100".
std::string RecordOf(const std::string& records, const std::string& id) {
  const size_t at = records.find(id + ":");
  if (at == std::string::npos) return std::string();
  const size_t end = records.find('\n', at);
  return records.substr(at + id.size() + 1, end - at - id.size() - 1);
}

// Reads a little-endian 16-bit word at a byte offset in a hex body by swapping its two hex pairs;
// "5000" at offset 0 becomes "0050", which is 80.
int32_t WordAt(const std::string& hex, size_t offset) {
  return std::stoi(hex.substr(offset * 2 + 2, 2) + hex.substr(offset * 2, 2), nullptr, 16);
}

TEST(SpreadsheetOptions, ZoomIsClampedAndViewsSetTheirZoom) {
  auto book = NewBook();
  // Zoom is clamped to 10 - 400: 0, 5, 9 and -3 read 10, and 401 reads 400.
  const std::pair<int32_t, int32_t> cases[] = {{0, 10}, {5, 10}, {9, 10}, {10, 10}, {400, 400}, {401, 400}, {-3, 10}};
  for (const auto& [set, read] : cases) {
    book->SetSheetZoom(set);
    EXPECT_EQ(book->GetSheetZoom(), read) << set;
  }
  TSheetView view;
  view.ViewType = svPageBreakPreview;
  book->SetSheetView(view);
  // Page break preview sets its own zoom of 60 and window option bit 0x800; switching back to
  // normal sets 100 and clears the bit.
  EXPECT_EQ(book->GetSheetZoom(), 60);
  EXPECT_TRUE(book->GetSheetWindowOptions() & 0x800);
  EXPECT_EQ(book->GetSheetView().ViewType, svPageBreakPreview);
  view.ViewType = svNormal;
  book->SetSheetView(view);
  EXPECT_EQ(book->GetSheetZoom(), 100);
  EXPECT_FALSE(book->GetSheetWindowOptions() & 0x800);
  view.ViewType = svPageLayout;
  view.PageLayoutZoom = 75;
  view.ShowRuler = false;
  view.ShowWhitespace = false;
  book->SetSheetView(view);
  const TSheetView read = book->GetSheetView();
  EXPECT_EQ(read.ViewType, svPageLayout);
  EXPECT_EQ(read.PageLayoutZoom, 75);
  EXPECT_FALSE(read.ShowRuler);
  EXPECT_FALSE(read.ShowWhitespace);
  // In page layout view the sheet zoom reads the view's PageLayoutZoom.
  EXPECT_EQ(book->GetSheetZoom(), 75);
}

TEST(SpreadsheetOptions, CalculationAndSizingOptions) {
  auto book = NewBook();
  // The thread count is capped at 1024, while 0 and -1 are stored as given.
  const std::pair<int32_t, int32_t> threads[] = {{4, 4}, {2000, 1024}, {0, 0}, {-1, -1}};
  for (const auto& [set, read] : threads) {
    book->SetMultithreadedRecalcThreads(set);
    EXPECT_EQ(book->GetMultithreadedRecalcThreads(), read) << set;
  }
  // After the last set, with -1, the model holds no MTRSettings record.
  EXPECT_EQ(book->Model().Globals->MTRSettings, nullptr);

  // 99 and 501 lie outside the accepted range, and each is refused with 5 and a message naming
  // ScreenScaling.
  for (int32_t scaling : {99, 501}) {
    EXPECT_EQ(CoreErrorOf([&] { book->SetScreenScaling(scaling); }), 5);
    EXPECT_TRUE(Contains(MessageOf([&] { book->SetScreenScaling(scaling); }), u"ScreenScaling"));
  }
  // The refused values left the default of 100; 500, the upper edge, is taken.
  EXPECT_EQ(book->GetScreenScaling(), 100);
  book->SetScreenScaling(500);
  EXPECT_EQ(book->GetScreenScaling(), 500);

  // 0, 2, -1 and NaN are ignored without an error, so the factor keeps its default of 1.0.
  for (double ignored : {0.0, 2.0, -1.0, std::nan("")}) book->SetRowColSizeFactor1(ignored);
  EXPECT_EQ(book->GetRowColSizeFactor1(), 1.0);
  book->SetRowColSizeFactor1(1.5);
  EXPECT_EQ(book->GetRowColSizeFactor1(), 1.5);

  // Without the records: compatibility is checked and link values saved.
  EXPECT_TRUE(book->GetCheckCompatibility());
  EXPECT_TRUE(book->GetSaveExternalLinkValues());
  book->SetCheckCompatibility(false);
  EXPECT_FALSE(book->GetCheckCompatibility());
  book->SetForceFullCalculation(true);
  EXPECT_TRUE(book->GetForceFullCalculation());
  book->SetForceFullCalculation(false);
  // Turning full calculation off removes the ForceFullCalculation record instead of storing false.
  EXPECT_EQ(book->Model().Globals->ForceFullCalculation, nullptr);

  // The recalculation mode is chosen before a file is open.
  TDzvSpreadsheet fresh;
  fresh.SetRecalcMode(2);
  EXPECT_EQ(fresh.GetRecalcMode(), 2);
  // Once a file is open the mode is refused with 59.
  EXPECT_EQ(CoreErrorOf([&] { book->SetRecalcMode(1); }), 59);
}

TEST(SpreadsheetOptions, SlotsCheckForAnOpenFileFirst) {
  TDzvSpreadsheet book;
  const std::function<void()> checked[] = {
      [&] { book.GetSheetZoom(); },        [&] { book.SetShowGridLines(true); },
      [&] { book.GetPrintScale(); },       [&] { book.SetPageStart(3); },
      [&] { book.GetCalcMode(); },         [&] { book.SetMultithreadedRecalcThreads(2); },
      [&] { book.GetIsTemplate(); },       [&] { book.GetFirstSheetVisible(); },
      [&] { book.SetSheetProtection(u"", TSheetProtectionOptions()); },
      [&] { book.GetProtectedRangeCount(); }};
  // Every slot in the list throws core error 2 when no file is open.
  for (const auto& slot : checked) EXPECT_EQ(CoreErrorOf(slot), 2);
  // GetHideZeroValues answers false with nothing open instead of throwing.
  EXPECT_FALSE(book.GetHideZeroValues());
  // Plain fields need no file.
  book.SetRenderOption(7);
  EXPECT_EQ(book.GetRenderOption(), 7);
}

// A copy of a sheet keeps its zoom and its page layout view, in the
// workbook and in another one.
TEST(SpreadsheetOptions, ACopiedSheetKeepsItsZoomAndPageLayoutView) {
  auto book = NewBook();
  TSheetView view;
  view.ViewType = svPageLayout;
  view.PageLayoutZoom = 75;
  view.ShowRuler = false;
  book->SetSheetView(view);
  auto other = NewBook();
  // The first copy goes into another workbook and the second stays within the same one; both put
  // sheet 1 at position 2.
  other->InsertAndCopySheets(1, 2, book.get(), 1);
  book->InsertAndCopySheets(1, 2, 1);
  for (TDzvSpreadsheet* copied : {book.get(), other.get()}) {
    copied->SetActiveSheet(2);
    EXPECT_EQ(copied->GetSheetZoom(), 75);
    const TSheetView read = copied->GetSheetView();
    EXPECT_EQ(read.ViewType, svPageLayout);
    EXPECT_EQ(read.PageLayoutZoom, 75);
    EXPECT_FALSE(read.ShowRuler);
  }
}

TEST(SpreadsheetOptions, WindowSettingsReachXlrd) {
  auto book = NewBook(2);
  book->SetShowGridLines(false);
  book->SetHideZeroValues(true);
  book->SetShowFormulaText(true);
  book->SetSheetRightToLeft(true);
  book->SetSheetZoom(85);
  // Visibility applies to the active sheet, so sheet 2 is activated to hide it and sheet 1 is
  // activated again before saving.
  book->SetActiveSheet(2);
  book->SetSheetVisible(TXlsSheetVisible::Hidden);
  book->SetActiveSheet(1);
  TempDir dir;
  const std::string file = Save(*book, dir);
  const auto result = RunPython(dir, R"(
import sys, xlrd
for s in xlrd.open_workbook(sys.argv[1]).sheets():
    print(s.visibility, s.show_grid_lines, s.show_zero_values, s.show_formulas, s.columns_from_right_to_left,
          s.scl_mag_factor)
)", file);
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  // Sheet 1 shows every switch set above, with its zoom of 85; hidden sheet 2 has defaults, and
  // xlrd finds no magnification for it.
  EXPECT_EQ(result.Output, "0 0 0 1 1 85\n1 1 1 0 0 None\n");
}

TEST(SpreadsheetOptions, DefaultsOfANewSheet) {
  auto book = NewBook();
  // With the model's default row height cleared, the getter answers 255 and reports the height as
  // automatic.
  book->Model().Sheet(0).SheetGlobals.DefaultRowHeight.reset();
  EXPECT_EQ(book->GetDefaultRowHeight(), 255);
  EXPECT_TRUE(book->GetDefaultRowHeightAutomatic());
  book->SetDefaultRowsHidden(true);
  EXPECT_TRUE(book->GetDefaultRowsHidden());
  // Without SHEETPROTECTION only selecting cells is allowed.
  const TSheetProtectionOptions options = book->GetSheetProtectionOptions();
  // Flags 3 to 15 are all off except 11 and 15.
  for (int32_t i = 3; i < 16; ++i) EXPECT_EQ(options.Flags[i], i == 11 || i == 15) << i;
  EXPECT_EQ(CoreErrorOf([&] { book->SetActiveSheet(0); }), 5);
  // With one sheet, 2 is out of range, and the message names FirstSheetVisible.
  EXPECT_TRUE(Contains(MessageOf([&] { book->SetFirstSheetVisible(2); }), u"FirstSheetVisible"));
  EXPECT_EQ(book->GetLastSavedVersion(), 0);
  TWorkbookGlobals& globals = *book->Model().Globals;
  // If the file has no write access record, one is made with a 112-byte body of 0x20 bytes.
  if (!globals.FileEncryption.WriteAccess)
    globals.FileEncryption.WriteAccess = std::make_unique<TWriteAccessRecord>(plat::TBytes(112, 0x20));
  book->SetWriteAccess(plat::UString(40, u'n'));
  // A 40-character name is stored as its first 31 characters.
  EXPECT_EQ(book->GetWriteAccess(), plat::UString(31, u'n'));
  const plat::TBytes& body = globals.FileEncryption.WriteAccess->Data;
  // The body keeps its 112 bytes and ends in 0x20, so the name is padded instead of resizing the
  // record.
  EXPECT_EQ(body.size(), 112u);
  EXPECT_EQ(body.back(), 0x20);
}

TEST(SpreadsheetOptions, WorksheetCountCountsHiddenWorksheets) {
  auto book = NewBook(3);
  book->SetActiveSheet(2);
  book->SetSheetVisible(TXlsSheetVisible::Hidden);
  // A hidden worksheet still counts.
  EXPECT_EQ(book->GetWorksheetCount(), 3);
  // A value outside the enum reads back as Visible.
  book->SetSheetVisible(static_cast<TXlsSheetVisible>(7));
  EXPECT_EQ(book->GetSheetVisible(), TXlsSheetVisible::Visible);
}

TEST(SpreadsheetPrint, PrintScaleFillsThePrinterDefaults) {
  auto book = NewBook();
  book->SetPrintScale(80);
  TempDir dir;
  const auto result = RunPython(dir, kSheetRecords, Save(*book, dir));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  // 0x00a1 is the id of the page setup record; its 34-byte body gives 68 hex characters, and
  // WordAt offsets below are in bytes.
  const std::string setup = RecordOf(result.Output, "00a1");
  ASSERT_EQ(setup.size(), 68u) << result.Output;
  EXPECT_EQ(WordAt(setup, 0), 1);     // paper
  EXPECT_EQ(WordAt(setup, 2), 80);    // scale
  EXPECT_EQ(WordAt(setup, 32), 1);    // copies
  EXPECT_EQ(WordAt(setup, 12), 600);  // resolutions
  EXPECT_EQ(WordAt(setup, 14), 600);
  EXPECT_EQ(WordAt(setup, 10) & 0x6, 0x2);  // portrait, printer settings valid
}

TEST(SpreadsheetPrint, NoPrinterSettingsAndRangeChecks) {
  auto book = NewBook();
  TSheet& sheet = book->Model().Sheet(0);
  // Setting options bit 0x4 on the setup record makes the print getters ignore the record's stored
  // values.
  sheet.PageSetup.EnsureSetup(false);
  sheet.PageSetup.Setup->SetPrintOptions(0x4);
  // With that bit set, the getters answer fixed defaults: scale 100, one copy, resolution 100,
  // paper 0, portrait.
  EXPECT_EQ(book->GetPrintScale(), 100);
  EXPECT_EQ(book->GetPrintCopies(), 1);
  EXPECT_EQ(book->GetPrintXResolution(), 100);
  EXPECT_EQ(book->GetPrintPaperSize(), 0);
  EXPECT_FALSE(book->GetPrintLandscape());
  EXPECT_EQ(book->GetPrintOptions() & 0x6, 0x6);

  for (int32_t copies : {70000, -1}) {
    // 70000 and -1 are both refused with xls message 31, and the message names PrintCopies.
    EXPECT_EQ(XlsMessageOf([&] { book->SetPrintCopies(copies); }), 31);
    EXPECT_TRUE(Contains(MessageOf([&] { book->SetPrintCopies(copies); }), u"PrintCopies"));
  }
  // A refused value leaves the record saying it has no printer settings.
  EXPECT_EQ(sheet.PageSetup.Setup->GetPrintOptions(true) & 0x4, 0x4);
  EXPECT_EQ(XlsMessageOf([&] { book->SetPageStart(40000); }), 31);
  EXPECT_TRUE(Contains(MessageOf([&] { book->SetPageStart(40000); }), u"PageStart"));
  // A negative start, -5, is taken while 40000 is refused; a null value clears the start.
  book->SetPageStart(-5);
  EXPECT_EQ(book->GetPageStart(), Nullable<int32_t>(-5));
  book->SetPageStart(Nullable<int32_t>());
  EXPECT_TRUE(book->GetPageStart().IsNull());

  book->SetPageHeader(u"&CTitle");
  EXPECT_EQ(book->GetPageHeader(), u"&CTitle");
}

TEST(SpreadsheetPrint, PaperDimensions) {
  auto book = NewBook();
  // Dimensions are in hundredths of an inch: A4 is 210 mm, that is 826.77, and Letter is 8.5 by 11
  // inches, that is 850 by 1100.
  book->SetPrintPaperSize(9);
  TPaperDimensions a4 = book->GetPrintPaperDimensions();
  EXPECT_EQ(a4.PaperName, u"A4");
  EXPECT_NEAR(a4.Width, 826.77, 0.005);
  EXPECT_NEAR(a4.Height, 1169.29, 0.005);
  book->SetPrintPaperSize(1);
  TPaperDimensions letter = book->GetPrintPaperDimensions();
  EXPECT_EQ(letter.PaperName, u"Letter");
  EXPECT_EQ(letter.Width, 850);
  EXPECT_EQ(letter.Height, 1100);

  // Code 0 and codes without an entry fall back on the driver data, else A4.
  const TPaperDimensions none = PaperDimensionsOf(0, {});
  EXPECT_TRUE(none.PaperName.empty());
  EXPECT_NEAR(none.Width, 826.77, 0.005);
  // A 120-byte driver block with flags at byte 74, 9 at byte 80, and the words 3000 and 2000 at
  // bytes 82 and 84.
  plat::TBytes driver(120, 0);
  driver[74] = 0x2 | 0x4 | 0x8;
  driver[80] = 9;
  driver[82] = 3000 & 0xFF;
  driver[83] = 3000 >> 8;
  driver[84] = 2000 & 0xFF;
  driver[85] = 2000 >> 8;
  // Code 48 has no table entry, so the driver block is used: 2000 / 2.54 = 787.4 becomes the width
  // and 3000 / 2.54 = 1181.1 the height.
  const TPaperDimensions custom = PaperDimensionsOf(48, driver);
  EXPECT_EQ(custom.PaperName, u"Custom");
  EXPECT_NEAR(custom.Width, 787.4, 0.05);
  EXPECT_NEAR(custom.Height, 1181.1, 0.05);
  // With only flag 0x2 left at byte 74, the block's size is not used and the answer falls back on
  // A4.
  driver[74] = 0x2;
  EXPECT_EQ(PaperDimensionsOf(48, driver).PaperName, u"A4");
  // A nonzero first byte, or a block cut to 80 bytes, gives no paper name at all.
  driver[0] = 1;
  EXPECT_TRUE(PaperDimensionsOf(48, driver).PaperName.empty());
  EXPECT_TRUE(PaperDimensionsOf(48, std::span<const uint8_t>(driver.data(), 80)).PaperName.empty());
  TPaperDimensions undefined;
  // Code 71 is not found, but the lookup still fills in the name "Undefined".
  EXPECT_FALSE(FindPaperSize(71, undefined));
  EXPECT_EQ(undefined.PaperName, u"Undefined");
}

TEST(SpreadsheetProtection, SheetPasswordIsTheOneOpenpyxlComputes) {
  auto book = NewBook();
  TSheetProtectionOptions options;
  options.Flags[0] = true;   // contents
  options.Flags[1] = true;   // objects
  options.Flags[6] = true;   // insert columns
  options.Flags[15] = true;  // select unlocked cells
  book->SetSheetProtection(u"abc", options);
  EXPECT_TRUE(book->HasSheetProtectionPassword());
  TempDir dir;
  const std::string file = Save(*book, dir);
  const auto records = RunPython(dir, kSheetRecords, file);
  ASSERT_EQ(records.ExitCode, 0) << records.Output;
  const auto hash = RunPython(dir, "from openpyxl.utils.protection import hash_password\n"
                                   "print(hash_password('abc'))\n");
  ASSERT_EQ(hash.ExitCode, 0) << hash.Output;
  // 0x0013 is the password record, whose 2-byte body is four hex characters; it is formatted as
  // four uppercase hex digits to match what openpyxl prints.
  const std::string password = RecordOf(records.Output, "0013");
  ASSERT_EQ(password.size(), 4u);
  char expected[8];
  std::snprintf(expected, sizeof expected, "%04X", WordAt(password, 0));
  EXPECT_EQ(std::string(expected) + "\n", hash.Output);
  // SHEETPROTECTION: objects protected (bit 0 clear), scenarios not (bit 1
  // set), insert columns (bit 5) and select unlocked cells (bit 14).
  const std::string sheetProtection = RecordOf(records.Output, "0867");
  ASSERT_GE(sheetProtection.size(), 42u) << records.Output;
  // SHEETPROTECTION's body is at least 21 bytes (42 hex characters), enough for the option word at
  // byte 19.
  EXPECT_EQ(WordAt(sheetProtection, 19), 0x2 | 0x20 | 0x4000);
  EXPECT_EQ(book->GetSheetProtectionOptions().Flags[6], true);
}

TEST(SpreadsheetProtection, ALongPasswordChangesNothing) {
  auto book = NewBook();
  TWorkbookProtectionOptions lock{false, true};
  book->SetWorkbookProtection(u"first", lock);
  book->SetSheetProtection(u"first", TSheetProtectionOptions());
  book->SetFileWriteReservation(u"first", true, u"me");
  book->SetSharedWorkbookProtection(u"first", TSharedWorkbookProtectionOptions{true});
  TWorkbookGlobals& globals = *book->Model().Globals;
  // The state made with "first" is kept so each refused call below can be shown to change nothing.
  const uint16_t workbookVerifier = globals.WorkbookProtection.Password->GetVerifier();
  const plat::TBytes sharing = globals.FileEncryption.FileSharing->Data;
  TSheet& sheet = book->Model().Sheet(0);
  // A marker hash shows whether a refused sheet password overwrote the stored one.
  sheet.Protection.Password->HashValue = u"kept";
  const plat::UString tooLong(16, u'x');
  // A 16-character password is refused with xls message 53 by each of the four setters.
  EXPECT_EQ(XlsMessageOf([&] { book->SetWorkbookProtection(tooLong, TWorkbookProtectionOptions()); }), 53);
  EXPECT_EQ(XlsMessageOf([&] { book->SetSheetProtection(tooLong, TSheetProtectionOptions()); }), 53);
  EXPECT_EQ(XlsMessageOf([&] { book->SetFileWriteReservation(tooLong, false, u"other"); }), 53);
  EXPECT_EQ(XlsMessageOf([&] { book->SetSharedWorkbookProtection(tooLong, {false}); }), 53);
  EXPECT_TRUE(book->HasSharedWorkbookProtection());
  EXPECT_EQ(globals.WorkbookProtection.Password->GetVerifier(), workbookVerifier);
  EXPECT_TRUE(book->GetWorkbookProtectionOptions().LockStructure);
  EXPECT_EQ(sheet.Protection.Password->HashValue, u"kept");
  EXPECT_EQ(globals.FileEncryption.FileSharing->Data, sharing);
  EXPECT_TRUE(book->IsWriteProtected());

  // An empty password stores verifier 0: no protection although locked.
  book->SetWorkbookProtection(u"", lock);
  EXPECT_FALSE(book->HasWorkbookProtection());
  // An empty reservation password leaves the file not write-protected, and read-only recommended
  // stays false though true was passed.
  book->SetFileWriteReservation(u"", true, u"me");
  EXPECT_FALSE(book->IsWriteProtected());
  EXPECT_FALSE(book->GetReadOnlyRecommended());
}

TEST(SpreadsheetProtection, ProtectedRangesAreOneBasedAtTheApi) {
  auto book = NewBook();
  TProtectedRange range;
  range.Name = u"Inputs";
  // The range is given 1-based at the API; the model stores it 0-based, so top row 2 is saved as
  // 1.
  range.Ranges = {TXlsCellRange::Create(2, 3, 4, 5)};
  book->AddProtectedRange(range);
  EXPECT_EQ(book->Model().Sheet(0).Protection.ProtectedRanges->GetItem(0).Ranges[0].Top, 1);
  const TProtectedRange read = book->GetProtectedRange(1);
  // Reading it back restores the 1-based numbers, so it equals what was given.
  EXPECT_EQ(read, range);
  // With one range, index 2 is refused with 5, and index 0 with a message naming Index.
  EXPECT_EQ(CoreErrorOf([&] { book->GetProtectedRange(2); }), 5);
  EXPECT_TRUE(Contains(MessageOf([&] { book->DeleteProtectedRange(0); }), u"Index"));
  book->DeleteProtectedRange(1);
  EXPECT_EQ(book->GetProtectedRangeCount(), 0);
}

// Column C of shared_formulas.xls holds formulas whose saved results xlrd
// reads as 2, 4, 6.
TEST(SpreadsheetOptions, ManualRecalculationDropsTheSavedResults) {
  const plat::UString path = plat::FromUtf8(biff8test::DataPath("biff8", "shared_formulas.xls").string());
  // The mode is set before OpenFile, since with a file open it is refused (see the calculation
  // test).
  for (int32_t mode : {0, 1, 2, 3}) {
    TDzvSpreadsheet book;
    book.SetRecalcMode(mode);
    book.OpenFile(path);
    TCellList& cells = *book.Model().Sheet(0).Cells;
    for (int32_t row = 0; row < 3; ++row) {
      const TFormulaRecord* formula = cells.GetFormula(row, 2);
      ASSERT_NE(formula, nullptr) << row;
      // Only mode 2 empties the saved results; modes 0, 1 and 3 keep 2, 4 and 6, that is 2 * (row
      // + 1).
      if (mode == 2) {
        EXPECT_EQ(formula->CachedResult.Kind, TFormulaValueKind::Empty) << row;
      } else {
        EXPECT_EQ(formula->CachedResult.Kind, TFormulaValueKind::Number) << mode << " " << row;
        EXPECT_EQ(formula->CachedResult.Number, 2.0 * (row + 1)) << mode << " " << row;
      }
    }
  }
}

// The palette positions xlrd finds in the cell formats' fonts, fills and
// borders (file colour index 8 is position 0).
constexpr const char* kUsedPalette = R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
used = set()
def mark(i):
    if 8 <= i < 64: used.add(i - 8)
for xf in b.xf_list:
    if xf.is_style: continue
    mark(b.font_list[xf.font_index].colour_index)
    bg = xf.background
    if bg.fill_pattern != 0:
        mark(bg.pattern_colour_index)
        if bg.fill_pattern != 1: mark(bg.background_colour_index)
    bd = xf.border
    for style, colour in ((bd.left_line_style, bd.left_colour_index), (bd.right_line_style, bd.right_colour_index),
                          (bd.top_line_style, bd.top_colour_index), (bd.bottom_line_style, bd.bottom_colour_index),
                          (bd.diag_line_style if bd.diag_down or bd.diag_up else 0, bd.diag_colour_index)):
        if style: mark(colour)
print(' '.join(str(p) for p in sorted(used)))
)";

TEST(SpreadsheetOptions, UsedPaletteColorsAreThoseXlrdFinds) {
  TDzvSpreadsheet empty;
  // With nothing open, the list has 57 positions, none of them used.
  EXPECT_EQ(empty.GetUsedPaletteColors(), std::vector<bool>(57, false));

  const auto path = biff8test::DataPath("formats", "cell_formats.xls");
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(path.string()));
  const std::vector<bool> used = book.GetUsedPaletteColors();
  ASSERT_EQ(used.size(), 57u);
  std::string ours;
  // Builds the positions as a space-separated list, in the same form the script prints.
  for (size_t p = 0; p < used.size(); ++p)
    if (used[p]) ours += (ours.empty() ? "" : " ") + std::to_string(p);
  TempDir dir;
  const auto result = RunPython(dir, kUsedPalette, testing::Quote(path));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(ours + "\n", result.Output);
}

// Per sheet with a drawing, "sheet N objects=X images=Y" (N from 0), as the
// fixtures' own drawing walker counts them and as the slots do.
TEST(SpreadsheetOptions, ImageAndObjectCountsAreTheWalkersCounts) {
  auto fresh = NewBook();
  EXPECT_EQ(fresh->GetImageCount(), 0);
  EXPECT_EQ(fresh->GetObjectCount(), 0);

  for (const char* name : {"drawings.xls", "shapes.xls", "controls.xls", "gradient.xls", "many_shapes.xls"}) {
    SCOPED_TRACE(name);
    const auto path = biff8test::DataPath("drawingrecords", name);
    // The fixture's own Python walker counts the drawings, separately from the engine.
    const auto walked = testing::RunCommand(DVX_TEST_PYTHON " " +
                                            testing::Quote(biff8test::DataPath("drawingrecords", "picture_counts.py")) +
                                            " " + testing::Quote(path));
    ASSERT_EQ(walked.ExitCode, 0) << walked.Output;
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(path.string()));
    std::string ours;
    // Sheets are 1-based here but printed from 0, and sheets with neither objects nor images are
    // skipped, as in the walker's output.
    for (int32_t sheet = 1; sheet <= book.GetSheetCount(); ++sheet) {
      book.SetActiveSheet(sheet);
      const int32_t objects = book.GetObjectCount();
      const int32_t images = book.GetImageCount();
      if (objects == 0 && images == 0) continue;
      ours += "sheet " + std::to_string(sheet - 1) + " objects=" + std::to_string(objects) +
              " images=" + std::to_string(images) + "\n";
    }
    EXPECT_EQ(ours, walked.Output);
  }
}

TEST(SpreadsheetOptions, PreservedDatesAreTheCoreSetsSwitches) {
  auto book = NewBook();
  // A new book has no core property set, so both switches read false.
  EXPECT_FALSE(book->GetPreserveCreationDate());
  EXPECT_FALSE(book->GetPreserveModifiedDate());

  book->FileProps().CoreProps = std::make_unique<TCoreFileProps>();
  book->FileProps().CoreProps->Created = u"2020-01-02T03:04:05Z";
  book->SetPreserveCreationDate(true);
  EXPECT_TRUE(book->GetPreserveCreationDate());
  EXPECT_FALSE(book->GetPreserveModifiedDate());
  // Turning the switch on marks Created as set and leaves its value as it was.
  EXPECT_TRUE(book->FileProps().CoreProps->CreatedSet);
  EXPECT_EQ(book->FileProps().CoreProps->Created, u"2020-01-02T03:04:05Z");
  book->SetPreserveModifiedDate(true);
  // The two switches are independent: turning one off leaves the other on.
  book->SetPreserveCreationDate(false);
  EXPECT_FALSE(book->GetPreserveCreationDate());
  EXPECT_TRUE(book->GetPreserveModifiedDate());
}

// Without a core set the switches build one from the summary kept from the
// opened file (LibreOffice made it); olefile reads the same summary.
constexpr const char* kSummary = R"(
import sys, olefile
m = olefile.OleFileIO(sys.argv[1]).get_metadata()
print(m.create_time.strftime('%Y-%m-%dT%H:%M:%SZ'), m.title.decode(), m.author.decode(), sep='|')
)";

TEST(SpreadsheetOptions, PreservedDatesBuildTheCoreSetFromTheOpenedFile) {
  const auto path = biff8test::DataPath("properties", "lo_properties.xls");
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(path.string()));
  EXPECT_FALSE(book.GetPreserveCreationDate());
  // Property id 2 is the title and 3 the subject; unknown ids such as 99 and 0xFFFF + 99 answer an
  // empty string.
  EXPECT_EQ(book.GetDocumentProperty(2), u"Dravix title");
  EXPECT_EQ(book.GetDocumentProperty(3), u"Subject line");
  EXPECT_EQ(book.GetDocumentProperty(99), u"");
  EXPECT_EQ(book.GetDocumentProperty(0xFFFF + 99), u"");
  // Opening the file built no core set; only the switch below builds one.
  ASSERT_EQ(book.FileProps().CoreProps, nullptr);

  // The switch builds the core set from the summary kept from the opened file, taking its title
  // and author.
  book.SetPreserveCreationDate(true);
  ASSERT_NE(book.FileProps().CoreProps, nullptr);
  EXPECT_TRUE(book.GetPreserveCreationDate());
  EXPECT_FALSE(book.GetPreserveModifiedDate());
  EXPECT_EQ(book.FileProps().CoreProps->Title, u"Dravix title");
  EXPECT_EQ(book.FileProps().CoreProps->Creator, u"Ada Author");

  TempDir dir;
  const auto result = RunPython(dir, kSummary, testing::Quote(path));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  const TCoreFileProps& core = *book.FileProps().CoreProps;
  // The creation time, title and author in the built set equal what olefile reads from the same
  // file.
  EXPECT_EQ(result.Output, plat::ToUtf8(core.Created + u"|" + core.Title + u"|" + core.Creator) + "\n");

  // A new workbook has no kept summary: the set is built empty.
  auto fresh = NewBook();
  EXPECT_EQ(fresh->GetDocumentProperty(2), u"");
  fresh->SetPreserveModifiedDate(true);
  // The set is built even though the summary is empty.
  ASSERT_NE(fresh->FileProps().CoreProps, nullptr);
  EXPECT_TRUE(fresh->GetPreserveModifiedDate());
  EXPECT_TRUE(fresh->FileProps().CoreProps->Title.empty());
}

// An xls save stamps the summary's creation and last-saved times with the
// time of saving unless the switches keep them; olefile reads them.
TEST(SpreadsheetOptions, XlsSaveStampsTheSummaryDatesUnlessKept) {
  const auto path = biff8test::DataPath("properties", "lo_properties.xls");
  // "now" means within 600 seconds of the UTC time at which the script runs; any other time is the
  // value kept from the fixture.
  constexpr const char* kDates = R"(
import sys, datetime, olefile
m = olefile.OleFileIO(sys.argv[1]).get_metadata()
now = datetime.datetime.utcnow()
def show(t):
    return 'now' if abs((t - now).total_seconds()) < 600 else t.strftime('%Y-%m-%dT%H:%M:%S')
print(show(m.create_time), show(m.last_saved_time))
)";
  struct Case {
    bool KeepCreated, KeepModified;
    const char* Expected;
  };
  const Case cases[] = {
      {false, false, "now now\n"},
      {true, false, "2021-05-06T07:08:09 now\n"},
      {false, true, "now 2026-12-12T19:50:55\n"},
      {true, true, "2021-05-06T07:08:09 2026-12-12T19:50:55\n"},
  };
  TempDir dir;
  // Each case reopens the fixture and saves again over the same dates.xls.
  for (const Case& c : cases) {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(path.string()));
    if (c.KeepCreated) book.SetPreserveCreationDate(true);
    if (c.KeepModified) book.SetPreserveModifiedDate(true);
    const auto saved = dir / "dates.xls";
    book.AllowOverwritingFiles = true;
    book.SaveToFile(plat::FromUtf8(saved.string()), TFileFormats::Xls, u'\t', nullptr);
    const auto result = RunPython(dir, kDates, testing::Quote(saved));
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    EXPECT_EQ(result.Output, c.Expected) << c.KeepCreated << c.KeepModified;
  }
}

TEST(SpreadsheetCells, ValuesForCalculation) {
  auto book = NewBook(2);
  // Model sheet 1, row 2, column 1 are 0-based; at the API this cell is sheet 2, row 3, column 2.
  book->Model().Sheet(1).Cells->SetCellValue(2, 1, TCellValue::FromNumber(5), -1);
  TCalcState state;
  EXPECT_EQ(book->GetSheetObjectCount(), 2);
  EXPECT_EQ(book->GetCellValueForCalc(2, 3, 2, EmptyCalcFlags(), state, -1).GetAsNumber(), 5);
  int32_t kind = -1, error = -1;
  // Reading an empty cell gives 0, with kind 0 and error 255.
  EXPECT_EQ(book->GetCellNumberForCalc(2, 1, 1, EmptyCalcFlags(), state, kind, error), 0);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(error, 255);
  EXPECT_EQ(book->GetCellNumberForCalc(2, 3, 2, EmptyCalcFlags(), state, kind, error), 5);
  // A number cell gives kind 1.
  EXPECT_EQ(kind, 1);
}

}  // namespace spreadsheet_options_test
}  // namespace
}  // namespace dzv
