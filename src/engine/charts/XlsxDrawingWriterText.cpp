// The text writers of the drawing writer: the text body of a shape with its
// body properties from the shape's options and text box, chart texts,
// paragraphs with their runs, line breaks and linked-text fields, and
// paragraph and run properties with their value tables.

#include <cstdint>

#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/charts/XlsxDrawingWriter.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/Identifiers.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawing/DrawingEffects.h"
#include "engine/drawing/DrawingRichString.h"
#include "engine/drawing/DrawingText.h"
#include "engine/drawing/DrawingWorkbook.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/TxPr.h"
#include "engine/drawingrecords/DrawingMLNames.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/TextBoxData.h"

namespace dzv {

namespace xlsx_drawing_writer_text {

// Shape options of the text body.
constexpr int32_t kTextLeftOption = 0x0081, kTextTopOption = 0x0082, kTextRightOption = 0x0083,
                  kTextBottomOption = 0x0084, kWrapTextOption = 0x0085, kAnchorTextOption = 0x0087,
                  kTextBoolsOption = 0x00BF;
// Bit 1 of the text flags, fit the shape to its text, with its use bit.
constexpr uint32_t kFitShapeToText = 0x00020002;

// The name of value in names; empty for a value outside them, which then
// writes nothing.
template <size_t N>
const char16_t* NameOf(int32_t value, const char16_t* const (&names)[N]) {
  // The sign check runs before the cast, so a negative value never becomes a huge size_t index;
  // with a four-name table, both -1 and 4 fall outside it.
  return value >= 0 && static_cast<size_t>(value) < N ? names[value] : u"";
}

// This is the "1"/"0" form that every boolean attribute in these writers uses.
const char16_t* BoolText(bool value) { return value ? u"1" : u"0"; }

// A new GUID as the id of a text field: braces, upper-case digits.
plat::UString NewFieldId() {
  // The offsets 0, 8, 12, 16 and 20 cut the 32 hex digits into the 8-4-4-4-12 groups of a GUID,
  // and substr(20) takes the last twelve.
  const plat::UString hex = GuidToHex32(NewSheetGuid());
  return u"{" + hex.substr(0, 8) + u"-" + hex.substr(8, 4) + u"-" + hex.substr(12, 4) + u"-" + hex.substr(16, 4) +
         u"-" + hex.substr(20) + u"}";
}

// The text with the alignment of its first paragraph made the text box's,
// when that paragraph has an alignment of its own and it differs.
TDrawingRichString AlignFirstParagraph(const TDrawingRichString& text, TDrawingAlignment alignment) {
  // An empty text has no paragraph to align, so it is returned as it is.
  if (text.GetParagraphCount() == 0) return text;
  const Nullable<TDrawingAlignment>& first = text.GetParagraph(0).Properties.Alignment;
  // A first paragraph with no alignment of its own, or with the box's alignment already, leaves
  // the text unchanged and skips the rebuild below.
  if (first.IsNull() || first.GetValue() == alignment) return text;
  TDrawingTextParagraphs paragraphs;
  paragraphs.reserve(static_cast<size_t>(text.GetParagraphCount()));
  // Every paragraph is copied because the rich string is rebuilt through Create; only the front
  // copy's alignment changes, and later paragraphs keep theirs.
  for (int32_t i = 0; i < text.GetParagraphCount(); ++i) paragraphs.push_back(text.GetParagraph(i));
  paragraphs.front().Properties.Alignment = alignment;
  return TDrawingRichString::Create(paragraphs);
}

}  // namespace xlsx_drawing_writer_text

namespace text_writer = xlsx_drawing_writer_text;

// ---------------------------------------------------------------------------
// Text bodies of shapes and chart texts

void TXlsxDrawingWriter::WriteTextBody(TTXO* textBox, const TEscherOPTRecord& opt, bool choice, bool field) {
  // With no workbook, api is null and is still passed to GetTxPr and FromRichString below.
  IWorkbookApi* api = workbook_ != nullptr ? workbook_->Workbook : nullptr;
  // Without a text box the text is left-aligned and the vertical alignment is 0, which
  // WriteShapeBodyProperties treats as top.
  TDrawingAlignment alignment = TDrawingAlignment::Left;
  int32_t verticalAlignment = 0;
  if (textBox != nullptr) {
    alignment = HAlignToDrawingAlignment(textBox->GetHAlignment());
    verticalAlignment = textBox->GetVAlignment();
  }
  // The kept text properties come from the shape's options; their bodyPr and list style are used
  // even when the paragraphs come from the text box.
  const TTxPr kept = opt.GetTxPr(api);
  TDrawingRichString text = kept.RichText;
  // A field, or a shape whose options keep no text, takes its paragraphs from the text box; with
  // no text box, nothing is written, not even txBody.
  if (field || text.IsEmpty()) {
    if (textBox == nullptr) return;
    text = TDrawingRichString::FromRichString(textBox->GetRichText(api), DrawingWorkbookOf(api), alignment);
  }
  // The box's alignment is applied to the first paragraph whichever source the text came from.
  text = text_writer::AlignFirstParagraph(text, alignment);

  w_.WriteStartElement2(u"txBody", false);
  {
    const TXlsxPrefixScope prefix(w_, u"a");
    WriteShapeBodyProperties(kept.BodyPr, opt, verticalAlignment);
    if (!kept.ListStyleXml.empty()) w_.WriteRaw(kept.ListStyleXml);
    // A field writes one fld paragraph and then plain paragraphs; otherwise choice becomes
    // WriteParagraphs' rawParagraphs flag, with default run properties off.
    if (field)
      WriteFieldParagraph(text);
    else
      WriteParagraphs(text, choice, false);
  }
  w_.WriteEndElement();
}

void TXlsxDrawingWriter::WriteShapeBodyProperties(const TBodyPr& body, const TEscherOPTRecord& opt,
                                                  int32_t verticalAlignment) {
  namespace t = text_writer;
  // Stored bodyPr XML replaces the whole computed element, so the anchor, insets, wrap and autofit
  // options below are ignored.
  if (body.HasValue && !body.Xml.empty()) {
    w_.WriteRaw(body.Xml);
    return;
  }
  w_.WriteStartElement2(u"bodyPr", false);
  // The shape's anchoring; top (or none) leaves it to the text box.
  const int32_t anchorText = opt.GetInt(t::kAnchorTextOption, -1);
  const char16_t* anchor = u"t";
  if (anchorText <= 0) {
    if (verticalAlignment == 1 || verticalAlignment == 3 || verticalAlignment == 4)
      anchor = u"ctr";
    else if (verticalAlignment == 2)
      anchor = u"b";
  } else if (anchorText == 1 || anchorText == 4) {
    anchor = u"ctr";
  } else if (anchorText == 2 || anchorText == 5 || anchorText == 7 || anchorText == 9) {
    anchor = u"b";
  }
  w_.WriteAttribute(u"anchor", anchor);
  // Only option values 3 to 5 set anchorCtr to "1"; all others, including the absent -1, write
  // "0".
  w_.WriteAttribute(u"anchorCtr", t::BoolText(anchorText >= 3 && anchorText <= 5));
  // The insets are EMUs at 914400 per inch, so 91440 is a tenth of an inch and 45720 a twentieth;
  // each number is both the fallback for an absent option and the default given to
  // WriteAttributeIntDef.
  if (opt.HasTextInsets()) {
    w_.WriteAttributeIntDef(u"lIns", opt.GetInt(t::kTextLeftOption, 91440), 91440);
    w_.WriteAttributeIntDef(u"tIns", opt.GetInt(t::kTextTopOption, 45720), 45720);
    w_.WriteAttributeIntDef(u"rIns", opt.GetInt(t::kTextRightOption, 91440), 91440);
    w_.WriteAttributeIntDef(u"bIns", opt.GetInt(t::kTextBottomOption, 45720), 45720);
  } else {
    // Without inset options, fixed insets are written: 18288 EMU on the left (0.02 inch), 22860 on
    // top (0.025 inch), and none on the right or bottom.
    w_.WriteAttribute(u"lIns", u"18288");
    w_.WriteAttribute(u"tIns", u"22860");
    w_.WriteAttribute(u"rIns", u"0");
    w_.WriteAttribute(u"bIns", u"0");
  }
  // Only wrap option 2 gives "none"; any other value, including an absent one, gives "square".
  w_.WriteAttribute(u"wrap", opt.GetInt(t::kWrapTextOption, 0) == 2 ? u"none" : u"square");
  if (opt.GetBits(t::kTextBoolsOption, t::kFitShapeToText)) {
    // spAutoFit is an empty child of bodyPr, written only when the text flags report fitting the
    // shape to its text.
    w_.WriteStartElement2(u"spAutoFit", false);
    w_.WriteEndElement();
  }
  w_.WriteEndElement();
}

bool TXlsxDrawingWriter::HasFieldText(const TEscherOPTRecord& opt) {
  // This uses a null api because it only needs to know whether any kept paragraph carries
  // ExtraXml; a text with no paragraphs gives false.
  const TTxPr kept = opt.GetTxPr(nullptr);
  for (int32_t i = 0; i < kept.RichText.GetParagraphCount(); ++i)
    if (!kept.RichText.GetParagraph(i).ExtraXml.empty()) return true;
  return false;
}

void TXlsxDrawingWriter::WriteTextProperties(plat::UStringView name, const TTxPr& text, bool rawParagraphs,
                                             bool defaultRunProperties) {
  // Empty text properties write nothing, not even the named element.
  if (text.IsEmpty()) return;
  w_.WriteStartElement2(name, false);
  {
    const TXlsxPrefixScope prefix(w_, u"a");
    // Unlike the shape body, a missing stored bodyPr gives an empty bodyPr instead of computed
    // attributes.
    if (text.BodyPr.HasValue && !text.BodyPr.Xml.empty()) {
      w_.WriteRaw(text.BodyPr.Xml);
    } else {
      w_.WriteStartElement2(u"bodyPr", false);
      w_.WriteEndElement();
    }
    if (!text.ListStyleXml.empty()) w_.WriteRaw(text.ListStyleXml);
    WriteParagraphs(text.RichText, rawParagraphs, defaultRunProperties);
  }
  w_.WriteEndElement();
}

// ---------------------------------------------------------------------------
// Paragraphs

void TXlsxDrawingWriter::WriteParagraphs(const TDrawingRichString& text, bool rawParagraphs,
                                         bool defaultRunProperties) {
  const TXlsxPrefixScope prefix(w_, u"a");
  // A text with no paragraphs still writes one empty a:p, because DrawingML requires at least one
  // paragraph in a text body.
  if (text.GetParagraphCount() == 0) {
    w_.WriteStartElement2(u"p", false);
    w_.WriteEndElement();
    return;
  }
  for (int32_t i = 0; i < text.GetParagraphCount(); ++i)
    WriteParagraph(text.GetParagraph(i), rawParagraphs, defaultRunProperties);
}

void TXlsxDrawingWriter::WriteParagraph(const TDrawingTextParagraph& paragraph, bool rawParagraphs,
                                        bool defaultRunProperties) {
  w_.WriteStartElement2(u"p", false);
  WriteParagraphProperties(paragraph.Properties, defaultRunProperties);
  // Raw ExtraXml replaces the runs and the endParaRPr, but pPr has already been written ahead of
  // it.
  if (rawParagraphs && !paragraph.ExtraXml.empty()) {
    w_.WriteRaw(paragraph.ExtraXml);
  } else {
    for (const TDrawingTextRun& run : paragraph.Runs()) {
      // A line break becomes a br that keeps its run properties but has no t child.
      const bool lineBreak = run.IsLineBreak();
      w_.WriteStartElement2(lineBreak ? u"br" : u"r", false);
      WriteRunProperties(u"rPr", run.Properties, true);
      if (!lineBreak) w_.WriteElementStringEx(u"t", run.Text, false);
      w_.WriteEndElement();
    }
    // The end-of-paragraph properties follow the last run, inside the same p.
    WriteRunProperties(u"endParaRPr", paragraph.EndParagraphProperties, true);
  }
  w_.WriteEndElement();
}

void TXlsxDrawingWriter::WriteFieldParagraph(const TDrawingRichString& text) {
  const TXlsxPrefixScope prefix(w_, u"a");
  // first is null when the text has no paragraphs; hasRuns then stays false and the fld gets only
  // its id and type.
  const TDrawingTextParagraph* first = text.GetParagraphCount() > 0 ? &text.GetParagraph(0) : nullptr;
  const bool hasRuns = first != nullptr && first->RunCount() > 0;
  w_.WriteStartElement2(u"p", false);
  w_.WriteStartElement2(u"fld", false);
  // Each call makes a fresh GUID, so the same shape gets a different field id each time it is
  // written.
  w_.WriteAttribute(u"id", text_writer::NewFieldId());
  w_.WriteAttribute(u"type", u"TxLink");
  if (hasRuns) {
    // The field takes the first run's properties, but its t holds the whole paragraph's text from
    // GetText, so all runs merge into one.
    WriteRunProperties(u"rPr", first->GetRun(0).Properties, true);
    WriteParagraphProperties(first->Properties, false);
    w_.WriteElementStringEx(u"t", first->GetText(), false);
  }
  w_.WriteEndElement();
  // A field holds no end-of-paragraph properties: they follow it.
  if (hasRuns) WriteRunProperties(u"endParaRPr", first->EndParagraphProperties, true);
  w_.WriteEndElement();
  // The linked text's further paragraphs, after the field's.
  for (int32_t i = 1; i < text.GetParagraphCount(); ++i) WriteParagraph(text.GetParagraph(i), false, false);
}

void TXlsxDrawingWriter::WriteParagraphProperties(const TDrawingParagraphProperties& properties,
                                                  bool defaultRunProperties) {
  namespace t = text_writer;
  const TXlsxPrefixScope prefix(w_, u"a");
  // Each attribute below is compared with the matching default, so a default value adds nothing to
  // pPr.
  const TDrawingParagraphProperties defaults = TDrawingParagraphProperties::Default();
  w_.WriteStartElement2(u"pPr", true);
  w_.WriteAttributeIntDef(u"marL", properties.MarL, defaults.MarL);
  w_.WriteAttributeIntDef(u"marR", properties.MarR, defaults.MarR);
  w_.WriteAttributeIntDef(u"lvl", properties.Lvl, defaults.Lvl);
  w_.WriteAttributeInt64Def(u"indent", properties.Indent.GetEmu(), defaults.Indent.GetEmu());
  // algn appears only when the paragraph sets an alignment; an enum value outside the name table
  // writes an empty name.
  if (properties.Alignment.GetHasValue())
    w_.WriteAttribute(u"algn", t::NameOf(static_cast<int32_t>(properties.Alignment.GetValue()), kDrawingTextAlignmentNames));
  w_.WriteAttributeInt64Def(u"defTabSz", properties.DefaultTabSize.GetEmu(), defaults.DefaultTabSize.GetEmu());
  // The defaults hold a right-to-left flag of false: only another value
  // is written.
  if (properties.RightToLeft.GetHasValue() && !(properties.RightToLeft == defaults.RightToLeft))
    w_.WriteAttribute(u"rtl", t::BoolText(properties.RightToLeft.GetValue()));
  // The two line-break flags are written only as "0" when off, and hangingPunct only as "1" when
  // on.
  if (!properties.EastAsianLineBreak) w_.WriteAttribute(u"eaLnBrk", u"0");
  if (properties.FontAlignment != defaults.FontAlignment)
    w_.WriteAttribute(u"fontAlgn", t::NameOf(properties.FontAlignment, kDrawingFontAlignmentNames));
  if (!properties.LatinLineBreak) w_.WriteAttribute(u"latinLnBrk", u"0");
  if (properties.HangingPunctuation) w_.WriteAttribute(u"hangingPunct", u"1");
  // The paragraph's flag is inverted here, so defRPr gets the opposite setting from the rPr and
  // endParaRPr calls.
  WriteRunProperties(u"defRPr", properties.DefaultRunProperties, !defaultRunProperties);
  w_.WriteEndElement();
}

// ---------------------------------------------------------------------------
// Run properties

void TXlsxDrawingWriter::WriteRunProperties(plat::UStringView name, const TDrawingTextProperties& properties,
                                            bool pending) {
  namespace t = text_writer;
  const TXlsxPrefixScope prefix(w_, u"a");
  const TDrawingTextAttributes& a = properties.Attributes;
  w_.WriteStartElement2(name, pending);
  auto writeBool = [this](plat::UStringView attribute, const Nullable<bool>& value) {
    if (value.GetHasValue()) w_.WriteAttribute(attribute, t::BoolText(value.GetValue()));
  };
  auto writeInt = [this](plat::UStringView attribute, const Nullable<int32_t>& value) {
    if (value.GetHasValue()) w_.WriteAttributeInt(attribute, value.GetValue());
  };
  writeBool(u"kumimoji", a.Kumimoji);
  w_.WriteAttribute(u"lang", a.Lang);
  w_.WriteAttribute(u"altLang", a.AltLang);
  writeInt(u"sz", a.Size);
  writeBool(u"b", a.Bold);
  writeBool(u"i", a.Italic);
  if (a.Underline.GetHasValue()) w_.WriteAttribute(u"u", t::NameOf(a.Underline.GetValue(), kDrawingUnderlineNames));
  if (a.Strike.GetHasValue()) w_.WriteAttribute(u"strike", t::NameOf(a.Strike.GetValue(), kDrawingStrikeNames));
  writeInt(u"kern", a.Kern);
  if (a.Capitalization.GetHasValue())
    w_.WriteAttribute(u"cap", t::NameOf(a.Capitalization.GetValue(), kDrawingCapitalizationNames));
  if (a.Spacing.GetHasValue()) w_.WriteAttributeInt64(u"spc", a.Spacing.GetValue().GetEmu());
  writeBool(u"normalizeH", a.NormalizeHeight);
  if (a.Baseline.GetHasValue()) w_.WritePercentAttribute(u"baseline", a.Baseline.GetValue());
  writeBool(u"noProof", a.NoProof);
  if (a.Dirty) w_.WriteAttribute(u"dirty", u"1");
  if (a.SpellingError) w_.WriteAttribute(u"err", u"1");
  if (a.SmartTagClean) w_.WriteAttribute(u"smtClean", u"1");
  w_.WriteAttributeIntDef(u"smtId", a.SmartTagId, 0);
  w_.WriteAttribute(u"bmk", a.Bookmark);

  // The children follow the DrawingML order for run properties: line, fill, effects, highlight,
  // underline line and fill, fonts, hyperlinks, then rtl.
  WriteLine(properties.Line.get(), true, false);
  WriteFill(properties.Fill.get(), true);
  if (properties.Effects) WriteEffects(properties.Effects.get());
  if (properties.Highlight.GetHasValue()) {
    w_.WriteStartElement2(u"highlight", true);
    WriteColor(properties.Highlight.GetValue());
    w_.WriteEndElement();
  }
  if (!properties.Underline.IsEmpty()) {
    if (!properties.Underline.LineXml.empty()) w_.WriteRaw(properties.Underline.LineXml);
    if (!properties.Underline.FillXml.empty()) w_.WriteRaw(properties.Underline.FillXml);
  }
  // The four font slots share one loop; a slot with no value writes no element.
  const struct {
    const char16_t* Name;
    const Nullable<TThemeTextFont>& Font;
  } fonts[] = {{u"latin", properties.Latin},
               {u"ea", properties.EastAsian},
               {u"cs", properties.ComplexScript},
               {u"sym", properties.Symbol}};
  for (const auto& font : fonts)
    if (font.Font.GetHasValue()) WriteTextFont(font.Name, font.Font.GetValue());
  WriteHyperlink(u"hlinkClick", properties.HyperlinkClick);
  WriteHyperlink(u"hlinkMouseOver", properties.HyperlinkMouseOver);
  // rtl is written as a child element with val "1", not as an attribute, and only when set.
  if (properties.RightToLeft) {
    w_.WriteStartElement2(u"rtl", false);
    w_.WriteAttribute(u"val", u"1");
    w_.WriteEndElement();
  }
  w_.WriteEndElement();
}

void TXlsxDrawingWriter::WriteTextFont(plat::UStringView name, const TThemeTextFont& font) {
  w_.WriteStartElement2(name, false);
  // The typeface is written even when it is empty, while pitchFamily is given 0 as its default.
  w_.WriteAttributeOrEmpty(u"typeface", font.Typeface, false);
  w_.WriteAttribute(u"panose", font.Panose);
  w_.WriteAttributeIntDef(u"pitchFamily", font.PitchFamily, 0);
  w_.WriteEndElement();
}

}  // namespace dzv
