/*
 * Maps the XML names the .xlsx reader meets to xmltag ids. There is one static table per context
 * where a name is read, and each has a lookup function that passes its table to LookupXmlTag. Each
 * entry pairs a precomputed number with the id and the name's text. A name carries the same number
 * in every table it appears in, as "extLst", "fill", "center", "justify" and "distributed" show.
 * Every table is kept in ascending order of that number, with no number repeated, and new entries
 * should keep that order.
 */
#include "engine/xlsx/XlsxReaderTags.h"

#include "engine/containers/XmlTagLookup.h"

namespace dzv {

// Children of the workbook part's root. The items of sheets, definedNames, externalReferences and
// bookViews are looked up in kWorkbookList instead.
static constexpr TXmlTagEntry kWorkbook[] = {
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1407739234, xmltag::fileVersion, u"fileVersion"},
    {-1063591229, xmltag::workbookProtection, u"workbookProtection"},
    {-587528445, xmltag::fileSharing, u"fileSharing"},
    {825465319, xmltag::workbookPr, u"workbookPr"},
    {1317270075, xmltag::definedNames, u"definedNames"},
    {1379509338, xmltag::pivotCaches, u"pivotCaches"},
    {1698773383, xmltag::externalReferences, u"externalReferences"},
    {1702539447, xmltag::calcPr, u"calcPr"},
    {1826367459, xmltag::sheets, u"sheets"},
    {2075703935, xmltag::bookViews, u"bookViews"},
};
int32_t LookupWorkbook(plat::UStringView name) { return LookupXmlTag(kWorkbook, name); }

// One table serves the items of four different workbook lists. The caller already knows which list
// it is reading, so only the id has to tell the item's kind.
static constexpr TXmlTagEntry kWorkbookList[] = {
    {-462463446, xmltag::externalReference, u"externalReference"},
    {-266171054, xmltag::workbookView, u"workbookView"},
    {220379965, xmltag::sheet, u"sheet"},
    {1930063847, xmltag::definedName, u"definedName"},
};
int32_t LookupWorkbookList(plat::UStringView name) { return LookupXmlTag(kWorkbookList, name); }

// Children of the styleSheet root. The items of numFmts, fonts, fills, borders, cellStyleXfs,
// cellXfs, cellStyles, dxfs and colors are looked up in kStyleItem.
static constexpr TXmlTagEntry kStyleSheet[] = {
    {-1910164642, xmltag::cellStyles, u"cellStyles"},
    {-1823384689, xmltag::cellStyleXfs, u"cellStyleXfs"},
    {-1816732328, xmltag::borders, u"borders"},
    {-1178720423, xmltag::numFmts, u"numFmts"},
    {-622714289, xmltag::fills, u"fills"},
    {-420407794, xmltag::tableStyles, u"tableStyles"},
    {-311626131, xmltag::dxfs, u"dxfs"},
    {483755262, xmltag::fonts, u"fonts"},
    {796827528, xmltag::colors, u"colors"},
    {970650805, xmltag::cellXfs, u"cellXfs"},
};
int32_t LookupStyleSheet(plat::UStringView name) { return LookupXmlTag(kStyleSheet, name); }

// "xf" serves both cellStyleXfs and cellXfs. "indexedColors" and "mruColors" are children of
// colors, and "rgbColor" is an item of indexedColors. "fill" has the same number and id here as in
// kHAlignment.
static constexpr TXmlTagEntry kStyleItem[] = {
    {-2142064300, xmltag::indexedColors, u"indexedColors"},
    {-1984076152, xmltag::xf, u"xf"},
    {-454766568, xmltag::cellStyle, u"cellStyle"},
    {148563976, xmltag::rgbColor, u"rgbColor"},
    {367584307, xmltag::font, u"font"},
    {664840436, xmltag::border, u"border"},
    {1114355240, xmltag::numFmt, u"numFmt"},
    {1263691447, xmltag::mruColors, u"mruColors"},
    {1983641611, xmltag::dxf, u"dxf"},
    {2026453345, xmltag::fill, u"fill"},
};
int32_t LookupStyleItem(plat::UStringView name) { return LookupXmlTag(kStyleItem, name); }

// The two children an xf may hold, as in the standard's cell format record.
static constexpr TXmlTagEntry kXfChild[] = {
    {-1989714661, xmltag::protection, u"protection"},
    {-756483872, xmltag::alignment, u"alignment"},
};
int32_t LookupXfChild(plat::UStringView name) { return LookupXmlTag(kXfChild, name); }

// Values of an alignment's "horizontal" attribute, not element names. "fill" reuses the id of the
// fill element, so the id alone does not say whether an element or this value was read.
static constexpr TXmlTagEntry kHAlignment[] = {
    {-799572976, xmltag::general, u"general"},
    {-671868717, xmltag::right, u"right"},
    {-332258957, xmltag::left, u"left"},
    {826422891, xmltag::centerContinuous, u"centerContinuous"},
    {1452000553, xmltag::distributed, u"distributed"},
    {1787658207, xmltag::justify, u"justify"},
    {1981671871, xmltag::center, u"center"},
    {2026453345, xmltag::fill, u"fill"},
};
int32_t LookupHAlignment(plat::UStringView name) { return LookupXmlTag(kHAlignment, name); }

// Values of an alignment's "vertical" attribute. "center", "justify" and "distributed" carry the
// same numbers and ids as in kHAlignment, so one id names the same word in both attributes.
static constexpr TXmlTagEntry kVAlignment[] = {
    {-2145645369, xmltag::bottom, u"bottom"},
    {157730425, xmltag::top, u"top"},
    {1452000553, xmltag::distributed, u"distributed"},
    {1787658207, xmltag::justify, u"justify"},
    {1981671871, xmltag::center, u"center"},
};
int32_t LookupVAlignment(plat::UStringView name) { return LookupXmlTag(kVAlignment, name); }

// The shared strings part's root and its string items.
static constexpr TXmlTagEntry kSharedStrings[] = {
    {-1972725478, xmltag::si, u"si"},
    {-644800554, xmltag::sst, u"sst"},
};
int32_t LookupSharedStrings(plat::UStringView name) { return LookupXmlTag(kSharedStrings, name); }

// The four root elements a sheet part may have; the id returned tells the reader which kind of
// sheet the part holds.
static constexpr TXmlTagEntry kSheetRoot[] = {
    {-2111158709, xmltag::worksheet, u"worksheet"},
    {-1460536701, xmltag::dialogsheet, u"dialogsheet"},
    {651848758, xmltag::macrosheet, u"macrosheet"},
    {1788189982, xmltag::chartsheet, u"chartsheet"},
};
int32_t LookupSheetRoot(plat::UStringView name) { return LookupXmlTag(kSheetRoot, name); }

// Children of a sheet root, listed by number rather than in the schema's order of children.
// "extLst" has the same number and id as in kWorkbook.
static constexpr TXmlTagEntry kSheetChild[] = {
    {-1933517195, xmltag::conditionalFormatting, u"conditionalFormatting"},
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1501843866, xmltag::smartTags, u"smartTags"},
    {-1224734565, xmltag::sortState, u"sortState"},
    {-1159110795, xmltag::ignoredErrors, u"ignoredErrors"},
    {-876464901, xmltag::legacyDrawing, u"legacyDrawing"},
    {-641336365, xmltag::autoFilter, u"autoFilter"},
    {-586872813, xmltag::sheetCalcPr, u"sheetCalcPr"},
    {-441893951, xmltag::tableParts, u"tableParts"},
    {-218036398, xmltag::drawing, u"drawing"},
    {-151582755, xmltag::dataValidations, u"dataValidations"},
    {-144379491, xmltag::dimension, u"dimension"},
    {-52224427, xmltag::picture, u"picture"},
    {288016112, xmltag::sheetData, u"sheetData"},
    {331939464, xmltag::webPublishItems, u"webPublishItems"},
    {414384286, xmltag::mergeCells, u"mergeCells"},
    {436928077, xmltag::mergeCell, u"mergeCell"},
    {544497082, xmltag::drawingHF, u"drawingHF"},
    {663956338, xmltag::dataConsolidate, u"dataConsolidate"},
    {753660931, xmltag::oleObjects, u"oleObjects"},
    {861894792, xmltag::controls, u"controls"},
    {1105743724, xmltag::customProperties, u"customProperties"},
    {1315467411, xmltag::phoneticPr, u"phoneticPr"},
    {1468967570, xmltag::legacyDrawingHF, u"legacyDrawingHF"},
    {1668003619, xmltag::customSheetViews, u"customSheetViews"},
    {1672159884, xmltag::scenarios, u"scenarios"},
    {1990100898, xmltag::cellWatches, u"cellWatches"},
};
int32_t LookupSheetChild(plat::UStringView name) { return LookupXmlTag(kSheetChild, name); }

// Values of a cell's "t" attribute: the one-letter kinds s, e, b, n and d, together with "str" and
// "inlineStr".
static constexpr TXmlTagEntry kCellType[] = {
    {-556172918, xmltag::inlineStr, u"inlineStr"},
    {-297924518, xmltag::s, u"s"},
    {-284916816, xmltag::e, u"e"},
    {1495047790, xmltag::str, u"str"},
    {1556475527, xmltag::b, u"b"},
    {1894052150, xmltag::n, u"n"},
    {2141941893, xmltag::d, u"d"},
};
int32_t LookupCellType(plat::UStringView name) { return LookupXmlTag(kCellType, name); }

// Values of a formula element's "t" attribute; the standard takes "normal" when the attribute is
// absent.
static constexpr TXmlTagEntry kFormulaType[] = {
    {-1725584968, xmltag::dataTable, u"dataTable"},
    {-1656192199, xmltag::shared, u"shared"},
    {636254567, xmltag::normal, u"normal"},
    {2002398653, xmltag::array, u"array"},
};
int32_t LookupFormulaType(plat::UStringView name) { return LookupXmlTag(kFormulaType, name); }

}  // namespace dzv
