/*
 * Reads and writes SpreadsheetML border elements as the engine's border records. One name table,
 * whose position is the style number, serves both directions. ReadBorder sets the diagonal kind
 * from two attributes and then hands each known child side to ReadSide, raising apply flags when a
 * differential format tracks them. WriteBorder writes the diagonal attributes, then the sides in
 * the fixed order left, right, top, bottom, diagonal, then the inner vertical and horizontal lines
 * when given.
 */
#include "engine/xlsx/XlsxBorderReaderWriter.h"

#include "engine/containers/ContainerTags.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/DzvMessages.h"
#include "engine/xlsx/XlsxChildren.h"
#include "engine/xlsx/XlsxColor.h"

namespace dzv {

namespace {

// Indexed by style number.
constexpr const char16_t* kBorderNames[] = {
    u"none",   u"thin",          u"medium",     u"dashed",        u"dotted",           u"thick",       u"double",
    u"hair",   u"mediumDashed",  u"dashDot",    u"mediumDashDot", u"dashDotDot",       u"mediumDashDotDot",
    u"slantDashDot",
};
// The count comes from the array itself, so adding a name extends both lookups.
constexpr int32_t kBorderNameCount = sizeof kBorderNames / sizeof kBorderNames[0];

// The automatic colour of a border line.
constexpr TAutomaticColor kBorderAutomaticKind = 1;

// Without a style attribute the side keeps the style it had, which is none after Init. Only a
// color child is read. ReadXlsxColor only looks at the attributes of the const reader, so SkipTag
// is what moves past the color element. Other children are skipped unread.
void ReadSide(TOpenXmlReader& reader, TDzvOneBorder& side) {
  if (reader.HasAttribute(u"style")) side.Style = BorderStyleFromName(reader.GetAttribute(u"style"));
  ReadChildren(reader, [&] {
    if (LookupBorderSide(reader.GetTagName()) == xmltag::color)
      side.Color = ReadXlsxColor(reader, kBorderAutomaticKind);
    reader.SkipTag();
  });
}

// A side is left out only with omitEmpty, no flag and no style. A side without a style is
// otherwise written as an empty element, and its colour is written only alongside a style.
void WriteSide(IColorWorkbook* workbook, TOpenXmlWriter& writer, plat::UStringView name, const TDzvOneBorder& side,
               bool flagged, bool indexedAsRgb, bool omitEmpty) {
  if (omitEmpty && !flagged && side.Style == TDzvBorderStyle::None) return;
  writer.WriteStartElement2(name, false);
  if (side.Style != TDzvBorderStyle::None) {
    writer.WriteAttribute(u"style", BorderStyleName(side.Style));
    WriteXlsxColorElement(workbook, writer, u"color", side.Color, indexedAsRgb);
  }
  writer.WriteEndElement();
}

}  // namespace

plat::UStringView BorderStyleName(TDzvBorderStyle style) {
  const auto n = static_cast<int32_t>(style);
  // Values outside the table fall back to "none": for example 14 or -1.
  return n >= 0 && n < kBorderNameCount ? kBorderNames[n] : u"none";
}

// A linear search that compares case-sensitively, so "Thin" gives none.
TDzvBorderStyle BorderStyleFromName(plat::UStringView name) {
  for (int32_t n = 0; n < kBorderNameCount; ++n)
    if (name == kBorderNames[n]) return static_cast<TDzvBorderStyle>(n);
  return TDzvBorderStyle::None;
}

void TXlsxBorderReaderWriter::ReadBorder(TOpenXmlReader& reader, TDzvApplyBorders* apply, TXlsxInnerBorders* inner,
                                         TDzvBorders& borders) {
  // Precondition: the reader is on a border start tag.
  if (reader.IsEndTag() || reader.GetLocalName() != u"border")
    throw EDudoZovException(u"LoadFromXml should be called from the start of a border element (Assertion failure)");
  borders = TDzvBorders::Init();
  const bool tracking = apply != nullptr && apply->Tracking;
  // Both attributes true give Both; only one gives DiagUp or DiagDown; neither leaves the Init
  // value.
  const bool up = reader.GetAttributeAsBool(u"diagonalUp", false);
  const bool down = reader.GetAttributeAsBool(u"diagonalDown", false);
  if (up) borders.DiagonalStyle = TDzvDiagonalBorder::DiagUp;
  if (down) borders.DiagonalStyle = up ? TDzvDiagonalBorder::Both : TDzvDiagonalBorder::DiagDown;
  // The flag follows the presence of either attribute, not its value. An explicit diagonalUp="0"
  // still marks the diagonal as set.
  if (tracking && (reader.HasAttribute(u"diagonalUp") || reader.HasAttribute(u"diagonalDown")))
    apply->DiagonalStyle = true;
  ReadChildren(reader, [&] {
    TDzvOneBorder* side = nullptr;
    bool* flag = nullptr;
    switch (LookupBorder(reader.GetTagName())) {
      // start and end are the names of left and right in newer files.
      case xmltag::left:
      case xmltag::start: side = &borders.Left, flag = tracking ? &apply->Left : nullptr; break;
      case xmltag::right:
      case xmltag::end: side = &borders.Right, flag = tracking ? &apply->Right : nullptr; break;
      case xmltag::top: side = &borders.Top, flag = tracking ? &apply->Top : nullptr; break;
      case xmltag::bottom: side = &borders.Bottom, flag = tracking ? &apply->Bottom : nullptr; break;
      case xmltag::diagonal: side = &borders.Diagonal, flag = tracking ? &apply->Diagonal : nullptr; break;
      // Inner lines are flagged whenever an inner record is given, with or without tracking. With
      // no inner record they stay unread and are skipped below.
      case xmltag::vertical:
        if (inner) side = &inner->Vertical, flag = &inner->ApplyVertical;
        break;
      case xmltag::horizontal:
        if (inner) side = &inner->Horizontal, flag = &inner->ApplyHorizontal;
        break;
      default: break;
    }
    // Unknown children, and inner lines with nowhere to go, are skipped so the loop stays on
    // sibling elements.
    if (side == nullptr) {
      reader.SkipTag();
      return;
    }
    ReadSide(reader, *side);
    if (flag) *flag = true;
  });
}

void TXlsxBorderReaderWriter::WriteBorder(IColorWorkbook* workbook, TOpenXmlWriter& writer,
                                          const TDzvBorders& borders, bool indexedAsRgb, bool omitEmpty,
                                          const TXlsxInnerBorders* inner, const TDzvApplyBorders& apply) {
  const auto kind = borders.DiagonalStyle;
  const bool down = kind == TDzvDiagonalBorder::DiagDown || kind == TDzvDiagonalBorder::Both;
  const bool up = kind == TDzvDiagonalBorder::DiagUp || kind == TDzvDiagonalBorder::Both;
  // A flagged diagonal writes both attributes even when false, for example diagonalDown="0"
  // diagonalUp="0", so the setting survives as an explicit clear.
  if (down || apply.DiagonalStyle) writer.WriteAttributeBool(u"diagonalDown", down);
  if (up || apply.DiagonalStyle) writer.WriteAttributeBool(u"diagonalUp", up);
  WriteSide(workbook, writer, u"left", borders.Left, apply.Left, indexedAsRgb, omitEmpty);
  WriteSide(workbook, writer, u"right", borders.Right, apply.Right, indexedAsRgb, omitEmpty);
  WriteSide(workbook, writer, u"top", borders.Top, apply.Top, indexedAsRgb, omitEmpty);
  WriteSide(workbook, writer, u"bottom", borders.Bottom, apply.Bottom, indexedAsRgb, omitEmpty);
  WriteSide(workbook, writer, u"diagonal", borders.Diagonal, apply.Diagonal, indexedAsRgb, omitEmpty);
  // Inner lines are written only for records that carry them, which are differential formats.
  if (inner) {
    WriteSide(workbook, writer, u"vertical", inner->Vertical, inner->ApplyVertical, indexedAsRgb, omitEmpty);
    WriteSide(workbook, writer, u"horizontal", inner->Horizontal, inner->ApplyHorizontal, indexedAsRgb, omitEmpty);
  }
}

}  // namespace dzv
