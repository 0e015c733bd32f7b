/*
 * Gives each DrawingML element context a constant table of the names it accepts, plus one Lookup
 * function per table that passes that table and a name to LookupXmlTag. Each entry pairs a signed
 * 32-bit number, an xmltag code and the name. The tables are file-local, so callers reach them
 * only through the Lookup functions, and a name is recognised only by the function for the context
 * it is read in. In every table the entries run in ascending order of their first number. The same
 * name carries the same first number wherever it appears, as extLst and blipFill show.
 */
#include "engine/drawingrecords/XlsxDrawingTags.h"

#include "engine/containers/XmlTagLookup.h"

namespace dzv {

// The three anchor element names a drawing part can hold, each with its own xmltag code.
static constexpr TXmlTagEntry kDrawingAnchor[] = {
    {-75783943, xmltag::absoluteAnchor, u"absoluteAnchor"},
    {687159929, xmltag::twoCellAnchor, u"twoCellAnchor"},
    {2053447168, xmltag::oneCellAnchor, u"oneCellAnchor"},
};
// Every Lookup function keeps no state and hands its own table over unchanged, so a name outside
// the table gets whatever LookupXmlTag returns for a miss.
int32_t LookupDrawingAnchor(plat::UStringView name) { return LookupXmlTag(kDrawingAnchor, name); }

// Lists only pos and clientData, so any other child of an anchor gets no code from this lookup.
static constexpr TXmlTagEntry kDrawingAnchorChild[] = {
    {-1863226443, xmltag::pos, u"pos"},
    {99130832, xmltag::clientData, u"clientData"},
};
int32_t LookupDrawingAnchorChild(plat::UStringView name) { return LookupXmlTag(kDrawingAnchorChild, name); }

// The five object kinds here are group, graphic frame, connector, picture and shape, so a group's
// children resolve through this same table.
static constexpr TXmlTagEntry kDrawingObject[] = {
    {-1840771278, xmltag::grpSp, u"grpSp"},
    {-22132007, xmltag::graphicFrame, u"graphicFrame"},
    {766652366, xmltag::cxnSp, u"cxnSp"},
    {1213831864, xmltag::pic, u"pic"},
    {1217907600, xmltag::sp, u"sp"},
};
int32_t LookupDrawingObject(plat::UStringView name) { return LookupXmlTag(kDrawingObject, name); }

// col and row come before rowOff and colOff only because their numbers are smaller; the order
// follows the numbers, not the meaning.
static constexpr TXmlTagEntry kDrawingMarker[] = {
    {-505814059, xmltag::col, u"col"},
    {-386201948, xmltag::row, u"row"},
    {1044324011, xmltag::rowOff, u"rowOff"},
    {1712623813, xmltag::colOff, u"colOff"},
};
int32_t LookupDrawingMarker(plat::UStringView name) { return LookupXmlTag(kDrawingMarker, name); }

// nvPicPr is listed last because the order follows the numbers. It does not reflect where nvPicPr
// sits inside a picture element.
static constexpr TXmlTagEntry kDrawingPicture[] = {
    {-1617910163, xmltag::blipFill, u"blipFill"},
    {-1273625304, xmltag::spPr, u"spPr"},
    {-1008570280, xmltag::style, u"style"},
    {147027018, xmltag::nvPicPr, u"nvPicPr"},
};
int32_t LookupDrawingPicture(plat::UStringView name) { return LookupXmlTag(kDrawingPicture, name); }

static constexpr TXmlTagEntry kDrawingNvPicPr[] = {
    {-284306217, xmltag::cNvPr, u"cNvPr"},
    {1117876681, xmltag::nvPr, u"nvPr"},
    {1294282570, xmltag::cNvPicPr, u"cNvPicPr"},
};
int32_t LookupDrawingNvPicPr(plat::UStringView name) { return LookupXmlTag(kDrawingNvPicPr, name); }

// extLst has the same number and code here as in kDrawingShapeProps, because the number goes with
// the name and not with the table.
static constexpr TXmlTagEntry kDrawingNvProps[] = {
    {-1729771362, xmltag::extLst, u"extLst"},
    {1483553824, xmltag::hlinkHover, u"hlinkHover"},
    {1605632921, xmltag::hlinkClick, u"hlinkClick"},
};
int32_t LookupDrawingNvProps(plat::UStringView name) { return LookupXmlTag(kDrawingNvProps, name); }

// Even a table with one entry goes through LookupXmlTag, so every context is looked up the same
// way.
static constexpr TXmlTagEntry kDrawingPicLocks[] = {
    {-1378898573, xmltag::picLocks, u"picLocks"},
};
int32_t LookupDrawingPicLocks(plat::UStringView name) { return LookupXmlTag(kDrawingPicLocks, name); }

// The children of a blip fill: the blip itself, its source rectangle, and the tile or stretch
// mode.
static constexpr TXmlTagEntry kDrawingBlipFill[] = {
    {-1707081920, xmltag::tile, u"tile"},
    {-1358229993, xmltag::blip, u"blip"},
    {-1117048012, xmltag::srcRect, u"srcRect"},
    {-38041272, xmltag::stretch, u"stretch"},
};
int32_t LookupDrawingBlipFill(plat::UStringView name) { return LookupXmlTag(kDrawingBlipFill, name); }

static constexpr TXmlTagEntry kDrawingStretch[] = {
    {566555312, xmltag::fillRect, u"fillRect"},
};
int32_t LookupDrawingStretch(plat::UStringView name) { return LookupXmlTag(kDrawingStretch, name); }

// Only two blip transforms are recognised here; any other child of a blip gets no code from this
// lookup.
static constexpr TXmlTagEntry kDrawingBlipTransform[] = {
    {-1603651435, xmltag::clrChange, u"clrChange"},
    {1913575718, xmltag::alphaModFix, u"alphaModFix"},
};
int32_t LookupDrawingBlipTransform(plat::UStringView name) { return LookupXmlTag(kDrawingBlipTransform, name); }

static constexpr TXmlTagEntry kDrawingColorChange[] = {
    {-411347143, xmltag::clrFrom, u"clrFrom"},
    {1714331151, xmltag::clrTo, u"clrTo"},
};
int32_t LookupDrawingColorChange(plat::UStringView name) { return LookupXmlTag(kDrawingColorChange, name); }

// These entries are keyed by the full namespace URI, a colon and the local name. The name passed
// to LookupDrawingExtension must be in that qualified form to match one of them.
static constexpr TXmlTagEntry kDrawingExtension[] = {
    {-1678914424, xmltag::a14_compatExt, u"http://schemas.microsoft.com/office/drawing/2010/main:compatExt"},
    {-1621423266, xmltag::a14_shadowObscured, u"http://schemas.microsoft.com/office/drawing/2010/main:shadowObscured"},
    {726623225, xmltag::a14_hiddenFill, u"http://schemas.microsoft.com/office/drawing/2010/main:hiddenFill"},
    {986657099, xmltag::a14_cameraTool, u"http://schemas.microsoft.com/office/drawing/2010/main:cameraTool"},
    {1843408594, xmltag::a14_hiddenLine, u"http://schemas.microsoft.com/office/drawing/2010/main:hiddenLine"},
};
int32_t LookupDrawingExtension(plat::UStringView name) { return LookupXmlTag(kDrawingExtension, name); }

// Fills and effects of shape properties are not in this table; they are resolved through
// kDrawingFill and kDrawingEffectElement.
static constexpr TXmlTagEntry kDrawingShapeProps[] = {
    {-2100984082, xmltag::custGeom, u"custGeom"},
    {-1729771362, xmltag::extLst, u"extLst"},
    {-375953189, xmltag::xfrm, u"xfrm"},
    {1677022738, xmltag::ln, u"ln"},
    {1868574349, xmltag::prstGeom, u"prstGeom"},
};
int32_t LookupDrawingShapeProps(plat::UStringView name) { return LookupXmlTag(kDrawingShapeProps, name); }

// blipFill appears here as a fill kind and in kDrawingPicture as a picture child, with the same
// number and code in both.
static constexpr TXmlTagEntry kDrawingFill[] = {
    {-1730050404, xmltag::pattFill, u"pattFill"},
    {-1617910163, xmltag::blipFill, u"blipFill"},
    {-1617720651, xmltag::solidFill, u"solidFill"},
    {-1115466310, xmltag::noFill, u"noFill"},
    {-436923975, xmltag::gradFill, u"gradFill"},
    {429154559, xmltag::grpFill, u"grpFill"},
};
int32_t LookupDrawingFill(plat::UStringView name) { return LookupXmlTag(kDrawingFill, name); }

static constexpr TXmlTagEntry kDrawingEffectElement[] = {
    {-431941470, xmltag::effectLst, u"effectLst"},
    {-393872529, xmltag::effectDag, u"effectDag"},
    {225713718, xmltag::sp3d, u"sp3d"},
    {2143954388, xmltag::scene3d, u"scene3d"},
};
int32_t LookupDrawingEffectElement(plat::UStringView name) { return LookupXmlTag(kDrawingEffectElement, name); }

static constexpr TXmlTagEntry kDrawingGradient[] = {
    {277195441, xmltag::lin, u"lin"},
    {989714674, xmltag::path, u"path"},
    {1474766703, xmltag::gsLst, u"gsLst"},
    {1557373459, xmltag::tileRect, u"tileRect"},
};
int32_t LookupDrawingGradient(plat::UStringView name) { return LookupXmlTag(kDrawingGradient, name); }

static constexpr TXmlTagEntry kDrawingPathShade[] = {
    {297670416, xmltag::fillToRect, u"fillToRect"},
};
int32_t LookupDrawingPathShade(plat::UStringView name) { return LookupXmlTag(kDrawingPathShade, name); }

static constexpr TXmlTagEntry kDrawingPattern[] = {
    {-1864787997, xmltag::bgClr, u"bgClr"},
    {-1274806885, xmltag::fgClr, u"fgClr"},
};
int32_t LookupDrawingPattern(plat::UStringView name) { return LookupXmlTag(kDrawingPattern, name); }

// Mixes the three line join kinds (bevel, round, miter) with the dash preset and the two line ends
// in one context.
static constexpr TXmlTagEntry kDrawingLine[] = {
    {-1480198406, xmltag::bevel, u"bevel"},
    {-500808249, xmltag::prstDash, u"prstDash"},
    {15453541, xmltag::round, u"round"},
    {603346758, xmltag::headEnd, u"headEnd"},
    {1372042383, xmltag::miter, u"miter"},
    {1861772723, xmltag::tailEnd, u"tailEnd"},
};
int32_t LookupDrawingLine(plat::UStringView name) { return LookupXmlTag(kDrawingLine, name); }

static constexpr TXmlTagEntry kDrawingTransform[] = {
    {672591644, xmltag::off, u"off"},
    {1286280391, xmltag::chOff, u"chOff"},
    {1329835011, xmltag::chExt, u"chExt"},
};
int32_t LookupDrawingTransform(plat::UStringView name) { return LookupXmlTag(kDrawingTransform, name); }

// The eight effect names that can appear inside an effect list, each mapped to its own code.
static constexpr TXmlTagEntry kDrawingEffect[] = {
    {-2094240609, xmltag::outerShdw, u"outerShdw"},
    {-767187279, xmltag::fillOverlay, u"fillOverlay"},
    {-602511634, xmltag::blur, u"blur"},
    {-472311130, xmltag::glow, u"glow"},
    {546499494, xmltag::reflection, u"reflection"},
    {576812088, xmltag::softEdge, u"softEdge"},
    {646054585, xmltag::innerShdw, u"innerShdw"},
    {1389561474, xmltag::prstShdw, u"prstShdw"},
};
int32_t LookupDrawingEffect(plat::UStringView name) { return LookupXmlTag(kDrawingEffect, name); }

// The six ways a colour can be given; a colour's transforms are looked up separately through
// kDrawingColorTransform.
static constexpr TXmlTagEntry kDrawingColor[] = {
    {-1860071877, xmltag::hslClr, u"hslClr"},
    {-1537696261, xmltag::schemeClr, u"schemeClr"},
    {-1412739776, xmltag::srgbClr, u"srgbClr"},
    {-1173202273, xmltag::prstClr, u"prstClr"},
    {-404777235, xmltag::scrgbClr, u"scrgbClr"},
    {920558485, xmltag::sysClr, u"sysClr"},
};
int32_t LookupDrawingColor(plat::UStringView name) { return LookupXmlTag(kDrawingColor, name); }

// The largest table, with 28 colour transform names. Because entries are placed by number, names
// of one family such as red, redMod and redOff end up far apart.
static constexpr TXmlTagEntry kDrawingColorTransform[] = {
    {-2102502374, xmltag::comp, u"comp"},
    {-2098856539, xmltag::greenOff, u"greenOff"},
    {-1822514696, xmltag::blueMod, u"blueMod"},
    {-1738695906, xmltag::alpha, u"alpha"},
    {-1710870631, xmltag::invGamma, u"invGamma"},
    {-1538873854, xmltag::blue, u"blue"},
    {-1216504989, xmltag::hueOff, u"hueOff"},
    {-904052653, xmltag::gamma, u"gamma"},
    {-900913337, xmltag::greenMod, u"greenMod"},
    {-446458317, xmltag::tint, u"tint"},
    {-391798346, xmltag::green, u"green"},
    {24042971, xmltag::blueOff, u"blueOff"},
    {124355473, xmltag::lumMod, u"lumMod"},
    {236017282, xmltag::red, u"red"},
    {386527359, xmltag::lum, u"lum"},
    {577200550, xmltag::hueMod, u"hueMod"},
    {638265378, xmltag::alphaMod, u"alphaMod"},
    {653677042, xmltag::hue, u"hue"},
    {757730658, xmltag::lumOff, u"lumOff"},
    {957354895, xmltag::redMod, u"redMod"},
    {1241015156, xmltag::satMod, u"satMod"},
    {1242753073, xmltag::redOff, u"redOff"},
    {1291919101, xmltag::inv, u"inv"},
    {1345842017, xmltag::satOff, u"satOff"},
    {1617018899, xmltag::alphaOff, u"alphaOff"},
    {1629634498, xmltag::gray, u"gray"},
    {1722478490, xmltag::shade, u"shade"},
    {1885097102, xmltag::sat, u"sat"},
};
// Looks up a transform name inside a colour element, against all 28 entries above.
int32_t LookupDrawingColorTransform(plat::UStringView name) { return LookupXmlTag(kDrawingColorTransform, name); }

}  // namespace dzv
