/*
 * Implements the sub-record kinds an OBJ record holds and the formulas inside them. Raw
 * sub-records are byte arrays with word accessors at offsets counted from their kind word. A
 * TObjFormula is a length-prefixed BIFF8 formula, parsed into tokens when read and encoded again
 * at each size query and each save, so sizes follow token edits. Formula sub-records wrap one
 * formula with header and trailing bytes. The picture formula subtype may add linked-cell and
 * list-fill formulas, read and written after its trailing bytes. Row, column and sheet changes
 * reach TTokenManipulator only for non-empty token lists.
 */
#include "engine/drawingrecords/ObjSubrecords.h"

#include "engine/containers/FutureStorage.h"
#include "engine/core/Biff8Strings.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/CellRange.h"
#include "engine/core/DataStream.h"
#include "engine/core/SaveData.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/Biff8FormulaWriter.h"
#include "engine/formulas/DataTableTokens.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/NameTokens.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "engine/formulas/TokenManipulator.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// [pos, pos + count) must lie inside the array.
void CheckInside(size_t size, int64_t pos, int64_t count) {
  // The sum is taken in 64 bits, so a large pos plus count cannot wrap around and pass the test.
  if (pos < 0 || count < 0 || pos + count > static_cast<int64_t>(size))
    throw plat::ERangeError("Object sub-record runs past the record");
}

plat::TBytes Slice(std::span<const uint8_t> body, int64_t pos, int64_t count) {
  CheckInside(body.size(), pos, count);
  return plat::TBytes(body.begin() + pos, body.begin() + pos + count);
}

// Formulas of the engine's own object bodies hold no function tokens; one
// process-wide cache serves them.
TFunctionCache& TemplateCache() {
  static TFunctionCache cache;
  return cache;
}

// Tokens are moved into the destination workbook's function cache only when the copy goes between
// workbooks and that cache exists; any other clone stays in the same workbook.
std::unique_ptr<TParsedTokenList> CloneTokens(const TParsedTokenList& tokens, const TSheetInfo* info) {
  TFunctionCache* dest = info ? info->DestFunctionCache : nullptr;
  const bool toOther = info != nullptr && dest != nullptr && info->CopiesBetweenWorkbooks();
  return tokens.Clone(toOther, toOther ? dest : nullptr);
}

// Tokens hold 0-based rows and columns, addresses 1-based. For example, row 0, column 2 becomes
// (1, 3).
TCellAddress Corner(const plat::UString* sheet, int32_t row, int32_t col, bool rowAbs, bool colAbs) {
  if (sheet) return TCellAddress::CreateSheet(*sheet, row + 1, col + 1, rowAbs, colAbs);
  return TCellAddress::CreateAbs(row + 1, col + 1, rowAbs, colAbs);
}

uint16_t WordAt(const plat::TBytes& bytes, int32_t offset) { return BytesGetUInt16(bytes, offset); }

// Example: a word 0x0009 with mask 0x0008 turned off becomes 0x0001.
void SetBitsAt(plat::TBytes& bytes, int32_t offset, uint16_t mask, bool on) {
  const uint16_t v = BytesGetUInt16(bytes, offset);
  BytesSetUInt16(bytes, offset, on ? (v | mask) : (v & ~mask));
}

}  // namespace

// ---------------------------------------------------------------------------
// Raw sub-records

int32_t TxObjSubrecord::GetId() const { return Bytes.size() < 2 ? 0 : WordAt(Bytes, 0); }

// Offsets count from the kind word, so a sub-record's first content word is at offset 4.
uint16_t TxObjSubrecord::GetWord(int32_t offset) const { return WordAt(Bytes, offset); }

void TxObjSubrecord::SetWord(int32_t offset, uint16_t value) { BytesSetUInt16(Bytes, offset, value); }

void TxObjSubrecord::SetBits(int32_t offset, uint16_t mask, bool on) { SetBitsAt(Bytes, offset, mask, on); }

// Clamps the values into order. A minimum above 0x7FFF becomes 0, the maximum is raised to the
// minimum and capped at 0x7FFF, and the value is kept between them. Example: min 0x9000, max 10,
// value 50 become 0, 10 and 10. With a height, the word at 16 becomes height / 193, truncated and
// capped at 65535; height 1930 gives 10.
void TxObjSubrecord::NormalizeScrollBar(bool hasHeight, double height) {
  uint16_t iMin = GetWord(10);
  if (iMin > 0x7FFF) iMin = 0;
  uint16_t iMax = GetWord(12);
  if (iMax < iMin) iMax = iMin;
  if (iMax > 0x7FFF) iMax = 0x7FFF;
  uint16_t iVal = GetWord(8);
  if (iVal < iMin) iVal = iMin;
  if (iVal > iMax) iVal = iMax;
  SetWord(8, iVal);
  SetWord(10, iMin);
  SetWord(12, iMax);
  if (hasHeight && height > 0) {
    const double page = height / 193.0;
    SetWord(16, static_cast<uint16_t>(page >= 65535.0 ? 65535 : static_cast<int32_t>(page)));
  }
}

void TxObjSubrecord::SaveToStream(IDataStream& writer, const TObjSaveData& saveData, int32_t /*offset*/) {
  // The clamped words are written into Bytes itself, so they stay changed in the record after the
  // save.
  if (GetId() == ObjFt::Sbs) NormalizeScrollBar(saveData.HasListBoxHeight, saveData.ListBoxHeight);
  writer.WriteBytes(Bytes, static_cast<int32_t>(Bytes.size()));
}

std::unique_ptr<TObjSubrecord> TxObjSubrecord::Clone(const TSheetInfo* /*sheetInfo*/) const {
  return std::make_unique<TxObjSubrecord>(Bytes);
}

// ---------------------------------------------------------------------------
// Object formulas

TObjFormula::TObjFormula() : tokens_(std::make_unique<TParsedTokenList>()) {}

// A null token list is replaced by an empty one, so tokens_ is never null.
TObjFormula::TObjFormula(std::unique_ptr<TParsedTokenList> tokens, plat::TBytes trailing)
    : Trailing(std::move(trailing)), tokens_(tokens ? std::move(tokens) : std::make_unique<TParsedTokenList>()) {}

TObjFormula::~TObjFormula() = default;

// pos starts at the cbFmla word. A zero length gives an empty formula with pos moved 2 bytes.
// Otherwise cce is the low 15 bits of the next word, the 6-byte formula header is skipped, and the
// tokens are parsed. Any bytes still inside cbFmla after the tokens are kept as Trailing. Example:
// cbFmla 12 and cce 5 leave 12 - 6 - 5 = 1 trailing byte, and pos ends 14 bytes after where it
// started.
std::unique_ptr<TObjFormula> TObjFormula::Read(std::span<const uint8_t> body, int32_t& pos, TFunctionCache* cache,
                                               IFormulaNameList* names) {
  const int32_t cbFmla = BytesGetUInt16(body, pos);
  pos += 2;
  auto formula = std::make_unique<TObjFormula>();
  if (cbFmla == 0) return formula;
  const int32_t cce = BytesGetUInt16(body, pos) & 0x7FFF;
  CheckInside(body.size(), pos, 6);
  pos += 6;
  CheckInside(body.size(), pos, cce);
  if (cce > 0)
    formula->tokens_ = TTokenManipulator::CreateObjTokensFromBiff8(names, -1, -1, cache ? *cache : TemplateCache(),
                                                                   body, pos, cce);
  pos += cce;
  if (cce + 6 < cbFmla) {
    const int32_t rest = cbFmla - cce - 6;
    formula->Trailing = Slice(body, pos, rest);
    pos += rest;
  }
  return formula;
}

// An empty token list encodes to no bytes and cce 0, with no call to the encoder.
void TObjFormula::Encode(IFormulaNameList* names, plat::TBytes& bytes, int32_t& cce) const {
  bytes.clear();
  cce = 0;
  if (tokens_->Count() > 0) EncodeTokensToBiff8(names, *tokens_, FormulaKindCell, bytes, cce);
}

// The result is 0 only when there are no token bytes and no trailing bytes; otherwise it is the
// 6-byte header plus both, rounded up to even. Example: 5 token bytes give 11, which rounds to 12.
// The 1-byte trailing pad that Read keeps for such a formula also gives 12, so a formula read and
// written back keeps its length.
int32_t TObjFormula::FormulaSize(int32_t encodedSize) const {
  const int32_t n = encodedSize == 0 && Trailing.empty() ? 0 : 6 + encodedSize + static_cast<int32_t>(Trailing.size());
  return (n + 1) & ~1;
}

// Encodes anew on every call and adds 2 for the cbFmla word.
int32_t TObjFormula::ByteSize() const {
  plat::TBytes bytes;
  int32_t cce = 0;
  Encode(nullptr, bytes, cce);
  return 2 + FormulaSize(static_cast<int32_t>(bytes.size()));
}

// Writes the cbFmla word, the cce word, then four zero bytes in place of the header bytes Read
// skipped. Then come the tokens, the trailing bytes, and a pad byte when 6 + tokens + trailing is
// odd, which is the extra byte FormulaSize rounded in.
void TObjFormula::WriteTo(IDataStream& writer, TSaveData* saveData) const {
  plat::TBytes bytes;
  int32_t cce = 0;
  Encode(saveData ? saveData->FormulaNames : nullptr, bytes, cce);
  const int32_t e = static_cast<int32_t>(bytes.size());
  const int32_t cbFmla = FormulaSize(e);
  if (cbFmla > 0xFFFF) DzvRaiseXlsError(XlsMsg::InternalError);
  writer.WriteUInt16(static_cast<uint16_t>(cbFmla));
  if (cbFmla == 0) return;
  writer.WriteUInt16(static_cast<uint16_t>(cce));
  writer.WriteUInt32(0);
  if (e > 0) writer.WriteBytes(bytes, e);
  if (!Trailing.empty()) writer.WriteBytes(Trailing, static_cast<int32_t>(Trailing.size()));
  if ((6 + e + static_cast<int32_t>(Trailing.size())) % 2 != 0) writer.WriteByte(0);
}

std::unique_ptr<TObjFormula> TObjFormula::Clone(const TSheetInfo* sheetInfo) const {
  return std::make_unique<TObjFormula>(CloneTokens(*tokens_, sheetInfo), Trailing);
}

void TObjFormula::SetTokens(std::unique_ptr<TParsedTokenList> tokens) {
  tokens_ = tokens ? std::move(tokens) : std::make_unique<TParsedTokenList>();
}

void TObjFormula::ResetTokens() { tokens_ = std::make_unique<TParsedTokenList>(); }

// The formula is left with an empty token list rather than none.
std::unique_ptr<TParsedTokenList> TObjFormula::HandOverTokens() {
  std::unique_ptr<TParsedTokenList> old = std::move(tokens_);
  tokens_ = std::make_unique<TParsedTokenList>();
  return old;
}

bool TObjFormula::IsEmpty() const { return tokens_->Count() == 0; }

bool TObjFormula::IsSingleTableToken() const {
  return tokens_->Count() == 1 && tokens_->GetToken(0)->GetBaseId() == 0x02;
}

// Only the last token is examined. 3D references need a workbook and a sheet index from 1 to the
// sheet count; 2D references carry no sheet. Plain name tokens, but not external ones, are looked
// up through the workbook. Anything else gives the empty range.
TCellAddressRange TObjFormula::GetRange(IWorkbookApi* workbook) const {
  if (tokens_->Count() == 0) return TCellAddressRange::Empty();
  const TBaseParsedToken* last = tokens_->GetToken(tokens_->Count() - 1);
  plat::UString sheetName;
  const plat::UString* sheet = nullptr;
  auto sheetOf = [&](int32_t externSheet) {
    if (workbook == nullptr) return false;
    const int32_t index = workbook->GetSheetIndexOfExternSheet(externSheet);
    if (index < 1 || index > workbook->GetSheetCount()) return false;
    sheetName = workbook->GetSheetName(index);
    sheet = &sheetName;
    return true;
  };
  if (const auto* r3 = dynamic_cast<const TRef3dToken*>(last)) {
    if (!sheetOf(r3->ExternSheet)) return TCellAddressRange::Empty();
    const TCellAddress c = Corner(sheet, r3->Row, r3->Col, r3->RowAbsolute, r3->ColAbsolute);
    return TCellAddressRange{c, c};
  }
  if (const auto* a3 = dynamic_cast<const TArea3dToken*>(last)) {
    if (!sheetOf(a3->ExternSheet)) return TCellAddressRange::Empty();
    return TCellAddressRange{Corner(sheet, a3->FirstRow, a3->FirstCol, a3->FirstRowAbsolute, a3->FirstColAbsolute),
                             Corner(sheet, a3->LastRow, a3->LastCol, a3->LastRowAbsolute, a3->LastColAbsolute)};
  }
  if (const auto* r = dynamic_cast<const TRefToken*>(last)) {
    const TCellAddress c = Corner(nullptr, r->Row, r->Col, r->RowAbsolute, r->ColAbsolute);
    return TCellAddressRange{c, c};
  }
  if (const auto* a = dynamic_cast<const TAreaToken*>(last)) {
    return TCellAddressRange{Corner(nullptr, a->FirstRow, a->FirstCol, a->FirstRowAbsolute, a->FirstColAbsolute),
                             Corner(nullptr, a->LastRow, a->LastCol, a->LastRowAbsolute, a->LastColAbsolute)};
  }
  if (const auto* n = dynamic_cast<const TNameToken*>(last); n && !dynamic_cast<const TNameXToken*>(last)) {
    TCellAddressRange range;
    if (workbook && workbook->GetNamedRange(n->NameIndex, range.TopLeft, range.BottomRight)) return range;
  }
  return TCellAddressRange::Empty();
}

// An empty range gives a default address.
TCellAddress TObjFormula::GetFirstCell(IWorkbookApi* workbook) const {
  const TCellAddressRange range = GetRange(workbook);
  return range.IsEmpty() ? TCellAddress() : range.TopLeft;
}

// Each Arrange call below skips empty token lists and leaves the token rewriting to
// TTokenManipulator.
void TObjFormula::ArrangeCopyRowsAndCols(int32_t rowOffset, int32_t colOffset, const TSheetInfo& info) {
  if (tokens_->Count() > 0)
    TTokenManipulator::ArrangeInsertRange(*tokens_, TXlsCellRange::Null(), -1, nullptr, false, info, colOffset,
                                          rowOffset, 0, 0, -1);
}

void TObjFormula::ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& info,
                                     int32_t colCount) {
  if (tokens_->Count() > 0)
    TTokenManipulator::ArrangeInsertRange(*tokens_, range, -1, nullptr, false, info, 0, 0, colCount, rowCount, -1);
}

void TObjFormula::ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& info,
                                   int32_t newCol) {
  if (tokens_->Count() > 0) TTokenManipulator::ArrangeMoveRange(*tokens_, range, -1, nullptr, info, newCol, newRow, -1);
}

void TObjFormula::RenameTable(const plat::UString& oldName, const plat::UString& newName) {
  tokens_->RenameTable(oldName, newName);
}

void TObjFormula::ArrangeCopySheet(const TSheetInfo& info) {
  if (tokens_->Count() > 0) TTokenManipulator::ArrangeSheetReferences(*tokens_, info);
}

void TObjFormula::UpdateDeletedRanges(TCoreDeletedRanges& deleted) {
  if (tokens_->Count() > 0) TTokenManipulator::MarkReferencedNames(*tokens_, deleted);
}

bool TObjFormula::HasExternalRefs() const { return TTokenManipulator::Has3dReferences(*tokens_, false); }

// ---------------------------------------------------------------------------
// Formula sub-records

TFmlaObjSubrecord::TFmlaObjSubrecord(int32_t ft, std::unique_ptr<TObjFormula> formula, plat::TBytes header,
                                     plat::TBytes trailing)
    : Ft(ft), Formula(formula ? std::move(formula) : std::make_unique<TObjFormula>()), Header(std::move(header)),
      Trailing(std::move(trailing)) {}

// The formula's bytes, cbFmla word included, plus the sub-record's own trailing bytes.
int32_t TFmlaObjSubrecord::ContentSize() const { return Formula->ByteSize() + static_cast<int32_t>(Trailing.size()); }

// Adds 2 for the kind word that SaveToStream writes before the header.
int32_t TFmlaObjSubrecord::TotalSize() const { return 2 + static_cast<int32_t>(Header.size()) + ContentSize(); }

// Headers shorter than 2 bytes, and kinds other than list data and picture formula, are written as
// stored. For list data the word depends on where the sub-record starts in the body: at offset 22
// it becomes 8220 - 22 = 8198.
void TFmlaObjSubrecord::UpdateHeader(int32_t offset) {
  if (Header.size() < 2) return;
  if (Ft == ObjFt::LbsData) {
    BytesSetUInt16(Header, 0, static_cast<uint16_t>(8220 - offset));
  } else if (Ft == ObjFt::PictFmla) {
    // The length of what follows; a picture formula added by SetFormula
    // is sized like one read from a file.
    BytesSetUInt16(Header, 0, static_cast<uint16_t>(ContentSize()));
  }
}

// offset is the sub-record's start in the record body. The header is updated before it is written,
// so a header changed by edits since the read is never saved stale.
void TFmlaObjSubrecord::SaveToStream(IDataStream& writer, const TObjSaveData& saveData, int32_t offset) {
  writer.WriteUInt16(static_cast<uint16_t>(Ft));
  UpdateHeader(offset);
  if (!Header.empty()) writer.WriteBytes(Header, static_cast<int32_t>(Header.size()));
  Formula->WriteTo(writer, saveData.Save);
  if (!Trailing.empty()) writer.WriteBytes(Trailing, static_cast<int32_t>(Trailing.size()));
}

std::unique_ptr<TObjSubrecord> TFmlaObjSubrecord::Clone(const TSheetInfo* sheetInfo) const {
  return std::make_unique<TFmlaObjSubrecord>(Ft, Formula->Clone(sheetInfo), Header, Trailing);
}

bool TFmlaObjSubrecord::HasExternalRefs() const { return Formula->HasExternalRefs(); }

void TFmlaObjSubrecord::ArrangeCopyRowsAndCols(int32_t rowOffset, int32_t colOffset, const TSheetInfo& info) {
  Formula->ArrangeCopyRowsAndCols(rowOffset, colOffset, info);
}
void TFmlaObjSubrecord::ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& info,
                                           int32_t colCount) {
  Formula->ArrangeInsertRange(range, rowCount, info, colCount);
}
void TFmlaObjSubrecord::ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& info,
                                         int32_t newCol) {
  Formula->ArrangeMoveRange(range, newRow, info, newCol);
}
void TFmlaObjSubrecord::RenameTable(const plat::UString& oldName, const plat::UString& newName) {
  Formula->RenameTable(oldName, newName);
}
void TFmlaObjSubrecord::ArrangeCopySheet(const TSheetInfo& info) { Formula->ArrangeCopySheet(info); }
void TFmlaObjSubrecord::UpdateDeletedRanges(TCoreDeletedRanges& deleted) { Formula->UpdateDeletedRanges(deleted); }

// An empty formula gives a default address or the empty range without asking the workbook.
TCellAddress TFmlaObjSubrecord::GetCellRef(IWorkbookApi* workbook) const {
  return Formula->IsEmpty() ? TCellAddress() : Formula->GetFirstCell(workbook);
}

TCellAddressRange TFmlaObjSubrecord::GetRange(IWorkbookApi* workbook) const {
  return Formula->IsEmpty() ? TCellAddressRange::Empty() : Formula->GetRange(workbook);
}

void TFmlaObjSubrecord::SetTokens(std::unique_ptr<TParsedTokenList> tokens) { Formula->SetTokens(std::move(tokens)); }
std::unique_ptr<TParsedTokenList> TFmlaObjSubrecord::HandOverTokens() { return Formula->HandOverTokens(); }

// Offsets here count from the first byte after the formula.
uint16_t TFmlaObjSubrecord::GetTrailingWord(int32_t offset) const { return WordAt(Trailing, offset); }
void TFmlaObjSubrecord::SetTrailingWord(int32_t offset, uint16_t value) { BytesSetUInt16(Trailing, offset, value); }
void TFmlaObjSubrecord::SetTrailingBits(int32_t offset, uint16_t mask, bool on) {
  SetBitsAt(Trailing, offset, mask, on);
}

// Both need list data with at least 6 trailing bytes and bit 0 of byte 4 set. The auto-filter test
// is the narrower one: byte 5 must equal 3, not merely be nonzero.
bool TFmlaObjSubrecord::IsAutoFilterList() const {
  return Ft == ObjFt::LbsData && Trailing.size() >= 6 && (Trailing[4] & 1) != 0 && Trailing[5] == 3;
}

bool TFmlaObjSubrecord::HasUIListFlags() const {
  return Ft == ObjFt::LbsData && Trailing.size() >= 6 && (Trailing[4] & 1) != 0 && Trailing[5] != 0;
}

// ---------------------------------------------------------------------------
// Picture formulas

TPicFmlaObjSubrecord::TPicFmlaObjSubrecord(std::unique_ptr<TObjFormula> formula, plat::TBytes header,
                                           plat::TBytes trailing, std::unique_ptr<TObjFormula> linkedCell,
                                           std::unique_ptr<TObjFormula> listFill,
                                           const TPartsAndRelationships* relationships)
    : TFmlaObjSubrecord(ObjFt::PictFmla, std::move(formula), std::move(header), std::move(trailing)),
      LinkedCell(std::move(linkedCell)), ListFill(std::move(listFill)),
      Relationships(relationships ? relationships->Clone() : nullptr) {}

TPicFmlaObjSubrecord::~TPicFmlaObjSubrecord() = default;

// p is at the sub-record's kind word, and the header kept is its cb word. After the formula come k
// trailing bytes. There are 4 when the formula is a single token of base id 0x02, 4 more with flag
// 0x0020, and, with flag 0x0010, a 4-byte length plus that many bytes. With 0x0010 the linked-cell
// and list-fill formulas follow. Example: a single such token with flags 0x0030 and a length of 6
// gives k = 4 + 4 + 4 + 6 = 18.
std::unique_ptr<TPicFmlaObjSubrecord> TPicFmlaObjSubrecord::Read(std::span<const uint8_t> body, int32_t p,
                                                                 int32_t pioFlags, TFunctionCache* cache,
                                                                 IFormulaNameList* names) {
  plat::TBytes header = Slice(body, p + 2, 2);
  int32_t q = p + 4;
  std::unique_ptr<TObjFormula> formula = TObjFormula::Read(body, q, cache, names);
  int64_t k = formula->IsSingleTableToken() ? 4 : 0;
  const bool hasKey = pioFlags >= 0 && (pioFlags & 0x0010) != 0;
  if (pioFlags >= 0 && (pioFlags & 0x0020) != 0) k += 4;
  if (hasKey) {
    CheckInside(body.size(), q + k, 4);
    // The length word is bounds-checked before it is read; the bytes it counts are checked by
    // Slice.
    k += 4 + static_cast<int64_t>(BytesGetUInt32(body, q + k));
  }
  plat::TBytes trailing = Slice(body, q, k);
  q += static_cast<int32_t>(k);
  std::unique_ptr<TObjFormula> linkedCell, listFill;
  if (hasKey) {
    linkedCell = TObjFormula::Read(body, q, cache, names);
    listFill = TObjFormula::Read(body, q, cache, names);
  }
  return std::make_unique<TPicFmlaObjSubrecord>(std::move(formula), std::move(header), std::move(trailing),
                                                std::move(linkedCell), std::move(listFill), nullptr);
}

std::unique_ptr<TPicFmlaObjSubrecord> TPicFmlaObjSubrecord::CreateForControl(
    const plat::UString& className, const TPartsAndRelationships* relationships,
    std::unique_ptr<TObjFormula> linkedCell, std::unique_ptr<TObjFormula> listFill) {
  // The class name bytes are 0x03, the name's byte size s, a zero byte, then the name, padded to
  // even length. Example: s = 9 gives (9 + 4) & ~1 = 12 bytes. A name over 255 bytes raises
  // InternalError, since s must fit the single byte.
  plat::TBytes embedded;
  if (!className.empty()) {
    const TExcelString name(1, className, false);
    const int32_t s = name.TotalSize();
    if (s > 255) DzvRaiseXlsError(XlsMsg::InternalError);
    embedded.assign(static_cast<size_t>((s + 3 + 1) & ~1), 0);
    embedded[0] = 0x03;
    embedded[1] = static_cast<uint8_t>(s);
    name.CopyToBytes(embedded, 3, false);
  }
  std::vector<TTokenPtr> tokens;
  tokens.push_back(MakeToken<TTableObjToken>(0, 0));
  // The main formula is one table token, with the class name bytes as its trailing part.
  auto main = std::make_unique<TObjFormula>(std::make_unique<TParsedTokenList>(std::move(tokens)), embedded);
  plat::TBytes header(2, 0);
  // This header value is only provisional: UpdateHeader sets it to ContentSize at save, and that
  // also counts the linked-cell and list-fill formulas.
  BytesSetUInt16(header, 0, static_cast<uint16_t>(main->ByteSize() + 12));
  // Missing linked-cell or list-fill formulas are replaced by empty ones. Both parts then exist,
  // so SetLinkedCellTokens and SetListFillTokens take effect, and each writes at least its cbFmla
  // word.
  return std::make_unique<TPicFmlaObjSubrecord>(
      std::move(main), std::move(header), plat::TBytes(12, 0),
      linkedCell ? std::move(linkedCell) : std::make_unique<TObjFormula>(),
      listFill ? std::move(listFill) : std::make_unique<TObjFormula>(), relationships);
}

// A linked picture has only its formula: no trailing bytes and no control parts, so its header
// equals the formula's ByteSize.
std::unique_ptr<TPicFmlaObjSubrecord> TPicFmlaObjSubrecord::CreateForLinkedPicture(
    std::unique_ptr<TObjFormula> formula) {
  if (!formula) formula = std::make_unique<TObjFormula>();
  plat::TBytes header(2, 0);
  BytesSetUInt16(header, 0, static_cast<uint16_t>(formula->ByteSize()));
  return std::make_unique<TPicFmlaObjSubrecord>(std::move(formula), std::move(header), plat::TBytes(), nullptr,
                                                nullptr, nullptr);
}

int32_t TPicFmlaObjSubrecord::ContentSize() const {
  int32_t size = TFmlaObjSubrecord::ContentSize();
  if (LinkedCell) size += LinkedCell->ByteSize();
  if (ListFill) size += ListFill->ByteSize();
  return size;
}

// The extra formulas follow the trailing bytes, in the same order Read takes them.
void TPicFmlaObjSubrecord::SaveToStream(IDataStream& writer, const TObjSaveData& saveData, int32_t offset) {
  TFmlaObjSubrecord::SaveToStream(writer, saveData, offset);
  if (LinkedCell) LinkedCell->WriteTo(writer, saveData.Save);
  if (ListFill) ListFill->WriteTo(writer, saveData.Save);
}

// Relationships are passed as a pointer, and the constructor takes its own copy of them.
std::unique_ptr<TObjSubrecord> TPicFmlaObjSubrecord::Clone(const TSheetInfo* sheetInfo) const {
  return std::make_unique<TPicFmlaObjSubrecord>(Formula->Clone(sheetInfo), Header, Trailing,
                                                LinkedCell ? LinkedCell->Clone(sheetInfo) : nullptr,
                                                ListFill ? ListFill->Clone(sheetInfo) : nullptr, Relationships.get());
}

template <typename F>
void TPicFmlaObjSubrecord::ForEachFormula(F f) {
  f(*Formula);
  if (LinkedCell) f(*LinkedCell);
  if (ListFill) f(*ListFill);
}

bool TPicFmlaObjSubrecord::HasExternalRefs() const {
  return Formula->HasExternalRefs() || (LinkedCell && LinkedCell->HasExternalRefs()) ||
         (ListFill && ListFill->HasExternalRefs());
}

void TPicFmlaObjSubrecord::ArrangeCopyRowsAndCols(int32_t rowOffset, int32_t colOffset, const TSheetInfo& info) {
  ForEachFormula([&](TObjFormula& f) { f.ArrangeCopyRowsAndCols(rowOffset, colOffset, info); });
}
void TPicFmlaObjSubrecord::ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& info,
                                              int32_t colCount) {
  ForEachFormula([&](TObjFormula& f) { f.ArrangeInsertRange(range, rowCount, info, colCount); });
}
void TPicFmlaObjSubrecord::ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& info,
                                            int32_t newCol) {
  ForEachFormula([&](TObjFormula& f) { f.ArrangeMoveRange(range, newRow, info, newCol); });
}
void TPicFmlaObjSubrecord::RenameTable(const plat::UString& oldName, const plat::UString& newName) {
  ForEachFormula([&](TObjFormula& f) { f.RenameTable(oldName, newName); });
}
void TPicFmlaObjSubrecord::ArrangeCopySheet(const TSheetInfo& info) {
  ForEachFormula([&](TObjFormula& f) { f.ArrangeCopySheet(info); });
}
void TPicFmlaObjSubrecord::UpdateDeletedRanges(TCoreDeletedRanges& deleted) {
  ForEachFormula([&](TObjFormula& f) { f.UpdateDeletedRanges(deleted); });
}

// A non-empty linked cell takes precedence over the main formula.
TCellAddress TPicFmlaObjSubrecord::GetCellRef(IWorkbookApi* workbook) const {
  if (LinkedCell && !LinkedCell->IsEmpty()) return LinkedCell->GetFirstCell(workbook);
  return TFmlaObjSubrecord::GetCellRef(workbook);
}

// True only for exactly one token that is a cell reference of any kind or a name.
bool TPicFmlaObjSubrecord::IsReferenceFormula() const {
  if (Formula->Tokens().Count() != 1) return false;
  const TBaseParsedToken* t = Formula->Tokens().GetToken(0);
  return dynamic_cast<const TBaseRefToken*>(t) != nullptr || dynamic_cast<const TNameToken*>(t) != nullptr;
}

// A reference formula gives its own range. Otherwise the list-fill range is used, or the empty
// range when there is none.
TCellAddressRange TPicFmlaObjSubrecord::GetRange(IWorkbookApi* workbook) const {
  if (IsReferenceFormula()) return Formula->GetRange(workbook);
  if (ListFill && !ListFill->IsEmpty()) return ListFill->GetRange(workbook);
  return TCellAddressRange::Empty();
}

TParsedTokenList* TPicFmlaObjSubrecord::GetLinkedCellTokens() const { return LinkedCell ? &LinkedCell->Tokens() : nullptr; }
TParsedTokenList* TPicFmlaObjSubrecord::GetListFillTokens() const { return ListFill ? &ListFill->Tokens() : nullptr; }

// Nothing happens when the part is absent, as in a picture formula read without the control flag
// or one made for a linked picture.
void TPicFmlaObjSubrecord::SetLinkedCellTokens(std::unique_ptr<TParsedTokenList> tokens) {
  if (LinkedCell) LinkedCell->SetTokens(std::move(tokens));
}
void TPicFmlaObjSubrecord::SetListFillTokens(std::unique_ptr<TParsedTokenList> tokens) {
  if (ListFill) ListFill->SetTokens(std::move(tokens));
}
void TPicFmlaObjSubrecord::ClearControlFormula(bool listFill) {
  TObjFormula* f = listFill ? ListFill.get() : LinkedCell.get();
  if (f) f->ResetTokens();
}

// ---------------------------------------------------------------------------
// List data

std::unique_ptr<TObjSubrecord> TLbsDataSubrecord::Clone(const TSheetInfo* sheetInfo) const {
  // Built as a list data sub-record so that the copy keeps its type, with Selection copied beside
  // the formula, header and trailing bytes.
  auto copy = std::make_unique<TLbsDataSubrecord>(Formula->Clone(sheetInfo), Header, Trailing);
  copy->Selection = Selection;
  return copy;
}

}  // namespace dzv
