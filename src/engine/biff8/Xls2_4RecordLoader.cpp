/*
 * Reads worksheet files of versions 2 to 4 of the format, and a first BOF of the 0x0809 form, and
 * turns each record into its BIFF8 body, which the BIFF8 dispatcher then loads as if it came from
 * a BIFF8 stream. LoadWorkbook drives the order: Detect reads and checks the first BOF, Prepare
 * sets up the encoding and reference lists, one bound sheet named after the file is added, the
 * workbook load pulls records through ReadHeader, ReadRecord and LoadRecord, and
 * AfterWorkbookLoaded and AfterFileOpened finish the globals and turn the notes into comments.
 * Text is decoded with the caller's encoding, else with one taken from the code page record,
 * Windows-1252 until then. The first BIFF2 XF brings two extra XFs in front of it, so every BIFF2
 * cell XF number is read 2 higher.
 */
#include "engine/biff8/Xls2_4RecordLoader.h"

#include <algorithm>

#include "engine/biff8/Biff5FormulaConverter.h"
#include "engine/biff8/Biff8Shared.h"
#include "engine/biff8/BofEofRecords.h"
#include "engine/biff8/BoundSheets.h"
#include "engine/biff8/ExternSheetList.h"
#include "engine/biff8/LegacyBodies.h"
#include "engine/biff8/LegacyRecordText.h"
#include "engine/biff8/RecordDispatcher.h"
#include "engine/biff8/Sections.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SheetDrawings.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/EncryptionData.h"
#include "engine/core/Biff8XFMap.h"
#include "engine/core/Biff8Strings.h"
#include "engine/core/ExcelColor.h"
#include "engine/core/FontRecord.h"
#include "engine/core/StyleRecord.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XFRecord.h"
#include "engine/core/XlsMessages.h"
#include "engine/biff8/ImDataRecords.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace {

// The id under which ReadHeader replays the detected BOF, so ReadBOF sees this id whatever form
// the file began with.
constexpr int32_t kBiff8BofId = 0x0809;
// Ids of the colour record that may follow a font and of the BIFF2 font record.
constexpr int32_t kFontColorId = 0x0045;
constexpr int32_t kFont2Id = 0x0031;
// The fixed body size every write access record is padded or cut to.
constexpr int32_t kWriteAccessBodySize = 112;
// XF 63 of a BIFF2 cell stands for the XF of the IXFE record before it.
constexpr int32_t kBiff2XFFromIxfe = 63;

// Built-in names as their text reads in a BIFF2 NAME record.
constexpr const char16_t* kBuiltInNames[] = {u"Consolidate_Area", u"Auto_Open", u"Auto_Close", u"Extract",
                                             u"Database",         u"Criteria",  u"Print_Area", u"Print_Titles",
                                             u"Recorder",         u"Data_Form"};

// The index of the name in kBuiltInNames, matched exactly, or -1; e.g. Print_Area gives 6.
int32_t BuiltInNameCode(const plat::UString& name) {
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kBuiltInNames)); ++i)
    if (name == kBuiltInNames[i]) return i;
  return -1;
}

// Palette entries 24 and 25 of the older forms are the automatic colours.
uint32_t OldColor(uint32_t index) {
  // Every other index passes unchanged, so 8 stays 8.
  if (index == 24) return 64;
  if (index == 25) return 65;
  return index;
}

void Need(const plat::TBytes& body, size_t size) {
  // Raises the invalid-file error when the body is shorter than size, so that fixed offsets below
  // size can then be read.
  if (body.size() < size) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
}

// One side of a BIFF3/4 border byte: style in bits 0-2, colour in 3-7.
uint32_t BorderStyle(uint32_t b) { return b & 7; }
// E.g. the byte 0xC9 gives style 1 and colour 25, which OldColor turns into 65.
uint32_t BorderColor(uint32_t b) { return OldColor(b >> 3); }

}  // namespace

// ---- Notes ----

std::unique_ptr<TBiff5NoteRecord> TBiff5NoteRecord::FromBody(const plat::TBytes& body, const TDzvEncoding* encoding) {
  // Row word at 0, column word at 2, text from 6 to the end of the body; both coordinates are
  // stored 1 higher than read, so row 0 becomes 1.
  Need(body, 6);
  const std::span<const uint8_t> text(body.data() + 6, body.size() - 6);
  // Without an encoding the bytes are read as Latin-1.
  plat::UString decoded =
      encoding ? encoding->GetString(plat::TBytes(text.begin(), text.end()))
               : BytesToLatin1String(text, 0, static_cast<int64_t>(text.size()));
  return std::make_unique<TBiff5NoteRecord>(static_cast<int32_t>(WordAt(body, 0)) + 1,
                                            static_cast<int32_t>(WordAt(body, 2)) + 1, std::move(decoded));
}

std::unique_ptr<TBaseRecord> TBiff5NoteRecord::Clone(TSheetInfo* /*sheetInfo*/) const {
  return std::make_unique<TBiff5NoteRecord>(Row, Col, Text);
}

std::unique_ptr<TBaseRecord> TBiff5NoteRecord::ShallowClone() const {
  return std::make_unique<TBiff5NoteRecord>(0, 0, plat::UString());
}

void TBiff5NoteRecord::SaveToStream(IDataStream& /*writer*/, TSaveData* /*saveData*/, int32_t /*row*/) {
  // Notes of these forms only carry their text until AfterFileOpened makes comments of them;
  // writing one as a record raises an error.
  DzvRaiseCoreError(0);
}

// ---- The loader ----

TXls2_4RecordLoader::TXls2_4RecordLoader(plat::TStream& stream, TWorkbookGlobals* globals, IWorkbookApi* workbook,
                                         TVirtualReader* virtualReader)
    : TBinRecordLoader(&globals->SST, workbook, nullptr, 0, nullptr, nullptr, virtualReader, &globals->FunctionCache,
                       nullptr),
      stream_(stream),
      globals_(globals) {
  // The XF map must exist before any XF record is converted; one made by an earlier caller is
  // kept.
  if (!globals->XFMap) globals->CreateXFMap();
  Dispatcher = std::make_unique<RecordDispatcher>(nullptr, nullptr, this, globals);
  // The loader keeps its own position and size and advances position_ by hand after every read.
  position_ = stream.Position();
  size_ = stream.Size();
}

TXls2_4RecordLoader::~TXls2_4RecordLoader() = default;

plat::UString TXls2_4RecordLoader::SheetNameForFile(const plat::UString& fileName) {
  // Strips the directory after the last slash or backslash and the extension after the last dot,
  // unless that dot starts the name: dir/report.xls gives report, .hidden stays .hidden, and an
  // empty result becomes Sheet.
  size_t start = fileName.find_last_of(u"/\\");
  start = start == plat::UString::npos ? 0 : start + 1;
  plat::UString name = fileName.substr(start);
  const size_t dot = name.find_last_of(u'.');
  if (dot != plat::UString::npos && dot > 0) name.resize(dot);
  return name.empty() ? plat::UString(u"Sheet") : name;
}

bool TXls2_4RecordLoader::LoadWorkbook(TWorkbook& book, plat::TStream& stream, const plat::UString& fileName,
                                       const TDzvEncoding* encoding, const std::function<void()>& beforeNotes) {
  // A failed detection rewinds to here so another reader can try the stream; the book is cleared
  // either way.
  const int64_t start = stream.Position();
  book.Clear();
  TXls2_4RecordLoader loader(stream, book.Globals.get(), book.Workbook);
  if (!loader.Detect()) {
    stream.SetPosition(start);
    return false;
  }
  loader.Prepare(encoding);
  plat::UString name = SheetNameForFile(fileName);
  // The name is cut to 31 characters before MakeValidSheetName sees it.
  if (name.size() > 31) name.resize(31);
  book.Globals->AddBoundSheet(TBoundSheetRecord::Create(0, MakeValidSheetName(name), 0), 0);
  book.LoadFromStream(loader);
  // The globals are finished before the book's AfterLoad, and the caller's beforeNotes runs before
  // the notes become comments.
  loader.AfterWorkbookLoaded(book.Globals.get());
  book.AfterLoad();
  if (beforeNotes) beforeNotes();
  loader.AfterFileOpened();
  return true;
}

bool TXls2_4RecordLoader::Detect() {
  // At least 8 bytes must remain: a 4-byte header and the shortest BOF body of 4.
  if (size_ - position_ < 8) return false;
  uint8_t head[4];
  stream_.ReadBuffer(head, 4);
  position_ += 4;
  // Id and length are little-endian words; only BOF bodies of 4 or 6 bytes are accepted.
  const int32_t id = head[0] | (head[1] << 8), length = head[2] | (head[3] << 8);
  if (length != 4 && length != 6) return false;
  TRawRecord bof;
  bof.Id = id;
  bof.Body.resize(static_cast<size_t>(length));
  stream_.ReadBuffer(bof.Body.data(), length);
  position_ += length;
  // The low byte of the id must be 0x09; the high byte gives the version: 0x00 is 2, 0x02 is 3,
  // 0x04 is 4, and 0x08 takes the version from the first word of the body.
  if ((id & 0xFF) != 0x09) return false;
  switch (id >> 8) {
    case 0x00: version_ = 2; break;
    case 0x02: version_ = 3; break;
    case 0x04: version_ = 4; break;
    case 0x08: version_ = static_cast<int32_t>(WordAt(bof.Body, 0)); break;
    default: return false;
  }
  // Only worksheet substreams are read; any other type word returns false.
  if (WordAt(bof.Body, 2) != TBOFRecord::kWorksheet) return false;
  // headerPos_ goes back to the BOF's header and the body is kept, so that the BOF is read again
  // as the first record.
  headerPos_ = position_ - 4 - length;
  preRead_ = std::move(bof);
  return true;
}

void TXls2_4RecordLoader::Prepare(const TDzvEncoding* encoding) {
  callerEncoding_ = encoding;
  // Without a caller's encoding the loader uses its own Windows-1252 one until a code page record
  // changes it.
  if (encoding == nullptr) ownEncoding_.emplace(1252, false);
  // Each load starts with empty sheet lists for the formula converter and no notes.
  externSheets_ = std::make_unique<TExternSheetList>();
  inFileList_ = std::make_unique<TExternSheetInFileList>();
  notes_.clear();
}

const TDzvEncoding* TXls2_4RecordLoader::Encoding() const {
  // The caller's encoding wins; null only when neither exists, which ReadBOF can cause.
  if (callerEncoding_) return callerEncoding_;
  return ownEncoding_ ? &*ownEncoding_ : nullptr;
}

plat::UString TXls2_4RecordLoader::Decode(std::span<const uint8_t> bytes) const {
  const TDzvEncoding* encoding = Encoding();
  if (encoding == nullptr) return BytesToLatin1String(bytes, 0, static_cast<int64_t>(bytes.size()));
  return encoding->GetString(plat::TBytes(bytes.begin(), bytes.end()));
}

plat::UString TXls2_4RecordLoader::ReadText(const plat::TBytes& body, size_t pos, int32_t lengthSize) const {
  // A length of lengthSize (1 or 2) bytes at pos, then that many bytes of text, both within the
  // body; e.g. the bytes 03 a b c with lengthSize 1 at 0 give abc.
  if (pos + lengthSize > body.size()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  const size_t count = lengthSize == 1 ? ByteAt(body, pos) : WordAt(body, pos);
  pos += static_cast<size_t>(lengthSize);
  if (count > body.size() - pos) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  return Decode(std::span<const uint8_t>(body.data() + pos, count));
}

void TXls2_4RecordLoader::SetCodePage(int32_t codePage) {
  // A caller's encoding is never replaced by the file's code page.
  if (callerEncoding_) return;
  uint32_t page;
  // A few code page values are mapped to others (367 to 20127, 32768 to 10000, 32769 to 1252);
  // 1200 and all the rest are kept as given.
  switch (codePage) {
    case 367: page = 20127; break;
    case 1200: page = 1200; break;
    case 32768: page = 10000; break;
    case 32769: page = 1252; break;
    default: page = static_cast<uint32_t>(codePage);
  }
  // A code page the machine cannot convert reads as Windows-1252.
  try {
    // Converting one character tests whether the machine knows the page.
    plat::FromCodePage("A", page);
  } catch (const plat::Exception&) {
    page = 1252;
  }
  ownEncoding_.emplace(page, false);
}

// ---- Reading ----

bool TXls2_4RecordLoader::Eof() { return position_ >= size_; }

// True once the last header read starts at or past the end of the stream.
bool TXls2_4RecordLoader::AtStreamEnd() const { return headerPos_ >= size_; }

void TXls2_4RecordLoader::ReadHeader() {
  if (preRead_ && !preReadWaiting_) {
    // The BOF that detection read comes again as the first record.
    preReadWaiting_ = true;
    header_[0] = kBiff8BofId & 0xFF;
    header_[1] = kBiff8BofId >> 8;
    // Only the low byte of the length is set; detection accepts only bodies of 4 or 6 bytes.
    header_[2] = static_cast<uint8_t>(preRead_->Body.size());
    header_[3] = 0;
    return;
  }
  // headerPos_ marks where this record starts before the header is read.
  headerPos_ = position_;
  if (size_ - position_ < 4) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  stream_.ReadBuffer(header_, 4);
  position_ += 4;
  RecordSize();
}

void TXls2_4RecordLoader::NextHeader() {
  // With fewer than 4 bytes left, both positions move to the end and an EOF header stands in, so
  // trailing bytes are ignored.
  if (size_ - position_ < 4) {
    headerPos_ = size_;
    position_ = size_;
    SetEofHeader();
  } else {
    ReadHeader();
  }
}

TXls2_4RecordLoader::TRawRecord TXls2_4RecordLoader::ReadRecord(TRCX* rcx) {
  TRawRecord raw;
  // The replayed BOF is handed out once and then dropped.
  if (preRead_ && preReadWaiting_) {
    raw = std::move(*preRead_);
    preRead_.reset();
    preReadWaiting_ = false;
  } else {
    raw.Id = RecordId();
    const int32_t size = RecordSize();
    // A body longer than what is left of the stream makes the file invalid.
    if (size > size_ - position_) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    raw.Body.resize(static_cast<size_t>(size));
    if (size > 0) stream_.ReadBuffer(raw.Body.data(), size);
    position_ += size;
  }
  if (rcx) {
    // The row is the first word of any body of at least 3 bytes; column and XF start at 0.
    rcx->Row = raw.Body.size() >= 3 ? static_cast<int32_t>(WordAt(raw.Body, 0)) : 0;
    rcx->Col = 0;
    rcx->XF = 0;
  }
  // The next header is read at once, both to find continuations and so that RecordId names the
  // following record.
  NextHeader();
  // CONTINUE records join their record's body: no record of these forms is
  // read across them.
  while (IsContinuationId(RecordId())) {
    const int32_t size = RecordSize();
    if (size > size_ - position_) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    const size_t at = raw.Body.size();
    raw.Body.resize(at + static_cast<size_t>(size));
    if (size > 0) stream_.ReadBuffer(raw.Body.data() + at, size);
    position_ += size;
    NextHeader();
  }
  // Any record other than a font or font colour ends the font that a colour record could still
  // change.
  if (raw.Id != kFontColorId && raw.Id != kFont2Id) currentFont_ = nullptr;
  return raw;
}

// Reads and drops the record together with its continuations.
void TXls2_4RecordLoader::SkipRecord() { ReadRecord(nullptr); }

// These three raise an internal error if called.
std::unique_ptr<TxBaseRecord> TXls2_4RecordLoader::ReadRawRecord() { DzvRaiseXlsError(XlsMsg::InternalError); }

std::unique_ptr<TxBaseRecord> TXls2_4RecordLoader::LoadObjOrTxo() { DzvRaiseXlsError(XlsMsg::InternalError); }

void TXls2_4RecordLoader::SeekToSheet(int64_t /*streamOffset*/) { DzvRaiseXlsError(XlsMsg::InternalError); }

// Chart records are kept as their raw id and bytes.
std::unique_ptr<TxBaseRecord> TXls2_4RecordLoader::LoadChartRecord(TRCX& rcx) {
  TRawRecord raw = ReadRecord(&rcx);
  return std::make_unique<TxBaseRecord>(raw.Id, std::move(raw.Body));
}

std::unique_ptr<TBOFRecord> TXls2_4RecordLoader::ReadBOF() {
  // The id is taken before ReadRecord, which moves on to the next header; any other first id gives
  // null.
  const int32_t id = RecordId();
  TRawRecord raw = ReadRecord(nullptr);
  if (id != kBiff8BofId) return nullptr;
  // A BIFF8-style BOF of version 0x0600 reads its strings as BIFF8 strings.
  if (WordAt(raw.Body, 0) == 0x0600 && callerEncoding_ == nullptr) ownEncoding_.reset();
  // Whatever the BOF body held, a new worksheet BOF stands for it.
  return TBOFRecord::CreateWorksheetBOF();
}

void TXls2_4RecordLoader::InstallFilePass(std::unique_ptr<TxBaseRecord> /*record*/) {
  // An encrypted file of these forms is refused with kFilePassMessage.
  DzvRaiseXlsError(kFilePassMessage);
}

void TXls2_4RecordLoader::LoadRecord(TRCX& rcx, int32_t /*sectionKind*/) {
  MarkRecord(RecordId());
  TRawRecord raw = ReadRecord(&rcx);
  const int32_t id = raw.Id;
  MarkRecord(id, raw.Body);
  const TLastRecordMark mark(*this, id);
  // Pending XFs go in before the record is converted, so the XFs held back by the first BIFF2 XF
  // are added before whatever record follows it.
  DeliverPendingXFs(rcx);
  Convert(raw, rcx);
}

void TXls2_4RecordLoader::Deliver(int32_t id, plat::TBytes body, TRCX& rcx) {
  // Every converted body is dispatched as a BIFF8 record of the given id.
  DispatchBiff8(std::make_unique<TxBaseRecord>(id, std::move(body)), rcx);
}

void TXls2_4RecordLoader::DeliverPendingXFs(TRCX& /*rcx*/) {
  if (pendingXFs_.empty()) return;
  // The list is moved out and emptied first, so each queued XF is added once, in order.
  std::vector<plat::TBytes> pending = std::move(pendingXFs_);
  pendingXFs_.clear();
  for (const plat::TBytes& body : pending) AddXF(body, false);
}

// ---- Cells ----

int32_t TXls2_4RecordLoader::Biff2XF(int32_t attribute) const {
  // The low 6 bits, with 63 standing for the IXFE value unless none was read (0), plus 2 for the
  // two XFs the first BIFF2 XF puts in front; e.g. attribute 0x45 gives 5 + 2 = 7.
  int32_t xf = attribute & 0x3F;
  if (xf == kBiff2XFFromIxfe && ixfe_ != 0) xf = ixfe_;
  return xf + 2;
}

plat::TBytes TXls2_4RecordLoader::CellHeader(const plat::TBytes& body) const {
  // The 6-byte BIFF8 cell header: row and column words copied, then the XF word from the BIFF2
  // attribute byte at 4 (bodies of 7 bytes or more) or from the word at 4 of the later forms.
  const bool biff2 = version_ == 2;
  Need(body, biff2 ? 7 : 6);
  const uint32_t xf = biff2 ? static_cast<uint32_t>(Biff2XF(body[4])) : WordAt(body, 4);
  return TBodyBuilder(6).Copy(0, body, 0, 4).Word(4, xf).Take();
}

// ---- Record conversion ----

void TXls2_4RecordLoader::Convert(TRawRecord& raw, TRCX& rcx) {
  const int32_t id = raw.Id;
  plat::TBytes& b = raw.Body;
  switch (id) {
    case 0x0001:
    case 0x0201:
      // Records that hold nothing but a cell header get the 6-byte BIFF8 header.
      return Deliver(0x0201, CellHeader(b), rcx);
    case 0x0002:
      // Every 16-bit integer fits the RK form.
      Need(b, 9);
      // The integer at 7 is shifted left by 2 and gets bit 1, e.g. 5 becomes 0x16.
      return Deliver(0x027E, TBodyBuilder(10).Copy(0, CellHeader(b), 0, 6).DWord(6, (WordAt(b, 7) << 2) | 2).Take(),
                     rcx);
    case 0x0003:
      Need(b, 15);
      // The 8 bytes after the BIFF2 attribute bytes follow the new header.
      return Deliver(0x0203, TBodyBuilder(14).Copy(0, CellHeader(b), 0, 6).Copy(6, b, 7, 8).Take(), rcx);
    case 0x0004:
      // BIFF2 text with a 1-byte length at 7 is written again with a 2-byte length after the new
      // header.
      return Deliver(0x0204, TBodyBuilder(6).Copy(0, CellHeader(b), 0, 6).Append(
                                 Biff8StringBytes(ReadText(b, 7, 1), 2)).Take(), rcx);
    case 0x0005:
      Need(b, 9);
      return Deliver(0x0205, TBodyBuilder(8).Copy(0, CellHeader(b), 0, 6).Copy(6, b, 7, 2).Take(), rcx);
    case 0x0204:
      // The later form keeps its 2-byte length at 6, and its text is decoded and written again the
      // same way.
      return Deliver(0x0204, TBodyBuilder(6).Copy(0, CellHeader(b), 0, 6).Append(
                                 Biff8StringBytes(ReadText(b, 6, 2), 2)).Take(), rcx);
    case 0x0203:
    case 0x0205:
    case 0x027E:
      // These already have BIFF8 bodies and pass unchanged.
      return Deliver(id, std::move(b), rcx);
    case 0x0006:
    case 0x0206:
    case 0x0406:
      return ConvertFormula(id, b, rcx);
    case 0x0007:
      // A string result is decoded and written again with a 2-byte length, from a 1-byte length in
      // BIFF2 and a 2-byte one later.
      return Deliver(0x0207, Biff8StringBytes(ReadText(b, 0, 1), 2), rcx);
    case 0x0207:
      return Deliver(0x0207, Biff8StringBytes(ReadText(b, 0, 2), 2), rcx);
    case 0x0021:
    case 0x0221:
      return ConvertArray(id, b, rcx);
    case 0x0036:
    // Both forms become one record: 7 bytes kept, the options word gets 0x08 for id 0x0037 or 0x04
    // when byte 7 is nonzero, and 8 or 4 bytes follow from offset 8.
    case 0x0037: {
      const bool two = id == 0x0037;
      TBodyBuilder table(16);
      table.Copy(0, b, 0, 7);
      uint32_t options = ByteAt(b, 6);
      if (two)
        options |= 0x08;
      else if (ByteAt(b, 7) != 0)
        options |= 0x04;
      table.Word(6, options).Copy(8, b, 8, two ? 8 : 4);
      return Deliver(0x0236, table.Take(), rcx);
    }
    case 0x0236:
      return Deliver(id, std::move(b), rcx);
    case 0x0008: {
      Need(b, 8);
      TBodyBuilder row(16);
      row.Copy(0, b, 0, 8);
      // Bytes 0-7 are kept; when byte 10 is 1 and the body is longer than 17 bytes, the low 12
      // bits of the word at 16 go to offset 14.
      if (ByteAt(b, 10) == 1 && b.size() > 17) row.Word(14, WordAt(b, 16) & 0xFFF);
      return Deliver(0x0208, row.Take(), rcx);
    }
    case 0x0208:
      return Deliver(id, std::move(b), rcx);

    case kEofId:
    case 0x000C: case 0x000D: case 0x000E: case 0x000F: case 0x0010: case 0x0011:
    case 0x0012: case 0x0013: case 0x0019: case 0x001D: case 0x0022:
    case 0x0026: case 0x0027: case 0x0028: case 0x0029: case 0x002A: case 0x002B:
    case 0x0040: case 0x0041: case 0x0055: case 0x005F: case 0x0060: case 0x0063:
    case 0x0080: case 0x0081: case 0x0082: case 0x0083: case 0x0084: case 0x0086:
    case 0x008C: case 0x008D: case 0x0092: case 0x0099: case 0x00A0: case 0x00AB:
    case 0x00DD: case 0x01AF: case 0x01B7: case 0x01BC: case 0x0225:
      // These ids pass unchanged.
      return Deliver(id, std::move(b), rcx);

    case 0x0014:
    case 0x0015:
      // An empty body passes as it is; any other has its text decoded and written again with a
      // 2-byte length.
      if (b.empty()) return Deliver(id, std::move(b), rcx);
      return Deliver(id, Biff8StringBytes(ReadText(b, 0, 1), 2), rcx);
    case 0x0017:
      // These names feed the formula converter's sheet list and are not delivered.
      inFileList_->Add(std::make_unique<TExternSheetInFileEntry>(ReadText(b, 0, 1)));
      return;
    case 0x0018:
    case 0x0218:
      return ConvertName(id, b, rcx);
    case 0x001A:
    case 0x001B: {
      // The count comes from the body size; each 2-byte entry becomes a 6-byte one with the
      // position word and 255 at +4, e.g. a body of 6 bytes holds 2 entries and gives 14 bytes.
      const size_t count = b.size() >= 2 ? (b.size() - 2) / 2 : 0;
      TBodyBuilder breaks(2 + 6 * count);
      breaks.Word(0, static_cast<uint32_t>(count));
      for (size_t i = 0; i < count; ++i)
        breaks.Word(2 + 6 * i, WordAt(b, 2 + 2 * i)).Word(6 + 6 * i, 255);
      return Deliver(id, breaks.Take(), rcx);
    }
    case 0x001C:
      // Notes wait until AfterFileOpened turns them into comments.
      notes_.push_back(TBiff5NoteRecord::FromBody(b, Encoding()));
      return;
    case 0x001E:
      // Each format record takes the next index from formatIndex_, in reading order.
      return Deliver(0x041E, TBodyBuilder(2).Word(0, static_cast<uint32_t>(formatIndex_++)).Append(
                                 Biff8StringBytes(ReadText(b, 0, 1), 2)).Take(), rcx);
    case 0x041E:
      // The later form skips 2 bytes before the text.
      return Deliver(0x041E, TBodyBuilder(2).Word(0, static_cast<uint32_t>(formatIndex_++)).Append(
                                 Biff8StringBytes(ReadText(b, 2, 1), 2)).Take(), rcx);
    case 0x0020: {
      Need(b, 4);
      const int32_t first = static_cast<int32_t>(WordAt(b, 0)), last = static_cast<int32_t>(WordAt(b, 2));
      TSheet* sheet = Dispatcher->Section();
      // Columns from first up to but not including last, and below 256, each with a 3-byte entry
      // from offset 4: first 2 and last 4 read entries at 4 and 7; an XF of 0 or no current sheet
      // leaves a column alone.
      for (int32_t c = first; c < last && c < 256; ++c) {
        const size_t at = 4 + 3 * static_cast<size_t>(c - first);
        if (at >= b.size()) break;
        const int32_t xf = b[at] & 0x3F;
        if (xf == 0 || sheet == nullptr) continue;
        sheet->ColInfo.SetColFormat(c, c, GetXFMapOrGlobals()->CellXF(Biff2XF(xf)));
      }
      return;
    }
    case 0x0024:
      Need(b, 4);
      // The 4-byte body becomes a 12-byte one: the two bytes widened to words, the word at 2 moved
      // to 4, and 0x0002 at 8.
      return Deliver(0x007D, TBodyBuilder(12).Word(0, ByteAt(b, 0)).Word(2, ByteAt(b, 1)).Word(4, WordAt(b, 2))
                                 .Word(8, 0x0002).Take(), rcx);
    case 0x007D:
      Need(b, 10);
      // Later forms keep 12 bytes with bit 0x0002 forced on in the word at 8.
      return Deliver(0x007D, TBodyBuilder(12).Copy(0, b, 0, 12).Word(8, WordAt(b, 8) | 0x0002).Take(), rcx);
    case 0x0025:
      Need(b, 2);
      // The word with bit 15 cleared goes to offset 2 of a 4-byte body.
      return Deliver(0x0225, TBodyBuilder(4).Word(2, WordAt(b, 0) & 0x7FFF).Take(), rcx);
    case 0x002F:
      return InstallFilePass(nullptr);
    case 0x003C:
      // A record of this id reaching Convert makes the file invalid.
      DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    case 0x003D:
      Need(b, 9);
      return Deliver(0x003D, TBodyBuilder(18).Copy(0, b, 0, 8).Word(8, (ByteAt(b, 8) & 1) | 0x38).Word(14, 1)
                                 .Word(16, 600).Take(), rcx);
    case 0x003E: {
      Need(b, 9);
      // Each nonzero byte of the first five sets one bit, e.g. bytes 1, 0, 1, 0, 0 give 0x05; the
      // words at 5 and 7 follow, and 64 at 6.
      uint32_t options = 0;
      for (size_t i = 0; i < 5; ++i)
        if (b[i] != 0) options |= 1u << i;
      return Deliver(0x023E, TBodyBuilder(10).Word(0, options).Word(2, WordAt(b, 5)).Word(4, WordAt(b, 7))
                                 .Word(6, 64).Take(), rcx);
    }
    case 0x023E:
      Need(b, 6);
      return Deliver(0x023E, TBodyBuilder(10).Copy(0, b, 0, 6).Word(6, 64).Take(), rcx);
    case 0x0042:
      Need(b, 2);
      // The code page changes the encoding for all text read after it; the record is also passed
      // on.
      SetCodePage(static_cast<int32_t>(WordAt(b, 0)));
      return Deliver(id, std::move(b), rcx);
    case 0x0031:
    case 0x0231:
      return ConvertFont(id, b);
    case kFontColorId:
      // The colour changes a font already added, so the font lookup is invalidated.
      if (currentFont_ && b.size() >= 2) {
        currentFont_->Color = TExcelColor::FromBiff8Index(OldColor(WordAt(b, 0)));
        globals_->Fonts.InvalidateLookup();
      }
      currentFont_ = nullptr;
      return;
    case 0x0043:
    case 0x0243:
    case 0x0443:
    case 0x00E0:
      return ConvertXF(id, b);
    case 0x0044:
      Need(b, 2);
      // The value is kept for Biff2XF and not delivered.
      ixfe_ = static_cast<int32_t>(WordAt(b, 0));
      return;
    case 0x005B:
      Need(b, 4);
      return Deliver(id, TBodyBuilder(4).Copy(0, b, 0, 4).Append(Biff8StringBytes(ReadText(b, 4, 1), 2)).Take(),
                     rcx);
    case 0x005C: {
      // The user name is cut so that it fits the fixed body.
      plat::UString name = b.empty() ? plat::UString() : ReadText(b, 0, 1);
      // Room is 109 characters, or 54 when IsWide says the name needs two bytes each; the body is
      // then cut or padded to exactly 112 bytes.
      const size_t room = IsWide(name) ? (kWriteAccessBodySize - 3) / 2 : kWriteAccessBodySize - 3;
      if (name.size() > room) name.resize(room);
      return Deliver(id, TBodyBuilder(kWriteAccessBodySize).Copy(0, Biff8StringBytes(name, 2), 0, kWriteAccessBodySize)
                             .Take(), rcx);
    }
    case 0x00A1:
      Need(b, 12);
      // 10 bytes are kept and the low 4 bits of the word at 10, in a 34-byte body.
      return Deliver(id, TBodyBuilder(34).Copy(0, b, 0, 10).Word(10, WordAt(b, 10) & 0x000F).Take(), rcx);
    case 0x0293: {
      Need(b, 2);
      // Style records go straight into the globals' style list, their XFs looked up in the map.
      globals_->Styles.Add(TStyleRecord::CreateFromBytes(b, Encoding(), GetXFMapOrGlobals()));
      return;
    }
    case 0x005D: {
      // A picture's OBJ waits for the IMDATA after it; other objects are
      // not kept.
      pictureObj_.reset();
      std::unique_ptr<TContinueRecord> none;
      // Only a body of 6 bytes or more whose word at 4 is the picture kind is kept; any other OBJ
      // drops one still waiting.
      if (b.size() >= 6 && WordAt(b, 4) == TMsObj95::kPicture) pictureObj_ = std::make_unique<TMsObj95>(b, none);
      return;
    }
    case TImDataRecord::kId: {
      // The waiting OBJ goes with the first IMDATA after it; an IMDATA without one is dropped.
      if (!pictureObj_) return;
      std::unique_ptr<TContinueRecord> none;
      const TImDataRecord picture(b, none, std::move(pictureObj_));
      if (TSheet* sheet = Dispatcher != nullptr ? Dispatcher->Section() : nullptr)
        picture.AddToDrawing(*sheet->Drawing, sheet, SheetIndex, GetWorkbook());
      return;
    }
    default:
      // Everything this form does not keep.
      return;
  }
}

TBiff8XFMap* TXls2_4RecordLoader::GetXFMapOrGlobals() const { return globals_->XFMap.get(); }

void TXls2_4RecordLoader::ConvertFont(int32_t id, const plat::TBytes& b) {
  const bool biff2 = id == kFont2Id;
  const size_t nameAt = biff2 ? 4 : 6;
  Need(b, nameAt + 1);
  const uint32_t flags = WordAt(b, 2);
  TBodyBuilder body(14);
  // A 14-byte body: height, flags, colour (8 for BIFF2, else the word at 4 through OldColor),
  // weight 700 when flag bit 0 is set or else 400, and byte 10 from flag bit 2; the name's length
  // byte and bytes follow.
  body.Word(0, WordAt(b, 0)).Word(2, flags).Word(4, biff2 ? 8 : OldColor(WordAt(b, 4)))
      .Word(6, (flags & 1) ? 700 : 400).Byte(10, (flags & 4) ? 1 : 0);
  plat::TBytes bytes = body.Take();
  const size_t length = ByteAt(b, nameAt);
  // The name must lie within the body.
  if (length > b.size() - nameAt - 1) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  bytes.insert(bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(nameAt),
               b.begin() + static_cast<std::ptrdiff_t>(nameAt + 1 + length));
  const TDzvEncoding latin(1252, false);
  // Every form is parsed as a BIFF2 font body, decoded with Windows-1252 when there is no
  // encoding.
  std::unique_ptr<TFontRecord> font = TFontRecord::CreateFromBytes(kFont2Id, Encoding() ? Encoding() : &latin, bytes);
  TFontRecord* added = font.get();
  globals_->Fonts.AddRecord(std::move(font));
  // Only a BIFF2 font is kept for a colour record after it.
  currentFont_ = biff2 ? added : nullptr;
}

void TXls2_4RecordLoader::AddXF(const plat::TBytes& body, bool counted) {
  // Only counted XFs enter the XF checksum; the leading style XF and the pending XFs are not
  // counted.
  if (counted) UpdateXFChecksum(body);
  TBiff8XFMap* map = GetXFMapOrGlobals();
  map->AddXF(TXFRecord::CreateFromBiff5(body, globals_->Borders, globals_->Patterns, map));
}

void TXls2_4RecordLoader::ConvertXF(int32_t id, const plat::TBytes& b) {
  // A body of this id already has the 16-byte layout.
  if (id == 0x00E0) {
    Need(b, 16);
    return AddXF(b, true);
  }
  TBodyBuilder x(16);
  if (id == 0x0043) {
    Need(b, 4);
    const uint32_t b2 = b[2], b3 = b[3];
    // Each side present is a thin line in the automatic colour.
    uint32_t d8 = 64 | (65u << 7) | ((b3 & 0x80) ? 17u << 16 : 0u);
    uint32_t d12 = 0;
    if (b3 & 0x08) d12 |= 1u << 3 | 64u << 16;  // left
    if (b3 & 0x10) d12 |= 1u << 6 | 64u << 23;  // right
    if (b3 & 0x20) d12 |= 1u | 64u << 9;        // top
    if (b3 & 0x40) d8 |= 1u << 22 | 64u << 25;  // bottom
    x.Word(0, b[0]).Word(2, b2 & 0x3F).Word(4, ((b2 >> 6) & 1) | (((b2 >> 7) & 1) << 1))
        .Byte(6, (b3 & 7) | 0x20).Byte(7, 0xB4).DWord(8, d8).DWord(12, d12);
    plat::TBytes body = x.Take();
    // biff2XFs_ counts the BIFF2 XFs: only the first is expanded, every later one is added
    // directly.
    if (biff2XFs_++ > 0) return AddXF(body, true);
    // The first XF also gives a style XF before it and a plain cell XF
    // between the two: the BIFF2 XF numbers move up by 2.
    auto plainOf = [&body](bool style) {
      TBodyBuilder p(0);
      // The plain copy zeroes the word at 2 and bits 16-21 of the first dword; the style copy also
      // sets the word at 4 to its low 2 bits with 4 and 0xFFF0.
      p.Append(body).Word(2, 0).DWord(8, (WordAt(body, 8) | (WordAt(body, 10) << 16)) & ~(0x3Fu << 16));
      if (style) p.Word(4, (WordAt(body, 4) & 3) | 4 | 0xFFF0);
      return p.Take();
    };
    // The style XF goes in now, and the plain cell XF and the file's own XF wait for the next
    // record, so the file's XF 0 ends up at index 2.
    AddXF(plainOf(true), false);
    pendingXFs_.push_back(plainOf(false));
    pendingXFs_.push_back(std::move(body));
    return;
  }
  Need(b, 12);
  // The fill word at 6 holds the low 6 fill bits and two 5-bit colours in bits 6-10 and 11-15; the
  // four border bytes from 8 are top, left, bottom and right.
  const uint32_t fill = WordAt(b, 6);
  const uint32_t borders = static_cast<uint32_t>(WordAt(b, 8) | (WordAt(b, 10) << 16));
  const uint32_t top = borders & 0xFF, left = (borders >> 8) & 0xFF, bottom = (borders >> 16) & 0xFF,
                 right = borders >> 24;
  x.Word(0, b[0]).Word(2, b[1]);
  // The two later forms place the word at 4 and bytes 6 and 7 differently.
  if (id == 0x0243) {
    x.Word(4, (WordAt(b, 4) & 0xFFF0) | (b[2] & 7)).Byte(6, (b[4] & 0x0F) | 0x20).Byte(7, b[3] & 0xFC);
  } else {
    x.Word(4, WordAt(b, 2)).Byte(6, b[4] & 0x3F).Byte(7, (b[5] & 0xFC) | (b[4] >> 6));
  }
  // The first dword holds the two colours in bits 0-6 and 7-13, the fill bits at 16 and the bottom
  // style and colour at 22 and 25; the second holds top, left and right styles at 0, 3 and 6 and
  // their colours at 9, 16 and 23.
  const uint32_t d8 = OldColor((fill >> 6) & 0x1F) | (OldColor(fill >> 11) << 7) | ((fill & 0x3F) << 16) |
                      (BorderStyle(bottom) << 22) | (BorderColor(bottom) << 25);
  const uint32_t d12 = BorderStyle(top) | (BorderStyle(left) << 3) | (BorderStyle(right) << 6) |
                       (BorderColor(top) << 9) | (BorderColor(left) << 16) | (BorderColor(right) << 23);
  x.DWord(8, d8).DWord(12, d12);
  AddXF(x.Take(), true);
}

// ---- Formulas and names ----

plat::TBytes TXls2_4RecordLoader::ConvertTokens(const plat::TBytes& body, size_t start, size_t end, bool isName,
                                                int32_t version, int32_t& tokenSize) {
  // start..end must lie within the body.
  if (start > end || end > body.size()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  TBiff5FormulaConverter converter;
  const TDzvEncoding latin(1252, false);
  converter.ConvertLegacy(body, static_cast<int32_t>(start), isName, version, Encoding() ? *Encoding() : latin, 1,
                          inFileList_.get(), externSheets_.get(), static_cast<int32_t>(end));
  plat::TBytes out(static_cast<size_t>(converter.TotalSize()));
  converter.WriteTo(out, 0);
  // The output holds the converted tokens and then any extra data; tokenSize counts the tokens
  // only, e.g. 10 bytes with 4 of extra data give 6.
  tokenSize = converter.TotalSize() - converter.ExtraDataSize();
  return out;
}

void TXls2_4RecordLoader::ConvertFormula(int32_t id, const plat::TBytes& b, TRCX& rcx) {
  const bool biff2 = id == 0x0006;
  // BIFF2 has a length byte at 16 and tokens from 17; the later forms a length word at 16 and
  // tokens from 18.
  const size_t lengthAt = 16, tokensAt = biff2 ? 17 : 18;
  Need(b, tokensAt);
  const size_t count = biff2 ? ByteAt(b, lengthAt) : WordAt(b, lengthAt);
  if (count > b.size() - tokensAt) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  // The tokens, then any array data: the converter reads to the end.
  int32_t tokenSize = 0;
  // The version comes from the id, not from the version read in the BOF.
  const int32_t version = biff2 ? 2 : (id == 0x0206 ? 3 : 4);
  plat::TBytes tokens = ConvertTokens(b, tokensAt, tokensAt + count, false, version, tokenSize);
  TBodyBuilder body(22);
  body.Copy(0, CellHeader(b), 0, 6);
  // BIFF2 copies 8 bytes from 7 and puts byte 15 at 14; the later forms copy 10 bytes from 6.
  if (biff2)
    body.Copy(6, b, 7, 8).Byte(14, ByteAt(b, 15));
  else
    body.Copy(6, b, 6, 10);
  body.Word(20, static_cast<uint32_t>(tokenSize)).Append(tokens);
  plat::TBytes formula = body.Take();
  // The formula is read as a cell and handed to the dispatcher's formula path instead of Deliver.
  rcx.ReadCell(TxBaseRecord(0x0006, formula), GetXFMapOrGlobals());
  Dispatcher->AddFormula(rcx, formula);
}

void TXls2_4RecordLoader::ConvertArray(int32_t id, const plat::TBytes& b, TRCX& rcx) {
  const bool biff2 = id == 0x0021;
  // BIFF2 keeps 7 bytes, has a length byte at 7 and tokens from 8; the later forms keep 8 bytes, a
  // length word at 8 and tokens from 10, converted as the file's version.
  const size_t kept = biff2 ? 7 : 8, tokensAt = biff2 ? 8 : 10;
  Need(b, tokensAt);
  const size_t count = biff2 ? ByteAt(b, 7) : WordAt(b, 8);
  if (count > b.size() - tokensAt) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  int32_t tokenSize = 0;
  const int32_t version = biff2 ? 2 : version_;
  plat::TBytes tokens = ConvertTokens(b, tokensAt, tokensAt + count, false, version, tokenSize);
  Deliver(0x0221, TBodyBuilder(14).Copy(0, b, 0, kept).Word(12, static_cast<uint32_t>(tokenSize)).Append(tokens)
                      .Take(), rcx);
}

void TXls2_4RecordLoader::ConvertName(int32_t id, const plat::TBytes& b, TRCX& rcx) {
  const bool biff2 = id == 0x0018;
  const size_t nameAt = biff2 ? 5 : 6;
  Need(b, nameAt);
  // The name length is the byte at 3; the formula length is a byte (BIFF2) or a word at 4; both
  // must lie within the body.
  const size_t nameLength = ByteAt(b, 3);
  const size_t formulaLength = biff2 ? ByteAt(b, 4) : WordAt(b, 4);
  if (nameLength > b.size() - nameAt || formulaLength > b.size() - nameAt - nameLength)
    DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  plat::UString name = Decode(std::span<const uint8_t>(b.data() + nameAt, nameLength));
  uint32_t options;
  uint32_t key = ByteAt(b, 2);
  if (biff2) {
    const uint32_t flags = b[0];
    const bool command = b[1] == 1;
    // BIFF2 flag bit 1 gives 0x08, with 0x02 added when byte 1 is 1; flag bit 2 adds 0x10.
    options = (flags & 2) ? (command ? 0x0A : 0x08) : 0;
    if (flags & 4) options |= 0x10;
    // A built-in name becomes the single character of its index with 0x20 set, e.g. Auto_Open
    // becomes the character 1.
    if (const int32_t code = BuiltInNameCode(name); code >= 0) {
      options |= 0x20;
      name = plat::UString(1, static_cast<char16_t>(code));
    }
    // A shortcut only for a macro that is no command macro.
    if (!((options & 0x08) && !command)) key = 0;
  } else {
    options = b[0];
  }
  const size_t formulaAt = nameAt + nameLength;
  plat::TBytes tokens;
  int32_t tokenSize = 0;
  if (formulaLength > 0) {
    plat::TBytes source(b.begin() + static_cast<std::ptrdiff_t>(formulaAt),
                        b.begin() + static_cast<std::ptrdiff_t>(formulaAt + formulaLength));
    // The formula is converted from its own copy, from 0 to its end.
    tokens = ConvertTokens(source, 0, source.size(), true, biff2 ? 2 : version_, tokenSize);
  }
  const plat::TBytes nameBytes = Biff8StringBytes(name, 1);
  TBodyBuilder body(14);
  body.Word(0, options).Byte(2, key).Byte(3, static_cast<uint32_t>(name.size()))
      .Word(4, static_cast<uint32_t>(tokenSize)).Word(8, (options & 0x20) ? 1 : 0);
  plat::TBytes out = body.Take();
  // The first byte of the encoded name is dropped; offset 3 already holds the character count.
  out.insert(out.end(), nameBytes.begin() + 1, nameBytes.end());
  out.insert(out.end(), tokens.begin(), tokens.end());
  Deliver(0x0018, std::move(out), rcx);
}

// ---- After the load ----

void TXls2_4RecordLoader::AfterWorkbookLoaded(TWorkbookGlobals* globals) {
  // The globals passed in, else the loader's own.
  TWorkbookGlobals& g = globals ? *globals : *globals_;
  g.CompleteLoad(true);
  g.Styles.EnsureOutlineStyles();
  // Both XF lists move onto shared border and fill entries after the defaults are in place.
  g.MakeXFsUnique(g.CellXFs);
  g.MakeXFsUnique(g.StyleXFs);
  // The sheet lists gathered by the formula converter are registered with the workbook's
  // references for the final sheet count.
  if (externSheets_) externSheets_->RegisterAll(g.GetSheetCount(), g.References, false);
}

void TXls2_4RecordLoader::AfterFileOpened() {
  IWorkbookApi* workbook = GetWorkbook();
  // Notes become comments only when there is a workbook object; the list is emptied either way.
  if (workbook)
    for (const auto& note : notes_) SetNoteAsComment(*workbook, note->Row, note->Col, note->Text);
  notes_.clear();
}

}  // namespace dzv
