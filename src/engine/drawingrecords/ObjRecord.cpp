/*
 * Turns an OBJ record body into a list of sub-records and writes them back one after another
 * behind a single record header. Create walks the body by each sub-record's kind and length words.
 * It keeps most kinds as raw bytes and parses the macro, scroll-bar, check-box, picture and list
 * formulas into formula sub-records. Insert keeps the list in the order OrderOf gives as
 * sub-records arrive, and CheckFieldsPresent rejects raw sub-records too short for the fixed
 * offsets the accessors use. The object id is split: the low 16 bits live in ftCmo and the rest in
 * highObjectId_. Row, column and sheet adjustments go to every sub-record in turn.
 */
#include "engine/drawingrecords/ObjRecord.h"

#include <array>

#include "engine/biff8/NameRecordList.h"
#include "engine/containers/FutureStorage.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DataStream.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// Raised by Insert when a kind already present arrives again and is a formula sub-record, or
// arrives through AddSubrecord.
[[noreturn]] void RaiseRepeated() { throw EDudoZovException(u"TObjRecord: sub-record kind repeated (Assertion failure)"); }

// Trailing bytes of a list data sub-record made by SetFormula. They are 14 bytes long, enough for
// both the 8- and the 12-byte minimum that CheckFieldsPresent asks of list data.
plat::TBytes ListDataTrailing() { return {0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 8, 0, 0, 0}; }

// The bytes a raw sub-record must hold, header included, for the fields the
// engine reads and writes in it (0: none are read).
size_t FixedSubrecordSize(int32_t ft) {
  // The sizes count the 4-byte kind and length header. For example, ftCmo needs 10 bytes because
  // GetObjectType, GetObjectId and GetCmoFlags read words at offsets 4, 6 and 8, and the last of
  // these ends at byte 10.
  switch (ft) {
    case ObjFt::PioGrbit: return 6;    // flags
    case ObjFt::Sbs: return 24;        // iVal .. flags
    case ObjFt::GboData: return 10;    // flags
    case ObjFt::RboData: return 8;     // next button, first button
    case ObjFt::CblsData: return 12;   // state .. flags
    case ObjFt::Cmo: return 10;        // type, id, flags
    default: return 0;
  }
}

// A sub-record read from a file too short for the fields the engine reads
// (and a save writes back) is a damaged OBJ record: it ends the load,
// instead of failing later in a save or a query. The list fields after a
// list formula are cLines, iSel, flags and idEdit; a drop-down's go on with
// its line count.
void CheckFieldsPresent(const TObjRecord& record) {
  // Only raw sub-records are measured here, and kinds whose size is 0 pass whatever their length.
  // Formula sub-records bound-check their own reads instead.
  for (const auto& sub : record.Subrecords) {
    if (const auto* raw = dynamic_cast<const TxObjSubrecord*>(sub.get())) {
      if (raw->Bytes.size() < FixedSubrecordSize(raw->GetId())) DzvRaiseDamagedRecord(TObjRecord::kId);
    }
  }
  // The list bytes after the list formula must number 8, or 12 when ftCmo's object type word
  // equals 20. A record without ftCmo gets the 8-byte minimum.
  if (const TLbsDataSubrecord* list = record.FindListData()) {
    const TxObjSubrecord* cmo = record.FindRaw(ObjFt::Cmo);
    const bool dropDown = cmo != nullptr && cmo->GetWord(4) == 20;
    if (list->Trailing.size() < (dropDown ? 12u : 8u)) DzvRaiseDamagedRecord(TObjRecord::kId);
  }
}

}  // namespace

TObjRecord::TObjRecord() = default;
TObjRecord::~TObjRecord() = default;

// A linear search of the table. Insert only compares the values with < and >, so the gap at 13 has
// no effect; a kind outside the table gets -1.
int32_t TObjRecord::OrderOf(int32_t ft) {
  // The field order of the record: common data, group, clipboard format,
  // picture flags, check box, radio button, scroll bar, note, macro,
  // picture formula, linked cells, check box data, radio button data, edit
  // box data, list data, group box data.
  static constexpr std::array<std::pair<int32_t, int32_t>, 17> kOrder{{{0x15, 0},
                                                                       {0x06, 1},
                                                                       {0x07, 2},
                                                                       {0x08, 3},
                                                                       {0x0A, 4},
                                                                       {0x0B, 5},
                                                                       {0x0C, 6},
                                                                       {0x0D, 7},
                                                                       {0x04, 8},
                                                                       {0x09, 9},
                                                                       {0x14, 10},
                                                                       {0x0E, 11},
                                                                       {0x12, 12},
                                                                       {0x11, 14},
                                                                       {0x10, 15},
                                                                       {0x13, 16},
                                                                       {0x0F, 17}}};
  for (const auto& [kind, order] : kOrder)
    if (kind == ft) return order;
  return -1;
}

std::unique_ptr<TObjRecord> TObjRecord::Create(std::unique_ptr<TContinueRecord>& continueRecord,
                                               TFunctionCache* cache, IFormulaNameList* names,
                                               std::span<const uint8_t> body) {
  auto record = std::make_unique<TObjRecord>();
  // The record now owns the CONTINUE chain, and the caller's pointer is left empty.
  record->Continue = std::move(continueRecord);
  const int32_t size = static_cast<int32_t>(body.size());
  int32_t p = 0;
  // Each sub-record is a 2-byte kind, a 2-byte length cb and cb bytes of content, so p moves on by
  // cb + 4.
  while (p < size) {
    // With fewer than 2 bytes left, no kind word can be read.
    if (size - p < 2) {
      // A stray byte after the last sub-record: kept as it is.
      record->Insert(std::make_unique<TxObjSubrecord>(plat::TBytes(body.begin() + p, body.end())), true);
      break;
    }
    const int32_t ft = BytesGetUInt16(body, p);
    // Everything from the end marker to the end of the body is kept as one raw sub-record, so any
    // bytes after the marker are written back unchanged. Insert always places an End sub-record
    // last.
    if (ft == ObjFt::End) {
      record->Insert(std::make_unique<TxObjSubrecord>(plat::TBytes(body.begin() + p, body.end())), true);
      break;
    }
    const int32_t cb = BytesGetUInt16(body, p + 2);
    switch (ft) {
      // The formula is read from p + 2, so the sub-record's own cb doubles as the formula's cbFmla
      // word. With allowRepeat false, a second formula of the same kind raises RaiseRepeated.
      case ObjFt::Macro:
      case ObjFt::SbsFmla:
      case ObjFt::CblsFmla: {
        int32_t q = p + 2;
        record->Insert(std::make_unique<TFmlaObjSubrecord>(ft, TObjFormula::Read(body, q, cache, names)), false);
        break;
      }
      // The picture flags decide how many bytes follow the formula, so ftPioGrbit must have been
      // read earlier in the body. Without it, or when it is shorter than 6 bytes, -1 is passed and
      // only the formula's own parts are read.
      case ObjFt::PictFmla: {
        const TxObjSubrecord* pio = record->FindRaw(ObjFt::PioGrbit);
        const int32_t pioFlags = pio && pio->Bytes.size() >= 6 ? pio->GetWord(4) : -1;
        record->Insert(TPicFmlaObjSubrecord::Read(body, p, pioFlags, cache, names), false);
        break;
      }
      // The 2-byte cb word is kept as the header and rewritten at save. Everything after the list
      // formula, up to the end of the body, becomes the trailing bytes. The function returns at
      // once, so list data is always the last sub-record parsed, and any end marker is held inside
      // its trailing bytes.
      case ObjFt::LbsData: {
        plat::TBytes header(body.begin() + p + 2, body.begin() + p + 4);
        int32_t q = p + 4;
        std::unique_ptr<TObjFormula> formula = TObjFormula::Read(body, q, cache, names);
        if (q > size) throw plat::ERangeError("List data runs past the record");
        record->Insert(std::make_unique<TLbsDataSubrecord>(std::move(formula), std::move(header),
                                                           plat::TBytes(body.begin() + q, body.end())),
                       false);
        CheckFieldsPresent(*record);
        return record;
      }
      // The whole sub-record, header included, is kept as bytes after checking that cb stays
      // inside the body.
      default: {
        if (p + 4 + cb > size) throw plat::ERangeError("Object sub-record runs past the record");
        plat::TBytes bytes(body.begin() + p, body.begin() + p + 4 + cb);
        // The reserved fields of the common object data are not kept.
        if (ft == ObjFt::Cmo)
          for (int32_t i = 4 + 6; i < 4 + cb; ++i) bytes[static_cast<size_t>(i)] = 0;
        record->Insert(std::make_unique<TxObjSubrecord>(std::move(bytes)), true);
        break;
      }
    }
    p += cb + 4;
  }
  // Reached when the body ends without list data: at the end marker, at a stray byte, or simply at
  // its end.
  CheckFieldsPresent(*record);
  return record;
}

// Formula sub-records and those built by the engine go through here. Unlike while reading, a kind
// already present always raises here.
void TObjRecord::AddSubrecord(std::unique_ptr<TObjSubrecord> sub) { Insert(std::move(sub), false); }

// A repeated raw kind (allowed only while reading) goes right after lastInserted_, or at the end
// when that pointer is no longer in the list. Any other sub-record goes before the first one it
// does not belong after. End always goes last, nothing goes after End, and a kind outside the
// table stops at the first sub-record. Example: with [ftCmo (0), End] present, adding ftMacro (8)
// passes ftCmo because 8 > 0 and then stops at End.
void TObjRecord::Insert(std::unique_ptr<TObjSubrecord> sub, bool allowRepeat) {
  const int32_t ft = sub->GetId();
  if (FindSubrecord(ft) != nullptr) {
    // Some writers put a second raw sub-record of a kind where another
    // belongs; it stays right after the sub-record read before it.
    if (!allowRepeat || dynamic_cast<TxObjSubrecord*>(sub.get()) == nullptr) RaiseRepeated();
    size_t at = Subrecords.size();
    for (size_t i = 0; i < Subrecords.size(); ++i)
      if (Subrecords[i].get() == lastInserted_) at = i + 1;
    // A third repeat of the same kind then lands after the second.
    lastInserted_ = sub.get();
    Subrecords.insert(Subrecords.begin() + static_cast<long>(at), std::move(sub));
    return;
  }
  const int32_t order = OrderOf(ft);
  size_t i = 0;
  for (; i < Subrecords.size(); ++i) {
    const int32_t existing = Subrecords[i]->GetId();
    const int32_t existingOrder = OrderOf(existing);
    const bool after = ft == ObjFt::End ||
                       (existing != ObjFt::End && order >= 0 && (existingOrder < 0 || order > existingOrder));
    if (!after) break;
  }
  lastInserted_ = sub.get();
  Subrecords.insert(Subrecords.begin() + static_cast<long>(i), std::move(sub));
}

// Gives the first sub-record of a kind, so repeated raw sub-records after it are never returned
// here.
TObjSubrecord* TObjRecord::FindSubrecord(int32_t ft) const {
  for (const auto& s : Subrecords)
    if (s->GetId() == ft) return s.get();
  return nullptr;
}

// The body length: the sum of each sub-record's TotalSize, without the 4-byte record header that
// TotalSize adds.
int32_t TObjRecord::TotalSizeNoHeaders() const {
  int32_t size = 0;
  for (const auto& s : Subrecords) size += s->TotalSize();
  return size;
}

// Saves with no list box height, so the scroll bar's page size is left as stored; the row argument
// is not used.
void TObjRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t /*row*/) {
  TObjSaveData data;
  data.Save = saveData;
  SaveWith(writer, data);
}

void TObjRecord::SaveWith(IDataStream& writer, const TObjSaveData& saveData) {
  // The size is taken before writing. Formula sizes come from re-encoding their tokens, and the
  // header rewrites and scroll-bar clamping done while writing change only values, not lengths.
  const int32_t size = TotalSizeNoHeaders();
  if (size > 0xFFFF) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  // The record holds 16 bits of the id: past them ids would repeat.
  if (highObjectId_ != 0) DzvRaiseXlsError(1, {GetObjectId(), 0xFFFF});
  writer.WriteRecordHeader(kId, static_cast<uint16_t>(size));
  int32_t offset = 0;
  // offset is where each sub-record starts within the body; the list data header is computed from
  // it.
  for (const auto& s : Subrecords) {
    s->SaveToStream(writer, saveData, offset);
    offset += s->TotalSize();
  }
}

// Copies the sub-records and the high id bits. lastInserted_ and the CONTINUE chain are not
// carried over.
std::unique_ptr<TObjRecord> TObjRecord::CloneObj(const TSheetInfo* sheetInfo) const {
  auto copy = std::make_unique<TObjRecord>();
  copy->highObjectId_ = highObjectId_;
  copy->Subrecords.reserve(Subrecords.size());
  for (const auto& s : Subrecords) copy->Subrecords.push_back(s->Clone(sheetInfo));
  return copy;
}

std::unique_ptr<TBaseRecord> TObjRecord::Clone(TSheetInfo* sheetInfo) const { return CloneObj(sheetInfo); }

// A null sheetInfo makes each formula clone its tokens within the same workbook.
std::unique_ptr<TBaseRecord> TObjRecord::ShallowClone() const { return CloneObj(nullptr); }

// ---------------------------------------------------------------------------
// Fixed sub-records

TxObjSubrecord& TObjRecord::Cmo() const {
  TxObjSubrecord* cmo = FindRaw(ObjFt::Cmo);
  if (cmo == nullptr) throw plat::ERangeError("The object has no common object data");
  return *cmo;
}

// Example: highObjectId_ = 1 and ftCmo's id word 0x0005 give 0x10005, which is 65541.
int32_t TObjRecord::GetObjectId() const { return highObjectId_ * 0x10000 + Cmo().GetWord(6); }
// Example: id 70000 stores 4464 in ftCmo and 1 in highObjectId_, and SaveWith then refuses the
// record. A negative id keeps its low 16 bits and a high part of 0.
void TObjRecord::SetObjectId(int32_t id) {
  Cmo().SetWord(6, static_cast<uint16_t>(id & 0xFFFF));
  highObjectId_ = id < 0 ? 0 : id / 0x10000;
}
int32_t TObjRecord::GetObjectType() const { return Cmo().GetWord(4); }
int32_t TObjRecord::GetCmoFlags() const { return Cmo().GetWord(8); }
void TObjRecord::SetCmoFlags(int32_t flags) { Cmo().SetWord(8, static_cast<uint16_t>(flags)); }

// The flags are the first content word of ftPioGrbit, at offset 4. Without that sub-record the
// getter returns false and the setter does nothing.
bool TObjRecord::GetPictureFlag(uint16_t mask) const {
  const TxObjSubrecord* pio = FindRaw(ObjFt::PioGrbit);
  return pio != nullptr && (pio->GetWord(4) & mask) != 0;
}

void TObjRecord::SetPictureFlag(uint16_t mask, bool on) {
  if (TxObjSubrecord* pio = FindRaw(ObjFt::PioGrbit)) pio->SetBits(4, mask, on);
}

// An object without a picture formula counts as auto-picture whatever its flags.
bool TObjRecord::IsAutoPict() const { return FindPicFormula() == nullptr || GetPictureFlag(0x0001); }

bool TObjRecord::IsControl() const { return FindPicFormula() != nullptr && GetPictureFlag(0x0010); }

// The record must have neither flag bit 0x0002 nor 0x0010 set, and the picture formula must be a
// single reference or name token.
bool TObjRecord::IsLinkedPicture() const {
  const TPicFmlaObjSubrecord* pic = FindPicFormula();
  return pic != nullptr && !GetPictureFlag(0x0012) && pic->IsReferenceFormula();
}

bool TObjRecord::IsEmbeddedObject() const {
  return FindPicFormula() != nullptr && !IsLinkedPicture() && FindRaw(ObjFt::PioGrbit) != nullptr &&
         !GetPictureFlag(0x0010);
}

// Any stored value other than 0 or 1 reads as 2.
int32_t TObjRecord::GetCheckBoxState() const {
  const TxObjSubrecord* data = FindRaw(ObjFt::CblsData);
  if (data == nullptr) return 2;
  const int32_t v = data->GetWord(4);
  return v == 0 || v == 1 ? v : 2;
}

// An out-of-range state is stored as 2. For example, state 5 on a box already at 2 returns false
// and writes nothing.
bool TObjRecord::SetCheckBoxState(int32_t state) {
  TxObjSubrecord* data = FindRaw(ObjFt::CblsData);
  if (data == nullptr) return false;
  const uint16_t value = state == 0 || state == 1 ? static_cast<uint16_t>(state) : 2;
  if (data->GetWord(4) == value) return false;
  data->SetWord(4, value);
  return true;
}

// The first kind present, in this order, decides; a cleared bit means 3D. Set3D writes every kind
// present.
bool TObjRecord::Is3D() const {
  if (const TxObjSubrecord* s = FindRaw(ObjFt::CblsData)) return (s->GetWord(10) & 1) == 0;
  if (const TxObjSubrecord* s = FindRaw(ObjFt::GboData)) return (s->GetWord(8) & 1) == 0;
  if (const TLbsDataSubrecord* s = FindListData()) return (s->GetTrailingWord(4) & 0x0008) == 0;
  if (const TxObjSubrecord* s = FindRaw(ObjFt::Sbs)) return (s->GetWord(22) & 0x0008) == 0;
  return true;
}

void TObjRecord::Set3D(bool value) {
  if (TxObjSubrecord* s = FindRaw(ObjFt::CblsData)) s->SetBits(10, 1, !value);
  if (TxObjSubrecord* s = FindRaw(ObjFt::GboData)) s->SetBits(8, 1, !value);
  if (TLbsDataSubrecord* s = FindListData()) s->SetTrailingBits(4, 0x0008, !value);
  if (TxObjSubrecord* s = FindRaw(ObjFt::Sbs)) s->SetBits(22, 0x0008, !value);
}

// ---------------------------------------------------------------------------
// Formula sub-records

void TObjRecord::SetFormula(int32_t ft, std::unique_ptr<TParsedTokenList> tokens) {
  // A formula sub-record of that kind just takes the new tokens. If the kind exists only as a raw
  // sub-record, FindFormula returns null and AddSubrecord raises the repeat error. The placeholder
  // headers of new list and picture formulas are replaced at save by UpdateHeader.
  if (TFmlaObjSubrecord* f = FindFormula(ft)) return f->SetTokens(std::move(tokens));
  auto formula = std::make_unique<TObjFormula>(std::move(tokens));
  if (ft == ObjFt::LbsData) {
    AddSubrecord(std::make_unique<TLbsDataSubrecord>(std::move(formula), plat::TBytes{0xEE, 0x1F}, ListDataTrailing()));
  } else if (ft == ObjFt::PictFmla) {
    AddSubrecord(std::make_unique<TPicFmlaObjSubrecord>(std::move(formula), plat::TBytes(2, 0), plat::TBytes(),
                                                        nullptr, nullptr, nullptr));
  } else {
    AddSubrecord(std::make_unique<TFmlaObjSubrecord>(ft, std::move(formula)));
  }
}

// Only the first formula sub-record of the kind is touched. A bare one is removed and
// lastInserted_ is cleared so that Insert cannot compare against a freed object; otherwise only
// the tokens are emptied, keeping header and trailing bytes.
void TObjRecord::RemoveFormula(int32_t ft) {
  for (size_t i = 0; i < Subrecords.size(); ++i) {
    auto* f = dynamic_cast<TFmlaObjSubrecord*>(Subrecords[i].get());
    if (f == nullptr || f->Ft != ft) continue;
    if (f->IsBare()) {
      if (lastInserted_ == f) lastInserted_ = nullptr;
      Subrecords.erase(Subrecords.begin() + static_cast<long>(i));
    } else {
      f->ResetTokens();
    }
    return;
  }
}

// Both do nothing without a picture formula, and also when it lacks the linked-cell or list-fill
// part.
void TObjRecord::ClearControlFormula(bool listFill) {
  if (TPicFmlaObjSubrecord* pic = FindPicFormula()) pic->ClearControlFormula(listFill);
}

void TObjRecord::SetControlFormula(std::unique_ptr<TParsedTokenList> tokens, bool listFill) {
  TPicFmlaObjSubrecord* pic = FindPicFormula();
  if (pic == nullptr) return;
  if (listFill)
    pic->SetListFillTokens(std::move(tokens));
  else
    pic->SetLinkedCellTokens(std::move(tokens));
}

void TObjRecord::AddControlPictFormula(const plat::UString& className, const TPartsAndRelationships* relationships,
                                       std::unique_ptr<TObjFormula> linkedCell,
                                       std::unique_ptr<TObjFormula> listFill) {
  // Through AddSubrecord, so a record that already has a picture formula raises the repeat error.
  AddSubrecord(
      TPicFmlaObjSubrecord::CreateForControl(className, relationships, std::move(linkedCell), std::move(listFill)));
}

void TObjRecord::AddLinkedPictureFormula(std::unique_ptr<TObjFormula> formula) {
  AddSubrecord(TPicFmlaObjSubrecord::CreateForLinkedPicture(std::move(formula)));
}

// The relationships belong to the picture formula sub-record; the pointer stays valid only while
// that sub-record does.
TPartsAndRelationships* TObjRecord::GetRelationships() const {
  const TPicFmlaObjSubrecord* pic = FindPicFormula();
  return pic ? pic->Relationships.get() : nullptr;
}

bool TObjRecord::IsAutoFilter() const {
  const TLbsDataSubrecord* list = FindListData();
  return list != nullptr && list->IsAutoFilterList();
}

bool TObjRecord::IsUIDropDown() const {
  const TLbsDataSubrecord* list = FindListData();
  return list != nullptr && list->HasUIListFlags();
}

bool TObjRecord::HasExternalRefs() const {
  for (const auto& s : Subrecords)
    if (s->HasExternalRefs()) return true;
  return false;
}

// These forwards reach each sub-record; each kind decides what the change means for its own
// contents.
void TObjRecord::ArrangeCopyRowsAndCols(int32_t rowOffset, int32_t colOffset, const TSheetInfo& info) {
  for (auto& s : Subrecords) s->ArrangeCopyRowsAndCols(rowOffset, colOffset, info);
}
void TObjRecord::ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& info,
                                    int32_t colCount) {
  for (auto& s : Subrecords) s->ArrangeInsertRange(range, rowCount, info, colCount);
}
void TObjRecord::ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& info, int32_t newCol) {
  for (auto& s : Subrecords) s->ArrangeMoveRange(range, newRow, info, newCol);
}
void TObjRecord::RenameTable(const plat::UString& oldName, const plat::UString& newName) {
  for (auto& s : Subrecords) s->RenameTable(oldName, newName);
}
void TObjRecord::ArrangeCopySheet(const TSheetInfo& info) {
  for (auto& s : Subrecords) s->ArrangeCopySheet(info);
}
void TObjRecord::UpdateDeletedRanges(TCoreDeletedRanges& deleted) {
  for (auto& s : Subrecords) s->UpdateDeletedRanges(deleted);
}

}  // namespace dzv
