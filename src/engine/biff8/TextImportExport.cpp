/*
 * Reads and writes sheet text in three forms: delimited and fixed-width import, and delimited and
 * fixed-position export. Import pulls characters through TCharSource in 512-character blocks and
 * splits them into fields. Each field goes with its column's format to TImportTarget, which writes
 * the active sheet or, in virtual mode, raises the workbook's cell-read event and stops once a
 * handler replies. Export walks a range row by row through IWorkbookApi, leaving out hidden rows
 * and columns unless asked to keep them. The positioned form lays each row out with TRowLayout,
 * which carries pending blanks and overflowing text from cell to cell.
 */
#include "engine/biff8/TextImportExport.h"

#include <algorithm>
#include <array>

#include "engine/core/CellAlignment.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/VirtualCells.h"
#include "engine/core/WorkbookApi.h"
#include "platform/rtl/Math.h"

namespace dzv {

namespace {

constexpr char16_t kCR = 13;
constexpr char16_t kLF = 10;
constexpr char16_t kDoubleQuote = u'"';
constexpr int32_t kBlockSize = 512;

// Characters of a reader one at a time, read in blocks.
class TCharSource {
 public:
  explicit TCharSource(ITextCharReader& reader) : reader_(reader) {}
  // Refills only when the block is used up; it answers false once the reader gives no more
  // characters, so callers stop at the end of input.
  bool Peek(char16_t& c) {
    if (pos_ >= count_ && !Fill()) return false;
    c = block_[static_cast<size_t>(pos_)];
    return true;
  }
  // Call Skip only after a successful Peek; it does nothing but move the position.
  void Skip() { ++pos_; }
  // The next character is c: it is taken.
  bool Take(char16_t c) {
    char16_t next;
    if (!Peek(next) || next != c) return false;
    Skip();
    return true;
  }

 private:
  bool Fill() {
    pos_ = 0;
    // The reader's count is clamped to 0..512, so a negative answer reads as the end of input and
    // an oversized one cannot index past the block.
    count_ = std::clamp(reader_.Read(block_.data(), kBlockSize), 0, kBlockSize);
    return count_ > 0;
  }
  ITextCharReader& reader_;
  std::array<char16_t, kBlockSize> block_{};
  int32_t pos_ = 0;
  int32_t count_ = 0;
};

// Where imported fields go: the active sheet, or in virtual mode the
// workbook's cell-read event.
class TImportTarget {
 public:
  TImportTarget(IWorkbookApi& workbook, int32_t conversionOption, const std::vector<int32_t>& formats)
      : workbook_(workbook), option_(conversionOption), formats_(formats), args_(std::vector<plat::UString>{}) {}

  // False when the virtual-mode handler chose another sheet than the active one.
  bool Begin() {
    // Outside virtual mode, fields go straight to the active sheet and nothing else is set up.
    virtual_ = workbook_.GetVirtualMode();
    if (!virtual_) return true;
    const plat::UString name = workbook_.GetActiveSheetName();
    sheet_ = workbook_.GetActiveSheet();
    TVirtualCellStartReadingEventArgs start(std::vector<plat::UString>{name});
    // The handler may name another sheet in start; Import then returns at once because Begin
    // answers false.
    workbook_.DoVirtualCellStartReading(start);
    args_.SheetNames = {name};
    return start.SheetToRead == name;
  }
  bool Stopped() const { return stopped_; }
  // Columns beyond the formats given fall back to general: with two formats, index 2 gives
  // cifGeneral.
  int32_t Format(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < formats_.size() ? formats_[static_cast<size_t>(index)]
                                                                      : cifGeneral;
  }
  void Put(int32_t row, int32_t col, int32_t format, const plat::UString& text) {
    // Skipped columns, and every field after a stop, are dropped.
    if (format == cifSkip || stopped_) return;
    if (!virtual_) {
      // Text-format fields are stored as strings; all others go through the conversion option, as
      // they do in virtual mode below.
      if (format == cifText)
        workbook_.SetCellFromString(row, col, -1, text);
      else
        workbook_.SetCellFromText(row, col, option_, text);
      return;
    }
    TCellValue value;
    if (format == cifText)
      value = TCellValue::FromString(text);
    else
      workbook_.ConvertText(text, option_, value);
    // One args_ object is reused for every cell, using the active sheet index taken in Begin.
    args_.SetCell(sheet_, row, col, 0, -1, value);
    workbook_.DoVirtualCellRead(args_);
    // Any non-zero reply ends the import: Stopped turns true and the loops in Import quit.
    if (args_.Reply != 0) stopped_ = true;
  }

 private:
  IWorkbookApi& workbook_;
  int32_t option_;
  const std::vector<int32_t>& formats_;
  TVirtualCellReadEventArgs args_;
  bool virtual_ = false;
  bool stopped_ = false;
  int32_t sheet_ = 1;
};

bool NeedsQuotes(const plat::UString& text, char16_t delimiter) {
  // A delimiter, CR, LF or double quote anywhere in the text forces quoting; any other text is
  // written bare.
  return std::any_of(text.begin(), text.end(),
                     [&](char16_t c) { return c == delimiter || c == kCR || c == kLF || c == kDoubleQuote; });
}

plat::UString Quoted(const plat::UString& text) {
  // Doubles each embedded quote and wraps the whole text, so a"b becomes "a""b".
  plat::UString out(1, kDoubleQuote);
  for (char16_t c : text) {
    if (c == kDoubleQuote) out.push_back(kDoubleQuote);
    out.push_back(c);
  }
  out.push_back(kDoubleQuote);
  return out;
}

TXlsCellRange ExportRange(IWorkbookApi& workbook, const TXlsCellRange& range) {
  // Without a range, the export covers rows 1 to the row count and columns 1 to the sheet's column
  // count, both 1-based.
  if (range.NotNull) return range;
  return TXlsCellRange::Create(1, 1, workbook.GetRowCount(), workbook.GetColCountOnSheet());
}

constexpr plat::UStringView kLineEnd = u"\r\n";

}  // namespace

int32_t TStringCharReader::Read(char16_t* buffer, int32_t count) {
  // Copies at most count characters, none for a negative count, and returns 0 once the text is
  // used up, which TCharSource reads as the end.
  const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), text_.size() - pos_);
  std::copy_n(text_.data() + pos_, n, buffer);
  pos_ += n;
  return static_cast<int32_t>(n);
}

namespace TextDelim {

void Import(ITextCharReader& reader, IWorkbookApi& workbook, char16_t delimiter, int32_t conversionOption,
            const std::vector<int32_t>& columnFormats, int32_t firstCol, int32_t firstRow, char16_t quote) {
  TImportTarget target(workbook, conversionOption, columnFormats);
  if (!target.Begin()) return;
  TCharSource source(reader);
  int32_t row = firstRow, col = firstCol;
  plat::UString field;
  char16_t c;
  while (!target.Stopped() && source.Peek(c)) {
    // A quoted field runs to a lone quote, where a doubled quote inside stands for one quote. A
    // missing closing quote takes the rest of the input. The quote character is the caller's and
    // is not fixed to a double quote.
    if (c == quote) {
      source.Skip();
      field.clear();
      while (source.Peek(c)) {
        source.Skip();
        // After a quote, Take looks at the next character: a second quote is kept as text, while
        // anything else ends the field and stays unread.
        if (c == quote && !source.Take(quote)) break;
        field.push_back(c);
      }
      // Formats are indexed from the first import column, col - firstCol, so the field at firstCol
      // uses columnFormats[0].
      target.Put(row, col, target.Format(col - firstCol), field);
    } else if (c == delimiter) {
      source.Skip();
      // Only a delimiter moves the column, so an empty field between two delimiters writes nothing
      // and leaves that cell as it was.
      ++col;
    } else if (c == kLF || c == kCR) {
      source.Skip();
      // CR LF, a lone CR and a lone LF each end one row, and the column returns to firstCol.
      if (c == kCR) source.Take(kLF);
      ++row;
      col = firstCol;
    } else {
      field.clear();
      // An unquoted field stops at the delimiter or a line end, which the outer loop then handles.
      while (source.Peek(c) && c != delimiter && c != kCR && c != kLF) {
        field.push_back(c);
        source.Skip();
      }
      target.Put(row, col, target.Format(col - firstCol), field);
    }
  }
}

void Export(ITextWriter& writer, IWorkbookApi& workbook, char16_t delimiter, bool exportHidden,
            const TXlsCellRange& range) {
  const TXlsCellRange r = ExportRange(workbook, range);
  for (int32_t row = r.Top; row <= r.Bottom; ++row) {
    // Hidden rows are left out entirely rather than written as empty lines.
    if (!exportHidden && workbook.GetRowHidden(row)) continue;
    plat::UString line;
    bool first = true;
    for (int32_t col = r.Left; col <= r.Right; ++col) {
      // A hidden column writes no delimiter either, so the columns after it shift left.
      if (!exportHidden && workbook.GetColHidden(col)) continue;
      if (!first) line.push_back(delimiter);
      first = false;
      const plat::UString text = workbook.GetCellText(row, col);
      line += NeedsQuotes(text, delimiter) ? Quoted(text) : text;
    }
    // Every row, the last one too, ends with CR LF.
    line += kLineEnd;
    writer.Write(line);
  }
}

}  // namespace TextDelim

namespace TextFixedWidth {

void Import(ITextCharReader& reader, IWorkbookApi& workbook, const std::vector<int32_t>& columnWidths,
            int32_t conversionOption, const std::vector<int32_t>& columnFormats, int32_t firstCol, int32_t firstRow) {
  TImportTarget target(workbook, conversionOption, columnFormats);
  if (!target.Begin()) return;
  TCharSource source(reader);
  int32_t row = firstRow;
  plat::UString line;
  char16_t c;
  while (!target.Stopped() && source.Peek(c)) {
    line.clear();
    // Gathers one whole line before cutting fields; the line end is consumed afterwards.
    while (source.Peek(c) && c != kCR && c != kLF) {
      line.push_back(c);
      source.Skip();
    }
    // CR followed by LF, a lone CR or a lone LF ends the line.
    if (source.Take(kCR)) {
      source.Take(kLF);
    } else {
      source.Take(kLF);
    }
    size_t pos = 0;
    int32_t col = firstCol;
    // Fields are cut in width order from the start of the line and stop once the line runs out;
    // characters past the last width are ignored. Widths {3,2} on "abcdef" give "abc" and "de",
    // and on "ab" give only "ab".
    for (size_t i = 0; i < columnWidths.size() && pos < line.size() && !target.Stopped(); ++i) {
      // A negative width counts as 0 and gives an empty field that still takes a column.
      const size_t width = static_cast<size_t>(std::max(columnWidths[i], 0));
      const plat::UString field = line.substr(pos, width);
      pos += field.size();
      // Here the format is indexed by field number, not by column, and a skipped field takes no
      // sheet column: formats {general, skip, general} put fields 0 and 2 into firstCol and
      // firstCol + 1.
      const int32_t format = target.Format(static_cast<int32_t>(i));
      if (format == cifSkip) continue;
      target.Put(row, col, format, field);
      ++col;
    }
    // An empty line puts nothing but still takes a row.
    ++row;
  }
}

}  // namespace TextFixedWidth

namespace TextWithPos {

namespace {

enum class TAlign { Left, Center, Right };

TCellValue ShownValue(IWorkbookApi& workbook, int32_t row, int32_t col) {
  TCellValue value;
  workbook.GetCellValue(row, col, value);
  // A formula cell counts by its cached result, so the alignment follows the value shown.
  if (value.IsFormula()) return TCellValue::FromSingleFormulaValue(value.GetAsFormula().Result);
  return value;
}

TAlign AlignmentOf(IWorkbookApi& workbook, int32_t row, int32_t col, const TCellValue& value) {
  TDzvFormat format;
  // A cell with no visible format is left-aligned. An explicit left, right or centre alignment
  // wins, and any other non-general alignment goes left.
  if (!workbook.GetCellVisibleFormat(row, col, format)) return TAlign::Left;
  switch (format.HAlignment) {
    case THDzvAlignment::Left: return TAlign::Left;
    case THDzvAlignment::Right: return TAlign::Right;
    case THDzvAlignment::Center: return TAlign::Center;
    case THDzvAlignment::General: break;
    default: return TAlign::Left;
  }
  // General alignment follows the value: booleans and errors are centred, numbers and dates go
  // right, and text and the rest go left.
  if (value.IsBoolean() || value.IsError()) return TAlign::Center;
  if (value.IsNumber() || value.IsDateTime()) return TAlign::Right;
  return TAlign::Left;
}

// Negative counts give no blanks.
plat::UString Blanks(int64_t count) { return plat::UString(static_cast<size_t>(std::max<int64_t>(count, 0)), u' '); }

// The row writer: pending blank space and text carried into empty columns.
class TRowLayout {
 public:
  TRowLayout(IWorkbookApi& workbook, const TXlsCellRange& range, bool useFormats, bool exportHidden,
             int32_t charsFirstCol, const std::vector<int32_t>& widths)
      : workbook_(workbook),
        range_(range),
        useFormats_(useFormats),
        exportHidden_(exportHidden),
        charsFirstCol_(charsFirstCol),
        widths_(widths),
        firstColWidth_(workbook.GetColWidth(range.Left)) {}

  plat::UString Row(int32_t row) {
    // line_, carry_ and pending_ are reset here, so one layout serves every row.
    line_.clear();
    carry_.clear();
    pending_ = 0;
    int32_t index = 0;
    for (int32_t col = range_.Left; col <= range_.Right; ++col) {
      if (!exportHidden_ && workbook_.GetColHidden(col)) continue;
      int64_t width = 0;
      // When the width list runs out, the remaining columns of the row are left out.
      if (!FieldWidth(col, index, width)) break;
      ++index;
      const plat::UString text = workbook_.GetCellText(row, col);
      // An empty cell lets carried text spill into its width; whatever it does not fill is added
      // to the pending blanks.
      if (text.empty()) {
        Empty(width);
        continue;
      }
      // A non-empty cell cuts off whatever text was still carried from a cell to its left.
      carry_.clear();
      const TCellValue value = ShownValue(workbook_, row, col);
      const TAlign align = useFormats_ ? AlignmentOf(workbook_, row, col, value) : TAlign::Left;
      // Only centred and right-aligned cells widen over a merged range they start; MergedWidth
      // moves col and index past the columns taken.
      if (align != TAlign::Left) width += MergedWidth(row, col, index);
      // With neither widths nor charsFirstCol, each field is exactly its text, with no padding or
      // cutting.
      if (widths_.empty() && charsFirstCol_ <= 0) width = static_cast<int64_t>(text.size());
      Cell(text, width, align, value.IsNumber() || value.IsDateTime());
    }
    // Text still carried at the end of the row is written out, but pending blanks are not, so rows
    // carry no trailing blanks.
    line_ += carry_;
    line_ += kLineEnd;
    return line_;
  }

 private:
  // False when the width array has run out.
  bool FieldWidth(int32_t col, int32_t index, int64_t& width) const {
    // Widths come from the array by visible-field index. Otherwise charsFirstCol is scaled by this
    // column's width against the first column's: 10 characters, a first column of 2000 and this
    // one at 3000 give 15. A zero first width uses charsFirstCol as it is.
    if (!widths_.empty()) {
      if (static_cast<size_t>(index) >= widths_.size()) return false;
      width = std::max(widths_[static_cast<size_t>(index)], 0);
    } else if (charsFirstCol_ > 0) {
      width = firstColWidth_ > 0
                  ? plat::Round(static_cast<double>(charsFirstCol_) * workbook_.GetColWidth(col) / firstColWidth_)
                  : charsFirstCol_;
    } else {
      width = 0;
    }
    return true;
  }

  // The other columns of a merged range that this cell starts; they are
  // taken into its field and passed over.
  int64_t MergedWidth(int32_t row, int32_t& col, int32_t& index) const {
    TXlsCellRange merged;
    workbook_.GetMergedCell(row, col, merged);
    // Only the top-left cell of a merge widens; any other cell, or a cell outside any merge, adds
    // nothing.
    if (!merged.NotNull || merged.Left != col || merged.Top != row) return 0;
    int64_t extra = 0;
    // The merge is cut at the range's right edge, and hidden columns inside it are passed over
    // without adding width.
    const int32_t last = std::min(merged.Right, range_.Right);
    while (col < last) {
      if (!exportHidden_ && workbook_.GetColHidden(col + 1)) {
        ++col;
        continue;
      }
      int64_t width = 0;
      // index already points past the starting cell, so each column taken uses the next width.
      if (!FieldWidth(col + 1, index, width)) break;
      ++col;
      ++index;
      extra += width;
    }
    return extra;
  }

  void Empty(int64_t width) {
    if (!carry_.empty()) {
      // Carried text fills this empty column up to its width and the rest keeps carrying: "world"
      // over a width of 3 writes "wor" and keeps "ld".
      const size_t take = std::min(carry_.size(), static_cast<size_t>(width));
      line_ += carry_.substr(0, take);
      carry_.erase(0, take);
      width -= static_cast<int64_t>(take);
    }
    // What the carry did not fill waits as blanks for the next cell.
    pending_ += width;
  }

  void Cell(const plat::UString& text, int64_t width, TAlign align, bool isNumber) {
    // A left-aligned cell writes the pending blanks first; a centred or right one takes them into
    // its own width, so it can reach back over empty columns to its left.
    if (align == TAlign::Left) {
      line_ += Blanks(pending_);
    } else {
      width += pending_;
    }
    pending_ = 0;
    const auto size = static_cast<int64_t>(text.size());
    if (size > width) {
      if (align == TAlign::Right) {
        // With formats, a right-aligned number or date that is too wide shows as width '#'
        // characters; other right-aligned text keeps its last width characters.
        line_ += useFormats_ && isNumber ? plat::UString(static_cast<size_t>(width), u'#')
                                         : text.substr(static_cast<size_t>(size - width));
        return;
      }
      // Left and centred text keeps its first width characters; with formats, the rest carries
      // into the following empty columns.
      line_ += text.substr(0, static_cast<size_t>(width));
      if (useFormats_) carry_ = text.substr(static_cast<size_t>(width));
      return;
    }
    const int64_t free = width - size;
    switch (align) {
      case TAlign::Left: line_ += text + Blanks(free); break;
      // Odd spare space puts the extra blank after the text: 5 spare gives 2 before and 3 after.
      case TAlign::Center: line_ += Blanks(free / 2) + text + Blanks(free - free / 2); break;
      case TAlign::Right: line_ += Blanks(free) + text; break;
    }
  }

  IWorkbookApi& workbook_;
  TXlsCellRange range_;
  bool useFormats_;
  bool exportHidden_;
  int32_t charsFirstCol_;
  const std::vector<int32_t>& widths_;
  int32_t firstColWidth_;
  plat::UString line_;
  plat::UString carry_;
  int64_t pending_ = 0;
};

}  // namespace

void Export(ITextWriter& writer, IWorkbookApi& workbook, const TXlsCellRange& range, bool useFormats,
            bool exportHidden, int32_t charsFirstCol, const std::vector<int32_t>& columnWidths) {
  const TXlsCellRange r = ExportRange(workbook, range);
  // One layout is built for the whole range and reused for each row, since Row resets its state.
  TRowLayout layout(workbook, r, useFormats, exportHidden, charsFirstCol, columnWidths);
  for (int32_t row = r.Top; row <= r.Bottom; ++row) {
    if (!exportHidden && workbook.GetRowHidden(row)) continue;
    writer.Write(layout.Row(row));
  }
}

}  // namespace TextWithPos

}  // namespace dzv
