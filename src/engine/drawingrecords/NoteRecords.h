#pragma once
// The NOTE records of a sheet: the cell of a comment, whether its box is
// shown, the id of the object that holds its text, and its author.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzv {

class TxBaseRecord;
class TDrawing;
class TNoteList;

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

// Reads a NOTE record; a body too short for its fields is message 4.
TNoteData ReadNoteRecord(const TxBaseRecord& record);

// The body of a NOTE record for note (its author as NoteAuthorToSave gives
// it), ending with the pad byte the format writes after the author.
plat::TBytes NoteRecordBody(const TNoteData& note);

// The notes of a sheet's list, in the order of their records.
std::vector<TNoteData> NotesOf(const TNoteList& list);

// The authors of the notes of list as they are saved (NoteAuthorToSave),
// row by row and column by column.
TNoteAuthorList BuildAuthorList(const TNoteList& list);

// Gives the index-th note of list (counted as NotesOf counts them) a new
// author, stored as NoteAuthorToSave gives it. An index outside the notes is
// plat::ERangeError.
void SetNoteAuthor(TNoteList& list, int32_t index, plat::UStringView author);

// The text of a note: that of the text box after the OBJ record of objId in
// the sheet's drawing; empty when the drawing has none.
plat::UString NoteText(const TDrawing& drawing, int32_t objId);

}  // namespace dzv
