// The document walker that writes RTF through the editor's engine.
#include <algorithm>

#include "platform/rtl/Math.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/LineStarts.h"
#include "richedit/ListLabels.h"

namespace richedit {

UString TDvxRichEditorBase::BuildRTF(bool selectionOnly) {
  TidyElements();
  TRTFEngine& rtf = rtfEngine_;
  rtf.Reset();
  rtf.AddFont(Font);
  rtf.AddForeColor(FontColor);

  std::vector<TREElement*> elements;
  if (selectionOnly) elements = CollectSelectionElements();
  else
    for (auto& e : context_.Content) elements.push_back(e.get());

  int32_t indent = 0;
  TAlignment alignment = TAlignment::taLeftJustify;
  UString family;
  int32_t size = 0;
  TTextBaseLine baseline = TTextBaseLine::tbRegular;
  bool bold = false, italic = false, underline = false, strike = false;
  plat::TAlphaColor textColor = FontColor;
  plat::TAlphaColor background = Color;
  UString link, linkText;
  bool linkOpen = false, inList = false;

  auto closeLink = [&] {
    if (linkOpen) rtf.AddHyperLink(link, linkText, Font, URLColor);
    linkOpen = false;
    link.clear();
    linkText.clear();
  };

  const std::vector<int32_t> levels = ListItemLevels(elements);
  TImpliedBreaks lines;
  // The paragraph end a list end writes is the line break's before it when
  // that one deferred to it; else it ends the line the list end ends.
  bool listEnded = false;  // the element before was a list end whose end is its own
  bool breakDeferred = false;
  for (size_t k = 0; k < elements.size(); ++k) {
    TREElement* e = elements[k];
    // A line the editor starts without a line break is a paragraph of its
    // own: an item's or a list end's output ends the paragraph before it.
    const TImpliedBreak implied = lines.Before(e);
    // A link's text is written where the link ends: before anything that
    // is not more of its text, a paragraph's end among them (one the
    // editor starts inside the link's runs, where their alignment changes,
    // too: the link's text before it stays in the paragraph before).
    if (linkOpen && (!Is<TTextElement>(e) || e->URL() != link || implied != TImpliedBreak::None)) closeLink();
    if (implied != TImpliedBreak::None && !(implied == TImpliedBreak::ListEnd && listEnded)) {
      if (!Is<TBulletElement>(e)) {
        if (inList) rtf.AddLine();
        else rtf.AddNewLine();
      } else if (!inList) {
        rtf.AddNewLine();
      }
    }
    listEnded = false;
    // An item whose indent or alignment is written ends the item before it
    // first, so that they are its own paragraph's.
    if (Is<TBulletElement>(e) && inList && (e->Indent != indent || e->Alignment != alignment)) rtf.BreakListItem();
    if (Is<TLineBreakElement>(e)) {
      // Inside a list the next item's or the end's own output breaks the
      // paragraph (a list start writes nothing); before the first item of a
      // list, or before the end of a list without items, nothing else would.
      TREElement* next = NextElement(e);
      while (Is<TBulletStart>(next)) next = NextElement(next);
      const bool breaksItself = inList && (Is<TBulletElement>(next) || Is<TBulletEnd>(next));
      breakDeferred = breaksItself && Is<TBulletEnd>(next);
      if (next && !breaksItself) {
        if (inList) rtf.AddLine();
        else rtf.AddNewLine();
      }
    }
    if (!linkOpen && Is<TTextElement>(e) && !e->URL().empty()) {
      link = e->URL();
      linkOpen = true;
    }
    // A list start has no paragraph of its own: its indent and alignment
    // would be the paragraph's before it, which may end only after it.
    if (Is<TBulletStart>(e)) continue;
    if (e->Indent != indent) {
      indent = e->Indent;
      if (!Is<TBulletEnd>(e)) rtf.AddIndent(e->Indent);
    }
    if (e->Alignment != alignment) {
      alignment = e->Alignment;
      rtf.AddHAlignment(alignment);
    }
    if (e->Font.Family != family) {
      family = e->Font.Family;
      rtf.AddFont(e->Font);
    }
    if (e->FontSize() != size) {
      size = e->FontSize();
      rtf.AddFontSize(static_cast<int32_t>(plat::Round(e->Font.Size * 2.0)));
    }
    if (auto* p = dynamic_cast<TPictureElement*>(e)) rtf.AddBitmap(p->Picture(), Color);
    if (Is<TTabElement>(e)) rtf.AddTab();
    if (auto* t = dynamic_cast<TTextElement*>(e)) {
      if (t->Baseline != baseline) {
        baseline = t->Baseline;
        if (baseline == TTextBaseLine::tbSubscript) rtf.AddSubScript();
        else if (baseline == TTextBaseLine::tbSuperScript) rtf.AddSuperScript();
        else rtf.AddNormalScript();
      }
      auto toggle = [&](bool& last, TFontStyles flag, void (TRTFEngine::*add)(bool)) {
        bool on = HasStyle(t->Font.Style, flag);
        if (on != last) {
          last = on;
          (rtf.*add)(on);
        }
      };
      toggle(bold, TFontStyles::fsBold, &TRTFEngine::AddBold);
      toggle(strike, TFontStyles::fsStrikeOut, &TRTFEngine::AddStrikeOut);
      toggle(italic, TFontStyles::fsItalic, &TRTFEngine::AddItalic);
      toggle(underline, TFontStyles::fsUnderline, &TRTFEngine::AddUnderLine);
      if (t->TextColor != textColor) {
        textColor = t->TextColor;
        rtf.AddForeColor(textColor);
      }
      if (t->Color != background) {
        background = t->Color == 0 ? 0xFFFFFFFFu : t->Color;
        rtf.AddBackGroundColor(background);
      }
      if (linkOpen) linkText += t->Text;
      else rtf.AddText(t->Text);
    }
    if (Is<TBulletEnd>(e) && inList) {
      rtf.EndBullet();
      inList = false;
      listEnded = !breakDeferred;
      breakDeferred = false;
    }
    if (auto* b = dynamic_cast<TBulletElement*>(e)) {
      if (b->TextColor != textColor) {
        rtf.AddForeColor(FontColor);
        textColor = FontColor;
      }
      if (b->TextColor != background) {
        background = Color;
        rtf.AddBackGroundColor(background);
      }
      // The editor's own glyphs are the symbol font's; any other label,
      // a glyph read from another program's file among them, is written
      // as its text. A glyph item draws its glyph: the text an item kept
      // from a numbering it had ("3.") is not its label.
      static const char16_t* const kGlyphs[] = {u"'BA", u"'B7", u"'AD", u"'7E", u"'2A"};
      const bool shapeKept = std::none_of(b->Bullet.begin(), b->Bullet.end(), [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
      });
      const bool glyph = b->Type <= TBulletType::btStar && (b->Bullet.empty() || !shapeKept);
      const UString label = glyph || b->Type > TBulletType::btStar ? BulletLabelText(*b) : UString(b->Bullet);
      const UString labelFont = b->BulletFont.empty() ? UString(b->Font.Family) : UString(b->BulletFont);
      rtf.AddListItem(label, glyph ? kGlyphs[static_cast<int>(b->Type)] : u"", levels[k], labelFont, b->TextColor);
      inList = true;
    }
  }
  closeLink();
  return rtf.GetText();
}

}  // namespace richedit

#include "richedit/RTFReader.h"

namespace richedit {

namespace {

TBulletType BulletTypeOfGlyph(UStringView text) {
  if (text.empty()) return TBulletType::btCircle;
  char16_t c = text[0];
  if (c >= u'0' && c <= u'9') return TBulletType::btNumber;
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return TBulletType::btChar;
  return TBulletType::btCircle;
}

// The kind of an imported item marker. A number or letter the editor would
// draw differently at this position ("3." as the 14th item of a list that
// mixes levels, "a)", "(IV)") keeps the text the other program wrote.
TBulletType ImportedBulletType(UStringView label, int32_t index) {
  const TBulletType type = BulletTypeOfGlyph(label);
  if (type == TBulletType::btNumber) {
    if (label == plat::IntToStr(index + 1) + u".") return type;
    return TBulletType::btCustom;
  }
  if (type == TBulletType::btChar) {
    if (label.size() == 1 && label[0] == u'a' + index) return type;
    return TBulletType::btCustom;
  }
  // The marks of nested levels keep their shape: a small square is the
  // editor's square, a white bullet a label of its own.
  if (label == u"\u25AA" || label == u"\u25A0") return TBulletType::btSquare;
  if (label == u"\u25E6" || label == u"\u25CB") return TBulletType::btCustom;
  return label.size() > 1 ? TBulletType::btCustom : type;
}

// Items are indented one step per nesting level.
int32_t ItemIndent(int32_t level) { return 24 * (1 + std::clamp(level, 0, 8)); }

}  // namespace

void TDvxRichEditorBase::InsertAsRTF(UStringView rtfText) {
  // However the import ends (nothing to import, refused, failed), the editor
  // collects with stDefault afterwards and has no pending typing attributes.
  struct ResetOnExit {
    TDvxRichEditorBase& ed;
    ~ResetOnExit() {
      ed.TypingAttributesChanged = false;
      ed.SelectionType = TSelectionType::stDefault;
    }
  } reset{*this};
  const std::string bytes = plat::ToAnsi(rtfText);
  TDvxRTFDocument doc;
  doc.Parse(bytes);
  if (doc.ElementTable.empty()) return;

  // The runs are replayed into a scratch editor that always works at its end,
  // and the result is then put at this editor's caret in one piece, in order.
  TDvxRichEditorBase scratch;
  PrepareScratch(scratch);
  // Every formatting call of the replay would otherwise take a step of the
  // whole document read so far: the import is one step here, below.
  scratch.KeepNoUndo();
  scratch.URLAuto = URLAuto;
  scratch.SelectionType = TSelectionType::stSingle;
  scratch.LastRTFColor = Color;
  const plat::TAlphaColor savedColor = Color;

  TFontStyles styles = TFontStyles::None;
  UString fontName;
  plat::TAlphaColor textColor = 0xFF000000u, background = 0;
  int32_t size = -1;
  TDvxRTFBaseLine baseline = TDvxRTFBaseLine::bNormal;
  TAlignment alignment = TAlignment::taLeftJustify;
  int32_t bullets = 0;
  int32_t itemIndent = 24;  // of the list item being read

  for (const TDvxRTFElement& run : doc.ElementTable) {
    if (run.Tab) {
      scratch.InsertTab();
      scratch.SetCaret(TCaretPos::cpEndDoc);
      continue;
    }
    if (run.BulletType == TDvxRTFBulletType::rbtStart) {
      TREElement* st = scratch.AddElementOfClass(TBulletStart());
      static_cast<TBulletStart*>(st)->StartIndent = 0;
      st->Indent = 24;
      bullets = 0;
      scratch.SetCaret(TCaretPos::cpEndDoc);
      continue;
    }
    if (run.BulletType == TDvxRTFBulletType::rbtEnd) {
      scratch.AddElementOfClass(TBulletEnd());
      bullets = 0;
      scratch.SetCaret(TCaretPos::cpEndDoc);
      continue;
    }
    if (run.BulletType == TDvxRTFBulletType::rbtItem) {
      if (TREElement* last = scratch.LastElement(); Is<TTextElement>(last)) {
        const int32_t indent = last->Indent;
        if (TREElement* br = scratch.BreakParagraph()) br->Indent = indent;
      }
      auto b = std::make_unique<TBulletElement>();
      b->BulletFont = run.FontName;
      b->Index = bullets;
      const UString glyph = plat::Trim(run.Text);
      b->Type = ImportedBulletType(glyph, bullets);
      b->Alignment = run.Alignment;
      b->Indent = ItemIndent(run.ListLevel);
      itemIndent = b->Indent;
      b->TextColor = scratch.FontColor;
      b->Bullet = glyph;
      b->Font = scratch.Font;
      if (run.FontSize >= 1) b->Font.Size = static_cast<float>(run.FontSize);
      scratch.AppendElement(std::move(b));
      ++bullets;
      scratch.SetCaret(TCaretPos::cpEndDoc);
      continue;
    }
    if (run.Bitmap) {
      TREElement* prev = scratch.LastElement();
      auto* pic = static_cast<TPictureElement*>(scratch.AddImage(*run.Bitmap));
      if (!pic) continue;
      if (run.PicWidth != -1) pic->SetPictureWidth(run.PicWidth);
      if (run.PicHeight != -1) pic->SetPictureHeight(run.PicHeight);
      if (prev) pic->Alignment = prev->Alignment;
      scratch.SetCaret(pic, 1);
      scratch.CaretToSelection();
      continue;
    }
    auto toggle = [&](TFontStyles flag, void (TDvxRichEditorBase::*set)(bool)) {
      const bool on = HasStyle(run.FontStyle, flag);
      if (on != HasStyle(styles, flag)) {
        styles = WithStyle(styles, flag, on);
        (scratch.*set)(on);
      }
    };
    toggle(TFontStyles::fsBold, &TDvxRichEditorBase::SetSelectionBold);
    toggle(TFontStyles::fsItalic, &TDvxRichEditorBase::SetSelectionItalic);
    toggle(TFontStyles::fsUnderline, &TDvxRichEditorBase::SetSelectionUnderline);
    toggle(TFontStyles::fsStrikeOut, &TDvxRichEditorBase::SetSelectionStrikeOut);
    if (run.BaseLine != baseline) {
      baseline = run.BaseLine;
      if (baseline == TDvxRTFBaseLine::bNormal) {
        scratch.SetSelectionSubscript(false);
        scratch.SetSelectionSuperscript(false);
      } else if (baseline == TDvxRTFBaseLine::bSubScript) {
        scratch.SetSelectionSubscript(true);
      } else {
        scratch.SetSelectionSuperscript(true);
      }
    }
    if (run.FontSize != size) {
      size = run.FontSize;
      scratch.SetSelectionFontSize(size);
    }
    if (run.Color != textColor) {
      textColor = run.Color;
      scratch.SetSelectionColor(textColor);
    }
    if (run.BkColor != background) {
      background = run.BkColor;
      scratch.SetSelectionBkColor(background != 0 ? background : savedColor);
    }
    if (run.FontName != fontName) {
      fontName = run.FontName;
      scratch.SetSelectionFontName(fontName);
    }
    if (run.Alignment != alignment) {
      alignment = run.Alignment;
      scratch.SetSelectionAttribute(alignment);
    }
    if (!run.Text.empty()) {
      if (run.Text != u"\r") {
        if (TREElement* t = scratch.InsertText(run.Text)) {
          if (!run.URL.empty()) t->SetURL(run.URL);
          if (run.Indent != 0) t->Indent = TRTFEngine::TwipsToPixels(run.Indent);
          if (bullets > 0) t->Indent = itemIndent;
        }
      } else if (TREElement* prev = scratch.LastElement(); Is<TBulletElement>(prev)) {
        // A line break right after an item's label (the item's text on the
        // line below it): Enter on an empty item would end the list instead.
        auto br = std::make_unique<TLineBreakElement>();
        br->Font = prev->Font;
        br->Alignment = prev->Alignment;
        br->Indent = itemIndent;
        scratch.AppendElement(std::move(br));
        scratch.SetCaret(TCaretPos::cpEndDoc);
      } else {
        if (TREElement* br = scratch.BreakParagraph()) {
          if (prev) br->Alignment = prev->Alignment;
          if (bullets > 0) br->Indent = itemIndent;
        }
      }
    }
    scratch.SetCaret(TCaretPos::cpEndDoc);
  }

  // The lists read are numbered and measured as the editor's own are, so
  // that their labels have the room they need. A list's marks stand on the
  // lines of what follows them and take its alignment: a line takes the
  // alignment of its first element.
  for (int32_t i = scratch.ElementCount() - 1; i >= 0; --i) {
    TREElement* e = scratch.ElementAt(i);
    TREElement* next = scratch.ElementAt(i + 1);
    if (next && (Is<TBulletStart>(e) || Is<TBulletEnd>(e) || (Is<TBulletElement>(e) && !IsLineBreak(next))))
      e->Alignment = next->Alignment;
  }
  for (int32_t i = 0; i < scratch.ElementCount(); ++i)
    if (Is<TBulletStart>(scratch.ElementAt(i))) scratch.UpdateBulletList(scratch.ElementAt(i));

  plat::TMemoryStream m;
  scratch.SaveToStream(m);
  m.SetPosition(0);
  if (!CanModify()) return;
  PushUndo();
  if (HasSelection()) DeleteSelection();
  ReadMemoState(m);
  InsertFromStream(m, 1.0);
}

}  // namespace richedit
