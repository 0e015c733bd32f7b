/*
 * Maps the names of xlsx chart XML elements to xmltag ids. There is one static table for each
 * element whose children it lists, and one Lookup function per table that hands the name and that
 * table to LookupXmlTag. Each entry holds an integer, the xmltag id and the name as UTF-16 text.
 * In every table the entries run in ascending order of the integer. A name carries the same
 * integer wherever it appears (extLst is -1729771362 in each table that has it), so a new entry
 * takes its name's integer and the matching place in that order. Because the tables are split by
 * parent, common names such as spPr, txPr, tx and idx repeat across them with one id each.
 */
#include "engine/charts/XlsxChartTags.h"

#include "engine/containers/XmlTagLookup.h"

namespace dzv {

// Children of c:chartSpace, with chartSpace itself among them, sixteen entries in all. style has
// two entries: the plain name and c14_style, whose string puts a namespace before style, so the
// two carry different integers and ids.
static constexpr TXmlTagEntry kChartSpace[] = {
    {-2082634664, xmltag::lang, u"lang"},
    {-2038076330, xmltag::chart, u"chart"},
    {-1989714661, xmltag::protection, u"protection"},
    {-1827519253, xmltag::externalData, u"externalData"},
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1310427667, xmltag::txPr, u"txPr"},
    {-1273625304, xmltag::spPr, u"spPr"},
    {-1008570280, xmltag::style, u"style"},
    {-865217067, xmltag::chartSpace, u"chartSpace"},
    {-714719742, xmltag::roundedCorners, u"roundedCorners"},
    {-471484353, xmltag::printSettings, u"printSettings"},
    {493520730, xmltag::clrMapOvr, u"clrMapOvr"},
    {740132923, xmltag::userShapes, u"userShapes"},
    {1833982093, xmltag::pivotSource, u"pivotSource"},
    {1880921837, xmltag::date1904, u"date1904"},
    {2034818451, xmltag::c14_style, u"http://schemas.microsoft.com/office/drawing/2007/8/2/chart:style"},
};
// Both the root element's name and its children resolve through this one table.
int32_t LookupChartSpace(plat::UStringView name) { return LookupXmlTag(kChartSpace, name); }

// c:externalData lists one child element, autoUpdate, the value kept in
// TXlsxChartExternalData::AutoUpdate.
static constexpr TXmlTagEntry kChartExternalData[] = {
    {800487955, xmltag::autoUpdate, u"autoUpdate"},
};
int32_t LookupChartExternalData(plat::UStringView name) { return LookupXmlTag(kChartExternalData, name); }

// The three names match the three fields of TPivotSource: name, fmtId and extLst.
static constexpr TXmlTagEntry kChartPivotSource[] = {
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1147385845, xmltag::name, u"name"},
    {1274419641, xmltag::fmtId, u"fmtId"},
};
int32_t LookupChartPivotSource(plat::UStringView name) { return LookupXmlTag(kChartPivotSource, name); }

// Five flags, one for each bool of TChartProtection, keyed by the same names.
static constexpr TXmlTagEntry kChartProtection[] = {
    {-1989676802, xmltag::data, u"data"},
    {-1860078289, xmltag::formatting, u"formatting"},
    {-1734077425, xmltag::userInterface, u"userInterface"},
    {133143715, xmltag::selection, u"selection"},
    {2018552136, xmltag::chartObject, u"chartObject"},
};
int32_t LookupChartProtection(plat::UStringView name) { return LookupXmlTag(kChartProtection, name); }

// Thirteen children of c:chart, one per field of TXlsxChartChartRecord. floor, sideWall and
// backWall are three separate names here, yet their contents share kChartSurface.
static constexpr TXmlTagEntry kChartChart[] = {
    {-1734203596, xmltag::backWall, u"backWall"},
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1415684865, xmltag::showDLblsOverMax, u"showDLblsOverMax"},
    {-1354039678, xmltag::autoTitleDeleted, u"autoTitleDeleted"},
    {-1296914198, xmltag::dispBlanksAs, u"dispBlanksAs"},
    {-1207603868, xmltag::view3D, u"view3D"},
    {-649337686, xmltag::pivotFmts, u"pivotFmts"},
    {268475237, xmltag::sideWall, u"sideWall"},
    {805336953, xmltag::plotArea, u"plotArea"},
    {969052297, xmltag::legend, u"legend"},
    {1023296934, xmltag::floor, u"floor"},
    {1042084520, xmltag::plotVisOnly, u"plotVisOnly"},
    {1960828516, xmltag::title, u"title"},
};
int32_t LookupChartChart(plat::UStringView name) { return LookupXmlTag(kChartChart, name); }

// Title children. tx and layout carry the same integers as in the data label and trendline label
// tables, which hold the same pair.
static constexpr TXmlTagEntry kChartTitle[] = {
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1580715817, xmltag::overlay, u"overlay"},
    {-1310427667, xmltag::txPr, u"txPr"},
    {-1273625304, xmltag::spPr, u"spPr"},
    {1703021293, xmltag::tx, u"tx"},
    {2138587385, xmltag::layout, u"layout"},
};
int32_t LookupChartTitle(plat::UStringView name) { return LookupXmlTag(kChartTitle, name); }

// Only two forms of text are listed: strRef and rich. strRef has the same integer here as in
// kChartCategorySource.
static constexpr TXmlTagEntry kChartText[] = {
    {-741660087, xmltag::strRef, u"strRef"},
    {1640932175, xmltag::rich, u"rich"},
};
int32_t LookupChartText(plat::UStringView name) { return LookupXmlTag(kChartText, name); }

// Layout lists just manualLayout and extLst; the position values sit one level down in
// kChartManualLayout.
static constexpr TXmlTagEntry kChartLayout[] = {
    {-1729771362, xmltag::extLst, u"extLst"},
    {1210340537, xmltag::manualLayout, u"manualLayout"},
};
int32_t LookupChartLayout(plat::UStringView name) { return LookupXmlTag(kChartLayout, name); }

// Ten entries: layoutTarget, the four values x, y, w and h, and a mode element for each of those
// four. The one-letter names stand as plain entries like any other.
static constexpr TXmlTagEntry kChartManualLayout[] = {
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1142750718, xmltag::xMode, u"xMode"},
    {-1141640240, xmltag::yMode, u"yMode"},
    {-565842536, xmltag::y, u"y"},
    {-427671604, xmltag::x, u"x"},
    {1069070850, xmltag::h, u"h"},
    {1372727905, xmltag::w, u"w"},
    {1840006864, xmltag::hMode, u"hMode"},
    {1997817738, xmltag::layoutTarget, u"layoutTarget"},
    {2015511853, xmltag::wMode, u"wMode"},
};
int32_t LookupChartManualLayout(plat::UStringView name) { return LookupXmlTag(kChartManualLayout, name); }

// Seven legend children. legendEntry's own children are listed separately in kChartLegendEntry,
// and overlay shares its integer with the title table's overlay.
static constexpr TXmlTagEntry kChartLegend[] = {
    {-1993949354, xmltag::legendPos, u"legendPos"},
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1580715817, xmltag::overlay, u"overlay"},
    {-1310427667, xmltag::txPr, u"txPr"},
    {-1273625304, xmltag::spPr, u"spPr"},
    {1412034085, xmltag::legendEntry, u"legendEntry"},
    {2138587385, xmltag::layout, u"layout"},
};
int32_t LookupChartLegend(plat::UStringView name) { return LookupXmlTag(kChartLegend, name); }

// delete is a C++ keyword, so its id is xmltag::delete_ while the string stays delete. The data
// label, data labels and axis tables use the same id and integer.
static constexpr TXmlTagEntry kChartLegendEntry[] = {
    {-1949717406, xmltag::delete_, u"delete"},
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1310427667, xmltag::txPr, u"txPr"},
    {-814272052, xmltag::idx, u"idx"},
};
int32_t LookupChartLegendEntry(plat::UStringView name) { return LookupXmlTag(kChartLegendEntry, name); }

// Six view settings plus extLst: rotX, rotY, hPercent, depthPercent, rAngAx and perspective.
static constexpr TXmlTagEntry kChartView3D[] = {
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1625857430, xmltag::depthPercent, u"depthPercent"},
    {-1621552191, xmltag::rotX, u"rotX"},
    {-31063115, xmltag::hPercent, u"hPercent"},
    {552247695, xmltag::rAngAx, u"rAngAx"},
    {671816121, xmltag::rotY, u"rotY"},
    {1356247984, xmltag::perspective, u"perspective"},
};
int32_t LookupChartView3D(plat::UStringView name) { return LookupXmlTag(kChartView3D, name); }

// Surface children, for floor, sideWall and backWall alike. pictureOptions here has the same
// integer as in the series and data point tables.
static constexpr TXmlTagEntry kChartSurface[] = {
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1609702889, xmltag::thickness, u"thickness"},
    {-1273625304, xmltag::spPr, u"spPr"},
    {1075413666, xmltag::pictureOptions, u"pictureOptions"},
};
int32_t LookupChartSurface(plat::UStringView name) { return LookupXmlTag(kChartSurface, name); }

// The five picture option names; unlike most tables this one has no extLst entry.
static constexpr TXmlTagEntry kChartPictureOptions[] = {
    {-1284987196, xmltag::pictureStackUnit, u"pictureStackUnit"},
    {-841869092, xmltag::pictureFormat, u"pictureFormat"},
    {-568527952, xmltag::applyToFront, u"applyToFront"},
    {-277408803, xmltag::applyToSides, u"applyToSides"},
    {160218348, xmltag::applyToEnd, u"applyToEnd"},
};
int32_t LookupChartPictureOptions(plat::UStringView name) { return LookupXmlTag(kChartPictureOptions, name); }

// Data table options for the dTable entry of kChartPlotArea: three border and outline switches,
// showKeys, and shape and text properties.
static constexpr TXmlTagEntry kChartDTable[] = {
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1501390644, xmltag::showOutline, u"showOutline"},
    {-1436405411, xmltag::showVertBorder, u"showVertBorder"},
    {-1310427667, xmltag::txPr, u"txPr"},
    {-1273625304, xmltag::spPr, u"spPr"},
    {126251500, xmltag::showKeys, u"showKeys"},
    {1775660055, xmltag::showHorzBorder, u"showHorzBorder"},
};
int32_t LookupChartDTable(plat::UStringView name) { return LookupXmlTag(kChartDTable, name); }

// A single entry: pivotFmts holds only pivotFmt children, and their contents resolve through
// kChartPivotFmt.
static constexpr TXmlTagEntry kChartPivotFmts[] = {
    {417606679, xmltag::pivotFmt, u"pivotFmt"},
};
int32_t LookupChartPivotFmts(plat::UStringView name) { return LookupXmlTag(kChartPivotFmts, name); }

// One pivot format: idx, shape and text properties, marker and dLbl, with extLst. marker and dLbl
// carry the same integers as in the group and data label tables.
static constexpr TXmlTagEntry kChartPivotFmt[] = {
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1350136002, xmltag::dLbl, u"dLbl"},
    {-1310427667, xmltag::txPr, u"txPr"},
    {-1273625304, xmltag::spPr, u"spPr"},
    {-814272052, xmltag::idx, u"idx"},
    {1219897356, xmltag::marker, u"marker"},
};
int32_t LookupChartPivotFmt(plat::UStringView name) { return LookupXmlTag(kChartPivotFmt, name); }

// Children of a reference: the formula f and three kinds of cached values, namely string, number
// and multi-level string.
static constexpr TXmlTagEntry kChartRef[] = {
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1195970990, xmltag::f, u"f"},
    {-778180264, xmltag::strCache, u"strCache"},
    {139108609, xmltag::numCache, u"numCache"},
    {565649016, xmltag::multiLvlStrCache, u"multiLvlStrCache"},
};
int32_t LookupChartRef(plat::UStringView name) { return LookupXmlTag(kChartRef, name); }

// Cache children ptCount, formatCode, lvl and extLst sit in one table. formatCode and lvl suit
// only some caches, which the lookup alone does not tell apart.
static constexpr TXmlTagEntry kChartCache[] = {
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1675868368, xmltag::formatCode, u"formatCode"},
    {-443211419, xmltag::ptCount, u"ptCount"},
    {571634685, xmltag::lvl, u"lvl"},
};
int32_t LookupChartCache(plat::UStringView name) { return LookupXmlTag(kChartCache, name); }

// Five ways to give category or value data: string and number literals, string and number
// references, and the multi-level string reference.
static constexpr TXmlTagEntry kChartCategorySource[] = {
    {-1442661820, xmltag::strLit, u"strLit"},
    {-940590720, xmltag::multiLvlStrRef, u"multiLvlStrRef"},
    {-741660087, xmltag::strRef, u"strRef"},
    {348151443, xmltag::numRef, u"numRef"},
    {1028446104, xmltag::numLit, u"numLit"},
};
int32_t LookupChartCategorySource(plat::UStringView name) { return LookupXmlTag(kChartCategorySource, name); }

// Twenty-four plot area children: sixteen chart group kinds, four axis kinds (catAx, valAx,
// dateAx, serAx), and dTable, layout, spPr and extLst.
static constexpr TXmlTagEntry kChartPlotArea[] = {
    {-2042310713, xmltag::bar3DChart, u"bar3DChart"},
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1648988445, xmltag::stockChart, u"stockChart"},
    {-1511461116, xmltag::serAx, u"serAx"},
    {-1349225487, xmltag::areaChart, u"areaChart"},
    {-1273625304, xmltag::spPr, u"spPr"},
    {-971194419, xmltag::surfaceChart, u"surfaceChart"},
    {-538753606, xmltag::radarChart, u"radarChart"},
    {-367698947, xmltag::catAx, u"catAx"},
    {-346245528, xmltag::barChart, u"barChart"},
    {-117251408, xmltag::ofPieChart, u"ofPieChart"},
    {4391865, xmltag::dateAx, u"dateAx"},
    {49419107, xmltag::surface3DChart, u"surface3DChart"},
    {64556837, xmltag::pie3DChart, u"pie3DChart"},
    {239073807, xmltag::lineChart, u"lineChart"},
    {675593173, xmltag::line3DChart, u"line3DChart"},
    {705003655, xmltag::doughnutChart, u"doughnutChart"},
    {1025118273, xmltag::pieChart, u"pieChart"},
    {1029875927, xmltag::dTable, u"dTable"},
    {1126956188, xmltag::bubbleChart, u"bubbleChart"},
    {1202221853, xmltag::valAx, u"valAx"},
    {1226830817, xmltag::area3DChart, u"area3DChart"},
    {1594282562, xmltag::scatterChart, u"scatterChart"},
    {2138587385, xmltag::layout, u"layout"},
};
int32_t LookupChartPlotArea(plat::UStringView name) { return LookupXmlTag(kChartPlotArea, name); }

// Thirty-two options for every chart group kind sit in one table, from barDir to ofPieType and
// bubbleScale, so a match does not show that the option suits the group being read. shape and
// smooth, like bubble3D and marker, carry the same integers as in the series table.
static constexpr TXmlTagEntry kChartGroup[] = {
    {-2129422397, xmltag::secondPieSize, u"secondPieSize"},
    {-1895794482, xmltag::ofPieType, u"ofPieType"},
    {-1885312228, xmltag::custSplit, u"custSplit"},
    {-1809324061, xmltag::grouping, u"grouping"},
    {-1763122937, xmltag::shape, u"shape"},
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1511689461, xmltag::hiLowLines, u"hiLowLines"},
    {-1498260153, xmltag::axId, u"axId"},
    {-945742182, xmltag::radarStyle, u"radarStyle"},
    {-830837720, xmltag::overlap, u"overlap"},
    {-458344282, xmltag::gapWidth, u"gapWidth"},
    {-278780534, xmltag::wireframe, u"wireframe"},
    {-83117505, xmltag::showNegBubbles, u"showNegBubbles"},
    {-58419077, xmltag::holeSize, u"holeSize"},
    {44679836, xmltag::bandFmts, u"bandFmts"},
    {71320648, xmltag::varyColors, u"varyColors"},
    {220767759, xmltag::barDir, u"barDir"},
    {266433440, xmltag::dropLines, u"dropLines"},
    {712068462, xmltag::dLbls, u"dLbls"},
    {767683219, xmltag::scatterStyle, u"scatterStyle"},
    {833935436, xmltag::upDownBars, u"upDownBars"},
    {851516031, xmltag::splitPos, u"splitPos"},
    {972655660, xmltag::splitType, u"splitType"},
    {1174529079, xmltag::sizeRepresents, u"sizeRepresents"},
    {1219897356, xmltag::marker, u"marker"},
    {1241909355, xmltag::bubbleScale, u"bubbleScale"},
    {1330722890, xmltag::gapDepth, u"gapDepth"},
    {1339672220, xmltag::firstSliceAng, u"firstSliceAng"},
    {1390549900, xmltag::serLines, u"serLines"},
    {1651805355, xmltag::smooth, u"smooth"},
    {1687632750, xmltag::bubble3D, u"bubble3D"},
    {1728202309, xmltag::ser, u"ser"},
};
int32_t LookupChartGroup(plat::UStringView name) { return LookupXmlTag(kChartGroup, name); }

// Up and down bar children: upBars, downBars and gapWidth, whose integer matches gapWidth in the
// group table.
static constexpr TXmlTagEntry kChartUpDownBars[] = {
    {-2059796006, xmltag::downBars, u"downBars"},
    {-1729771362, xmltag::extLst, u"extLst"},
    {-458344282, xmltag::gapWidth, u"gapWidth"},
    {-104459831, xmltag::upBars, u"upBars"},
};
int32_t LookupChartUpDownBars(plat::UStringView name) { return LookupXmlTag(kChartUpDownBars, name); }

// custSplit lists secondPiePt as its only child.
static constexpr TXmlTagEntry kChartCustSplit[] = {
    {-225203464, xmltag::secondPiePt, u"secondPiePt"},
};
int32_t LookupChartCustSplit(plat::UStringView name) { return LookupXmlTag(kChartCustSplit, name); }

// bandFmts lists bandFmt as its only child.
static constexpr TXmlTagEntry kChartBandFmts[] = {
    {196334774, xmltag::bandFmt, u"bandFmt"},
};
int32_t LookupChartBandFmts(plat::UStringView name) { return LookupXmlTag(kChartBandFmts, name); }

// Twenty-one series children for every series kind: val and cat alongside xVal, yVal and
// bubbleSize, so the same table serves a bar series and a scatter or bubble one.
static constexpr TXmlTagEntry kChartSeries[] = {
    {-2084371168, xmltag::trendline, u"trendline"},
    {-1795147837, xmltag::xVal, u"xVal"},
    {-1763122937, xmltag::shape, u"shape"},
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1461419768, xmltag::val, u"val"},
    {-1455625100, xmltag::bubbleSize, u"bubbleSize"},
    {-1273625304, xmltag::spPr, u"spPr"},
    {-814272052, xmltag::idx, u"idx"},
    {447890472, xmltag::dPt, u"dPt"},
    {496446725, xmltag::order, u"order"},
    {712068462, xmltag::dLbls, u"dLbls"},
    {974185772, xmltag::cat, u"cat"},
    {1075413666, xmltag::pictureOptions, u"pictureOptions"},
    {1101246973, xmltag::invertIfNegative, u"invertIfNegative"},
    {1219897356, xmltag::marker, u"marker"},
    {1492281986, xmltag::yVal, u"yVal"},
    {1651805355, xmltag::smooth, u"smooth"},
    {1687632750, xmltag::bubble3D, u"bubble3D"},
    {1703021293, xmltag::tx, u"tx"},
    {1993976947, xmltag::explosion, u"explosion"},
    {2123813659, xmltag::errBars, u"errBars"},
};
int32_t LookupChartSeries(plat::UStringView name) { return LookupXmlTag(kChartSeries, name); }

// Two names for a series extension: invertSolidFillFmt and spPr, the latter with the spPr integer
// used across all tables.
static constexpr TXmlTagEntry kChartSeriesExtension[] = {
    {-1508956350, xmltag::invertSolidFillFmt, u"invertSolidFillFmt"},
    {-1273625304, xmltag::spPr, u"spPr"},
};
int32_t LookupChartSeriesExtension(plat::UStringView name) { return LookupXmlTag(kChartSeriesExtension, name); }

// Data point children are a subset of the series names (idx, invertIfNegative, marker, bubble3D,
// explosion, spPr, pictureOptions, extLst), with the same integers.
static constexpr TXmlTagEntry kChartDataPoint[] = {
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1273625304, xmltag::spPr, u"spPr"},
    {-814272052, xmltag::idx, u"idx"},
    {1075413666, xmltag::pictureOptions, u"pictureOptions"},
    {1101246973, xmltag::invertIfNegative, u"invertIfNegative"},
    {1219897356, xmltag::marker, u"marker"},
    {1687632750, xmltag::bubble3D, u"bubble3D"},
    {1993976947, xmltag::explosion, u"explosion"},
};
int32_t LookupChartDataPoint(plat::UStringView name) { return LookupXmlTag(kChartDataPoint, name); }

// Marker children: symbol, size, spPr and extLst.
static constexpr TXmlTagEntry kChartMarker[] = {
    {-1901049933, xmltag::size, u"size"},
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1273625304, xmltag::spPr, u"spPr"},
    {-644389921, xmltag::symbol, u"symbol"},
};
int32_t LookupChartMarker(plat::UStringView name) { return LookupXmlTag(kChartMarker, name); }

// Twelve trendline children; name and order share their integers with pivotSource's name and the
// series' order.
static constexpr TXmlTagEntry kChartTrendline[] = {
    {-1964935881, xmltag::trendlineLbl, u"trendlineLbl"},
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1513732513, xmltag::trendlineType, u"trendlineType"},
    {-1315328202, xmltag::forward, u"forward"},
    {-1273625304, xmltag::spPr, u"spPr"},
    {-1147385845, xmltag::name, u"name"},
    {-809270666, xmltag::period, u"period"},
    {-618988853, xmltag::dispEq, u"dispEq"},
    {275892340, xmltag::dispRSqr, u"dispRSqr"},
    {496446725, xmltag::order, u"order"},
    {883766568, xmltag::intercept, u"intercept"},
    {1146950280, xmltag::backward, u"backward"},
};
int32_t LookupChartTrendline(plat::UStringView name) { return LookupXmlTag(kChartTrendline, name); }

// Trendline label children; numFmt has the same integer as in the axis and shared data label
// tables.
static constexpr TXmlTagEntry kChartTrendlineLabel[] = {
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1310427667, xmltag::txPr, u"txPr"},
    {-1273625304, xmltag::spPr, u"spPr"},
    {1114355240, xmltag::numFmt, u"numFmt"},
    {1703021293, xmltag::tx, u"tx"},
    {2138587385, xmltag::layout, u"layout"},
};
int32_t LookupChartTrendlineLabel(plat::UStringView name) { return LookupXmlTag(kChartTrendlineLabel, name); }

// Error bar children: direction, bar type, value type, noEndCap, the plus and minus sources, and
// val, whose integer matches the series val.
static constexpr TXmlTagEntry kChartErrorBars[] = {
    {-1986172719, xmltag::plus, u"plus"},
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1685636043, xmltag::minus, u"minus"},
    {-1461419768, xmltag::val, u"val"},
    {-1273625304, xmltag::spPr, u"spPr"},
    {10113232, xmltag::noEndCap, u"noEndCap"},
    {230773704, xmltag::errBarType, u"errBarType"},
    {2029130055, xmltag::errDir, u"errDir"},
    {2131228777, xmltag::errValType, u"errValType"},
};
int32_t LookupChartErrorBars(plat::UStringView name) { return LookupXmlTag(kChartErrorBars, name); }

// dLbls children kept apart from the shared options: delete, dLbl and extLst.
static constexpr TXmlTagEntry kChartDataLabels[] = {
    {-1949717406, xmltag::delete_, u"delete"},
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1350136002, xmltag::dLbl, u"dLbl"},
};
int32_t LookupChartDataLabels(plat::UStringView name) { return LookupXmlTag(kChartDataLabels, name); }

// Leader line names, showLeaderLines and leaderLines, held apart from the per-label tables.
static constexpr TXmlTagEntry kChartDataLabelsGroup[] = {
    {719777046, xmltag::showLeaderLines, u"showLeaderLines"},
    {901559597, xmltag::leaderLines, u"leaderLines"},
};
int32_t LookupChartDataLabelsGroup(plat::UStringView name) { return LookupXmlTag(kChartDataLabelsGroup, name); }

// Eleven options common to dLbls and dLbl, listed once rather than in both tables: the show
// switches, separator, numFmt, dLblPos, and shape and text properties.
static constexpr TXmlTagEntry kChartDataLabelShared[] = {
    {-1830959168, xmltag::showCatName, u"showCatName"},
    {-1761051578, xmltag::showSerName, u"showSerName"},
    {-1485094938, xmltag::showPercent, u"showPercent"},
    {-1310427667, xmltag::txPr, u"txPr"},
    {-1273625304, xmltag::spPr, u"spPr"},
    {-349939703, xmltag::showLegendKey, u"showLegendKey"},
    {-118772401, xmltag::showVal, u"showVal"},
    {570219442, xmltag::showBubbleSize, u"showBubbleSize"},
    {1114355240, xmltag::numFmt, u"numFmt"},
    {1316204622, xmltag::separator, u"separator"},
    {1369340656, xmltag::dLblPos, u"dLblPos"},
};
int32_t LookupChartDataLabelShared(plat::UStringView name) { return LookupXmlTag(kChartDataLabelShared, name); }

// A single label's own children: idx, tx, layout, delete and extLst.
static constexpr TXmlTagEntry kChartDataLabel[] = {
    {-1949717406, xmltag::delete_, u"delete"},
    {-1729771362, xmltag::extLst, u"extLst"},
    {-814272052, xmltag::idx, u"idx"},
    {1703021293, xmltag::tx, u"tx"},
    {2138587385, xmltag::layout, u"layout"},
};
int32_t LookupChartDataLabel(plat::UStringView name) { return LookupXmlTag(kChartDataLabel, name); }

// Thirty axis children sit in one table for catAx, valAx, dateAx and serAx alike. auto is a C++
// keyword, hence the id xmltag::auto_ with the string auto.
static constexpr TXmlTagEntry kChartAxis[] = {
    {-2103021476, xmltag::crossAx, u"crossAx"},
    {-2056442903, xmltag::dispUnits, u"dispUnits"},
    {-1949717406, xmltag::delete_, u"delete"},
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1627765622, xmltag::minorTimeUnit, u"minorTimeUnit"},
    {-1563096036, xmltag::lblOffset, u"lblOffset"},
    {-1498260153, xmltag::axId, u"axId"},
    {-1422754185, xmltag::majorUnit, u"majorUnit"},
    {-1325129598, xmltag::baseTimeUnit, u"baseTimeUnit"},
    {-1310427667, xmltag::txPr, u"txPr"},
    {-1273625304, xmltag::spPr, u"spPr"},
    {-974641355, xmltag::tickLblPos, u"tickLblPos"},
    {-932695754, xmltag::minorGridlines, u"minorGridlines"},
    {-654429228, xmltag::noMultiLvlLbl, u"noMultiLvlLbl"},
    {-385659070, xmltag::lblAlgn, u"lblAlgn"},
    {10060011, xmltag::tickLblSkip, u"tickLblSkip"},
    {59863350, xmltag::crossesAt, u"crossesAt"},
    {169664174, xmltag::majorGridlines, u"majorGridlines"},
    {390851685, xmltag::majorTimeUnit, u"majorTimeUnit"},
    {539540894, xmltag::minorUnit, u"minorUnit"},
    {1055832157, xmltag::majorTickMark, u"majorTickMark"},
    {1073842100, xmltag::minorTickMark, u"minorTickMark"},
    {1114355240, xmltag::numFmt, u"numFmt"},
    {1248525605, xmltag::axPos, u"axPos"},
    {1544463934, xmltag::tickMarkSkip, u"tickMarkSkip"},
    {1873595362, xmltag::crosses, u"crosses"},
    {1902946869, xmltag::crossBetween, u"crossBetween"},
    {1910289231, xmltag::auto_, u"auto"},
    {1960828516, xmltag::title, u"title"},
    {2074562235, xmltag::scaling, u"scaling"},
};
int32_t LookupChartAxis(plat::UStringView name) { return LookupXmlTag(kChartAxis, name); }

// Scaling children: orientation, logBase, min and max, with extLst.
static constexpr TXmlTagEntry kChartScaling[] = {
    {-1729771362, xmltag::extLst, u"extLst"},
    {-1713373566, xmltag::max, u"max"},
    {-669750455, xmltag::logBase, u"logBase"},
    {256116778, xmltag::min, u"min"},
    {1623168483, xmltag::orientation, u"orientation"},
};
int32_t LookupChartScaling(plat::UStringView name) { return LookupXmlTag(kChartScaling, name); }

// Display unit children: builtInUnit or custUnit, the label dispUnitsLbl, and extLst.
static constexpr TXmlTagEntry kChartDispUnits[] = {
    {-1729771362, xmltag::extLst, u"extLst"},
    {-985829060, xmltag::dispUnitsLbl, u"dispUnitsLbl"},
    {-34711297, xmltag::builtInUnit, u"builtInUnit"},
    {2059738308, xmltag::custUnit, u"custUnit"},
};
int32_t LookupChartDispUnits(plat::UStringView name) { return LookupXmlTag(kChartDispUnits, name); }

// Display unit label children: tx, layout, spPr and txPr, each with the integer it has in the
// title table.
static constexpr TXmlTagEntry kChartDispUnitsLabel[] = {
    {-1310427667, xmltag::txPr, u"txPr"},
    {-1273625304, xmltag::spPr, u"spPr"},
    {1703021293, xmltag::tx, u"tx"},
    {2138587385, xmltag::layout, u"layout"},
};
int32_t LookupChartDispUnitsLabel(plat::UStringView name) { return LookupXmlTag(kChartDispUnitsLabel, name); }

}  // namespace dzv
