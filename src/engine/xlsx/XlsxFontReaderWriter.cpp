/*
 * Reads and writes font properties as the child elements of a font or rPr element, and reads rich
 * text items into text plus font runs. ReadFont walks each child: on/off elements become bits of
 * font.Style through StyleBitOf, and the rest set font fields. Parts are flagged in apply only
 * when apply.Tracking was already set. WriteFont goes the other way. For a full font it leaves out
 * off and default values, while a tracking apply limits it to the flagged parts and spells their
 * off values out. TxSSTRecord::ReadContent gathers text from t elements and runs from r elements.
 * Each run starts at the text length reached when it opens.
 */
#include "engine/xlsx/XlsxFontReaderWriter.h"

#include <cmath>
#include <limits>

#include "engine/containers/ContainerTags.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/xlsx/XlsxChildren.h"
#include "engine/xlsx/XlsxColor.h"
#include "platform/rtl/Math.h"

namespace dzv {

namespace {

// The automatic colour of a font.
constexpr TAutomaticColor kFontAutomaticKind = 8;

// Pairs an element name with its bit in font.Style. The bits match what StyleBitOf gives on
// reading, so a written element reads back to the bit it came from.
struct TStyleBitElement {
  const char16_t* Name;
  uint16_t Bit;
};

// In the order they are written.
constexpr TStyleBitElement kStyleBitElements[] = {
    {u"b", 0x01}, {u"i", 0x02}, {u"strike", 0x04}, {u"condense", 0x80},
    {u"extend", 0x100}, {u"outline", 0x20}, {u"shadow", 0x40},
};

// Returns 0 for any token that is not an on/off style element, so ReadFont can test the result as
// a boolean.
uint16_t StyleBitOf(int32_t token) {
  switch (token) {
    case xmltag::b: return 0x01;
    case xmltag::i: return 0x02;
    case xmltag::strike: return 0x04;
    case xmltag::outline: return 0x20;
    case xmltag::shadow: return 0x40;
    case xmltag::condense: return 0x80;
    case xmltag::extend: return 0x100;
    default: return 0;
  }
}

// Twentieths of a point, within the range of the field.
int32_t ReadSize20(const TOpenXmlReader& reader) {
  // A missing val counts as 10 points, which is 200. For example val="11" gives 220 and val="10.5"
  // gives 210. NaN also gives 200, zero or a negative size gives 0, and a size past the int32
  // range is clamped to its maximum.
  const double twentieths = reader.GetAttributeAsDouble(u"val", 10) * 20;
  if (std::isnan(twentieths)) return 200;
  if (twentieths <= 0) return 0;
  if (twentieths >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(plat::Round(twentieths));
}

// Any value other than these four, "single" included, reads as Single.
TDzvUnderline ParseUnderline(plat::UStringView text) {
  switch (LookupFontProperty(text)) {
    case xmltag::double_: return TDzvUnderline::Double;
    case xmltag::singleAccounting: return TDzvUnderline::SingleAccounting;
    case xmltag::doubleAccounting: return TDzvUnderline::DoubleAccounting;
    case xmltag::none: return TDzvUnderline::None;
    default: return TDzvUnderline::Single;
  }
}

void WriteValElement(TOpenXmlWriter& writer, plat::UStringView name, plat::UStringView value) {
  writer.WriteStartElement2(name, false);
  writer.WriteAttribute(u"val", value);
  writer.WriteEndElement();
}

}  // namespace

// Anything other than "major" or "minor" reads as None.
TFontScheme ParseFontScheme(plat::UStringView text) {
  switch (LookupFontScheme(text)) {
    case xmltag::major: return TFontScheme::Major;
    case xmltag::minor: return TFontScheme::Minor;
    default: return TFontScheme::None;
  }
}

// The font is not reset, so a property with no element keeps the value the caller passed in. Apply
// flags are only ever added, never cleared.
void TXlsxFontReaderWriter::ReadFont(TOpenXmlReader& reader, TDzvFont& font, TDzvApplyFont& apply) {
  const bool tracking = apply.Tracking;
  ReadChildren(reader, [&] {
    const int32_t token = LookupFontProperty(reader.GetTagName());
    if (const uint16_t bit = StyleBitOf(token)) {
      // A missing val means on, so <b/> sets the bit and an explicit false clears it.
      if (reader.GetAttributeAsBool(u"val", true))
        font.Style |= bit;
      else
        font.Style &= static_cast<uint16_t>(~bit);
      // The bit is flagged whether it was set or cleared, so a partial font can carry "not bold".
      if (tracking) apply.StyleMask |= bit;
    } else {
      switch (token) {
        case xmltag::sz:
          font.Size20 = ReadSize20(reader);
          if (tracking) apply.Size = true;
          break;
        case xmltag::color:
          font.Color = ReadXlsxColor(reader, kFontAutomaticKind);
          if (tracking) apply.Color = true;
          break;
        // The styles part names the font with name and run properties use rFont, and both fill the
        // same field.
        case xmltag::name:
        case xmltag::rFont:
          font.Name = reader.GetAttribute(u"val");
          if (tracking) apply.Name = true;
          break;
        case xmltag::family:
          // The cast keeps the low 8 bits, so a val of 300 is stored as 44.
          font.Family = static_cast<uint8_t>(reader.GetAttributeAsInt(u"val", 0));
          if (tracking) apply.Family = true;
          break;
        case xmltag::charset:
          font.CharSet = static_cast<uint8_t>(reader.GetAttributeAsInt(u"val", 0));
          if (tracking) apply.CharSet = true;
          break;
        case xmltag::scheme:
          font.Scheme = ParseFontScheme(reader.GetAttribute(u"val"));
          if (tracking) apply.Scheme = true;
          break;
        case xmltag::u:
          font.Underline = ParseUnderline(reader.GetAttribute(u"val"));
          if (tracking) apply.Underline = true;
          break;
        // Both script bits are cleared first so at most one survives. "baseline" or any unknown
        // value leaves neither set, and both bits are flagged either way.
        case xmltag::vertAlign: {
          const int32_t value = LookupFontProperty(reader.GetAttribute(u"val"));
          font.Style &= static_cast<uint16_t>(~(FsSubscript | FsSuperscript));
          if (value == xmltag::subscript) font.Style |= FsSubscript;
          if (value == xmltag::superscript) font.Style |= FsSuperscript;
          if (tracking) apply.StyleMask |= FsSubscript | FsSuperscript;
          break;
        }
        default: break;
      }
    }
    // Moves past the child whatever it was, unknown elements included.
    reader.SkipTag();
  });
}

void TXlsxFontReaderWriter::WriteFont(IColorWorkbook* workbook, TOpenXmlWriter& writer, const TDzvFont& font,
                                      bool indexedAsRgb, const TDzvApplyFont& apply, bool useNameElement) {
  const bool partial = apply.Tracking;
  // In a partial font only flagged bits are written; a full font considers every style element.
  for (const TStyleBitElement& e : kStyleBitElements) {
    const bool flagged = (apply.StyleMask & e.Bit) != 0;
    if (partial && !flagged) continue;
    writer.WriteBoolValElement(e.Name, partial, (font.Style & e.Bit) != 0);
  }
  // Single is written as a bare <u/>, which ParseUnderline reads back as Single. None is written
  // only for a partial font; a full font leaves it out.
  if (!partial || apply.Underline) {
    switch (font.Underline) {
      case TDzvUnderline::Single: writer.WriteBoolValElement(u"u", false, true); break;
      case TDzvUnderline::Double: WriteValElement(writer, u"u", u"double"); break;
      case TDzvUnderline::SingleAccounting: WriteValElement(writer, u"u", u"singleAccounting"); break;
      case TDzvUnderline::DoubleAccounting: WriteValElement(writer, u"u", u"doubleAccounting"); break;
      case TDzvUnderline::None:
        if (partial) WriteValElement(writer, u"u", u"none");
        break;
    }
  }
  // When both bits are set, subscript wins. "baseline" is only needed to override, so it is
  // written only for a partial font.
  const uint16_t scriptBits = FsSubscript | FsSuperscript;
  if (!partial || (apply.StyleMask & scriptBits) != 0) {
    if ((font.Style & FsSubscript) != 0)
      WriteValElement(writer, u"vertAlign", u"subscript");
    else if ((font.Style & FsSuperscript) != 0)
      WriteValElement(writer, u"vertAlign", u"superscript");
    else if (partial)
      WriteValElement(writer, u"vertAlign", u"baseline");
  }
  if (!partial || apply.Size) {
    writer.WriteStartElement2(u"sz", false);
    // The inverse of ReadSize20: 220 is written as 11 and 210 as 10.5.
    writer.WriteAttributeDouble(u"val", font.Size20 / 20.0);
    writer.WriteEndElement();
  }
  if (!partial || apply.Color) {
    // A system colour other than the black of automatic text (the window
    // background, a note's background) is written as its index.
    const int32_t system = XlsxSystemColorIndex(font.Color);
    if (system >= 0 && FixedIndexOf(AutomaticColorToUIColor(font.Color.AutomaticKind)) != 0)
      WriteXlsxSystemColorElement(writer, u"color", font.Color, indexedAsRgb);
    else
      WriteXlsxColorElement(workbook, writer, u"color", font.Color, indexedAsRgb);
  }
  // An empty name is never written, even when flagged.
  if ((!partial || apply.Name) && !font.Name.empty())
    WriteValElement(writer, useNameElement ? u"name" : u"rFont", font.Name);
  // A full font leaves out family 0, but a partial font writes it because the flag asks for the
  // value.
  if ((!partial || apply.Family) && (font.Family != 0 || partial))
    WriteValElement(writer, u"family", plat::IntToStr(font.Family));
  if ((!partial || apply.CharSet) && (font.CharSet != 0 || partial))
    WriteValElement(writer, u"charset", plat::IntToStr(font.CharSet));
  // The scheme None is only written for a partial font.
  if (!partial || apply.Scheme) {
    switch (font.Scheme) {
      case TFontScheme::Minor: WriteValElement(writer, u"scheme", u"minor"); break;
      case TFontScheme::Major: WriteValElement(writer, u"scheme", u"major"); break;
      case TFontScheme::None:
        if (partial) WriteValElement(writer, u"scheme", u"none");
        break;
    }
  }
}

void InitRichTextRun(TRichTextRun& run) {
  run.FirstChar = 0;
  run.Font = TDzvFont::Default();
}

// Only Text and Runs are carried over to the clone.
std::unique_ptr<TBaseRecord> TxSSTRecord::ShallowClone() const {
  auto clone = std::make_unique<TxSSTRecord>();
  clone->Text = Text;
  clone->Runs = Runs;
  return clone;
}

std::unique_ptr<TxSSTRecord> TxSSTRecord::ReadItem(TOpenXmlReader& reader) {
  auto record = std::make_unique<TxSSTRecord>();
  record->ReadContent(reader);
  return record;
}

// Worked case: <r><t>ab</t></r><r><rPr><b/></rPr><t>cd</t></r> gives the text "abcd" and a single
// run at FirstChar 2. The first r has no rPr, so its font stays unset and the run is dropped.
void TxSSTRecord::ReadContent(TOpenXmlReader& reader) {
  TxSSTRecord* record = this;
  ReadChildrenAfterText(reader, u't', record->Text, [&] {
    switch (reader.GetTagChar()) {
      case u'r': {
        // FirstChar is taken before the run's t elements append to Text, so it marks where the
        // run's characters start.
        TRTFRun run{static_cast<int32_t>(record->Text.size()), TDzvFont::Unset()};
        ReadChildren(reader, [&] {
          if (reader.GetTagChar() == u't') {
            reader.AppendElementText(record->Text);
          } else if (reader.GetLocalName() == u"rPr") {
            // Properties are read over the default font, so any property the rPr leaves out takes
            // its default value. The apply object is local and discarded.
            run.Font = TDzvFont::Default();
            TDzvApplyFont apply;
            TXlsxFontReaderWriter::ReadFont(reader, run.Font, apply);
          } else {
            // Any other child of a run is consumed whole and dropped.
            reader.ReadOuterXml();
          }
        });
        if (run.Font.IsNotEmpty()) record->Runs.push_back(std::move(run));
        break;
      }
      case u't': reader.AppendElementText(record->Text); break;
      default: reader.ReadOuterXml(); break;
    }
  });
  // Runs starting at or past the end of the text are removed. For the text "ab", a run at
  // FirstChar 2 from a trailing r with no characters is popped.
  while (!record->Runs.empty() && record->Runs.back().FirstChar >= static_cast<int32_t>(record->Text.size()))
    record->Runs.pop_back();
}

TRichString ReadRichTextItem(TOpenXmlReader& reader, IColorWorkbook* /*workbook*/) {
  TxSSTRecord record;
  record.ReadContent(reader);
  // Without runs the item becomes a plain string. The workbook argument is not used.
  if (record.Runs.empty()) return TRichString::Create(std::move(record.Text));
  return TRichString::CreateWithRuns(std::move(record.Text), record.Runs);
}

}  // namespace dzv
