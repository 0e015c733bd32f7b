#pragma once
// Switch keys of the HTML that cell text accepts: tag names, font attribute
// names and colour names to small ids, through the string-switch hash.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

enum THtmlTagId : int32_t {
  HtmlTagNone = 0,
  HtmlTagB, HtmlTagBEnd, HtmlTagStrong, HtmlTagStrongEnd, HtmlTagI, HtmlTagIEnd, HtmlTagEm, HtmlTagEmEnd,
  HtmlTagS, HtmlTagSEnd, HtmlTagStrike, HtmlTagStrikeEnd, HtmlTagSub, HtmlTagSubEnd, HtmlTagSup, HtmlTagSupEnd,
  HtmlTagU, HtmlTagUEnd, HtmlTagFont, HtmlTagFontEnd, HtmlTagBig, HtmlTagBigEnd, HtmlTagSmall, HtmlTagSmallEnd,
  HtmlTagTt, HtmlTagTtEnd, HtmlTagH1, HtmlTagH2, HtmlTagH3, HtmlTagH4, HtmlTagH5, HtmlTagH6,
  HtmlTagH1End, HtmlTagH2End, HtmlTagH3End, HtmlTagH4End, HtmlTagH5End, HtmlTagH6End,
};

enum THtmlFontAttributeId : int32_t { HtmlAttrNone = 0, HtmlAttrColor, HtmlAttrFace, HtmlAttrPointSize, HtmlAttrSize };

// A lower-cased tag name ("b", "/font", "h3" ...) to its id; 0 for others.
int32_t HtmlTagId(plat::UStringView lowerName);
// "color", "face", "point-size", "size"; 0 for others.
int32_t HtmlFontAttributeId(plat::UStringView lowerName);
// An upper-cased HTML 4.01 colour name to 1..16 (BLACK .. AQUA); 0 for others.
int32_t HtmlColorNameCode(plat::UStringView upperName);

}  // namespace dzv
