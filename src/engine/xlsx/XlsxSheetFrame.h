#pragma once
// The frame of a sheet part, both ways: sheet properties (sheetPr), the view
// with its pane and selections, the default row height and column width,
// column widths, sheet protection and protected ranges, hyperlinks with
// their relationships, and the print settings (print options, margins, page
// setup with the printer settings part, header and footer, manual breaks).

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

class IColorWorkbook;
class TOpenXmlReader;
class TOpenXmlWriter;
class TPageSetup;
class TSheet;
class TWorkbookGlobals;

// What the frame reader needs besides the sheet.
struct TXlsxFrameReadContext {
  IColorWorkbook* Colors = nullptr;
  // Width of "0" in the default font, in pixels.
  double DigitWidth = 7;
  // Row height of the default font, in twips.
  int32_t DefaultFontRowHeight = 255;
};

// The page setup defaults a sheet part starts from: headers and footers
// aligned with the margins, paper 1 at 600 x 600 dpi.
void SetSheetFrameReadDefaults(TSheet& sheet);

// Reads the element the reader stands on into sheet when it is one of the
// frame's and answers true; false leaves the reader where it was.
bool ReadSheetFrameElement(TOpenXmlReader& reader, TSheet& sheet, const TXlsxFrameReadContext& context);

// The print settings of a chart part (c:printSettings, the reader on it):
// header and footer, margins and page setup into page, from the defaults of
// a chart sheet's page.
void ReadChartPrintSettings(TOpenXmlReader& reader, TPageSetup& page);
// The children of c:printSettings from page, in the writer's current
// prefix: headerFooter, pageMargins (l, r, t, b, header, footer) and
// pageSetup, each left out where it holds nothing.
void WriteChartPrintSettings(TOpenXmlWriter& writer, const TPageSetup& page);

// The default column width in characters that a base width in characters
// gives for a font whose "0" is digitWidth pixels wide.
double DefaultColWidthFromBase(double baseColWidth, double digitWidth);

// Writes the frame of one sheet part. The sheet part's relationships are
// numbered from 1 in element order: each hyperlink takes one, then the
// printer settings.
class TXlsxSheetFrameWriter {
 public:
  // errorActions: the workbook's error actions (bit 0: too many page breaks
  // stops the save).
  TXlsxSheetFrameWriter(TOpenXmlWriter& writer, TSheet& sheet, TWorkbookGlobals& globals, IColorWorkbook* colors,
                        int32_t errorActions);

  void WriteSheetPr();
  void WriteSheetViews();
  void WriteSheetFormatPr();
  void WriteCols();
  void WriteSheetProtection();
  void WriteProtectedRanges();
  void WriteHyperlinks();
  // printOptions, pageMargins, pageSetup, headerFooter.
  void WritePrintSettings();
  void WriteBreaks();
  // After the sheet part is closed: the printer settings part, named by
  // the sheet's 1-based position.
  void WriteRelatedParts(plat::UStringView sheetPart, int32_t position);
  // The relationship numbers the sheet part has used so far.
  int32_t RelationshipCount() const { return relCounter_; }

 private:
  void WriteSelection(int32_t pane);
  void WritePrintOptions();
  void WritePageSetup();
  void WriteHeaderFooter();
  template <typename List>
  void WritePageBreaks(plat::UStringView element, List& list, int32_t maxSpan);

  TOpenXmlWriter& w_;
  TSheet& sheet_;
  TWorkbookGlobals& g_;
  IColorWorkbook* colors_;
  int32_t errorActions_;
  bool isChart_;
  int32_t relCounter_ = 0;
  int32_t printerSettingsRel_ = 0;
};

}  // namespace dzv
