#pragma once
// Errors of the workbook readers and writers: the xls adapter's message
// table, indexed from 0, and the exception that carries a message id.

#include <cstdint>
#include <initializer_list>

#include "engine/core/DzvMessages.h"

namespace dzv {

class EDudoZovDirIvevideException : public EDudoZovException {
 public:
  EDudoZovDirIvevideException(plat::UString message, int32_t messageId)
      : EDudoZovException(std::move(message)), MessageId(messageId) {}
  int32_t MessageId;
};

inline constexpr int32_t kXlsMessageCount = 102;

// Message ids the containers raise.
namespace XlsMsg {
inline constexpr int32_t InternalError = 0;
inline constexpr int32_t ErrInvalidRecordId = 3;
inline constexpr int32_t ErrExcelInvalid = 4;
inline constexpr int32_t ErrFileIsNotXls = 7;
inline constexpr int32_t ErrInvalidOleStream = 12;
inline constexpr int32_t ErrEofReached = 13;
inline constexpr int32_t ErrReadingRecord = 14;
inline constexpr int32_t ErrInvalidString = 15;
inline constexpr int32_t ErrChartFormula = 28;
inline constexpr int32_t ErrTooManyRows = 49;
inline constexpr int32_t ErrTooManyColumns = 50;
inline constexpr int32_t ErrStringTooLong = 62;
inline constexpr int32_t ErrChartInvalid = 68;
inline constexpr int32_t ErrTooManyXFs = 74;
inline constexpr int32_t ErrInvalidHyperlinkType = 80;
}  // namespace XlsMsg

// The text of a message; with no arguments the placeholders stay as stored.
plat::UString DzvGetXlsMessage(int32_t messageId, TArgs args = {});
plat::UString DzvGetXlsMessage(int32_t messageId, std::initializer_list<TVarRec> args);
// The text with its placeholders filled, for plain exceptions.
inline plat::UString FormatXlsMessage(int32_t messageId, std::initializer_list<TVarRec> args) {
  return DzvGetXlsMessage(messageId, args);
}

[[noreturn]] void DzvRaiseXlsError(int32_t messageId, TArgs args = {});
[[noreturn]] void DzvRaiseXlsError(int32_t messageId, std::initializer_list<TVarRec> args);
// Message 4 (a damaged file), naming the record whose body is too short or
// malformed.
[[noreturn]] void DzvRaiseDamagedRecord(int32_t recordId);

// Raises the error being handled again, its message naming place (see
// plat::Exception::AddPlace); with nearestOnly an error that names a place
// already stays as it is. An error of no platform kind becomes message 4, as
// the open calls report it; running out of memory passes unchanged. Only for
// use inside a catch.
[[noreturn]] void DzvRethrowAt(plat::UStringView place, bool nearestOnly = false);
// "Sheet \"name\"", as a refusal names the sheet it stopped in.
plat::UString DzvSheetPlace(plat::UStringView sheetName);
// "cell B3" for 0-based row and column.
plat::UString DzvCellPlace(int32_t row, int32_t col);

// Rows 0..65535 and columns 0..255 pass; others raise messages 49 and 50.
void CheckBiff8Row(int32_t row);
void CheckBiff8Col(int32_t col);
// The last xls row (65535) and column (255) read from a file stand for the
// model's last row and column; other values pass unchanged.
int32_t BiffRowToRow(int32_t row);
int32_t BiffColToCol(int32_t col);
// The model's last row (1048575) and column (16383) become the last xls ones;
// others pass CheckBiff8Row or CheckBiff8Col and are returned.
int32_t RowToBiffRow(int32_t row);
int32_t ColToBiffCol(int32_t col);
// XF indexes 0..4000 pass and are returned; others raise message 74.
int32_t CheckBiff8XF(int32_t index);
// An anchor row or column cut to 0..4000; a cut also sets offset to 0.
int32_t ClampAnchorCell(int32_t value, int32_t& offset);
// count zero bytes at offset of bytes; offset outside 0..size or a run past
// the end raises ERangeError.
void ClearBytes(plat::TBytes& bytes, int32_t offset, int32_t count);

}  // namespace dzv
