#pragma once
// The workbook object as the rest of the system sees it: TSpreadsheet, an
// abstract class whose numbered operations (slots) are listed once in
// SpreadsheetSlots.def, the settings every workbook object carries, and the
// non-virtual conveniences that fill in defaults before calling a slot.
// Sheets, rows, columns and object indexes are 1-based here.
//
// The header only declares the types the slots name, so that including it
// stays cheap; DzvSpreadsheet.h holds the one implementation.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/CellAddress.h"
#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace plat {
class TStream;
}

namespace dzv {

class TCommentProperties;
struct TCellAddressRange;
struct TSpinProperties;
class ITheme;
class TThemeFont;
class TDrawingColor;
struct TCachedFontWidth;
struct TColumnBlock;
struct TUIColor;
struct TUIRectangle;
class ITextCharReader;
class ITextWriter;
class TAggregateCache;
class TDocumentProperties;
struct TDocumentCustomProperty;
class IDataConnections;
class IXmlMap;
class TCustomXmlPart;
struct TUIPoint;
class ISheetLookup;
class TDzvEncoding;
class TLookupCache;
class TProtection;
class TRichString;
class TSpreadsheet;
struct TDataValidationInfo;
struct THyperLink;
class TVirtualCellEndReadingEventArgs;
class TVirtualCellReadEventArgs;
class TVirtualCellStartReadingEventArgs;
struct TClientAnchor;
struct TRTFRun;
struct TGUID;
struct TXlsCellRange;
struct TXlsNamedRange;
class TCellComparer;
enum class TSortOrder : int32_t;
struct THeaderAndFooter;
struct THeaderFooterHtmlSource;
class THtmlFontEventArgs;
struct TXlsMargins;
struct TPrinterDriverSettings;
struct TCellAddress;
class IReplaceHandler;
class TWorkspace;
class TCalcFlags;
class TCalcState;
class TCellValue;
class TExcelColor;
class TFunctionCache;
struct TDzvFont;
struct TDzvFormat;
struct TDzvApplyFormat;
class TDrawingConditionalFormat;
struct TConditionalFormat;
class ITableDefinition;
class ICustomTableStyle;
struct TUIColor;
struct TPaperDimensions;
struct TProtectedRange;
struct TSharedWorkbookProtectionOptions;
struct TSheetProtectionOptions;
struct TSheetView;
struct TWorkbookProtectionOptions;
enum class TSpreadsheetFormat : int32_t;
enum class TXlsImgType : int32_t;
class IImageProperties;
class IEmbeddedObjects;
class IExcelChart;
class THeaderOrFooterImageProperties;
class TShapeProperties;
class TDrawingRichString;
struct TDrawingHyperlink;
class TExcelObjectList;
class ITokenList;
class TUnsupportedFormulaList;
class TUserDefinedFunction;
class TUserDefinedFunctionContainer;
class TFormulaValue;
struct TCalcStateAndStack;
struct TCellAddress;
struct TCellAddressWithFileName;
struct TCellAddressRange;
template <typename T>
class TDropoutStack;
// The cells a verifying recalculation is following, newest on top.
using TCallChainStack = TDropoutStack<TCellAddressWithFileName>;

// What the walk over hyperlinks hands its procedure: each link and its
// cells (1-based).
using THyperLinkLoopProc = std::function<void(const THyperLink& link, const TXlsCellRange& range)>;
// The callbacks of Subtotal: the label of a summary row from the last cell
// of the group (row and column 1-based, its shown text and value); a format
// passed through with the value of its cell, or without one (grand total).
using TSubtotalLabelProc = std::function<void(int32_t row, int32_t col, const plat::UString& text,
                                              const TCellValue& value, plat::UString& label)>;
using TSubtotalFormatProc = std::function<TDzvFormat(const TDzvFormat& format, const TCellValue& value)>;
using TGrandTotalFormatProc = std::function<TDzvFormat(const TDzvFormat& format)>;

// The panes of a sheet window, numbered as the PANE record numbers them.
enum class TPanePosition : int32_t { LowerRight = 0, UpperRight = 1, LowerLeft = 2, UpperLeft = 3 };

// The file formats of opening and saving.
enum class TFileFormats : int32_t { Automatic = 0, Xls = 1, Text = 2, Pxl = 3, Xlsx = 4, Xlsm = 5 };

// How cell HTML is written: XHtml ends empty elements with " />", the
// others with ">"; Classic style writes font tags, Css span styles.
enum class THtmlVersion : int32_t { Html32 = 0, XHtml = 1, Html5 = 2 };
enum class THtmlStyle : int32_t { Classic = 0, Css = 1 };

enum class TXlsSheetVisible : int32_t { Hidden = 0, VeryHidden = 1, Visible = 2 };

// Dialog is a worksheet marked as a dialog sheet; Unsupported a sheet of
// another kind, kept as it was read.
enum class TSheetType : int32_t { Worksheet = 0, Chart = 1, Dialog = 2, MacroSheet = 3, Unsupported = 4 };

// What an open is given besides the file: the format (Automatic detects
// xls, xlsx and Pocket Excel, never text) and, for text, the delimiter, the
// first row and column (1-based), the column import types (0 general,
// 1 text, 2 skip), the date formats, the encoding (UTF-8 when none) and
// whether a byte-order mark picks the encoding.
struct TOpenArguments {
  TFileFormats Format = TFileFormats::Automatic;
  char16_t Delimiter = u'\t';
  int32_t FirstRow = 1;
  int32_t FirstCol = 1;
  std::vector<int32_t> ColumnTypes;
  std::vector<plat::UString> DateFormats;
  const TDzvEncoding* Encoding = nullptr;
  bool DetectBom = true;
};

// One declared slot.
struct TSpreadsheetSlot {
  int32_t Number;
  const char* Name;
};
inline constexpr int32_t kSpreadsheetSlotCount = 630;
// The declared slots in table order.
std::span<const TSpreadsheetSlot> SpreadsheetSlots();

// Parameter checks shared by the slots: core error 6 when max < min, core
// error 5 naming the parameter (DzvParamName) when value is outside.
void CheckParameterRange(int64_t value, int64_t min, int64_t max, int32_t parameter);
// The same, skipped when path addresses an object ("\", "@" or "|" in it).
void CheckObjectIndexRange(const plat::UString& path, int64_t value, int64_t min, int64_t max, int32_t parameter);
// The parameter names' indexes (DzvParamName).
namespace DzvParam {
inline constexpr int32_t ActiveSheet = 0;
inline constexpr int32_t SheetFrom = 1;
inline constexpr int32_t SheetDest = 2;
inline constexpr int32_t SheetCount = 3;
inline constexpr int32_t CellMergedIndex = 4;
inline constexpr int32_t OutlineLevel = 11;
inline constexpr int32_t PercentOfUsedSheet = 17;
inline constexpr int32_t PageScale = 19;
inline constexpr int32_t Level = 18;
inline constexpr int32_t Index = 23;
inline constexpr int32_t FirstSheetVisible = 24;
inline constexpr int32_t ScreenScaling = 25;
inline constexpr int32_t NamedRangeIndex = 5;
inline constexpr int32_t ImageIndex = 6;
inline constexpr int32_t ObjectIndex = 7;
inline constexpr int32_t CommentIndex = 8;
inline constexpr int32_t HyperLinkIndex = 10;
inline constexpr int32_t SeriesIndex = 15;
inline constexpr int32_t DataValidationIndex = 20;
}  // namespace DzvParam

// Core error 0 naming an operation that this build does not provide yet.
[[noreturn]] void RaiseNotAvailable(const char* operation);

class TCoreSpreadsheet : public TDudoZovObject {
 public:
  // Saving to a file name replaces an existing file; when false the save
  // refuses a name that exists.
  bool AllowOverwritingFiles = false;
};

class TSpreadsheet : public TCoreSpreadsheet {
 public:
  using TVirtualCellReadHandler = std::function<void(TSpreadsheet&, TVirtualCellReadEventArgs&)>;
  using TVirtualCellStartReadingHandler = std::function<void(TSpreadsheet&, TVirtualCellStartReadingEventArgs&)>;
  using TVirtualCellEndReadingHandler = std::function<void(TSpreadsheet&, TVirtualCellEndReadingEventArgs&)>;

  TSpreadsheet();
  ~TSpreadsheet() override;
  TSpreadsheet(const TSpreadsheet&) = delete;
  TSpreadsheet& operator=(const TSpreadsheet&) = delete;

#define DZV_BASE_SLOT(number, result, name, parameters) virtual result name parameters;
#define DZV_SLOT(number, result, name, parameters) virtual result name parameters = 0;
#include "engine/api/SpreadsheetSlots.def"

  // Conveniences over the slots.
  static plat::UString GetEncodingOrDefault(const plat::UString& encoding);
  void NewFile(int32_t sheetCount = 3);
  void OpenFile(const plat::UString& fileName);
  void OpenFile(const plat::UString& fileName, TFileFormats format, char16_t delimiter = u'\t', int32_t firstRow = 1,
                int32_t firstCol = 1, const std::vector<int32_t>& columnTypes = {});
  void Open(plat::TStream& stream);
  void Open(plat::TStream& stream, TFileFormats format, char16_t delimiter = u'\t', int32_t firstRow = 1,
            int32_t firstCol = 1, const std::vector<int32_t>& columnTypes = {});
  int32_t GetSheetIndexOrRaise(const plat::UString& name) { return GetSheetIndex(name, true); }
  // Copies within this workbook.
  void InsertAndCopySheets(int32_t copyFrom, int32_t insertBefore, int32_t count) {
    InsertAndCopySheets(copyFrom, insertBefore, nullptr, count);
  }
  void InsertHPageBreak(int32_t row) { InsertHPageBreak(row, false); }
  void InsertVPageBreak(int32_t col) { InsertVPageBreak(col, false); }
  void Recalc() { Recalc(true); }
  // Cells of the active sheet: the value without its XF, the value of the
  // index-th stored cell of a row, text converted and stored with the
  // cell's format, the text the cell shows, its HTML without the format.
  TCellValue GetCellValue(int32_t row, int32_t col);
  TCellValue GetCellValueIndexed(int32_t row, int32_t index);
  void SetCellFromString(int32_t row, int32_t col, const TRichString& text);
  TRichString GetStringFromCell(int32_t row, int32_t col);
  // The text of the cell as it shows (slot 317 on the active sheet, the
  // cell's own format, no colour asked).
  TRichString GetRichString(int32_t row, int32_t col);
  plat::UString GetHtmlFromCell(int32_t row, int32_t col, THtmlVersion version, THtmlStyle style,
                                const TDzvEncoding* encoding);
  // The bytes of picture index of the active sheet and their type.
  void GetImage(int32_t index, plat::TStream& stream, TXlsImgType& imageType);
  // The description of object index of the active sheet (no path).
  void GetObjectProperties(int32_t index, std::shared_ptr<TShapeProperties>& properties, bool geometry);
  // Removes object index of the active sheet (no path).
  void DeleteObject(int32_t index);
  // The objects of the active sheet as the drawing model asks for them
  // (a companion made on first use, answered by the slots).
  IEmbeddedObjects& EmbeddedObjects();
  // The format index a cell shows: its own, else its row's, else its
  // column's (a negative index meaning none), else the default format; and
  // that format.
  int32_t GetCellVisibleFormat(int32_t row, int32_t col);
  TDzvFormat GetCellVisibleFormatDef(int32_t row, int32_t col);
  // 0 for a hidden row when hiddenIsZero, else the row's height (twips).
  int32_t GetRowHeightHidden(int32_t row, bool hiddenIsZero) {
    return hiddenIsZero && GetRowHidden(row) ? 0 : GetRowHeight(row);
  }
  // The palette entry of an index 1 to 56; otherwise.
  TUIColor GetPaletteColorOrDefault(int32_t index, TUIColor otherwise);
  void SetRowOutlineLevel(int32_t row, int32_t level) { SetRowOutlineLevel(row, row, level); }
  // The cell's comment (row and column 1-based) set to plain text in the
  // comment font (DefaultCommentRuns), no author, through SetComment; null
  // properties give the standard box.
  void SetCommentText(int32_t row, int32_t col, const TCommentProperties* properties, const plat::UString& text);
  // One run over the whole text: "Tahoma", 9 points, automatic colour.
  static std::vector<TRTFRun> DefaultCommentRuns();
  static int32_t DefaultFormatId() { return 0; }
  static int32_t GetPaletteSize() { return 56; }
  int32_t GetFormulaReferenceStyleField() const { return FormulaReferenceStyle; }
  void SetFormulaReferenceStyleField(int32_t style) { FormulaReferenceStyle = style; }
  bool GetNameFormulaSuppressed() const { return NameFormulaSuppressed; }
  void SetNameFormulaSuppressed(bool value) { NameFormulaSuppressed = value; }
  // The cells whose formulas the last save (SaveToFile, SaveToStream) could
  // not write in its format and wrote as their values, each with its sheet,
  // in the order written: empty after a save that kept every formula, after
  // a failed save and before any. A text save, which holds values only,
  // names none.
  const std::vector<TCellAddress>& GetCellsSavedAsValues() const { return cellsSavedAsValues_; }

  // Shared by the copies slot 3 makes; either copy may be freed first.
  std::shared_ptr<TProtection> Protection;
  std::shared_ptr<TDocumentProperties> DocumentProperties;
  // Handed to the xlsx reader and the xls writer.
  uint8_t OptionFlags = 16;
  bool ReadingOption1 = false;
  bool ReadingOption2 = false;
  // Handed to the sheet-copy context when sheets are copied.
  bool SheetCopyOption = false;
  // Used when a save names no format and the extension gives none.
  TFileFormats DefaultSaveFormat = TFileFormats::Automatic;
  // Handed to the xls record loader and the xls writer.
  int32_t LoaderOption = 0;
  // Cells are announced through the virtual-cell events instead of stored.
  bool VirtualMode = false;
  // The most the parts of an .xlsx may inflate to in all while it opens
  // (8 GiB unless set); past it the open ends with a message that says so.
  int64_t DecompressedBudget;
  // Capacity of the stack of cells under evaluation.
  int32_t DropoutDepth = 512;
  TVirtualCellReadHandler OnVirtualCellRead;
  TVirtualCellStartReadingHandler OnVirtualCellStartReading;
  TVirtualCellEndReadingHandler OnVirtualCellEndReading;
  // Set on a copy that views the source's model for range copying.
  bool SharesModel = false;
  // 0 A1, 1 R1C1.
  int32_t FormulaReferenceStyle = 0;
  bool NameFormulaSuppressed = false;
  // The linked workbooks this one belongs to (not owned; null for none).
  TWorkspace* Workspace = nullptr;
  std::unique_ptr<TLookupCache> LookupCache;
  std::unique_ptr<TAggregateCache> AggregateCache;

 protected:
  std::shared_ptr<IEmbeddedObjects> embeddedObjects_;
  std::vector<TCellAddress> cellsSavedAsValues_;

  // The base part of a copy: settings copied, the protection and the
  // properties shared, a new aggregate cache and no lookup cache.
  void CopySettingsTo(TSpreadsheet& copy) const;
};

}  // namespace dzv
