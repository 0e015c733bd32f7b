// Text bodies of drawing parts: body properties, the kept list style,
// paragraphs with their properties, runs, line breaks and fields, and run
// properties with fills, outlines, effects, fonts, hyperlinks and the kept
// halves of underlines.

#include <utility>

#include "engine/containers/OpenXmlReader.h"
#include "engine/drawing/DrawingEffects.h"
#include "engine/drawing/DrawingText.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/TxPr.h"
#include "engine/drawingrecords/DrawingMLNames.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "engine/drawingrecords/XlsxDrawingRecords.h"
#include "engine/drawingrecords/XlsxDrawingScopes.h"
#include "engine/containers/XmlChildren.h"

namespace dzv {

namespace xlsx_drawing_text {

// The index of text in names, or -1.
template <size_t N>
int32_t IndexOf(plat::UStringView text, const char16_t* const (&names)[N]) {
  // Scans the names linearly with exact, case-sensitive comparison. For example, "ctr" against
  // kAnchors gives 1 and "center" gives -1.
  for (size_t i = 0; i < N; ++i)
    if (text == names[i]) return static_cast<int32_t>(i);
  return -1;
}

// The order is significant: the index is cast to TBodyAnchor and also becomes VAlignment, so t=0,
// ctr=1 and b=2. An absent or unknown anchor falls back to index 0.
constexpr const char16_t* kAnchors[] = {u"t", u"ctr", u"b", u"just", u"dist"};
// Its index is stored directly as body.Vertical; an absent or unrecognised vert gives 0, the horz
// entry.
constexpr const char16_t* kVerticals[] = {u"horz",          u"vert",   u"vert270",       u"wordArtVert",
                                          u"eaVert",        u"mongolianVert", u"wordArtVertRtl"};
// These aliases turn attribute text into indexes, so the order of each named array defines the
// numeric codes stored in alignments, underlines, strikes and caps.
constexpr const auto& kAlignments = kDrawingTextAlignmentNames;
constexpr const auto& kFontAligns = kDrawingFontAlignmentNames;
constexpr const auto& kUnderlines = kDrawingUnderlineNames;
constexpr const auto& kStrikes = kDrawingStrikeNames;
constexpr const auto& kCaps = kDrawingCapitalizationNames;

// An enumerated attribute: its index in names, none when absent or unknown.
template <size_t N>
Nullable<int32_t> EnumAttribute(TOpenXmlReader& reader, plat::UStringView name, const char16_t* const (&names)[N]) {
  // Absent and unrecognised values both give null. Callers can therefore keep an existing default
  // by testing IsNull before assigning.
  if (!reader.HasAttribute(name)) return {};
  const int32_t index = IndexOf(reader.GetAttribute(name), names);
  return index < 0 ? Nullable<int32_t>() : Nullable<int32_t>(index);
}

// The horizontal alignment code of a text box for a paragraph alignment.
int32_t TextBoxHAlignment(const Nullable<TDrawingAlignment>& alignment) {
  // A null alignment and any unlisted alignment (left among them) both give 1. Center gives 2,
  // Right 3, Justified and JustLow 5, and Distributed 7, the same 1 and 2 codes that ReadBodyProps
  // uses for anchorCtr.
  if (alignment.IsNull()) return 1;
  switch (alignment.GetValue()) {
    case TDrawingAlignment::Center: return 2;
    case TDrawingAlignment::Right: return 3;
    case TDrawingAlignment::Justified:
    case TDrawingAlignment::JustLow: return 5;
    case TDrawingAlignment::Distributed: return 7;
    default: return 1;
  }
}

// xml holds an element of the local name, with or without a prefix.
bool ContainsElement(const plat::UString& xml, plat::UStringView localName) {
  // Searches the raw XML text instead of parsing it, checking every occurrence in turn. A hit at
  // index 0 is skipped because no '<' can precede it.
  for (size_t at = xml.find(localName); at != plat::UString::npos; at = xml.find(localName, at + 1)) {
    if (at == 0) continue;
    const char16_t before = xml[at - 1];
    const size_t end = at + localName.size();
    const char16_t after = end < xml.size() ? xml[end] : u'\0';
    // A hit needs '<' or ':' before it and whitespace, '/' or '>' after it. So "<a:spAutoFit/>"
    // passes the boundary test, while "<a:spAutoFitX>" fails.
    const bool startsName = before == u'<' || before == u':';
    const bool endsName = after == u' ' || after == u'/' || after == u'>' || after == u'\t' || after == u'\n' ||
                          after == u'\r';
    if (!startsName || !endsName) continue;
    // A prefix: walk back to the '<' of the tag.
    size_t open = at - 1;
    while (open > 0 && xml[open] != u'<' && xml[open] != u'>' && xml[open] != u' ') --open;
    if (xml[open] == u'<') return true;
  }
  return false;
}

}  // namespace xlsx_drawing_text

void TXlsxDrawingLoader::ReadTextBody(TTxPr& txPr, TObjectTextProperties* textProperties) {
  TXlsxMainNamespaceScope scope(reader_, reader_.Namespaces()[TOfficeNamespace::DrawingMain]);
  // An empty text body only advances the reader, leaving txPr and textProperties exactly as they
  // were.
  if (reader_.IsEmptyTag()) {
    reader_.NextTag();
    return;
  }
  TDrawingTextParagraphs paragraphs;
  ReadChildren(reader_, [&] {
    // A later bodyPr or lstStyle replaces an earlier one, and paragraphs are kept in document
    // order.
    if (IsDrawingTag(reader_, u"bodyPr"))
      txPr.BodyPr = ReadBodyProps(textProperties);
    else if (IsDrawingTag(reader_, u"lstStyle"))
      txPr.ListStyleXml = reader_.ReadOuterXml();
    else if (IsDrawingTag(reader_, u"p"))
      paragraphs.push_back(ReadParagraph());
    else
      reader_.SkipTag();
  });
  // This runs after every child has been read, so the first paragraph's alignment always overrides
  // the HAlignment that bodyPr derived from anchorCtr, wherever bodyPr appears.
  if (!paragraphs.empty() && textProperties != nullptr)
    textProperties->HAlignment = xlsx_drawing_text::TextBoxHAlignment(paragraphs.front().Properties.Alignment);
  // RichText is built even when there are no paragraphs.
  txPr.RichText = TDrawingRichString::Create(paragraphs);
}

TBodyPr TXlsxDrawingLoader::ReadBodyProps(TObjectTextProperties* textProperties) {
  using namespace xlsx_drawing_text;
  TBodyPr body = TBodyPr::Default();
  // An absent inset gives 91440 for left and right and 45720 for top and bottom.
  body.LeftInset = reader_.GetAttributeAsCoordinate(u"lIns", 91440);
  body.TopInset = reader_.GetAttributeAsCoordinate(u"tIns", 45720);
  body.RightInset = reader_.GetAttributeAsCoordinate(u"rIns", 91440);
  body.BottomInset = reader_.GetAttributeAsCoordinate(u"bIns", 45720);
  const int32_t anchor = IndexOf(reader_.GetAttribute(u"anchor"), kAnchors);
  body.Anchor = static_cast<TBodyAnchor>(anchor < 0 ? 0 : anchor);
  body.AnchorCtr = reader_.GetAttributeAsBool(u"anchorCtr", false);
  body.Upright = reader_.GetAttributeAsBool(u"upright", false);
  // The rotation is set only when rot is present, so the rotation from TBodyPr::Default()
  // otherwise stays.
  if (reader_.HasAttribute(u"rot")) body.Rotation = reader_.GetAttributeAsAngle(u"rot", 0);
  const int32_t vertical = IndexOf(reader_.GetAttribute(u"vert"), kVerticals);
  body.Vertical = vertical < 0 ? 0 : vertical;
  // Wrapping is on unless the attribute is exactly "none"; an absent wrap counts as on.
  body.Wrap = reader_.GetAttribute(u"wrap") != u"none";
  // ReadOuterXml consumes the element, so every attribute above must be read first. The children
  // are never parsed, which is why AutoFit is found by searching the stored text.
  body.Xml = reader_.ReadOuterXml();
  body.AutoFit = ContainsElement(body.Xml, u"spAutoFit");
  if (textProperties != nullptr) {
    textProperties->VAlignment = static_cast<int32_t>(body.Anchor);
    textProperties->HAlignment = body.AnchorCtr ? 2 : 1;
  }
  return body;
}

// A later pPr replaces an earlier one. endParaRPr fills the end-of-paragraph properties that are
// passed to Create alongside the runs.
TDrawingTextParagraph TXlsxDrawingLoader::ReadParagraph() {
  TDrawingTextRuns runs;
  TDrawingParagraphProperties properties = TDrawingParagraphProperties::Default();
  TDrawingTextProperties end;
  ReadChildren(reader_, [&] {
    if (IsDrawingTag(reader_, u"pPr")) {
      properties = ReadParagraphProps();
    } else if (IsDrawingTag(reader_, u"r")) {
      runs.push_back(ReadRun(false));
    } else if (IsDrawingTag(reader_, u"br")) {
      runs.push_back(ReadRun(true));
    } else if (IsDrawingTag(reader_, u"fld")) {
      // type is read before ReadRun, which consumes the element. A TxLink field is still read
      // through, so the reader advances, but its run is dropped.
      const bool textLink = reader_.GetAttribute(u"type") == u"TxLink";
      TDrawingTextRun run = ReadRun(false);
      if (!textLink) runs.push_back(std::move(run));
    } else if (IsDrawingTag(reader_, u"endParaRPr")) {
      ReadRunProps(end);
    } else {
      reader_.SkipTag();
    }
  });
  return TDrawingTextParagraph::Create(&runs, properties, end);
}

// For a line break, any t child is skipped and the text becomes a single newline, while rPr is
// still honoured.
TDrawingTextRun TXlsxDrawingLoader::ReadRun(bool lineBreak) {
  plat::UString text;
  TDrawingTextProperties properties;
  ReadChildren(reader_, [&] {
    if (IsDrawingTag(reader_, u"rPr"))
      ReadRunProps(properties);
    else if (IsDrawingTag(reader_, u"t") && !lineBreak)
      text = reader_.ReadElementText();
    else
      reader_.SkipTag();
  });
  if (lineBreak) text = plat::UString(1, u'\n');
  return TDrawingTextRun::Create(std::move(text), std::move(properties));
}

TDrawingParagraphProperties TXlsxDrawingLoader::ReadParagraphProps() {
  using namespace xlsx_drawing_text;
  // Every absent attribute leaves the value from TDrawingParagraphProperties::Default() in place.
  TDrawingParagraphProperties p = TDrawingParagraphProperties::Default();
  p.MarL = reader_.GetAttributeAsInt(u"marL", p.MarL);
  p.MarR = reader_.GetAttributeAsInt(u"marR", p.MarR);
  p.Lvl = reader_.GetAttributeAsInt(u"lvl", p.Lvl);
  // indent and defTabSz are converted with FromEmu only when present; the 0 fallback is never
  // used.
  if (reader_.HasAttribute(u"indent"))
    p.Indent = TDrawingCoordinate::FromEmu(reader_.GetAttributeAsCoordinate(u"indent", 0));
  if (reader_.HasAttribute(u"defTabSz"))
    p.DefaultTabSize = TDrawingCoordinate::FromEmu(reader_.GetAttributeAsCoordinate(u"defTabSz", 0));
  const Nullable<int32_t> alignment = EnumAttribute(reader_, u"algn", kAlignments);
  if (!alignment.IsNull()) p.Alignment = static_cast<TDrawingAlignment>(alignment.GetValue());
  // rtl is assigned only when present, so its default is not replaced by a null.
  if (reader_.HasAttribute(u"rtl")) p.RightToLeft = reader_.GetAttributeAsNullableBool(u"rtl");
  p.EastAsianLineBreak = reader_.GetAttributeAsBool(u"eaLnBrk", p.EastAsianLineBreak);
  p.LatinLineBreak = reader_.GetAttributeAsBool(u"latinLnBrk", p.LatinLineBreak);
  p.HangingPunctuation = reader_.GetAttributeAsBool(u"hangingPunct", p.HangingPunctuation);
  const Nullable<int32_t> fontAlign = EnumAttribute(reader_, u"fontAlgn", kFontAligns);
  if (!fontAlign.IsNull()) p.FontAlignment = fontAlign.GetValue();
  // Only defRPr is read among the children; every other child is skipped.
  ReadChildren(reader_, [&] {
    if (IsDrawingTag(reader_, u"defRPr"))
      ReadRunProps(p.DefaultRunProperties);
    else
      reader_.SkipTag();
  });
  return p;
}

void TXlsxDrawingLoader::ReadRunProps(TDrawingTextProperties& properties) {
  using namespace xlsx_drawing_text;
  // Starts from defaults, so properties is overwritten as a whole at the end rather than merged
  // with what the caller passed.
  TMutableDrawingTextProperties m;
  m.InitFromDefault();
  TDrawingTextAttributes& a = m.Attributes;
  a.Size = reader_.GetAttributeAsNullableInt(u"sz");
  a.Bold = reader_.GetAttributeAsNullableBool(u"b");
  a.Italic = reader_.GetAttributeAsNullableBool(u"i");
  a.NormalizeHeight = reader_.GetAttributeAsNullableBool(u"normalizeH");
  a.NoProof = reader_.GetAttributeAsNullableBool(u"noProof");
  a.Kumimoji = reader_.GetAttributeAsNullableBool(u"kumimoji");
  // Unknown underline, strike or cap text gives null, the same as an absent attribute.
  a.Underline = EnumAttribute(reader_, u"u", kUnderlines);
  a.Strike = EnumAttribute(reader_, u"strike", kStrikes);
  a.Capitalization = EnumAttribute(reader_, u"cap", kCaps);
  a.Kern = reader_.GetAttributeAsNullableInt(u"kern");
  if (const Nullable<int64_t> spacing = reader_.GetAttributeAsNullableCoordinate(u"spc"); !spacing.IsNull())
    a.Spacing = TDrawingCoordinate::FromEmu(spacing.GetValue());
  a.Baseline = reader_.GetAttributeAsNullablePercent(u"baseline");
  a.Dirty = reader_.GetAttributeAsBool(u"dirty", false);
  a.SpellingError = reader_.GetAttributeAsBool(u"err", false);
  a.SmartTagClean = reader_.GetAttributeAsBool(u"smtClean", false);
  a.SmartTagId = reader_.GetAttributeAsInt(u"smtId", 0);
  a.Bookmark = reader_.GetAttribute(u"bmk");
  a.AltLang = reader_.GetAttribute(u"altLang");
  a.Lang = reader_.GetAttribute(u"lang");

  // All attributes are read before SkipTag consumes the element. An absent charset gives 1 and an
  // absent pitchFamily gives 0.
  const auto font = [&] {
    TThemeTextFont f = TThemeTextFont::Create(reader_.GetAttribute(u"typeface"), reader_.GetAttribute(u"panose"),
                                              reader_.GetAttributeAsInt(u"pitchFamily", 0),
                                              reader_.GetAttributeAsInt(u"charset", 1));
    reader_.SkipTag();
    return Nullable<TThemeTextFont>(std::move(f));
  };
  ReadChildren(reader_, [&] {
    TFillStyleRef fill;
    // ReadFill is tried first on every child; a recognised fill is consumed and no other branch is
    // checked for that child.
    if (ReadFill(fill)) {
      m.Fill = std::move(fill);
      return;
    }
    if (IsDrawingTag(reader_, u"ln")) {
      m.Line = ReadLineStyle();
    } else if (IsDrawingTag(reader_, u"effectLst")) {
      TEffectPropertiesRef effects = TEffectProperties::CreateIntf();
      effects->SetEffectList(ReadEffectList());
      m.Effects = std::move(effects);
    } else if (IsDrawingTag(reader_, u"effectDag")) {
      TEffectPropertiesRef effects = TEffectProperties::CreateIntf();
      effects->SetEffectContainer(std::make_unique<TEffectContainer>(reader_.ReadOuterXml()));
      m.Effects = std::move(effects);
    } else if (IsDrawingTag(reader_, u"highlight")) {
      bool found = false;
      const TDrawingColor color = ReadColor(found);
      // A highlight without a readable colour leaves the previous highlight in place.
      if (found) m.Highlight = color;
    } else if (IsDrawingTag(reader_, u"latin")) {
      m.Latin = font();
    } else if (IsDrawingTag(reader_, u"ea")) {
      m.EastAsian = font();
    } else if (IsDrawingTag(reader_, u"cs")) {
      m.ComplexScript = font();
    } else if (IsDrawingTag(reader_, u"sym")) {
      m.Symbol = font();
    } else if (IsDrawingTag(reader_, u"hlinkClick")) {
      ReadHyperlink(m.HyperlinkClick);
    } else if (IsDrawingTag(reader_, u"hlinkMouseOver")) {
      ReadHyperlink(m.HyperlinkMouseOver);
    } else if (IsDrawingTag(reader_, u"rtl")) {
      // The rtl child's val attribute decides the value; an absent val counts as false.
      m.RightToLeft = reader_.GetAttributeAsBool(u"val", false);
      reader_.SkipTag();
    } else if (IsDrawingTag(reader_, u"uLn") || IsDrawingTag(reader_, u"uLnTx")) {
      // uLn and uLnTx replace only the line half and keep the fill half, and uFill does the
      // reverse. Either order therefore combines both halves, while a repeat of one half replaces
      // it.
      m.Underline = TDrawingUnderline::Create(reader_.ReadOuterXml(), m.Underline.FillXml);
    } else if (IsDrawingTag(reader_, u"uFill") || IsDrawingTag(reader_, u"uFillTx")) {
      m.Underline = TDrawingUnderline::Create(m.Underline.LineXml, reader_.ReadOuterXml());
    } else {
      reader_.SkipTag();
    }
  });
  // Built once, after every child has been read.
  properties = m.ToImmutable();
}

}  // namespace dzv
