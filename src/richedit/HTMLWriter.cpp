// The HTML writer: the element list as upper-case HTML. Tags open and close
// by comparing each element with the running state of the ones before it;
// the inline ones are kept on a stack, so that every element closes inside
// the one it opened in.
#include <array>
#include <filesystem>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Base64.h"
#include "platform/rtl/Math.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/HTMLText.h"
#include "richedit/LineStarts.h"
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

  int32_t indent = 0;
  TAlignment alignment = TAlignment::taLeftJustify;
  bool paragraphOpen = false;
  // The inline elements open around the text, the outermost first, each
  // with the tag that opened it (which tells it from another of its kind)
  // and its end tag. A run's FONT is always its own.
  struct TInline {
    UString open;
    const char16_t* close;
  };
  std::vector<TInline> inlines;
  auto closeInlines = [&](size_t keep) {
    while (inlines.size() > keep) {
      out += inlines.back().close;
      inlines.pop_back();
    }
  };
  // Opens what wanted asks for, first closing what differs from it.
  auto openInlines = [&](std::vector<TInline> wanted) {
    size_t same = 0;
    while (same < inlines.size() && same < wanted.size() && inlines[same].open == wanted[same].open &&
           inlines[same].close != std::u16string_view(u"</FONT>"))
      ++same;
    closeInlines(same);
    for (size_t i = same; i < wanted.size(); ++i) {
      out += wanted[i].open;
      inlines.push_back(std::move(wanted[i]));
    }
  };
  auto linkTag = [](const UString& link) {
    // The target as it stands: the attribute's quotes hold blanks, and
    // what else the page needs is a reference.
    return u"<A href=\"" + EscapeHTMLAttribute(link) + u"\">";
  };
  auto closeParagraph = [&] {
    if (paragraphOpen) out += u"</P>";
    paragraphOpen = false;
    alignment = TAlignment::taLeftJustify;
  };
  // The lists open around the current item, the outermost first: one per
  // nesting level, each with the numbering of its first item.
  struct TOpenList {
    bool ordered = false, itemOpen = false;
    TListLabel label;
    int32_t last = 0;  // the number of the list's last item
  };
  std::vector<TOpenList> lists;
  auto closeList = [&] {
    closeParagraph();
    if (lists.back().itemOpen) out += u"</LI>";
    out += lists.back().ordered ? u"</OL>" : u"</UL>";
    lists.pop_back();
  };
  const std::vector<int32_t> levels = ListItemLevels(elements);
  // Bold, italic, underline, strike-out, in writing order.
  static constexpr std::array<TFontStyles, 4> kStyles = {TFontStyles::fsBold, TFontStyles::fsItalic,
                                                         TFontStyles::fsUnderline, TFontStyles::fsStrikeOut};
  static constexpr std::array<const char16_t*, 4> kOpen = {u"<B>", u"<I>", u"<U>", u"<STRIKE>"};
  static constexpr std::array<const char16_t*, 4> kClose = {u"</B>", u"</I>", u"</U>", u"</STRIKE>"};
  int32_t counter = 0;

  UString folder(imgPath);
  if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += u'/';
  const bool fileAddress = !imgPath.empty() && imgPath != u".\\" && imgPath != u"./";

  // A line the editor starts without a line break ends the line before:
  // the content that comes next gets a <BR> unless a block of its own
  // (a paragraph, a list, an item) already starts it.
  TImpliedBreaks lines;
  bool pendingBreak = false;
  size_t contentEnd = 0;  // where the last content written ends
  auto breakIfPending = [&] {
    if (!pendingBreak) return;
    pendingBreak = false;
    const UStringView since = UStringView(out).substr(contentEnd);
    for (const char16_t* block : {u"<BR>", u"<P", u"</P>", u"<LI", u"</LI>", u"<UL", u"</UL>", u"<OL", u"</OL>",
                                  u"<DIV", u"</DIV>"})
      if (since.find(block) != UStringView::npos) return;
    out += u"<BR>";
  };

  for (size_t k = 0; k < elements.size(); ++k) {
    TREElement* e = elements[k];
    TREElement* next = k + 1 < elements.size() ? elements[k + 1] : nullptr;
    auto* t = dynamic_cast<TTextElement*>(e);
    if (lines.Before(e) != TImpliedBreak::None && contentEnd > 0) pendingBreak = true;
    // A tab stays inside the text around it (in its link); any other
    // element that is not text ends the inline elements.
    if (!t) {
      const bool inLink = !inlines.empty() && inlines[0].close == std::u16string_view(u"</A>");
      const UString openLink = inLink ? inlines[0].open : UString();
      if (!Is<TTabElement>(e) || openLink != (e->URL().empty() ? UString() : linkTag(e->URL()))) closeInlines(0);
    }
    // The end of a list ends the line of its last item: a break just before
    // it, or just after it when the item has none of its own, is not
    // written again.
    const bool endsItem = k > 0 && Is<TBulletEnd>(elements[k - 1]) && !(k > 1 && IsLineBreak(elements[k - 2]));
    // A paragraph of another alignment is a block of its own: no <BR>
    // before it (the line break's own alignment is not the paragraph's).
    if (Is<TLineBreakElement>(e) && next && !Is<TBulletElement>(next) && !Is<TBulletEnd>(next) && !endsItem &&
        next->Alignment == alignment)
      out += u"<BR>";
    if (Is<TBulletEnd>(e))
      while (!lists.empty()) closeList();
    // Inside a list the nesting of the lists indents the items; a list
    // start that its first item follows writes no block of its own (the
    // item's indent places the line, and its block would hold nothing).
    const bool startBeforeItem = Is<TBulletStart>(e) && Is<TBulletElement>(next);
    if (e->Indent != indent && lists.empty() && !startBeforeItem) {
      closeInlines(0);
      closeParagraph();
      if (indent > 0) out += u"</DIV>";
      indent = e->Indent;
      if (indent > 0) out += u"<DIV style=\"margin-left: " + Num(indent) + u"px\">";
    }
    if (e->Alignment != alignment && !Is<TBulletElement>(e)) {
      closeInlines(0);
      closeParagraph();
      alignment = e->Alignment;
      paragraphOpen = alignment != TAlignment::taLeftJustify;
      if (alignment == TAlignment::taCenter) out += u"<P align=\"center\">";
      else if (alignment == TAlignment::taRightJustify) out += u"<P align=\"right\">";
    }
    if (auto* p = dynamic_cast<TPictureElement*>(e); p && !p->URL().empty()) openInlines({{linkTag(p->URL()), u"</A>"}});
    if (t) {
      std::vector<TInline> wanted;
      if (!t->URL().empty()) wanted.push_back({linkTag(t->URL()), u"</A>"});
      if (t->Color != 0 && (t->Color & 0xFFFFFFu) != (Color & 0xFFFFFFu))
        wanted.push_back({u"<SPAN style=\"background-color:" + Hex6(t->Color) + u";display:inline-block\">", u"</SPAN>"});
      for (size_t s = 0; s < kStyles.size(); ++s)
        if (HasStyle(t->Font.Style, kStyles[s])) wanted.push_back({kOpen[s], kClose[s]});
      if (t->Baseline == TTextBaseLine::tbSuperScript) wanted.push_back({u"<SUP>", u"</SUP>"});
      if (t->Baseline == TTextBaseLine::tbSubscript) wanted.push_back({u"<SUB>", u"</SUB>"});
      // Every run writes its colour; the family and size where they differ
      // from the default font's.
      UString attributes;
      if (t->Font.Family != Font.Family) {
        attributes += u"face=\"" + EscapeHTMLAttribute(t->Font.Family) + u"\" style=\"font-size:" +
                      Num(WrittenSize(t->Font)) + u"pt\"";
      } else if (WrittenSize(t->Font) != WrittenSize(Font)) {
        attributes += u"style=\"font-size:" + Num(WrittenSize(t->Font)) + u"pt\"";
      }
      if (!attributes.empty()) attributes += u' ';
      attributes += u"color=\"" + Hex6(t->TextColor) + u"\"";
      wanted.push_back({u"<FONT " + attributes + u">", u"</FONT>"});
      breakIfPending();
      openInlines(std::move(wanted));
      out += EscapeHTMLText(t->Text, SpaceAsNbsp);
      contentEnd = out.size();
    }
    // A tab stays a tab character: dropped, it would join the words around it.
    if (Is<TTabElement>(e)) {
      breakIfPending();
      out += u'\t';
      contentEnd = out.size();
    }
    if (auto* p = dynamic_cast<TPictureElement*>(e)) {
      breakIfPending();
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
      contentEnd = out.size();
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
      closeParagraph();
      while (lists.size() > level + 1) closeList();
      if (lists.size() == level + 1 &&
          (lists.back().ordered != ordered || (ordered && lists.back().label.Numbering != label.Numbering)))
        closeList();
      if (lists.size() == level + 1 && lists.back().itemOpen) out += u"</LI>";
      const bool counting = lists.size() == level + 1;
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
      // An item whose number is not the one the list counts to says its own.
      const UString value = ordered && counting && label.Value != lists.back().last + 1
                                ? u" value=\"" + Num(label.Value) + u"\""
                                : UString();
      lists.back().last = label.Value;
      out += b->Type == TBulletType::btSquare ? u"<LI style=\"list-style-type:square\"" + value + u">"
                                              : u"<LI" + value + u">";
      lists.back().itemOpen = true;
    }
  }
  closeInlines(0);
  while (!lists.empty()) closeList();
  closeParagraph();
  if (indent > 0) out += u"</DIV>";
  if (framed) out += u"</BODY></HTML>";
  return out;
}

}  // namespace richedit
