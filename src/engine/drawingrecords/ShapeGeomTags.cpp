/*
 * Looks up the child elements of DrawingML custom geometry by name. Each function searches one
 * small table for the name it is given and returns what LookupXmlTag yields. The tables are split
 * by where an element may appear: geometry children, guides, handles, connection sites, paths,
 * path commands and points. A name is therefore found only in the table of its context.
 */
#include "engine/drawingrecords/ShapeGeomTags.h"

#include "engine/containers/XmlTagLookup.h"

namespace dzv {

// Every table here lists its entries in ascending order of their first value.
static constexpr TXmlTagEntry kGeomChild[] = {
    {-1745253589, xmltag::cxnLst, u"cxnLst"},
    {180519119, xmltag::rect, u"rect"},
    {254314231, xmltag::ahLst, u"ahLst"},
    {1218209138, xmltag::pathLst, u"pathLst"},
    {1686930480, xmltag::gdLst, u"gdLst"},
    {2059381942, xmltag::avLst, u"avLst"},
};
// A name missing from the table gets whatever LookupXmlTag returns when nothing matches.
int32_t LookupGeomChild(plat::UStringView name) { return LookupXmlTag(kGeomChild, name); }

static constexpr TXmlTagEntry kGeomGuide[] = {
    {-743049897, xmltag::gd, u"gd"},
};
int32_t LookupGeomGuide(plat::UStringView name) { return LookupXmlTag(kGeomGuide, name); }

static constexpr TXmlTagEntry kGeomHandle[] = {
    {-937448580, xmltag::ahXY, u"ahXY"},
    {-742621088, xmltag::ahPolar, u"ahPolar"},
};
int32_t LookupGeomHandle(plat::UStringView name) { return LookupXmlTag(kGeomHandle, name); }

static constexpr TXmlTagEntry kGeomConnection[] = {
    {-1590079538, xmltag::cxn, u"cxn"},
};
int32_t LookupGeomConnection(plat::UStringView name) { return LookupXmlTag(kGeomConnection, name); }

static constexpr TXmlTagEntry kGeomPath[] = {
    {989714674, xmltag::path, u"path"},
};
int32_t LookupGeomPath(plat::UStringView name) { return LookupXmlTag(kGeomPath, name); }

static constexpr TXmlTagEntry kGeomPathCommand[] = {
    {-1013519723, xmltag::quadBezTo, u"quadBezTo"},
    {-306664140, xmltag::arcTo, u"arcTo"},
    {1870718048, xmltag::moveTo, u"moveTo"},
    {1880361136, xmltag::close, u"close"},
    {2014767375, xmltag::cubicBezTo, u"cubicBezTo"},
    {2131599629, xmltag::lnTo, u"lnTo"},
};
int32_t LookupGeomPathCommand(plat::UStringView name) { return LookupXmlTag(kGeomPathCommand, name); }

static constexpr TXmlTagEntry kGeomPoint[] = {
    {-1863226443, xmltag::pos, u"pos"},
    {1893660995, xmltag::pt, u"pt"},
};
int32_t LookupGeomPoint(plat::UStringView name) { return LookupXmlTag(kGeomPoint, name); }

}  // namespace dzv
