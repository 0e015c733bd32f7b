// A sheet's NOTE record read and written back (read again, the same note),
// and an Excel 95 picture: the old OBJ record's type and anchor, the IMDATA
// record with its CONTINUE records asked for its picture.
// Input: pieces of a 2-byte length and that many bytes: the NOTE body, the
// OBJ body, the IMDATA body, then its CONTINUE records.

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/TxBaseRecord.h"
#include "engine/biff8/ImDataRecords.h"
#include "engine/drawingrecords/NoteRecords.h"
#include "platform/rtl/Exception.h"

// fuzz-seeds: fuzz/seeds/note_records

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<plat::TBytes> pieces;
  size_t pos = 0;
  while (pos + 2 <= size && pieces.size() < 64) {
    const size_t n = std::min<size_t>(data[pos] | data[pos + 1] << 8, size - pos - 2);
    pieces.emplace_back(data + pos + 2, data + pos + 2 + n);
    pos += 2 + n;
  }
  if (pieces.empty()) return 0;
  try {
    const dzv::TNoteData note = dzv::ReadNoteRecord(dzv::TxBaseRecord(dzv::TNoteData::kRecordId, pieces[0]));
    const dzv::TNoteData back =
        dzv::ReadNoteRecord(dzv::TxBaseRecord(dzv::TNoteData::kRecordId, dzv::NoteRecordBody(note)));
    if (back.Row != note.Row || back.Col != note.Col || back.Flags != note.Flags || back.ObjId != note.ObjId ||
        back.Author != dzv::NoteAuthorToSave(note.Author))
      std::abort();
  } catch (const plat::Exception&) {
  }
  if (pieces.size() < 3) return 0;
  std::unique_ptr<dzv::TContinueRecord> none;
  auto obj = std::make_unique<dzv::TMsObj95>(pieces[1], none);
  (void)obj->GetObjType();
  try {
    (void)obj->GetAnchor();
  } catch (const plat::Exception&) {
  }
  std::unique_ptr<dzv::TContinueRecord> chain;
  for (size_t i = pieces.size(); i-- > 3;) {
    std::unique_ptr<dzv::TContinueRecord> next = std::move(chain);
    chain = std::make_unique<dzv::TContinueRecord>(0x003C, pieces[i], next);
  }
  dzv::TImDataRecord picture(pieces[2], chain, std::move(obj));
  (void)picture.GetImageType();
  (void)picture.GetImageData();
  (void)picture.ShallowClone();
  return 0;
}
