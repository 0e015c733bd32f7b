/*
 * Stores drawing shape options keyed by numeric id and reads and writes them as typed values.
 * kTypes maps id ranges to value types and kNames maps ids to names. Numbers are kept as int64 and
 * read back as 32-bit, 16.16 fixed point or bits. Booleans share a holder option, with a "set"
 * flag in the high 16 bits and the value in the low 16 bits. Strings are stored as NUL-terminated
 * bytes in a per-option encoding. Writing the default value removes the entry, and the Checked
 * setters first compare the id's type from kTypes with the setter's type.
 */
#include "engine/drawing/ShapeOptionList.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/core/DzvMessages.h"
#include "engine/drawing/DrawingWorkbook.h"
#include "engine/drawing/HLinkFactory.h"

namespace dzv {

namespace {

// An inclusive id range that shares one value type. ShapeOptionTypeOf relies on kTypes ascending
// to stop scanning early.
struct TIdRange {
  int16_t First, Last;
  TShapeOptionType Type;
};

constexpr TShapeOptionType F = TShapeOptionType::FixedPoint, S = TShapeOptionType::SignedInteger,
                           U = TShapeOptionType::UnsignedInteger, H = TShapeOptionType::Hyperlink,
                           B = TShapeOptionType::Boolean, T = TShapeOptionType::String,
                           C = TShapeOptionType::Complex, P = TShapeOptionType::Blip;

// Ascending and disjoint.
constexpr TIdRange kTypes[] = {
    {4, 4, F},       {119, 127, B},   {128, 137, S},   {138, 138, U},   {139, 139, S},   {187, 191, B},
    {192, 193, T},   {194, 194, U},   {195, 196, F},   {197, 197, T},   {240, 255, B},   {256, 259, F},
    {260, 260, P},   {261, 261, T},   {262, 262, S},   {263, 263, U},   {264, 267, S},   {268, 268, U},
    {272, 272, T},   {273, 273, U},   {316, 319, B},   {320, 324, S},   {325, 326, C},   {327, 336, S},
    {337, 338, C},   {339, 340, S},   {341, 343, C},   {378, 383, B},   {384, 385, U},   {386, 386, F},
    {387, 387, U},   {388, 388, F},   {389, 389, U},   {390, 390, P},   {391, 391, T},   {392, 392, U},
    {393, 394, S},   {395, 395, F},   {396, 396, S},   {397, 400, F},   {401, 404, S},   {405, 405, U},
    {406, 406, S},   {407, 407, C},   {408, 411, F},   {412, 412, U},   {443, 447, B},   {448, 448, U},
    {449, 449, S},   {450, 452, U},   {453, 453, P},   {454, 454, T},   {455, 455, U},   {456, 457, S},
    {458, 458, U},   {459, 459, S},   {460, 460, F},   {461, 462, U},   {463, 463, C},   {464, 471, U},
    {473, 473, U},   {507, 511, B},   {512, 515, U},   {516, 516, F},   {517, 520, S},   {521, 526, F},
    {527, 527, U},   {528, 529, F},   {574, 575, B},   {576, 576, U},   {577, 578, S},   {579, 584, F},
    {585, 585, U},   {586, 587, F},   {639, 639, B},   {640, 642, F},   {643, 645, S},   {646, 648, U},
    {700, 703, B},   {704, 712, F},   {713, 713, U},   {714, 720, F},   {721, 721, S},   {722, 730, F},
    {763, 767, B},   {769, 769, U},   {771, 774, U},   {780, 780, T},   {826, 831, B},   {832, 833, S},
    {834, 835, U},   {836, 837, S},   {889, 895, B},   {896, 897, T},   {898, 898, H},   {899, 899, C},
    {900, 903, S},   {904, 904, U},   {909, 909, T},   {928, 928, C},   {937, 937, C},   {944, 959, B},
    {1284, 1284, C}, {1288, 1288, C}, {1359, 1359, C}, {1423, 1423, C}, {1487, 1487, C}, {1551, 1551, C},
};

// ShapeOptionName binary-searches kNames, so entries must stay ascending by id with no duplicates.
struct TIdName {
  int16_t Id;
  const char16_t* Name;
};

// Ascending by id.
constexpr TIdName kNames[] = {
    {0, u"None"}, {4, u"Rotation"}, {119, u"LockRotation"}, {120, u"fLockAspectRatio"}, {121, u"fLockPosition"},
    {122, u"fLockAgainstSelect"}, {123, u"fLockCropping"}, {124, u"fLockVertices"}, {125, u"fLockText"},
    {126, u"fLockAdjustHandles"}, {127, u"fLockAgainstGrouping"}, {128, u"lTxid"}, {129, u"dxTextLeft"},
    {130, u"dyTextTop"}, {131, u"dxTextRight"}, {132, u"dyTextBottom"}, {133, u"WrapText"}, {134, u"scaleText"},
    {135, u"anchorText"}, {136, u"txflTextFlow"}, {137, u"cdirFont"}, {138, u"hspNext"}, {139, u"txdir"},
    {187, u"fSelectText"}, {188, u"fAutoTextMargin"}, {189, u"fRotateText"}, {190, u"fFitShapeToText"},
    {191, u"fFitTextToShape"}, {192, u"gtextUNICODE"}, {193, u"gtextRTF"}, {194, u"gtextAlign"}, {195, u"gtextSize"},
    {196, u"gtextSpacing"}, {197, u"gtextFont"}, {240, u"gtextFReverseRows"}, {241, u"fGtext"},
    {242, u"gtextFVertical"}, {243, u"gtextFKern"}, {244, u"gtextFTight"}, {245, u"gtextFStretch"},
    {246, u"gtextFShrinkFit"}, {247, u"gtextFBestFit"}, {248, u"gtextFNormalize"}, {249, u"gtextFDxMeasure"},
    {250, u"gtextFBold"}, {251, u"gtextFItalic"}, {252, u"gtextFUnderline"}, {253, u"gtextFShadow"},
    {254, u"gtextFSmallcaps"}, {255, u"gtextFStrikethrough"}, {256, u"cropFromTop"}, {257, u"cropFromBottom"},
    {258, u"cropFromLeft"}, {259, u"cropFromRight"}, {260, u"pib"}, {261, u"pibName"}, {262, u"pibFlags"},
    {263, u"pictureTransparent"}, {264, u"pictureContrast"}, {265, u"pictureBrightness"}, {266, u"pictureGamma"},
    {267, u"pictureId"}, {268, u"pictureDblCrMod"}, {272, u"pibPrintName"}, {273, u"pibPrintFlags"},
    {316, u"fNoHitTestPicture"}, {317, u"pictureGray"}, {318, u"pictureBiLevel"}, {319, u"pictureActive"},
    {320, u"geoLeft"}, {321, u"geoTop"}, {322, u"geoRight"}, {323, u"geoBottom"}, {324, u"shapePath"},
    {325, u"pVertices"}, {326, u"pSegmentInfo"}, {327, u"adjustValue"}, {328, u"adjust2Value"},
    {329, u"adjust3Value"}, {330, u"adjust4Value"}, {331, u"adjust5Value"}, {332, u"adjust6Value"},
    {333, u"adjust7Value"}, {334, u"adjust8Value"}, {335, u"adjust9Value"}, {336, u"adjust10Value"},
    {337, u"pConnectionSites"}, {338, u"pConnectionSitesDir"}, {339, u"xLimo"}, {340, u"yLimo"},
    {341, u"pAdjustHandles"}, {342, u"pGuides"}, {343, u"pInscribe"}, {378, u"fShadowOK"}, {379, u"f3DOK"},
    {380, u"fLineOK"}, {381, u"fGtextOK"}, {382, u"fFillShadeShapeOK"}, {383, u"fFillOK"}, {384, u"fillType"},
    {385, u"fillColor"}, {386, u"fillOpacity"}, {387, u"fillBackColor"}, {388, u"fillBackOpacity"},
    {389, u"fillCrMod"}, {390, u"fillBlip"}, {391, u"fillBlipName"}, {392, u"fillBlipFlags"}, {393, u"fillWidth"},
    {394, u"fillHeight"}, {395, u"fillAngle"}, {396, u"fillFocus"}, {397, u"fillToLeft"}, {398, u"fillToTop"},
    {399, u"fillToRight"}, {400, u"fillToBottom"}, {401, u"fillRectLeft"}, {402, u"fillRectTop"},
    {403, u"fillRectRight"}, {404, u"fillRectBottom"}, {405, u"fillDztype"}, {406, u"fillShadePreset"},
    {407, u"fillShadeColors"}, {408, u"fillOriginX"}, {409, u"fillOriginY"}, {410, u"fillShapeOriginX"},
    {411, u"fillShapeOriginY"}, {412, u"fillShadeType"}, {443, u"fFilled"}, {444, u"fHitTestFill"},
    {445, u"fillShape"}, {446, u"fillUseRect"}, {447, u"fNoFillHitTest"}, {448, u"lineColor"}, {449, u"lineOpacity"},
    {450, u"lineBackColor"}, {451, u"lineCrMod"}, {452, u"lineType"}, {453, u"lineFillBlip"},
    {454, u"lineFillBlipName"}, {455, u"lineFillBlipFlags"}, {456, u"lineFillWidth"}, {457, u"lineFillHeight"},
    {458, u"lineFillDztype"}, {459, u"lineWidth"}, {460, u"lineMiterLimit"}, {461, u"lineStyle"},
    {462, u"lineDashing"}, {463, u"lineDashStyle"}, {464, u"lineStartArrowhead"}, {465, u"lineEndArrowhead"},
    {466, u"lineStartArrowWidth"}, {467, u"lineStartArrowLength"}, {468, u"lineEndArrowWidth"},
    {469, u"lineEndArrowLength"}, {470, u"lineJoinStyle"}, {471, u"lineEndCapStyle"}, {473, u"lineColorExt"},
    {505, u"fInsetPen"}, {506, u"fInsetPenOK"}, {507, u"fArrowheadsOK"}, {508, u"fLine"}, {509, u"fHitTestLine"},
    {510, u"lineFillShape"}, {511, u"fNoLineDrawDash"}, {512, u"shadowType"}, {513, u"shadowColor"},
    {514, u"shadowHighlight"}, {515, u"shadowCrMod"}, {516, u"shadowOpacity"}, {517, u"shadowOffsetX"},
    {518, u"shadowOffsetY"}, {519, u"shadowSecondOffsetX"}, {520, u"shadowSecondOffsetY"}, {521, u"shadowScaleXToX"},
    {522, u"shadowScaleYToX"}, {523, u"shadowScaleXToY"}, {524, u"shadowScaleYToY"}, {525, u"shadowPerspectiveX"},
    {526, u"shadowPerspectiveY"}, {527, u"shadowWeight"}, {528, u"shadowOriginX"}, {529, u"shadowOriginY"},
    {574, u"fShadow"}, {575, u"fshadowObscured"}, {576, u"perspectiveType"}, {577, u"perspectiveOffsetX"},
    {578, u"perspectiveOffsetY"}, {579, u"perspectiveScaleXToX"}, {580, u"perspectiveScaleYToX"},
    {581, u"perspectiveScaleXToY"}, {582, u"perspectiveScaleYToY"}, {583, u"perspectivePerspectiveX"},
    {584, u"perspectivePerspectiveY"}, {585, u"perspectiveWeight"}, {586, u"perspectiveOriginX"},
    {587, u"perspectiveOriginY"}, {639, u"fPerspective"}, {640, u"c3DSpecularAmt"}, {641, u"c3DDiffuseAmt"},
    {642, u"c3DShininess"}, {643, u"c3DEdgeThickness"}, {644, u"c3DExtrudeForward"}, {645, u"c3DExtrudeBackward"},
    {646, u"c3DExtrudePlane"}, {647, u"c3DExtrusionColor"}, {648, u"c3DCrMod"}, {700, u"f3D"},
    {701, u"fc3DMetallic"}, {702, u"fc3DUseExtrusionColor"}, {703, u"fc3DLightFace"}, {704, u"c3DYRotationAngle"},
    {705, u"c3DXRotationAngle"}, {706, u"c3DRotationAxisX"}, {707, u"c3DRotationAxisY"}, {708, u"c3DRotationAxisZ"},
    {709, u"c3DRotationAngle"}, {710, u"c3DRotationCenterX"}, {711, u"c3DRotationCenterY"},
    {712, u"c3DRotationCenterZ"}, {713, u"c3DRenderMode"}, {714, u"c3DTolerance"}, {715, u"c3DXViewpoint"},
    {716, u"c3DYViewpoint"}, {717, u"c3DZViewpoint"}, {718, u"c3DOriginX"}, {719, u"c3DOriginY"},
    {720, u"c3DSkewAngle"}, {721, u"c3DSkewAmount"}, {722, u"c3DAmbientIntensity"}, {723, u"c3DKeyX"},
    {724, u"c3DKeyY"}, {725, u"c3DKeyZ"}, {726, u"c3DKeyIntensity"}, {727, u"c3DFillX"}, {728, u"c3DFillY"},
    {729, u"c3DFillZ"}, {730, u"c3DFillIntensity"}, {763, u"fc3DConstrainRotation"},
    {764, u"fc3DRotationCenterAuto"}, {765, u"fc3DParallel"}, {766, u"fc3DKeyHarsh"}, {767, u"fc3DFillHarsh"},
    {769, u"hspMaster"}, {771, u"cxstyle"}, {772, u"bWMode"}, {773, u"bWModePureBW"}, {774, u"bWModeBW"},
    {780, u"wzEquationXML"}, {826, u"fOleIcon"}, {827, u"fPreferRelativeResize"}, {828, u"fLockShapeType"},
    {829, u"fInitiator"}, {830, u"fDeleteAttachedObject"}, {831, u"fBackground"}, {832, u"spcot"},
    {833, u"dxyCalloutGap"}, {834, u"spcoa"}, {835, u"spcod"}, {836, u"dxyCalloutDropSpecified"},
    {837, u"dxyCalloutLengthSpecified"}, {889, u"fCallout"}, {890, u"fCalloutAccentBar"},
    {891, u"fCalloutTextBorder"}, {892, u"fCalloutMinusX"}, {893, u"fCalloutMinusY"}, {894, u"fCalloutDropAuto"},
    {895, u"fCalloutLengthSpecified"}, {896, u"wzName"}, {897, u"wzDescription"}, {898, u"pihlShape"},
    {899, u"pWrapPolygonVertices"}, {900, u"dxWrapDistLeft"}, {901, u"dyWrapDistTop"}, {902, u"dxWrapDistRight"},
    {903, u"dyWrapDistBottom"}, {904, u"lidRegroup"}, {909, u"hyperlinkHint"}, {928, u"tableRowProperties"},
    {937, u"xlsxShapeDefinition"}, {944, u"fLayoutInCell"}, {945, u"fIsBullet"}, {946, u"fStandardHR"},
    {947, u"fNoshadeHR"}, {948, u"fHorizRule"}, {949, u"fUserDrawn"}, {950, u"fAllowOverlap"},
    {951, u"fReallyHidden"}, {952, u"fScriptAnchor"}, {953, u"fEditedWrap"}, {954, u"fBehindDocument"},
    {955, u"fOnDblClickNotify"}, {956, u"fIsButton"}, {957, u"fOneD"}, {958, u"fHidden"}, {959, u"fPrint"},
    {1284, u"pRelationTbl"}, {1288, u"dgmConstrainBounds"}, {1359, u"lineLeftDashStyle"},
    {1423, u"lineTopDashStyle"}, {1487, u"lineRightDashStyle"}, {1551, u"lineBottomDashStyle"},
};

enum class TEncoding { Ascii, Utf8, Utf16 };
// Option 780 is stored as UTF-8 and option 193 as one byte per character. Every other option is
// stored as little-endian UTF-16, as GetString and SetString encode it.
TEncoding EncodingOf(TShapeOption option) {
  if (option == 780) return TEncoding::Utf8;
  if (option == 193) return TEncoding::Ascii;
  return TEncoding::Utf16;
}

// Gives the kind's name for error messages, or an empty string for a value outside the enum.
const char16_t* KindName(TShapeOptionValueType kind) {
  switch (kind) {
    case TShapeOptionValueType::Empty: return u"Empty";
    case TShapeOptionValueType::Number: return u"Number";
    case TShapeOptionValueType::ByteArray: return u"ByteArray";
    case TShapeOptionValueType::ImageByteArray: return u"ImageByteArray";
  }
  return u"";
}

// Raises core error 192 with the actual and the expected kind name as arguments.
[[noreturn]] void RaiseKind(TShapeOptionValueType is, TShapeOptionValueType wanted) {
  DzvRaiseCoreError(192, {plat::UString(KindName(is)), plat::UString(KindName(wanted))});
}

// The message argument is the option's name, which is empty for an id missing from kNames.
[[noreturn]] void RaiseOptionType(TShapeOption option) { DzvRaiseCoreError(196, {ShapeOptionName(option)}); }

void CheckType(TShapeOption option, TShapeOptionType type) {
  if (ShapeOptionTypeOf(option) != type) RaiseOptionType(option);
}

}  // namespace

// lower_bound finds the first entry with Id >= option, and the name is used only on an exact
// match. For example, 898 gives "pihlShape", while 5 lands on 119 and gives an empty string.
plat::UString ShapeOptionName(TShapeOption option) {
  const auto* it = std::lower_bound(std::begin(kNames), std::end(kNames), option,
                                    [](const TIdName& n, TShapeOption id) { return n.Id < id; });
  return it != std::end(kNames) && it->Id == option ? plat::UString(it->Name) : plat::UString();
}

// Linear scan that stops at the first range starting above option. For example, 125 falls in
// 119..127 and gives Boolean. 140 passes 139..139, then stops at 187 and gives Unknown.
TShapeOptionType ShapeOptionTypeOf(TShapeOption option) {
  for (const TIdRange& r : kTypes) {
    if (option < r.First) break;
    if (option <= r.Last) return r.Type;
  }
  return TShapeOptionType::Unknown;
}

// For a Boolean id, holder moves to the last id of the run of consecutive Boolean ids, and bit
// counts the steps taken. For example, 125 gives holder 127 and bit 2. A non-Boolean id is its own
// holder with bit 0.
void ShapeOptionHolder(TShapeOption option, TShapeOption& holder, int32_t& bit) {
  holder = option;
  bit = 0;
  if (ShapeOptionTypeOf(option) != TShapeOptionType::Boolean) return;
  while (ShapeOptionTypeOf(holder + 1) == TShapeOptionType::Boolean) {
    ++holder;
    ++bit;
  }
}

// ---------------------------------------------------------------------------
// TShapeOptionValue

TShapeOptionValue TShapeOptionValue::FromNumber(int64_t n) {
  // Bytes stays null, and IsPictureIndex keeps its member default.
  TShapeOptionValue v;
  v.Kind = TShapeOptionValueType::Number;
  v.Number = n;
  return v;
}

// The flag tells GetPictureBytes to treat the number as an index into the workbook's pictures.
TShapeOptionValue TShapeOptionValue::FromPictureIndex(bool isPictureIndex, int64_t n) {
  TShapeOptionValue v = FromNumber(n);
  v.IsPictureIndex = isPictureIndex;
  return v;
}

// The buffer is moved into a shared const vector, so values copied from this one point at the same
// bytes.
TShapeOptionValue TShapeOptionValue::FromBytes(plat::TBytes bytes, bool isImage) {
  TShapeOptionValue v;
  v.Kind = isImage ? TShapeOptionValueType::ImageByteArray : TShapeOptionValueType::ByteArray;
  v.Bytes = std::make_shared<const plat::TBytes>(std::move(bytes));
  return v;
}

// The shared_ptr is copied, not the bytes. The copy and the original share one immutable buffer
// and compare equal under Equals.
TShapeOptionValue TShapeOptionValue::Copy() const {
  TShapeOptionValue v;
  v.Kind = Kind;
  v.Number = Number;
  v.Bytes = Bytes;
  v.IsPictureIndex = IsPictureIndex;
  return v;
}

// Returns a copy of the buffer. A number, an empty value or a null buffer gives empty bytes.
plat::TBytes TShapeOptionValue::GetBytes() const {
  if ((IsByteArray() || IsImageByteArray()) && Bytes) return *Bytes;
  return {};
}

int64_t TShapeOptionValue::AsNumber() const {
  if (!IsNumber()) RaiseKind(Kind, TShapeOptionValueType::Number);
  return Number;
}

// The decoder receives eight zero bytes followed by the stored bytes. A null buffer decodes just
// the eight zeros. Any value that is not a plain byte array raises the kind error.
TDrawingHyperlink TShapeOptionValue::AsHyperLink() const {
  if (!IsByteArray()) RaiseKind(Kind, TShapeOptionValueType::ByteArray);
  plat::TBytes body(8, 0);
  if (Bytes) body.insert(body.end(), Bytes->begin(), Bytes->end());
  THyperLink link;
  THLinkFactory::Get().DecodeHyperLink(std::span<const uint8_t>(body), link);
  return TDrawingHyperlink::FromHyperLink(link);
}

// An empty other is never equal, even to an empty value. Byte arrays compare by buffer identity:
// equal contents stored by two FromBytes calls are unequal, while Copy results are equal.
bool TShapeOptionValue::Equals(const TShapeOptionValue& o) const {
  if (o.IsEmpty() || Kind != o.Kind) return false;
  if (IsNumber()) return Number == o.Number;
  return Bytes == o.Bytes;
}

// ---------------------------------------------------------------------------
// TShapeOptionList


TShapeOptionValue TShapeOptionList::GetValue(TShapeOption option) const {
  // An absent option gives an empty value, not an error.
  const TShapeOptionValue* v = Find(option);
  return v == nullptr ? TShapeOptionValue() : *v;
}

std::vector<TShapeOption> TShapeOptionList::GetKeys() const { return options_.Keys(); }

// A stored byte array, like an absent option, gives defaultValue.
int64_t TShapeOptionList::GetNumber(TShapeOption option, int64_t defaultValue) const {
  const TShapeOptionValue* v = Find(option);
  return v != nullptr && v->IsNumber() ? v->Number : defaultValue;
}

// Keeps the low 32 bits and reads them as signed. For example, a stored 0xFFFFFFFF gives -1. The
// default goes through the same truncation.
int64_t TShapeOptionList::GetNumber32(TShapeOption option, int64_t defaultValue) const {
  return static_cast<int32_t>(static_cast<uint32_t>(GetNumber(option, defaultValue)));
}

// Storing the default removes the entry, so readers must pass the same default to get the value
// back.
void TShapeOptionList::SetNumber(TShapeOption option, int64_t value, int64_t defaultValue) {
  if (value == defaultValue)
    options_.Remove(option);
  else
    options_.SetItem(option, TShapeOptionValue::FromNumber(value));
}

int32_t TShapeOptionList::GetInt(TShapeOption option, int32_t defaultValue) const {
  return static_cast<int32_t>(static_cast<uint32_t>(GetNumber(option, defaultValue)));
}

// Keeps the low 32 bits as unsigned. For example, a stored -1 gives 4294967295.
uint32_t TShapeOptionList::GetCardinal(TShapeOption option, uint32_t defaultValue) const {
  return static_cast<uint32_t>(GetNumber(option, defaultValue));
}

// 16.16 fixed point: the low 16 bits are the fraction and the signed high half is the whole part.
// For example, 0x00018000 gives 1 + 0x8000/65536 = 1.5. 0xFFFF8000 gives -1 + 0.5 = -0.5.
double TShapeOptionList::GetFixed(TShapeOption option, double defaultValue) const {
  const TShapeOptionValue* v = Find(option);
  if (v == nullptr || !v->IsNumber()) return defaultValue;
  const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(v->Number));
  return (n & 0xFFFF) / 65536.0 + (n >> 16);
}

void TShapeOptionList::SetFixed(TShapeOption option, double value, double defaultValue) {
  if (value == defaultValue) {
    options_.Remove(option);
    return;
  }
  // The whole part is shifted left by 16 in 64 bits: beyond 2^47 (or not a
  // number at all) there is no 16.16 value to store.
  constexpr double kLimit = 140737488355328.0;  // 2^47
  // Flooring keeps the fraction non-negative. For example, -0.5 gives whole -1 and fraction 32768,
  // stored as -32768, which GetFixed reads back as -0.5.
  const double whole = std::floor(value);
  if (!(whole >= -kLimit && whole < kLimit)) throw plat::EOverflow("Floating point overflow");
  // value - whole lies in [0, 1), so the truncated fraction is in 0..65535.
  const int64_t fraction = static_cast<int64_t>((value - whole) * 65536);
  options_.SetItem(option, TShapeOptionValue::FromNumber(static_cast<int64_t>(whole) * 65536 + fraction));
}

// A bit whose flag in the high half is clear counts as unset and gives defaultValue. For example,
// holder 0x00040000 with bit 2 gives false: the flag is set and the value bit is clear. A bit
// outside 0..15 also gives defaultValue.
bool TShapeOptionList::GetBoolBit(TShapeOption holder, bool defaultValue, int32_t bit) const {
  const TShapeOptionValue* v = Find(holder);
  if (v == nullptr || !v->IsNumber() || bit < 0 || bit > 15) return defaultValue;
  const uint32_t n = static_cast<uint32_t>(v->Number);
  if ((n & (1u << (bit + 16))) == 0) return defaultValue;
  return (n & (1u << bit)) != 0;
}

// Unlike GetBoolBit, a bit outside 0..15 raises instead of falling back. The holder is always
// written, even when value matches a default.
void TShapeOptionList::SetBoolBit(TShapeOption holder, bool value, int32_t bit) {
  if (bit < 0 || bit > 15) RaiseIndexOutOfBounds();
  // Starts from the holder's current bits, so the other booleans sharing it keep their values.
  uint32_t n = static_cast<uint32_t>(GetNumber(holder, 0));
  n |= 1u << (bit + 16);
  if (value)
    n |= 1u << bit;
  else
    n &= ~(1u << bit);
  options_.SetItem(holder, TShapeOptionValue::FromNumber(n));
}

bool TShapeOptionList::GetBool(TShapeOption option, bool defaultValue) const {
  TShapeOption holder = 0;
  int32_t bit = 0;
  ShapeOptionHolder(option, holder, bit);
  return GetBoolBit(holder, defaultValue, bit);
}

// Writes through the holder found by ShapeOptionHolder, so it changes one bit of a shared option
// rather than an entry of its own.
void TShapeOptionList::SetBool(TShapeOption option, bool value) {
  TShapeOption holder = 0;
  int32_t bit = 0;
  ShapeOptionHolder(option, holder, bit);
  SetBoolBit(holder, value, bit);
}

// Only a plain byte array decodes. An image byte array or a number gives defaultValue.
plat::UString TShapeOptionList::GetString(TShapeOption option, const plat::UString& defaultValue) const {
  const TShapeOptionValue* v = Find(option);
  if (v == nullptr || !v->IsByteArray() || !v->Bytes) return defaultValue;
  const plat::TBytes& d = *v->Bytes;
  plat::UString s;
  switch (EncodingOf(option)) {
    case TEncoding::Ascii:
      for (uint8_t c : d) s.push_back(static_cast<char16_t>(c));
      break;
    case TEncoding::Utf8:
      s = plat::FromUtf8(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
      break;
    case TEncoding::Utf16:
      // Pairs bytes low first. An odd trailing byte is ignored.
      for (size_t i = 0; i + 1 < d.size(); i += 2) s.push_back(static_cast<char16_t>(d[i] | (d[i + 1] << 8)));
      break;
  }
  while (!s.empty() && s.back() == u'\0') s.pop_back();
  return s;
}

// Empty text removes the option instead of storing a bare terminator.
void TShapeOptionList::SetString(TShapeOption option, const plat::UString& text) {
  if (text.empty()) {
    options_.Remove(option);
    return;
  }
  plat::UString s = text;
  // The NUL is encoded with the text. For example, "ab" in UTF-16 becomes 6 bytes.
  s.push_back(u'\0');
  plat::TBytes bytes;
  switch (EncodingOf(option)) {
    case TEncoding::Ascii:
      // Only the low byte of each UTF-16 unit is kept.
      for (char16_t c : s) bytes.push_back(static_cast<uint8_t>(c));
      break;
    case TEncoding::Utf8: {
      const std::string u = plat::ToUtf8(s);
      bytes.assign(u.begin(), u.end());
      break;
    }
    case TEncoding::Utf16:
      for (char16_t c : s) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
      }
      break;
  }
  options_.SetItem(option, TShapeOptionValue::FromBytes(std::move(bytes), false));
}

// Image byte arrays, numbers and absent options all give empty bytes.
plat::TBytes TShapeOptionList::GetBytes(TShapeOption option) const {
  const TShapeOptionValue* v = Find(option);
  return v != nullptr && v->IsByteArray() ? v->GetBytes() : plat::TBytes();
}

// Empty bytes remove the option, so an absent option and an empty array read the same.
void TShapeOptionList::SetBytes(TShapeOption option, plat::TBytes bytes, bool isImage) {
  if (bytes.empty())
    options_.Remove(option);
  else
    options_.SetItem(option, TShapeOptionValue::FromBytes(std::move(bytes), isImage));
}

// For option 898 a decoded hyperlink_ takes precedence over any stored bytes. Otherwise the stored
// bytes are decoded, and a number or absent option gives defaultValue.
TDrawingHyperlink TShapeOptionList::GetHyperlink(TShapeOption option, const TDrawingHyperlink& defaultValue) const {
  if (option == 898 && !hyperlink_.IsEmpty()) return hyperlink_;
  const TShapeOptionValue* v = Find(option);
  if (v == nullptr || !v->IsByteArray()) return defaultValue;
  return v->AsHyperLink();
}

// Keeps its own copy of the bytes. Null clears it.
void TShapeOptionList::SetExtraData(const plat::TBytes* bytes) {
  extraData_ = bytes != nullptr ? std::make_unique<plat::TBytes>(*bytes) : nullptr;
}

// Values go through Copy, so the clone shares byte buffers with this list and each pair compares
// equal. The extra data is copied deeply.
TShapeOptionListRef TShapeOptionList::Clone() const {
  auto c = std::make_shared<TShapeOptionList>();
  for (const auto& e : options_) c->options_.SetItem(e.Key, e.Value.Copy());
  c->SetExtraData(extraData_.get());
  // Copies of shapes keep the decoded link: an object or sheet copy would
  // lose it otherwise.
  c->hyperlink_ = hyperlink_;
  return c;
}

// Inline bytes win. A positive number flagged as a picture index is resolved through the workbook.
// Index 0, a negative index, a null workbook or an unflagged number gives empty bytes.
plat::TBytes TShapeOptionList::GetPictureBytes(IDrawingWorkbook* workbook, const plat::UString& objectPath,
                                               TShapeOption option) const {
  const TShapeOptionValue* v = Find(option);
  if (v == nullptr) return {};
  if (v->IsByteArray()) return v->GetBytes();
  if (v->IsNumber() && v->IsPictureIndex && v->Number > 0 && workbook != nullptr)
    return PictureOf(*workbook, static_cast<int32_t>(v->Number), objectPath);
  return {};
}

// The option's table type picks the encoding, and 0 is the default for both branches, so storing 0
// removes the option. Types other than fixed point and integer raise the option-type error.
void TShapeOptionList::SetValueChecked(TShapeOption option, double value) {
  switch (ShapeOptionTypeOf(option)) {
    case TShapeOptionType::FixedPoint: SetFixed(option, value, 0); return;
    case TShapeOptionType::SignedInteger:
    case TShapeOptionType::UnsignedInteger: {
      // Truncation is toward zero, so 2.9 stores 2 and -2.9 stores -2.
      const double t = std::trunc(value);
      // -2^63 is allowed and 2^63 is not. NaN fails both comparisons and also raises.
      if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) throw plat::EOverflow("Floating point overflow");
      SetNumber(option, static_cast<int64_t>(t), 0);
      return;
    }
    default: RaiseOptionType(option);
  }
}

// Raises the option-type error, naming the option, unless kTypes lists the id as Boolean. Only
// then does it store.
void TShapeOptionList::SetBoolChecked(TShapeOption option, bool value) {
  CheckType(option, TShapeOptionType::Boolean);
  SetBool(option, value);
}

void TShapeOptionList::SetHyperlinkChecked(TShapeOption option, const TDrawingHyperlink& hyperlink) {
  CheckType(option, TShapeOptionType::Hyperlink);
  // SetHyperlink takes no id, so the option matters only for the type check.
  SetHyperlink(hyperlink);
}

void TShapeOptionList::SetStringChecked(TShapeOption option, const plat::UString& text) {
  CheckType(option, TShapeOptionType::String);
  SetString(option, text);
}

// Pictures are stored as image byte arrays, which GetBytes and GetString do not return.
void TShapeOptionList::SetPictureChecked(TShapeOption option, plat::TBytes bytes) {
  CheckType(option, TShapeOptionType::Blip);
  SetBytes(option, std::move(bytes), true);
}

// Complex data is stored as a plain byte array.
void TShapeOptionList::SetComplexChecked(TShapeOption option, plat::TBytes bytes) {
  CheckType(option, TShapeOptionType::Complex);
  SetBytes(option, std::move(bytes), false);
}

// Equal counts plus every key of this list found in other with an equal value means both hold the
// same keys. The stored hyperlink and the extra data must match too.
bool TShapeOptionList::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TShapeOptionList*>(other);
  if (o == nullptr || o->options_.Count() != options_.Count()) return false;
  for (const auto& e : options_) {
    const TShapeOptionValue* v = o->Find(e.Key);
    if (v == nullptr || !e.Value.Equals(*v)) return false;
  }
  if (!(hyperlink_ == o->hyperlink_)) return false;
  return GetExtraData() == o->GetExtraData();
}

}  // namespace dzv
