/*
 * Builds one string of the PDF library's HTML-like markup from the editor's element list and has
 * the library draw it. DocumentAsPDFMarkup walks the elements once. It writes font-wrapped text,
 * tab stops, bullets, rules and breaks, plus picture tags named by number. It adds a break where
 * the editor starts a new line or where the alignment changes. The component links to an editor
 * through free notification and checks at export time that the export object is that editor. It
 * then draws the markup into the margin box, with a bitmap container holding the pictures for that
 * call only.
 */
#include "richedit/RichEditorPDFIO.h"

#include <algorithm>
#include <optional>

#include "pdf/BitmapContainer.h"
#include "pdf/PDFLib.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"
#include "richedit/LineStarts.h"
#include "richedit/ListLabels.h"
#include "richedit/MarkupText.h"

namespace richedit {

namespace {

UString Quoted(UStringView name, UStringView value) { return u" " + UString(name) + u"=\"" + UString(value) + u"\""; }

// Zero and 0xFFFFFFFF both count as no colour, so neither writes a colour attribute.
bool PaintedColor(plat::TAlphaColor c) { return c != 0 && c != 0xFFFFFFFFu; }

UString AlignmentPiece(TAlignment a) {
  switch (a) {
    case TAlignment::taRightJustify: return u" align=\"right\"";
    case TAlignment::taCenter: return u" align=\"center\"";
    case TAlignment::taLeftJustify: break;
  }
  return u" align=\"left\"";
}

int32_t RoundedSize(const TREElement& e) { return static_cast<int32_t>(plat::Round(e.Font.Size)); }

// A soft hyphen shows only where a line breaks at it, and the PDF library
// breaks lines at spaces only: the text goes without them, escaped.
UString ShownTextMarkup(UStringView text) {
  // Without a soft hyphen the text is escaped directly, with no copy.
  if (text.find(u'\u00AD') == UStringView::npos) return EscapePDFMarkupText(text);
  UString shown(text);
  std::erase(shown, u'\u00AD');
  return EscapePDFMarkupText(shown);
}

// Nests the content from the inside out: link, then b, i, u, s, sub, sup, and last one font tag
// with indent, alignment, face, size and colours. Example: bold underlined "A&B" at size 11.6,
// with no face and no painted colours, gives <font indent="0" align="left"
// size="12"><u><b>A&amp;B</b></u></font>.
UString TextMarkup(const TREElement& e) {
  UString content = ShownTextMarkup(e.Text);
  if (!e.URL().empty()) content = u"<a href=\"" + EscapePDFMarkupURL(e.URL()) + u"\">" + content + u"</a>";
  auto wrap = [&content](bool on, UStringView tag) {
    if (on) content = u"<" + UString(tag) + u">" + content + u"</" + UString(tag) + u">";
  };
  wrap(HasStyle(e.Font.Style, TFontStyles::fsBold), u"b");
  wrap(HasStyle(e.Font.Style, TFontStyles::fsItalic), u"i");
  wrap(HasStyle(e.Font.Style, TFontStyles::fsUnderline), u"u");
  wrap(HasStyle(e.Font.Style, TFontStyles::fsStrikeOut), u"s");
  wrap(e.Baseline == TTextBaseLine::tbSubscript, u"sub");
  wrap(e.Baseline == TTextBaseLine::tbSuperScript, u"sup");
  UString font = u"<font indent=\"" + Num(e.Indent) + u"\"" + AlignmentPiece(e.Alignment);
  if (!e.Font.Family.empty()) font += Quoted(u"face", e.Font.Family);
  // A size that rounds to zero or less writes no size attribute.
  if (RoundedSize(e) > 0) font += Quoted(u"size", Num(RoundedSize(e)));
  if (PaintedColor(e.TextColor)) font += Quoted(u"color", Hex6(e.TextColor));
  if (PaintedColor(e.Color)) font += Quoted(u"bgcolor", Hex6(e.Color));
  return font + u">" + content + u"</font>";
}

UString BulletMarkup(const TBulletElement& b) {
  UString out = u"<font bullet=\"\" indent=\"" + Num(b.Indent) + u"\"" + AlignmentPiece(b.Alignment);
  if (RoundedSize(b) > 0) out += Quoted(u"size", Num(RoundedSize(b)));
  if (b.TextColor != 0) out += Quoted(u"color", Hex6(b.TextColor));
  if (PaintedColor(b.Color)) out += Quoted(u"bgcolor", Hex6(b.Color));
  // The label gets a trailing space so it stays apart from the item's text.
  return out + u">" + EscapePDFMarkupText(BulletLabelText(b) + u" ") + u"</font>";
}

}  // namespace

UString EscapePDFMarkupText(UStringView text) {
  UString out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

UString EscapePDFMarkupURL(UStringView url) {
  UString out;
  out.reserve(url.size());
  for (char16_t c : url) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'"': out += u"%22"; break;
      case u'<': out += u"%3C"; break;
      case u'>': out += u"%3E"; break;
      case u' ': out += u"%20"; break;
      default: out += c;
    }
  }
  return out;
}

UString DocumentAsPDFMarkup(const TDvxRichEditorBase& editor, bool exportImages, pdf::TDvxBitmapContainer* container,
                            int32_t* pictureCount) {
  UString markup;
  int32_t pictures = 0;
  // As in the editor, a line takes the alignment of its first element and a
  // text of another alignment starts a new line (else the library would draw
  // the two over each other).
  std::optional<TAlignment> lineAlignment;
  // Tab stops at the editor's tab width, in points.
  const UString tab = u"<tab stop=\"" + Num(std::max<int64_t>(1, plat::Round(editor.TabSize * 0.75))) + u"\">";
  // So does every other line the editor starts without a line break.
  TImpliedBreaks lines;
  bool pendingBreak = false;
  for (const auto& owned : editor.Elements()) {
    const TREElement* e = owned.get();
    // An implied break is kept across elements that write nothing, such as pictures that are not
    // exported. It is written once, before the next element that writes markup.
    pendingBreak = pendingBreak || lines.Before(e) != TImpliedBreak::None;
    // ... before the next element that writes markup.
    const bool written = IsLineBreak(e) || Is<TTextElement>(e) || Is<TTabElement>(e) ||
                         Is<TBulletElement>(e) || (exportImages && Is<TPictureElement>(e));
    if (pendingBreak && written) {
      markup += u"<br/>";
      lineAlignment.reset();
      pendingBreak = false;
    }
    if (Is<TLineElement>(e)) {
      markup += PaintedColor(e->Color) ? u"<hr color=\"" + Hex6(e->Color) + u"\">" : UString(u"<hr>");
      lineAlignment.reset();
    } else if (Is<TLineBreakElement>(e)) {
      markup += u"<br/>";
      lineAlignment.reset();
    } else if (Is<TTextElement>(e)) {
      // A text element whose alignment differs from the line's first one starts a new line. Tabs,
      // pictures and bullets only set the alignment when the line has none yet.
      if (lineAlignment && *lineAlignment != e->Alignment) markup += u"<br/>";
      lineAlignment = e->Alignment;
      markup += TextMarkup(*e);
    } else if (Is<TTabElement>(e)) {
      if (!lineAlignment) lineAlignment = e->Alignment;
      markup += tab;
    } else if (auto* picture = dynamic_cast<const TPictureElement*>(e)) {
      // Skipped pictures take no number, so the names stay consecutive among exported pictures.
      if (!exportImages) continue;
      if (!lineAlignment) lineAlignment = e->Alignment;
      const UString name = Num(pictures++);
      markup += u"<img src=\"" + name + u"\" width=\"" + Num(picture->PictureWidth()) + u"\" height=\"" +
                Num(picture->PictureHeight()) + u"\"" + AlignmentPiece(picture->Alignment) + u"</img>";
      // The tag is written even for a picture without data. Only pictures with data, and only when
      // a container is given, are added under that name.
      if (container && picture->PictureData()) container->AddBitmap(name, picture->Picture());
    } else if (auto* bullet = dynamic_cast<const TBulletElement*>(e)) {
      if (!lineAlignment) lineAlignment = e->Alignment;
      markup += BulletMarkup(*bullet);
    }
  }
  // The count is of picture tags written, so it is 0 when exportImages is false.
  if (pictureCount) *pictureCount = pictures;
  return markup;
}

TDvxCustomRichEditorPDFIO::TDvxCustomRichEditorPDFIO() {
  SetOptions(std::make_unique<TDvxRichEditorPDFIOOptions>());
}

TDvxCustomRichEditorPDFIO::~TDvxCustomRichEditorPDFIO() { SetEditor(nullptr); }

void TDvxCustomRichEditorPDFIO::SetEditor(TDvxRichEditorBase* editor) {
  if (editor == editor_) return;
  if (editor_) editor_->RemoveFreeNotification(this);
  editor_ = editor;
  // FExportObject follows the editor link, including a null editor.
  FExportObject = editor;
  if (editor_) editor_->AddFreeNotification(this);
}

void TDvxCustomRichEditorPDFIO::EditorRemoved(TDvxRichEditorBase* editor) {
  if (editor != editor_) return;
  editor_ = nullptr;
  Notification(editor);
}

void TDvxCustomRichEditorPDFIO::DoExport(pdf::TDvxPDFLib& ALib, pdf::TDvxExportObject AExportObject,
                                         const plat::TRectF&) {
  // The object is only known as the editor this component links to.
  if (!AExportObject || !editor_ || AExportObject != static_cast<const void*>(editor_))
    throw plat::Exception(kRichEditorNotAssigned);
  DrawDocument(ALib, *editor_);
}

void TDvxCustomRichEditorPDFIO::DrawDocument(pdf::TDvxPDFLib& ALib, const TDvxRichEditorBase& editor) {
  StartNewPage(ALib, editor_);
  const plat::TRectF box = ALib.MediaBox();
  const pdf::TDvxMargins& m = Options().Margins;
  // The rectangle runs from the left and top margins to the media box's width and height less the
  // right and bottom margins. Example: a 595×842 box with margins of 40 gives 40,40 to 555,802.
  const plat::TRectF textRect{m.Left, m.Top, box.Right - box.Left - m.Right, box.Bottom - box.Top - m.Bottom};
  pdf::TDvxBitmapContainer pictures;
  const UString markup = DocumentAsPDFMarkup(editor, Options().ExportImages, &pictures);
  // The container lives for this step only: the library lets go of it after drawing.
  pdf::TDvxBitmapContainer* before = ALib.BitmapContainer();
  ALib.SetBitmapContainer(&pictures);
  // Restore puts the previous container back when this function leaves, even if drawing throws.
  // That way the library is not left pointing at the local container.
  struct Restore {
    pdf::TDvxPDFLib& lib;
    pdf::TDvxBitmapContainer* container;
    ~Restore() { lib.SetBitmapContainer(container); }
  } restore{ALib, before};
  ALib.Graphics()->DrawHTMLText(markup, textRect, true, 1.0f, false);
}

}  // namespace richedit
