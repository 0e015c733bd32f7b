/*
 * Implements the non-virtual parts of TSpreadsheet: the table of declared slots, the range checks
 * that the slots share, and the construction and teardown of the object. The convenience overloads
 * fill in defaults (an XF of -1, the active sheet, empty arguments) and forward to the matching
 * slot. The virtual-cell events are raised through the Do methods, which do nothing when no
 * handler is set. CopySettingsTo gives a copy the same settings while the protection and document
 * properties stay shared, and it starts the copy with caches of its own.
 */
#include "engine/api/Spreadsheet.h"

#include "engine/api/Workspace.h"

#include "engine/containers/OpenXmlReader.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/RichString.h"
#include "engine/core/UIColor.h"
#include "engine/core/Protection.h"
#include "engine/core/DocumentProperties.h"
#include "engine/core/VirtualCells.h"
#include "engine/formulas/AggregateCache.h"
#include "engine/formulas/LookupCache.h"

namespace dzv {

namespace {

// Each DZV_SLOT entry of the .def file expands to its number and its name, turned into a string by
// the preprocessor, in the file's order.
constexpr TSpreadsheetSlot kSlots[] = {
#define DZV_SLOT(number, result, name, parameters) {number, #name},
#include "engine/api/SpreadsheetSlots.def"
};

// Fills only the text-import fields; DateFormats, Encoding and DetectBom keep their defaults
// (empty, null and true).
TOpenArguments OpenArguments(TFileFormats format, char16_t delimiter, int32_t firstRow, int32_t firstCol,
                             const std::vector<int32_t>& columnTypes) {
  TOpenArguments arguments;
  arguments.Format = format;
  arguments.Delimiter = delimiter;
  arguments.FirstRow = firstRow;
  arguments.FirstCol = firstCol;
  arguments.ColumnTypes = columnTypes;
  return arguments;
}

}  // namespace

// The span views the static array, so it stays valid for the whole run and its length is the
// number of expanded entries.
std::span<const TSpreadsheetSlot> SpreadsheetSlots() { return kSlots; }

// The range itself is checked before the value, so an inverted range raises error 6 whatever the
// value is. For example, value 5 with min 1 and max 3 raises error 5 with the parameter's name, 5,
// 1 and 3.
void CheckParameterRange(int64_t value, int64_t min, int64_t max, int32_t parameter) {
  if (max < min) DzvRaiseCoreError(6, {TVarRec(DzvParamName(parameter)), TVarRec(value)});
  if (value < min || value > max)
    DzvRaiseCoreError(5, {TVarRec(DzvParamName(parameter)), TVarRec(value), TVarRec(min), TVarRec(max)});
}

void CheckObjectIndexRange(const plat::UString& path, int64_t value, int64_t min, int64_t max, int32_t parameter) {
  // A path such as "a|b" addresses an object by path rather than by index, so the index is left
  // unchecked.
  if (path.find_first_of(u"\\@|") != plat::UString::npos) return;
  CheckParameterRange(value, min, max, parameter);
}

void RaiseNotAvailable(const char* operation) {
  // Each byte of the operation name becomes one character of the message, which reads as message
  // 0, a space, the name and " is not available.".
  const std::string name(operation);
  throw EDudoZovCoreException(DzvGetMessage(0) + u" " + plat::UString(name.begin(), name.end()) +
                                  u" is not available.",
                              0);
}

// The lookup cache starts empty; only the aggregate cache is made up front.
TSpreadsheet::TSpreadsheet()
    : DecompressedBudget(kDefaultDecompressedBudget), AggregateCache(std::make_unique<TAggregateCache>()) {}

TSpreadsheet::~TSpreadsheet() {
  // Leaving the workspace here keeps it from holding a pointer to a destroyed workbook.
  if (Workspace) Workspace->Remove(*this);
}

void TSpreadsheet::DoVirtualCellRead(TVirtualCellReadEventArgs& args) {
  // Each event is raised only when its handler is set; with no handler the read goes on silently.
  if (OnVirtualCellRead) OnVirtualCellRead(*this, args);
}

void TSpreadsheet::DoVirtualCellStartReading(TVirtualCellStartReadingEventArgs& args) {
  if (OnVirtualCellStartReading) OnVirtualCellStartReading(*this, args);
}

void TSpreadsheet::DoVirtualCellEndReading(TVirtualCellEndReadingEventArgs& args) {
  if (OnVirtualCellEndReading) OnVirtualCellEndReading(*this, args);
}

void TSpreadsheet::SetCommentText(int32_t row, int32_t col, const TCommentProperties* properties,
                                  const plat::UString& text) {
  // The comment is set with no author and the plain text wrapped in the one default run.
  SetComment(row, col, false, properties, plat::UString(), TRichString::CreateWithRuns(text, DefaultCommentRuns()));
}

std::vector<TRTFRun> TSpreadsheet::DefaultCommentRuns() {
  // Font sizes are in twentieths of a point, so 180 is 9 points.
  constexpr int32_t kCommentFontSize20 = 180;
  return {TRTFRun::Create(0, TDzvFont::Create(u"Tahoma", kCommentFontSize20, TExcelColor::Automatic(),
                                              TFontScheme::None, 0, 0, TDzvUnderline::None, 0))};
}

plat::UString TSpreadsheet::GetEncodingOrDefault(const plat::UString& encoding) {
  return encoding.empty() ? plat::UString(u"UTF-8") : encoding;
}

void TSpreadsheet::NewFile(int32_t sheetCount) { NewFile(sheetCount, TSpreadsheetFormat::v2003); }

void TSpreadsheet::OpenFile(const plat::UString& fileName) { OpenFile(fileName, TOpenArguments()); }

void TSpreadsheet::OpenFile(const plat::UString& fileName, TFileFormats format, char16_t delimiter, int32_t firstRow,
                            int32_t firstCol, const std::vector<int32_t>& columnTypes) {
  OpenFile(fileName, OpenArguments(format, delimiter, firstRow, firstCol, columnTypes));
}

void TSpreadsheet::Open(plat::TStream& stream) { OpenStream(stream, TOpenArguments()); }

void TSpreadsheet::Open(plat::TStream& stream, TFileFormats format, char16_t delimiter, int32_t firstRow,
                        int32_t firstCol, const std::vector<int32_t>& columnTypes) {
  OpenStream(stream, OpenArguments(format, delimiter, firstRow, firstCol, columnTypes));
}

TCellValue TSpreadsheet::GetCellValue(int32_t row, int32_t col) {
  // The XF index that the slot writes back is discarded.
  int32_t xf = -1;
  return GetCellValue(row, col, xf);
}

TCellValue TSpreadsheet::GetCellValueIndexed(int32_t row, int32_t index) {
  int32_t xf = -1;
  return GetCellValueIndexed(GetActiveSheet(), row, index, xf);
}

void TSpreadsheet::SetCellFromString(int32_t row, int32_t col, const TRichString& text) {
  SetCellFromString(GetActiveSheet(), row, col, text, -1, {});
}

TRichString TSpreadsheet::GetStringFromCell(int32_t row, int32_t col) {
  TUIColor color;
  // The colour the slot reports is discarded.
  return GetStringFromCell(GetActiveSheet(), row, col, -1, color);
}

plat::UString TSpreadsheet::GetHtmlFromCell(int32_t row, int32_t col, THtmlVersion version, THtmlStyle style,
                                            const TDzvEncoding* encoding) {
  return GetHtmlFromCell(row, col, version, style, encoding, false);
}

void TSpreadsheet::CopySettingsTo(TSpreadsheet& copy) const {
  // Workspace, DecompressedBudget, the embedded-objects companion and the cells saved as values
  // are not copied.
  copy.AllowOverwritingFiles = AllowOverwritingFiles;
  // Copying the shared pointers leaves both workbooks on the same protection and properties
  // objects.
  copy.Protection = Protection;
  copy.DocumentProperties = DocumentProperties;
  copy.OptionFlags = OptionFlags;
  copy.ReadingOption1 = ReadingOption1;
  copy.ReadingOption2 = ReadingOption2;
  copy.SheetCopyOption = SheetCopyOption;
  copy.DefaultSaveFormat = DefaultSaveFormat;
  copy.LoaderOption = LoaderOption;
  copy.VirtualMode = VirtualMode;
  copy.DropoutDepth = DropoutDepth;
  copy.SharesModel = SharesModel;
  copy.FormulaReferenceStyle = FormulaReferenceStyle;
  copy.NameFormulaSuppressed = NameFormulaSuppressed;
  copy.OnVirtualCellRead = OnVirtualCellRead;
  copy.OnVirtualCellStartReading = OnVirtualCellStartReading;
  copy.OnVirtualCellEndReading = OnVirtualCellEndReading;
  // The caches are never shared, so the copy builds its own from its own cells.
  copy.AggregateCache = std::make_unique<TAggregateCache>();
  copy.LookupCache.reset();
}

}  // namespace dzv
