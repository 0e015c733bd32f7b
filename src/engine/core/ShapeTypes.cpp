/*
 * Turns autoshape numbers into names, and keeps drawing coordinates inside a square window of plus
 * and minus kDrawingCoordinateLimit before they reach the graphics layer. Names come from two
 * tables. Numbers 0 to 202 index the first table directly, numbers 1000 to 1047 index the second
 * after 1000 is subtracted, and 4095 has a name of its own. Every clamp helper treats NaN as lying
 * outside the window, because each test is written so that a failed comparison takes the
 * out-of-range branch. A process-wide image resolution override sits in an atomic, so any thread
 * may read or set it.
 */
#include "engine/core/ShapeTypes.h"

#include <atomic>
#include <cmath>

namespace dzv {
namespace {

// Office drawing autoshapes 0..202.
constexpr const char16_t* kShapeNames[] = {
    u"NotPrimitive",
    u"Rectangle",
    u"RoundRectangle",
    u"Ellipse",
    u"Diamond",
    u"IsocelesTriangle",
    u"RightTriangle",
    u"Parallelogram",
    u"Trapezoid",
    u"Hexagon",
    u"Octagon",
    u"Plus",
    u"Star",
    u"Arrow",
    u"ThickArrow",
    u"HomePlate",
    u"Cube",
    u"Balloon",
    u"Seal",
    u"Arc",
    u"Line",
    u"Plaque",
    u"Can",
    u"Donut",
    u"TextSimple",
    u"TextOctagon",
    u"TextHexagon",
    u"TextCurve",
    u"TextWave",
    u"TextRing",
    u"TextOnCurve",
    u"TextOnRing",
    u"StraightConnector1",
    u"BentConnector2",
    u"BentConnector3",
    u"BentConnector4",
    u"BentConnector5",
    u"CurvedConnector2",
    u"CurvedConnector3",
    u"CurvedConnector4",
    u"CurvedConnector5",
    u"Callout1",
    u"Callout2",
    u"Callout3",
    u"AccentCallout1",
    u"AccentCallout2",
    u"AccentCallout3",
    u"BorderCallout1",
    u"BorderCallout2",
    u"BorderCallout3",
    u"AccentBorderCallout1",
    u"AccentBorderCallout2",
    u"AccentBorderCallout3",
    u"Ribbon",
    u"Ribbon2",
    u"Chevron",
    u"Pentagon",
    u"NoSmoking",
    u"Seal8",
    u"Seal16",
    u"Seal32",
    u"WedgeRectCallout",
    u"WedgeRRectCallout",
    u"WedgeEllipseCallout",
    u"Wave",
    u"FoldedCorner",
    u"LeftArrow",
    u"DownArrow",
    u"UpArrow",
    u"LeftRightArrow",
    u"UpDownArrow",
    u"IrregularSeal1",
    u"IrregularSeal2",
    u"LightningBolt",
    u"Heart",
    u"PictureFrame",
    u"QuadArrow",
    u"LeftArrowCallout",
    u"RightArrowCallout",
    u"UpArrowCallout",
    u"DownArrowCallout",
    u"LeftRightArrowCallout",
    u"UpDownArrowCallout",
    u"QuadArrowCallout",
    u"Bevel",
    u"LeftBracket",
    u"RightBracket",
    u"LeftBrace",
    u"RightBrace",
    u"LeftUpArrow",
    u"BentUpArrow",
    u"BentArrow",
    u"Seal24",
    u"StripedRightArrow",
    u"NotchedRightArrow",
    u"BlockArc",
    u"SmileyFace",
    u"VerticalScroll",
    u"HorizontalScroll",
    u"CircularArrow",
    u"NotchedCircularArrow",
    u"UturnArrow",
    u"CurvedRightArrow",
    u"CurvedLeftArrow",
    u"CurvedUpArrow",
    u"CurvedDownArrow",
    u"CloudCallout",
    u"EllipseRibbon",
    u"EllipseRibbon2",
    u"FlowChartProcess",
    u"FlowChartDecision",
    u"FlowChartInputOutput",
    u"FlowChartPredefinedProcess",
    u"FlowChartInternalStorage",
    u"FlowChartDocument",
    u"FlowChartMultidocument",
    u"FlowChartTerminator",
    u"FlowChartPreparation",
    u"FlowChartManualInput",
    u"FlowChartManualOperation",
    u"FlowChartConnector",
    u"FlowChartPunchedCard",
    u"FlowChartPunchedTape",
    u"FlowChartSummingJunction",
    u"FlowChartOr",
    u"FlowChartCollate",
    u"FlowChartSort",
    u"FlowChartExtract",
    u"FlowChartMerge",
    u"FlowChartOfflineStorage",
    u"FlowChartOnlineStorage",
    u"FlowChartMagneticTape",
    u"FlowChartMagneticDisk",
    u"FlowChartMagneticDrum",
    u"FlowChartDisplay",
    u"FlowChartDelay",
    u"TextPlainText",
    u"TextStop",
    u"TextTriangle",
    u"TextTriangleInverted",
    u"TextChevron",
    u"TextChevronInverted",
    u"TextRingInside",
    u"TextRingOutside",
    u"TextArchUpCurve",
    u"TextArchDownCurve",
    u"TextCircleCurve",
    u"TextButtonCurve",
    u"TextArchUpPour",
    u"TextArchDownPour",
    u"TextCirclePour",
    u"TextButtonPour",
    u"TextCurveUp",
    u"TextCurveDown",
    u"TextCascadeUp",
    u"TextCascadeDown",
    u"TextWave1",
    u"TextWave2",
    u"TextWave3",
    u"TextWave4",
    u"TextInflate",
    u"TextDeflate",
    u"TextInflateBottom",
    u"TextDeflateBottom",
    u"TextInflateTop",
    u"TextDeflateTop",
    u"TextDeflateInflate",
    u"TextDeflateInflateDeflate",
    u"TextFadeRight",
    u"TextFadeLeft",
    u"TextFadeUp",
    u"TextFadeDown",
    u"TextSlantUp",
    u"TextSlantDown",
    u"TextCanUp",
    u"TextCanDown",
    u"FlowChartAlternateProcess",
    u"FlowChartOffpageConnector",
    u"Callout90",
    u"AccentCallout90",
    u"BorderCallout90",
    u"AccentBorderCallout90",
    u"LeftRightUpArrow",
    u"Sun",
    u"Moon",
    u"BracketPair",
    u"BracePair",
    u"Seal4",
    u"DoubleWave",
    u"ActionButtonBlank",
    u"ActionButtonHome",
    u"ActionButtonHelp",
    u"ActionButtonInformation",
    u"ActionButtonForwardNext",
    u"ActionButtonBackPrevious",
    u"ActionButtonEnd",
    u"ActionButtonBeginning",
    u"ActionButtonReturn",
    u"ActionButtonDocument",
    u"ActionButtonSound",
    u"ActionButtonMovie",
    u"HostControl",
    u"TextBox",
};

// DrawingML presets numbered from 1000 (1005 unused).
constexpr const char16_t* kPresetShapeNames[] = {
    u"LineInv",  // 1000
    u"NonIsoscelesTrapezoid",  // 1001
    u"Heptagon",  // 1002
    u"Decagon",  // 1003
    u"Dodecagon",  // 1004
    u"",  // 1005
    u"Star6",  // 1006
    u"Star7",  // 1007
    u"Star8",  // 1008
    u"Star10",  // 1009
    u"Star12",  // 1010
    u"Round1Rect",  // 1011
    u"Round2SameRect",  // 1012
    u"Round2DiagRect",  // 1013
    u"SnipRoundRect",  // 1014
    u"Snip1Rect",  // 1015
    u"Snip2SameRect",  // 1016
    u"Snip2DiagRect",  // 1017
    u"Teardrop",  // 1018
    u"PieWedge",  // 1019
    u"Pie",  // 1020
    u"RightArrow",  // 1021
    u"LeftCircularArrow",  // 1022
    u"LeftRightCircularArrow",  // 1023
    u"Frame",  // 1024
    u"HalfFrame",  // 1025
    u"Corner",  // 1026
    u"DiagStripe",  // 1027
    u"Chord",  // 1028
    u"Cloud",  // 1029
    u"LeftRightRibbon",  // 1030
    u"Gear6",  // 1031
    u"Gear9",  // 1032
    u"Funnel",  // 1033
    u"MathPlus",  // 1034
    u"MathMinus",  // 1035
    u"MathMultiply",  // 1036
    u"MathDivide",  // 1037
    u"MathEqual",  // 1038
    u"MathNotEqual",  // 1039
    u"CornerTabs",  // 1040
    u"SquareTabs",  // 1041
    u"PlaqueTabs",  // 1042
    u"ChartX",  // 1043
    u"ChartStar",  // 1044
    u"ChartPlus",  // 1045
    u"SwooshArrow",  // 1046
    u"Trapezoid2007",  // 1047
};

// Read and written from any thread through ImageDpiOverride and SetImageDpiOverride. Being atomic,
// a reader sees either the old value or the new one without a lock. It starts at 0, which the
// header gives as images keeping their own resolution.
std::atomic<double> imageDpiOverride{0.0};

constexpr double kLimit = kDrawingCoordinateLimit;

// Pulls one coordinate into the window and reports whether it moved. For example, 5000000 becomes
// 4000000, both -6000000 and NaN become -4000000, and 12.5 stays as it is and yields false.
bool ClampOne(double& v) {
  if (v > kLimit) {
    v = kLimit;
    return true;
  }
  // Written as a negated comparison because every comparison with NaN is false. A NaN therefore
  // lands here and is replaced by the low edge instead of slipping through both tests.
  if (!(v >= -kLimit)) {
    v = -kLimit;
    return true;
  }
  return false;
}

}  // namespace

plat::UString ShapeTypeName(int32_t number) {
  // The bounds checks keep both table indexes in range. Number 1005 falls inside the second range,
  // so it yields that table's entry rather than reaching the final return.
  if (number >= 0 && number <= 202) return kShapeNames[number];
  if (number >= 1000 && number <= 1047) return kPresetShapeNames[number - 1000];
  if (number == 4095) return u"Nil";
  // Any other number, negative ones included, gets an empty string.
  return plat::UString();
}

bool ClampPointCoordinates(double& x, double& y) {
  // Both clamps run into named locals before they are combined. Writing ClampOne(x) || ClampOne(y)
  // would short-circuit and leave y unclamped whenever x had been cut.
  const bool cx = ClampOne(x);
  const bool cy = ClampOne(y);
  return cx || cy;
}

// A NaN in either coordinate makes the result true, since the result negates four comparisons that
// all fail for NaN.
bool PointOutsideLimits(double x, double y) { return !(x >= -kLimit && x <= kLimit && y >= -kLimit && y <= kLimit); }

bool ClampRectangle(TUIRectangle& r) {
  const double left = r.Left, top = r.Top, right = r.Right(), bottom = r.Bottom();
  // The rectangle is rejected, unchanged, only when some edge lies beyond the window on the far
  // side, so that none of the rectangle overlaps the window. A NaN in any edge also rejects it,
  // which keeps fmax and fmin below from quietly dropping the NaN.
  if (!(right >= -kLimit) || !(bottom >= -kLimit) || !(left <= kLimit) || !(top <= kLimit)) return true;
  // Each edge is cut on its own. For example, left -5000000 and right 100 become left -4000000 and
  // right 100, and the rectangle shrinks by the part cut away.
  r = TUIRectangle::FromLTRB(std::fmax(left, -kLimit), std::fmax(top, -kLimit), std::fmin(right, kLimit),
                             std::fmin(bottom, kLimit));
  return false;
}

// Uses the same rejection test and return value as ClampRectangle, but works on an origin with a
// width and height changed in place. A NaN size makes a sum fail its comparison and so rejects the
// shape.
bool ClampOriginAndSize(double& x, double& y, double& width, double& height) {
  if (!(x + width >= -kLimit) || !(y + height >= -kLimit) || !(x <= kLimit) || !(y <= kLimit)) return true;
  // Cuts one axis. An origin below the low edge moves up to it and the size loses the distance
  // moved, so the far end stays put; then the size is trimmed so the far end stops at the high
  // edge. For x -4500000 with width 1000000, x becomes -4000000 and width 500000. For x 3900000
  // with width 500000, width becomes 100000.
  auto axis = [](double& origin, double& size) {
    if (origin < -kLimit) {
      size -= -kLimit - origin;
      origin = -kLimit;
    }
    if (origin + size > kLimit) size = kLimit - origin;
  };
  axis(x, width);
  axis(y, height);
  return false;
}

double ImageDpiOverride() { return imageDpiOverride.load(); }
void SetImageDpiOverride(double dpi) { imageDpiOverride.store(dpi); }

}  // namespace dzv
