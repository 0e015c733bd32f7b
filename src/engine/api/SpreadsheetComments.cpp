// Comments of the active sheet: counted by row, read and written by cell or
// by their place in a row, with the boxes that show them.
//
// The notes list keeps one entry list per row, sorted by column; a note's
// text and box live in its comment shape in the sheet's drawing. Rows and
// columns are 1-based here, the list's 0-based. Box properties go out and
// come in with a 1-based anchor.

#include <algorithm>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/NoteList.h"
#include "engine/biff8/Sheet.h"
#include "engine/core/RichString.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/NoteRecords.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/drawingrecords/TextBoxData.h"

namespace dzv {

namespace {

// The properties with the anchor's cells one lower (to the model) or one
// higher (to the caller); a first row or column already at 0 stays there.
std::shared_ptr<TCommentProperties> WithAnchorShifted(const TCommentProperties& properties, int32_t by) {
  auto copy = std::static_pointer_cast<TCommentProperties>(properties.CloneIntf());
  TClientAnchor& a = copy->Anchor;
  if (a.IsNull()) return copy;
  a.Row1 = std::max(0, a.Row1 + by);
  a.Col1 = std::max(0, a.Col1 + by);
  a.Row2 = std::max(0, a.Row2 + by);
  a.Col2 = std::max(0, a.Col2 + by);
  return copy;
}

}  // namespace

int32_t TDzvSpreadsheet::GetCommentRowCount() { return CheckedSheet().Notes.Count(); }

void TDzvSpreadsheet::GetComment(int32_t row, int32_t col, TRichString& text) {
  CheckRow(row, false);
  CheckCol(col, false);
  TSheet& sheet = CheckedSheet();
  const TBaseNoteRecord* note = sheet.Notes.Find(row - 1, col - 1);
  text = note != nullptr ? note->GetRichText(*sheet.Drawing) : TRichString();
}

void TDzvSpreadsheet::SetCommentByIndex(int32_t row, int32_t index, bool deleteWhenEmpty,
                                        const TCommentProperties* properties, const TRichString& text) {
  int32_t col = 0;
  const TBaseNoteRecord& found = CheckedComment(row, index, col);
  auto& note = const_cast<TBaseNoteRecord&>(found);
  TSheet& sheet = ActiveSheetObject();
  if (deleteWhenEmpty && text.GetValue().empty()) {
    DeleteComment(sheet, row - 1, col - 1);
    return;
  }
  if (properties != nullptr) {
    DeleteComment(sheet, row - 1, col - 1);
    AddNewComment(sheet, row - 1, col - 1, *WithAnchorShifted(*properties, -1), plat::UString(), text);
    return;
  }
  SetNoteText(sheet, note, text);
}

void TDzvSpreadsheet::SetComment(int32_t row, int32_t col, bool deleteWhenEmpty, const TCommentProperties* properties,
                                 const plat::UString& author, const TRichString& text) {
  SetCommentCore(row, col, false, deleteWhenEmpty, properties, author, text);
}

void TDzvSpreadsheet::SetCommentCore(int32_t row, int32_t col, bool keepText, bool deleteWhenEmpty,
                                     const TCommentProperties* properties, const plat::UString& author,
                                     const TRichString& text) {
  CheckRow(row, false);
  CheckCol(col, false);
  TSheet& sheet = CheckedSheet();
  TBaseNoteRecord* existing = sheet.Notes.Find(row - 1, col - 1);
  if (deleteWhenEmpty && text.GetValue().empty()) {
    if (existing != nullptr) DeleteComment(sheet, row - 1, col - 1);
    return;
  }
  const TRichString shown = keepText && existing != nullptr ? existing->GetRichText(*sheet.Drawing) : text;
  if (properties != nullptr) {
    if (existing != nullptr) DeleteComment(sheet, row - 1, col - 1);
    AddNewComment(sheet, row - 1, col - 1, *WithAnchorShifted(*properties, -1), author, shown);
    return;
  }
  if (existing != nullptr) {
    SetNoteText(sheet, *existing, shown);
    return;
  }
  const std::shared_ptr<TCommentProperties> standard = TCommentProperties::CreateStandard(row, col, GetDrawingWorkbook());
  AddNewComment(sheet, row - 1, col - 1, *WithAnchorShifted(*standard, -1), author, shown);
}

void TDzvSpreadsheet::GetCommentPropertiesByIndex(int32_t row, int32_t index,
                                                  std::shared_ptr<TCommentProperties>& properties) {
  int32_t col = 0;
  const TBaseNoteRecord& note = CheckedComment(row, index, col);
  properties = CommentBox(ActiveSheetObject(), const_cast<TBaseNoteRecord&>(note), row - 1, col - 1);
}

void TDzvSpreadsheet::GetCommentProperties(int32_t row, int32_t col, std::shared_ptr<TCommentProperties>& properties) {
  CheckRow(row, false);
  CheckCol(col, false);
  TSheet& sheet = CheckedSheet();
  TBaseNoteRecord* note = sheet.Notes.Find(row - 1, col - 1);
  properties = note != nullptr ? CommentBox(sheet, *note, row - 1, col - 1) : nullptr;
}

void TDzvSpreadsheet::SetCommentPropertiesByIndex(int32_t row, int32_t index, const TCommentProperties* properties) {
  TRichString text;
  GetCommentText(row, index, text);
  SetCommentByIndex(row, index, true, properties, text);
}

void TDzvSpreadsheet::SetCommentProperties(int32_t row, int32_t col, const TCommentProperties* properties) {
  SetCommentCore(row, col, true, false, properties, plat::UString(), TRichString());
}

// ---- the notes' shapes ----

void TDzvSpreadsheet::DeleteComment(TSheet& sheet, int32_t row, int32_t col) {
  sheet.Notes.ClearNotes(TXlsCellRange::Create(row, col, row, col), *sheet.Drawing);
}

void TDzvSpreadsheet::SetNoteText(TSheet& sheet, TBaseNoteRecord& note, const TRichString& text) {
  if (auto* bound = dynamic_cast<TNoteRecord*>(&note)) bound->SetText(*sheet.Drawing, text, this);
}

// The box as the caller sees it: the anchor (put back beside the cell
// first) 1-based, whether it is hidden, its fill and line, its text layout.
std::shared_ptr<TCommentProperties> TDzvSpreadsheet::CommentBox(TSheet& sheet, TBaseNoteRecord& note, int32_t row,
                                                                int32_t col) {
  auto* bound = dynamic_cast<TNoteRecord*>(&note);
  if (bound == nullptr || bound->FindShape(*sheet.Drawing) == nullptr) return nullptr;
  auto box = std::make_shared<TCommentProperties>();
  box->Anchor = bound->GetAnchor(*sheet.Drawing, sheet, row, col);
  if (box->Anchor.IsNotNull()) box->Anchor = box->Anchor.Inc();
  box->Hidden = !note.Shown();
  if (const TEscherOPTRecord* opt = bound->GetOPT(*sheet.Drawing)) {
    box->ShapeName = opt->GetShapeName();
    box->Fill = opt->GetFill(this, true, false);
    box->Line = opt->GetLine(this, true, false, 0, false, true);
  }
  box->TextProperties = std::make_unique<TObjectTextProperties>();
  if (const TEscherClientTextBoxRecord* text = bound->GetClientTextBox(*sheet.Drawing)) {
    const TTXO& txo = text->Txo();
    box->TextProperties->LockText = txo.GetLockText();
    box->TextProperties->HAlignment = txo.GetHAlignment();
    box->TextProperties->VAlignment = txo.GetVAlignment();
    box->TextProperties->TextRotation = txo.GetTextRotation();
  }
  return box;
}

void TDzvSpreadsheet::AddNewComment(TSheet& sheet, int32_t row, int32_t col, const TCommentProperties& properties,
                                    const plat::UString& author, const TRichString& text) {
  TBaseNoteRecord* note = sheet.Notes.AddNote(row, col, sheet, this, &properties, *sheet.Drawing, author, text);
  // A box that is not hidden is a comment shown on the sheet: the note says
  // so too, as readers take it from the note.
  if (note != nullptr && !properties.Hidden) note->Grbit |= TBaseNoteRecord::kShown;
}

}  // namespace dzv
