/*
 * Reads, writes and edits a sheet's NOTE records, holding each note as a cell-like slot in per-row
 * lists while its comment shape lives in the drawing. Create builds a note from a record body
 * through an installable factory, and SaveToStream and TotalSizeNoHeaders write it back with the
 * author cut by GetAuthorForSave. Each range operation runs an inherited cell edit inside
 * RemovingNotes, which points the thread-local removedNotes at a local vector so that notes the
 * edit frees are collected, and deletes their shapes only after the edit ends. Notes copied by an
 * edit are marked ShapeToCopy and get their own shapes from CopyWaitingShapes or CopyShape, and
 * RestorePositions then puts every box back beside its cell.
 */
#include "engine/biff8/NoteList.h"

#include <algorithm>
#include <exception>
#include <span>
#include <vector>

#include "engine/core/Biff8Strings.h"
#include "engine/core/CellRange.h"
#include "engine/core/DataStream.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// Create also needs at least two bytes past these 8 before it reads the author, so a body must be
// at least 10 bytes long.
constexpr int32_t kFixedSize = 8;  // rw, col, grbit, idObj

// A function-local static, so the slot exists before any caller reaches it; while it is null,
// notes are made as the base class.
TBaseNoteRecord::TFactory& Factory() {
  static TBaseNoteRecord::TFactory factory = nullptr;
  return factory;
}

// The notes freed while a range operation of a note list runs, which then
// take their shapes out of the drawing. One per thread: a workbook is used
// by one thread at a time.
thread_local std::vector<std::unique_ptr<TBaseNoteRecord>>* removedNotes = nullptr;

}  // namespace

void TBaseNoteRecord::SetFactory(TFactory factory) { Factory() = factory; }

// The row and column at offsets 0 and 2 are left for the caller. Grbit and IdObj are read from
// offsets 4 and 6 only after the length check.
std::unique_ptr<TBaseNoteRecord> TBaseNoteRecord::Create(const TxBaseRecord& record) {
  if (record.DataSize() < kFixedSize + 2) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  std::unique_ptr<TBaseNoteRecord> note = Factory() ? Factory()() : std::make_unique<TBaseNoteRecord>();
  note->Grbit = record.GetUInt16(4);
  note->IdObj = record.GetUInt16(6);
  const std::span<const uint8_t> body(record.Data.data(), record.Data.size());
  try {
    // The declared author length is checked against the bytes after the fixed 8 before any string
    // read. A length that runs past the body is raised as the same invalid-file error as a range
    // error caught below.
    if (GetBiff8StrLen(true, body, kFixedSize) > static_cast<int64_t>(body.size()) - kFixedSize)
      DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    int64_t size = 0;
    ReadBiff8UnicodeString(true, body, kFixedSize, size, note->Author);
  } catch (const plat::ERangeError&) {
    DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  }
  return note;
}

std::unique_ptr<TBaseNoteRecord> TBaseNoteRecord::CreateEmpty() {
  return Factory() ? Factory()() : std::make_unique<TBaseNoteRecord>();
}

// Example: a 60-character author is saved as its first 54 characters. An empty author is saved as
// "a", so the saved string always has at least one character.
plat::UString TBaseNoteRecord::GetAuthorForSave() const {
  if (Author.empty()) return u"a";
  return Author.substr(0, std::min<size_t>(Author.size(), kMaxSavedAuthor));
}

void TBaseNoteRecord::CopyFieldsTo(TBaseNoteRecord& copy) const {
  copy.Grbit = Grbit;
  copy.IdObj = IdObj;
  copy.Author = Author;
  copy.LegacyShapeKey = LegacyShapeKey;
}

// The copy comes from the factory, so it has the installed class. Only the base fields are copied:
// ShapeToCopy and the copy offsets keep their defaults.
std::unique_ptr<TBaseRecord> TBaseNoteRecord::ShallowClone() const {
  std::unique_ptr<TBaseNoteRecord> copy = Factory() ? Factory()() : std::make_unique<TBaseNoteRecord>();
  CopyFieldsTo(*copy);
  return copy;
}

// A clone names the shape of this note until it is bound to a copied
// drawing (a sheet copy) or gets a copy of the shape (CopyShape).
std::unique_ptr<TBaseRecord> TBaseNoteRecord::Clone(TSheetInfo* /*sheetInfo*/) const {
  std::unique_ptr<TBaseRecord> copy = ShallowClone();
  auto* note = static_cast<TBaseNoteRecord*>(copy.get());
  note->ShapeToCopy = true;
  // The offsets that ArrangeCopyRange stored on this note go to the copy, and CopyShape later
  // moves its shape by them.
  note->CopyRowOffset = CopyRowOffset;
  note->CopyColOffset = CopyColOffset;
  return copy;
}

// The column offset comes before the row offset in this parameter list.
void TBaseNoteRecord::ArrangeCopyRange(const TXlsCellRange& /*range*/, int32_t /*row*/, TSheetInfo* /*sheetInfo*/,
                                       int32_t colOffset, int32_t rowOffset) {
  CopyRowOffset = rowOffset;
  CopyColOffset = colOffset;
}

// Writes grbit and idObj low byte first, then the author from byte 4. The last byte stays zero
// from the buffer's fill. Only the low 16 bits of IdObj are written, so an id of 65541 is saved as
// 5.
void TBaseNoteRecord::SaveToStream(IDataStream& writer, TSaveData* /*saveData*/, int32_t /*row*/) {
  const TExcelString author(2, GetAuthorForSave(), false);
  plat::TBytes bytes(static_cast<size_t>(4 + author.TotalSize() + 1), 0);
  bytes[0] = static_cast<uint8_t>(Grbit & 0xFF);
  bytes[1] = static_cast<uint8_t>(Grbit >> 8);
  bytes[2] = static_cast<uint8_t>(IdObj & 0xFF);
  bytes[3] = static_cast<uint8_t>((IdObj >> 8) & 0xFF);
  author.CopyToBytes(bytes, 4);
  writer.WriteBytes(bytes, static_cast<int32_t>(bytes.size()));
}

// This must agree with SaveToStream plus the 4 bytes of row and column that the list writes: 8
// fixed bytes, the author string and the pad byte.
int32_t TBaseNoteRecord::TotalSizeNoHeaders() const {
  return kFixedSize + TExcelString(2, GetAuthorForSave(), false).TotalSize() + 1;
}

// The collecting vector takes ownership of this. The note is freed when that vector in
// RemovingNotes is destroyed, after its shape has been handled.
void TBaseNoteRecord::FreeRowColRecord() {
  if (removedNotes != nullptr)
    removedNotes->emplace_back(this);
  else
    delete this;
}

// The list.

template <typename F>
void TNoteList::RemovingNotes(TDrawing& drawing, F&& edit) {
  std::vector<std::unique_ptr<TBaseNoteRecord>> removed;
  // The outer collector is saved and put back on both the normal path and the throwing path.
  // Nested operations therefore each collect their own notes, and removedNotes never outlives this
  // frame.
  auto* const outer = removedNotes;
  removedNotes = &removed;
  try {
    edit();
  } catch (...) {
    // When edit throws, the notes it already freed are destroyed with the vector, and DeleteShape
    // is never called for them.
    removedNotes = outer;
    throw;
  }
  removedNotes = outer;
  // The notes are out of the list: a shape that cannot be taken out is
  // reported here, and the notes are freed either way.
  for (const auto& note : removed) note->DeleteShape(drawing);
}

// Create has already required at least 10 bytes, so reading the row and column at 0 and 2 stays
// inside the body.
void TNoteList::LoadNote(const TxBaseRecord& record) {
  std::unique_ptr<TBaseNoteRecord> note = TBaseNoteRecord::Create(record);
  AddNote(record.GetUInt16(0), record.GetUInt16(2), std::move(note));
}

void TNoteList::AddNote(int32_t row, int32_t col, std::unique_ptr<TBaseNoteRecord> note) {
  // Both bounds errors report positions 1-based: row index r is reported as r + 1, next to
  // MaxRow() + 1.
  if (row < 0 || row > DzvConsts::MaxRow()) DzvRaiseXlsError(XlsMsg::ErrTooManyRows, {int64_t(row) + 1, int64_t(DzvConsts::MaxRow()) + 1});
  if (col < 0 || col > DzvConsts::MaxColumn())
    DzvRaiseXlsError(XlsMsg::ErrTooManyColumns, {int64_t(col) + 1, int64_t(DzvConsts::MaxColumn()) + 1});
  // The note is the slot's once the slot is in.
  EnsureRow(row).AddSorted(TCell::CreateForRecord(col, 0, note.get()));
  // The pointer is released only after AddSorted returns, so if the insert throws, the unique_ptr
  // still frees the note.
  note.release();
}

TBaseNoteRecord* TNoteList::AddNote(int32_t row, int32_t col, const TSheet& sheet, IWorkbookApi* workbook,
                                    const TObjectProperties* properties, TDrawing& drawing,
                                    const plat::UString& author, const TRichString& text) {
  if (col < 0 || col > DzvConsts::MaxColumn())
    DzvRaiseXlsError(31, {col, plat::UString(u"Column"), 0, DzvConsts::MaxColumn()});
  if (row < 0 || row > DzvConsts::MaxRow())
    DzvRaiseXlsError(XlsMsg::ErrTooManyRows, {int64_t(row) + 1, int64_t(DzvConsts::MaxRow()) + 1});
  std::unique_ptr<TBaseNoteRecord> note = TBaseNoteRecord::CreateEmpty();
  note->Grbit = 0;
  note->Author = author;
  // The shape is made before the old note is looked up, so if CreateShape throws, the list and the
  // old note's shape are still as they were.
  note->CreateShape(drawing, sheet, workbook, properties, row, col, text);
  // The note this one replaces takes its box along.
  if (TBaseNoteRecord* old = Find(row, col)) old->DeleteShape(drawing);
  // The raw pointer is taken before the move, and the list owns the note afterwards.
  TBaseNoteRecord* added = note.get();
  AddNote(row, col, std::move(note));
  return added;
}

TBaseNoteRecord* TNoteList::Find(int32_t row, int32_t col) const {
  // A negative row, or one at or past Count(), returns null without calling GetRow; a row that
  // exists is searched by column.
  const TNoteRecordList* list = row >= 0 && row < Count() ? GetRow(row) : nullptr;
  int32_t index = 0;
  return list != nullptr && list->Find(col, index) ? list->Note(index) : nullptr;
}

bool TNoteList::HasNotesInRow(int32_t row) const {
  const TNoteRecordList* list = row >= 0 && row < Count() ? GetRow(row) : nullptr;
  return list != nullptr && list->Count() > 0;
}

// Rows that were never created come back null and are skipped.
int32_t TNoteList::NoteCount() const {
  int32_t n = 0;
  for (int32_t r = 0; r < Count(); ++r)
    if (const TNoteRecordList* list = GetRow(r)) n += list->Count();
  return n;
}

void TNoteList::BindShapes(TDrawing& drawing, const TSheet& sheet) {
  ForEach([&](int32_t row, int32_t col, TBaseNoteRecord& note) { note.BindShape(drawing, sheet, row, col); });
}

void TNoteList::RestorePositions(TDrawing& drawing, const TSheet& sheet) {
  ForEach([&](int32_t row, int32_t col, TBaseNoteRecord& note) { note.RestorePosition(drawing, sheet, row, col); });
}

// Copying goes on after a failure, so every other waiting note still gets its shape. The failed
// slots are removed only after ForEach ends, so the rows and indices it walks do not change under
// it.
void TNoteList::CopyWaitingShapes(TDrawing& drawing, TSheetInfo* sheetInfo) {
  std::vector<std::pair<int32_t, int32_t>> failed;
  std::exception_ptr first;
  ForEach([&](int32_t row, int32_t col, TBaseNoteRecord& note) {
    if (!note.ShapeToCopy) return;
    try {
      note.CopyShape(drawing, sheetInfo);
    } catch (...) {
      if (!first) first = std::current_exception();
      failed.emplace_back(row, col);
    }
  });
  // A failed copy still names the shape of its source: it goes without
  // taking that shape along.
  for (const auto& [row, col] : failed) DeleteSlotsIn(row, col, col);
  // Only the first failure is rethrown; any later exceptions are dropped.
  if (first) std::rethrow_exception(first);
}

void TNoteList::InsertRange(const TXlsCellRange& range, int32_t insertMode, int32_t destRow, int32_t destCol,
                            int32_t rowCount, int32_t colCount, int32_t copyMode, TSheetInfo* sheetInfo,
                            TDrawing& drawing, const TSheet& sheet) {
  if (Count() == 0) return;
  // Copy modes 2 and 5 take no notes. Mode 5 is passed down as 2, so the inherited edit does not
  // copy notes either.
  const bool copies = copyMode != 2 && copyMode != 5;
  try {
    RemovingNotes(drawing, [&] {
      InsertAndCopyRange(range, insertMode, destRow, destCol, rowCount, colCount, copies ? copyMode : 2, sheetInfo);
    });
  } catch (...) {
    // Copies already in the list get their shapes all the same: none may
    // stay naming its source's shape.
    if (copies) {
      try {
        CopyWaitingShapes(drawing, sheetInfo);
      } catch (...) {
      }
    }
    // The insert's own error is the one rethrown; a failure of the shape copy above is swallowed.
    throw;
  }
  try {
    // RestorePositions runs after the shape copy on both paths, so copied boxes are placed as
    // well.
    if (copies) CopyWaitingShapes(drawing, sheetInfo);
  } catch (...) {
    RestorePositions(drawing, sheet);
    throw;
  }
  RestorePositions(drawing, sheet);
}

void TNoteList::CopyNotes(const TXlsCellRange& range, int32_t newRow, int32_t newCol, int32_t copyMode,
                          TSheetInfo* sheetInfo, TDrawing& drawing, const TSheet& sheet) {
  if (Count() == 0) return;
  // Example: range top 2 and left 3 copied to (10, 5) gives offsets 8 and 2, so a note at (4, 3)
  // lands at (12, 5).
  const int32_t rowOffset = newRow - range.Top, colOffset = newCol - range.Left;
  struct TCopied {
    int32_t Row, Col;
    std::unique_ptr<TBaseNoteRecord> Note;
  };
  std::vector<TCopied> copied;
  if (copyMode != 2 && copyMode != 5) {
    // Clones are only collected here. Adding them during ForEach would change the rows it is
    // walking, and the source notes must be read before the destination is cleared.
    ForEach([&](int32_t row, int32_t col, const TBaseNoteRecord& note) {
      if (!range.HasRow(row) || !range.HasCol(col)) return;
      std::unique_ptr<TBaseRecord> clone = note.Clone(sheetInfo);
      // Clone of a note returns a TBaseNoteRecord, so the released pointer is wrapped as one, and
      // the offsets of this copy replace the ones Clone carried.
      auto* made = static_cast<TBaseNoteRecord*>(clone.release());
      made->CopyRowOffset = rowOffset;
      made->CopyColOffset = colOffset;
      copied.push_back({row + rowOffset, col + colOffset, std::unique_ptr<TBaseNoteRecord>(made)});
    });
  }
  // The shapes are copied before the notes the block lands on go (the block
  // may overlap its copy); a failure takes the copies made so far out again.
  for (size_t i = 0; i < copied.size(); ++i) {
    try {
      copied[i].Note->CopyShape(drawing, sheetInfo);
    } catch (...) {
      for (size_t j = 0; j < i; ++j) {
        try {
          copied[j].Note->DeleteShape(drawing);
        } catch (...) {
        }
      }
      throw;
    }
  }
  // When the block overlaps its copy, this clear frees source notes too; their clones and shapes
  // already exist. Notes freed here lose their shapes through RemovingNotes.
  ClearNotes(range.Offset(newRow, newCol), drawing);
  for (TCopied& c : copied) {
    TBaseNoteRecord& note = *c.Note;
    // The reference taken before the move stays valid because the list now owns the note.
    AddNote(c.Row, c.Col, std::move(c.Note));
    note.RestorePosition(drawing, sheet, c.Row, c.Col);
  }
}

void TNoteList::DeleteNotes(const TXlsCellRange& range, int32_t rowCount, int32_t colCount, TSheetInfo* sheetInfo,
                            TDrawing& drawing, const TSheet& sheet) {
  if (Count() == 0) return;
  // Notes in the deleted band are freed into RemovingNotes and lose their shapes. The notes that
  // shift then have their boxes moved beside their new cells.
  RemovingNotes(drawing, [&] { DeleteRange(range, rowCount, sheetInfo, colCount); });
  RestorePositions(drawing, sheet);
}

void TNoteList::MoveNotes(const TXlsCellRange& range, int32_t newRow, int32_t newCol, TSheetInfo* sheetInfo,
                          TDrawing& drawing, const TSheet& sheet) {
  if (Count() == 0) return;
  // Notes this move frees lose their shapes. RestorePositions then places every remaining box
  // beside its cell.
  RemovingNotes(drawing, [&] { MoveRange(range, newRow, true, sheetInfo, newCol); });
  RestorePositions(drawing, sheet);
}

void TNoteList::ClearNotes(const TXlsCellRange& range, TDrawing& drawing) {
  if (Count() == 0) return;
  // No note changes position here, so no boxes need restoring.
  RemovingNotes(drawing, [&] { ClearRange(range); });
}

void TNoteList::ForgetNotesOfObjects(const std::vector<int32_t>& objIds) {
  if (objIds.empty()) return;
  std::vector<std::pair<int32_t, int32_t>> gone;
  ForEach([&](int32_t row, int32_t col, const TBaseNoteRecord& note) {
    // A note waiting for a shape copy is skipped, because its IdObj still names its source's shape
    // and not one of its own.
    if (!note.ShapeToCopy && std::find(objIds.begin(), objIds.end(), note.IdObj) != objIds.end())
      gone.emplace_back(row, col);
  });
  // Outside a range operation a freed note only goes: its shape went before.
  for (const auto& [row, col] : gone) DeleteSlotsIn(row, col, col);
}

}  // namespace dzv
