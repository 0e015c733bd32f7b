/*
 * Reads and writes the print settings of a sheet: the HEADER and FOOTER texts, the centring
 * switches, the four margins, PLS, SETUP, the print size and HEADERFOOTER. TSetupRecord keeps the
 * SETUP body and reads words and doubles at fixed offsets, giving 0 past a short body and growing
 * the body to kSize before any write; its setters of printer fields first call
 * MakePrinterDataValid. TPageSetup holds the values, SaveToStream writes them in one fixed order,
 * and TotalSize must add up exactly the bytes that order writes. The free Read functions decode
 * the bodies of single records.
 */
#include "engine/biff8/PageSetup.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Biff8Strings.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DataStream.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {

constexpr int32_t kMaxHeaderChars = 255;
constexpr double kMaxMargin = 49;
constexpr int32_t kContinueId = 0x003C;
constexpr int32_t kPlsChunk = 8224;
constexpr int32_t kHeaderFooterFixed = 38;
constexpr uint8_t kDefaultSetup[TSetupRecord::kSize] = {0x00, 0x00, 0xFF, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01,
                                                       0x00, 0x04, 0x01, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00,
                                                       0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F, 0x00, 0x00, 0x00,
                                                       0x00, 0x00, 0x00, 0xE0, 0x3F, 0x01, 0x00};

// The string of a header or footer text; message 64 past 255 characters.
TExcelString HeaderString(const plat::UString& text) {
  // Raised with the text and the limit; the callers reach this before writing a record header, so
  // a failing text leaves no half-written record.
  if (text.size() > static_cast<size_t>(kMaxHeaderChars))
    DzvRaiseXlsError(64, {text, static_cast<int32_t>(kMaxHeaderChars)});
  return TExcelString(2, text, false);
}

// An empty text counts 0 bytes, so HEADER and FOOTER are then written as records with an empty
// body.
int32_t HeaderTextSize(const plat::UString& text) { return text.empty() ? 0 : HeaderString(text).TotalSize(); }

void WriteHeaderString(IDataStream& writer, const plat::UString& text) {
  if (text.empty()) return;
  const TExcelString s = HeaderString(text);
  plat::TBytes bytes(static_cast<size_t>(s.TotalSize()));
  s.CopyToBytes(bytes, 0);
  writer.WriteBytes(bytes, static_cast<int32_t>(bytes.size()));
}

void WriteTextRecord(IDataStream& writer, int32_t id, const plat::UString& text) {
  // The body size comes from the same HeaderString as the bytes written next, so the two agree.
  writer.WriteRecordHeader(static_cast<uint16_t>(id), static_cast<uint16_t>(HeaderTextSize(text)));
  WriteHeaderString(writer, text);
}

void WriteBoolRecord(IDataStream& writer, int32_t id, bool value) {
  writer.WriteRecordHeader(static_cast<uint16_t>(id), 2);
  writer.WriteUInt16(value ? 1 : 0);
}

// A negative margin is not set; so is one that is not a number.
bool MarginSet(double value) { return value >= 0; }

void WriteMargin(IDataStream& writer, int32_t id, double value) {
  if (!MarginSet(value)) return;
  // Margins above kMaxMargin are written as kMaxMargin; the value held in the page setup is not
  // changed.
  const plat::TBytes bytes = DoubleToBytes(std::min(value, kMaxMargin));
  writer.WriteRecordHeader(static_cast<uint16_t>(id), 8);
  writer.WriteBytes(bytes, 8);
}

// A string at pos of body; pos moves behind it.
plat::UString LoadString(const plat::TBytes& body, int32_t& pos) {
  // TExcelString::Load reads from a record, so the body is wrapped in a temporary one; pos goes
  // through and comes back behind the string.
  TxBaseRecord record(0, body);
  TxBaseRecord* r = &record;
  return TExcelString::Load(2, r, pos, false).Text();
}

}  // namespace

// ---- SETUP ----

TSetupRecord::TSetupRecord() : TxBaseRecord(PageRecordIds::Setup, plat::TBytes(kDefaultSetup, kDefaultSetup + kSize)) {}

std::unique_ptr<TBaseRecord> TSetupRecord::ShallowClone() const {
  return std::make_unique<TSetupRecord>(Id, Data);
}

// Offsets past a short body read as 0 instead of failing, so a truncated SETUP from a file still
// answers every getter.
int32_t TSetupRecord::Word(int32_t pos) const { return pos + 2 <= DataSize() ? GetUInt16(pos) : 0; }

void TSetupRecord::SetWord(int32_t pos, int32_t value) {
  // Growing to kSize with zeros first makes every offset within the record writable, whatever the
  // length of the body that was read.
  if (DataSize() < kSize) Data.resize(kSize, 0);
  SetUInt16(pos, static_cast<uint16_t>(value));
}

double TSetupRecord::Double(int32_t pos) const {
  return pos + 8 <= DataSize() ? BytesToDouble(Data.data() + pos) : 0;
}

void TSetupRecord::SetDouble(int32_t pos, double value) {
  if (DataSize() < kSize) Data.resize(kSize, 0);
  const plat::TBytes bytes = DoubleToBytes(value);
  std::copy(bytes.begin(), bytes.end(), Data.begin() + pos);
}

void TSetupRecord::SetChecked(int32_t pos, int32_t value, int32_t min, int32_t max, const char16_t* name) {
  // Message 31 gets the value, the property name and both bounds; the record is unchanged when it
  // is raised.
  if (value < min || value > max) DzvRaiseXlsError(31, {value, plat::UString(name), min, max});
  SetWord(pos, value);
}

void TSetupRecord::MakePrinterDataValid() {
  // When HasNoPrinterData reports the printer fields as unset, they are filled before one of them
  // changes: scale 100, paper 1, portrait, 600 by 600 resolution and one copy.
  if (HasNoPrinterData()) {
    SetWord(2, 100);
    SetWord(0, 1);
    SetWord(10, Word(10) | Portrait);
    SetWord(12, 600);
    SetWord(14, 600);
    SetWord(32, 1);
  }
  // The flag is cleared in every case, so after any printer setter the record marks its printer
  // fields as holding values.
  SetWord(10, Word(10) & ~NoPrinterData);
}

void TSetupRecord::SetPaperSize(int32_t v) {
  // Called first so that the other printer fields hold values before the flag that marked them
  // unset goes.
  MakePrinterDataValid();
  SetWord(0, v);
}

void TSetupRecord::SetPrintScale(int32_t v) {
  MakePrinterDataValid();
  SetChecked(2, v, 0, 65535, u"PrintScale");
}

Nullable<int32_t> TSetupRecord::GetPageStart() const {
  if ((Word(10) & UsePageStart) == 0) return Nullable<int32_t>::Null();
  // Read as signed, so a stored 0xFFFF gives -1; without the UsePageStart bit there is no page
  // start at all.
  return static_cast<int16_t>(Word(4));
}

void TSetupRecord::SetPageStart(Nullable<int32_t> v) {
  if (v.IsNull()) {
    SetWord(10, Word(10) & ~UsePageStart);
    return;
  }
  const int32_t value = v.GetValue();
  // Checked against the signed range; SetWord then keeps the low 16 bits, e.g. -1 as 0xFFFF, which
  // GetPageStart reads back as -1.
  if (value < -32768 || value > 32767) DzvRaiseXlsError(31, {value, plat::UString(u"PageStart"), -32768, 32767});
  SetWord(10, Word(10) | UsePageStart);
  SetWord(4, value);
}

// The fit counts leave the printer-data flag as it is, since they do not call
// MakePrinterDataValid.
void TSetupRecord::SetFitWidth(int32_t v) { SetChecked(6, v, 0, 65535, u"PrintNumberHorizontalPages"); }
void TSetupRecord::SetFitHeight(int32_t v) { SetChecked(8, v, 0, 65535, u"PrintNumberVerticalPages"); }

void TSetupRecord::SetPrintXResolution(int32_t v) {
  MakePrinterDataValid();
  SetChecked(12, v, 0, 65535, u"PrintXResolution");
}

void TSetupRecord::SetPrintYResolution(int32_t v) {
  MakePrinterDataValid();
  SetChecked(14, v, 0, 65535, u"PrintYResolution");
}

void TSetupRecord::SetPrintCopies(int32_t v) {
  MakePrinterDataValid();
  SetChecked(32, v, 0, 65535, u"PrintCopies");
}

void TSetupRecord::SetLandscape(bool v) {
  MakePrinterDataValid();
  // Landscape is the Portrait bit cleared, portrait is it set.
  SetWord(10, v ? Word(10) & ~Portrait : Word(10) | Portrait);
}

int32_t TSetupRecord::GetPrintOptions(bool defaultPortrait) {
  // With printer data the word is returned as stored. Otherwise the defaults are filled, the
  // no-printer-data flag is set again, and only the returned copy takes Portrait from
  // defaultPortrait; the record keeps the Portrait bit MakePrinterDataValid set.
  if (!HasNoPrinterData()) return Word(10);
  MakePrinterDataValid();
  SetNoPrinterData();
  const int32_t options = Word(10);
  return defaultPortrait ? options | Portrait : options & ~Portrait;
}

void TSetupRecord::SetPrinterDefaults() {
  // Sets only the paper and both resolutions; the flags word is left as it is.
  SetWord(0, 1);
  SetWord(12, 600);
  SetWord(14, 600);
}

// ---- PLS ----

std::unique_ptr<TBaseRecord> TPlsRecord::ShallowClone() const { return std::make_unique<TPlsRecord>(Id, Data); }

std::unique_ptr<TPlsRecord> TPlsRecord::CreateFromBytes(const plat::TBytes& bytes) {
  // The first kPlsChunk bytes form the PLS body and the rest follows in CONTINUE records of at
  // most kPlsChunk bytes, each attached to the one before it; e.g. 20000 bytes give 8224, 8224 and
  // 3552. An empty input gives a PLS with an empty body and no CONTINUE.
  const size_t head = std::min<size_t>(bytes.size(), kPlsChunk);
  auto pls = std::make_unique<TPlsRecord>(PageRecordIds::Pls, plat::TBytes(bytes.begin(), bytes.begin() + head));
  TxBaseRecord* last = pls.get();
  for (size_t at = head; at < bytes.size(); at += kPlsChunk) {
    const size_t n = std::min<size_t>(bytes.size() - at, kPlsChunk);
    auto next = std::make_unique<TContinueRecord>(kContinueId, plat::TBytes(bytes.begin() + at, bytes.begin() + at + n));
    TxBaseRecord* raw = next.get();
    last->AddContinue(std::move(next));
    last = raw;
  }
  return pls;
}

// ---- body readers ----

bool ReadBoolRecord(const plat::TBytes& body) { return body.size() >= 2 && body[0] == 1 && body[1] == 0; }

// A body shorter than eight bytes reads as 0.
double ReadDoubleRecord(const plat::TBytes& body) { return body.size() >= 8 ? BytesToDouble(body.data()) : 0; }

// A body shorter than two bytes reads as 0, else the little-endian word.
int32_t ReadUInt16Record(const plat::TBytes& body) { return body.size() >= 2 ? body[0] | (body[1] << 8) : 0; }

plat::UString ReadHeaderText(const plat::TBytes& body) {
  // A count without its option byte holds no text.
  if (body.size() < 3) return plat::UString();
  int32_t pos = 0;
  return LoadString(body, pos);
}

// ---- TPageSetup ----

TPageSetup::TPageSetup() : Setup(std::make_unique<TSetupRecord>()) { HeaderFooter.ScaleWithDoc = true; }

// The clone takes the values but has its SETUP dropped, so callers that need the records clone
// them separately, as CopyFrom does; EnsureSetup gives such a clone a default SETUP again.
std::unique_ptr<TPageSetup> TPageSetup::Clone() const {
  auto r = std::make_unique<TPageSetup>();
  r->Setup.reset();
  r->HeaderFooter = HeaderFooter;
  r->HCenter = HCenter;
  r->VCenter = VCenter;
  r->LeftMargin = LeftMargin;
  r->RightMargin = RightMargin;
  r->TopMargin = TopMargin;
  r->BottomMargin = BottomMargin;
  r->PrintSize = PrintSize;
  return r;
}

void TPageSetup::EnsureSetup(bool isChart) {
  if (!Setup) Setup = std::make_unique<TSetupRecord>();
  // A chart without a print size (-1) gets 3; a sheet keeps -1, which SaveToStream and TotalSize
  // skip.
  if (isChart && PrintSize == -1) PrintSize = 3;
}

void TPageSetup::CopyFrom(const TPageSetup& source, TSheetInfo* sheetInfo) {
  std::unique_ptr<TPageSetup> copy = source.Clone();
  HeaderFooter = copy->HeaderFooter;
  HCenter = copy->HCenter;
  VCenter = copy->VCenter;
  LeftMargin = copy->LeftMargin;
  RightMargin = copy->RightMargin;
  TopMargin = copy->TopMargin;
  BottomMargin = copy->BottomMargin;
  PrintSize = copy->PrintSize;
  // Records are cloned through CloneRecordAs with sheetInfo; a source without PLS or SETUP leaves
  // this one without it as well.
  Pls = source.Pls ? CloneRecordAs(*source.Pls, sheetInfo) : nullptr;
  Setup = source.Setup ? CloneRecordAs(*source.Setup, sheetInfo) : nullptr;
}

bool TPageSetup::HeaderFooterTarget(const plat::TBytes& body, TViewGuid& guid) {
  // The GUID is bytes 12 to 27, so the body must hold at least 28 bytes.
  if (body.size() <= 27) return false;
  std::copy(body.begin() + 12, body.begin() + 28, guid.begin());
  return true;
}

void TPageSetup::LoadHeaderFooter(const plat::TBytes& body) {
  if (body.size() <= 27) return;
  // The switches' byte follows the GUID; a body that ends there has none set.
  const uint8_t flags = body.size() > 28 ? body[28] : 0;
  THeaderAndFooter& hf = HeaderFooter;
  hf.DiffEvenPages = (flags & 1) != 0;
  hf.DiffFirstPage = (flags & 2) != 0;
  hf.ScaleWithDoc = (flags & 4) != 0;
  hf.AlignMargins = (flags & 8) != 0;
  plat::UString texts[4];
  // The text counts sit at 30, 32, 34 and 36 and the strings start at kHeaderFooterFixed, so a
  // body of 38 bytes or fewer leaves all four texts empty; the default header and footer are not
  // touched here.
  if (body.size() > static_cast<size_t>(kHeaderFooterFixed)) {
    int32_t pos = kHeaderFooterFixed;
    auto count = [&](int32_t at) { return ReadUInt16Record(plat::TBytes(body.begin() + at, body.begin() + at + 2)); };
    // Strings are read in the order even header, even footer, first header, first footer, only for
    // the groups whose switch is on and only where the count is not 0, each read moving pos on.
    if (hf.DiffEvenPages) {
      if (count(30) > 0) texts[0] = LoadString(body, pos);
      if (count(32) > 0) texts[1] = LoadString(body, pos);
    }
    if (hf.DiffFirstPage) {
      if (count(34) > 0) texts[2] = LoadString(body, pos);
      if (count(36) > 0) texts[3] = LoadString(body, pos);
    }
  }
  hf.EvenHeader = std::move(texts[0]);
  hf.EvenFooter = std::move(texts[1]);
  hf.FirstHeader = std::move(texts[2]);
  hf.FirstFooter = std::move(texts[3]);
}

bool TPageSetup::WritesHeaderFooter() const {
  // The defaults, ScaleWithDoc on and the other three off, write no HEADERFOOTER, which is why the
  // constructor sets ScaleWithDoc.
  return HeaderFooter.DiffEvenPages || HeaderFooter.DiffFirstPage || HeaderFooter.AlignMargins ||
         !HeaderFooter.ScaleWithDoc;
}

void TPageSetup::SaveToStream(IDataStream& writer, TSaveData* saveData, const TViewGuid& viewGuid) const {
  // Records follow in this fixed order; TotalSize adds the same records, so a change here needs
  // the same change there.
  WriteTextRecord(writer, PageRecordIds::Header, HeaderFooter.DefaultHeader);
  WriteTextRecord(writer, PageRecordIds::Footer, HeaderFooter.DefaultFooter);
  WriteBoolRecord(writer, PageRecordIds::HCenter, HCenter);
  WriteBoolRecord(writer, PageRecordIds::VCenter, VCenter);
  WriteMargin(writer, PageRecordIds::LeftMargin, LeftMargin);
  WriteMargin(writer, PageRecordIds::RightMargin, RightMargin);
  WriteMargin(writer, PageRecordIds::TopMargin, TopMargin);
  WriteMargin(writer, PageRecordIds::BottomMargin, BottomMargin);
  if (Pls) Pls->SaveToStream(writer, saveData, 0);
  if (Setup) Setup->SaveToStream(writer, saveData, 0);
  if (PrintSize != -1) {
    writer.WriteRecordHeader(PageRecordIds::PrintSize, 2);
    writer.WriteUInt16(static_cast<uint16_t>(PrintSize));
  }
  if (!WritesHeaderFooter()) return;
  const THeaderAndFooter& hf = HeaderFooter;
  const plat::UString* texts[4] = {&hf.EvenHeader, &hf.EvenFooter, &hf.FirstHeader, &hf.FirstFooter};
  // The body is the record id word, ten zero bytes, the 16-byte view GUID, the switches word and
  // four text counts, 38 bytes in all, then the non-empty strings.
  int32_t size = kHeaderFooterFixed;
  for (const plat::UString* t : texts) size += HeaderTextSize(*t);
  writer.WriteRecordHeader(PageRecordIds::HeaderFooter, static_cast<uint16_t>(size));
  writer.WriteUInt16(PageRecordIds::HeaderFooter);
  const plat::TBytes zeros(10, 0);
  writer.WriteBytes(zeros, 10);
  writer.WriteBuffer(viewGuid.data(), 16);
  writer.WriteUInt16(static_cast<uint16_t>((hf.DiffEvenPages ? 1 : 0) | (hf.DiffFirstPage ? 2 : 0) |
                                           (hf.ScaleWithDoc ? 4 : 0) | (hf.AlignMargins ? 8 : 0)));
  // Counts are character counts; an empty text writes count 0 and no string, matching the reader's
  // test of each count.
  for (const plat::UString* t : texts) writer.WriteUInt16(static_cast<uint16_t>(t->size()));
  for (const plat::UString* t : texts) WriteHeaderString(writer, *t);
}

int32_t TPageSetup::TotalSize() const {
  // 8 is the two four-byte headers of HEADER and FOOTER, whose bodies add nothing when empty; 12
  // is HCENTER and VCENTER at four header bytes plus a two-byte word each.
  int32_t size = 8 + HeaderTextSize(HeaderFooter.DefaultHeader) + HeaderTextSize(HeaderFooter.DefaultFooter) + 12;
  for (double m : {LeftMargin, RightMargin, TopMargin, BottomMargin})
    if (MarginSet(m)) size += 12;
  if (Pls) size += Pls->TotalSize();
  if (Setup) size += Setup->TotalSize();
  // Four header bytes and the word.
  if (PrintSize != -1) size += 6;
  if (WritesHeaderFooter()) {
    // Four header bytes and the fixed part, then each non-empty string.
    size += 4 + kHeaderFooterFixed;
    for (const plat::UString* t : {&HeaderFooter.EvenHeader, &HeaderFooter.EvenFooter, &HeaderFooter.FirstHeader,
                                   &HeaderFooter.FirstFooter})
      size += HeaderTextSize(*t);
  }
  return size;
}

}  // namespace dzv
