// Comments parts read into the notes of a sheet, joined to their boxes of
// the legacy VML drawing; the comments part and the VML drawing part written
// from the notes.

#include "engine/xlsx/XlsxComments.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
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
#include "engine/drawingrecords/FormControlDefinitions.h"
#include "engine/drawingrecords/NoteRecords.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/drawingrecords/SheetDrawing.h"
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
  // For example "a/b/vmlDrawing" gives "vmlDrawing"; a type without a slash is returned whole.
  const size_t slash = type.rfind(u'/');
  return slash == plat::UStringView::npos ? type : type.substr(slash + 1);
}

void TraceMissingBox(const TCellAddress& address) {
  // The message is built only when a trace listener exists.
  if (!DudoZovTrace::HasListener()) return;
  DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
      kXlsxCommentWithoutBoxTrace, u"The comment of row " + plat::IntToStr(address.Row) + u", column " +
                                       plat::IntToStr(address.Col) + u" had no box; it was given a standard one."));
}

// One comments part's root: the comments into the sheet's notes, other
// children of "comments" kept.
// In a strict package each comment waits in locator under its shape id for
// the drawing's shape of that id.
void ReadCommentsRoot(TOpenXmlReader& reader, TSheet& sheet, IWorkbookApi* workbook, IColorWorkbook* colors,
                      TCommentLocator& locator) {
  // The strict-or-transitional choice is made once for the whole part.
  const bool strict = reader.Namespaces().Strict();
  while (reader.NextTag()) {
    if (reader.IsEndTag()) continue;
    // Root elements other than comments are consumed whole and dropped.
    if (reader.GetTagName() != u"comments") {
      reader.ReadOuterXml();
      if (reader.Eof()) break;
      continue;
    }
    // Each comments element has its own author list, which authorId indexes.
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
          const int64_t shapeId = reader.GetAttributeAsInt(u"shapeId", -1);
          TRichString text;
          ReadChildren(reader, [&] {
            if (reader.GetTagName() == u"text")
              text = reader.ReadRichString(colors);
            else
              reader.SkipTag();
          });
          // This check comes after the children are read, so a comment whose ref is missing or not
          // positive is dropped but the reader has still moved past it.
          if (address.Row <= 0 || address.Col <= 0) return;
          // An authorId outside the list gives an empty author.
          const plat::UString author =
              authorId >= 0 && authorId < static_cast<int32_t>(authors.size()) ? authors[authorId] : plat::UString();
          // Strict comments create no note here; they wait in the locator for the drawing.
          // Comments without a shapeId are lost.
          if (strict) {
            // The first comment of a shape id wins.
            if (shapeId >= 0) locator.AddCommentInfo(shapeId, TXlsxCommentInfo::Create(address, author, text));
            return;
          }
          std::shared_ptr<TObjectProperties> box;
          // The locator holds the VML boxes by 1-based row and column. A comment with no box gets
          // the sheet's standard box with empty text properties.
          if (!locator.TryGetShape({address.Row, address.Col}, box)) {
            TraceMissingBox(address);
            auto standard = XlsxStandardCommentBox(sheet, address.Row, address.Col);
            standard->TextProperties = std::make_unique<TObjectTextProperties>();
            standard->Anchor = standard->Anchor.Dec();
            box = standard;
          }
          // The box keeps the number of its legacy shape as its id where it
          // can.
          std::optional<TEscherDrawing::TKeptShapeId> kept;
          // Only an Escher drawing gets a kept id. It lives until this comment is handled, so it
          // spans the AddNote call.
          if (auto* drawing = dynamic_cast<TEscherDrawing*>(sheet.Drawing.get()))
            kept.emplace(*drawing, LegacyShapeNumber(box->LegacyShapeKey));
          // AddNote takes 0-based cells, hence the -1. A null note gets neither the shown flag nor
          // the legacy key.
          TBaseNoteRecord* note = sheet.Notes.AddNote(address.Row - 1, address.Col - 1, sheet, workbook, box.get(),
                                                      *sheet.Drawing, author, text);
          if (note != nullptr && !box->Hidden) note->Grbit |= TBaseNoteRecord::kShown;
          if (note != nullptr) note->LegacyShapeKey = box->LegacyShapeKey;
        });
      } else {
        // Unknown children of comments are kept as raw XML; kept parts are created on first need.
        // The writer emits them after commentList.
        const plat::UString xml = reader.ReadOuterXml();
        if (!sheet.XlsxKeptParts) sheet.XlsxKeptParts = std::make_shared<TXlsxKeptSheetParts>();
        AddFutureStorage(sheet.XlsxKeptParts->CommentsKept, std::make_unique<TFutureStorageRecord>(xml));
      }
    });
    // Stops at end of stream, so a truncated part does not loop.
    if (reader.Eof()) break;
  }
}

}  // namespace xlsxcomments

void ReadXlsxSheetLegacyDrawings(TOpenXmlReader& reader, TSheet& sheet, const TVmlReadContext& context,
                                 const std::vector<plat::UString>& legacyIds, TCommentLocator& locator,
                                 TLegacyInfo* legacy, TVmlKeptShapes& kept) {
  // Strict packages and sheets without a drawing read no VML. Otherwise each legacy part is read
  // in the order of its ids and adds its boxes to the locator.
  if (reader.Namespaces().Strict() || !sheet.Drawing) return;
  for (const plat::UString& id : legacyIds) ReadXlsxVmlDrawing(reader, id, sheet, context, locator, legacy, kept);
}

void ReadXlsxSheetComments(TOpenXmlReader& reader, TSheet& sheet, IWorkbookApi* workbook, IColorWorkbook* colors,
                           const std::vector<plat::UString>& legacyIds, TCommentLocator& locator,
                           const TVmlKeptShapes& /*kept*/) {
  // Without a drawing no comments are read, and the kept parts stay as they are.
  if (!sheet.Drawing) return;
  const plat::UString commentsType = reader.Namespaces()[TOfficeNamespace::RelComments];

  // The comments parts, by their relationship ids.
  std::vector<plat::UString> commentIds;
  // Only comments relationships whose TargetMode is not 1 are collected, before any reading, so
  // the list is fixed before the parts are removed below.
  if (sheet.XlsxKeptParts)
    for (const auto& tree : sheet.XlsxKeptParts->Parts)
      if (tree->Relationship.Type == commentsType && tree->Relationship.TargetMode != 1)
        commentIds.push_back(tree->Relationship.Id);
  const plat::UString main = reader.GetMainNamespace();
  for (const plat::UString& id : commentIds)
    ReadXlsxRelatedPart(reader, id, main,
                        [&] { xlsxcomments::ReadCommentsRoot(reader, sheet, workbook, colors, locator); });

  // What was read is no longer kept: the comments parts, and the VML parts
  // with their legacyDrawing element (the shapes that are no comment boxes
  // are the sheet drawing's objects).
  if (!sheet.XlsxKeptParts) return;
  TXlsxKeptSheetParts& parts = *sheet.XlsxKeptParts;
  const std::set<plat::UString> legacy(legacyIds.begin(), legacyIds.end());
  // Removes every comments part, plus the parts among legacyIds whose type ends in vmlDrawing. The
  // type ending is matched by TypeName.
  std::erase_if(parts.Parts, [&](const std::unique_ptr<TPartsAndRelationships>& tree) {
    const TRelationship& relationship = tree->Relationship;
    return relationship.Type == commentsType ||
           (legacy.contains(relationship.Id) && xlsxcomments::TypeName(relationship.Type) == u"vmlDrawing");
  });
  DropXlsxKeptSheetElements(sheet, TXlsxKeptElement::LegacyDrawing);
}

// The VML drawings are read first so the locator holds their boxes. A strict package reads
// comments before readDrawings so the drawing can find them in the locator. A transitional one
// passes null and reads comments afterwards.
void ReadXlsxSheetLegacyParts(TOpenXmlReader& reader, TSheet& sheet, IWorkbookApi* workbook, IColorWorkbook* colors,
                              const std::vector<plat::UString>& legacyIds, TLegacyInfo& legacy,
                              const std::function<void(const TCommentLocator*)>& readDrawings) {
  TCommentLocator locator;
  TVmlKeptShapes kept;
  ReadXlsxSheetLegacyDrawings(reader, sheet, TVmlReadContext::Of(workbook, colors), legacyIds, locator, &legacy,
                              kept);
  // A strict package's comments wait for their shapes in the drawing; a
  // transitional one's join the boxes of the VML drawing.
  const bool strict = reader.Namespaces().Strict();
  if (strict) ReadXlsxSheetComments(reader, sheet, workbook, colors, legacyIds, locator, kept);
  readDrawings(strict ? &locator : nullptr);
  if (!strict) ReadXlsxSheetComments(reader, sheet, workbook, colors, legacyIds, locator, kept);
}

// The main namespace is set to SpreadsheetML main so that the root's tags match, as they do when
// read through a package.
void ReadXlsxCommentsBytes(const std::vector<uint8_t>& data, TSheet& sheet, IWorkbookApi* workbook,
                           IColorWorkbook* colors, TCommentLocator& locator) {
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
  // Without runs the text is one t element with no r wrapper.
  if (text.GetRunCount() == 0) {
    writer.WriteElementString(u"t", value);
    return;
  }
  const int32_t count = text.GetRunCount();
  const int32_t length = static_cast<int32_t>(value.size());
  // Text before the first run goes out as a run without rPr. For example, "abcdef" with one run at
  // 3 writes "abc" plain and then "def" with the run's font.
  const int32_t first = std::clamp(text.GetRun(0).FirstChar, 0, length);
  if (first > 0) {
    writer.WriteStartElement(u"r");
    writer.WriteElementString(u"t", value.substr(0, static_cast<size_t>(first)));
    writer.WriteEndElement();
  }
  for (int32_t i = 0; i < count; ++i) {
    const TRTFRun run = text.GetRun(i);
    const int32_t start = std::clamp(run.FirstChar, 0, length);
    // The next run's start is clamped to at least this start, so runs out of order give empty
    // ranges, which are skipped. The last run reaches the end of the text.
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

// Comments are written only for sheets that have both a drawing and at least one note.
bool XlsxSheetWritesComments(const TSheet& sheet) { return sheet.Drawing && sheet.Notes.NoteCount() > 0; }

void WriteXlsxComments(TOpenXmlWriter& writer, TSheet& sheet, IColorWorkbook* colors, plat::UStringView sheetPart,
                       int32_t sheetNumber, int32_t relNumber) {
  // All authors are gathered before anything is written, so each comment's authorId is its
  // position in the authors element.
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
    // The note store is 0-based and ref is 1-based.
    writer.WriteCellAddressAttribute(u"ref", TCellAddress::Create(row + 1, col + 1));
    writer.WriteAttributeInt(u"authorId", authors.IndexOf(note.Author));
    // Only strict output ties a comment to its box through shapeId.
    if (writer.Namespaces().Strict()) {
      // The id of the box in the drawing part, which the drawing writer
      // writes from the model; else the one read.
      int64_t shapeId = -1;
      if (const auto* bound = dynamic_cast<const TNoteRecord*>(&note))
        if (const TEscherOPTRecord* opt = bound->GetOPT(*sheet.Drawing)) shapeId = opt->GetShapeId();
      // A note with no box in the model falls back to the number it was read with; with neither,
      // the attribute is omitted.
      if (shapeId < 0) shapeId = LegacyShapeNumber(note.LegacyShapeKey);
      if (shapeId >= 0) writer.WriteAttributeInt64(u"shapeId", shapeId);
    }
    writer.WriteStartElement(u"text");
    WriteXlsxRichItem(colors, writer, note.GetRichText(*sheet.Drawing));
    writer.WriteEndElement();
    writer.WriteEndElement();
  });
  writer.WriteEndElement();
  // Kept unknown children follow commentList, inside the root.
  if (sheet.XlsxKeptParts) writer.WriteFutureStorage(sheet.XlsxKeptParts->CommentsKept.get());
  writer.WriteEndDocument();
}

}  // namespace dzv
