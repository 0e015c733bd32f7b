// A range of the active sheet as clipboard data, and clipboard data pasted
// back. Copying writes tab-separated UTF-16 text, a compound file holding a
// workbook with only the range of the active sheet, or an HTML table of the
// range's cells. Pasting opens the data as a workbook of its own (or reads
// the text into an empty one) and copies its first sheet's used area to the
// destination cell.

#include <algorithm>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/CellRecordList.h"
#include "engine/biff8/RowRecords.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/TextImportExport.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/SaveData.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace {

constexpr int32_t kTextFormat = 0;
constexpr int32_t kWorkbookFormat = 1;
constexpr int32_t kHtmlFormat = 2;

// UTF-16 little-endian text without a byte-order mark, written in blocks
// of 8192 characters.
class TUtf16StreamWriter final : public ITextWriter {
 public:
  explicit TUtf16StreamWriter(plat::TStream& stream) : stream_(stream) { buffer_.reserve(kBufferChars); }
  ~TUtf16StreamWriter() override = default;
  void Write(plat::UStringView text) override {
    for (char16_t c : text) {
      buffer_.push_back(c);
      if (buffer_.size() == kBufferChars) Flush();
    }
  }
  void Flush() {
    plat::TBytes bytes;
    bytes.reserve(buffer_.size() * 2);
    for (char16_t c : buffer_) {
      bytes.push_back(static_cast<uint8_t>(c & 0xFF));
      bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    stream_.WriteBytes(bytes);
    buffer_.clear();
  }

 private:
  static constexpr size_t kBufferChars = 8192;
  plat::TStream& stream_;
  std::vector<char16_t> buffer_;
};

plat::UString IntText(int32_t value) { return plat::IntToStr(value); }

}  // namespace

void TDzvSpreadsheet::CopyRangeToClipboardFormat(int32_t format, const TXlsCellRange& range, plat::TStream* stream) {
  CheckActiveSheet();
  CheckRow(range.Top, false);
  CheckRow(range.Bottom, false);
  CheckCol(range.Left, false);
  CheckCol(range.Right, false);
  if (stream == nullptr) return;
  Recalc(false);
  const TXlsCellRange area = range.Ordered();
  switch (format) {
    case kTextFormat: {
      TUtf16StreamWriter writer(*stream);
      TextDelim::Export(writer, *this, u'\t', true, area);
      writer.Flush();
      break;
    }
    case kWorkbookFormat: WriteClipboardWorkbook(area.Dec(), *stream); break;
    case kHtmlFormat: {
      const std::string html = plat::ToUtf8(ClipboardHtml(area));
      stream->WriteBuffer(html.data(), static_cast<int64_t>(html.size()));
      break;
    }
    default: break;
  }
}

void TDzvSpreadsheet::WriteClipboardWorkbook(const TXlsCellRange& range, plat::TStream& stream) {
  if (keptContainer_.empty()) DzvRaiseCoreError(2);
  plat::TMemoryStream container(keptContainer_);
  TOle2File ole(container);
  // Every other stream and storage of the kept file is left out.
  std::vector<plat::UString> leftOut;
  for (const plat::UString& path : ole.GetStreamPaths()) {
    const plat::UString top = path.substr(0, path.find(u'\0'));
    if (top != u"Workbook" && std::find(leftOut.begin(), leftOut.end(), top) == leftOut.end()) leftOut.push_back(top);
  }
  TSaveData save;
  save.SaveOptions = OptionFlags;
  ole.PrepareForWrite(stream, u"Workbook", leftOut);
  model_->SaveRangeToStream(ole, &save, range, activeSheet_ - 1);
  ole.FinishWrite();
}

plat::UString TDzvSpreadsheet::ClipboardHtml(const TXlsCellRange& range) {
  plat::UString html = u"<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                       u"\r\n</head>\r\n<body>\r\n<table>\r\n";
  for (int32_t row = range.Top; row <= range.Bottom; ++row) {
    html += u"<tr>";
    for (int32_t col = range.Left; col <= range.Right; ++col) {
      const TXlsCellRange merged = GetMergedCell(row, col);
      // A cell covered by a merged area shows only at the area's first cell
      // inside the range.
      const int32_t firstRow = std::max(merged.Top, range.Top), firstCol = std::max(merged.Left, range.Left);
      if (row != firstRow || col != firstCol) continue;
      const int32_t rowSpan = std::min(merged.Bottom, range.Bottom) - firstRow + 1;
      const int32_t colSpan = std::min(merged.Right, range.Right) - firstCol + 1;
      html += u"<td";
      if (rowSpan > 1) html += u" rowspan=\"" + IntText(rowSpan) + u"\"";
      if (colSpan > 1) html += u" colspan=\"" + IntText(colSpan) + u"\"";
      html += u">";
      html += GetHtmlFromCell(row, col, THtmlVersion::Html5, THtmlStyle::Css, nullptr, true);
      html += u"</td>";
    }
    html += u"</tr>\r\n";
  }
  html += u"</table>\r\n</body>\r\n</html>\r\n";
  return html;
}

void TDzvSpreadsheet::PasteFromClipboardWorkbook(int32_t row, int32_t col, bool valuesOnly, plat::TStream* stream,
                                                 int32_t insertMode) {
  CheckActiveSheet();
  CheckRow(row, false);
  CheckCol(col, false);
  if (stream == nullptr) return;
  TDzvSpreadsheet pasted;
  pasted.Open(*stream);
  SetRecalcNeeded(true);
  if (pasted.GetSheetCount() < 1) return;
  pasted.SetActiveSheet(1);
  if (pasted.GetActiveSheetKind() != 0) return;
  TSheet& first = pasted.Model().Sheet(0);
  TXlsCellRange used;
  if (first.Dimensions && first.Dimensions->DataSize() >= 12 && first.Dimensions->LastRowPlus1() > 0 &&
      first.Dimensions->LastColPlus1() > 0) {
    used = TXlsCellRange::Create(static_cast<int32_t>(first.Dimensions->FirstRow()), first.Dimensions->FirstCol(),
                                 static_cast<int32_t>(first.Dimensions->LastRowPlus1()) - 1,
                                 first.Dimensions->LastColPlus1() - 1);
  } else if (first.Cells) {
    used = first.Cells->ComputeDimensions();
  }
  if (used.IsNull() || used.Bottom < used.Top || used.Right < used.Left) return;
  // An autofilter of the pasted data comes along only inside its columns,
  // and not at all when its header row lies above the data.
  if (first.HasAutoFilter()) {
    const TXlsCellRange filter = first.GetAutoFilterRange(0);
    if (filter.IsNull() || filter.Top < used.Top)
      first.RemoveAutoFilter();
    else
      first.SetAutoFilterRange(0, TXlsCellRange::Create(filter.Top, std::max(filter.Left, used.Left), filter.Bottom,
                                                        std::min(filter.Right, used.Right)));
  }
  if (valuesOnly) pasted.ConvertFormulasToValues(false, false);
  InsertAndCopyRange(TXlsCellRange::Create(used.Top + 1, used.Left + 1, used.Bottom + 1, used.Right + 1), row, col, 1,
                     insertMode, 0, &pasted, 1, 0);
}

void TDzvSpreadsheet::PasteFromClipboardText(int32_t row, int32_t col, const plat::UString* text, int32_t insertMode) {
  CheckActiveSheet();
  CheckRow(row, false);
  CheckCol(col, false);
  if (text == nullptr) return;
  SetRecalcNeeded(true);
  TDzvSpreadsheet pasted;
  pasted.NewFile(1);
  TStringCharReader reader(*text);
  TextDelim::Import(reader, pasted, u'\t', 0, {}, 1, 1, u'"');
  const int32_t rows = pasted.GetRowCount(), cols = pasted.GetColCount();
  if (rows < 1 || cols < 1) return;
  InsertAndCopyRange(TXlsCellRange::Create(1, 1, rows, cols), row, col, 1, insertMode, 0, &pasted, 1, 0);
}

}  // namespace dzv
