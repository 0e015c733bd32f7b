// The file object's saves, new files and sheet edits: .xls and delimited
// text in the formats the connector chooses, a new workbook from the
// built-in empty one, sheets inserted, deleted and cleared.

#include <filesystem>
#include <map>

#include "legacyxls/DzvMessages.h"
#include "legacyxls/LegacyXlsFile.h"
#include "legacyxls/XlsFormatValue.h"
#include "legacyxls/XlsWorkbook.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {

namespace legacyxlsfilesave {

// Names are converted to UTF-8 before they become filesystem paths.
std::filesystem::path PathOf(plat::UStringView Name) { return std::filesystem::path(plat::ToUtf8(Name)); }

// Into Out when given, else into the file Name, replaced only once the
// whole content is written.
void WriteOut(plat::UStringView Name, plat::TStream* Out, const std::function<void(plat::TStream&)>& write) {
  // With a stream, Name is ignored and the content goes straight into it.
  if (Out) {
    write(*Out);
    return;
  }
  plat::TMemoryStream content;
  // If write throws, WriteFileAtomically is never reached and no file is touched.
  write(content);
  plat::WriteFileAtomically(PathOf(Name), content.Bytes());
}

bool NeedsQuotes(plat::UStringView field, char16_t Delimiter) {
  // A field is quoted only if it holds the delimiter, a double quote, CR or LF.
  for (char16_t c : field)
    if (c == Delimiter || c == u'"' || c == u'\n' || c == u'\r') return true;
  return false;
}

void AppendField(plat::UString& out, plat::UStringView field, char16_t Delimiter) {
  if (!NeedsQuotes(field, Delimiter)) {
    out.append(field);
    return;
  }
  // Inner quotes are doubled, so a"b is written as "a""b".
  out.push_back(u'"');
  for (char16_t c : field) {
    if (c == u'"') out.push_back(u'"');
    out.push_back(c);
  }
  out.push_back(u'"');
}

}  // namespace legacyxlsfilesave

void TLegacyXlsFile::Save(bool, plat::UStringView FileName, const TOnGetFileNameEvent& OnGetFileName,
                          const TOnGetOutStreamEvent& OnGetOutStream, plat::TStream* DataStream) {
  // Each bit of SaveFormat picks the format with that number; 5 sets bits 0 and 2 and saves
  // formats 0 and 2. Without a connector only format 0 is saved.
  for (int32_t format = 0; format <= static_cast<int32_t>(TExcelSaveFormatNative::snTabDelimited); ++format) {
    const bool chosen = FConnector ? (FConnector->SaveFormat & (1u << format)) != 0 : format == 0;
    if (!chosen) continue;
    plat::UString name(FileName);
    plat::TStream* out = nullptr;
    // The output comes from DataStream if given, else from OnGetOutStream, else from a file name;
    // a DataStream receives every chosen format one after another.
    if (DataStream) {
      out = DataStream;
    } else if (OnGetOutStream) {
      // If the handler leaves out null, WriteOut writes to the file FileName, and the overwrite
      // check below is skipped.
      OnGetOutStream(this, format, out);
    } else {
      if (OnGetFileName) OnGetFileName(this, format, name);
      std::error_code ec;
      // The error_code keeps exists from throwing; a failed check counts as no file.
      if (!FAllowOverwritingFiles && std::filesystem::exists(legacyxlsfilesave::PathOf(name), ec))
        RaiseXls(msg::ErrCantWriteToFile, {name});
    }
    switch (static_cast<TExcelSaveFormatNative>(format)) {
      case TExcelSaveFormatNative::snXLS: SaveAsXls(name, out); break;
      case TExcelSaveFormatNative::snCSVComma: SaveAsText(name, out, u','); break;
      case TExcelSaveFormatNative::snCSVSemiColon: SaveAsText(name, out, u';'); break;
      case TExcelSaveFormatNative::snTabDelimited: SaveAsText(name, out, u'\t'); break;
    }
  }
}

void TLegacyXlsFile::SaveAsXls(plat::UStringView FileName, plat::TStream* OutStream) {
  legacyxlsfilesave::WriteOut(FileName, OutStream, [this](plat::TStream& s) { SaveAsXls(s); });
}

void TLegacyXlsFile::SaveAsText(plat::UStringView FileName, plat::TStream* OutStream, char16_t Delimiter) {
  // Without a worksheet text stays empty and an empty output is still written.
  plat::UString text;
  if (TWorkSheet* sheet = ActiveWorkSheet()) {
    const TCellList& cells = sheet->Cells().CellList();
    TWorkbookGlobals& globals = GetTWorkbook().Globals();
    const bool dates1904 = globals.Is1904();
    // The area from A1 to the last row and column holding a value.
    int32_t lastRow = -1, lastCol = -1;
    // First pass: find the last row and column holding a non-empty value.
    for (int32_t r = 0; r < cells.Count(); ++r)
      if (const TCellRecordList* row = cells.Items(r))
        for (int32_t i = 0; i < row->Count(); ++i)
          if (const TCellRecord* c = row->Items(i)) {
            if (std::holds_alternative<std::monostate>(cells.GetValue(r, c->Column()).Value)) continue;
            lastRow = std::max(lastRow, r);
            lastCol = std::max<int32_t>(lastCol, c->Column());
          }
    std::map<int32_t, plat::UString> numberFormats;
    // Format strings are looked up once per XF for this save.
    const auto numberFormat = [&](int32_t XF) -> const plat::UString& {
      auto it = numberFormats.find(XF);
      if (it == numberFormats.end()) it = numberFormats.emplace(XF, GetFormatList(XF).Format).first;
      return it->second;
    };
    for (int32_t r = 0; r <= lastRow; ++r) {
      for (int32_t c = 0; c <= lastCol; ++c) {
        // A delimiter goes before every column after the first, even when the cell is empty, so
        // each line has lastCol + 1 fields; with lastCol 2 and only A filled the line is x,,.
        if (c > 0) text.push_back(Delimiter);
        const TXlsCellValue v = cells.GetValue(r, c);
        if (std::holds_alternative<std::monostate>(v.Value)) continue;
        int32_t color = 0;
        // A negative XF formats with an empty format string; the color the formatter returns is
        // discarded.
        legacyxlsfilesave::AppendField(
            text, XlsFormatValue(v.Value, v.XF >= 0 ? numberFormat(v.XF) : plat::UString(), dates1904, nullptr, color),
            Delimiter);
      }
      // Each row ends in CRLF; with lastRow -1 no line is written.
      text.append(u"\r\n");
    }
  }
  // The text is written as UTF-8 with no byte order mark.
  const std::string bytes = plat::ToUtf8(text);
  legacyxlsfilesave::WriteOut(FileName, OutStream,
                              [&](plat::TStream& s) { s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); });
}

void TLegacyXlsFile::NewFile(int32_t SheetCount) {
  const std::span<const uint8_t> empty = EmptyWorkbook();
  // The built-in empty workbook bytes are copied into the stream and loaded like any file.
  plat::TMemoryStream stream(plat::TBytes(empty.begin(), empty.end()));
  LoadFromStream(stream);
  // SheetCount - 1 more sheets go before sheet 2, so SheetCount 1 inserts none.
  InsertAndCopySheets(-1, 2, SheetCount - 1);
}

void TLegacyXlsFile::InsertAndCopySheets(int32_t CopyFrom, int32_t InsertBefore, int32_t SheetCount) {
  // The 1-based CopyFrom and InsertBefore are lowered by one before reaching the workbook.
  GetTWorkbook().InsertSheets(CopyFrom - 1, InsertBefore - 1, SheetCount);
  FIsFileModified = true;
}

void TLegacyXlsFile::DeleteSheet(int32_t aSheetCount) {
  // Sheets are deleted starting at the active one, and at least one must remain: with 3 sheets a
  // count of 3 raises.
  if (aSheetCount >= SheetCount()) RaiseXls(msg::ErrNoVisibleSheet);
  GetTWorkbook().DeleteSheets(FActiveSheet - 1, aSheetCount);
  // If the active sheet was among the last ones deleted, the last remaining sheet becomes active.
  if (FActiveSheet > SheetCount()) FActiveSheet = SheetCount();
  FIsFileModified = true;
}

void TLegacyXlsFile::ClearSheet() {
  TWorkSheet* sheet = ActiveWorkSheet();
  if (!sheet) return;
  sheet->ClearValues();
  // The same sheet is selected again after its values are cleared, so whatever selection sets up
  // is redone for the cleared sheet.
  SelectSheet(FActiveSheet);
  FIsFileModified = true;
}

}  // namespace legacyxls
