#pragma once
// Conditional formats of a sheet part, both ways: the conditionalFormatting
// elements of the sheet and the x14 form of the sheet's extension list read
// into blocks, and blocks written back in the form each rule needs.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/CellRange.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IColorWorkbook;
class IFormulaGlobals;
class IFormulaWorkbook;
class TConditionalFormatDXFList;
class TDXFRecord;
class TDXFRecordList;
class TOpenXmlReader;
class TOpenXmlWriter;

// The extension items of the sheet's extension list.
inline constexpr char16_t kX14CondFmtExtUri[] = u"{78C0D931-6437-407d-A8EE-F0AAD7539E65}";
inline constexpr char16_t kX14ValidationExtUri[] = u"{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}";
inline constexpr char16_t kX14Namespace[] = u"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
inline constexpr char16_t kXmNamespace[] = u"http://schemas.microsoft.com/office/excel/2006/main";

// The ranges of the xm:sqref element the reader stands on (0-based; ranges
// outside the sheet are left out); moves past it.
std::vector<TXlsCellRange> ReadXmSqref(TOpenXmlReader& reader);
// The text of an xm:sqref element: 0-based ranges as "A1:B2 D4".
plat::UString XlsxRangeListText(const std::vector<TXlsCellRange>& ranges);

struct TXlsxCondFmtReadContext {
  IFormulaWorkbook* Workbook = nullptr;  // parses the formulas
  TDXFRecordList* Dxfs = nullptr;        // the workbook's differential formats
  // Reads the dxf element the reader stands on and moves past it.
  std::function<std::unique_ptr<TDXFRecord>(TOpenXmlReader&)> ReadDxf;
};

// Reads one conditionalFormatting element (x14: of the extension list) the
// reader stands on into list; moves past it. Main rules with an id are
// entered in the list's rule ids, which x14 rules of the same id merge
// into; the caller frees the ids after the extension list. A formula that
// does not parse raises the parser's error.
void ReadXlsxConditionalFormatting(TOpenXmlReader& reader, TConditionalFormatDXFList& list,
                                   const TXlsxCondFmtReadContext& context, bool x14);

struct TXlsxCondFmtWriteContext {
  IFormulaGlobals* Globals = nullptr;         // texts of 3-D references and names
  IColorWorkbook* Colors = nullptr;           // palette and theme of the colours
  const TDXFRecordList* Dxfs = nullptr;       // what the rules' format indexes name
  // The index in the written dxfs part of the format at a rule's index.
  std::function<int32_t(int32_t)> MapDxf;
  // Writes a format inline (x14 rules).
  std::function<void(const TDXFRecord&)> WriteDxf;
};

// Writes the blocks whose rules belong to the form: every rule that needs
// the x14 form goes there, the others to the main form (data bars to both
// unless their values name other sheets; a data bar without id gets one).
// Xls message 4 for a rule kind, time period or threshold type outside the
// tables.
void WriteXlsxConditionalFormats(TOpenXmlWriter& writer, TConditionalFormatDXFList& list,
                                 const TXlsxCondFmtWriteContext& context, bool x14);
// Writes a differential format as the dxf element (x14:dxf inline in an
// x14 rule) with its font, number format (as numFmtId, which the caller
// chose), fill, alignment, border and protection; parts and attributes not
// flagged are left out.
void WriteXlsxDxf(TOpenXmlWriter& writer, IColorWorkbook* colors, const TDXFRecord& dxf, bool x14, int32_t numFmtId);

// Whether any rule needs the x14 form.
bool XlsxConditionalFormatsNeedExtension(const TConditionalFormatDXFList& list);

}  // namespace dzv
