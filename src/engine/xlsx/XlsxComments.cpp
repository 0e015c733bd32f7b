// Comments parts read into the notes of a sheet, joined to their boxes of
// the legacy VML drawing; the comments part and the VML drawing part written
// from the notes.

#include "engine/xlsx/XlsxComments.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "engine/biff8/NoteList.h"
#include "engine/biff8/RowColSize.h"
#include "engine/biff8/Sheet.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/RichString.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/CommentLocator.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/NoteRecords.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/drawingrecords/TextBoxData.h"
#include "engine/xlsx/XlsxChildren.h"
#include "engine/xlsx/XlsxFontReaderWriter.h"
#include "engine/xlsx/XlsxSheetParts.h"
#include "engine/xlsx/XlsxVml.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace xlsxcomments {

// The last path segment of a relationship type.
plat::UStringView TypeName(plat::UStringView type) {
  const size_t slash = type.rfind(u'/');
  return slash == plat::UStringView::npos ? type : type.substr(slash + 1);
}

void TraceMissingBox(const TCellAddress& address) {
  if (!DudoZovTrace::HasListener()) return;
  DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
      kXlsxCommentWithoutBoxTrace, u"The comment of row " + plat::IntToStr(address.Row) + u", column " +
                                       plat::IntToStr(address.Col) + u" had no box; it was given a standard one."));
}

// One comments part's root: the comments into the sheet's notes, other
// children of "comments" kept.
void ReadCommentsRoot(TOpenXmlReader& reader, TSheet& sheet, IWorkbookApi* workbook, IColorWorkbook* colors,
                      const TCommentLocator& locator) {
  while (reader.NextTag()) {
    if (reader.IsEndTag()) continue;
    if (reader.GetTagName() != u"comments") {
      reader.ReadOuterXml();
      if (reader.Eof()) break;
      continue;
    }
    std::vector<plat::UString> authors;
    ReadChildren(reader, [&] {
      const plat::UStringView tag = reader.GetTagName();
      if (tag == u"authors") {
        ReadChildren(reader, [&] {
          if (reader.GetTagName() == u"author")
            authors.push_back(reader.ReadElementText());
          else
            reader.SkipTag();
        });
      } else if (tag == u"commentList") {
        ReadChildren(reader, [&] {
          if (reader.GetTagName() != u"comment") {
            reader.SkipTag();
            return;
          }
          const TCellAddress address = reader.GetAttributeAsCellAddress(u"ref");
          const int32_t authorId = reader.GetAttributeAsInt(u"authorId", -1);
          TRichString text;
          ReadChildren(reader, [&] {
            if (reader.GetTagName() == u"text")
              text = reader.ReadRichString(colors);
            else
              reader.SkipTag();
          });
          if (address.Row <= 0 || address.Col <= 0) return;
          const plat::UString author =
              authorId >= 0 && authorId < static_cast<int32_t>(authors.size()) ? authors[authorId] : plat::UString();
          std::shared_ptr<TObjectProperties> box;
          if (!locator.TryGetShape({address.Row, address.Col}, box)) {
            TraceMissingBox(address);
            auto standard = XlsxStandardCommentBox(sheet, address.Row, address.Col);
            standard->TextProperties = std::make_unique<TObjectTextProperties>();
            standard->Anchor = standard->Anchor.Dec();
            box = standard;
          }
          TBaseNoteRecord* note = sheet.Notes.AddNote(address.Row - 1, address.Col - 1, sheet, workbook, box.get(),
                                                      *sheet.Drawing, author, text);
          if (note != nullptr && !box->Hidden) note->Grbit |= TBaseNoteRecord::kShown;
          if (note != nullptr) note->LegacyShapeKey = box->LegacyShapeKey;
        });
      } else {
        const plat::UString xml = reader.ReadOuterXml();
        if (!sheet.XlsxKeptParts) sheet.XlsxKeptParts = std::make_shared<TXlsxKeptSheetParts>();
        AddFutureStorage(sheet.XlsxKeptParts->CommentsKept, std::make_unique<TFutureStorageRecord>(xml));
      }
    });
    if (reader.Eof()) break;
  }
}

}  // namespace xlsxcomments

void ReadXlsxSheetLegacyDrawings(TOpenXmlReader& reader, TSheet& sheet, const TVmlReadContext& context,
                                 const std::vector<plat::UString>& legacyIds, TCommentLocator& locator,
                                 TLegacyInfo* legacy, TVmlKeptShapes& kept) {
  if (reader.Namespaces().Strict() || !sheet.Drawing) return;
  for (const plat::UString& id : legacyIds) ReadXlsxVmlDrawing(reader, id, sheet, context, locator, legacy, kept);
}

void ReadXlsxSheetComments(TOpenXmlReader& reader, TSheet& sheet, IWorkbookApi* workbook, IColorWorkbook* colors,
                           const std::vector<plat::UString>& legacyIds, const TCommentLocator& locator,
                           const TVmlKeptShapes& kept) {
  if (reader.Namespaces().Strict() || !sheet.Drawing) return;
  const plat::UString commentsType = reader.Namespaces()[TOfficeNamespace::RelComments];

  // The comments parts, by their relationship ids.
  std::vector<plat::UString> commentIds;
  if (sheet.XlsxKeptParts)
    for (const auto& tree : sheet.XlsxKeptParts->Parts)
      if (tree->Relationship.Type == commentsType && tree->Relationship.TargetMode != 1)
        commentIds.push_back(tree->Relationship.Id);
  const plat::UString main = reader.GetMainNamespace();
  for (const plat::UString& id : commentIds)
    ReadXlsxRelatedPart(reader, id, main,
                        [&] { xlsxcomments::ReadCommentsRoot(reader, sheet, workbook, colors, locator); });

  // What was read is no longer kept: the comments parts, and the VML parts
  // with their legacyDrawing element. VML shapes that are no comment boxes
  // stay, with the parts their VML part refers to.
  if (!sheet.XlsxKeptParts) return;
  TXlsxKeptSheetParts& parts = *sheet.XlsxKeptParts;
  const std::set<plat::UString> legacy(legacyIds.begin(), legacyIds.end());
  std::vector<std::unique_ptr<TPartsAndRelationships>> rest;
  for (auto& tree : parts.Parts) {
    const TRelationship& relationship = tree->Relationship;
    const bool comments = relationship.Type == commentsType;
    const bool vml = legacy.contains(relationship.Id) && xlsxcomments::TypeName(relationship.Type) == u"vmlDrawing";
    if (vml && kept.ShapeCount > 0)
      for (const auto& child : tree->Children()) parts.LegacyShapeParts.push_back(child->Clone());
    if (!comments && !vml) rest.push_back(std::move(tree));
  }
  parts.Parts = std::move(rest);
  std::erase_if(parts.Elements, [](const TXlsxKeptSheetParts::TElement& element) {
    return element.Place == TXlsxKeptElement::LegacyDrawing;
  });
  parts.LegacyShapesXml += kept.Xml;
  parts.LegacyShapeIds.insert(kept.ShapeIds.begin(), kept.ShapeIds.end());
}

void ReadXlsxSheetLegacyParts(TOpenXmlReader& reader, TSheet& sheet, IWorkbookApi* workbook, IColorWorkbook* colors,
                              const std::vector<plat::UString>& legacyIds, TLegacyInfo& legacy,
                              const std::function<void()>& readDrawings) {
  TCommentLocator locator;
  TVmlKeptShapes kept;
  ReadXlsxSheetLegacyDrawings(reader, sheet, TVmlReadContext::Of(workbook, colors), legacyIds, locator, &legacy,
                              kept);
  readDrawings();
  ReadXlsxSheetComments(reader, sheet, workbook, colors, legacyIds, locator, kept);
}

void ReadXlsxCommentsBytes(const std::vector<uint8_t>& data, TSheet& sheet, IWorkbookApi* workbook,
                           IColorWorkbook* colors, const TCommentLocator& locator) {
  plat::TMemoryStream stream(data);
  stream.SetPosition(0);
  std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, false);
  reader->SetMainNamespace(reader->Namespaces()[TOfficeNamespace::SpreadsheetMain]);
  xlsxcomments::ReadCommentsRoot(*reader, sheet, workbook, colors, locator);
}

// ---------------------------------------------------------------------------
// Writing

void WriteXlsxRichItem(IColorWorkbook* colors, TOpenXmlWriter& writer, const TRichString& text) {
  const plat::UString& value = text.GetValue();
  if (text.GetRunCount() == 0) {
    writer.WriteElementString(u"t", value);
    return;
  }
  const int32_t count = text.GetRunCount();
  const int32_t length = static_cast<int32_t>(value.size());
  const int32_t first = std::clamp(text.GetRun(0).FirstChar, 0, length);
  if (first > 0) {
    writer.WriteStartElement(u"r");
    writer.WriteElementString(u"t", value.substr(0, static_cast<size_t>(first)));
    writer.WriteEndElement();
  }
  for (int32_t i = 0; i < count; ++i) {
    const TRTFRun run = text.GetRun(i);
    const int32_t start = std::clamp(run.FirstChar, 0, length);
    const int32_t end = i + 1 < count ? std::clamp(text.GetRun(i + 1).FirstChar, start, length) : length;
    if (end <= start) continue;
    writer.WriteStartElement(u"r");
    writer.WriteStartElement(u"rPr");
    TXlsxFontReaderWriter::WriteFont(colors, writer, run.Font, false, TDzvApplyFont(), false);
    writer.WriteEndElement();
    writer.WriteElementString(u"t", value.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    writer.WriteEndElement();
  }
}

bool XlsxSheetWritesComments(const TSheet& sheet) { return sheet.Drawing && sheet.Notes.NoteCount() > 0; }

bool XlsxSheetWritesVml(const TSheet& sheet, bool strict) {
  if (strict) return false;
  return XlsxSheetWritesComments(sheet) || (sheet.XlsxKeptParts && !sheet.XlsxKeptParts->LegacyShapesXml.empty());
}

namespace xlsxcomments {

std::string Escape(plat::UStringView text) {
  std::string out;
  for (const char ch : plat::ToUtf8(text)) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch; break;
    }
  }
  return out;
}

// A text as the XML writer escapes names: U+0000 as _x0000_.
std::string EscapeName(plat::UStringView text) {
  plat::UString escaped;
  for (const char16_t c : text) {
    if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') {
      static const char16_t* const kHex = u"0123456789ABCDEF";
      escaped += u"_x00";
      escaped.push_back(kHex[(c >> 4) & 15]);
      escaped.push_back(kHex[c & 15]);
      escaped += u"_";
    } else {
      escaped.push_back(c);
    }
  }
  return Escape(escaped);
}

struct TNoteBox {
  int32_t Row = 0, Col = 0;
  TClientAnchor Anchor = TClientAnchor::Null();
  bool Hidden = true;
  int64_t ShapeId = -1;
  plat::UString ShapeName;
  plat::UString Fill;   // fillcolor text
  bool Filled = true;
  double Opacity = 1;
  plat::UString Stroke;  // strokecolor text
  bool Stroked = true;
  int32_t StrokeWidth = -1;  // EMU
  int32_t HAlign = 1, VAlign = 0, Rotation = 0;
  bool LockText = true;
};

TNoteBox NoteBox(TSheet& sheet, TNoteRecord& note, int32_t row, int32_t col, IWorkbookApi* workbook,
                 IColorWorkbook* colors) {
  TNoteBox box;
  box.Row = row;
  box.Col = col;
  box.Hidden = !note.Shown();
  box.Anchor = note.GetAnchor(*sheet.Drawing, sheet, row, col);
  const plat::UString& key = note.LegacyShapeKey;
  int64_t legacyId = -1;
  if (key.size() > 2 && key[0] == u'\0' && key[1] == u's' && plat::TryStrToInt64(plat::UStringView(key).substr(2), legacyId))
    box.ShapeId = legacyId;
  if (const TEscherOPTRecord* opt = note.GetOPT(*sheet.Drawing)) {
    if (box.ShapeId <= 0) box.ShapeId = opt->GetShapeId();
    box.ShapeName = opt->GetShapeName();
    const TShapeFillRef fill = opt->GetFill(workbook, true, false);
    box.Filled = fill && fill->GetHasFill();
    if (fill)
      if (const auto solid = std::dynamic_pointer_cast<ISolidFill>(fill->GetFillStyle())) {
        const TDrawingColor& color = solid->GetColor();
        box.Fill = WriteVmlColor(color, colors);
        for (const TColorTransform& t : color.GetTransform())
          if (t.ColorTransformType == TColorTransformType::Alpha) box.Opacity = t.Value;
      }
    const TShapeLineRef line = opt->GetLine(workbook, true, false, 0, false, true);
    box.Stroked = line && line->GetHasLine();
    if (line && line->GetLineStyle()) {
      const TLineStyleRef style = line->GetLineStyle();
      if (const auto solid = std::dynamic_pointer_cast<ISolidFill>(style->GetFill()))
        box.Stroke = WriteVmlColor(solid->GetColor(), colors);
      if (style->GetWidth().GetHasValue()) box.StrokeWidth = style->GetWidth().GetValue();
    }
  }
  if (const TEscherClientTextBoxRecord* text = note.GetClientTextBox(*sheet.Drawing)) {
    const TTXO& txo = text->Txo();
    box.LockText = txo.GetLockText();
    box.HAlign = txo.GetHAlignment();
    box.VAlign = txo.GetVAlignment();
    box.Rotation = txo.GetTextRotation();
  }
  return box;
}

const char* HAlignText(int32_t code) {
  switch (code) {
    case 2: return "Center";
    case 3: return "Right";
    case 5: return "Justify";
    case 7: return "Distributed";
    default: return nullptr;
  }
}
const char* VAlignText(int32_t code) {
  switch (code) {
    case 1: return "Center";
    case 2: return "Bottom";
    case 3: return "Justify";
    case 4: return "Distributed";
    default: return nullptr;
  }
}

std::string Num(int64_t value) { return std::to_string(value); }

void WriteNoteShape(std::string& out, TSheet& sheet, const TNoteBox& box, int64_t shapeId, int32_t zIndex) {
  out += "<v:shape";
  if (!box.ShapeName.empty())
    out += " id=\"" + EscapeName(box.ShapeName) + "\"";
  else
    out += " id=\"_x0000_s" + Num(shapeId) + "\"";
  out += " type=\"#_x0000_t202\"";
  // The box's size; its place is the anchor's.
  const std::shared_ptr<RowColSize> sizes = RowColSize::Create(100, sheet, 1, 1);
  TUISize size;
  if (box.Anchor.IsNotNull()) size = box.Anchor.Inc().CalcImageSize(*sizes);
  out += " style=\"position:absolute;margin-left:0;margin-top:0;width:" +
         plat::ToUtf8(VmlPointsText(size.Width * 0.75)) + "pt;height:" + plat::ToUtf8(VmlPointsText(size.Height * 0.75)) +
         "pt;z-index:" + Num(zIndex);
  out += box.Hidden ? ";visibility:hidden\"" : "\"";
  if (!box.Filled) out += " filled=\"f\"";
  if (!box.Fill.empty()) out += " fillcolor=\"" + Escape(box.Fill) + "\"";
  if (!box.Stroked) {
    out += " stroked=\"f\"";
  } else {
    if (!box.Stroke.empty()) out += " strokecolor=\"" + Escape(box.Stroke) + "\"";
    if (box.StrokeWidth > 0) out += " strokeweight=\"" + plat::ToUtf8(VmlPointsText(box.StrokeWidth / 12700.0)) + "pt\"";
  }
  out += " o:insetmode=\"auto\"";
  if (!box.ShapeName.empty() && shapeId >= 0) out += " o:spid=\"_x0000_s" + Num(shapeId) + "\"";
  out += ">";
  if (box.Filled && !box.Fill.empty() && box.Opacity < 1)
    out += "<v:fill opacity=\"" + plat::ToUtf8(TOpenXmlWriter::NumberText(box.Opacity)) + "\"/>";
  out += "<v:shadow on=\"t\" color=\"black\" obscured=\"t\"/>";
  out += "<v:path o:connecttype=\"none\"/>";
  out += "<v:textbox style=\"mso-direction-alt:auto";
  if (box.Rotation == 1) out += ";layout-flow:vertical;mso-layout-flow-alt:bottom-to-top";
  if (box.Rotation == 2) out += ";layout-flow:vertical";
  if (box.Rotation == 3) out += ";layout-flow:vertical;mso-layout-flow-alt:top-to-bottom";
  out += "\"><div style=\"text-align:left\"></div></v:textbox>";
  out += "<x:ClientData ObjectType=\"Note\">";
  if (box.Anchor.IsNotNull()) {
    const int32_t type = box.Anchor.AnchorFlags;
    if (type != 0 && type != 2) out += "<x:MoveWithCells/>";
    if (type != 0) out += "<x:SizeWithCells/>";
    const TClientAnchor a = box.Anchor.Inc();
    const int32_t parts[8] = {a.Col1 - 1, a.GetDx1Points(*sizes), a.Row1 - 1, a.GetDy1Points(*sizes),
                              a.Col2 - 1, a.GetDx2Points(*sizes), a.Row2 - 1, a.GetDy2Points(*sizes)};
    out += "<x:Anchor>";
    for (int32_t i = 0; i < 8; ++i) out += (i > 0 ? ", " : "") + Num(parts[i]);
    out += "</x:Anchor>";
  }
  out += "<x:AutoFill>False</x:AutoFill>";
  if (const char* h = HAlignText(box.HAlign)) out += std::string("<x:TextHAlign>") + h + "</x:TextHAlign>";
  if (const char* v = VAlignText(box.VAlign)) out += std::string("<x:TextVAlign>") + v + "</x:TextVAlign>";
  if (!box.LockText) out += "<x:LockText>False</x:LockText>";
  out += "<x:Row>" + Num(box.Row) + "</x:Row><x:Column>" + Num(box.Col) + "</x:Column>";
  if (!box.Hidden) out += "<x:Visible/>";
  out += "</x:ClientData></v:shape>";
}

}  // namespace xlsxcomments

void WriteXlsxVmlDrawing(TOpenXmlWriter& writer, TXlsxKeptSheetPartsWriter& keptParts, TSheet& sheet,
                         IWorkbookApi* workbook, IColorWorkbook* colors, plat::UStringView sheetPart,
                         int32_t relNumber, int32_t& vmlCounter, std::set<int64_t>& usedShapeIds) {
  using namespace xlsxcomments;
  std::vector<TNoteBox> boxes;
  if (sheet.Drawing)
    sheet.Notes.ForEach([&](int32_t row, int32_t col, TBaseNoteRecord& note) {
      if (auto* bound = dynamic_cast<TNoteRecord*>(&note))
        boxes.push_back(NoteBox(sheet, *bound, row, col, workbook, colors));
    });
  const TXlsxKeptSheetParts* kept = sheet.XlsxKeptParts.get();
  // Shape numbers: the notes keep theirs unless a kept shape or an earlier
  // shape of the package has it.
  std::set<int64_t> mine;
  if (kept)
    for (const int64_t id : kept->LegacyShapeIds) {
      usedShapeIds.insert(id);
      mine.insert(id);
    }
  int64_t next = usedShapeIds.empty() ? 1024 : *usedShapeIds.rbegin();
  for (const TNoteBox& box : boxes) next = std::max(next, box.ShapeId);
  std::vector<int64_t> ids;
  for (const TNoteBox& box : boxes) {
    int64_t id = box.ShapeId;
    if (id <= 0 || usedShapeIds.contains(id)) id = ++next;
    usedShapeIds.insert(id);
    mine.insert(id);
    ids.push_back(id);
  }
  std::set<int64_t> blocks;
  for (const int64_t id : mine) blocks.insert(id / 1024);
  std::string idmap;
  for (const int64_t block : blocks) idmap += (idmap.empty() ? "" : ",") + Num(block);
  if (idmap.empty()) idmap = "1";

  std::string out =
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
      "<o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"" +
      idmap +
      "\"/></o:shapelayout>"
      "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\">"
      "<v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>";
  for (size_t i = 0; i < boxes.size(); ++i) WriteNoteShape(out, sheet, boxes[i], ids[i], static_cast<int32_t>(i) + 1);
  if (kept) out += plat::ToUtf8(kept->LegacyShapesXml);
  out += "</xml>";

  const plat::UString name =
      writer.MakeUniquePartName(u"/xl/drawings/vmlDrawing" + plat::IntToStr(++vmlCounter) + u".vml");
  writer.AddPackageRelationship(sheetPart, UriMakeRelative(sheetPart, name), writer.GetRelId(relNumber),
                                kVmlDrawingRelationshipType, 0);
  writer.WritePart(name, kVmlContentType, plat::TBytes(out.begin(), out.end()));
  if (kept) keptParts.WriteTrees(name, kept->LegacyShapeParts);
}

void WriteXlsxComments(TOpenXmlWriter& writer, TSheet& sheet, IColorWorkbook* colors, plat::UStringView sheetPart,
                       int32_t sheetNumber, int32_t relNumber) {
  TNoteAuthorList authors;
  sheet.Notes.ForEach([&](int32_t, int32_t, TBaseNoteRecord& note) { authors.Add(note.Author); });
  const plat::UString name = writer.MakeUniquePartName(u"/xl/comments" + plat::IntToStr(sheetNumber) + u".xml");
  writer.CreatePart(name, u"application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml");
  writer.AddPartRelationship(sheetPart, writer.Namespaces()[TOfficeNamespace::RelComments], relNumber);
  writer.WriteStartMainDocument(u"comments", false);
  writer.WriteStartElement(u"authors");
  for (const plat::UString& author : authors.GetAuthors()) writer.WriteElementString(u"author", author);
  writer.WriteEndElement();
  writer.WriteStartElement(u"commentList");
  sheet.Notes.ForEach([&](int32_t row, int32_t col, TBaseNoteRecord& note) {
    writer.WriteStartElement(u"comment");
    writer.WriteCellAddressAttribute(u"ref", TCellAddress::Create(row + 1, col + 1));
    writer.WriteAttributeInt(u"authorId", authors.IndexOf(note.Author));
    writer.WriteStartElement(u"text");
    WriteXlsxRichItem(colors, writer, note.GetRichText(*sheet.Drawing));
    writer.WriteEndElement();
    writer.WriteEndElement();
  });
  writer.WriteEndElement();
  if (sheet.XlsxKeptParts) writer.WriteFutureStorage(sheet.XlsxKeptParts->CommentsKept.get());
  writer.WriteEndDocument();
}

}  // namespace dzv
