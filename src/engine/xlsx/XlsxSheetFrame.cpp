/*
 * Reads and writes the frame of a worksheet or chart sheet in SpreadsheetML. The frame covers
 * sheet properties, views with panes and selections, the default row and column format, columns,
 * protection, protected ranges, hyperlinks, print options, margins, page setup, header and footer,
 * and page breaks. On reading, ReadSheetFrameElement picks a reader for the current tag; each
 * reader fills the TSheet and leaves the reader past the element, and false hands any other tag
 * back to the caller. View children with no reader here are kept as raw XML and written back by
 * TXlsxSheetFrameWriter, which writes one element per method and numbers relationships with
 * relCounter_. WriteRelatedParts writes the printer settings part only when WritePageSetup has
 * given it a relationship number, so it must run after WritePageSetup.
 */
#include "engine/xlsx/XlsxSheetFrame.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/biff8/ColInfo.h"
#include "engine/biff8/PageBreaks.h"
#include "engine/biff8/PageSetup.h"
#include "engine/biff8/SeriesAndViewRecords.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SmallRecords.h"
#include "engine/biff8/WindowRecords.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/containers/ProtectRecords.h"
#include "engine/core/CellAddress.h"
#include "engine/core/CellRange.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/HyperLink.h"
#include "engine/core/XlsMessages.h"
#include "engine/core/XlsTraces.h"
#include "engine/xlsx/XlsxChildren.h"
#include "engine/xlsx/XlsxColor.h"
#include "engine/xlsx/XlsxFrameTags.h"
#include "engine/xlsx/XlsxShared.h"
#include "platform/rtl/Math.h"

namespace dzv {

namespace {

// Message number that WritePageBreaks raises or traces when a break list is over its limit.
constexpr int32_t kTooManyPageBreaksMessage = 36;
// Content type of the part that WriteRelatedParts writes from the sheet's printer driver settings.
constexpr char16_t kPrinterSettingsType[] =
    u"application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings";

// The pane names by index: 0 bottom right, 1 top right, 2 bottom left, 3 top left.
constexpr const char16_t* kPaneNames[] = {u"bottomRight", u"topRight", u"bottomLeft", u"topLeft"};

// Matches only the first three names; "topLeft", an empty text or any unknown text gives 3. For
// example "bottomLeft" gives 2 and "middle" gives 3, which is also the index the writer leaves
// unwritten.
int32_t PaneFromText(plat::UStringView text) {
  for (int32_t i = 0; i < 3; ++i)
    if (text == kPaneNames[i]) return i;
  return 3;
}

// A 0-based cell of an A1 text within the sheet; false for anything else.
bool CellOf(plat::UStringView text, int32_t& row, int32_t& col) {
  // TCellAddress is 1-based, so the checks and results below subtract one. For example "B3" gives
  // row 2, col 1. On false, row and col keep the caller's values, which is why callers set their
  // own defaults first.
  TCellAddress address;
  if (text.empty() || !address.TryParseA1(text)) return false;
  // Rejects rows past 1048576 and columns past 16384, counted 1-based, so later code can index the
  // sheet without further checks.
  if (address.Row < 1 || address.Col < 1 || address.Row - 1 > kMaxXlsxRow || address.Col - 1 > kMaxXlsxCol)
    return false;
  row = address.Row - 1;
  col = address.Col - 1;
  return true;
}

// Inverse of CellOf: takes a 0-based cell and adds one to each part for TCellAddress.
plat::UString CellText(int32_t row, int32_t col) { return TCellAddress::Create(row + 1, col + 1).GetCellRef(); }

// A double attribute limited to what an int32 holds; NaN gives def.
int32_t TruncatedInt(double value, int32_t def) {
  // Casting a double outside the int32 range is undefined, hence the clamps. Values inside the
  // range truncate toward zero: 3.9 gives 3, -2.5 gives -2, 1e10 gives 2147483647.
  if (std::isnan(value)) return def;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(value);
}

// Makes the extension record on first use, with an automatic tab colour, so a sheet gets one only
// when some attribute differs from its default. The writer writes published and
// enableFormatConditionsCalculation only when this record exists.
TSheetExtRecord& SheetExt(TSheet& sheet) {
  if (!sheet.SheetExt) sheet.SheetExt = std::make_unique<TSheetExtRecord>(TExcelColor::Automatic());
  return *sheet.SheetExt;
}

// EnsureSetup makes the record of the right kind for a chart or a sheet before it is dereferenced.
TSetupRecord& Setup(TPageSetup& page, bool isChart) {
  page.EnsureSetup(isChart);
  return *page.Setup;
}

TSetupRecord& Setup(TSheet& sheet) { return Setup(sheet.PageSetup, sheet.IsChartSheet()); }

// Reading.

void ReadSheetPr(TOpenXmlReader& reader, TSheet& sheet) {
  // Attributes first, then the children. Each option takes its schema default when the attribute
  // is absent.
  TSheetGlobals& sg = sheet.SheetGlobals;
  int32_t row = 0, col = 0;
  // An absent or bad syncRef leaves any existing Sync record in place.
  if (CellOf(reader.GetAttribute(u"syncRef"), row, col)) sg.Sync = std::make_unique<TSyncRecord>(row, col);
  sg.Options.SyncHoriz = reader.GetAttributeAsBool(u"syncHorizontal", false);
  sg.Options.SyncVert = reader.GetAttributeAsBool(u"syncVertical", false);
  sg.Options.AltFormulaEntry = reader.GetAttributeAsBool(u"transitionEntry", false);
  sg.Options.AltExprEval = reader.GetAttributeAsBool(u"transitionEvaluation", false);
  // Only a false value creates the extension record; a true or missing published attribute leaves
  // the sheet unchanged.
  if (!reader.GetAttributeAsBool(u"published", true)) SheetExt(sheet).NotPublished = true;
  if (!reader.GetAttributeAsBool(u"enableFormatConditionsCalculation", true)) SheetExt(sheet).CondFmtCalc = false;
  // An empty code name is not set, so a code name already on the sheet is kept.
  const plat::UString& codeName = reader.GetAttribute(u"codeName");
  if (!codeName.empty()) sheet.SetCodeName(codeName);
  sheet.SortAndFilter.FilterMode = reader.GetAttributeAsBool(u"filterMode", false);
  // Only tabColor, outlinePr and pageSetUpPr are read; any other child is skipped and lost.
  ReadChildren(reader, [&] {
    switch (LookupSheetPrChild(reader.GetTagName())) {
      case xmltag::tabColor: SheetExt(sheet).TabColor = ReadXlsxColor(reader, 0); break;
      case xmltag::outlinePr:
        sg.Options.ApplyStyles = reader.GetAttributeAsBool(u"applyStyles", false);
        sg.Options.RowSumsBelow = reader.GetAttributeAsBool(u"summaryBelow", true);
        sg.Options.ColSumsRight = reader.GetAttributeAsBool(u"summaryRight", true);
        sg.Options.DisplayGuts = reader.GetAttributeAsBool(u"showOutlineSymbols", true);
        break;
      case xmltag::pageSetUpPr:
        sg.Options.ShowAutoBreaks = reader.GetAttributeAsBool(u"autoPageBreaks", true);
        sg.Options.FitToPage = reader.GetAttributeAsBool(u"fitToPage", false);
        break;
      default: break;
    }
    // Runs after every child, handled or not.
    reader.SkipTag();
  });
}

void ReadSelection(TOpenXmlReader& reader, TSheet& sheet) {
  // -1 marks "no active cell", used when activeCell is missing or outside the sheet.
  int32_t row = -1, col = -1;
  if (!CellOf(reader.GetAttribute(u"activeCell"), row, col)) row = col = -1;
  // A negative activeCellId becomes 0.
  const int32_t activeRef = std::max(reader.GetAttributeAsInt(u"activeCellId", 0), 0);
  std::vector<TXlsCellRange> ranges;
  // Ranges that are inverted or outside the sheet are dropped one by one, not the whole list.
  for (const TXlsCellRange& r : reader.GetAttributeAsRangeList(u"sqref", false))
    if (ValidRange(r)) ranges.push_back(r);
  // With no usable sqref but a valid active cell, the selection becomes that one cell, so the
  // active cell keeps a range.
  if (ranges.empty() && row >= 0) ranges.push_back(TXlsCellRange::Create(row, col, row, col));
  // Both a missing and an unknown pane name give 3, the top-left pane.
  const int32_t pane = reader.HasAttribute(u"pane") ? PaneFromText(reader.GetAttribute(u"pane")) : 3;
  if (!sheet.Window.Selection) sheet.Window.Selection = std::make_unique<TSheetSelection>();
  // The active range index is limited to the last range: activeCellId 5 with 2 ranges gives 1.
  // With no ranges it gives -1. Column is passed before row.
  sheet.Window.Selection->SetPaneSelection(pane, ranges, std::min(activeRef, static_cast<int32_t>(ranges.size()) - 1),
                                           col, row);
}

// Called for the pane child of a sheetView. It sets the frozen flags on the view's Window2 record,
// which the caller passes in.
void ReadPane(TOpenXmlReader& reader, TSheet& sheet, TWindow2Record& window2) {
  auto pane = std::make_unique<TPaneRecord>();
  // The splits are read as doubles, then truncated and kept at 0 or above: xSplit="2.7" gives 2,
  // "-3" gives 0.
  pane->SplitCol = std::max(TruncatedInt(reader.GetAttributeAsDouble(u"xSplit", 0), 0), 0);
  pane->SplitRow = std::max(TruncatedInt(reader.GetAttributeAsDouble(u"ySplit", 0), 0), 0);
  int32_t row = 0, col = 0;
  if (CellOf(reader.GetAttribute(u"topLeftCell"), row, col)) {
    pane->TopRow = row;
    pane->LeftCol = col;
  }
  // A missing activePane gives 3, top left.
  pane->ActivePane = PaneFromText(reader.GetAttribute(u"activePane"));
  const plat::UString& state = reader.GetAttribute(u"state");
  // "frozen" sets both flags and "frozenSplit" only IsFrozen. Any other state, or none, leaves
  // both flags as the new Window2 record made them; WriteSheetViews maps them back the same way.
  if (state == u"frozen") {
    window2.SetIsFrozen(true);
    window2.SetIsFrozenButNoSplit(true);
  } else if (state == u"frozenSplit") {
    window2.SetIsFrozen(true);
  }
  // Replaces any earlier pane, so with several pane children the last one wins.
  sheet.Window.Pane = std::move(pane);
}

// Every sheetView replaces Window2, Plv, Scl, Pane, Selection and the kept children, so with
// several views the last one read wins.
void ReadSheetView(TOpenXmlReader& reader, TSheet& sheet) {
  TWindow& window = sheet.Window;
  auto w2 = std::make_unique<TWindow2Record>(sheet.IsChartSheet());
  // A missing colorId gives 64. The writer writes back the colour's index plus 7, and only when
  // that lies in 0..63.
  w2->GridColor = TExcelColor::FromBiff8Index(reader.GetAttributeAsInt(u"colorId", 64));
  int32_t options = 0;
  // Sets mask in options when the attribute, or def when it is absent, is true.
  const auto bit = [&](plat::UStringView name, bool def, int32_t mask) {
    if (reader.GetAttributeAsBool(name, def)) options |= mask;
  };
  bit(u"showFormulas", false, Window2Options::ShowFormulas);
  bit(u"showGridLines", true, Window2Options::ShowGridLines);
  bit(u"showRowColHeaders", true, Window2Options::ShowHeadings);
  bit(u"showZeros", true, Window2Options::ShowZeros);
  bit(u"defaultGridColor", true, Window2Options::AutomaticGridColor);
  bit(u"rightToLeft", false, Window2Options::RightToLeft);
  bit(u"showOutlineSymbols", true, Window2Options::ShowOutline);
  bit(u"tabSelected", false, Window2Options::Selected);
  // "pageBreakPreview" becomes a Window2 option; "pageLayout" goes to the Plv record below.
  const plat::UString& view = reader.GetAttribute(u"view");
  if (view == u"pageBreakPreview") options |= Window2Options::PageBreakPreview;
  w2->Options = options;
  int32_t row = 0, col = 0;
  if (CellOf(reader.GetAttribute(u"topLeftCell"), row, col)) {
    w2->TopRow = row;
    w2->LeftCol = col;
  }
  // A Plv record is made for every view. The fourth argument is the negation of showWhiteSpace,
  // which is true by default.
  window.Plv = TPlvRecord::Create(reader.GetAttributeAsInt(u"zoomScalePageLayoutView", 0), view == u"pageLayout",
                                  reader.GetAttributeAsBool(u"showRuler", true),
                                  !reader.GetAttributeAsBool(u"showWhiteSpace", true));
  // Without zoomScale there is no SCL record and the writer leaves zoomScale out. A given value is
  // clamped to 10..400, so 500 gives 400 and 5 gives 10.
  window.Scl.reset();
  if (reader.HasAttribute(u"zoomScale"))
    window.Scl = std::make_unique<TSCLRecord>(std::clamp(reader.GetAttributeAsInt(u"zoomScale", 100), 10, 400));
  w2->SetNormalZoom(reader.GetAttributeAsInt(u"zoomScaleNormal", 0));
  w2->SetPageBreakZoom(reader.GetAttributeAsInt(u"zoomScaleSheetLayoutView", 0));
  window.ZoomToFit = reader.GetAttributeAsBool(u"zoomToFit", false);
  // Pane is cleared and Selection made fresh, so only this view's children fill them.
  window.Pane.reset();
  window.Selection = std::make_unique<TSheetSelection>();
  // The reference is taken before the move so that ReadPane can set flags on the record the window
  // now owns.
  TWindow2Record& window2 = *w2;
  window.Window2 = std::move(w2);
  // Children with no reader here, kept as raw XML and written back inside sheetView after the
  // selections.
  std::unique_ptr<TFutureStorage> kept;
  ReadChildren(reader, [&] {
    switch (LookupViewChild(reader.GetTagName())) {
      case xmltag::pane: ReadPane(reader, sheet, window2); break;
      case xmltag::selection: ReadSelection(reader, sheet); break;
      case xmltag::pivotSelection: break;
      // ReadOuterXml has consumed the element, so the return skips the SkipTag below.
      default: AddFutureStorage(kept, std::make_unique<TFutureStorageRecord>(reader.ReadOuterXml())); return;
    }
    // pane, selection and pivotSelection step past their element here; pivotSelection is dropped.
    reader.SkipTag();
  });
  window.KeptViewChildren = std::move(kept);
}

// Reads each sheetView and keeps every other child as raw XML, written back after sheetView.
void ReadSheetViews(TOpenXmlReader& reader, TSheet& sheet) {
  std::unique_ptr<TFutureStorage> kept;
  ReadChildren(reader, [&] {
    if (LookupViewChild(reader.GetTagName()) == xmltag::sheetView)
      ReadSheetView(reader, sheet);
    else
      AddFutureStorage(kept, std::make_unique<TFutureStorageRecord>(reader.ReadOuterXml()));
  });
  // A list with no sheetView leaves the window as it was, apart from this kept list.
  sheet.Window.KeptViewListChildren = std::move(kept);
}

// Sets the default column width on ColInfo and replaces the default row height record, which keeps
// its height in twentieths of a point.
void ReadSheetFormatPr(TOpenXmlReader& reader, TSheet& sheet, const TXlsxFrameReadContext& context) {
  auto record = std::make_unique<TDefaultRowHeightRecord>();
  // A base width that is NaN, not positive or above 255 becomes 8.
  double base = reader.GetAttributeAsDouble(u"baseColWidth", 8);
  if (std::isnan(base) || base <= 0 || base > 255) base = 8;
  double width = reader.GetAttributeAsDouble(u"defaultColWidth", -1);
  // A missing or out-of-range defaultColWidth is worked out from the base width and the digit
  // width of the context.
  if (std::isnan(width) || width < 0 || width > 255) width = DefaultColWidthFromBase(base, context.DigitWidth);
  sheet.ColInfo.SetDefaultColWidth(static_cast<int32_t>(width * 256));
  // Without defaultRowHeight the height comes from the context's default font.
  int32_t height = context.DefaultFontRowHeight;
  if (reader.HasAttribute(u"defaultRowHeight")) {
    const double points = reader.GetAttributeAsDouble(u"defaultRowHeight", 0);
    // Points times 20, capped at 8192: 15 gives 300. A NaN or negative value gives 0.
    height = std::isnan(points) || points < 0 ? 0 : std::min(TruncatedInt(points * 20, 0), 8192);
  }
  record->SetHeight(height);
  // Bits 1, 2, 4 and 8, which WriteSheetFormatPr reads back in the same order.
  int32_t bits = 0;
  if (reader.GetAttributeAsBool(u"customHeight", false)) bits |= 1;
  if (reader.GetAttributeAsBool(u"zeroHeight", false)) bits |= 2;
  if (reader.GetAttributeAsBool(u"thickTop", false)) bits |= 4;
  if (reader.GetAttributeAsBool(u"thickBottom", false)) bits |= 8;
  record->SetOptions(bits);
  sheet.SheetGlobals.DefaultRowHeight = std::move(record);
  // The element's children, if any, are skipped.
  reader.SkipTag();
}

// Reads every col child into ColInfo with 0-based first and last columns; other children are
// skipped.
void ReadCols(TOpenXmlReader& reader, TSheet& sheet) {
  ReadChildren(reader, [&] {
    if (LookupFrameItem(reader.GetTagName()) == xmltag::col) {
      // min and max are 1-based; a missing min gives -1 and the column is skipped.
      const int32_t min = reader.GetAttributeAsInt(u"min", -1);
      // max is capped at column 16384, so a col reaching past the sheet is cut rather than
      // dropped.
      const int32_t max = std::min(reader.GetAttributeAsInt(u"max", -1), kMaxXlsxCol + 1);
      // Requires min of at least 1 and max not below min; anything else is ignored.
      if (min > 0 && max >= min) {
        // A missing width gives 8.43; NaN or negative gives 0.
        double width = reader.GetAttributeAsDouble(u"width", 8.43);
        if (std::isnan(width) || width < 0) width = 0;
        // Stored in 1/256 of a character, rounded, width capped at 255: width 10.5 gives 2688.
        const int32_t stored = static_cast<int32_t>(std::min<int64_t>(plat::Round(std::min(width, 255.0) * 256), 65535));
        int32_t options = 0;
        if (reader.GetAttributeAsBool(u"hidden", false)) options |= ColOptions::Hidden;
        // The custom width flag needs a width attribute as well, since without one the stored
        // width is only the 8.43 default.
        if (reader.GetAttributeAsBool(u"customWidth", false) && !reader.GetAttribute(u"width").empty())
          options |= ColOptions::CustomWidth;
        // bestFit and phonetic use bits 0x0004 and 0x0008, matching WriteCols.
        if (reader.GetAttributeAsBool(u"bestFit", false)) options |= 0x0004;
        if (reader.GetAttributeAsBool(u"phonetic", false)) options |= 0x0008;
        // Only the low three bits of the level are kept, in bits 8 to 10: outlineLevel 9 gives
        // level 1.
        options |= (reader.GetAttributeAsInt(u"outlineLevel", 0) & 7) << 8;
        if (reader.GetAttributeAsBool(u"collapsed", false)) options |= ColOptions::Collapsed;
        int32_t xf = reader.GetAttributeAsInt(u"style", 0);
        // A style index outside the workbook's cell formats falls back to 0.
        if (xf < 0 || xf >= sheet.Globals->CellXFs.Count()) xf = 0;
        sheet.ColInfo.SetColInfo(std::make_unique<TColInfo>(min - 1, max - 1, stored, xf, options, true));
      }
    }
    reader.SkipTag();
  });
}

// Reads the password and then the flags. Flags[0..2] are the sheet, objects and scenarios
// switches; Flags[3..15] hold one per allowance.
void ReadSheetProtection(TOpenXmlReader& reader, TSheet& sheet) {
  TSheetProtection& protection = sheet.Protection;
  // A legacy password is a hex verifier; it takes priority over a hash when both are present.
  const int64_t legacy = reader.GetAttributeAsHex(u"password", 0);
  // A zero or missing verifier counts as none.
  if (legacy != 0) {
    protection.Password = TPasswordRecord::CreateWithVerifier(static_cast<uint16_t>(legacy));
  } else if (!reader.GetAttribute(u"hashValue").empty()) {
    // A hash password is kept only when hashValue is non-empty; algorithmName, saltValue and
    // spinCount go with it as read.
    protection.Password = TPasswordRecord::CreateWithHash(reader.GetAttribute(u"algorithmName"),
                                                          reader.GetAttribute(u"hashValue"),
                                                          reader.GetAttribute(u"saltValue"),
                                                          reader.GetAttributeAsInt(u"spinCount", 0));
  }
  // The options are set even when sheet is false; WriteSheetProtection writes nothing unless
  // Flags[0] holds.
  TSheetProtectionOptions options;
  options.Flags[0] = reader.GetAttributeAsBool(u"sheet", false);
  options.Flags[1] = reader.GetAttributeAsBool(u"objects", false);
  options.Flags[2] = reader.GetAttributeAsBool(u"scenarios", false);
  // Same order as the writer's table; index i maps to Flags[3 + i].
  static constexpr const char16_t* kAllowances[] = {
      u"formatCells", u"formatColumns", u"formatRows", u"insertColumns", u"insertRows",       u"insertHyperlinks",
      u"deleteColumns", u"deleteRows", u"selectLockedCells", u"sort",    u"autoFilter",        u"pivotTables",
      u"selectUnlockedCells"};
  for (int32_t i = 0; i < 13; ++i) {
    // Indexes 8 and 12 are the two select allowances, whose schema default is false where the
    // others default to true.
    const bool select = i == 8 || i == 12;
    // A flag is true when the attribute is false, so with nothing given the select flags are true
    // and the other ten false. For example formatCells="0" makes Flags[3] true.
    options.Flags[3 + i] = !reader.GetAttributeAsBool(kAllowances[i], !select);
  }
  protection.SetOptions(options);
  reader.SkipTag();
}

// Reads each protectedRange; ProtectedRanges is dereferenced in Add without a check, so it must
// exist.
void ReadProtectedRanges(TOpenXmlReader& reader, TSheet& sheet) {
  ReadChildren(reader, [&] {
    if (LookupFrameItem(reader.GetTagName()) == xmltag::protectedRange) {
      TProtectedRange range;
      // Bad ranges are dropped one by one; a range left with no cells is not added.
      for (const TXlsCellRange& r : reader.GetAttributeAsRangeList(u"sqref", false))
        if (ValidRange(r)) range.Ranges.push_back(r);
      // The password is kept as the hash text, not decoded.
      range.Name = reader.GetAttribute(u"name");
      range.PasswordHash = reader.GetAttribute(u"password");
      range.SecurityDescriptor = reader.GetAttribute(u"securityDescriptor");
      // A range the list refuses (no cells, a name used twice) is left out.
      if (!range.Ranges.empty()) {
        try {
          sheet.Protection.ProtectedRanges->Add(range);
        } catch (const plat::Exception&) {
        }
      }
    }
    // Runs for every child, after the range has been added or refused.
    reader.SkipTag();
  });
}

// Message number raised by ReadHyperlink when a link has no relationship and the error actions ask
// for it.
constexpr int32_t kInvalidHyperlinkMessage = 79;

// A target with "://" after its first character, or a mail address.
bool IsUrlTarget(plat::UStringView text) {
  const size_t at = text.find(u"://");
  return (at != plat::UStringView::npos && at > 0) || text.substr(0, 7) == u"mailto:";
}

// The link is built before its range is checked; the element is consumed even when the range is
// bad.
void ReadHyperlink(TOpenXmlReader& reader, TSheet& sheet) {
  // The range is kept as read and checked with ValidRange only when the link is added.
  const TXlsCellRange range = reader.GetAttributeAsRange(u"ref", false);
  THyperLink link;
  // The r:id attribute; empty when the link has only a location.
  const plat::UString relId = reader.GetRelAttribute(u"id");
  bool hasTarget = false;
  // Without a relationship the link has no target, unless the workbook's
  // error actions make that an error.
  if (relId.empty() && (reader.ErrorActions() & kErrorActionInvalidHyperlink) != 0 && !reader.MissingPartErrorOff())
    DzvRaiseXlsError(kInvalidHyperlinkMessage);
  // The relationship's target becomes the link text; hasTarget then picks the link type below.
  if (!relId.empty()) {
    link.Text = reader.GetRelationshipTarget(relId);
    hasTarget = true;
  }
  link.TextMark = reader.GetAttribute(u"location");
  link.Hint = reader.GetAttribute(u"tooltip");
  link.Description = reader.GetAttribute(u"display");
  if (!hasTarget) {
    link.LinkType = hl_CurrentWorkbook;
  } else if (link.Text.size() >= 8 && plat::SameText(link.Text.substr(0, 8), u"file:///")) {
    link.Text.erase(0, 8);
    link.LinkType = hl_UNC;
  } else {
    link.LinkType = IsUrlTarget(link.Text) ? hl_URL : hl_LocalFile;
  }
  reader.SkipTag();
  // Links with an inverted or out-of-sheet ref are dropped after the element has been skipped.
  if (ValidRange(range)) sheet.HLinks.AddRecord(THLinkRecord::CreateFromHyperLink(range, link));
}

// Printing centring, headings and grid lines, each with its schema default when absent.
void ReadPrintOptions(TOpenXmlReader& reader, TSheet& sheet) {
  sheet.PageSetup.HCenter = reader.GetAttributeAsBool(u"horizontalCentered", false);
  sheet.PageSetup.VCenter = reader.GetAttributeAsBool(u"verticalCentered", false);
  sheet.SheetGlobals.PrintHeaders = reader.GetAttributeAsBool(u"headings", false);
  sheet.SheetGlobals.PrintGridLines = reader.GetAttributeAsBool(u"gridLines", false);
  // gridLinesSet alone defaults to true.
  sheet.SheetGlobals.GridSet = reader.GetAttributeAsBool(u"gridLinesSet", true);
  reader.SkipTag();
}

// A missing attribute gives 0, and a NaN value 0 too.
double MarginOf(TOpenXmlReader& reader, plat::UStringView name) {
  const double value = reader.GetAttributeAsDouble(name, 0);
  return std::isnan(value) ? 0 : value;
}

// A sheet part calls this with chartPart false even for a chart sheet; ReadChartPrintSettings
// passes true.
void ReadPageMargins(TOpenXmlReader& reader, TPageSetup& page, bool isChart, bool chartPart) {
  // A chart part names the sides l, r, t and b; a chart sheet's part as a
  // worksheet's does.
  page.LeftMargin = MarginOf(reader, chartPart ? u"l" : u"left");
  page.RightMargin = MarginOf(reader, chartPart ? u"r" : u"right");
  page.TopMargin = MarginOf(reader, chartPart ? u"t" : u"top");
  page.BottomMargin = MarginOf(reader, chartPart ? u"b" : u"bottom");
  // Header and footer margins live in the setup record, which this call creates if needed.
  Setup(page, isChart).SetHeaderMargin(MarginOf(reader, u"header"));
  Setup(page, isChart).SetFooterMargin(MarginOf(reader, u"footer"));
  reader.SkipTag();
}

// Fills the setup record from pageSetup and reads the linked printer settings part. Bits of
// options are kept in the same order as WritePageSetup reads them.
void ReadPageSetup(TOpenXmlReader& reader, TPageSetup& page, bool isChart) {
  TSetupRecord& setup = Setup(page, isChart);
  setup.SetPaperSize(reader.GetAttributeAsInt(u"paperSize", 1));
  setup.SetPrintScale(reader.GetAttributeAsInt(u"scale", 100));
  // Only the low 16 bits are kept, read as signed: 70000 gives 4464 and 65535 gives -1.
  const int32_t firstPage = static_cast<int16_t>(reader.GetAttributeAsInt64(u"firstPageNumber", 1) & 0xFFFF);
  setup.SetFitWidth(reader.GetAttributeAsInt(u"fitToWidth", 1));
  setup.SetFitHeight(reader.GetAttributeAsInt(u"fitToHeight", 1));
  const plat::UString& orientation = reader.GetAttribute(u"orientation");
  const plat::UString& comments = reader.GetAttribute(u"cellComments");
  const plat::UString& errors = reader.GetAttribute(u"errors");
  // usePrinterDefaults defaults to true; false sets bit 0x004 and marks the record as having no
  // printer data.
  const bool printerDefaults = reader.GetAttributeAsBool(u"usePrinterDefaults", true);
  const bool useFirstPage = reader.GetAttributeAsBool(u"useFirstPageNumber", false);
  int32_t options = 0;
  // Bit 0x001 is the over-then-down page order.
  if (reader.GetAttribute(u"pageOrder") == u"overThenDown") options |= 0x001;
  if (orientation == u"portrait") options |= 0x002;
  if (!printerDefaults) options |= 0x004;
  if (reader.GetAttributeAsBool(u"blackAndWhite", false)) options |= 0x008;
  if (reader.GetAttributeAsBool(u"draft", false)) options |= 0x010;
  // Bit 0x020 marks comments printed in any way; 0x200 then picks at end over as displayed.
  if (!comments.empty() && comments != u"none") options |= 0x020;
  // The schema's default orientation is the printer's, which prints
  // portrait: kept as not set, and portrait, so a save does not turn it
  // into landscape.
  if (orientation.empty() || orientation == u"default") options |= 0x040 | 0x002;
  if (useFirstPage) options |= 0x080;
  // WritePageSetup checks 0x200 only when 0x020 is set.
  if (comments == u"atEnd") options |= 0x200;
  // The error modes fill bits 10 and 11: blank 1, dash 2, NA 3. "displayed" or a missing value
  // leaves both clear.
  if (errors == u"blank") options |= 0x400;
  if (errors == u"dash") options |= 0x800;
  if (errors == u"NA") options |= 0xC00;
  setup.SetPrintOptions(options);
  // The start page is stored whether or not it is used.
  setup.SetPageStart(Nullable<int32_t>(firstPage));
  if (!useFirstPage) setup.SetPageStart(Nullable<int32_t>::Null());
  // Resolutions outside 0..65535 are ignored and the record keeps its earlier value.
  const int64_t xDpi = reader.GetAttributeAsInt64(u"horizontalDpi", 600);
  const int64_t yDpi = reader.GetAttributeAsInt64(u"verticalDpi", 600);
  if (xDpi >= 0 && xDpi <= 65535) setup.SetPrintXResolution(static_cast<int32_t>(xDpi));
  if (yDpi >= 0 && yDpi <= 65535) setup.SetPrintYResolution(static_cast<int32_t>(yDpi));
  setup.SetPrintCopies(reader.GetAttributeAsInt(u"copies", 1));
  plat::TBytes data;
  plat::UString target, contentType;
  // Reads the part named by r:id, if there is one, as bytes; target and content type are not used.
  reader.ReadLinkedPartNS(u"id", reader.Namespaces()[TOfficeNamespace::Relationships], 0, data, target, contentType,
                          0);
  // The printer driver bytes are kept only when the part has any.
  if (!data.empty()) page.Pls = TPlsRecord::CreateFromBytes(data);
  // Set after the options so that the record records no printer data.
  if (!printerDefaults) setup.SetNoPrinterData();
  reader.SkipTag();
}

// Reads the four flags and up to six texts; unknown children are skipped.
void ReadHeaderFooter(TOpenXmlReader& reader, TPageSetup& page) {
  THeaderAndFooter& hf = page.HeaderFooter;
  hf.DiffEvenPages = reader.GetAttributeAsBool(u"differentOddEven", false);
  hf.DiffFirstPage = reader.GetAttributeAsBool(u"differentFirst", false);
  hf.ScaleWithDoc = reader.GetAttributeAsBool(u"scaleWithDoc", true);
  hf.AlignMargins = reader.GetAttributeAsBool(u"alignWithMargins", true);
  // Each text is taken whole with ReadElementText, so a later element of the same name replaces an
  // earlier one.
  ReadChildren(reader, [&] {
    plat::UString* text = nullptr;
    switch (LookupHeaderFooterChild(reader.GetTagName())) {
      case xmltag::oddHeader: text = &hf.DefaultHeader; break;
      case xmltag::oddFooter: text = &hf.DefaultFooter; break;
      case xmltag::evenHeader: text = &hf.EvenHeader; break;
      case xmltag::evenFooter: text = &hf.EvenFooter; break;
      case xmltag::firstHeader: text = &hf.FirstHeader; break;
      case xmltag::firstFooter: text = &hf.FirstFooter; break;
      default: break;
    }
    if (text)
      *text = reader.ReadElementText();
    else
      reader.SkipTag();
  });
}

// Used for both rowBreaks and colBreaks; List only needs AddBreak.
template <typename List>
void ReadPageBreaks(TOpenXmlReader& reader, List& list) {
  ReadChildren(reader, [&] {
    // Only manual breaks are read; automatic ones, with man false or absent, are dropped.
    if (LookupFrameItem(reader.GetTagName()) == xmltag::brk && reader.GetAttributeAsBool(u"man", false)) {
      const int32_t id = reader.GetAttributeAsInt(u"id", 0);
      const int32_t min = reader.GetAttributeAsInt(u"min", 0);
      const int32_t max = reader.GetAttributeAsInt(u"max", 0);
      // A break with a negative id, min or max is dropped; missing values count as 0.
      if (id >= 0 && min >= 0 && max >= 0) list.AddBreak(id, min, false, max);
    }
    reader.SkipTag();
  });
}

// headerFooter of a sheet or a chart part; attributes at their defaults
// and empty texts are left out.
void WriteHeaderFooterElement(TOpenXmlWriter& w_, const THeaderAndFooter& hf);

}  // namespace

// Works in whole pixels with w as the digit width, 7 when the context gives none. For w 7 and base
// 8: p = 8, k = 4 - (11 % 8) = 1, m = 0, x = 8, q = 12, and x stays inside 5..12. The result is
// trunc(72 / 7 * 256) / 256 = 2633 / 256, about 10.285.
double DefaultColWidthFromBase(double baseColWidth, double digitWidth) {
  const double w = digitWidth > 0 ? digitWidth : 7;
  // p is 8 times one more than (w + 3) / 16 truncated.
  const int64_t p = 8 * (static_cast<int64_t>((w + 3) / 16) + 1);
  // k is 4 minus (rounded w + 4) mod 8: w 7 gives 1.
  const int64_t k = 4 - ((plat::Round(w) + 4) % 8);
  const int64_t m = plat::Round(baseColWidth) % 8;
  int64_t x = p + m * k;
  // The loops below shift x by eights until it lies within q - 7 to q. With q 12, a starting 3
  // would become 11.
  const int64_t q = 2 * static_cast<int64_t>((w - 1) / 4) + 10;
  while (x < q - 7) x += 8;
  while (x > q) x -= 8;
  // Truncated to whole 1/256 units, which is how the width is stored.
  return std::trunc((baseColWidth * w + static_cast<double>(x)) / w * 256) / 256;
}

// Gives a sheet the values that hold when its part lacks headerFooter or pageSetup: AlignMargins
// true and the setup record's printer defaults.
void SetSheetFrameReadDefaults(TSheet& sheet) {
  sheet.PageSetup.HeaderFooter.AlignMargins = true;
  Setup(sheet).SetPrinterDefaults();
}

// Returns true after consuming an element it knows; on false the reader still stands on the tag
// for the caller.
bool ReadSheetFrameElement(TOpenXmlReader& reader, TSheet& sheet, const TXlsxFrameReadContext& context) {
  switch (LookupFrameChild(reader.GetTagName())) {
    case xmltag::sheetPr: ReadSheetPr(reader, sheet); return true;
    case xmltag::sheetViews: ReadSheetViews(reader, sheet); return true;
    case xmltag::sheetFormatPr: ReadSheetFormatPr(reader, sheet, context); return true;
    case xmltag::cols: ReadCols(reader, sheet); return true;
    case xmltag::sheetProtection: ReadSheetProtection(reader, sheet); return true;
    case xmltag::protectedRanges: ReadProtectedRanges(reader, sheet); return true;
    case xmltag::hyperlinks:
      // Children other than hyperlink are skipped.
      ReadChildren(reader, [&] {
        if (LookupFrameItem(reader.GetTagName()) == xmltag::hyperlink)
          ReadHyperlink(reader, sheet);
        else
          reader.SkipTag();
      });
      return true;
    case xmltag::printOptions: ReadPrintOptions(reader, sheet); return true;
    // A worksheet or chart sheet part uses the long margin names.
    case xmltag::pageMargins: ReadPageMargins(reader, sheet.PageSetup, sheet.IsChartSheet(), false); return true;
    case xmltag::pageSetup: ReadPageSetup(reader, sheet.PageSetup, sheet.IsChartSheet()); return true;
    case xmltag::headerFooter: ReadHeaderFooter(reader, sheet.PageSetup); return true;
    case xmltag::rowBreaks: ReadPageBreaks(reader, sheet.SheetGlobals.HPageBreaks); return true;
    case xmltag::colBreaks: ReadPageBreaks(reader, sheet.SheetGlobals.VPageBreaks); return true;
    default: return false;
  }
}

// Reads the printSettings of a chart part into page, which is treated as a chart's setup.
void ReadChartPrintSettings(TOpenXmlReader& reader, TPageSetup& page) {
  // Defaults are set first, so a missing headerFooter or pageSetup still leaves the chart's page
  // in its default state.
  page.HeaderFooter.AlignMargins = true;
  Setup(page, true).SetPrinterDefaults();
  // Other children are skipped.
  ReadChildren(reader, [&] {
    switch (LookupFrameChild(reader.GetTagName())) {
      case xmltag::pageMargins: ReadPageMargins(reader, page, true, true); break;
      case xmltag::pageSetup: ReadPageSetup(reader, page, true); break;
      case xmltag::headerFooter: ReadHeaderFooter(reader, page); break;
      default: reader.SkipTag(); break;
    }
  });
}

// Writing.

TXlsxSheetFrameWriter::TXlsxSheetFrameWriter(TOpenXmlWriter& writer, TSheet& sheet, TWorkbookGlobals& globals,
                                             IColorWorkbook* colors, int32_t errorActions)
    : w_(writer),
      sheet_(sheet),
      g_(globals),
      colors_(colors),
      errorActions_(errorActions),
      isChart_(sheet.IsChartSheet()) {}

// A chart sheet gets only published, code name and tab colour. A worksheet gets the sync and
// transition options, the extension flags, the code name, filter mode, tabColor, outlinePr and
// pageSetUpPr, in that order.
void TXlsxSheetFrameWriter::WriteSheetPr() {
  const TSheetGlobals& sg = sheet_.SheetGlobals;
  w_.WriteStartElement(u"sheetPr");
  // The chart branch writes its own code name and returns early.
  if (isChart_) {
    // A chart sheet's properties: published, code name and tab colour.
    if (sheet_.SheetExt) w_.WriteAttributeBoolDef(u"published", !sheet_.SheetExt->NotPublished, true);
    w_.WriteAttribute(u"codeName", sheet_.GetCodeName());
    if (sheet_.SheetExt && !sheet_.SheetExt->TabColor.IsAutomatic())
      WriteXlsxColorElement(colors_, w_, u"tabColor", sheet_.SheetExt->TabColor, false);
    w_.WriteEndElement();
    return;
  }
  // syncRef only when a sync record exists, as a 1-based A1 text.
  if (sg.Sync) w_.WriteAttribute(u"syncRef", CellText(sg.Sync->Row, sg.Sync->Col));
  w_.WriteAttributeBoolDef(u"syncHorizontal", sg.Options.SyncHoriz, false);
  w_.WriteAttributeBoolDef(u"syncVertical", sg.Options.SyncVert, false);
  w_.WriteAttributeBoolDef(u"transitionEntry", sg.Options.AltFormulaEntry, false);
  w_.WriteAttributeBoolDef(u"transitionEvaluation", sg.Options.AltExprEval, false);
  // Without an extension record both flags are at their defaults and nothing is written.
  if (sheet_.SheetExt) {
    w_.WriteAttributeBoolDef(u"published", !sheet_.SheetExt->NotPublished, true);
    w_.WriteAttributeBoolDef(u"enableFormatConditionsCalculation", sheet_.SheetExt->CondFmtCalc, true);
  }
  // Dialog sheets get no code name; others get one only when it is non-empty.
  if (sheet_.GetSheetKind() != skDialog) {
    const plat::UString codeName = sheet_.GetCodeName();
    if (!codeName.empty()) w_.WriteAttribute(u"codeName", codeName);
  }
  w_.WriteAttributeBoolDef(u"filterMode", sheet_.SortAndFilter.FilterMode, false);
  if (sheet_.SheetExt && !sheet_.SheetExt->TabColor.IsAutomatic())
    WriteXlsxColorElement(colors_, w_, u"tabColor", sheet_.SheetExt->TabColor, false);
  // outlinePr and pageSetUpPr are always started, with default attributes left out, so they may be
  // written empty.
  w_.WriteStartElement(u"outlinePr");
  w_.WriteAttributeBoolDef(u"applyStyles", sg.Options.ApplyStyles, false);
  w_.WriteAttributeBoolDef(u"summaryBelow", sg.Options.RowSumsBelow, true);
  w_.WriteAttributeBoolDef(u"summaryRight", sg.Options.ColSumsRight, true);
  w_.WriteAttributeBoolDef(u"showOutlineSymbols", sg.Options.DisplayGuts, true);
  w_.WriteEndElement();
  w_.WriteStartElement(u"pageSetUpPr");
  w_.WriteAttributeBoolDef(u"autoPageBreaks", sg.Options.ShowAutoBreaks, true);
  w_.WriteAttributeBoolDef(u"fitToPage", sg.Options.FitToPage, false);
  w_.WriteEndElement();
  w_.WriteEndElement();
}

// Writes a single sheetView with workbookViewId 0, with its pane, selections and kept children.
// Kept children of the view list follow it.
void TXlsxSheetFrameWriter::WriteSheetViews() {
  TWindow& window = sheet_.Window;
  // Makes a Window2 record for the sheet kind when the sheet has none, so it can be dereferenced
  // below.
  window.EnsureWindow2(sheet_.GetSheetKind());
  const TWindow2Record& w2 = *window.Window2;
  const TPlvRecord* plv = window.Plv.get();
  // The chart branch closes both sheetView and sheetViews itself before returning.
  w_.WriteStartElement2(u"sheetViews", false);
  w_.WriteStartElement2(u"sheetView", false);
  // A chart sheet's view carries only these four attributes; pane, selection and kept children are
  // not written for it.
  if (isChart_) {
    // A chart sheet's view: selected, zoom, zoom to fit the window.
    w_.WriteAttributeBoolDef(u"tabSelected", w2.GetOption(Window2Options::Selected), false);
    if (window.Scl) w_.WriteAttributeIntDef(u"zoomScale", window.Scl->GetZoom(), 100);
    w_.WriteAttributeInt(u"workbookViewId", 0);
    w_.WriteAttributeBoolDef(u"zoomToFit", window.ZoomToFit, false);
    w_.WriteEndElement();
    w_.WriteEndElement();
    return;
  }
  // windowProtection comes from the workbook's protection, not from the sheet.
  const TWorkbookProtection& bookProtection = g_.WorkbookProtection;
  if (bookProtection.WindowProtect && bookProtection.WindowProtect->GetProtected())
    w_.WriteAttributeBool(u"windowProtection", true);
  w_.WriteAttributeBoolDef(u"showFormulas", w2.GetOption(Window2Options::ShowFormulas), false);
  w_.WriteAttributeBoolDef(u"showGridLines", w2.GetOption(Window2Options::ShowGridLines), true);
  w_.WriteAttributeBoolDef(u"showRowColHeaders", w2.GetOption(Window2Options::ShowHeadings), true);
  w_.WriteAttributeBoolDef(u"showZeros", w2.GetOption(Window2Options::ShowZeros), true);
  w_.WriteAttributeBoolDef(u"rightToLeft", w2.GetOption(Window2Options::RightToLeft), false);
  w_.WriteAttributeBoolDef(u"tabSelected", w2.GetOption(Window2Options::Selected), false);
  if (plv) w_.WriteAttributeBoolDef(u"showRuler", plv->GetRulerVisible(), true);
  w_.WriteAttributeBoolDef(u"showOutlineSymbols", w2.GetOption(Window2Options::ShowOutline), true);
  w_.WriteAttributeBoolDef(u"defaultGridColor", w2.GetOption(Window2Options::AutomaticGridColor), true);
  if (plv) w_.WriteAttributeBoolDef(u"showWhiteSpace", plv->GetWhitespaceShown(), true);
  if (w2.GetOption(Window2Options::PageBreakPreview))
    w_.WriteAttribute(u"view", u"pageBreakPreview");
  else if (plv && plv->GetPageLayoutView())
    w_.WriteAttribute(u"view", u"pageLayout");
  // The top-left cell is written even when it is A1.
  if (!isChart_) w_.WriteAttribute(u"topLeftCell", CellText(w2.TopRow, w2.LeftCol));
  // Only an indexed grid colour gives colorId; the value is the colour's index plus 7, so index 3
  // gives 10. Values outside 0..63 are left out.
  if (w2.GridColor.ColorType == TColorType::Indexed) {
    const int32_t colorId = w2.GridColor.GetIndex() + 7;
    if (colorId != 64 && colorId >= 0 && colorId < 64) w_.WriteAttributeInt(u"colorId", colorId);
  }
  // zoomScale only with an SCL record; 100 is left out.
  if (window.Scl) w_.WriteAttributeIntDef(u"zoomScale", window.Scl->GetZoom(), 100);
  w_.WriteAttributeIntDef(u"zoomScaleNormal", w2.NormalZoom, 0);
  if (plv) w_.WriteAttributeIntDef(u"zoomScalePageLayoutView", plv->GetZoom(), 0);
  w_.WriteAttributeIntDef(u"zoomScaleSheetLayoutView", w2.PageBreakZoom, 0);
  w_.WriteAttributeInt(u"workbookViewId", 0);
  // The pane is written only when the window has one.
  if (const TPaneRecord* pane = window.Pane.get()) {
    w_.WriteStartElement2(u"pane", false);
    w_.WriteAttributeIntDef(u"xSplit", pane->SplitCol, 0);
    w_.WriteAttributeIntDef(u"ySplit", pane->SplitRow, 0);
    w_.WriteAttribute(u"topLeftCell", CellText(pane->TopRow, pane->LeftCol));
    // activePane 3, top left, is the default and is left out.
    if (pane->ActivePane >= 0 && pane->ActivePane < 3) w_.WriteAttribute(u"activePane", kPaneNames[pane->ActivePane]);
    // FrozenButNoSplit wins over IsFrozen; with neither flag no state is written and the pane is a
    // plain split.
    if (w2.GetIsFrozenButNoSplit())
      w_.WriteAttribute(u"state", u"frozen");
    else if (w2.GetIsFrozen())
      w_.WriteAttribute(u"state", u"frozenSplit");
    w_.WriteEndElement();
  }
  // One selection per pane, in the order bottom right, top right, bottom left, top left; panes
  // without ranges are skipped.
  for (int32_t pane = 0; pane < 4; ++pane) WriteSelection(pane);
  // Raw view children go after the selections, inside sheetView.
  w_.WriteFutureStorage(window.KeptViewChildren.get());
  w_.WriteEndElement();
  // Raw list children go after sheetView, inside sheetViews.
  w_.WriteFutureStorage(window.KeptViewListChildren.get());
  w_.WriteEndElement();
}

// Writes one pane's selection from the window's selection record; nothing without one.
void TXlsxSheetFrameWriter::WriteSelection(int32_t pane) {
  const TSheetSelection* selection = sheet_.Window.Selection.get();
  if (!selection) return;
  const TPaneSelection* p = selection->Panes[static_cast<size_t>(pane)].get();
  // A pane with no ranges writes nothing, not even its active cell.
  if (!p || p->Ranges.empty()) return;
  w_.WriteStartElement2(u"selection", false);
  // Pane 3 is the default and gets no pane attribute.
  if (pane != 3) w_.WriteAttribute(u"pane", kPaneNames[pane]);
  w_.WriteAttribute(u"activeCell", CellText(p->ActiveRow, p->ActiveCol));
  w_.WriteAttributeIntDef(u"activeCellId", p->ActiveRef, 0);
  w_.WriteRangeListAttribute(u"sqref", &p->Ranges, false);
  w_.WriteEndElement();
}

// Fills in missing defaults and fixes the outline levels on the sheet before writing, so it
// changes sheet state.
void TXlsxSheetFrameWriter::WriteSheetFormatPr() {
  TSheetGlobals& sg = sheet_.SheetGlobals;
  // DefaultRowHeight is dereferenced below, and the code relies on CompleteDefaults having set it.
  sg.CompleteDefaults();
  // Recomputes the outline levels from the cells and columns, so the levels written match the
  // sheet.
  sg.FixGuts(sheet_.Cells.get(), &sheet_.ColInfo);
  w_.WriteStartElement2(u"sheetFormatPr", false);
  // The stored 1/256 units back to characters: 2633 gives 10.28515625.
  w_.WriteAttributeDouble(u"defaultColWidth", sheet_.ColInfo.GetDefaultColWidth() / 256.0);
  w_.WriteAttributeDouble(u"defaultRowHeight", sg.DefaultRowHeight->GetHeight() / 20.0);
  const int32_t options = sg.DefaultRowHeight->GetOptions();
  w_.WriteAttributeBoolDef(u"customHeight", (options & 1) != 0, false);
  w_.WriteAttributeBoolDef(u"zeroHeight", (options & 2) != 0, false);
  w_.WriteAttributeBoolDef(u"thickTop", (options & 4) != 0, false);
  w_.WriteAttributeBoolDef(u"thickBottom", (options & 8) != 0, false);
  // The stored levels are one more than the written ones: row level 3 is written as
  // outlineLevelRow 2, and level 0 writes nothing.
  if (sg.Guts) {
    // outlineLevelRow is left out when the row level is 0.
    if (sg.Guts->GetRowLevel() > 0) w_.WriteAttributeInt(u"outlineLevelRow", sg.Guts->GetRowLevel() - 1);
    if (sg.Guts->GetColLevel() > 0) w_.WriteAttributeInt(u"outlineLevelCol", sg.Guts->GetColLevel() - 1);
  }
  w_.WriteEndElement();
}

// Writes each column record as a col element with 1-based min and max.
void TXlsxSheetFrameWriter::WriteCols() {
  const TColInfoList& list = sheet_.ColInfo;
  // The sheet's default width, used for records that are default; widths are capped at 255
  // characters.
  const double defaultWidth = std::min(list.GetDefaultColWidth() / 256.0, 255.0);
  w_.WriteStartElement(u"cols");
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TColInfo& info = list.Items(i);
    // Columns past 16384 are cut; a record starting past it gives max below min and is skipped.
    const int32_t max = std::min(info.Last + 1, kMaxXlsxCol + 1);
    const int32_t min = info.First + 1;
    if (max < min) continue;
    w_.WriteStartElement2(u"col", false);
    w_.WriteAttributeInt(u"min", min);
    w_.WriteAttributeInt(u"max", max);
    // A default record gets the sheet's default width rather than its own stored width.
    w_.WriteAttributeDouble(u"width", info.IsDefault() ? defaultWidth : std::min(info.Width / 256.0, 255.0));
    w_.WriteAttributeIntDef(u"style", info.XF, 0);
    w_.WriteAttributeBoolDef(u"hidden", (info.Options & ColOptions::Hidden) != 0, false);
    w_.WriteAttributeBoolDef(u"bestFit", (info.Options & 0x0004) != 0, false);
    w_.WriteAttributeBoolDef(u"customWidth", (info.Options & ColOptions::CustomWidth) != 0, false);
    w_.WriteAttributeBoolDef(u"phonetic", (info.Options & 0x0008) != 0, false);
    w_.WriteAttributeIntDef(u"outlineLevel", info.GetOutlineLevel(), 0);
    w_.WriteAttributeBoolDef(u"collapsed", (info.Options & ColOptions::Collapsed) != 0, false);
    w_.WriteEndElement();
  }
  w_.WriteEndElement();
}

// Writes nothing when the sheet is not protected; otherwise writes the password and the options.
void TXlsxSheetFrameWriter::WriteSheetProtection() {
  const TSheetProtectionOptions options = sheet_.Protection.GetOptions();
  // Flags[0] is the sheet switch that ReadSheetProtection read from the sheet attribute.
  if (!options.Flags[0]) return;
  w_.WriteStartElement2(u"sheetProtection", false);
  // A verifier is written in place of a hash when both exist.
  if (const TPasswordRecord* password = sheet_.Protection.Password.get()) {
    // The verifier is written in hex, as ReadSheetProtection reads it.
    if (password->HasVerifier()) {
      w_.WriteAttributeHexDigits(u"password", 1, password->GetVerifier());
    } else if (password->HasHashValue()) {
      w_.WriteAttribute(u"algorithmName", password->AlgorithmName);
      w_.WriteAttribute(u"hashValue", password->HashValue);
      w_.WriteAttribute(u"saltValue", password->SaltValue);
      w_.WriteAttributeInt(u"spinCount", password->SpinCount);
    }
  }
  // A chart sheet writes content and objects only; scenarios and the allowances do not apply.
  if (isChart_) {
    // The chart itself and its objects.
    w_.WriteAttributeBool(u"content", true);
    w_.WriteAttributeBoolDef(u"objects", options.Flags[1], false);
    w_.WriteEndElement();
    return;
  }
  // sheet is written as true since Flags[0] was checked above.
  w_.WriteAttributeBool(u"sheet", true);
  w_.WriteAttributeBoolDef(u"objects", options.Flags[1], false);
  w_.WriteAttributeBoolDef(u"scenarios", options.Flags[2], false);
  static constexpr const char16_t* kAllowances[] = {
      u"formatCells", u"formatColumns", u"formatRows", u"insertColumns", u"insertRows",       u"insertHyperlinks",
      u"deleteColumns", u"deleteRows", u"selectLockedCells", u"sort",    u"autoFilter",        u"pivotTables",
      u"selectUnlockedCells"};
  // Inverse of the reader: an attribute is written only when it differs from its schema default.
  for (int32_t i = 0; i < 13; ++i) {
    const bool allowed = options.Flags[3 + i];
    const bool select = i == 8 || i == 12;
    // A permitted non-select action is written as false and a forbidden select action as true. For
    // example formatCells allowed gives formatCells="false".
    if (select ? !allowed : allowed) w_.WriteAttributeBool(kAllowances[i], select);
  }
  w_.WriteEndElement();
}

// Writes every protected range that has cells; ProtectedRanges is dereferenced without a check.
void TXlsxSheetFrameWriter::WriteProtectedRanges() {
  // The list must exist, as in ReadProtectedRanges.
  const TProtectedRangeList& list = *sheet_.Protection.ProtectedRanges;
  w_.WriteStartElement(u"protectedRanges");
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const TProtectedRange range = list.GetItem(i);
    // Ranges with no cells are skipped.
    if (range.Ranges.empty()) continue;
    w_.WriteStartElement2(u"protectedRange", false);
    w_.WriteAttribute(u"password", range.PasswordHash);
    w_.WriteRangeListAttribute(u"sqref", &range.Ranges, false);
    w_.WriteAttribute(u"name", range.Name);
    w_.WriteAttribute(u"securityDescriptor", range.SecurityDescriptor);
    w_.WriteEndElement();
  }
  w_.WriteEndElement();
}

// Writes each hyperlink; those with a target also get a relationship.
void TXlsxSheetFrameWriter::WriteHyperlinks() {
  THLinkList& links = sheet_.HLinks;
  w_.WriteStartElement(u"hyperlinks");
  for (int32_t i = 0; i < links.Count(); ++i) {
    const THLinkRecord& record = links.Items(i);
    const THyperLink link = record.GetHyperLink();
    const TXlsCellRange range = record.GetCellRange();
    // Every link takes a number, even one with no target, so location-only links leave gaps in the
    // numbering.
    const int32_t number = ++relCounter_;
    w_.WriteStartElement2(u"hyperlink", false);
    // A single cell is written as one reference and a larger range as two corners, such as
    // "A1:C3".
    w_.WriteAttribute(u"ref", CellText(range.Top, range.Left) +
                                  (range.Top != range.Bottom || range.Left != range.Right
                                       ? u":" + CellText(range.Bottom, range.Right)
                                       : plat::UString()));
    // A location-only link writes no r:id.
    if (!link.Text.empty()) {
      const plat::UString target = link.LinkType == hl_UNC ? u"file:///" + link.Text : link.Text;
      // The relationship is added under the same number as the r:id written next.
      w_.AddRelationship(target, 1, w_.GetRelId(number), w_.Namespaces()[TOfficeNamespace::RelHyperlink]);
      w_.WriteRelIdAttribute(u"id", number);
    }
    w_.WriteAttribute(u"location", link.TextMark);
    w_.WriteAttribute(u"tooltip", link.Hint);
    w_.WriteAttribute(u"display", link.Description);
    w_.WriteEndElement();
  }
  w_.WriteEndElement();
}

// Writes printOptions, pageMargins, pageSetup and headerFooter in that order.
void TXlsxSheetFrameWriter::WritePrintSettings() {
  // A chart sheet has no print options.
  if (!isChart_) WritePrintOptions();
  // The margins come from the sheet in one call, header and footer included.
  double left, top, right, bottom, header, footer;
  sheet_.GetPrintMargins(left, top, right, bottom, header, footer);
  // pageMargins is written only when all six margins are 0 or more; one negative value leaves the
  // element out.
  if (left >= 0 && right >= 0 && top >= 0 && bottom >= 0 && header >= 0 && footer >= 0) {
    w_.WriteStartElement2(u"pageMargins", false);
    w_.WriteAttributeDouble(u"left", left);
    w_.WriteAttributeDouble(u"right", right);
    w_.WriteAttributeDouble(u"top", top);
    w_.WriteAttributeDouble(u"bottom", bottom);
    w_.WriteAttributeDouble(u"header", header);
    w_.WriteAttributeDouble(u"footer", footer);
    w_.WriteEndElement();
  }
  // Must come before WriteRelatedParts, which depends on the relationship number set here.
  WritePageSetup();
  WriteHeaderFooter();
}

void TXlsxSheetFrameWriter::WritePrintOptions() {
  const TPageSetup& page = sheet_.PageSetup;
  w_.WriteStartElement(u"printOptions");
  w_.WriteAttributeBoolDef(u"horizontalCentered", page.HCenter, false);
  w_.WriteAttributeBoolDef(u"verticalCentered", page.VCenter, false);
  w_.WriteAttributeBoolDef(u"headings", sheet_.SheetGlobals.PrintHeaders, false);
  w_.WriteAttributeBoolDef(u"gridLines", sheet_.SheetGlobals.PrintGridLines, false);
  w_.WriteAttributeBoolDef(u"gridLinesSet", sheet_.SheetGlobals.GridSet, true);
  w_.WriteEndElement();
}

// Writes pageSetup from the sheet's setup record, creating it if needed.
void TXlsxSheetFrameWriter::WritePageSetup() {
  TSetupRecord& setup = Setup(sheet_);
  // The printer values are written only when the record holds printer data.
  const bool printerData = !setup.HasNoPrinterData();
  // Without printer data the printer values are the defaults, and a
  // sheet prints portrait, a chart sheet landscape.
  const int32_t options = setup.GetPrintOptions(!isChart_);
  w_.WriteStartElement(u"pageSetup");
  // paperSize and, for a worksheet, scale go only with printer data.
  if (printerData) {
    w_.WriteAttributeIntDef(u"paperSize", setup.GetPaperSize(), 1);
    // A chart sheet has no scale.
    if (!isChart_) w_.WriteAttributeIntDef(u"scale", setup.GetPrintScale(), 100);
  }
  // firstPageNumber is written only when the start page is used and has a value; ReadPageSetup
  // cleared it otherwise.
  if (options & TSetupRecord::UsePageStart) {
    const Nullable<int32_t> start = setup.GetPageStart();
    if (!start.IsNull()) w_.WriteAttributeInt(u"firstPageNumber", start.GetValue());
  }
  // A chart sheet's page has no fitting, page order, comments or errors.
  if (!isChart_) {
    w_.WriteAttributeIntDef(u"fitToWidth", setup.GetFitWidth(), 1);
    w_.WriteAttributeIntDef(u"fitToHeight", setup.GetFitHeight(), 1);
    if (options & 0x001) w_.WriteAttribute(u"pageOrder", u"overThenDown");
  }
  // usePrinterDefaults is written only when false, its default being true.
  if (!printerData) w_.WriteAttributeBool(u"usePrinterDefaults", false);
  w_.WriteAttributeBoolDef(u"blackAndWhite", (options & 0x008) != 0, false);
  w_.WriteAttributeBoolDef(u"draft", (options & 0x010) != 0, false);
  // Orientation goes only with printer data and is always spelled out here, portrait or landscape.
  if (printerData) w_.WriteAttribute(u"orientation", (options & TSetupRecord::Portrait) ? u"portrait" : u"landscape");
  w_.WriteAttributeBoolDef(u"useFirstPageNumber", (options & TSetupRecord::UsePageStart) != 0, false);
  // cellComments only for a worksheet, and only when comments print at all.
  if ((options & 0x020) && !isChart_)
    w_.WriteAttribute(u"cellComments", (options & 0x200) ? u"atEnd" : u"asDisplayed");
  // Bits 10 and 11 hold the error mode that ReadPageSetup set: 1 blank, 2 dash, 3 NA; 0 writes
  // nothing.
  switch (isChart_ ? 0 : (options >> 10) & 3) {
    case 1: w_.WriteAttribute(u"errors", u"blank"); break;
    case 2: w_.WriteAttribute(u"errors", u"dash"); break;
    case 3: w_.WriteAttribute(u"errors", u"NA"); break;
    default: break;
  }
  if (printerData) {
    w_.WriteAttributeIntDef(u"horizontalDpi", setup.GetPrintXResolution(), 600);
    w_.WriteAttributeIntDef(u"verticalDpi", setup.GetPrintYResolution(), 600);
    w_.WriteAttributeIntDef(u"copies", setup.GetPrintCopies(), 1);
  }
  // Only a sheet with printer driver bytes gets a relationship here.
  if (!sheet_.GetPrinterDriverSettings().empty()) {
    // The number is kept for WriteRelatedParts, which writes the part under it.
    printerSettingsRel_ = ++relCounter_;
    w_.WriteRelIdAttribute(u"id", printerSettingsRel_);
  }
  w_.WriteEndElement();
}

void TXlsxSheetFrameWriter::WriteHeaderFooter() { WriteHeaderFooterElement(w_, sheet_.PageSetup.HeaderFooter); }

// Writes a chart part's print settings in the order headerFooter, pageMargins, pageSetup, with the
// short margin names.
void WriteChartPrintSettings(TOpenXmlWriter& w, const TPageSetup& page) {
  // The header and footer are written even when the page has no setup record.
  WriteHeaderFooterElement(w, page.HeaderFooter);
  const TSetupRecord* setup = page.Setup.get();
  // Without a setup record the header and footer margins are written as 0.3.
  const double header = setup ? setup->GetHeaderMargin() : 0.3;
  const double footer = setup ? setup->GetFooterMargin() : 0.3;
  // pageMargins only when all four page margins are 0 or more.
  if (page.LeftMargin >= 0 && page.RightMargin >= 0 && page.TopMargin >= 0 && page.BottomMargin >= 0) {
    w.WriteStartElement2(u"pageMargins", false);
    w.WriteAttributeDouble(u"b", page.BottomMargin);
    w.WriteAttributeDouble(u"l", page.LeftMargin);
    w.WriteAttributeDouble(u"r", page.RightMargin);
    w.WriteAttributeDouble(u"t", page.TopMargin);
    w.WriteAttributeDouble(u"header", header);
    w.WriteAttributeDouble(u"footer", footer);
    w.WriteEndElement();
  }
  // Without a setup record no pageSetup is written.
  if (setup == nullptr) return;
  // The record's getters are called through a non-const reference.
  TSetupRecord& record = const_cast<TSetupRecord&>(*setup);
  const bool printerData = !record.HasNoPrinterData();
  // false asks for the chart's default orientation when there is no printer data.
  const int32_t options = record.GetPrintOptions(false);
  w.WriteStartElement(u"pageSetup");
  if (printerData) w.WriteAttributeIntDef(u"paperSize", record.GetPaperSize(), 1);
  if (options & TSetupRecord::UsePageStart) {
    const Nullable<int32_t> start = record.GetPageStart();
    if (!start.IsNull()) w.WriteAttributeInt(u"firstPageNumber", start.GetValue());
  }
  // Orientation not set: the printer's own.
  if (printerData && (options & 0x040) == 0)
    w.WriteAttribute(u"orientation", (options & TSetupRecord::Portrait) ? u"portrait" : u"landscape");
  // Bit 0x040, set by ReadPageSetup for a missing or default orientation, leaves orientation out
  // above, so it is read back the same way.
  w.WriteAttributeBoolDef(u"blackAndWhite", (options & 0x008) != 0, false);
  w.WriteAttributeBoolDef(u"draft", (options & 0x010) != 0, false);
  w.WriteAttributeBoolDef(u"useFirstPageNumber", (options & TSetupRecord::UsePageStart) != 0, false);
  if (printerData) {
    w.WriteAttributeIntDef(u"horizontalDpi", record.GetPrintXResolution(), 600);
    w.WriteAttributeIntDef(u"verticalDpi", record.GetPrintYResolution(), 600);
    w.WriteAttributeIntDef(u"copies", record.GetPrintCopies(), 1);
  }
  w.WriteEndElement();
}

namespace {

// Writes headerFooter, leaving out attributes at their defaults and odd texts that are empty.
void WriteHeaderFooterElement(TOpenXmlWriter& w_, const THeaderAndFooter& hf) {
  w_.WriteStartElement(u"headerFooter");
  w_.WriteAttributeBoolDef(u"differentOddEven", hf.DiffEvenPages, false);
  w_.WriteAttributeBoolDef(u"differentFirst", hf.DiffFirstPage, false);
  w_.WriteAttributeBoolDef(u"scaleWithDoc", hf.ScaleWithDoc, true);
  w_.WriteAttributeBoolDef(u"alignWithMargins", hf.AlignMargins, true);
  // Odd header and footer only when non-empty.
  if (!hf.DefaultHeader.empty()) w_.WriteElementString(u"oddHeader", hf.DefaultHeader);
  if (!hf.DefaultFooter.empty()) w_.WriteElementString(u"oddFooter", hf.DefaultFooter);
  // Even texts are written whenever the flag is set, even empty, so the flag keeps its texts.
  if (hf.DiffEvenPages) {
    w_.WriteElementString(u"evenHeader", hf.EvenHeader);
    w_.WriteElementString(u"evenFooter", hf.EvenFooter);
  }
  // First-page texts follow the same rule as the even ones.
  if (hf.DiffFirstPage) {
    w_.WriteElementString(u"firstHeader", hf.FirstHeader);
    w_.WriteElementString(u"firstFooter", hf.FirstFooter);
  }
  w_.WriteEndElement();
}

}  // namespace

// Writes at most CountLimited breaks of list; an over-limit list raises or traces the too-many
// message first.
template <typename List>
void TXlsxSheetFrameWriter::WritePageBreaks(plat::UStringView element, List& list, int32_t maxSpan) {
  // Raises when bit 0x01 of the error actions is set; otherwise the message is only traced when
  // someone listens, and writing goes on.
  if (list.IsOverLimit()) {
    if (errorActions_ & 0x01) DzvRaiseXlsError(kTooManyPageBreaksMessage);
    if (DudoZovTrace::HasListener())
      DudoZovTrace::Write(std::make_unique<TXlsTooManyPageBreaksError>(DzvGetXlsMessage(kTooManyPageBreaksMessage),
                                                                       plat::UString()));
  }
  // With no breaks nothing is written, not even an empty element.
  const int32_t n = list.CountLimited();
  if (n == 0) return;
  // Sorts the sheet's own list in place before writing.
  list.Sort();
  w_.WriteStartElement2(element, false);
  // Every break written is manual, so count and manualBreakCount are the same.
  w_.WriteAttributeInt(u"count", n);
  w_.WriteAttributeInt(u"manualBreakCount", n);
  for (int32_t i = 0; i < n; ++i) {
    const auto& brk = list.Items(i);
    w_.WriteStartElement2(u"brk", false);
    w_.WriteAttributeInt(u"id", brk.Position);
    // min and max are left out when 0.
    if (brk.Start > 0) w_.WriteAttributeInt(u"min", brk.Start);
    // max is capped at the other axis's limit: a row break ends at column 16383 at most, a column
    // break at row 1048575.
    if (brk.End > 0) w_.WriteAttributeInt(u"max", std::min(brk.End, maxSpan));
    w_.WriteAttributeBool(u"man", true);
    w_.WriteEndElement();
  }
  w_.WriteEndElement();
}

// Row breaks span columns and column breaks span rows, hence the crossed limits.
void TXlsxSheetFrameWriter::WriteBreaks() {
  WritePageBreaks(u"rowBreaks", sheet_.SheetGlobals.HPageBreaks, kMaxXlsxCol);
  WritePageBreaks(u"colBreaks", sheet_.SheetGlobals.VPageBreaks, kMaxXlsxRow);
}

// Writes the printer settings part only when WritePageSetup gave it a number, so it must run after
// WritePageSetup.
void TXlsxSheetFrameWriter::WriteRelatedParts(plat::UStringView sheetPart, int32_t position) {
  // Zero means WritePageSetup found no printer driver bytes.
  if (printerSettingsRel_ == 0) return;
  // The part is named from the sheet's position: position 3 gives printerSettings3.bin under
  // /xl/printerSettings.
  const plat::UString name = u"printerSettings" + plat::IntToStr(position) + u".bin";
  const plat::UString part = u"/xl/printerSettings/" + name;
  w_.WritePart(part, kPrinterSettingsType, sheet_.GetPrinterDriverSettings());
  // The relationship from the sheet part uses a relative target, ../printerSettings/ plus the
  // name, under the number written as the pageSetup r:id.
  w_.AddPackageRelationship(sheetPart, u"../printerSettings/" + name, w_.GetRelId(printerSettingsRel_),
                            w_.Namespaces()[TOfficeNamespace::RelPrinterSettings], 0);
}

}  // namespace dzv
