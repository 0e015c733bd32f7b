// List numbering, bullet measuring and list repair.
#include <algorithm>

#include "richedit/DvxRichEditorBase.h"

namespace richedit {

namespace {

constexpr char16_t kSampleText[] = u"\u3042gh";
constexpr int32_t kBulletColumn = 24;

}  // namespace

UString TDvxRichEditorBase::BulletGlyph(TBulletType t) {
  switch (t) {
    case TBulletType::btCircle: return UString(1, u'\u009F');
    case TBulletType::btSquare: return UString(1, u'\u00A7');
    case TBulletType::btArrow: return UString(1, u'\u00E0');
    case TBulletType::btTick: return UString(1, u'\u00FC');
    case TBulletType::btStar: return UString(1, u'\u00AB');
    default: return UString(1, u'\0');
  }
}

TSize TDvxRichEditorBase::MeasureBullet(const TBulletElement* bullet, UStringView text) {
  TFont f = bullet ? bullet->Font : Font;
  f.Family = u"Wingdings";
  if (!measurer_) return {bullet ? bullet->Spacing : 0, 0};
  TSize s = measurer_->MeasureText(f, text.empty() || text == UStringView(u"\0", 1) ? UStringView(kSampleText) : text);
  if (bullet) s.Width += bullet->Spacing;
  return s;
}

bool TDvxRichEditorBase::FindCaretBullet(TBulletType* type, int32_t* index, int32_t* indent) const {
  TREElement* start = Caret.Element;
  int32_t i = IndexOfElement(start);
  if (i < 0) return false;
  if (Is<TBulletEnd>(start) && Caret.CharIndex == 0) {
    while (i >= 0 && !Is<TBulletElement>(ElementAt(i))) --i;
  }
  for (; i >= 0; --i) {
    TREElement* e = ElementAt(i);
    if (Is<TBulletEnd>(e)) return false;
    if ((Is<TTextElement>(e) || IsGraphic(e)) && Is<TBulletEnd>(ElementAt(i - 1))) return false;
    if (auto* b = dynamic_cast<TBulletElement*>(e)) {
      if (type) *type = b->Type;
      if (index) *index = b->Index;
      if (indent) *indent = b->Indent;
      return true;
    }
  }
  return false;
}

void TDvxRichEditorBase::UpdateBulletList(TREElement* x) {
  int32_t xi = IndexOfElement(x);
  if (xi < 0) return;
  int32_t s = -1, e = -1;
  for (int32_t i = Is<TBulletEnd>(x) ? xi - 1 : xi; i >= 0; --i) {
    TREElement* el = ElementAt(i);
    if (Is<TBulletStart>(el)) {
      s = i;
      break;
    }
    if (Is<TBulletEnd>(el)) break;
  }
  if (s < 0) return;
  for (int32_t i = std::max(xi, s + 1); i < ElementCount(); ++i) {
    TREElement* el = ElementAt(i);
    if (Is<TBulletEnd>(el)) {
      e = i;
      break;
    }
    if (Is<TBulletStart>(el)) break;
  }
  if (e < 0) return;

  int32_t n = 0, column = kBulletColumn, startIndent = 0;
  for (int32_t i = s; i < e; ++i) {
    TREElement* y = ElementAt(i);
    const int32_t oldIndent = y->Indent;
    if (auto* st = dynamic_cast<TBulletStart*>(y)) startIndent = st->StartIndent;
    if (auto* b = dynamic_cast<TBulletElement*>(y)) {
      b->Index = n;
      TFont f = b->Font;
      if (!b->BulletFont.empty()) f.Family = b->BulletFont;
      int32_t w;
      if (b->Type == TBulletType::btNumber)
        w = measurer_ ? measurer_->MeasureText(f, plat::IntToStr(n + 1) + u".").Width : 0;
      else if (b->Type == TBulletType::btChar)
        w = measurer_ ? measurer_->MeasureText(f, UString(1, static_cast<char16_t>(u'a' + n))).Width : 0;
      else
        w = MeasureBullet(b, BulletGlyph(b->Type)).Width;
      b->Width = w;
      if (w + 20 > kBulletColumn) column = w + 20;
      ++n;
    }
    y->BulletIndent = column;
    if (oldIndent == 0) y->Indent = column + startIndent;
  }
  for (int32_t i = s; i < e; ++i) {
    TREElement* y = ElementAt(i);
    y->BulletIndent = column;
    if (y->Indent == 0) y->Indent = column + startIndent;
  }
}

void TDvxRichEditorBase::RepairListBreaks(TREElement* x) {
  int32_t xi = IndexOfElement(x);
  if (xi < 0) return;
  int32_t s = xi;
  while (s >= 0 && !Is<TBulletStart>(ElementAt(s))) --s;
  if (s < 0) return;
  for (int32_t i = s + 1; i < ElementCount(); ++i) {
    TREElement* el = ElementAt(i);
    if (Is<TBulletEnd>(el)) break;
    if (!Is<TBulletElement>(el)) continue;
    TREElement* prev = ElementAt(i - 1);
    if (Is<TLineBreakElement>(prev) || Is<TBulletStart>(prev)) continue;
    auto br = std::make_unique<TLineBreakElement>();
    br->Indent = el->Indent;
    InsertElementBefore(el, std::move(br));
    ++i;
  }
}

}  // namespace richedit
