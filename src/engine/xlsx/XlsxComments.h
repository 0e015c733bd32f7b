#pragma once
// The comments of .xlsx sheets: the comments parts read into the sheet's
// notes, each joined to its box from the legacy VML drawing, and written
// back from the notes as a comments part and a VML drawing part that holds
// the boxes (and the kept VML shapes that are no comment boxes).

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzv {

class IColorWorkbook;
class IWorkbookApi;
class TCommentLocator;
class TLegacyInfo;
class TOpenXmlReader;
class TOpenXmlWriter;
class TRichString;
class TSheet;
struct TVmlKeptShapes;
struct TVmlReadContext;

// Trace code of a comment that had no box in the VML drawing.
inline constexpr int32_t kXlsxCommentWithoutBoxTrace = 0x0701;

inline constexpr char16_t kVmlDrawingRelationshipType[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing";

// With the sheet part current: reads the sheet's legacy VML drawings (the
// relationship ids of its legacyDrawing elements): the comment boxes into
// locator, the other objects into legacy (may be none), the shapes that are
// no comment boxes into kept. Nothing in a strict package.
void ReadXlsxSheetLegacyDrawings(TOpenXmlReader& reader, TSheet& sheet, const TVmlReadContext& context,
                                 const std::vector<plat::UString>& legacyIds, TCommentLocator& locator,
                                 TLegacyInfo* legacy, TVmlKeptShapes& kept);
// The sheet's legacy drawings, then readDrawings (the drawing parts, which
// join the legacy objects), then the comments; in a strict package the
// comments first, their shapes coming with the drawing parts (readDrawings
// is given the locator that holds them then).
void ReadXlsxSheetLegacyParts(TOpenXmlReader& reader, TSheet& sheet, IWorkbookApi* workbook, IColorWorkbook* colors,
                              const std::vector<plat::UString>& legacyIds, TLegacyInfo& legacy,
                              const std::function<void(const TCommentLocator*)>& readDrawings);
// Reads the sheet's comments parts: in a transitional package (after the
// drawing parts) into its notes, joined to the boxes of locator; in a
// strict one into locator, by shape id, for the drawing's shapes. Then
// takes what was read out of the parts the sheet keeps: the comments parts,
// the legacyDrawing element and the VML parts.
void ReadXlsxSheetComments(TOpenXmlReader& reader, TSheet& sheet, IWorkbookApi* workbook, IColorWorkbook* colors,
                           const std::vector<plat::UString>& legacyIds, TCommentLocator& locator,
                           const TVmlKeptShapes& kept);
// The comments of one comments part (the part's XML) joined to the boxes of
// locator, as ReadXlsxSheetComments does (the fuzz target's way in).
void ReadXlsxCommentsBytes(const std::vector<uint8_t>& data, TSheet& sheet, IWorkbookApi* workbook,
                           IColorWorkbook* colors, TCommentLocator& locator);

// Plain text as a "t" element, or runs each with its font.
void WriteXlsxRichItem(IColorWorkbook* colors, TOpenXmlWriter& writer, const TRichString& text);

// Whether the sheet has comments to write.
bool XlsxSheetWritesComments(const TSheet& sheet);

// Writes the sheet's comments part "/xl/comments" sheetNumber ".xml" with a
// relationship relNumber from sheetPart.
void WriteXlsxComments(TOpenXmlWriter& writer, TSheet& sheet, IColorWorkbook* colors, plat::UStringView sheetPart,
                       int32_t sheetNumber, int32_t relNumber);

}  // namespace dzv
