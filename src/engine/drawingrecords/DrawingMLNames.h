#pragma once
// The DrawingML names of the drawing model's enumerations and colours, read
// and written through one table each: flips, gradient path shades and
// rectangle alignments (both ways), black-and-white modes, line settings,
// arrow heads, blend modes, picture compression states, preset shadows, the
// text enumerations, and the theme, system and preset colour names. Unknown names give the value
// the DrawingML reader takes for them.

#include <cstdint>

#include "engine/core/DrawingColor.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/drawing/Blip.h"
#include "engine/drawing/DrawingEffects.h"
#include "engine/drawing/FillDefinitions.h"
#include "engine/drawing/LineStyle.h"
#include "platform/rtl/UString.h"

namespace dzv {

// "x" 1, "y" 2, "xy" 3, anything else none; the name of None is "none".
TFlipMode DrawingFlipModeFromName(plat::UStringView name);
plat::UString DrawingFlipModeName(TFlipMode mode);
// "circle", "rect", anything else "shape".
TPathShadeType DrawingPathShadeFromName(plat::UStringView name);
plat::UString DrawingPathShadeName(TPathShadeType shade);
// "tl" .. "br"; anything else top left.
TDrawingRectAlign DrawingRectAlignFromName(plat::UStringView name);
plat::UString DrawingRectAlignName(TDrawingRectAlign align);

// "clr" 0 to "hidden" 10; anything else 0.
int32_t DrawingBlackWhiteModeFromName(plat::UStringView name);
// "solid" .. "lgDashDotDot"; anything else solid.
TLineDashing DrawingLineDashingFromName(plat::UStringView name);
// "rnd", "sq", "flat"; anything else none.
Nullable<TLineCap> DrawingLineCapFromName(plat::UStringView name);
// "ctr", "in"; anything else none.
Nullable<TPenAlignment> DrawingPenAlignmentFromName(plat::UStringView name);
// "sng", "dbl", "thickThin", "thinThick", "tri"; anything else none.
Nullable<TCompoundLineType> DrawingCompoundLineFromName(plat::UStringView name);
// "none" .. "arrow"; anything else none.
TArrowStyle DrawingArrowStyleFromName(plat::UStringView name);
// "sm" 0, "lg" 2, anything else 1 (the length and width of an arrow head).
int32_t DrawingArrowSizeFromName(plat::UStringView name);
// "over" .. "lighten"; anything else over.
TOverlayBlendMode DrawingBlendModeFromName(plat::UStringView name);
// "email" .. "hqprint"; anything else none.
TBlipCompression DrawingBlipCompressionFromName(plat::UStringView name);
// "shdw1" 0 .. "shdw20" 19; anything else 0.
TPresetShadowEffectType DrawingPresetShadowFromName(plat::UStringView name);

// "lt1" 0 .. "folHlink" 11, "bg1" 256 .. "tx2" 259; anything else (also
// "phClr") -1.
TThemeColor DrawingThemeColorFromName(plat::UStringView name);
// As above for 0 .. 11; every other value is 0 (what chart parts take).
TThemeColor DrawingThemeColorFromNameClamped(plat::UStringView name);
// "3dDkShadow" 1 .. "windowText" 30; anything else 0.
TSystemColor DrawingSystemColorFromName(plat::UStringView name);
// 1 .. 140 by the short names, their long forms ("darkBlue", "lightGray",
// "mediumBlue") and the spellings with "grey"; anything else 0.
TPresetColor DrawingPresetColorFromName(plat::UStringView name);

// The names of the text enumerations by their numbers, read and written:
// paragraph alignments ("algn"), font alignments ("fontAlgn"), underline
// styles ("u"), strikes ("strike") and capitalisations ("cap").
inline constexpr const char16_t* kDrawingTextAlignmentNames[] = {u"l",       u"ctr",  u"r",       u"just",
                                                                 u"justLow", u"dist", u"thaiDist"};
inline constexpr const char16_t* kDrawingFontAlignmentNames[] = {u"auto", u"t", u"ctr", u"base", u"b"};
inline constexpr const char16_t* kDrawingUnderlineNames[] = {
    u"none",          u"words",         u"sng",          u"dbl",        u"heavy",
    u"dotted",        u"dottedHeavy",   u"dash",         u"dashHeavy",  u"dashLong",
    u"dashLongHeavy", u"dotDash",       u"dotDashHeavy", u"dotDotDash", u"dotDotDashHeavy",
    u"wavy",          u"wavyHeavy",     u"wavyDbl"};
inline constexpr const char16_t* kDrawingStrikeNames[] = {u"noStrike", u"sngStrike", u"dblStrike"};
inline constexpr const char16_t* kDrawingCapitalizationNames[] = {u"none", u"small", u"all"};

}  // namespace dzv
