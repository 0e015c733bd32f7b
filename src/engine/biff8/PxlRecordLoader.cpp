/*
 * Reads a handheld-form workbook, in versions 1 and 2, whose records have a one-byte id and a body
 * length that is fixed per id. It converts each record into a BIFF8 body that the shared
 * dispatcher handles as it would a record read from an xls stream. Detect checks a 5-byte BOF and
 * keeps its body in preRead_, so the first ReadHeader/ReadBody pair serves it without reading the
 * stream. ReadHeader builds a 4-byte BIFF8 header from RecordForm, and ReadBody reads the
 * fixed-length body. Convert then reads any characters or tokens that follow that body before
 * calling NextHeader, so the next header is read only after them. Loader operations this form has
 * no records for raise errors.
 */
#include "engine/biff8/PxlRecordLoader.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/biff8/Biff5FormulaConverter.h"
#include "engine/biff8/Biff8Shared.h"
#include "engine/biff8/BofEofRecords.h"
#include "engine/biff8/BoundSheets.h"
#include "engine/biff8/ExternSheetList.h"
#include "engine/biff8/LegacyBodies.h"
#include "engine/biff8/RecordDispatcher.h"
#include "engine/biff8/RowColSize.h"
#include "engine/biff8/Sections.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/EncryptionData.h"
#include "engine/core/ExcelMetrics.h"
#include "engine/core/FontRecord.h"
#include "engine/core/XFRecord.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace {

constexpr int32_t kPasswordMessage = 5;
constexpr int32_t kFormatMessage = 60;
constexpr int32_t kUnknownTokenMessage = 61;
constexpr int32_t kBofId = 0x09;

// Biff8Id is the record id handed to the dispatcher; Length1 and Length2 are the fixed body
// lengths in versions 1 and 2.
struct TPxlRecordForm {
  int32_t Biff8Id;
  int32_t Length1;
  int32_t Length2;
};

// The BIFF8 id and the body lengths of versions 1 and 2; no BIFF8 id for
// an id the form does not have.
std::optional<TPxlRecordForm> RecordForm(int32_t id) {
  // For example, id 0x18 becomes 0x0018 with a 5-byte body in version 1 and a 7-byte body in
  // version 2; the 2 extra bytes are the options word that ConvertName reads only in version 2.
  switch (id) {
    case 0x01: return TPxlRecordForm{0x0201, 5, 5};
    case 0x03: return TPxlRecordForm{0x0203, 13, 13};
    case 0x04: return TPxlRecordForm{0x0204, 7, 7};
    case 0x05: return TPxlRecordForm{0x0205, 7, 7};
    case 0x06: return TPxlRecordForm{0x0006, 16, 16};
    case 0x07: return TPxlRecordForm{0x0207, 2, 2};
    case 0x08: return TPxlRecordForm{0x0208, 8, 8};
    case 0x09: return TPxlRecordForm{0x0809, 4, 4};
    case 0x0A: return TPxlRecordForm{0x000A, 0, 0};
    case 0x18: return TPxlRecordForm{0x0018, 5, 7};
    case 0x1D: return TPxlRecordForm{0x001D, 9, 9};
    case 0x1E: return TPxlRecordForm{0x041E, 1, 1};
    case 0x25: return TPxlRecordForm{0x0225, 4, 4};
    case 0x2F: return TPxlRecordForm{0x002F, 14, 14};
    case 0x31: return TPxlRecordForm{0x0031, 15, 15};
    case 0x3D: return TPxlRecordForm{0x003D, 4, 4};
    case 0x3E: return TPxlRecordForm{0x023E, 3, 5};
    case 0x41: return TPxlRecordForm{0x0041, 9, 9};
    case 0x42: return TPxlRecordForm{0x0042, 2, 2};
    case 0x55: return TPxlRecordForm{0x0055, 6, 6};
    case 0x7D: return TPxlRecordForm{0x007D, 6, 9};
    case 0x85: return TPxlRecordForm{0x0085, 2, 2};
    case 0x8C: return TPxlRecordForm{0x008C, 4, 4};
    case 0xE0: return TPxlRecordForm{0x00E0, 22, 22};
    default: return std::nullopt;
  }
}

// 0 means the version word is not recognised; Detect rejects it and ReadBOF raises message 60 for
// it.
int32_t VersionOfBof(uint32_t word) {
  if (word == 0x0009) return 1;
  if (word == 0x010E || word == 0x010F) return 2;
  return 0;
}

}  // namespace

// The high bit gives 64; otherwise 8 is added and 7 bits are kept. For example, 0 gives 8, 5 gives
// 13, and 120 wraps to 0.
uint32_t PxlColorToBiff8(uint32_t color) { return (color & 0x80) ? 64 : ((color + 8) & 0x7F); }

// The base loader receives only the SST and the function cache. The XF map is created when it is
// missing because the formula case hands it to ReadCell. Position and size are cached so that
// reads are bounded by position_ rather than by queries to the stream.
TPxlRecordLoader::TPxlRecordLoader(plat::TStream& stream, TWorkbookGlobals* globals, IWorkbookApi* workbook,
                                   int32_t xfBase, TExternSheetList* externSheets, plat::UString fileName)
    : TBinRecordLoader(&globals->SST, workbook, nullptr, 0, nullptr, nullptr, nullptr, &globals->FunctionCache,
                       nullptr),
      stream_(stream),
      globals_(globals),
      xfBase_(xfBase),
      externSheets_(externSheets),
      fileName_(std::move(fileName)) {
  if (!globals->XFMap) globals->CreateXFMap();
  Dispatcher = std::make_unique<RecordDispatcher>(nullptr, nullptr, this, globals);
  position_ = stream.Position();
  size_ = stream.Size();
}

TPxlRecordLoader::~TPxlRecordLoader() = default;

// When detection fails the stream is rewound and false is returned, so another reader can try the
// same stream. xfBase is the cell XF count after Clear. After loading, the extern sheets are
// registered, and an active sheet index that is out of range becomes 0.
bool TPxlRecordLoader::LoadWorkbook(TWorkbook& book, plat::TStream& stream, const plat::UString& fileName) {
  const int64_t start = stream.Position();
  book.Clear();
  TExternSheetList externSheets;
  TPxlRecordLoader loader(stream, book.Globals.get(), book.Workbook, book.Globals->CellXFs.Count(), &externSheets,
                          fileName);
  if (!loader.Detect()) {
    stream.SetPosition(start);
    return false;
  }
  book.LoadFromStream(loader);
  book.AfterLoad();
  TWorkbookGlobals& g = *book.Globals;
  externSheets.RegisterAll(g.GetSheetCount(), g.References, true);
  const int32_t active = g.GetActiveSheetIndex();
  if ((active < 0 || active >= book.SheetCount()) && book.SheetCount() > 0) g.SetActiveSheet(0);
  return true;
}

// Needs 5 bytes: the id byte, the version word and the section-type word, which must be BOF, a
// known version and the globals type. The 4 bytes after the id become the pending BOF body.
bool TPxlRecordLoader::Detect() {
  if (size_ - position_ < 5) return false;
  plat::TBytes head = ReadBytes(5);
  if (head[0] != kBofId || VersionOfBof(WordAt(head, 1)) == 0 || WordAt(head, 3) != TBOFRecord::kGlobals)
    return false;
  preRead_ = plat::TBytes(head.begin() + 1, head.end());
  headerPos_ = position_ - 5;
  return true;
}

// A negative count, or one beyond the remaining bytes, is message 4 rather than a short read.
plat::TBytes TPxlRecordLoader::ReadBytes(int64_t count) {
  if (count < 0 || count > size_ - position_) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  plat::TBytes bytes(static_cast<size_t>(count));
  if (count > 0) stream_.ReadBuffer(bytes.data(), count);
  position_ += count;
  return bytes;
}

// Not at the end while the pre-read BOF body is still waiting to be delivered.
bool TPxlRecordLoader::Eof() { return position_ >= size_ && !preRead_; }

bool TPxlRecordLoader::AtStreamEnd() const { return headerPos_ >= size_; }

// Writes the BIFF8 header as id low, id high, length low, then length high. Every fixed length is
// at most 22, so the high byte is 0; for example, id 0x04 in version 1 gives 04 02 07 00. While
// the first BOF is served, version_ is still 0, so Length2 is used, and it equals Length1 for the
// BOF. An id RecordForm lacks is message 61 with the id.
void TPxlRecordLoader::ReadHeader() {
  int32_t id;
  if (preRead_) {
    id = kBofId;
  } else {
    headerPos_ = position_;
    id = ReadBytes(1)[0];
  }
  const std::optional<TPxlRecordForm> form = RecordForm(id);
  if (!form) DzvRaiseXlsError(kUnknownTokenMessage, {TVarRec(id)});
  const int32_t length = version_ == 1 ? form->Length1 : form->Length2;
  header_[0] = static_cast<uint8_t>(form->Biff8Id);
  header_[1] = static_cast<uint8_t>(form->Biff8Id >> 8);
  header_[2] = static_cast<uint8_t>(length);
  header_[3] = 0;
}

// At the end of the stream, headerPos_ moves to size_ so that AtStreamEnd reports true, and an EOF
// header is set instead of reading.
void TPxlRecordLoader::NextHeader() {
  if (position_ >= size_) {
    headerPos_ = size_;
    SetEofHeader();
  } else {
    ReadHeader();
  }
}

// The row comes from the first word only when the body has at least 3 bytes; column and XF are set
// to 0, and the conversions supply their own.
plat::TBytes TPxlRecordLoader::ReadBody(TRCX* rcx) {
  plat::TBytes body;
  if (preRead_) {
    body = std::move(*preRead_);
    preRead_.reset();
  } else {
    body = ReadBytes(RecordSize());
  }
  if (rcx) {
    rcx->Row = body.size() >= 3 ? static_cast<int32_t>(WordAt(body, 0)) : 0;
    rcx->Col = 0;
    rcx->XF = 0;
  }
  return body;
}

plat::UString TPxlRecordLoader::ReadChars(int64_t count) {
  const int64_t width = version_ == 1 ? 1 : 2;
  // The count is checked against the remaining bytes divided by the character width before it is
  // multiplied, so a huge count cannot overflow count * width.
  if (count > (size_ - position_) / width) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  const plat::TBytes bytes = ReadBytes(count * width);
  plat::UString text;
  text.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i)
  {
    // Version 1 text is 7-bit ASCII: other bytes read as '?'.
    const uint8_t b = width == 1 ? bytes[static_cast<size_t>(i)] : 0;
    text.push_back(width == 1 ? (b < 0x80 ? static_cast<char16_t>(b) : u'?')
                              : static_cast<char16_t>(WordAt(bytes, static_cast<size_t>(2 * i))));
  }
  return text;
}

// The legacy tokens are converted with code page 1252 and the file's version. The result holds the
// tokens followed by any extra data, and tokenSize counts only the tokens, as the BIFF8 formula
// and name bodies need.
plat::TBytes TPxlRecordLoader::ReadTokens(int64_t count, int32_t& tokenSize) {
  const plat::TBytes source = ReadBytes(count);
  TBiff5FormulaConverter converter;
  converter.ConvertLegacy(source, 0, false, 5, TDzvEncoding(1252, false), version_, nullptr, externSheets_,
                          static_cast<int32_t>(source.size()));
  plat::TBytes out(static_cast<size_t>(converter.TotalSize()));
  converter.WriteTo(out, 0);
  tokenSize = converter.TotalSize() - converter.ExtraDataSize();
  return out;
}

// Raw, skipped, chart, object and raw-read requests have no records in this form, so each one
// raises.
void TPxlRecordLoader::LoadRawRecord(TBaseRecordList<TBaseRecord>& /*list*/, int32_t& /*depth*/) {
  DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
}

void TPxlRecordLoader::SkipRecord() { DzvRaiseXlsError(XlsMsg::ErrExcelInvalid); }

std::unique_ptr<TxBaseRecord> TPxlRecordLoader::LoadChartRecord(TRCX& /*rcx*/) { DzvRaiseXlsError(kFormatMessage); }

std::unique_ptr<TxBaseRecord> TPxlRecordLoader::LoadObjOrTxo() { DzvRaiseXlsError(XlsMsg::InternalError); }

std::unique_ptr<TxBaseRecord> TPxlRecordLoader::ReadRawRecord() { DzvRaiseXlsError(XlsMsg::InternalError); }

// An offset equal to size_ is accepted; NextHeader then produces the EOF header.
void TPxlRecordLoader::SeekToSheet(int64_t streamOffset) {
  if (streamOffset < 0 || streamOffset > size_) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  stream_.SetPosition(streamOffset);
  position_ = streamOffset;
  NextHeader();
}

// The encrypted-file record ends loading with message 5 naming the file.
void TPxlRecordLoader::InstallFilePass(std::unique_ptr<TxBaseRecord> /*record*/) {
  DzvRaiseXlsError(kPasswordMessage, {TVarRec(fileName_)});
}

// The body is read before the id is checked, so a record that is not a BOF is consumed and null is
// returned. Only the first BOF sets the version. The BIFF8 BOF keeps the section type from the
// source body's second word.
std::unique_ptr<TBOFRecord> TPxlRecordLoader::ReadBOF() {
  const int32_t id = RecordId();
  const plat::TBytes body = ReadBody(nullptr);
  if (id != TBOFRecord::kId) {
    NextHeader();
    return nullptr;
  }
  if (version_ == 0) {
    version_ = VersionOfBof(WordAt(body, 0));
    if (version_ == 0) DzvRaiseXlsError(kFormatMessage);
  }
  NextHeader();
  // The BIFF8 BOF of the section: version 0x0600 with the section's type.
  TBodyBuilder bof(16);
  bof.Word(0, 0x0600).Word(2, WordAt(body, 2)).Word(4, 0x18D3).Word(6, 0x07CD).DWord(12, 0x00000306);
  return std::make_unique<TBOFRecord>(TBOFRecord::kId, bof.Take());
}

void TPxlRecordLoader::LoadRecord(TRCX& rcx, int32_t /*sectionKind*/) {
  const int32_t id = RecordId();
  MarkRecord(id);
  plat::TBytes body = ReadBody(&rcx);
  const TLastRecordMark mark(*this, id);
  Convert(id, body, rcx);
}

void TPxlRecordLoader::Deliver(int32_t id, plat::TBytes body, TRCX& rcx) {
  DispatchBiff8(std::make_unique<TxBaseRecord>(id, std::move(body)), rcx);
}

// Turns the 5-byte cell start (row word, column byte, XF word) into BIFF8's 6 bytes: row, column
// and XF words. For example, row 3, column 2 and XF 7 become 3, 2 and XF(7).
plat::TBytes TPxlRecordLoader::CellHeader(const plat::TBytes& body) const {
  return TBodyBuilder(6).Word(0, WordAt(body, 0)).Word(2, ByteAt(body, 2)).Word(4, XF(WordAt(body, 3))).Take();
}

// Characters and tokens follow the body in the stream: each conversion
// reads them before the next header.
void TPxlRecordLoader::Convert(int32_t id, const plat::TBytes& b, TRCX& rcx) {
  // Blank, number and boolean bodies keep the cell header and append the source's 8 or 2 value
  // bytes from offset 5.
  switch (id) {
    case 0x0201:
      NextHeader();
      return Deliver(id, CellHeader(b), rcx);
    case 0x0203:
      NextHeader();
      return Deliver(id, TBodyBuilder(14).Copy(0, CellHeader(b), 0, 6).Copy(6, b, 5, 8).Take(), rcx);
    case 0x0205:
      NextHeader();
      return Deliver(id, TBodyBuilder(8).Copy(0, CellHeader(b), 0, 6).Copy(6, b, 5, 2).Take(), rcx);
    // The character count sits at offset 5, and the characters follow the fixed body in the
    // stream.
    case 0x0204: {
      const plat::UString text = ReadChars(WordAt(b, 5));
      NextHeader();
      return Deliver(id, TBodyBuilder(6).Copy(0, CellHeader(b), 0, 6).Append(Biff8StringBytes(text, 2)).Take(), rcx);
    }
    // The 8-byte result is copied and the option flags are masked with 0x5B. The token size goes
    // to offset 20 with the tokens appended. The record is read as a cell and added as a formula
    // instead of going through Deliver.
    case 0x0006: {
      int32_t tokenSize = 0;
      const plat::TBytes tokens = ReadTokens(WordAt(b, 14), tokenSize);
      NextHeader();
      TBodyBuilder body(22);
      body.Copy(0, CellHeader(b), 0, 6).Copy(6, b, 5, 8).Word(14, ByteAt(b, 13) & 0x5B)
          .Word(20, static_cast<uint32_t>(tokenSize)).Append(tokens);
      const plat::TBytes formula = body.Take();
      rcx.ReadCell(TxBaseRecord(0x0006, formula), globals_->XFMap.get());
      return Dispatcher->AddFormula(rcx, formula);
    }
    case 0x0207: {
      // Version 1 stores the length in a byte, version 2 in a word.
      const plat::UString text = ReadChars(version_ == 1 ? ByteAt(b, 0) : WordAt(b, 0));
      NextHeader();
      return Deliver(id, Biff8StringBytes(text, 2), rcx);
    }
    case 0x0208: {
      NextHeader();
      const uint32_t stored = WordAt(b, 2);
      // Version 1 heights are multiplied by 15, so a stored 12 becomes 180; version 2 heights pass
      // as stored. Bit 0 of byte 4 adds 0x0060 to the options.
      const uint32_t height = version_ == 1 ? static_cast<uint32_t>(plat::Round(stored * 15.0)) : stored;
      const uint32_t options = 0x00C0 | ((ByteAt(b, 4) & 1) ? 0x0060 : 0);
      return Deliver(id, TBodyBuilder(16).Word(0, WordAt(b, 0)).Word(6, height).Word(12, options)
                             .Word(14, XF(WordAt(b, 6))).Take(), rcx);
    }
    case kEofId:
      NextHeader();
      // A file without style XFs gets one like its first cell XF, so that
      // completing the globals leaves its fonts alone.
      if (Dispatcher->Section() == nullptr && globals_->StyleXFs.Count() == 0 && globals_->CellXFs.Count() > 0) {
        auto style = std::make_unique<TXFRecord>(*globals_->CellXFs[0]);
        style->IsStyle = true;
        style->ParentIndex = TXFRecord::kStyleParent;
        globals_->StyleXFs.Add(std::move(style));
      }
      return Deliver(id, {}, rcx);
    // The name conversion reads its own characters and tokens and then the next header.
    case 0x0018:
      return ConvertName(b, rcx);
    case 0x001D: {
      NextHeader();
      TBodyBuilder selection(15);
      // Builds the 15-byte BIFF8 selection from fields spread over the 9-byte source body, keeping
      // a single selected range.
      selection.Byte(0, 3).Word(1, WordAt(b, 6)).Word(3, ByteAt(b, 8)).Word(7, 1).Word(9, WordAt(b, 0))
          .Word(11, WordAt(b, 3)).Byte(13, ByteAt(b, 2)).Byte(14, ByteAt(b, 5));
      return Deliver(id, selection.Take(), rcx);
    }
    case 0x041E: {
      const plat::UString text = ReadChars(ByteAt(b, 0));
      NextHeader();
      // Format ids are handed out in record order from formatId_, one per format record.
      return Deliver(id, TBodyBuilder(2).Word(0, static_cast<uint32_t>(formatId_++)).Append(
                             Biff8StringBytes(text, 2)).Take(), rcx);
    }
    case 0x0225:
      NextHeader();
      return Deliver(id, TBodyBuilder(4).Word(0, (WordAt(b, 0) & 1) ? 2 : 0).Word(2, WordAt(b, 2)).Take(), rcx);
    // The encrypted-file record raises before any header is read.
    case 0x002F:
      return InstallFilePass(nullptr);
    case 0x0031: {
      const plat::UString name = ReadChars(ByteAt(b, 14));
      NextHeader();
      TBodyBuilder font(14);
      // Bytes 0..13 are copied and the colour at offset 4 is converted; the name's length byte
      // comes from offset 14 of the source.
      font.Copy(0, b, 0, 14).Word(4, PxlColorToBiff8(ByteAt(b, 4)));
      plat::TBytes body = font.Take();
      // The name as a short string of 16-bit characters.
      body.push_back(static_cast<uint8_t>(name.size()));
      body.push_back(1);
      for (char16_t c : name) {
        body.push_back(static_cast<uint8_t>(c));
        body.push_back(static_cast<uint8_t>(c >> 8));
      }
      return Deliver(id, std::move(body), rcx);
    }
    case 0x003D:
      NextHeader();
      // Only the word at offset 2 is taken from the source; the other fields are fixed values.
      return Deliver(id, TBodyBuilder(18).Word(8, 0x38).Word(10, WordAt(b, 2)).Word(16, 600).Take(), rcx);
    case 0x023E: {
      NextHeader();
      uint32_t options = 0x00B6;
      // The two extra option bits exist only in version 2, whose body is 2 bytes longer.
      if (version_ == 2 && (ByteAt(b, 3) & 0x08)) options |= 0x0008;
      if (version_ == 2 && (ByteAt(b, 4) & 0x01)) options |= 0x0100;
      return Deliver(id, TBodyBuilder(18).Word(0, options).Word(2, WordAt(b, 0)).Word(4, ByteAt(b, 2)).Word(6, 64)
                             .Take(), rcx);
    }
    case 0x0041:
      NextHeader();
      // The 9-byte pane body is copied into 10 bytes, so the last byte is 0.
      return Deliver(id, TBodyBuilder(10).Copy(0, b, 0, 9).Take(), rcx);
    case 0x0042:
    case 0x008C:
      // These two bodies already have their BIFF8 form.
      NextHeader();
      return Deliver(id, b, rcx);
    case 0x0055:
      NextHeader();
      return Deliver(id, TBodyBuilder(2).Byte(0, ByteAt(b, 3)).Take(), rcx);
    case 0x007D:
      return ConvertColInfo(b, rcx);
    case 0x0085: {
      const plat::UString name = ReadChars(ByteAt(b, 1));
      NextHeader();
      // Adds a sheet entry directly with offset 0 and delivers nothing.
      globals_->BoundSheets.Add(TBoundSheetRecord::Create(0, name, 0));
      return;
    }
    case 0x00E0:
      return ConvertXF(b, rcx);
    // An id that RecordForm maps but that has no conversion here is message 60.
    default:
      DzvRaiseXlsError(kFormatMessage);
  }
}

void TPxlRecordLoader::ConvertColInfo(const plat::TBytes& b, TRCX& rcx) {
  // The next header is read first, so a record dropped for lack of a current sheet still advances
  // the stream.
  NextHeader();
  TBodyBuilder col(12);
  if (version_ == 1) {
    const uint32_t stored = WordAt(b, 2);
    TSheet* sheet = Dispatcher->Section();
    if (sheet == nullptr) return;
    const std::shared_ptr<RowColSize> size = RowColSize::Create(100, *sheet, 1, 1);
    // In version 1 the low 14 bits are the width, and bit 14 is the hidden flag. The width is
    // scaled through the current sheet's column metrics, nudged before rounding, and clamped to
    // 0..0xFFFF. The range covers one column, first equal to last.
    const double width = (stored & 0x3FFF) * ExcelMetrics::ColMultDisplay(*size) + 0.00001;
    col.Word(0, WordAt(b, 0)).Word(2, WordAt(b, 0))
        .Word(4, static_cast<uint32_t>(std::clamp<int64_t>(plat::Round(width), 0, 0xFFFF)))
        .Word(6, XF(WordAt(b, 4))).Word(8, (stored & 0x4000) ? 1 : 0);
  } else {
    // Version 2 copies the first-column, last-column and width words and keeps only bit 0 of byte
    // 8.
    col.Copy(0, b, 0, 6).Word(6, XF(WordAt(b, 6))).Word(8, ByteAt(b, 8) & 1);
  }
  Deliver(0x007D, col.Take(), rcx);
}

// The handheld form numbers its built-in formats in a table of its own ("0.00"
// is 1 there, 2 in BIFF8): an XF takes the workbook format with the same text.
// Own formats keep their running ids from 233.
uint32_t TPxlRecordLoader::Biff8FormatId(uint32_t pxlIndex) {
  if (pxlIndex >= static_cast<uint32_t>(TFormatRecordList::kFirstPxlOwnIndex)) return pxlIndex;
  const plat::UString text = TFormatRecordList::GetPxlBuiltInFormat(static_cast<int32_t>(pxlIndex));
  // An index with no built-in text is kept as it is.
  if (text.empty()) return pxlIndex;
  return static_cast<uint32_t>(globals_->Formats.AddFormat(text));
}

void TPxlRecordLoader::ConvertXF(const plat::TBytes& b, TRCX& rcx) {
  NextHeader();
  // Version 1 stores the alignment and format fields 2 bytes later; the fill byte is at offset 14
  // in both versions.
  const size_t shift = version_ == 1 ? 2 : 0;
  const uint32_t align = ByteAt(b, 10 + shift), present = ByteAt(b, 11 + shift);
  const uint32_t fill = ByteAt(b, 14);
  auto borderColor = [&](size_t at) { return version_ == 1 ? 64u : PxlColorToBiff8(ByteAt(b, at)); };
  const uint32_t top = (present & 1) ? 1 : 0, left = (present & 2) ? 1 : 0, bottom = (present & 4) ? 1 : 0,
                 right = (present & 8) ? 1 : 0;
  // The vertical alignment is the high nibble minus 1, kept to 3 bits, and 0 stays 0. For example,
  // align 0x21 gives horizontal 1 and vertical 1.
  const uint32_t vertical = (align >> 4) == 0 ? 0 : ((align >> 4) - 1) & 7;
  TBodyBuilder xf(20);
  // Each present border gets style 1, placed at left bits 0-3, right 4-7, top 8-11 and bottom
  // 12-15, with colour indexes at 16 and 23 and in the second DWORD. Version 1 border colours are
  // 64. A fill of 255 means no pattern and colours 64 and 65; any other fill sets pattern 1 with
  // the converted colour.
  xf.Word(0, WordAt(b, 0)).Word(2, Biff8FormatId(WordAt(b, 2 + shift))).Word(4, 1).Byte(6, (align & 0x0F) | (vertical << 4))
      .Byte(9, 0xFC)
      .DWord(10, left | (right << 4) | (top << 8) | (bottom << 12) | (borderColor(17) << 16) |
                     (borderColor(19) << 23))
      .DWord(14, borderColor(16) | (borderColor(18) << 7) | ((fill == 255 ? 0u : 1u) << 26))
      .Word(18, fill == 255 ? (64 | (65u << 7)) : (PxlColorToBiff8(fill) | (65u << 7)));
  Deliver(0x00E0, xf.Take(), rcx);
}

void TPxlRecordLoader::ConvertName(const plat::TBytes& b, TRCX& rcx) {
  // Version 2 bodies start with a 2-byte options word, of which only bit 0 is kept. Both versions
  // then hold the name length byte, the token size word and the sheet word at the offsets that
  // follow.
  const size_t at = version_ == 2 ? 2 : 0;
  const uint32_t options = version_ == 2 ? (WordAt(b, 0) & 1) : 0;
  const uint32_t sheet = WordAt(b, at + 3);
  // The name characters come before the tokens in the stream, so they are read first.
  const plat::UString name = ReadChars(ByteAt(b, at));
  int32_t tokenSize = 0;
  const plat::TBytes tokens = ReadTokens(WordAt(b, at + 1), tokenSize);
  NextHeader();
  // Sheet 0xFFFF gives 0 in both sheet fields.
  const uint32_t local = sheet == 0xFFFF ? 0 : sheet;
  plat::TBytes body = TBodyBuilder(14).Word(0, options).Byte(3, static_cast<uint32_t>(name.size()))
                          .Word(4, static_cast<uint32_t>(tokenSize)).Word(6, local).Word(8, local).Take();
  const plat::TBytes text = Biff8StringBytes(name, 1);
  // The first byte of the encoded name is dropped, since the name's length is already written at
  // byte 3.
  body.insert(body.end(), text.begin() + 1, text.end());
  body.insert(body.end(), tokens.begin(), tokens.end());
  Deliver(0x0018, std::move(body), rcx);
}

}  // namespace dzv
