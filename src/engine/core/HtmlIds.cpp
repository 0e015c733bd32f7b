/*
 * Maps HTML tag names, font attribute names and colour names found in cell text to small integer
 * ids through three fixed tables. Each table is a function-local static, built on the first call
 * and then only read. The tag and attribute tables hold lower-case keys and the colour table
 * upper-case keys, so callers fold case before the lookup.
 */
#include "engine/core/HtmlIds.h"

#include "engine/core/SwitchTable.h"

namespace dzv {

int32_t HtmlTagId(plat::UStringView lowerName) {
  // Closing tags are keys of their own, slash included, so "/b" maps to HtmlTagBEnd rather than
  // being derived from "b".
  static const TSwitchTable t{
      {u"b", HtmlTagB},         {u"/b", HtmlTagBEnd},         {u"strong", HtmlTagStrong}, {u"/strong", HtmlTagStrongEnd},
      {u"i", HtmlTagI},         {u"/i", HtmlTagIEnd},         {u"em", HtmlTagEm},         {u"/em", HtmlTagEmEnd},
      {u"s", HtmlTagS},         {u"/s", HtmlTagSEnd},         {u"strike", HtmlTagStrike}, {u"/strike", HtmlTagStrikeEnd},
      {u"sub", HtmlTagSub},     {u"/sub", HtmlTagSubEnd},     {u"sup", HtmlTagSup},       {u"/sup", HtmlTagSupEnd},
      {u"u", HtmlTagU},         {u"/u", HtmlTagUEnd},         {u"font", HtmlTagFont},     {u"/font", HtmlTagFontEnd},
      {u"big", HtmlTagBig},     {u"/big", HtmlTagBigEnd},     {u"small", HtmlTagSmall},   {u"/small", HtmlTagSmallEnd},
      {u"tt", HtmlTagTt},       {u"/tt", HtmlTagTtEnd},       {u"h1", HtmlTagH1},         {u"h2", HtmlTagH2},
      {u"h3", HtmlTagH3},       {u"h4", HtmlTagH4},           {u"h5", HtmlTagH5},         {u"h6", HtmlTagH6},
      {u"/h1", HtmlTagH1End},   {u"/h2", HtmlTagH2End},       {u"/h3", HtmlTagH3End},     {u"/h4", HtmlTagH4End},
      {u"/h5", HtmlTagH5End},   {u"/h6", HtmlTagH6End},
  };
  return t.Find(lowerName);
}

int32_t HtmlFontAttributeId(plat::UStringView lowerName) {
  static const TSwitchTable t{{u"color", HtmlAttrColor}, {u"face", HtmlAttrFace},
                                {u"point-size", HtmlAttrPointSize}, {u"size", HtmlAttrSize}};
  return t.Find(lowerName);
}

int32_t HtmlColorNameCode(plat::UStringView upperName) {
  // Colour codes are plain integers in table order, not an enum; e.g. "RED" gives 6.
  static const TSwitchTable t{{u"BLACK", 1}, {u"SILVER", 2}, {u"GRAY", 3},   {u"WHITE", 4},
                                {u"MAROON", 5}, {u"RED", 6},   {u"PURPLE", 7}, {u"FUCHSIA", 8},
                                {u"GREEN", 9}, {u"LIME", 10},  {u"OLIVE", 11}, {u"YELLOW", 12},
                                {u"NAVY", 13}, {u"BLUE", 14},  {u"TEAL", 15},  {u"AQUA", 16}};
  return t.Find(upperName);
}

}  // namespace dzv
