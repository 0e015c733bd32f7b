#pragma once
// The NOTE records of a sheet: the cell of a comment, whether its box is
// shown, the id of the object that holds its text, and its author.

#include <cstdint>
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

// Reads a NOTE record; a body too short for its fields is message 4.
TNoteData ReadNoteRecord(const TxBaseRecord& record);

// The body of a NOTE record for note (its author as NoteAuthorToSave gives
// it), ending with the pad byte the format writes after the author.
plat::TBytes NoteRecordBody(const TNoteData& note);

// The notes of a sheet's list, in the order of their records.
std::vector<TNoteData> NotesOf(const TNoteList& list);

// The text of a note: that of the text box after the OBJ record of objId in
// the sheet's drawing; empty when the drawing has none.
plat::UString NoteText(const TDrawing& drawing, int32_t objId);

}  // namespace dzv
