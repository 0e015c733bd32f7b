/*
 * Decides, element by element, whether the layout starts a line with no line break before it, from
 * the line's first element, whether a line break or list end came just before, and whether the
 * line holds only list starts.
 */
#include "richedit/LineStarts.h"

#include "richedit/REElement.h"

namespace richedit {

TImpliedBreak TImpliedBreaks::Before(const TREElement* e) {
  TImpliedBreak implied = TImpliedBreak::None;
  bool starts = afterLineBreak_;
  if (!starts && lineEnded_) {
    starts = true;
    implied = TImpliedBreak::ListEnd;
  } else if (!starts) {
    // lineFirst_ is never null here: afterLineBreak_ starts true, so the first element always
    // starts a line and sets it.
    if (Is<TTextElement>(e) && e->Alignment != lineFirst_->Alignment) implied = TImpliedBreak::Alignment;
    else if (Is<TBulletElement>(e) && !onlyListStarts_) implied = TImpliedBreak::Item;
    starts = implied != TImpliedBreak::None;
  }
  lineEnded_ = false;
  if (starts) {
    lineFirst_ = e;
    onlyListStarts_ = Is<TBulletStart>(e) || Is<TBulletEnd>(e);
  } else {
    onlyListStarts_ = onlyListStarts_ && Is<TBulletStart>(e);
    lineEnded_ = Is<TBulletEnd>(e);
  }
  afterLineBreak_ = IsLineBreak(e);
  return implied;
}

}  // namespace richedit
