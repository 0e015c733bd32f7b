#pragma once
// The notes of a sheet: a NOTE record names a comment's cell, whether its
// box is shown, the object id of its shape in the sheet's drawing and its
// author. The notes are kept like cells, one list per row sorted by column,
// so that inserted, deleted and moved rows and columns take them along. The
// comment's shape (its text and its box) lives in the sheet's drawing; the
// drawing layer gives the notes their shapes (it installs the class of the
// notes it loads), and a note that goes with its cell takes its shape out of
// the drawing.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/biff8/RowColLists.h"
#include "engine/core/RichString.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IWorkbookApi;
class TDrawing;
class TObjectProperties;
class TSheet;
class TxBaseRecord;

class TBaseNoteRecord : public TBaseRowColRecord {
 public:
  static constexpr uint16_t kId = 0x001C;
  static constexpr uint16_t kShown = 0x0002;
  // Characters of the author a NOTE record keeps.
  static constexpr int32_t kMaxSavedAuthor = 54;

  uint16_t Grbit = 0;
  // The object id of the comment's shape (a NOTE record holds 16 bits of it).
  int32_t IdObj = 0;
  // Kept whole; cut when saved (GetAuthorForSave).
  plat::UString Author;
  // The shape id text of the comment's box in the .xlsx legacy drawing it
  // was read from (U+0000, "s" and the number), written back there while
  // no other shape of the package takes that number; copies carry it too.
  plat::UString LegacyShapeKey;
  // A copy of a note made with a cell copy that still names the shape of the
  // note it was copied from: its own shape is made by CopyShape, with the
  // offsets of the cell copy. Until then the note has no shape to delete.
  bool ShapeToCopy = false;
  int32_t CopyRowOffset = 0;
  int32_t CopyColOffset = 0;

  // A note of the installed drawing layer (or of this class without it)
  // from the body of a NOTE record: its row and column are read by the
  // caller; a body too short for the fields is message 4.
  static std::unique_ptr<TBaseNoteRecord> Create(const TxBaseRecord& record);
  // A new note of the installed drawing layer (or of this class), no shape
  // yet.
  static std::unique_ptr<TBaseNoteRecord> CreateEmpty();
  using TFactory = std::unique_ptr<TBaseNoteRecord> (*)();
  static void SetFactory(TFactory factory);

  bool Shown() const { return (Grbit & kShown) != 0; }
  // The first 54 characters of the author, "a" for none.
  plat::UString GetAuthorForSave() const;

  // Looks up the note's shape in drawing (by its object id): marks its
  // anchor as that of a comment and keeps the box's position relative to
  // the cell at (row, col). Nothing without a drawing layer.
  virtual void BindShape(TDrawing& /*drawing*/, const TSheet& /*sheet*/, int32_t /*row*/, int32_t /*col*/) {}
  // Puts the comment box back at its kept position beside the cell at
  // (row, col).
  virtual void RestorePosition(TDrawing& /*drawing*/, const TSheet& /*sheet*/, int32_t /*row*/, int32_t /*col*/) {}
  // Takes the note's shape out of drawing (the note is going). A shape
  // found outside the drawing's shapes is message 20.
  virtual void DeleteShape(TDrawing& /*drawing*/) {}
  // A note waiting for its shape (ShapeToCopy) gets a copy of the shape it
  // names, moved by the offsets of its cell copy, and takes the copy's
  // object id. Message 20 when that shape is not among the drawing's shapes;
  // a note without a shape is copied as it is.
  virtual void CopyShape(TDrawing& /*drawing*/, TSheetInfo* /*sheetInfo*/) { ShapeToCopy = false; }
  // The box of a new comment at (row, col): drawing adds a comment shape
  // described by properties (a standard box when none), the note takes its
  // object id, keeps the box's position beside the cell and puts text into
  // its text box. Nothing without a drawing layer.
  virtual void CreateShape(TDrawing& /*drawing*/, const TSheet& /*sheet*/, IWorkbookApi* /*workbook*/,
                           const TObjectProperties* /*properties*/, int32_t /*row*/, int32_t /*col*/,
                           const TRichString& /*text*/) {}
  // The comment's text with its runs, from its shape's text box; empty
  // without one.
  virtual TRichString GetRichText(const TDrawing& /*drawing*/) const { return {}; }
  plat::UString GetText(const TDrawing& drawing) const { return GetRichText(drawing).GetValue(); }

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  uint16_t GetId() const override { return kId; }
  // After the row and column the list writes: grbit, idObj, the author and
  // the pad byte.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSizeNoHeaders() const override;
  bool IsFormula() const override { return true; }
  int32_t GetCellKind() const override { return 0; }
  // A copy of a note by a range operation: keeps the offsets its shape is
  // to be copied with.
  void ArrangeCopyRange(const TXlsCellRange& range, int32_t row, TSheetInfo* sheetInfo, int32_t colOffset,
                        int32_t rowOffset) override;
  // Inside a range operation of the note list the note is handed to the
  // list, which takes its shape out of the drawing before freeing it;
  // elsewhere (the list itself going) it is only freed.
  void FreeRowColRecord() override;

 protected:
  // Copies this note's fields into copy.
  void CopyFieldsTo(TBaseNoteRecord& copy) const;
};

// The notes of one row.
class TNoteRecordList : public TBaseRowColRecordList {
 public:
  using TBaseRowColRecordList::TBaseRowColRecordList;
  int32_t XFSaveMode() const override { return 0; }
  TBaseNoteRecord* Note(int32_t index) const { return static_cast<TBaseNoteRecord*>(GetItem(index).GetRecord()); }
};

class TNoteList : public TBaseRowColList {
 public:
  TBaseRowColRecordList* CreateRowList(int32_t capacity) const override { return new TNoteRecordList(capacity); }
  TNoteRecordList* GetRow(int32_t row) const { return static_cast<TNoteRecordList*>(TBaseRowColList::GetRow(row)); }

  // A note read from a NOTE record, placed at the row and column the record
  // starts with (one already there goes). Message 4 for a short body.
  void LoadNote(const TxBaseRecord& record);
  // Puts note at (row, col), replacing one there.
  void AddNote(int32_t row, int32_t col, std::unique_ptr<TBaseNoteRecord> note);
  // A new comment at (row, col) (0-based) by author, showing text in a box
  // that properties describe (see TBaseNoteRecord::CreateShape); it
  // replaces a note there, whose shape goes. A column outside the sheet is
  // xls message 31.
  TBaseNoteRecord* AddNote(int32_t row, int32_t col, const TSheet& sheet, IWorkbookApi* workbook,
                           const TObjectProperties* properties, TDrawing& drawing, const plat::UString& author,
                           const TRichString& text);
  // The note at (row, col), or none.
  TBaseNoteRecord* Find(int32_t row, int32_t col) const;
  bool HasNotesInRow(int32_t row) const;
  // Every note, row by row and column by column.
  int32_t NoteCount() const;
  template <typename F>
  void ForEach(F&& visit) const {
    for (int32_t r = 0; r < Count(); ++r)
      if (const TNoteRecordList* list = GetRow(r))
        for (int32_t i = 0; i < list->Count(); ++i) visit(r, list->GetItem(i).GetCol(), *list->Note(i));
  }

  // Binds every note to its shape in drawing (after a load or a sheet copy).
  void BindShapes(TDrawing& drawing, const TSheet& sheet);
  // Every comment box back beside its cell.
  void RestorePositions(TDrawing& drawing, const TSheet& sheet);

  // The range operations of the cells; the notes that go take their shapes
  // out of drawing, and the boxes of the others go back beside their cells.
  // Copies of rows and columns take the notes copyMode takes (as the cells
  // do), each with a copy of its comment shape.
  void InsertRange(const TXlsCellRange& range, int32_t insertMode, int32_t destRow, int32_t destCol,
                   int32_t rowCount, int32_t colCount, int32_t copyMode, TSheetInfo* sheetInfo, TDrawing& drawing,
                   const TSheet& sheet);
  // A block copied to (newRow, newCol): the notes it lands on go, and the
  // notes of the block are copied with their shapes when copyMode takes
  // them (0, 1, 3, 4). A shape that cannot be copied (message 20) leaves the
  // notes as they were.
  void CopyNotes(const TXlsCellRange& range, int32_t newRow, int32_t newCol, int32_t copyMode,
                 TSheetInfo* sheetInfo, TDrawing& drawing, const TSheet& sheet);
  void DeleteNotes(const TXlsCellRange& range, int32_t rowCount, int32_t colCount, TSheetInfo* sheetInfo,
                   TDrawing& drawing, const TSheet& sheet);
  void MoveNotes(const TXlsCellRange& range, int32_t newRow, int32_t newCol, TSheetInfo* sheetInfo, TDrawing& drawing,
                 const TSheet& sheet);
  void ClearNotes(const TXlsCellRange& range, TDrawing& drawing);
  // The notes whose comment shapes (object ids objIds) were deleted from the
  // drawing go with them.
  void ForgetNotesOfObjects(const std::vector<int32_t>& objIds);

 private:
  // Runs edit; the notes it frees then take their shapes out of drawing.
  template <typename F>
  void RemovingNotes(TDrawing& drawing, F&& edit);
  // Copies the shapes of the notes waiting for one; a note whose shape
  // cannot be copied goes, and the first such failure is raised once the
  // others have theirs.
  void CopyWaitingShapes(TDrawing& drawing, TSheetInfo* sheetInfo);
};

}  // namespace dzv
