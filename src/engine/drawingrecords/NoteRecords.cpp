#include "engine/drawingrecords/NoteRecords.h"

#include <algorithm>

#include "engine/biff8/PassThroughParts.h"
#include "engine/core/Biff8Strings.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/DrawingCaches.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/drawingrecords/TextBoxData.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {
constexpr int32_t kFixedSize = 8;
}  // namespace

plat::UString NoteAuthorToSave(plat::UStringView author) {
  if (author.empty()) return u"a";
  const auto keep = std::min<size_t>(author.size(), DzvConsts::MaxCommentAuthorLen);
  return plat::UString(author.substr(0, keep));
}

void TNoteAuthorList::Add(const plat::UString& author) {
  if (index_.try_emplace(author, Count()).second) authors_.push_back(author);
}

int32_t TNoteAuthorList::IndexOf(const plat::UString& author) const {
  const auto found = index_.find(author);
  if (found == index_.end()) throw plat::ERangeError("Author not in the list");
  return found->second;
}

TNoteData ReadNoteRecord(const TxBaseRecord& record) {
  if (record.DataSize() < kFixedSize + 2) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  TNoteData note;
  note.Row = record.GetUInt16(0);
  note.Col = record.GetUInt16(2);
  note.Flags = record.GetUInt16(4);
  note.ObjId = record.GetUInt16(6);
  const std::span<const uint8_t> body(record.Data.data(), record.Data.size());
  try {
    if (GetBiff8StrLen(true, body, kFixedSize) > static_cast<int64_t>(body.size()) - kFixedSize)
      DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    int64_t size = 0;
    ReadBiff8UnicodeString(true, body, kFixedSize, size, note.Author);
  } catch (const plat::ERangeError&) {
    DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  }
  return note;
}

plat::TBytes NoteRecordBody(const TNoteData& note) {
  const TExcelString author(2, NoteAuthorToSave(note.Author), false);
  plat::TBytes body(kFixedSize + author.TotalSize() + 1, 0);
  const auto put16 = [&](int32_t pos, int32_t value) {
    body[pos] = static_cast<uint8_t>(value & 0xFF);
    body[pos + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
  };
  put16(0, note.Row);
  put16(2, note.Col);
  put16(4, note.Flags);
  put16(6, note.ObjId);
  author.CopyToBytes(body, kFixedSize);
  return body;
}

std::vector<TNoteData> NotesOf(const TNoteList& list) {
  std::vector<TNoteData> out;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const auto* record = dynamic_cast<const TxBaseRecord*>(list.Records[i]);
    if (record != nullptr && record->Id == TNoteData::kRecordId) out.push_back(ReadNoteRecord(*record));
  }
  return out;
}

TNoteAuthorList BuildAuthorList(const TNoteList& list) {
  std::vector<TNoteData> notes = NotesOf(list);
  std::stable_sort(notes.begin(), notes.end(), [](const TNoteData& a, const TNoteData& b) {
    return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
  });
  TNoteAuthorList authors;
  for (const TNoteData& note : notes) authors.Add(NoteAuthorToSave(note.Author));
  return authors;
}

void SetNoteAuthor(TNoteList& list, int32_t index, plat::UStringView author) {
  int32_t seen = 0;
  for (int32_t i = 0; i < list.Count() && index >= 0; ++i) {
    auto* record = dynamic_cast<TxBaseRecord*>(list.Records[i]);
    if (record == nullptr || record->Id != TNoteData::kRecordId) continue;
    if (seen++ != index) continue;
    TNoteData note = ReadNoteRecord(*record);
    note.Author = NoteAuthorToSave(author);
    record->Data = NoteRecordBody(note);
    return;
  }
  throw plat::ERangeError("Note index out of range");
}

plat::UString NoteText(const TDrawing& drawing, int32_t objId) {
  const auto* escher = dynamic_cast<const TEscherDrawing*>(&drawing);
  if (escher == nullptr || !escher->Stream().DwgCache().ObjCache) return {};
  const TEscherClientDataRecord* data = escher->Stream().DwgCache().ObjCache->FindById(objId);
  if (data == nullptr || data->Parent == nullptr) return {};
  // The comment's text is in the text box beside the object data.
  const TEscherContainerRecord& shape = *data->Parent;
  for (int32_t i = 0; i < shape.ContainedRecords.Count(); ++i) {
    const auto* box = dynamic_cast<const TEscherClientTextBoxRecord*>(shape.ContainedRecords[i]);
    if (box != nullptr && box->ClientData) return box->Txo().Text.GetValue();
  }
  return {};
}

}  // namespace dzv
