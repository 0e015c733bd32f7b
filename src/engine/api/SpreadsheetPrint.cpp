// The print settings of the active sheet as the workbook object hands them
// out: header and footer, what is printed, and the SETUP record's fields with
// the paper they stand for. Range checks raise message 31 before anything
// changes; the printer fields first get their usual values when the record
// says it holds none.

#include <algorithm>
#include <cstring>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/HeaderFooterHtml.h"
#include "engine/biff8/Sheet.h"
#include "engine/core/PrintValues.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {

// Message raised by CheckPropertyRange, with the offending value, the property name, the lower
// bound and the upper bound as its four arguments.
constexpr int32_t kPropertyRangeMessage = 31;

// One known paper: its code, its name, and its width and height, in inches unless Millimetres is
// set.
struct TPaperEntry {
  int32_t Code;
  const char16_t* Name;
  double Width;
  double Height;
  bool Millimetres;
};

// FindPaperSize searches this table from the start, so the order does not matter. Codes are not
// contiguous (48, 49, 71 to 74 and 84 to 87 are absent), and any code not listed here counts as
// unknown.
constexpr TPaperEntry kPapers[] = {
    {1, u"Letter", 8.5, 11, false},
    {2, u"Lettersmall", 8.5, 11, false},
    {3, u"Tabloid", 11, 17, false},
    {4, u"Ledger", 17, 11, false},
    {5, u"Legal", 8.5, 14, false},
    {6, u"Statement", 5.5, 8.5, false},
    {7, u"Executive", 7.25, 10.5, false},
    {8, u"A3", 297, 420, true},
    {9, u"A4", 210, 297, true},
    {10, u"A4small", 210, 297, true},
    {11, u"A5", 148, 210, true},
    {12, u"B4_JIS", 257, 364, true},
    {13, u"B5_JIS", 182, 257, true},
    {14, u"Folio", 8.5, 13, false},
    {15, u"Quarto", 215, 275, true},
    {16, u"s10x14", 10, 14, false},
    {17, u"s11x17", 11, 17, false},
    {18, u"Note", 8.5, 11, false},
    {19, u"Envelope9", 3.875, 8.875, false},
    {20, u"Envelope10", 4.125, 9.5, false},
    {21, u"Envelope11", 4.5, 10.375, false},
    {22, u"Envelope12", 4.75, 11, false},
    {23, u"Envelope14", 5, 11.5, false},
    {24, u"C", 17, 22, false},
    {25, u"D", 22, 34, false},
    {26, u"E", 34, 44, false},
    {27, u"EnvelopeDL", 110, 220, true},
    {28, u"EnvelopeC5", 162, 229, true},
    {29, u"EnvelopeC3", 324, 458, true},
    {30, u"EnvelopeC4", 229, 324, true},
    {31, u"EnvelopeC6", 114, 162, true},
    {32, u"EnvelopeC6_C5", 114, 229, true},
    {33, u"B4_ISO", 250, 353, true},
    {34, u"B5_ISO", 176, 250, true},
    {35, u"B6_ISO", 125, 176, true},
    {36, u"EnvelopeItaly", 110, 230, true},
    {37, u"EnvelopeMonarch", 3.875, 7.5, false},
    {38, u"s63_4Envelope", 4.375, 6.5, false},
    {39, u"USStandardFanfold", 14.875, 11, false},
    {40, u"GermanStdFanfold", 8.5, 12, false},
    {41, u"GermanLegalFanfold", 8.5, 13, false},
    {42, u"B4_ISO_2", 250, 353, true},
    {43, u"JapanesePostcard", 100, 148, true},
    {44, u"s9x11", 9, 11, false},
    {45, u"s10x11", 10, 11, false},
    {46, u"s15x11", 15, 11, false},
    {47, u"EnvelopeInvite", 220, 220, true},
    {50, u"LetterExtra", 9.5, 12, false},
    {51, u"LegalExtra", 9.5, 15, false},
    {52, u"TabloidExtra", 11.6875, 18, false},
    {53, u"A4Extra", 235, 322, true},
    {54, u"LetterTransverse", 8.5, 11, false},
    {55, u"A4Transverse", 210, 297, true},
    {56, u"LetterExtraTransv", 9.5, 12, false},
    {57, u"SuperA_A4", 227, 356, true},
    {58, u"SuperB_A3", 305, 487, true},
    {59, u"LetterPlus", 8.5, 12.6875, false},
    {60, u"A4Plus", 210, 330, true},
    {61, u"A5Transverse", 148, 210, true},
    {62, u"B5_JIS_Transverse", 182, 257, true},
    {63, u"A3Extra", 322, 445, true},
    {64, u"A5Extra", 174, 235, true},
    {65, u"B5_ISO_Extra", 201, 276, true},
    {66, u"A2", 420, 594, true},
    {67, u"A3Transverse", 297, 420, true},
    {68, u"A3ExtraTransverse", 322, 445, true},
    {69, u"DblJapanesePostcard", 200, 148, true},
    {70, u"A6", 105, 148, true},
    {75, u"LetterRotated", 11, 8.5, false},
    {76, u"A3Rotated", 420, 297, true},
    {77, u"A4Rotated", 297, 210, true},
    {78, u"A5Rotated", 210, 148, true},
    {79, u"B4_JIS_Rotated", 364, 257, true},
    {80, u"B5_JIS_Rotated", 257, 182, true},
    {81, u"JapanesePostcardRot", 148, 100, true},
    {82, u"DblJapPostcardRot", 148, 200, true},
    {83, u"A6Rotated", 148, 105, true},
    {88, u"B6_JIS", 128, 182, true},
    {89, u"B6_JIS_Rotated", 182, 128, true},
    {90, u"s12x11", 12, 11, false},
};

// Hundredths of an inch: inches exactly, millimetres as mm x 100 / 25.4.
double Hundredths(double size, bool millimetres) { return millimetres ? size * 100 / 25.4 : size * 100; }

// Tenths of a millimetre as hundredths of an inch.
double FromTenthsOfMillimetre(int32_t size) { return size * 10 / 25.4; }

TPaperDimensions A4WithoutName() { return {plat::UString(), Hundredths(210, true), Hundredths(297, true)}; }

// Offsets in the driver data: a reserved word, then a wide-character DEVMODE
// whose fields flags sit at 72 of its own.
constexpr size_t kMinDriverData = 87;
// The fields flags sit at 2 + 72. The paper size, length and width words follow at 80, 82 and 84.
// Each is read as two bytes, so the last byte read is 85, which is inside the 87-byte minimum.
constexpr size_t kFieldsAt = 74;
constexpr size_t kPaperSizeAt = 80;
constexpr size_t kPaperLengthAt = 82;
constexpr size_t kPaperWidthAt = 84;
// Bits of the fields flags that say whether the size, length and width words hold data. When a bit
// is clear, that word is ignored.
constexpr uint32_t kDmPaperSize = 0x2;
constexpr uint32_t kDmPaperLength = 0x4;
constexpr uint32_t kDmPaperWidth = 0x8;

// Little-endian. The top byte is widened to uint32_t before the 24-bit shift so that a byte of
// 0x80 or more does not shift into the sign of an int. The caller must keep at + 3 inside data.
uint32_t ReadU32(std::span<const uint8_t> data, size_t at) {
  return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}
// Sign-extends the little-endian word: the bytes 0xFF 0xFF give -1, and 0x34 0x08 gives 2100.
int32_t ReadI16(std::span<const uint8_t> data, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(data[at] | data[at + 1] << 8));
}

// Both bounds are inclusive. For 0 to 65535, the values 0 and 65535 pass, while -1 and 65536 raise
// message 31.
void CheckPropertyRange(int32_t value, int32_t min, int32_t max, const char16_t* property) {
  if (value < min || value > max)
    DzvRaiseXlsError(kPropertyRangeMessage, {TVarRec(value), TVarRec(plat::UString(property)), TVarRec(min),
                                             TVarRec(max)});
}

// Creates the SETUP record when it is missing, so the getters below can also add one to a sheet
// that had none.
TSetupRecord& SetupOf(TSheet& sheet) {
  sheet.PageSetup.EnsureSetup(sheet.IsChartSheet());
  return *sheet.PageSetup.Setup;
}

}  // namespace

// On a match, this fills the name and converts the size to hundredths of an inch. Code 1 gives 850
// x 1100 and code 9 gives about 826.77 x 1169.29. On a miss, result is overwritten with
// "Undefined" and 0 x 0, and false is returned.
bool FindPaperSize(int32_t code, TPaperDimensions& result) {
  for (const TPaperEntry& entry : kPapers) {
    if (entry.Code != code) continue;
    result = {entry.Name, Hundredths(entry.Width, entry.Millimetres), Hundredths(entry.Height, entry.Millimetres)};
    return true;
  }
  result = {u"Undefined", 0, 0};
  return false;
}

// The paper for a SETUP paper code. A listed code wins. Otherwise the printer driver data decides,
// and failing that the result is an unnamed A4.
TPaperDimensions PaperDimensionsOf(int32_t paperSize, std::span<const uint8_t> driverData) {
  TPaperDimensions result;
  FindPaperSize(paperSize, result);
  // A miss leaves Width at 0, so a positive width means the code was found in the table.
  if (result.Width > 0) return result;
  // Driver data shorter than 87 bytes, or with a non-zero reserved word, is not read at all.
  if (driverData.size() < kMinDriverData || driverData[0] != 0 || driverData[1] != 0) return A4WithoutName();
  const uint32_t fields = ReadU32(driverData, kFieldsAt);
  result = A4WithoutName();
  // A failed FindPaperSize has already set result to "Undefined" and 0 x 0, so the A4 fallback is
  // restored here. The mask turns a negative word back into its unsigned code, for example -1 into
  // 65535.
  if ((fields & kDmPaperSize) != 0 && FindPaperSize(ReadI16(driverData, kPaperSizeAt) & 0xFFFF, result) == false)
    result = A4WithoutName();
  // Width and length arrive in tenths of a millimetre, so 2100 becomes about 826.77. If only one
  // of the two is given, the name still becomes "Custom" and the other dimension keeps the table
  // or A4 value.
  if ((fields & kDmPaperWidth) != 0) {
    result.PaperName = u"Custom";
    result.Width = FromTenthsOfMillimetre(ReadI16(driverData, kPaperWidthAt));
  }
  if ((fields & kDmPaperLength) != 0) {
    result.PaperName = u"Custom";
    result.Height = FromTenthsOfMillimetre(ReadI16(driverData, kPaperLengthAt));
  }
  // A zero or negative custom width or length, such as a stored 0, makes the whole result the
  // unnamed A4.
  if (!(result.Width > 0) || !(result.Height > 0)) return A4WithoutName();
  return result;
}

// ---- header, footer and what is printed ----

plat::UString TDzvSpreadsheet::GetPageHeader() { return CheckedSheet().PageSetup.HeaderFooter.DefaultHeader; }
// The getters return DefaultHeader and DefaultFooter, while these setters go through SetHeader and
// SetFooter rather than assigning those members.
void TDzvSpreadsheet::SetPageHeader(const plat::UString& value) { CheckedSheet().PageSetup.HeaderFooter.SetHeader(value); }
plat::UString TDzvSpreadsheet::GetPageFooter() { return CheckedSheet().PageSetup.HeaderFooter.DefaultFooter; }
void TDzvSpreadsheet::SetPageFooter(const plat::UString& value) { CheckedSheet().PageSetup.HeaderFooter.SetFooter(value); }

// Grid lines, headings and fit-to-page live in the sheet globals, and the centring flags in the
// page setup. None of these touch the SETUP record.
bool TDzvSpreadsheet::GetPrintGridLines() { return CheckedSheet().SheetGlobals.PrintGridLines; }
void TDzvSpreadsheet::SetPrintGridLines(bool value) { CheckedSheet().SheetGlobals.PrintGridLines = value; }
bool TDzvSpreadsheet::GetPrintHeadings() { return CheckedSheet().SheetGlobals.PrintHeaders; }
void TDzvSpreadsheet::SetPrintHeadings(bool value) { CheckedSheet().SheetGlobals.PrintHeaders = value; }
bool TDzvSpreadsheet::GetPrintHCentered() { return CheckedSheet().PageSetup.HCenter; }
void TDzvSpreadsheet::SetPrintHCentered(bool value) { CheckedSheet().PageSetup.HCenter = value; }
bool TDzvSpreadsheet::GetPrintVCentered() { return CheckedSheet().PageSetup.VCenter; }
void TDzvSpreadsheet::SetPrintVCentered(bool value) { CheckedSheet().PageSetup.VCenter = value; }
bool TDzvSpreadsheet::GetPrintToFit() { return CheckedSheet().SheetGlobals.Options.FitToPage; }
void TDzvSpreadsheet::SetPrintToFit(bool value) { CheckedSheet().SheetGlobals.Options.FitToPage = value; }

// ---- the SETUP record ----

int32_t TDzvSpreadsheet::GetPrintCopies() { return SetupOf(CheckedSheet()).GetPrintCopies(); }

// The record is ensured first. The copy count is then checked against 0 to 65535 and stored only
// if it passes.
void TDzvSpreadsheet::SetPrintCopies(int32_t value) {
  TSetupRecord& setup = SetupOf(CheckedSheet());
  CheckPropertyRange(value, 0, 65535, u"PrintCopies");
  setup.SetPrintCopies(value);
}

int32_t TDzvSpreadsheet::GetPrintXResolution() { return SetupOf(CheckedSheet()).GetPrintXResolution(); }

// Same 0 to 65535 check as the copy count, applied to the horizontal resolution.
void TDzvSpreadsheet::SetPrintXResolution(int32_t value) {
  TSetupRecord& setup = SetupOf(CheckedSheet());
  CheckPropertyRange(value, 0, 65535, u"PrintXResolution");
  setup.SetPrintXResolution(value);
}

int32_t TDzvSpreadsheet::GetPrintYResolution() { return SetupOf(CheckedSheet()).GetPrintYResolution(); }

// Same check again, applied to the vertical resolution.
void TDzvSpreadsheet::SetPrintYResolution(int32_t value) {
  TSetupRecord& setup = SetupOf(CheckedSheet());
  CheckPropertyRange(value, 0, 65535, u"PrintYResolution");
  setup.SetPrintYResolution(value);
}

// The print options go through the sheet itself, not through SetupOf.
int32_t TDzvSpreadsheet::GetPrintOptions() { return CheckedSheet().GetPrintOptions(); }
void TDzvSpreadsheet::SetPrintOptions(int32_t value) { CheckedSheet().SetPrintOptions(value); }

// Reading the orientation needs the chart-sheet flag, while SetPrintLandscape stores the value
// without it.
bool TDzvSpreadsheet::GetPrintLandscape() {
  TSheet& sheet = CheckedSheet();
  return SetupOf(sheet).GetLandscape(sheet.IsChartSheet());
}

void TDzvSpreadsheet::SetPrintLandscape(bool value) { SetupOf(CheckedSheet()).SetLandscape(value); }

// A stored scale of 0 or less is reported as 100.
int32_t TDzvSpreadsheet::GetPrintScale() {
  const int32_t scale = SetupOf(CheckedSheet()).GetPrintScale();
  return scale <= 0 ? 100 : scale;
}

// Because 0 passes the range check, a scale of 0 can be stored and will then read back as 100.
void TDzvSpreadsheet::SetPrintScale(int32_t value) {
  TSetupRecord& setup = SetupOf(CheckedSheet());
  CheckPropertyRange(value, 0, 65535, u"PrintScale");
  setup.SetPrintScale(value);
}

Nullable<int32_t> TDzvSpreadsheet::GetPageStart() { return SetupOf(CheckedSheet()).GetPageStart(); }
void TDzvSpreadsheet::SetPageStart(Nullable<int32_t> value) { SetupOf(CheckedSheet()).SetPageStart(value); }
// The horizontal and vertical page counts map to the SETUP fit width and fit height.
int32_t TDzvSpreadsheet::GetPrintNumberHorizontalPages() { return SetupOf(CheckedSheet()).GetFitWidth(); }
void TDzvSpreadsheet::SetPrintNumberHorizontalPages(int32_t value) { SetupOf(CheckedSheet()).SetFitWidth(value); }
int32_t TDzvSpreadsheet::GetPrintNumberVerticalPages() { return SetupOf(CheckedSheet()).GetFitHeight(); }
void TDzvSpreadsheet::SetPrintNumberVerticalPages(int32_t value) { SetupOf(CheckedSheet()).SetFitHeight(value); }
int32_t TDzvSpreadsheet::GetPrintPaperSize() { return SetupOf(CheckedSheet()).GetPaperSize(); }
// Only the low 16 bits are stored: 65537 becomes 1, and -1 becomes 65535.
void TDzvSpreadsheet::SetPrintPaperSize(int32_t value) { SetupOf(CheckedSheet()).SetPaperSize(value & 0xFFFF); }

// The paper code comes through GetPrintPaperSize. The driver data is the PLS record's bytes, or an
// empty span when the sheet has none. With no PLS, an unknown code therefore ends as the unnamed
// A4.
TPaperDimensions TDzvSpreadsheet::GetPrintPaperDimensions() {
  const int32_t paperSize = GetPrintPaperSize();
  const TPlsRecord* driverData = ActiveSheetObject().PageSetup.Pls.get();
  return PaperDimensionsOf(paperSize, driverData ? std::span<const uint8_t>(driverData->Data)
                                                 : std::span<const uint8_t>());
}

// ---- header and footer sections, margins, printer driver data ----

void TDzvSpreadsheet::GetPageHeaderAndFooter(THeaderAndFooter& value) {
  // Copies the whole header and footer object, all sections included.
  value = CheckedSheet().PageSetup.HeaderFooter;
}

// Without an active sheet there is nothing to set: core error 2 as for the
// other page settings.
void TDzvSpreadsheet::SetPageHeaderAndFooter(const THeaderAndFooter& value) {
  CheckedSheet().PageSetup.HeaderFooter = value;
}

void TDzvSpreadsheet::GetHeaderFooterHtml(const plat::UString* section, const plat::UString& imageHtml,
                                          plat::UString& html, const THeaderFooterHtmlSource& page,
                                          const std::function<void(THtmlFontEventArgs&)>& fontEvent,
                                          int32_t htmlVersion, int32_t pageCount, int32_t pageNumber) {
  // Cleared first, so a null section leaves html empty instead of keeping the caller's old text.
  html.clear();
  if (section == nullptr) return;
  html = HeaderFooterToHtml(page, *section, imageHtml, fontEvent, htmlVersion, pageCount, pageNumber);
}

// Text that does not start with "&L", "&C" or "&R" gets "&C" put in front, so "Page" goes wholly
// to the centre. As an example, "&LA&RB" gives left "A", an empty centre and right "B".
void TDzvSpreadsheet::SplitHeaderFooterSections(const plat::UString& text, plat::UString& left,
                                                plat::UString& centre, plat::UString& right) {
  static constexpr char16_t kMarkers[3][3] = {u"&L", u"&C", u"&R"};
  plat::UString full = text;
  if (!full.starts_with(kMarkers[0]) && !full.starts_with(kMarkers[1]) && !full.starts_with(kMarkers[2]))
    full.insert(0, kMarkers[1]);
  size_t at[3];
  // Only the first occurrence of each marker counts. A repeated marker stays inside the text of
  // the section before it: "&LA&LB" gives left "A&LB".
  for (int32_t i = 0; i < 3; ++i) at[i] = full.find(kMarkers[i]);
  plat::UString* sections[3] = {&left, &centre, &right};
  for (int32_t i = 0; i < 3; ++i) {
    if (at[i] == plat::UString::npos) {
      sections[i]->clear();
      continue;
    }
    // A section runs up to the nearest marker found after its own, or to the end of the text. The
    // two marker characters are skipped.
    size_t end = full.size();
    for (int32_t j = 0; j < 3; ++j)
      if (j != i && at[j] != plat::UString::npos && at[j] > at[i]) end = std::min(end, at[j]);
    *sections[i] = full.substr(at[i] + 2, end - at[i] - 2);
  }
}

// The sheet takes and returns the margins in the order left, top, right, bottom, header, footer.
void TDzvSpreadsheet::GetPrintMargins(TXlsMargins& margins) {
  CheckedSheet().GetPrintMargins(margins.Left, margins.Top, margins.Right, margins.Bottom, margins.Header,
                                 margins.Footer);
}

void TDzvSpreadsheet::SetPrintMargins(const TXlsMargins& margins) {
  CheckedSheet().SetPrintMargins(margins.Left, margins.Top, margins.Right, margins.Bottom, margins.Header,
                                 margins.Footer);
}

// The driver data passes through as bytes in both directions.
void TDzvSpreadsheet::GetPrinterDriverSettings(TPrinterDriverSettings& settings) {
  settings.Data = CheckedSheet().GetPrinterDriverSettings();
}

void TDzvSpreadsheet::SetPrinterDriverSettings(const TPrinterDriverSettings& settings) {
  CheckedSheet().SetPrinterDriverSettings(settings.Data);
}

}  // namespace dzv
