/*
 * Maps the element names of several worksheet contexts to tag tokens, with one table and one
 * lookup function per context. Each entry pairs a precomputed number with the token and the
 * literal name. Every table lists its entries in ascending order of that number, so a new entry
 * should go where its number falls. Each Lookup function passes its own table and the name to
 * LookupXmlTag.
 */
#include "engine/xlsx/XlsxFrameTags.h"

#include "engine/containers/XmlTagLookup.h"

namespace dzv {

// Names of sheet settings elements such as sheetPr, cols, pageSetup and hyperlinks.
static constexpr TXmlTagEntry kFrameChild[] = {
    {-1783085174, xmltag::sheetFormatPr, u"sheetFormatPr"},
    {-1778737838, xmltag::hyperlinks, u"hyperlinks"},
    {-1147490805, xmltag::headerFooter, u"headerFooter"},
    {-1100940556, xmltag::sheetProtection, u"sheetProtection"},
    {-670049955, xmltag::sheetPr, u"sheetPr"},
    {67024696, xmltag::printOptions, u"printOptions"},
    {164487415, xmltag::colBreaks, u"colBreaks"},
    {426172415, xmltag::pageMargins, u"pageMargins"},
    {930727064, xmltag::sheetViews, u"sheetViews"},
    {1004814917, xmltag::rowBreaks, u"rowBreaks"},
    {1016549739, xmltag::cols, u"cols"},
    {1506675157, xmltag::pageSetup, u"pageSetup"},
    {1648932791, xmltag::protectedRanges, u"protectedRanges"},
};
int32_t LookupFrameChild(plat::UStringView name) { return LookupXmlTag(kFrameChild, name); }

// The children of sheetPr.
static constexpr TXmlTagEntry kSheetPrChild[] = {
    {-1995461592, xmltag::outlinePr, u"outlinePr"},
    {-906326624, xmltag::pageSetUpPr, u"pageSetUpPr"},
    {-471253970, xmltag::tabColor, u"tabColor"},
};
int32_t LookupSheetPrChild(plat::UStringView name) { return LookupXmlTag(kSheetPrChild, name); }

// The sheetView element and its children.
static constexpr TXmlTagEntry kViewChild[] = {
    {-529392579, xmltag::sheetView, u"sheetView"},
    {133143715, xmltag::selection, u"selection"},
    {817396692, xmltag::pivotSelection, u"pivotSelection"},
    {2011946025, xmltag::pane, u"pane"},
};
int32_t LookupViewChild(plat::UStringView name) { return LookupXmlTag(kViewChild, name); }

// The six header and footer texts: odd, even and first page.
static constexpr TXmlTagEntry kHeaderFooterChild[] = {
    {-1245370284, xmltag::oddHeader, u"oddHeader"},
    {-465388760, xmltag::evenFooter, u"evenFooter"},
    {1087433750, xmltag::firstHeader, u"firstHeader"},
    {1228004362, xmltag::evenHeader, u"evenHeader"},
    {1776631914, xmltag::firstFooter, u"firstFooter"},
    {2067235588, xmltag::oddFooter, u"oddFooter"},
};
int32_t LookupHeaderFooterChild(plat::UStringView name) { return LookupXmlTag(kHeaderFooterChild, name); }

// The repeated items inside list elements: col, hyperlink, brk and protectedRange.
static constexpr TXmlTagEntry kFrameItem[] = {
    {-505814059, xmltag::col, u"col"},
    {-150143611, xmltag::hyperlink, u"hyperlink"},
    {584120670, xmltag::brk, u"brk"},
    {2055625882, xmltag::protectedRange, u"protectedRange"},
};
int32_t LookupFrameItem(plat::UStringView name) { return LookupXmlTag(kFrameItem, name); }

// A dataValidation and its two formula elements.
static constexpr TXmlTagEntry kValidationItem[] = {
    {-1491208607, xmltag::dataValidation, u"dataValidation"},
    {180775306, xmltag::formula1, u"formula1"},
    {1169393307, xmltag::formula2, u"formula2"},
};
int32_t LookupValidationItem(plat::UStringView name) { return LookupXmlTag(kValidationItem, name); }

}  // namespace dzv
