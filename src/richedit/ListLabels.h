#pragma once
// List item labels as the editor shows them, read as a numbering a file
// format can carry: the kind of number, its value and the text around it,
// and the nesting level of an item within its list.
#include <cstdint>
#include <vector>

#include "platform/rtl/UString.h"

namespace richedit {

class TBulletElement;
class TREElement;

// The label the editor draws for a list item: the glyph of a bullet, the
// formatted number, the letter, or the item's own text.
plat::UString BulletLabelText(const TBulletElement& b);

enum class TLabelNumbering { Bullet, Decimal, UpperRoman, LowerRoman, UpperLetter, LowerLetter, Text };

struct TListLabel {
  TLabelNumbering Numbering = TLabelNumbering::Bullet;
  plat::UString Prefix, Suffix;  // around the number; a bullet or text label is all Prefix
  int32_t Value = 1;             // of a number, letter or roman numeral
  bool operator==(const TListLabel& o) const {
    return Numbering == o.Numbering && Prefix == o.Prefix && Suffix == o.Suffix;
  }
};

// Reads a label: a label without letters or digits is a bullet; one number,
// letter run or roman numeral with text around it is numbered; anything else
// is text. Letters that could be either ("i", "v)") are roman numerals when
// `preferRoman` is set, letters otherwise.
TListLabel ParseListLabel(plat::UStringView label, bool preferRoman);
// Reads the first label of a run of items: a lone "i" or "I" and longer
// roman numerals start a roman run, other single letters a letter run.
TListLabel ParseFirstListLabel(plat::UStringView label);
// The label of `value` in a numbering (as ParseListLabel reads it); values
// below one are written in digits.
plat::UString NumberText(TLabelNumbering numbering, int32_t value);

// The nesting level of a list item, 0 for the outermost, from its indent
// and the indent of the list's outermost items: one level per 24 pixels.
int32_t ListLevelOf(int32_t indent, int32_t outerIndent);
// The nesting level of every list item among the elements (in document
// order), -1 for the other elements. A list runs from an item to the next
// list end; its outermost items are those with the smallest indent.
std::vector<int32_t> ListItemLevels(const std::vector<TREElement*>& elements);

}  // namespace richedit
