#pragma once
// The notes of a sheet bound to their comment shapes: the note finds its
// shape in the sheet's drawing by object id, keeps where its box lies beside
// its cell and puts it back there after rows and columns moved, reads the
// comment's text from the shape's text box, and takes the shape out of the
// drawing when the note goes. Also the NOTE record body as data, and the
// list of a sheet's note authors.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/biff8/NoteList.h"
#include "engine/core/ClientAnchor.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TxBaseRecord;
class TDrawing;
class TEscherClientDataRecord;
class TEscherClientTextBoxRecord;
class TEscherImageAnchorRecord;
class TEscherOPTRecord;
class IWorkbookApi;
struct TAbsoluteAnchorRect;

// A note of a sheet with a drawing layer.
class TNoteRecord final : public TBaseNoteRecord {
 public:
  TNoteRecord();
  ~TNoteRecord() override;

  // Where the comment box lies relative to the note's cell, kept when the
  // note was bound; none without an anchor.
  std::unique_ptr<TAbsoluteAnchorRect> KeptPosition;

  // The client data of the note's comment shape in drawing: the shape of
  // the note's object id when it is a comment; none otherwise.
  TEscherClientDataRecord* FindShape(const TDrawing& drawing) const;
  // The anchor of that shape, or none.
  TEscherImageAnchorRecord* FindAnchor(const TDrawing& drawing) const;
  // The text box and the property table of that shape, or none.
  TEscherClientTextBoxRecord* GetClientTextBox(const TDrawing& drawing) const;
  TEscherOPTRecord* GetOPT(const TDrawing& drawing) const;
  // The comment box put back beside the cell at (row, col), then its
  // anchor; an empty anchor when the shape has none.
  TClientAnchor GetAnchor(TDrawing& drawing, const TSheet& sheet, int32_t row, int32_t col);
  // The text of the shape's text box becomes text; nothing without one.
  void SetText(const TDrawing& drawing, const TRichString& text, IWorkbookApi* workbook);

  void BindShape(TDrawing& drawing, const TSheet& sheet, int32_t row, int32_t col) override;
  void RestorePosition(TDrawing& drawing, const TSheet& sheet, int32_t row, int32_t col) override;
  void DeleteShape(TDrawing& drawing) override;
  void CopyShape(TDrawing& drawing, TSheetInfo* sheetInfo) override;
  // (ObjectAdders.cpp)
  void CreateShape(TDrawing& drawing, const TSheet& sheet, IWorkbookApi* workbook, const TObjectProperties* properties,
                   int32_t row, int32_t col, const TRichString& text) override;
  TRichString GetRichText(const TDrawing& drawing) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
};

struct TNoteData {
  static constexpr int32_t kRecordId = 0x001C;
  static constexpr uint16_t kShown = 0x0002;

  int32_t Row = 0;
  int32_t Col = 0;
  uint16_t Flags = 0;
  int32_t ObjId = 0;
  plat::UString Author;

  bool Shown() const { return (Flags & kShown) != 0; }
};

// The author as a NOTE record stores it: its first 54 characters, "a" for
// none.
plat::UString NoteAuthorToSave(plat::UStringView author);

// The distinct authors of a sheet's comments in the order they first appear.
class TNoteAuthorList {
 public:
  // Nothing when author is there already; otherwise it takes the next index.
  void Add(const plat::UString& author);
  // The index of author, which must be in the list (plat::ERangeError
  // otherwise).
  int32_t IndexOf(const plat::UString& author) const;
  const std::vector<plat::UString>& GetAuthors() const { return authors_; }
  int32_t Count() const { return static_cast<int32_t>(authors_.size()); }

 private:
  std::vector<plat::UString> authors_;
  std::unordered_map<plat::UString, int32_t> index_;
};

// Installs TNoteRecord as the class of the notes the record model loads.
void InstallNoteRecords();
void UninstallNoteRecords();

// Reads a NOTE record; a body too short for its fields is message 4.
TNoteData ReadNoteRecord(const TxBaseRecord& record);

// The body of a NOTE record for note (its author as NoteAuthorToSave gives
// it), ending with the pad byte the format writes after the author.
plat::TBytes NoteRecordBody(const TNoteData& note);

// The notes of a sheet's list, row by row and column by column.
std::vector<TNoteData> NotesOf(const TNoteList& list);

// The authors of the notes of list as they are saved (NoteAuthorToSave),
// row by row and column by column.
TNoteAuthorList BuildAuthorList(const TNoteList& list);

// Gives the index-th note of list (counted as NotesOf counts them) a new
// author, kept whole and saved as NoteAuthorToSave gives it. An index
// outside the notes is plat::ERangeError.
void SetNoteAuthor(TNoteList& list, int32_t index, plat::UStringView author);

// The text of a note: that of the text box after the OBJ record of objId in
// the sheet's drawing; empty when the drawing has none.
plat::UString NoteText(const TDrawing& drawing, int32_t objId);

}  // namespace dzv
