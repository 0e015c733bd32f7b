/*
 * Reads a BIFF5/BIFF7 workbook stream record by record and rewrites each record into its BIFF8
 * form before handing it to DispatchBiff8, the record switch this loader shares with the BIFF8
 * loader. ReadRecord collects a record and its CONTINUE records through ReadBody and NextHeader,
 * which keep the next 4-byte header in header_ and its stream offset in headerPos_. LoadRecord
 * then calls Convert, which does one of three things: it passes an unchanged body straight on, it
 * builds a converted body and dispatches that, or it files the record into the workbook globals
 * itself. TBiff5FormulaConverter rewrites formula tokens and collects their 3-D references in
 * externSheets_. After the load, AfterWorkbookLoaded registers those references and
 * AfterFileOpened turns the notes gathered per sheet into comments, in the order LoadXls95Workbook
 * calls them.
 */
#include "engine/biff8/Xls95RecordLoader.h"

#include <algorithm>

#include "engine/biff8/BofEofRecords.h"
#include "engine/biff8/Biff8Shared.h"
#include "engine/biff8/BoundSheets.h"
#include "engine/biff8/Biff5FormulaConverter.h"
#include "engine/biff8/LegacyRecordText.h"
#include "engine/biff8/RecordDispatcher.h"
#include "engine/biff8/Sections.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SheetDrawings.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/EncryptionData.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/Biff8XFMap.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/FontRecord.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/StyleRecord.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XFRecord.h"
#include "engine/core/XlsMessages.h"
#include "engine/biff8/ImDataRecords.h"

namespace dzv {

namespace {

// Id of the picture-data record. ReadRecord clears picturePending_ for every other id, so picture
// data only counts when it comes directly after its OBJ.
constexpr int32_t kImDataId = 0x007F;
// Value of the word at offset 4 of an OBJ body that marks the object to keep as a picture; every
// other kind is traced as dropped.
constexpr int32_t kPictureKind = 8;
// Compared with the raw 16-bit row at offset 0 of a note body, before AddNote adds 1 to it.
constexpr int32_t kNoteContinuationRow = 0xFFFF;

// Records whose BIFF5 body is the BIFF8 body.
bool IsSameInBiff8(int32_t id) {
  // Convert tests this list before anything else, so a listed id never reaches Convert's own
  // switch and its body goes to DispatchBiff8 byte for byte.
  switch (id) {
    case 0x000A: case 0x000C: case 0x000D: case 0x000E: case 0x000F: case 0x0010: case 0x0011: case 0x0012:
    case 0x0013: case 0x0019: case 0x001D: case 0x0022: case 0x0026: case 0x0027: case 0x0028: case 0x0029:
    case 0x002A: case 0x002B: case 0x003D: case 0x0040: case 0x0041: case 0x0055: case 0x005F: case 0x0060:
    case 0x0063: case 0x0080: case 0x0081: case 0x0082: case 0x0083: case 0x0084: case 0x0086: case 0x008C:
    case 0x008D: case 0x0092: case 0x0099: case 0x00A0: case 0x00A1: case 0x00AB: case 0x00BD: case 0x00BE:
    case 0x00DA: case 0x00DD: case 0x00E5: case 0x01AF: case 0x01B7: case 0x01BC: case 0x0201: case 0x0203:
    case 0x0205: case 0x0208: case 0x0225: case 0x0236: case 0x027E: case 0x087C: case 0x087D: case 0x0892:
    case 0x1001:
      return true;
    default:
      return false;
  }
}

// Little-endian, low byte first; for example, 0x1234 appends 0x34 then 0x12. Bits above 16 are
// dropped.
void PutUInt16(plat::TBytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Called before fixed-offset reads so that a short body raises the invalid-file error instead of
// reading past its end.
void RequireSize(const plat::TBytes& body, size_t size) {
  if (body.size() < size) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
}

// A BIFF8 BOF of the given substream type.
std::unique_ptr<TBOFRecord> Biff8BOF(uint16_t type) {
  // The globals substream gets a new globals BOF. Any other type gets a worksheet BOF whose type
  // word at offset 2 is overwritten with the file's value, so the substream type survives.
  if (type == TBOFRecord::kGlobals) return TBOFRecord::CreateGlobalsBOF(4, -1);
  std::unique_ptr<TBOFRecord> bof = TBOFRecord::CreateWorksheetBOF();
  bof->SetUInt16(2, type);
  return bof;
}

// Cell text (LABEL and the text of RSTRING) as a BIFF8 string with its runs.
plat::TBytes ConvertText(const plat::TBytes& body, bool rich, const TDzvEncoding& encoding) {
  // The first six bytes are copied unchanged (CellEncoding reads the XF at offset 4). The string
  // at offset 6 has a 2-byte length, so at least 8 bytes are required.
  RequireSize(body, 8);
  size_t next = 0;
  // next receives the offset just past the decoded string, which is where the runs of rich text
  // begin.
  const plat::UString text = ReadLegacyString(body, 6, 2, encoding, &next);
  plat::TBytes out(body.begin(), body.begin() + 6);
  AppendBiff8String(out, text, 2);
  // The non-rich form ends here; rich text goes on with a one-byte run count and two-byte runs.
  if (!rich) return out;
  const size_t runs = next < body.size() ? body[next] : 0;
  // The count is clipped to the whole runs the body still holds. For example, with 5 bytes after
  // the count byte, available is (5)/2 = 2, so a stated count of 3 writes only 2 runs. When next
  // is at or past the end, both values are 0 and a count of 0 is written.
  const size_t available = next < body.size() ? (body.size() - next - 1) / 2 : 0;
  const size_t count = std::min(runs, available);
  PutUInt16(out, static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    // Each one-byte field of a run is widened to a 16-bit word, so a run grows from 2 bytes to 4.
    PutUInt16(out, body[next + 1 + 2 * i]);
    PutUInt16(out, body[next + 2 + 2 * i]);
  }
  return out;
}

// Page breaks: each BIFF5 break position becomes a BIFF8 break over columns
// (or rows) 0 to 255.
plat::TBytes ConvertPageBreaks(const plat::TBytes& body) {
  // The count is worked out from the body size and the stored count word is not used. An 8-byte
  // body gives (8-2)/2 = 3 breaks. Each break becomes 6 bytes: its position, 0 and 255.
  const size_t count = body.size() >= 2 ? (body.size() - 2) / 2 : 0;
  plat::TBytes out;
  PutUInt16(out, static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    PutUInt16(out, BytesGetUInt16(body, static_cast<int64_t>(2 + 2 * i)));
    PutUInt16(out, 0);
    PutUInt16(out, 255);
  }
  return out;
}

// Keeps the first 6 bytes, writes 64 at offset 6 and zero-pads to 18 bytes. Any BIFF5 bytes after
// offset 6 are dropped.
plat::TBytes ConvertWindow2(const plat::TBytes& body) {
  RequireSize(body, 6);
  plat::TBytes out(body.begin(), body.begin() + 6);
  PutUInt16(out, 64);  // automatic grid colour
  out.resize(18, 0);
  return out;
}

}  // namespace

// When globals is null, no dispatcher is made. Convert and DispatchBiff8 then raise an internal
// error for every record they handle.
TXls95RecordLoader::TXls95RecordLoader(TOle2File& ole, TWorkbookGlobals* globals, const TDzvEncoding* encoding,
                                       TVirtualReader* virtualReader, TNameRecordList* names, int32_t option,
                                       std::unique_ptr<TEncryptionData> encryption, TPatternList* patterns,
                                       TBorderList* borders, IWorkbookApi* workbook, TSST* sst, TBiff8XFMap* xfMap)
    : TBinRecordLoader(sst, workbook, std::move(encryption), option, xfMap, names, virtualReader,
                       globals ? &globals->FunctionCache : nullptr, nullptr),
      ole_(ole),
      globals_(globals),
      patterns_(patterns),
      borders_(borders),
      encoding_(encoding) {
  // Without a caller encoding, this loader owns a 1252 encoding, and a later code page record can
  // overwrite it. A caller's encoding is never replaced.
  if (encoding_ == nullptr) {
    ownEncoding_ = std::make_unique<TDzvEncoding>(1252, false);
    encoding_ = ownEncoding_.get();
  }
  if (globals != nullptr) Dispatcher = std::make_unique<RecordDispatcher>(nullptr, nullptr, this, globals);
}

TXls95RecordLoader::~TXls95RecordLoader() = default;

bool TXls95RecordLoader::Eof() { return ole_.Eof(3); }

// Becomes true once NextHeader has moved headerPos_ to the stream size, meaning no real header is
// left.
bool TXls95RecordLoader::AtStreamEnd() const { return headerPos_ >= ole_.GetStreamSize(); }

void TXls95RecordLoader::ReadHeader() {
  // The header's offset is kept before the read so that AtStreamEnd and SeekToSheet can compare
  // against it.
  headerPos_ = ole_.GetPosition();
  ole_.Read(header_, 4);
  RecordSize();
}

// At the end of the stream, NextHeader puts in a header with id 0x000A (the EOF id) and size 0,
// and moves headerPos_ to the stream size. Loops waiting for an EOF therefore finish, and
// AtStreamEnd turns true.
void TXls95RecordLoader::NextHeader() {
  if (Eof()) {
    headerPos_ = ole_.GetStreamSize();
    header_[0] = 0x0A;
    header_[1] = header_[2] = header_[3] = 0;
  } else {
    ReadHeader();
  }
}

plat::TBytes TXls95RecordLoader::ReadBody(int32_t size) {
  plat::TBytes body(static_cast<size_t>(size));
  ole_.Read(body, size);
  return body;
}

// Reading bodies and stepping to the next header both go through this loader's ReadBody and
// NextHeader.
std::unique_ptr<TxBaseRecord> TXls95RecordLoader::ReadRecord(TRCX* rcx) {
  std::unique_ptr<TxBaseRecord> record = ReadRecordWithContinues(
      rcx, [this](int32_t, int32_t size) { return ReadBody(size); }, [this] { NextHeader(); });
  // Any other record ends a pending picture. Convert sets picturePending_ only after this call,
  // for a picture OBJ.
  if (record->Id != kImDataId) picturePending_ = false;
  return record;
}

std::unique_ptr<TxBaseRecord> TXls95RecordLoader::ReadRawRecord() { DzvRaiseXlsError(XlsMsg::InternalError); }

std::unique_ptr<TxBaseRecord> TXls95RecordLoader::LoadObjOrTxo() { DzvRaiseXlsError(XlsMsg::InternalError); }

// Only BOF and EOF are turned into BIFF8 records. A BOF body shorter than 4 bytes is taken as a
// worksheet BOF rather than rejected, unlike in ReadBOF.
void TXls95RecordLoader::LoadRawRecord(TBaseRecordList<TBaseRecord>& list, int32_t& depth) {
  std::unique_ptr<TxBaseRecord> record = ReadRecord(nullptr);
  if (record->Id == TEOFRecord::kId) {
    list.Add(std::make_unique<TEOFRecord>());
    --depth;
  } else if (record->Id == TBOFRecord::kId) {
    list.Add(Biff8BOF(record->DataSize() >= 4 ? record->GetUInt16(2) : TBOFRecord::kWorksheet));
    ++depth;
  }
}

void TXls95RecordLoader::SkipRecord() {
  // The current position lies just after the header, so adding the body size lands on the next
  // header.
  ole_.SeekForward(ole_.GetPosition() + RecordSize());
  NextHeader();
}

// The record is read and its id passed to the dispatcher, but null is returned, so chart records
// are dropped on this path.
std::unique_ptr<TxBaseRecord> TXls95RecordLoader::LoadChartRecord(TRCX& rcx) {
  std::unique_ptr<TxBaseRecord> record = ReadRecord(&rcx);
  if (Dispatcher) Dispatcher->SetLastRecordId(record->Id);
  return nullptr;
}

std::unique_ptr<TBOFRecord> TXls95RecordLoader::ReadBOF() {
  std::unique_ptr<TxBaseRecord> record = ReadRecord(nullptr);
  // A first record that is not a BOF gives null, and it has been consumed anyway.
  if (record->Id != TBOFRecord::kId) return nullptr;
  if (record->DataSize() < 4) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  return Biff8BOF(record->GetUInt16(2));
}

// If the stream stands just after the header at streamOffset, that header is already in header_
// and nothing is done. Otherwise only forward moves are allowed. For example, with headerPos_ 1000
// and position 1004, a target of 1000 returns at once and a target of 900 raises.
void TXls95RecordLoader::SeekToSheet(int64_t streamOffset) {
  if (streamOffset == headerPos_ && ole_.GetPosition() == headerPos_ + 4) return;
  if (streamOffset < ole_.GetPosition()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  ole_.SeekForward(streamOffset);
  NextHeader();
}

void TXls95RecordLoader::InstallFilePass(std::unique_ptr<TxBaseRecord> /*record*/) {
  DzvRaiseXlsError(kFilePassMessage);
}

void TXls95RecordLoader::LoadRecord(TRCX& rcx, int32_t /*sectionKind*/) {
  // The id is marked once from the header before the read, and again with the body after it.
  MarkRecord(RecordId());
  std::unique_ptr<TxBaseRecord> record = ReadRecord(&rcx);
  const int32_t id = record->Id;
  MarkRecord(id, record->Data);
  try {
    Convert(std::move(record), rcx);
  } catch (...) {
    // The last record id is set whether Convert returns or throws, so the dispatcher always knows
    // which record came last.
    if (Dispatcher) Dispatcher->SetLastRecordId(id);
    throw;
  }
  if (Dispatcher) Dispatcher->SetLastRecordId(id);
}

// Falls back to the workbook encoding when the body has no XF word at xfOffset, or when there is
// no XF map or no globals.
const TDzvEncoding& TXls95RecordLoader::CellEncoding(const plat::TBytes& body, int32_t xfOffset) {
  if (body.size() < static_cast<size_t>(xfOffset) + 2 || GetXFMap() == nullptr || globals_ == nullptr)
    return *encoding_;
  // The cache is built on first use from the XF map and globals present at that time.
  if (!cache_) cache_ = std::make_unique<TFontCodepageCache>(*GetXFMap(), *globals_);
  const int32_t charset = cache_->CharsetOfXF(BytesGetUInt16(body, xfOffset));
  if (const TDzvEncoding* cached = cache_->Lookup(charset)) return *cached;
  const int32_t codePage = CodePageOfCharset(charset);
  // A character set with no code page (CodePageOfCharset gives 0) is stored with the workbook
  // encoding. Each character set is stored once and then found by Lookup.
  cache_->Store(charset, codePage != 0 ? TDzvEncoding(static_cast<uint32_t>(codePage), false) : *encoding_);
  return *cache_->Lookup(charset);
}

plat::TBytes TXls95RecordLoader::ConvertFormulaBody(const plat::TBytes& body, int32_t tokenStart,
                                                    const TDzvEncoding& encoding) {
  RequireSize(body, static_cast<size_t>(tokenStart));
  // The 2-byte token length sits just before tokenStart. The tokens must end inside the body.
  const int32_t tokenEnd = tokenStart + BytesGetUInt16(body, tokenStart - 2);
  if (static_cast<size_t>(tokenEnd) > body.size()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  TBiff5FormulaConverter converter;
  converter.ConvertLegacy(body, tokenStart, false, 5, encoding, 1, nullptr, &externSheets_, tokenEnd);
  // The length word counts only tokens. Array data the converter writes after them is excluded.
  const int32_t tokens = converter.TotalSize() - converter.ExtraDataSize();
  if (tokens > 0xFFFF) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  // For example, tokenStart 22 with 7 token bytes and 4 bytes of array data gives a 33-byte body
  // with 7 written at offset 20. Any body bytes after the tokens are dropped.
  plat::TBytes out(static_cast<size_t>(tokenStart + converter.TotalSize()));
  std::copy_n(body.begin(), tokenStart, out.begin());
  BytesSetUInt16(out, tokenStart - 2, static_cast<uint32_t>(tokens));
  converter.WriteTo(out, tokenStart);
  return out;
}

// BIFF5 NAME: options, key, name length, formula length, the sheet index at
// 8 and four text lengths at 10; the name at 14, the formula after it, then
// menu, description, help and status texts.
plat::TBytes TXls95RecordLoader::ConvertName(const plat::TBytes& body) {
  // body[3] is the name length, so the name needs 14 + body[3] bytes.
  RequireSize(body, 14);
  const size_t nameEnd = 14 + body[3];
  RequireSize(body, nameEnd);
  const plat::UString name =
      DecodeLegacyBytes(std::span<const uint8_t>(body).subspan(14, body[3]), *encoding_);
  plat::TBytes tokens;
  int32_t tokenLength = 0;
  size_t textStart = nameEnd;
  // A body that ends right after the name has no formula: tokens stay empty and the length word
  // becomes 0.
  if (body.size() > nameEnd) {
    const size_t cce = BytesGetUInt16(body, 4);
    if (nameEnd + cce > body.size()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    // Only the name's own bytes go to the converter: the texts after the
    // formula are no array data.
    const plat::TBytes source(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(nameEnd + cce));
    TBiff5FormulaConverter converter;
    converter.ConvertLegacy(source, static_cast<int32_t>(nameEnd), false, 5, *encoding_, 1, nullptr,
                            &externSheets_, static_cast<int32_t>(nameEnd + cce));
    // Unlike ConvertFormulaBody, the tokens and their array data are kept together in one buffer,
    // while the word at offset 4 counts only the tokens.
    tokens.resize(static_cast<size_t>(converter.TotalSize()));
    converter.WriteTo(tokens, 0);
    tokenLength = converter.TotalSize() - converter.ExtraDataSize();
    textStart = nameEnd + cce;
  }
  plat::UString texts[4];
  // Each text is read only while the body still holds all of it. At the first text that would run
  // past the end, that text and the ones after it stay empty.
  for (int i = 0; i < 4; ++i) {
    const size_t length = body[10 + i];
    if (textStart + length > body.size()) break;
    texts[i] = DecodeLegacyBytes(std::span<const uint8_t>(body).subspan(textStart, length), *encoding_);
    textStart += length;
  }
  // A decoded name longer than 255 characters, or tokens longer than 0xFFFF bytes, raises an
  // error. The four texts are cut to 255 instead.
  if (name.size() > 255 || tokenLength > 0xFFFF) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  plat::TBytes out(body.begin(), body.begin() + 14);
  out[3] = static_cast<uint8_t>(name.size());
  BytesSetUInt16(out, 4, static_cast<uint32_t>(tokenLength));
  BytesSetUInt16(out, 6, 0);
  for (int i = 0; i < 4; ++i) out[10 + i] = static_cast<uint8_t>(std::min<size_t>(texts[i].size(), 255));
  AppendBiff8String(out, name, 0);
  out.insert(out.end(), tokens.begin(), tokens.end());
  // An empty text writes nothing, which matches its zero length byte at offsets 10 to 13.
  for (int i = 0; i < 4; ++i)
    if (!texts[i].empty()) AppendBiff8String(out, plat::UStringView(texts[i]).substr(0, 255), 0);
  return out;
}

void TXls95RecordLoader::AddNote(const plat::TBytes& body) {
  // Notes are ignored outside a sheet, without a dispatcher, or when the body is shorter than 6
  // bytes.
  if (SheetIndex < 0 || Dispatcher == nullptr || Dispatcher->Section() == nullptr || body.size() < 6) return;
  const int32_t row = BytesGetUInt16(body, 0);
  // All bytes from offset 6 to the end are decoded with the workbook encoding, not the cell's font
  // encoding.
  plat::UString text = DecodeLegacyBytes(std::span<const uint8_t>(body).subspan(6), *encoding_);
  std::vector<TBiff5Note>& list = notes_[SheetIndex];
  // A long note goes on in further NOTE records of row 0xFFFF.
  if (row == kNoteContinuationRow && !list.empty()) {
    // A continuation that comes before any note of the sheet is not merged here: it is kept as a
    // note of its own at row 0x10000.
    list.back().Text += text;
    return;
  }
  // Row and column are stored one higher, so a note at row 0, column 2 is kept at 1, 3.
  list.push_back(TBiff5Note{row + 1, BytesGetUInt16(body, 2) + 1, std::move(text)});
}

void TXls95RecordLoader::TraceDroppedObject(plat::UStringView kind, int32_t object) const {
  // The message is built only when a trace listener exists. For example, kind "Picture " with
  // object 3 on sheet 1 gives "Picture 3 of sheet 1 was not read."
  if (!DudoZovTrace::HasListener()) return;
  DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
      kOldObjectLeftOutTrace, plat::UString(kind) + plat::IntToStr(object) + u" of sheet " + plat::IntToStr(SheetIndex) +
                               u" was not read."));
}

// Convert calls this after the nested BOF has been read, so depth starts at 1. Each inner BOF adds
// one and each EOF takes one away. For example, after the BOF, the records X, BOF, Y, EOF, EOF
// move depth from 1 to 2, then 1, then 0, and the loop stops after the second EOF. Stream end also
// stops it.
void TXls95RecordLoader::SkipSubstream() {
  int32_t depth = 1;
  while (depth > 0 && !AtStreamEnd()) {
    const int32_t id = RecordId();
    SkipRecord();
    if (id == TBOFRecord::kId) ++depth;
    if (id == TEOFRecord::kId) --depth;
  }
}

void TXls95RecordLoader::Convert(std::unique_ptr<TxBaseRecord> r, TRCX& rcx) {
  const int32_t id = r->Id;
  // FILEPASS raises through InstallFilePass. The next id raises an invalid-file error here, as it
  // does in DispatchBiff8.
  if (IsSameInBiff8(id)) return DispatchBiff8(std::move(r), rcx);
  if (id == 0x002F) return InstallFilePass(std::move(r));
  if (id == 0x003C) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  if (globals_ == nullptr) DzvRaiseXlsError(XlsMsg::InternalError);
  TWorkbookGlobals& g = *globals_;
  const plat::TBytes& body = r->Data;
  // The converted body is wrapped in a new record without the source's CONTINUE records.
  auto dispatch = [&](int32_t biff8Id, plat::TBytes biff8Body) {
    DispatchBiff8(std::make_unique<TxBaseRecord>(biff8Id, std::move(biff8Body)), rcx);
  };

  switch (id) {
    // Tokens start at 22. Text constants inside them are decoded with the encoding of the cell's
    // XF at offset 4.
    case 0x0006:
    case 0x0406: {
      const TDzvEncoding& encoding = CellEncoding(body, 4);
      return dispatch(id, ConvertFormulaBody(body, 22, encoding));
    }
    // These records have no XF word that CellEncoding could read, so the workbook encoding is
    // used.
    case 0x0021:
    case 0x0221:
      return dispatch(id, ConvertFormulaBody(body, 14, *encoding_));
    case 0x04BC: {
      const TDzvEncoding& encoding = CellEncoding(body, 4);
      return dispatch(id, ConvertFormulaBody(body, 10, encoding));
    }
    case 0x0204:
      return dispatch(id, ConvertText(body, false, CellEncoding(body, 4)));
    case 0x00D6:
      return dispatch(id, ConvertText(body, true, CellEncoding(body, 4)));
    // A string with a 2-byte length at offset 0 becomes a BIFF8 string, and nothing else from the
    // body is kept.
    case 0x0207: {
      plat::TBytes out;
      AppendBiff8String(out, ReadLegacyString(body, 0, 2, *encoding_), 2);
      return dispatch(id, std::move(out));
    }
    // DispatchBiff8 files these as page header and footer. An empty body stays empty; otherwise
    // its text, with a 1-byte length, is rewritten.
    case 0x0014:
    case 0x0015: {
      plat::TBytes out;
      if (!body.empty()) AppendBiff8String(out, ReadLegacyString(body, 0, 1, *encoding_), 2);
      return dispatch(id, std::move(out));
    }
    case 0x001A:
    case 0x001B:
      return dispatch(id, ConvertPageBreaks(body));
    case 0x001C:
      return AddNote(body);
    case 0x0018:
      return dispatch(id, ConvertName(body));
    // The font is built here with the workbook encoding, whereas DispatchBiff8 builds fonts with
    // no encoding.
    case 0x0031:
      return (void)g.Fonts.AddRecord(TFontRecord::CreateFromBytes(TFontRecord::kId, encoding_, body));
    // Only the encoding this loader owns is changed, in place, so encoding_ sees the new value.
    // With a caller's encoding the record is ignored, and texts decoded earlier keep their old
    // decoding.
    case 0x0042: {
      if (ownEncoding_ == nullptr) return;
      RequireSize(body, 2);
      *ownEncoding_ = EncodingOfCodePage(BytesGetUInt16(body, 0));
      return;
    }
    // The first 4 bytes are kept. The user name from offset 4 has a 2-byte length, and a body of
    // exactly 4 bytes gets an empty name.
    case 0x005B: {
      RequireSize(body, 4);
      plat::TBytes out(body.begin(), body.begin() + 4);
      AppendBiff8String(out, body.size() > 4 ? ReadLegacyString(body, 4, 2, *encoding_) : plat::UString(), 2);
      return dispatch(id, std::move(out));
    }
    // An empty body gives an empty user name; otherwise the text from offset 0, with a 1-byte
    // length, is used.
    case 0x005C:
      return dispatch(id, WriteAccessBody(body.empty() ? plat::UString() : ReadLegacyString(body, 0, 1, *encoding_)));
    case kObjId: {
      // A picture waits for its IMDATA; other objects are dropped now.
      picturePending_ = body.size() >= 6 && BytesGetUInt16(body, 4) == kPictureKind;
      // pictureId_ is the word at offset 6, or -1 for a shorter body. Any OBJ still waiting from
      // before is discarded.
      pictureId_ = body.size() >= 8 ? BytesGetUInt16(body, 6) : -1;
      pictureObj_.reset();
      if (picturePending_)
        pictureObj_ = std::make_unique<TMsObj95>(body, r->Continue);
      else
        TraceDroppedObject(u"Drawing object ", pictureId_);
      return;
    }
    case kImDataId: {
      if (!picturePending_) return;
      picturePending_ = false;
      // The OBJ record moves into the picture record, so pictureObj_ is empty afterwards whatever
      // happens next.
      const TImDataRecord picture(body, r->Continue, std::move(pictureObj_));
      TSheet* sheet = Dispatcher != nullptr ? Dispatcher->Section() : nullptr;
      if (sheet == nullptr || !picture.AddToDrawing(*sheet->Drawing, sheet, SheetIndex, GetWorkbook()))
        TraceDroppedObject(u"Picture ", pictureId_);
      return;
    }
    // The body is zero-padded to 12 bytes, and bit 0x0002 is set in the word at offset 8 before it
    // is dispatched.
    case 0x007D: {
      plat::TBytes out = body;
      RequireSize(out, 10);
      out.resize(12, 0);
      BytesSetUInt16(out, 8, BytesGetUInt16(out, 8) | 0x0002);
      return dispatch(id, std::move(out));
    }
    // The 32-bit value at offset 0 and the word at offset 4 go to TBoundSheetRecord::Create,
    // together with the name at offset 6, which has a 1-byte length. The record is filed directly
    // rather than dispatched.
    case 0x0085: {
      RequireSize(body, 7);
      const plat::UString name = ReadLegacyString(body, 6, 1, *encoding_);
      return (void)g.BoundSheets.Add(
          TBoundSheetRecord::Create(BytesGetUInt16(body, 4), name, static_cast<uint32_t>(BytesGetUInt32(body, 0))));
    }
    // The XF map is created on first need. The checksum is updated from the BIFF5 body before the
    // XF is built from the BIFF5 layout.
    case 0x00E0: {
      if (!GetXFMap() && !g.XFMap) g.CreateXFMap();
      TBiff8XFMap* xfMap = GetXFMap() ? GetXFMap() : g.XFMap.get();
      UpdateXFChecksum(body);
      return xfMap->AddXF(TXFRecord::CreateFromBiff5(body, borders_ ? *borders_ : g.Borders,
                                                     patterns_ ? *patterns_ : g.Patterns, xfMap));
    }
    case 0x023E:
      return dispatch(id, ConvertWindow2(body));
    // The style is built with the workbook encoding and with whichever XF map is present.
    case 0x0293: {
      TBiff8XFMap* xfMap = GetXFMap() ? GetXFMap() : g.XFMap.get();
      return (void)g.Styles.Add(TStyleRecord::CreateFromBytes(body, encoding_, xfMap));
    }
    // The word at offset 0 and the text at offset 2, which has a 1-byte length, become the format
    // record.
    case 0x041E: {
      RequireSize(body, 3);
      const plat::UString text = ReadLegacyString(body, 2, 1, *encoding_);
      return g.Formats.AddRecord(std::make_unique<TFormatRecord>(text, u"", false, BytesGetUInt16(body, 0)));
    }
    // A nested substream inside a sheet is skipped whole.
    case TBOFRecord::kId:
      return SkipSubstream();
    default:
      return;  // EXTERNSHEET (3-D targets come from the tokens) and records the model does not keep
  }
}

void TXls95RecordLoader::AfterWorkbookLoaded(TWorkbookGlobals* globals) {
  // Needs the sheet count, so it runs after the whole stream has been read. A null globals does
  // nothing.
  if (globals == nullptr) return;
  externSheets_.RegisterAll(globals->GetSheetCount(), globals->References, true);
}

void TXls95RecordLoader::AfterFileOpened() {
  IWorkbookApi* api = GetWorkbook();
  // Notes are cleared in every case, so a second call does nothing.
  if (api == nullptr || notes_.empty()) {
    notes_.clear();
    return;
  }
  const int32_t active = api->GetActiveSheet();
  int32_t current = active;
  for (const auto& [sheet, notes] : notes_) {
    current = sheet + 1;
    // Each sheet that has notes is made active in turn (sheet index + 1), so that SetNoteAsComment
    // writes to that sheet.
    api->SetActiveSheet(current);
    for (const TBiff5Note& note : notes) SetNoteAsComment(*api, note.Row, note.Col, note.Text);
  }
  notes_.clear();
  // The sheet that was active before is restored only if it differs from the last one set.
  if (current != active) api->SetActiveSheet(active);
}

void LoadXls95Workbook(TWorkbook& book, TOle2File& ole, const TDzvEncoding* encoding,
                       const std::function<void()>& beforeNotes) {
  TWorkbookGlobals& g = *book.Globals;
  g.CreateXFMap();
  TXls95RecordLoader loader(ole, &g, encoding, nullptr, nullptr, 0, nullptr, &g.Patterns, &g.Borders, book.Workbook,
                            &g.SST, g.XFMap.get());
  // The order is: load the stream, AfterLoad, register the 3-D references, run the caller's hook,
  // then turn notes into comments.
  book.Loaded = false;
  book.LoadFromStream(loader);
  book.AfterLoad();
  loader.AfterWorkbookLoaded(&g);
  if (beforeNotes) beforeNotes();
  loader.AfterFileOpened();
}

}  // namespace dzv
