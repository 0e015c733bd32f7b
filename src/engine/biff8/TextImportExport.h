#pragma once
// Cell data between the active sheet of a workbook and plain text:
// delimited text (any single separator, quoted fields) read and written,
// fixed-width text read, and the sheet written as fixed-width text laid out
// like the printed sheet. Text comes from a UTF-16 character reader and goes
// to a text writer; encodings are the caller's business. In virtual mode the
// imported values go to the workbook's cell-read event instead of the sheet.

#include <cstdint>
#include <vector>

#include "engine/core/CellRange.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IWorkbookApi;

class ITextCharReader {
 public:
  virtual ~ITextCharReader() = default;
  // Up to count characters into buffer; 0 at the end of the text.
  virtual int32_t Read(char16_t* buffer, int32_t count) = 0;
};

class TStringCharReader final : public ITextCharReader {
 public:
  explicit TStringCharReader(plat::UString text) : text_(std::move(text)) {}
  int32_t Read(char16_t* buffer, int32_t count) override;

 private:
  plat::UString text_;
  size_t pos_ = 0;
};

class ITextWriter {
 public:
  virtual ~ITextWriter() = default;
  virtual void Write(plat::UStringView text) = 0;
};

class TStringTextWriter final : public ITextWriter {
 public:
  void Write(plat::UStringView text) override { Text.append(text); }
  plat::UString Text;
};

// Column format codes of an import, one per text column.
enum TColumnImportFormat : int32_t { cifGeneral = 0, cifText = 1, cifSkip = 2 };

namespace TextDelim {
// Reads delimited text into the active sheet from (firstRow, firstCol),
// 1-based. A field converts by its column's code; columns without a code are
// general.
void Import(ITextCharReader& reader, IWorkbookApi& workbook, char16_t delimiter, int32_t conversionOption,
            const std::vector<int32_t>& columnFormats, int32_t firstCol, int32_t firstRow, char16_t quote);
// Writes the range (1-based; a null range is the used range) with each row
// ended by CR LF; hidden rows and columns are left out unless exportHidden.
void Export(ITextWriter& writer, IWorkbookApi& workbook, char16_t delimiter, bool exportHidden,
            const TXlsCellRange& range);
}  // namespace TextDelim

namespace TextFixedWidth {
// Reads lines cut into fields of the given widths in characters; a skipped
// field leaves its destination column to the next field.
void Import(ITextCharReader& reader, IWorkbookApi& workbook, const std::vector<int32_t>& columnWidths,
            int32_t conversionOption, const std::vector<int32_t>& columnFormats, int32_t firstCol, int32_t firstRow);
}  // namespace TextFixedWidth

namespace TextWithPos {
// Writes the range as fixed-width fields. Field widths: columnWidths when
// given (the row ends where they do); else, with charsFirstCol above 0,
// each column scaled by its width against the first column's; else the
// length of each cell's text.
void Export(ITextWriter& writer, IWorkbookApi& workbook, const TXlsCellRange& range, bool useFormats,
            bool exportHidden, int32_t charsFirstCol, const std::vector<int32_t>& columnWidths);
}  // namespace TextWithPos

}  // namespace dzv
