#include "legacyxls/XlsValueRecords.h"

#include <bit>
#include <cmath>

#include "legacyxls/DzvMessages.h"
#include "legacyxls/Ole2File.h"
#include "platform/rtl/FloatText.h"

namespace legacyxls {

namespace xlsvaluerecords {

// Up to 15 significant digits in the default locale; used to name a value in error messages.
plat::UString NumberText(double x) { return plat::FormatFloatGeneral(x, 15, DefaultLocaleFormatSettings()); }

// The value as a double; "Invalid cell value" for what is no number.
double ToDouble(const TXlsVariant& v) {
  // Dates give their serial and strings are parsed in the default locale. A Boolean, a text that
  // is no number, and any other kind raise, naming the value where they can.
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (const auto* t = std::get_if<TXlsDate>(&v)) return t->Serial;
  if (const auto* s = std::get_if<plat::UString>(&v)) {
    double r = 0;
    if (plat::TryStrToFloat(*s, DefaultLocaleFormatSettings(), r)) return r;
    RaiseXls(msg::ErrInvalidCellValue, {*s});
  }
  if (const auto* b = std::get_if<bool>(&v)) RaiseXls(msg::ErrInvalidCellValue, {*b ? u"True" : u"False"});
  RaiseXls(msg::ErrInvalidCellValue, {u""});
}

void WriteWord(TOle2File& f, std::span<const uint8_t> data, size_t pos) { f.Write16(GetWord(data, pos)); }

struct TErrorText {
  uint8_t Code;
  const char16_t* Text;
};
// The seven BIFF8 error codes with their texts, searched in either direction by the two lookups
// below.
constexpr TErrorText kErrors[] = {{0, msg::ErrNull},  {7, msg::ErrDiv0}, {15, msg::ErrValue}, {23, msg::ErrRef},
                                  {29, msg::ErrName}, {36, msg::ErrNum}, {42, msg::ErrNA}};

}  // namespace xlsvaluerecords

const char16_t* ErrorCodeText(uint8_t Code) {
  for (const xlsvaluerecords::TErrorText& e : xlsvaluerecords::kErrors)
    if (e.Code == Code) return e.Text;
  return nullptr;
}

int32_t ErrorTextCode(plat::UStringView Text) {
  for (const xlsvaluerecords::TErrorText& e : xlsvaluerecords::kErrors)
    if (Text == e.Text) return e.Code;
  return -1;
}

using namespace xlsvaluerecords;

bool EncodeRK(double x, uint32_t& RK) {
  for (uint32_t f = 0; f <= 1; ++f) {
    // The product in extended precision, rounded once to a double.
    const double y = static_cast<double>(static_cast<long double>(f ? 100 : 1) * static_cast<long double>(x));
    const uint64_t bits = std::bit_cast<uint64_t>(y);
    const auto high = static_cast<uint32_t>(bits >> 32);
    // Float form: the double's low 32 bits and the two lowest bits of its high word are zero, so
    // the high word alone holds it and leaves bits 0 and 1 for flags. Example: 1.5 is
    // 0x3FF8000000000000 and gives RK 0x3FF80000.
    if (static_cast<uint32_t>(bits) == 0 && (high & 3) == 0) {
      // Bit 0 marks a value stored multiplied by 100.
      RK = high + f;
      return true;
    }
    // Integer form: a whole number in the signed 30-bit range, shifted left two with bit 1 set.
    // 123456789 has mantissa bits in the low word, so it takes this form as 123456789 x 4 + 2.
    if (std::trunc(y) == y && y >= -536870912.0 && y <= 536870911.0) {
      RK = static_cast<uint32_t>(static_cast<int32_t>(y)) * 4u + 2u + f;
      return true;
    }
  }
  // False when neither form fits at either scale, as for 0.001.
  return false;
}

bool IsRK(double x) {
  uint32_t rk = 0;
  return EncodeRK(x, rk);
}

double DecodeRK(uint32_t RK) {
  double d;
  if (RK & 2) {
    // The arithmetic shift keeps the sign of the 30-bit integer.
    d = static_cast<double>(static_cast<int32_t>(RK) >> 2);
  } else {
    // The two flag bits are cleared before the word becomes the double's high half; the low half
    // is zero.
    d = std::bit_cast<double>(static_cast<uint64_t>(RK & ~3u) << 32);
  }
  // Example: RK 0x3FF00001 is 1.0 with bit 0 set and decodes to 1 / 100 = 0.01.
  return (RK & 1) ? d / 100 : d;
}

namespace xlsvaluerecords {
template <class T>
std::unique_ptr<T> MakeCell(uint16_t size, int32_t aRow, int32_t aCol, int32_t aXF) {
  // Body of the given size, with row, column and XF words first; the value bytes follow from
  // offset 6.
  plat::TBytes body(size);
  SetWord(body, 0, static_cast<uint16_t>(aRow));
  SetWord(body, 2, static_cast<uint16_t>(aCol));
  SetWord(body, 4, static_cast<uint16_t>(aXF));
  return std::make_unique<T>(T::kId, std::move(body));
}
// A run goes on into the next cell when it is of the same class, in the
// next column, and not past the last column written.
template <class T>
bool JoinsNext(const TCellRecord& r, const TCellRecord* NextRecord, int32_t MaxCol) {
  // A null NextRecord or one of another class fails the cast and ends the run.
  return dynamic_cast<const T*>(NextRecord) != nullptr && NextRecord->Column() == r.Column() + 1 &&
         NextRecord->Column() <= MaxCol;
}

}  // namespace xlsvaluerecords

// ---- BLANK ------------------------------------------------------------------

std::unique_ptr<TBlankRecord> TBlankRecord::CreateFromData(int32_t aRow, int32_t aCol, int32_t aXF) {
  return MakeCell<TBlankRecord>(6, aRow, aCol, aXF);
}

bool TBlankRecord::CanJoinNext(const TCellRecord* NextRecord, int32_t MaxCol) const {
  return JoinsNext<TBlankRecord>(*this, NextRecord, MaxCol);
}

void TBlankRecord::SaveFirstMul(TOle2File& Workbook, uint16_t JoinedRecordSize) const {
  // TotalSizeFirst is 10 against 6 bytes written after the header, so the joined size counts 4
  // header bytes, which the record size leaves out.
  Workbook.WriteHeader(TMulBlankRecord::kId, static_cast<uint16_t>(JoinedRecordSize - 4));
  Workbook.Write16(Row());
  Workbook.Write16(Column());
  Workbook.Write16(XF());
}

void TBlankRecord::SaveMidMul(TOle2File& Workbook) const { Workbook.Write16(XF()); }

void TBlankRecord::SaveLastMul(TOle2File& Workbook) const {
  Workbook.Write16(XF());
  // The closing column word names the run's last column.
  Workbook.Write16(Column());
}

// ---- NUMBER -----------------------------------------------------------------

std::unique_ptr<TNumberRecord> TNumberRecord::CreateFromData(int32_t aRow, int32_t aCol, int32_t aXF) {
  return MakeCell<TNumberRecord>(14, aRow, aCol, aXF);
}

TXlsVariant TNumberRecord::GetValue() const {
  const uint64_t bits =
      static_cast<uint64_t>(GetCardinal(Data, 6)) | static_cast<uint64_t>(GetCardinal(Data, 10)) << 32;
  return std::bit_cast<double>(bits);
}

void TNumberRecord::SetValue(const TXlsVariant& v) {
  const uint64_t bits = std::bit_cast<uint64_t>(ToDouble(v));
  SetCardinal(Data, 6, static_cast<uint32_t>(bits));
  SetCardinal(Data, 10, static_cast<uint32_t>(bits >> 32));
}

// ---- BOOLERR ----------------------------------------------------------------

std::unique_ptr<TBoolErrRecord> TBoolErrRecord::CreateFromData(int32_t aRow, int32_t aCol, int32_t aXF) {
  return MakeCell<TBoolErrRecord>(8, aRow, aCol, aXF);
}

TXlsVariant TBoolErrRecord::GetValue() const {
  const uint8_t value = GetByte(Data, 6);
  // Byte 7 is 0 for a Boolean held in byte 6; otherwise byte 6 is an error code.
  if (GetByte(Data, 7) == 0) return value != 0;
  const char16_t* text = ErrorCodeText(value);
  return plat::UString(text ? text : msg::ErrNull);
}

void TBoolErrRecord::SetValue(const TXlsVariant& v) {
  if (const auto* b = std::get_if<bool>(&v)) {
    SetByte(Data, 7, 0);
    SetByte(Data, 6, *b ? 1 : 0);
    return;
  }
  if (const auto* s = std::get_if<plat::UString>(&v)) {
    SetByte(Data, 7, 1);
    // The text must equal one of the seven error texts; byte 7 is already 1 when a failed match
    // raises.
    const int32_t code = ErrorTextCode(*s);
    if (code >= 0) {
      SetByte(Data, 6, static_cast<uint8_t>(code));
      return;
    }
    RaiseXls(msg::ErrInvalidErrorCode, {*s});
  }
  if (const auto* e = std::get_if<TXlsError>(&v)) {
    // A known code goes through the text path, so both kinds of error value share one check.
    if (const char16_t* text = ErrorCodeText(e->Code)) return SetValue(plat::UString(text));
    RaiseXls(msg::ErrInvalidErrorCode, {plat::IntToStr(e->Code)});
  }
  if (std::holds_alternative<std::monostate>(v) || std::holds_alternative<TXlsNull>(v))
    RaiseXls(msg::ErrInvalidCellValue, {u""});
  RaiseXls(msg::ErrInvalidCellValue, {VariantToText(v)});
}

// ---- RK ---------------------------------------------------------------------

std::unique_ptr<TRKRecord> TRKRecord::CreateFromData(int32_t aRow, int32_t aCol, int32_t aXF) {
  return MakeCell<TRKRecord>(10, aRow, aCol, aXF);
}

TXlsVariant TRKRecord::GetValue() const { return DecodeRK(GetCardinal(Data, 6)); }

void TRKRecord::SetValue(const TXlsVariant& v) {
  const double x = ToDouble(v);
  uint32_t rk = 0;
  // The raise comes before the write, so Data keeps its old value.
  if (!EncodeRK(x, rk)) RaiseXls(msg::ErrInvalidCellValue, {NumberText(x)});
  SetCardinal(Data, 6, rk);
}

bool TRKRecord::CanJoinNext(const TCellRecord* NextRecord, int32_t MaxCol) const {
  return JoinsNext<TRKRecord>(*this, NextRecord, MaxCol);
}

void TRKRecord::SaveFirstMul(TOle2File& Workbook, uint16_t JoinedRecordSize) const {
  Workbook.WriteHeader(TMulRKRecord::kId, static_cast<uint16_t>(JoinedRecordSize - 4));
  Workbook.Write16(Row());
  Workbook.Write16(Column());
  SaveMidMul(Workbook);
}

void TRKRecord::SaveMidMul(TOle2File& Workbook) const {
  // A middle entry is the XF word at offset 4, then the 4-byte RK value.
  WriteWord(Workbook, Data, 4);
  Workbook.Write32(GetCardinal(Data, 6));
}

void TRKRecord::SaveLastMul(TOle2File& Workbook) const {
  SaveMidMul(Workbook);
  Workbook.Write16(Column());
}

// ---- MULBLANK and MULRK -------------------------------------------------------

bool TMulBlankRecord::Eof() const { return CurrentCol * 2 + 6 >= DataSize(); }

// The body holds row, first column, one XF word per cell and a closing column. Cell CurrentCol is
// at first column + CurrentCol with its XF at 4 + 2 x CurrentCol, and Eof stops before the closing
// word, so a 12-byte body holds 3 cells.
std::unique_ptr<TCellRecord> TMulBlankRecord::ExtractOneRecord() {
  auto r = TBlankRecord::CreateFromData(GetWord(Data, 0), GetWord(Data, 2) + CurrentCol,
                                        GetWord(Data, 4 + 2 * static_cast<size_t>(CurrentCol)));
  ++CurrentCol;
  return r;
}

// Entries are 6 bytes between the 4-byte start and the 2-byte closing column: an 18-byte body
// holds 2, and CurrentCol 2 gives 22 >= 18.
bool TMulRKRecord::Eof() const { return CurrentCol * 6 + 10 >= DataSize(); }

std::unique_ptr<TCellRecord> TMulRKRecord::ExtractOneRecord() {
  const size_t at = 4 + 6 * static_cast<size_t>(CurrentCol);
  plat::TBytes body(10);
  SetWord(body, 0, GetWord(Data, 0));
  SetWord(body, 2, static_cast<uint16_t>(GetWord(Data, 2) + CurrentCol));
  SetWord(body, 4, GetWord(Data, at));
  SetCardinal(body, 6, GetCardinal(Data, at + 2));
  ++CurrentCol;
  // Each entry becomes a fresh 10-byte RK body: row, column, then XF and RK value.
  return std::make_unique<TRKRecord>(TRKRecord::kId, std::move(body));
}

}  // namespace legacyxls
