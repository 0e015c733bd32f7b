// The HTML writer: the element list as upper-case tag soup. Tags open and
// close by comparing each element with the running state of the ones before
// it, so nesting is not always proper; the HTML reader reads it back.
#include <array>
#include <filesystem>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Base64.h"
#include "platform/rtl/Math.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/HTMLText.h"
#include "richedit/ListLabels.h"
#include "richedit/MarkupText.h"

namespace richedit {

namespace {

// The default font's size as the framing and the FONT styles write it.
int32_t WrittenSize(const TFont& f) {
  const auto size = static_cast<int32_t>(plat::Round(f.Size));
  return size;
}

}  // namespace

UString TDvxRichEditorBase::ContentAsHTML(UStringView imgPath, UStringView imagePrefix) {
  return BuildHTML(false, true, imgPath, imagePrefix);
}

UString TDvxRichEditorBase::ContentAsPlainHTML(UStringView imgPath, UStringView imagePrefix) {
  return BuildHTML(false, false, imgPath, imagePrefix);
}

UString TDvxRichEditorBase::SelectionAsHTML() { return BuildHTML(true, true, u"", u""); }

UString TDvxRichEditorBase::BuildHTML(bool selectionOnly, bool framed, UStringView imgPath, UStringView imagePrefix) {
  TidyElements();
  HTMLImageList.clear();
  std::vector<TREElement*> elements;
  if (selectionOnly) elements = CollectSelectionElements();
  else
    for (auto& e : context_.Content) elements.push_back(e.get());

  UString out;
  if (framed) {
    int32_t size = WrittenSize(Font);
    if (size == 0) size = 8;
    out += u"<HTML><BODY style='font-family:\"" + EscapeHTMLAttribute(Font.Family) + u"\";font-style:" +
           (HasStyle(Font.Style, TFontStyles::fsItalic) ? u"italic" : u"normal") + u";font-weight:" +
           (HasStyle(Font.Style, TFontStyles::fsBold) ? u"bold" : u"normal") + u";font-size:" + Num(size) + u"pt'>";
  }

  UString link;
  int32_t indent = 0;
  TAlignment alignment = TAlignment::taLeftJustify;
  bool paragraphOpen = false, linkOpen = false;
  // The lists open around the current item, the outermost first: one per
  // nesting level, each with the numbering of its first item.
  struct TOpenList {
    bool ordered = false, itemOpen = false;
    TListLabel label;
  };
  std::vector<TOpenList> lists;
  auto closeList = [&] {
    if (lists.back().itemOpen) out += u"</LI>";
    out += lists.back().ordered ? u"</OL>" : u"</UL>";
    lists.pop_back();
  };
  const std::vector<int32_t> levels = ListItemLevels(elements);
  // Bold, italic, underline, strike-out, in writing order.
  std::array<bool, 4> styleOpen{};
  static constexpr std::array<TFontStyles, 4> kStyles = {TFontStyles::fsBold, TFontStyles::fsItalic,
                                                         TFontStyles::fsUnderline, TFontStyles::fsStrikeOut};
  static constexpr std::array<const char16_t*, 4> kOpen = {u"<B>", u"<I>", u"<U>", u"<STRIKE>"};
  static constexpr std::array<const char16_t*, 4> kClose = {u"</B>", u"</I>", u"</U>", u"</STRIKE>"};
  bool supOpen = false, subOpen = false, fontOpen = false, spanOpen = false;
  plat::TAlphaColor background = Color;
  int32_t counter = 0;

  UString folder(imgPath);
  if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += u'/';
  const bool fileAddress = !imgPath.empty() && imgPath != u".\\" && imgPath != u"./";

  for (size_t k = 0; k < elements.size(); ++k) {
    TREElement* e = elements[k];
    TREElement* next = k + 1 < elements.size() ? elements[k + 1] : nullptr;
    if (Is<TLineBreakElement>(e) && next && !Is<TBulletElement>(next) && next->Alignment == e->Alignment)
      out += u"<BR>";
    if (e->URL() != link) {
      if (linkOpen) out += u"</A>";
      link = e->URL();
      linkOpen = !link.empty();
      if (linkOpen) {
        UString url;
        for (char16_t c : link) url += c == u' ' ? UString(u"%20") : UString(1, c);
        out += u"<A href=\"" + EscapeHTMLAttribute(url) + u"\">";
      }
    }
    if (Is<TBulletEnd>(e))
      while (!lists.empty()) closeList();
    // Inside a list the nesting of the lists indents the items.
    if (e->Indent != indent && lists.empty()) {
      if (indent > 0) out += u"</DIV>";
      indent = e->Indent;
      if (indent > 0) out += u"<DIV style=\"margin-left: " + Num(indent) + u"px\">";
    }
    if (e->Alignment != alignment) {
      if (paragraphOpen) out += u"</P>";
      alignment = e->Alignment;
      paragraphOpen = alignment != TAlignment::taLeftJustify;
      if (alignment == TAlignment::taCenter) out += u"<P align=\"center\">";
      else if (alignment == TAlignment::taRightJustify) out += u"<P align=\"right\">";
    }
    if (auto* t = dynamic_cast<TTextElement*>(e)) {
      UString closing, opening;
      bool closeSpan = false;
      if (t->Color != background && (t->Color != 0 || spanOpen)) {
        closeSpan = spanOpen;
        spanOpen = false;
        background = t->Color;
        if (background != 0 && (background & 0xFFFFFFu) != (Color & 0xFFFFFFu)) {
          opening += u"<SPAN style=\"background-color:" + Hex6(background) + u";display:inline-block\">";
          spanOpen = true;
        }
      }
      std::array<bool, 4> openedNow{};
      for (size_t s = 0; s < kStyles.size(); ++s) {
        if (HasStyle(t->Font.Style, kStyles[s]) && !styleOpen[s]) {
          opening += kOpen[s];
          styleOpen[s] = openedNow[s] = true;
        }
      }
      UString scriptClose;
      if (t->Baseline == TTextBaseLine::tbSuperScript) {
        if (!supOpen) opening += u"<SUP>";
        supOpen = true;
      } else if (supOpen) {
        scriptClose += u"</SUP>";
        supOpen = false;
      }
      if (t->Baseline == TTextBaseLine::tbSubscript) {
        if (!subOpen) opening += u"<SUB>";
        subOpen = true;
      } else if (subOpen) {
        scriptClose += u"</SUB>";
        subOpen = false;
      }
      // Every run writes its colour, so an open FONT tag always closes here
      // and the family and size compare with the default font's again.
      closing += scriptClose;
      if (fontOpen) closing += u"</FONT>";
      for (size_t s = 0; s < kStyles.size(); ++s) {
        if (styleOpen[s] && !openedNow[s] && !HasStyle(t->Font.Style, kStyles[s])) {
          closing += kClose[s];
          styleOpen[s] = false;
        }
      }
      if (closeSpan) closing += u"</SPAN>";
      UString attributes;
      if (t->Font.Family != Font.Family) {
        attributes += u"face=\"" + EscapeHTMLAttribute(t->Font.Family) + u"\" style=\"font-size:" +
                      Num(WrittenSize(t->Font)) + u"pt\"";
      } else if (WrittenSize(t->Font) != WrittenSize(Font)) {
        attributes += u"style=\"font-size:" + Num(WrittenSize(t->Font)) + u"pt\"";
      }
      if (!attributes.empty()) attributes += u' ';
      attributes += u"color=\"" + Hex6(t->TextColor) + u"\"";
      opening += u"<FONT " + attributes + u">";
      fontOpen = true;
      out += closing;
      out += opening;
      out += EscapeHTMLText(t->Text, SpaceAsNbsp);
    }
    // A tab stays a tab character: dropped, it would join the words around it.
    if (Is<TTabElement>(e)) out += u'\t';
    if (auto* p = dynamic_cast<TPictureElement*>(e)) {
      const UString size =
          u" width=\"" + Num(p->PictureWidth()) + u"\" height=\"" + Num(p->PictureHeight()) + u"\" ";
      const UString name = UString(imagePrefix) + u"image" + Num(counter) + u".PNG";
      switch (HTMLImages) {
        case THTMLImageGeneration::igFile: {
          const UString path = folder + name;
          p->Picture().SaveToFile(std::filesystem::path(plat::ToUtf8(path)));
          out += u"<IMG src=\"" + UString(fileAddress ? u"file://" : u"") + EscapeHTMLAttribute(path) + u"\"" +
                 size + u">";
          break;
        }
        case THTMLImageGeneration::igInline: {
          const plat::TBytes png = p->Picture().SaveToBytes(plat::TImageFormat::Png);
          out += u"<IMG src=\"data:image/png;base64," + plat::FromAscii(plat::EncodeBase64(png)) + u"\"" + size +
                 u">";
          break;
        }
        case THTMLImageGeneration::igID:
          out += u"<IMG src=\"cid:image" + Num(counter) + u"\">";
          HTMLImageList.push_back(p->PictureData());
          break;
        case THTMLImageGeneration::igNone:
          break;
        case THTMLImageGeneration::igReference:
          out += u"<IMG src=\"" + EscapeHTMLAttribute(name) + u"\"" + size + u">";
          break;
      }
      ++counter;
    }
    if (auto* b = dynamic_cast<TBulletElement*>(e)) {
      // Numbers, letters and roman numerals make an ordered list of that
      // type starting at the first item's value; every other label a
      // bullet list.
      const auto level = static_cast<size_t>(std::max(levels[k], 0));
      const UString text = b->Type <= TBulletType::btStar ? UString(u"\u2022") : BulletLabelText(*b);
      const bool roman = lists.size() > level && (lists[level].label.Numbering == TLabelNumbering::LowerRoman ||
                                                   lists[level].label.Numbering == TLabelNumbering::UpperRoman);
      TListLabel label = lists.size() > level ? ParseListLabel(text, roman) : ParseFirstListLabel(text);
      const bool ordered = label.Numbering != TLabelNumbering::Bullet && label.Numbering != TLabelNumbering::Text;
      while (lists.size() > level + 1) closeList();
      if (lists.size() == level + 1 &&
          (lists.back().ordered != ordered || (ordered && lists.back().label.Numbering != label.Numbering)))
        closeList();
      if (lists.size() == level + 1 && lists.back().itemOpen) out += u"</LI>";
      while (lists.size() < level + 1) {
        if (!ordered) {
          out += u"<UL>";
        } else {
          out += u"<OL";
          switch (label.Numbering) {
            case TLabelNumbering::LowerLetter: out += u" type=\"a\""; break;
            case TLabelNumbering::UpperLetter: out += u" type=\"A\""; break;
            case TLabelNumbering::LowerRoman: out += u" type=\"i\""; break;
            case TLabelNumbering::UpperRoman: out += u" type=\"I\""; break;
            default: break;
          }
          if (label.Value != 1) out += u" start=\"" + Num(label.Value) + u"\"";
          out += u">";
        }
        lists.push_back({ordered, false, label});
      }
      out += b->Type == TBulletType::btSquare ? u"<LI style=\"list-style-type:square\">" : u"<LI>";
      lists.back().itemOpen = true;
    }
  }
  if (linkOpen) out += u"</A>";
  if (fontOpen) out += u"</FONT>";
  if (spanOpen) out += u"</SPAN>";
  for (size_t s = 0; s < kStyles.size(); ++s)
    if (styleOpen[s]) out += kClose[s];
  if (subOpen) out += u"</SUB>";
  if (supOpen) out += u"</SUP>";
  if (framed) out += u"</BODY></HTML>";
  return out;
}

}  // namespace richedit
