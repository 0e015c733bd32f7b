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

// Labels kept as another program wrote them ("3.", "b)", "(IV)") counted
// again after an edit, each level of a list on its own: an item of a level
// counts on from the level's first item after the last item of a shallower
// level, whatever deeper items stand between. Fed the list's items in
// order.
class TLevelCount {
 public:
  explicit TLevelCount(int32_t outerIndent) : outer_(outerIndent) {}
  // The label an item at `indent` shows: `label` as it stands, or, for a
  // kept one (`kept`) that is counted as its level's first item is and
  // stands one off the count at most, the count at its place in that
  // numbering, with its own text around it (an empty one, an item just
  // made, with the first label's). One further off starts the count anew.
  plat::UString Next(int32_t indent, plat::UStringView label, bool kept);

 private:
  struct TRun {
    bool open = false;
    TListLabel first;
    int32_t count = 0;
  };
  static constexpr int32_t kLevels = 9;  // ListLevelOf gives 0 to 8
  int32_t outer_;
  TRun runs_[kLevels];
};

}  // namespace richedit
