#pragma once
// What every part of the older workbook engine shares at the lowest level:
// its message table, the record header and sheet context types, the
// little-endian byte accessors, the guarded counters and the BIFF8 string
// routines.
//
// Failures are plat::Exception carrying a text of the table, its "%d", "%s"
// and "%x" placeholders filled by plat::Format. Every byte accessor checks
// that its field lies inside the buffer and raises ErrExcelInvalid when it
// does not, so file bytes can be read through them without trusting offsets.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/UString.h"

namespace legacyxls {

// The engine's exception class; its failures are raised as plain
// plat::Exception, so nothing raises this one itself.
class EExcelException : public plat::Exception {
 public:
  using Exception::Exception;
};
// A failed internal consistency check; the text names the unit.
class EAssertionFailed : public plat::Exception {
 public:
  using Exception::Exception;
};

namespace msg {
inline constexpr char16_t WorkbookStreamName[] = u"Workbook";
inline constexpr char16_t SheetBaseName[] = u"Sheet";
inline constexpr char16_t ErrNull[] = u"#NULL!";
inline constexpr char16_t ErrDiv0[] = u"#DIV/0!";
inline constexpr char16_t ErrValue[] = u"#VALUE!";
inline constexpr char16_t ErrRef[] = u"#REF!";
inline constexpr char16_t ErrName[] = u"#NAME?";
inline constexpr char16_t ErrNum[] = u"#NUM!";
inline constexpr char16_t ErrNA[] = u"#N/A";
inline constexpr char16_t ErrExcelInvalid[] = u"Error reading Excel records. File invalid";
// A workbook stream that ends before the sheets its globals list.
inline constexpr char16_t ErrExcelSheetsMissing[] =
    u"Error reading Excel records. File invalid: the workbook stream holds %d of the %d sheets it lists";
// A workbook stream that ends inside its globals, before any sheet is listed.
inline constexpr char16_t ErrExcelNoSheetList[] =
    u"Error reading Excel records. File invalid: the workbook stream ends before its sheet list";
// Workbook globals read to their end that list no sheet.
inline constexpr char16_t ErrExcelNoSheets[] =
    u"Error reading Excel records. File invalid: the workbook globals list no sheets";
// A workbook stream with no workbook globals.
inline constexpr char16_t ErrExcelNoGlobals[] =
    u"Error reading Excel records. File invalid: the workbook stream holds no workbook globals";
// A record whose fields point outside what the file holds.
inline constexpr char16_t ErrExcelRecordDamaged[] =
    u"Error reading Excel records. File invalid: record 0x%.4x at byte %d is damaged (%s)";
inline constexpr char16_t ErrReadingRecord[] = u"Error reading record";
inline constexpr char16_t ErrInvalidRecordId[] = u"Record with ID 0x%x is invalid";
inline constexpr char16_t ErrTwoContinues[] = u"Trying to add more than one CONTINUE record to the same record";
inline constexpr char16_t ErrFileIsPasswordProtected[] = u"File is password protected";
inline constexpr char16_t ErrInvalidVersion[] = u"Template file is saved with an invalid Excel version";
inline constexpr char16_t ErrSectionNotLoaded[] = u"A section of the workbook is not loaded";
inline constexpr char16_t ErrTooManyEntries[] = u"Too many entries for this kind of record (%d out of a maximum of %d)";
inline constexpr char16_t ErrInvalidOleStream[] = u"Invalid OLE Stream operation on stream: \"%s\"";
inline constexpr char16_t ErrEofReached[] = u"End of stream reached with %d bytes left to read";
inline constexpr char16_t ErrCantReadProperties[] = u"DudoZov can't read the properties of this file.";
inline constexpr char16_t ErrFileIsNotXls[] = u"The file \"%s\" is invalid";
inline constexpr char16_t ErrStrLenLength[] = u"StrLenLength should be 1 or 2";
inline constexpr char16_t ErrInvalidStringRecord[] = u"Invalid String record";
inline constexpr char16_t ErrInvalidRow[] = u"Invalid Row (%d)";
inline constexpr char16_t ErrInvalidColumn[] = u"Invalid Column (%d)";
inline constexpr char16_t ErrMissingRow[] = u"Missing ROW Record for row %d";
inline constexpr char16_t ErrShrFmlaNotFound[] = u"Can't find Shared Formula";
inline constexpr char16_t ErrInvalidErrorCode[] = u"Invalid cell error code: \"%s\"";
inline constexpr char16_t ErrInvalidCellValue[] = u"Invalid cell value: \"%s\"";
inline constexpr char16_t ErrBadFormula[] = u"Formula at Row %d, column %d is not supported. Token Id: 0x%2x";
inline constexpr char16_t ErrBadToken[] = u"Error reading formula, Token Id: 0x%2x is not supported";
inline constexpr char16_t ErrBadName[] = u"Error in Worksheet name: \"%s\". Token Id: 0x%2x";
inline constexpr char16_t ErrBadCF[] = u"Bad Conditional format. Token Id: 0x%2x";
inline constexpr char16_t ErrBadChartFormula[] = u"Error in Chart formula. Token Id: 0x%2x";
inline constexpr char16_t ErrInvalidSheet[] = u"Invalid sheet: %s";
inline constexpr char16_t ErrUnexpectedEof[] = u"Unexpected end of formula: \"%s\"";
inline constexpr char16_t ErrUnexpectedChar[] = u"Unexpected char \"%s\" at pos %d on formula: \"%s\"";
inline constexpr char16_t ErrUnterminatedString[] = u"Unterminated string on formula: \"%s\"";
inline constexpr char16_t ErrMissingParen[] = u"Missing closing parentheses on formula: \"%s\"";
inline constexpr char16_t ErrFormulaTooLong[] = u"Formula too long: \"%s\"";
inline constexpr char16_t ErrUnexpectedId[] = u"Unexpected Identifier: \"%s\" on formula \"%s\"";
inline constexpr char16_t ErrFunctionNotFound[] = u"Function not found: \"%s\" on formula \"%s\"";
inline constexpr char16_t ErrInvalidNumberOfParams[] =
    u"Invalid number of parameters to function \"%s\": Expected %d and found %d";
inline constexpr char16_t ErrFormulaInvalid[] = u"Formula can't be evaluated: \"%s\"";
inline constexpr char16_t ErrFormulaStart[] = u"Formula must start with \"=\": \"%s\"";
inline constexpr char16_t ErrDuplicatedSheetName[] = u"Sheet name already exists: %s";
inline constexpr char16_t ErrInvalidSheetNo[] = u"Sheet number \"%d\" invalid. Must be between %d and %d";
inline constexpr char16_t ErrNoSheetDeleteWithMacros[] = u"Can't delete a sheet on a file containing macros";
inline constexpr char16_t ErrInvalidInsertAndCopyRows[] = u"Ivalid arguments to call InsertAndCopyRows";
inline constexpr char16_t ErrHiddenSheetSelected[] = u"To save this file, you must select a visible sheet";
inline constexpr char16_t ErrNoVisibleSheet[] = u"There are not visible sheets on the file";
inline constexpr char16_t ErrCantWriteToFile[] = u"Can't write to file \"%s\". Check it is not in use by another user";
inline constexpr char16_t ErrTooManyPageBreaks[] = u"Too many manual Page breaks for this sheet";
inline constexpr char16_t ErrBadCondFmt[] = u"Invalid conditional format record";
inline constexpr char16_t ErrXlsIndexOutBounds[] = u"The index \"%d\" of the property \"%s\" is not in the range %d-%d";
inline constexpr char16_t ErrNotImplementedRecord[] = u"This file has a not implemented kind of record: %s";
inline constexpr char16_t ErrUnsupportedDrawing[] = u"The file has an usupported drawing record";
inline constexpr char16_t ErrEscherNotLoaded[] = u"Escher record is not fully loaded";
inline constexpr char16_t ErrLoadingEscher[] = u"Error loading Escher record";
inline constexpr char16_t ErrDuplicatedBStore[] = u"Error loading Escher record. Duplicated BStore";
inline constexpr char16_t ErrDuplicatedDg[] = u"Error loading Escher record. Duplicated Dg";
inline constexpr char16_t ErrDuplicatedDgg[] = u"Error loading Escher record. Duplicated Dgg";
inline constexpr char16_t ErrDuplicatedSolver[] = u"Error loading Escher record. Duplicated Solver container";
inline constexpr char16_t ErrProcessingEscher[] = u"Error processing Escher record";
inline constexpr char16_t ErrCantCopyOleObjects[] = u"Can't copy OLE objects embedded on a sheet";
inline constexpr char16_t ErrMetafileInsert[] = u"Inserting metafile pictures is not supported";
inline constexpr char16_t ErrLogicalError[] = u"DudoZov: Logical Error";
inline constexpr char16_t ErrStringStackEmpty[] = u"String Stack is empty";
inline constexpr char16_t ErrWhiteSpaceStackEmpty[] = u"WhiteSpace Stack is empty";
inline constexpr char16_t ErrArrayFormulasNotSupported[] = u"Writing array formulas is not yet supported";
inline constexpr char16_t ErrExternalNamesNotSupported[] = u"External names are not supported: ";
inline constexpr char16_t ErrUnknownErrorCode[] = u"#DUDOZOV_UNKNOWN";
inline constexpr char16_t ErrTextBoxTooLong[] = u"A comment or text box holds at most 32,767 characters";
inline constexpr char16_t ErrNilReferences[] = u"References must not be nil";
}  // namespace msg

// Raises plat::Exception with the text, its placeholders filled from args
// (a text without arguments is raised as it stands).
[[noreturn]] void RaiseXls(plat::UStringView text, std::initializer_list<plat::FormatArg> args = {});
// Raises EAssertionFailed "<text> (<unit>)".
[[noreturn]] void RaiseAssertion(plat::UStringView text, plat::UStringView unit);
// ErrExcelInvalid: what every accessor raises for a field outside its buffer.
[[noreturn]] void RaiseInvalidRecords();

// The 4-byte header in front of every BIFF8 record.
struct TRecordHeader {
  uint16_t Id = 0;
  uint16_t Size = 0;
  // The EOF header made up where fewer than 4 bytes are left: a section
  // that meets it before its own EOF was cut short.
  bool StreamEnd = false;
};

// Translates the external-sheet reference of a formula into a sheet index.
using TGetSheet = std::function<int32_t(uint16_t aSheetRef)>;

// What formula fix-ups read of the workbook's defined names (the NAME
// record list implements it).
class TFormulaNames {
 public:
  virtual ~TFormulaNames() = default;
  virtual int32_t Count() const = 0;
  // The sheet a name belongs to (0-based), -1 for a global name.
  virtual int32_t NameSheet(int32_t Index) const = 0;
  virtual plat::UString NameText(int32_t Index) const = 0;
};

// The sheet context handed to every operation that moves cells or sheets.
struct TSheetInfo {
  int32_t InsSheet = 0;
  int32_t FormulaSheet = 0;
  TGetSheet GetSheet;
  TGetSheet SetSheet;
  const TFormulaNames* Names = nullptr;  // the workbook's defined names, not owned
};

// Little-endian fields of a byte buffer at a 0-based offset; each checks the
// offset and width against the buffer.
uint16_t GetWord(std::span<const uint8_t> data, size_t pos);
void SetWord(std::span<uint8_t> data, size_t pos, uint16_t value);
uint32_t GetCardinal(std::span<const uint8_t> data, size_t pos);
void SetCardinal(std::span<uint8_t> data, size_t pos, uint32_t value);
uint8_t GetByte(std::span<const uint8_t> data, size_t pos);
void SetByte(std::span<uint8_t> data, size_t pos, uint8_t value);
// Adds delta to the 32-bit field, wrapping, without a range check.
void IncCardinal(std::span<uint8_t> data, size_t pos, int64_t delta);

// Guarded counters: the field plus delta must lie in 0..max, else
// ErrTooManyEntries with the new value and max, the field unchanged.
void IncWordChecked(std::span<uint8_t> data, size_t pos, int32_t delta, int32_t max);
void IncByteChecked(std::span<uint8_t> data, size_t pos, int32_t delta, int32_t max);
void IncWordVarChecked(uint16_t& w, int32_t delta, int32_t max);
// w + delta, held to min..max.
void IncWordClamped(uint16_t& w, int32_t delta, int32_t max, int32_t min);

// BIFF8 unicode strings: a count of one or two bytes (none when useGivenCount),
// an option byte (bit 0 two bytes per character, bit 2 extended data, bit 3
// rich text runs), the run count, the extended size, the characters, the
// runs and the extended data. The size may reach past the buffer (a string
// goes on in CONTINUE records); the header fields must lie inside it.
int64_t Biff8StringSize(bool lengthIs16Bit, std::span<const uint8_t> data, size_t pos, int64_t givenCount = 0,
                        bool useGivenCount = false);
// The characters of the string at pos (runs and extended data skipped);
// characters past the buffer raise ErrExcelInvalid.
void ReadBiff8String(bool lengthIs16Bit, std::span<const uint8_t> data, size_t pos, int64_t& totalSize,
                     plat::UString& value, int64_t givenCount = 0, bool useGivenCount = false);

// True when some character is above 255.
bool IsWideText(plat::UStringView text);
// One byte per character, its low 8 bits.
plat::TBytes WideToCompressed(plat::UStringView text);
// One byte per character at dest[pos...], "?" for a character above 255.
void WideToCompressedAt(plat::UStringView text, std::span<uint8_t> dest, size_t pos);
// One character per byte, with that code.
plat::UString CompressedToWide(std::span<const uint8_t> bytes);

}  // namespace legacyxls
