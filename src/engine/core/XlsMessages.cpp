/*
 * Holds the xls message table and builds everything around it: text lookup with placeholder
 * filling, throwing exceptions that carry the message id, attaching a place to an exception
 * already in flight, and converting or checking rows, columns, XF indexes and anchors against xls
 * limits. Each raise fetches its text through DzvGetXlsMessage, so an id outside the table still
 * yields readable text from message 0. DzvSheetPlace and DzvCellPlace build place strings of the
 * kind DzvRethrowAt attaches while an error travels outward, so the report names the sheet and
 * cell where it stopped.
 */
#include "engine/core/XlsMessages.h"

#include <algorithm>
#include <new>

#include "engine/core/CellAddress.h"
#include "engine/core/DzvConsts.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// The last row and column outside xls mode.
constexpr int32_t kLastXlsxRow = 1048575;
// Column 16383 is the 16384th and last xlsx column; ColToBiffCol maps exactly this value to xls
// column 255, as kLastXlsxRow is mapped to 65535.
constexpr int32_t kLastXlsxColumn = 16383;

// Indexed by message id, with the trailing number on each entry giving its id; kXlsMessageCount
// fixes the size, so a new message goes at the end and the count must grow with it, or the extra
// initializer will not compile. Placeholders such as {0} or {0:X2} are filled in order from the
// args by FormatMessageArgs, and XlsMsg names the ids the containers use.
const char16_t* const kXlsMessages[kXlsMessageCount] =
    {
        u"DudoZov: Internal Error",                                                 // 0
        u"Too many entries for this kind of record ({0} out of a maximum of {1})",  // 1
        u"Trying to add more than one CONTINUE record to the same record",          // 2
        u"Record with ID 0x{0:X} is invalid",                                       // 3
        u"Error reading Excel records. File invalid",                               // 4
        u"File \"{0}\" is password protected",                                      // 5
        u"Feature not supported on Windows CE",                                     // 6
        u"The file format is not xls 2 or up.",                                     // 7
        u"Formula at Row {0}, column {1}  is not supported. Token Id: 0x{2:X2}",    // 8
        u"Error in Worksheet name: \"{0}\". Token Id: 0x{1:X2}",                    // 9
        u"Error reading formula, Token Id: 0x{0:X2} is not supported",              // 10
        u"Invalid type on collection: \"{0}\"",                                     // 11
        u"Invalid OLE Stream operation on stream: \"{0}\"",                         // 12
        u"End of stream reached with {0} bytes left to read",                       // 13
        u"Error reading record",                                                    // 14
        u"Invalid String. Probably too long.",                                      // 15
        u"File is saved on an old and unsupported Excel version.",                  // 16
        u"Duplicated ROW record",                                                   // 17
        u"Missing ROW Record for row {0}",                                          // 18
        u"Escher record is not fully loaded",                                       // 19
        u"Error loading Escher record",                                             // 20
        u"Error loading Escher record. Duplicated BStore",                          // 21
        u"Error loading Escher record. Duplicated Dg",                              // 22
        u"Error loading Escher record. Duplicated Dgg",                             // 23
        u"Error loading Escher record. Duplicated Solver container",                // 24
        u"Error processing Escher record",                                          // 25
        u"This file has a not implemented kind of record: {0}",                     // 26
        u"Can't copy OLE objects embedded on a sheet",                              // 27
        u"Error in Chart formula. Token Id: 0x{0:X2}",                              // 28
        u"A section of the workbook is not loaded",                                 // 29
        u"The file has an unsupported drawing record",                              // 30
        u"The index \"{0}\" of the property \"{1}\" is not in the range {2}-{3}",   // 31
        u"Bad Conditional format. Token Id: 0x{0:X2}",                              // 32
        u"Invalid conditional format record.",                                      // 33
        u"Sheet number \"{0}\" is invalid. Must be between {1} and {2}",            // 34
        u"Sheet name already exists: \"{0}\"",                                      // 35
        u"Too many manual Page breaks for this sheet. If you want to ignore this error, please set the ErrorAction "
        u"property to the right value.",                                                                 // 36
        u"Invalid Row ({0})",                                                                            // 37
        u"Invalid Column ({0})",                                                                         // 38
        u"Number of ROW record is not the same that the cell count",                                     // 39
        u"Can't find Shared Formula",                                                                    // 40
        u"To save this file, you must select a visible sheet",                                           // 41
        u"There are not visible sheets on the file",                                                     // 42
        u"Invalid number of rows. Verify you are not trying to insert more than {0} rows.",              // 43
        u"Invalid number of columns. Verify you are not trying to insert more than {0} columns.",        // 44
        u"Invalid arguments to call MoveRange",                                                          // 45
        u"Sheet",                                                                                        // 46
        u"Can't delete sheets on files containing macros.",                                              // 47
        u"Can't rename a sheet code name on files containing macros.",                                   // 48
        u"Too many rows ({0}): The maximum number of rows supported by this file format is {1}.",        // 49
        u"Too many columns ({0}): The maximum number of columns supported by this file format is {1}.",  // 50
        u"Too many sheets in the file ({0}): Maximum is {1}.",                                           // 51
        u"Invalid password to open or create a file.",                                                   // 52
        u"Password is too long. It must be less than 16 characters.",                                    // 53
        u"This encryption method is not currently supported by DudoZov.",                                // 54
        u"The name \"{0}\" is not valid for a named range. It should have no more than 254 characters, must no start "
        u"with a number, and must not contain special characters.",  // 55
        u"The name \"{0}\" already exists in the file at index \"{1}\" and you are trying to define it again at index "
        u"\"{2}\".",  // 56
        u"The name \"{0}\" references an existing table in Excel. Defined names can't have the same name as a table.",  // 57
        u"Can't find the ObjectPath \"{0}\". ",                                                                   // 58
        u"The array contains an invalid element: \"{0}\". ",                                                      // 59
        u"The Pocket Excel file (pxl) is not on a format DudoZov can understand. ",                               // 60
        u"The Pocket Excel file (pxl) is not on a format DudoZov can understand. Unknown Token: \"0x{0:X}\" ",    // 61
        u"The string \"{0}\" is longer than the maximum allowed by Excel ({1} characters)\" ",                    // 62
        u"The string in method \"{0}\" can't be null or empty\" ",                                                // 63
        u"The header or footer \"{0}\" is longer than the maximum allowed by Excel ({1} characters)\" ",          // 64
        u"The file is not on any on the formats supported by DudoZov (Excel 2 or newer, pxl, text or xlsx).\" ",  // 65
        u"Pocket Excel does not have support for formulas that reference external files.\" ",                     // 66
        u"DudoZov can't read the properties of this file.\" ",                                                    // 67
        u"The file contains a chart that is invalid.\" ",                                                         // 68
        u"When TDzvInsertMode is not NoneDown or NoneRight, dest row and dest col cannot be inside the original "
        u"range.\" ",                                        // 69
        u"Cannot change part of a table.\" ",                // 70
        u"Cannot change part of an Array Formula.\" ",       // 71
        u"Cannot move a range outside the spreadsheet.\" ",  // 72
        u"There are too many rules for a conditional format. The maximum number of rules you can have on one cell for "
        u"Excel 97-2000 is 4.\" ",                                                                                 // 73
        u"There are too many cell formats in this file. ",                                                         // 74
        u"The first formula in the data validation has more than 255 characters: \"{0}\".",                        // 75
        u"The second formula in the data validation has more than 255 characters: \"{0}\".",                       // 76
        u"The first formula in the data validation cannot be null with the stated conditions.",                    // 77
        u"The second formula in the data validation cannot be null with the stated conditions.",                   // 78
        u"There is an invalid hyperlink in the file.",                                                             // 79
        u"The type of Hyperlink is invalid: \"{0}\".",                                                             // 80
        u"The format string is longer than 255 characters: \"{0}\".",                                              // 81
        u"There are too many custom numeric formats in this file.",                                                // 82
        u"In order to save as xlsx, you need to specify a stream with FileAccess equal to FileAccess.ReadWrite.",  // 83
        u"The file has zero bytes.",                                                                               // 84
        u"The stream you are trying to open is at the end, with no bytes left to read. Try setting Stream.Position = 0 "
        u"before opening the stream.",  // 85
        u"If you specify a Gradient pattern style, then you need to ensure Pattern.Gradient property is not null.",  // 86
        u"This object doesn't support ranges spanning more than one sheet. Sheets {0} and {1} must be the same.",  // 87
        u"The file \"{0}\" doesn't contain the part \"{1}\".",                                                     // 88
        u"The file contains invalid XML. Excel can sometimes create those files (normally when there is a button or "
        u"object with a carriage return in its text), and the XmlReader in .NET 3.5 can't read them. You should be "
        u"able to read this file in .NET 4.0",                                 // 89
        u"Sheet \"{0}\" has already been processed and can't be read again.",  // 90
        u"The file has an invalid name.",                                      // 91
        u"The file has an invalid formula.",                                   // 92
        u"The file has an invalid format.",                                    // 93
        u"There is more than one custom property with the same id \"{0}\". Every custom property must have an unique "
        u"id.",                                                                                                    // 94
        u"The id \"{0}\" for the custom property \"{1}\" is invalid. It must be bigger than 1.",                   // 95
        u"The value at cell \"{0}\" must be a string. Table headers can't have formulas or numbers or be empty.",  // 96
        u"Cells used for table headers must be unique ignoring the case. The cells {0} and {1} have the same value.",  // 97
        u"The name \"{0}\" is not valid for a table. Make sure the name starts with a letter or underscore, contains "
        u"only valid characters, and it doesn't conflict with existing names or cell references.",               // 98
        u"The number of columns for table \"{0}\" is different from the number of columns in the table range.",  // 99
        u"Table \"{0}\" has 0 rows of data and tables are required to have at least one.",                       // 100
        u"Trying to delete too many sheets. The file has {2} sheets, and you are trying to delete sheets from {0} to "
        u"{1}.",  // 101
};

}  // namespace

// An id below 0 or at or past kXlsMessageCount, say -1 or 102, reads message 0 instead of indexing
// outside the table. With no args the stored text comes back as it is and FormatMessageArgs is
// skipped, so braces such as {0} stay literal.
plat::UString DzvGetXlsMessage(int32_t messageId, TArgs args) {
  if (messageId < 0 || messageId >= kXlsMessageCount) messageId = XlsMsg::InternalError;
  const plat::UStringView text = kXlsMessages[messageId];
  if (args.empty()) return plat::UString(text);
  return FormatMessageArgs(text, args);
}

// TArgs is built over the list's own elements; the list lives until this call returns, so the
// forwarded call may read them but must not keep the view.
plat::UString DzvGetXlsMessage(int32_t messageId, std::initializer_list<TVarRec> args) {
  return DzvGetXlsMessage(messageId, TArgs(args.begin(), args.size()));
}

// The exception's MessageId keeps the id as passed, even when it was out of range and the text
// fell back to message 0.
void DzvRaiseXlsError(int32_t messageId, TArgs args) {
  throw EDudoZovDirIvevideException(DzvGetXlsMessage(messageId, args), messageId);
}

void DzvRaiseXlsError(int32_t messageId, std::initializer_list<TVarRec> args) {
  DzvRaiseXlsError(messageId, TArgs(args.begin(), args.size()));
}

// The text joins message 4, a period and a space, and message 3 with recordId filled in, while the
// exception's id stays 4, the same id a plain damaged-file error carries.
void DzvRaiseDamagedRecord(int32_t recordId) {
  throw EDudoZovDirIvevideException(DzvGetXlsMessage(XlsMsg::ErrExcelInvalid) + u". " +
                                        FormatXlsMessage(XlsMsg::ErrInvalidRecordId, {recordId}),
                                    XlsMsg::ErrExcelInvalid);
}

// throw; rethrows the exception being handled, so calling this outside a catch terminates the
// program. The order of the clauses matters: std::bad_alloc is itself a std::exception and would
// otherwise be turned into message 4. An exception of neither platform nor standard kind matches
// no clause and leaves unchanged.
void DzvRethrowAt(plat::UStringView place, bool nearestOnly) {
  try {
    throw;
  } catch (plat::Exception& e) {
    // e is caught by reference and throw; rethrows the same object, so the added place travels on
    // with its original type and message. With nearestOnly, an error that already names a place
    // keeps only that one, so the innermost place wins; without it each level appends its own.
    if (!nearestOnly || e.PlaceText().empty()) e.AddPlace(place);
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // Any other standard exception is replaced: its own message is dropped and the caller sees
    // message 4 with id 4 and this place.
    EDudoZovDirIvevideException located(DzvGetXlsMessage(XlsMsg::ErrExcelInvalid), XlsMsg::ErrExcelInvalid);
    located.AddPlace(place);
    throw located;
  }
}

// The word comes from message 46 of the table, so a sheet named Data gives Sheet "Data" with the
// name in quotes.
plat::UString DzvSheetPlace(plat::UStringView sheetName) {
  constexpr int32_t kSheetWordMessage = 46;
  return DzvGetXlsMessage(kSheetWordMessage) + u" \"" + plat::UString(sheetName) + u"\"";
}

// Both indexes go from 0-based to 1-based; the row is widened to int64_t before adding 1 so the
// largest int32_t row cannot overflow.
plat::UString DzvCellPlace(int32_t row, int32_t col) {
  return u"cell " + ColToLetters(col + 1) + plat::IntToStr(static_cast<int64_t>(row) + 1);
}

// The message reports a count, not an index: row 65536 raises message 49 with 65537 and the limit
// 65536. Widening to int64_t keeps the +1 from overflowing near the int32_t maximum; negative rows
// raise too.
void CheckBiff8Row(int32_t row) {
  if (row < 0 || row > 65535) DzvRaiseXlsError(XlsMsg::ErrTooManyRows, {static_cast<int64_t>(row) + 1, 65536});
}

// Column 300 raises message 50 with 301 and the limit 256.
void CheckBiff8Col(int32_t col) {
  if (col < 0 || col > 255) DzvRaiseXlsError(XlsMsg::ErrTooManyColumns, {static_cast<int64_t>(col) + 1, 256});
}

// RowToBiffRow maps kLastXlsxRow back to 65535, so the two functions pair the last rows of both
// formats.
int32_t BiffRowToRow(int32_t row) { return row == 65535 ? DzvConsts::MaxRow() : row; }

int32_t BiffColToCol(int32_t col) { return col == 255 ? DzvConsts::MaxColumn() : col; }

// The special case comes before the check, so 1048575 becomes 65535 instead of raising; 70000
// still raises message 49 with 70001.
int32_t RowToBiffRow(int32_t row) {
  if (row == kLastXlsxRow) return 65535;
  CheckBiff8Row(row);
  return row;
}

// Likewise 16383 becomes 255, while 300 raises message 50 with 301.
int32_t ColToBiffCol(int32_t col) {
  if (col == kLastXlsxColumn) return 255;
  CheckBiff8Col(col);
  return col;
}

// Negative indexes raise too; message 74 takes no arguments, so the limit of 4000 does not appear
// in its text.
int32_t CheckBiff8XF(int32_t index) {
  if (index < 0 || index > 4000) DzvRaiseXlsError(XlsMsg::ErrTooManyXFs);
  return index;
}

// offset is written only on a cut: 5000 returns 4000 and -3 returns 0, both zeroing offset, while
// 17 returns 17 and leaves offset as it was.
int32_t ClampAnchorCell(int32_t value, int32_t& offset) {
  if (value >= 0 && value <= 4000) return value;
  offset = 0;
  return value < 0 ? 0 : 4000;
}

// offset is checked against size first, so size - offset cannot wrap, and comparing count to that
// remainder avoids computing offset + count. With 10 bytes, offset 8 and count 3 throw because 3 >
// 2; offset 10 with count 0 passes and clears nothing.
void ClearBytes(plat::TBytes& bytes, int32_t offset, int32_t count) {
  if (offset < 0 || static_cast<size_t>(offset) > bytes.size() || count < 0 ||
      static_cast<size_t>(count) > bytes.size() - static_cast<size_t>(offset))
    throw plat::ERangeError("ClearBytes out of range");
  std::fill_n(bytes.begin() + offset, count, uint8_t{0});
}

}  // namespace dzv
