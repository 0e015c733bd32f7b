/*
 * Reads and writes a text box's TXO record with the CONTINUE records after it. Load parses the 16
 * fixed bytes and an optional link formula. It then consumes CONTINUE records for the characters
 * and then for the 8-byte run entries, keeping leftovers as TrailingRecords. SaveWith calls
 * GetRichText, which may replace Text with the linked cell's displayed value, then writes the
 * header, the text chunks and the run chunks; TotalSize counts those bytes for the stored Text, so
 * TotalSizeWith refreshes Text first. Accessors map option bits and rotation to workbook API
 * values, and the Arrange methods forward edits to the link formula.
 */
#include "engine/drawingrecords/TextBoxData.h"

#include <algorithm>

#include "engine/biff8/RecordLoader.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/CellValue.h"
#include "engine/core/DataStream.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/SaveData.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/EscherShared.h"
#include "engine/drawingrecords/ObjSubrecords.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "engine/formulas/TokensToText.h"

namespace dzv {

namespace {

// The runs as written: position and font index; the first entry starts at
// 0, the last one closes the text at its length.
std::vector<std::pair<int32_t, int32_t>> RunEntries(const TRichString& text, IWorkbookApi* workbook) {
  // Example: length 10 with runs at 0 (font A) and 4 (font B) gives (0,A),(4,B),(10,0); a single
  // run at 3 gives (0,0),(3,..),(10,0). Font indexes come from AddFont, or are 0 without a
  // workbook, where TotalSize only uses the entry count.
  std::vector<std::pair<int32_t, int32_t>> entries;
  const int32_t length = text.GetLength();
  const int32_t count = text.GetRunCount();
  int32_t kept = 0;
  while (kept < count && text.GetRun(kept).FirstChar <= length) ++kept;
  // With no kept run, or none starting at 0, an entry with font index 0 opens the text.
  if (kept == 0 || text.GetRun(0).FirstChar != 0) entries.emplace_back(0, 0);
  for (int32_t i = 0; i < kept; ++i) {
    const TRTFRun run = text.GetRun(i);
    entries.emplace_back(run.FirstChar, workbook != nullptr ? workbook->AddFont(run.Font) : 0);
  }
  // A closing entry at the length is added unless the last kept run already starts there; an empty
  // text with no runs yields (0,0),(0,0).
  if (kept == 0 || text.GetRun(kept - 1).FirstChar != length) entries.emplace_back(length, 0);
  return entries;
}

// True if any character needs more than one byte; the whole text is then written two bytes per
// character, otherwise one (low) byte each.
bool IsWide(const plat::UString& text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
}

}  // namespace

// Switches sheets only when the requested one differs from the active one, and switches back both
// after success and before rethrowing, so callers see the active sheet unchanged.
void ReadCellOnSheet(IWorkbookApi& workbook, int32_t sheet, int32_t row, int32_t col, TCellValue& value,
                     TDzvFormat* format) {
  const int32_t active = workbook.GetActiveSheet();
  if (sheet != active) workbook.SetActiveSheet(sheet);
  try {
    workbook.GetCellValue(row, col, value);
    // When a format is wanted but the visible format cannot be read, its format string is cleared.
    if (format != nullptr && !workbook.GetCellVisibleFormat(row, col, *format)) format->Format.clear();
  } catch (...) {
    if (sheet != active) workbook.SetActiveSheet(active);
    throw;
  }
  if (sheet != active) workbook.SetActiveSheet(active);
}

// Reserved starts as six zero bytes, the size SaveWith insists on.
TTXO::TTXO() : Reserved(6, 0) {}
TTXO::~TTXO() = default;

void TTXO::Clear() {
  // 0x0212 sets bit 1 (horizontal field 1, read back as 1), bit 4 (vertical field 1, read back as
  // 0) and bit 9 (lock text).
  Options = 0x0212;
  Rotation = 0;
  Reserved.assign(6, 0);
  Text.Clear();
  HasEmptyFont = false;
  EmptyFont = TDzvFont();
  LinkFormula.reset();
  TrailingRecords.reset();
}

void TTXO::Load(std::unique_ptr<TxBaseRecord> record, const TFontOf& fontOf, TFunctionCache* cache,
                IFormulaNameList* names) {
  Clear();
  // The fixed fields fill offsets 0 to 15, so a null or shorter record raises the invalid-file
  // error before anything is read.
  if (!record || record->DataSize() < 16) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  Options = record->GetUInt16(0);
  Rotation = record->GetUInt16(2);
  Reserved = record->CopyData(4, 6);
  // The value at offset 10 bounds how many characters are read, the one at 12 divided by 8 gives
  // the number of run entries, and the one at 14 picks the empty-box font.
  const int32_t cch = record->GetUInt16(10);
  const int32_t cbRuns = record->GetUInt16(12);
  const int32_t ifntEmpty = record->GetUInt16(14);
  // A formula is read only when at least 18 bytes exist and the 16-bit value at offset 16 is
  // nonzero; a zero there means no formula, matching the two zero bytes FormulaSize counts.
  if (record->DataSize() >= 18 && record->GetUInt16(16) != 0) {
    int32_t pos = 16;
    LinkFormula = TObjFormula::Read(record->Data, pos, cache, names);
  }
  // Every record that passes the size check sets the empty-box font, even when its index is 0.
  HasEmptyFont = true;
  EmptyFont = fontOf(ifntEmpty);

  // Text and runs take the CONTINUE records they use; the rest stays.
  std::unique_ptr<TContinueRecord> next = std::move(record->Continue);
  // Detaches the head of the CONTINUE chain and moves next to its follower, so each record is
  // consumed exactly once and passes to the caller.
  auto take = [&next]() {
    std::unique_ptr<TContinueRecord> r = std::move(next);
    if (r) next = std::move(r->Continue);
    return r;
  };
  // With no characters to read or no CONTINUE record, neither text nor runs are read, Text stays
  // empty and the whole chain becomes TrailingRecords.
  if (cch > 0 && next) {
    plat::UString chars;
    chars.reserve(static_cast<size_t>(cch));
    // Each record starts with a flag byte whose bit 0 selects two-byte little-endian characters or
    // one byte each; reading goes on across records until the count is reached or the chain ends,
    // so bytes 01 34 12 give one character 0x1234.
    while (static_cast<int32_t>(chars.size()) < cch && next) {
      std::unique_ptr<TContinueRecord> piece = take();
      const plat::TBytes& d = piece->Data;
      // An empty record is still consumed but adds nothing.
      if (d.empty()) continue;
      const bool wide = (d[0] & 1) != 0;
      size_t p = 1;
      // For wide text the p + 1 test makes sure both bytes exist, so an odd last byte is dropped;
      // bytes beyond the character count are ignored.
      while (static_cast<int32_t>(chars.size()) < cch && p + (wide ? 1 : 0) < d.size()) {
        chars.push_back(wide ? static_cast<char16_t>(d[p] | (d[p + 1] << 8)) : static_cast<char16_t>(d[p]));
        p += wide ? 2 : 1;
      }
    }
    TRTFRunArray runs;
    // Each run entry is 8 bytes, so a value of 24 gives 3 entries; a remainder under 8 is dropped.
    int32_t entries = cbRuns / 8;
    // The characters actually read, which can fall short of the declared count when the chain ran
    // out.
    const int32_t length = static_cast<int32_t>(chars.size());
    // Runs go on over as many CONTINUE records as they fill.
    while (entries > 0 && next) {
      std::unique_ptr<TContinueRecord> piece = take();
      const plat::TBytes& d = piece->Data;
      // The entry count carries across records; a tail of fewer than 8 bytes in a record is
      // skipped and the next record starts a fresh entry.
      for (size_t p = 0; entries > 0 && p + 8 <= d.size(); p += 8, --entries) {
        const int32_t first = d[p] | (d[p + 1] << 8);
        // Only the low 10 bits of the second 16-bit field are taken as the font index.
        const int32_t font = (d[p + 2] | (d[p + 3] << 8)) & 0x3FF;
        // Entries at or past the read length, such as a closing entry at the text's end, add no
        // run.
        if (first < length) runs.push_back(TRTFRun::Create(first, fontOf(font)));
      }
    }
    Text = TRichString::CreateWithRuns(std::move(chars), runs);
  }
  // Whatever the loops did not take, including the whole chain when no text was read, is kept.
  TrailingRecords = std::move(next);
}

// Font indexes resolve through the globals' font list; with null globals every index gives the
// default font.
void TTXO::LoadFromStream(TBaseRecordLoader& loader, TWorkbookGlobals* globals, std::unique_ptr<TxBaseRecord> record) {
  TTXO::TFontOf fontOf = [globals](int32_t index) {
    return globals != nullptr ? globals->Fonts.GetFont(index) : TDzvFont::Default();
  };
  Load(std::move(record), fontOf, loader.GetFunctionCache(), loader.GetNames());
}

// Without a formula two bytes are counted, the zero 16-bit value SaveWith writes in its place.
int32_t TTXO::FormulaSize() const { return LinkFormula ? LinkFormula->ByteSize() : 2; }

const TRichString& TTXO::GetRichText(IWorkbookApi* workbook) {
  // The linked text is used only with a workbook and a one-token formula whose range is a single
  // cell; otherwise the stored Text is returned untouched.
  if (workbook == nullptr || !LinkFormula || LinkFormula->Tokens().Count() != 1) return Text;
  const TCellAddressRange range = LinkFormula->GetRange(workbook);
  if (range.IsEmpty() || range.TopLeft.Row != range.BottomRight.Row || range.TopLeft.Col != range.BottomRight.Col)
    return Text;
  const TCellAddress& cell = range.TopLeft;
  int32_t sheet = workbook->GetActiveSheet();
  // A reference without a sheet name reads from the active sheet; a named sheet whose index is
  // below 1 counts as not found.
  if (!cell.Sheet.empty()) {
    sheet = workbook->GetSheetIndex(cell.Sheet);
    if (sheet < 1) return Text;
  }
  TCellValue value;
  TDzvFormat format;
  ReadCellOnSheet(*workbook, sheet, cell.Row, cell.Col, value, &format);
  // The value is turned into text with the cell's visible format string, which is empty when that
  // format could not be read.
  plat::UString shown = TDzvNumberFormat::FormatValueToString(value, format.Format, nullptr);
  // Text itself is overwritten, keeping the earlier runs, so each call changes the stored text;
  // runs now starting past the end are dropped later by RunEntries.
  Text = TRichString::CreateWithRuns(std::move(shown), Text.GetRunCount() > 0 ? Text.GetRuns() : TRTFRunArray());
  return Text;
}

plat::UString TTXO::GetFormulaText() const {
  // An absent or empty formula gives an empty string.
  if (!LinkFormula || LinkFormula->Tokens().Count() == 0) return {};
  return dzv::GetFormulaText(LinkFormula->Tokens(), 0, 0, 0, nullptr);
}

// Without save data there is no workbook, so font indexes are written as 0 and linked cell text is
// not fetched.
void TTXO::SaveToStream(IDataStream& writer, TSaveData* saveData) {
  SaveWith(writer, saveData != nullptr ? saveData->Spreadsheet : nullptr, saveData);
}

void TTXO::SaveWith(IDataStream& writer, IWorkbookApi* workbook, TSaveData* saveData) {
  // The header writes exactly six reserved bytes.
  if (Reserved.size() != 6) DzvRaiseXlsError(XlsMsg::InternalError);
  const TRichString& text = GetRichText(workbook);
  const int32_t length = text.GetLength();
  // The length field is 16 bits, so a longer text raises an error before anything is written.
  if (length > 0xFFFF) DzvRaiseXlsError(XlsMsg::ErrStringTooLong);
  const auto entries = RunEntries(text, workbook);
  const int32_t fsize = FormulaSize();
  // The TXO body is the 16 fixed bytes plus FormulaSize bytes.
  writer.WriteRecordHeader(kTxoRecordId, static_cast<uint16_t>(16 + fsize));
  writer.WriteUInt16(static_cast<uint16_t>(Options));
  writer.WriteUInt16(static_cast<uint16_t>(Rotation));
  writer.WriteBytes(Reserved, 6);
  writer.WriteUInt16(static_cast<uint16_t>(length));
  // Eight bytes per run entry, or 0 for an empty text; 10 characters with runs at 0 and 4 give 3 ×
  // 8 = 24.
  writer.WriteUInt16(static_cast<uint16_t>(length == 0 ? 0 : 8 * entries.size()));
  // The empty-box font is registered only with a workbook; otherwise index 0 is written.
  writer.WriteUInt16(static_cast<uint16_t>(HasEmptyFont && workbook != nullptr ? workbook->AddFont(EmptyFont) : 0));
  if (LinkFormula)
    LinkFormula->WriteTo(writer, saveData);
  else
    writer.WriteUInt16(0);
  // An empty text writes no CONTINUE records at all, neither text nor runs.
  if (length == 0) return;

  const plat::UString& chars = text.GetValue();
  const bool wide = IsWide(chars);
  // Wide text halves the characters per record, 8222 narrow or 4111 wide, so 10000 narrow
  // characters take records of 8222 and 1778.
  const int32_t perRecord = wide ? kTxoTextChunk / 2 : kTxoTextChunk;
  for (int32_t start = 0; start < length; start += perRecord) {
    const int32_t n = std::min(perRecord, length - start);
    plat::TBytes body;
    body.reserve(static_cast<size_t>(1 + n * (wide ? 2 : 1)));
    // Each text record begins with its own width flag, and all records of one text share the same
    // width.
    body.push_back(wide ? 1 : 0);
    for (int32_t i = start; i < start + n; ++i) {
      // Low byte first; for narrow text the high byte, zero whenever IsWide is false, is not
      // written.
      body.push_back(static_cast<uint8_t>(chars[static_cast<size_t>(i)]));
      if (wide) body.push_back(static_cast<uint8_t>(chars[static_cast<size_t>(i)] >> 8));
    }
    writer.WriteRecordHeader(kContinueId, static_cast<uint16_t>(body.size()));
    writer.WriteBytes(body, static_cast<int32_t>(body.size()));
  }
  // A text with more runs than one record holds goes on in further records
  // of whole entries, each within the BIFF size limit.
  for (size_t start = 0; start < entries.size(); start += kTxoMaxRunEntries) {
    // 1028 entries of 8 bytes give at most 8224 bytes per record; 3000 entries go out as 1028,
    // 1028 and 944.
    const size_t n = std::min<size_t>(kTxoMaxRunEntries, entries.size() - start);
    plat::TBytes body;
    body.reserve(8 * n);
    for (size_t i = start; i < start + n; ++i) {
      const auto [position, font] = entries[i];
      // Each entry is position, font index and four zero bytes, every value as a little-endian
      // 16-bit pair.
      for (int32_t v : {position, font, 0, 0}) {
        body.push_back(static_cast<uint8_t>(v));
        body.push_back(static_cast<uint8_t>(v >> 8));
      }
    }
    writer.WriteRecordHeader(kContinueId, static_cast<uint16_t>(body.size()));
    writer.WriteBytes(body, static_cast<int32_t>(body.size()));
  }
}

// Counts the bytes SaveWith writes for the stored Text without fetching linked cell text; 20 is
// the 4-byte TXO header plus the 16 fixed bytes.
int64_t TTXO::TotalSize() const {
  const int64_t length = Text.GetLength();
  int64_t size = 20 + FormulaSize();
  if (length == 0) return size;
  const int64_t perRecord = IsWide(Text.GetValue()) ? kTxoTextChunk / 2 : kTxoTextChunk;
  // One byte per character unless the chunk size was halved for wide text.
  const int64_t bytesPerChar = perRecord == kTxoTextChunk ? 1 : 2;
  const int64_t textRecords = (length + perRecord - 1) / perRecord;
  // Each text record adds its 4-byte header and a flag byte; 10 narrow characters without a
  // formula give 22 + 5 + 10 = 37.
  size += textRecords * 5 + length * bytesPerChar;
  const int64_t entries = static_cast<int64_t>(RunEntries(Text, nullptr).size());
  const int64_t runRecords = (entries + kTxoMaxRunEntries - 1) / kTxoMaxRunEntries;
  // Each run record adds a 4-byte header; for runs at 0 and 4 in those 10 characters, 3 entries
  // add 4 + 24, for 65 in all.
  return size + runRecords * 4 + 8 * entries;
}

int64_t TTXO::TotalSizeWith(IWorkbookApi* workbook) {
  // Refreshes Text from a linked cell first, so the count matches what SaveWith would write for
  // this workbook.
  GetRichText(workbook);
  return TotalSize();
}

// Copies without registering fonts anywhere.
std::unique_ptr<TBaseClientData> TTXO::Clone(const TSheetInfo* sheetInfo) const { return CopyTo(sheetInfo, nullptr); }

// The copy's Reserved stays the constructor's six zero bytes and TrailingRecords is not carried
// over.
std::unique_ptr<TTXO> TTXO::CopyTo(const TSheetInfo* sheetInfo, IWorkbookApi* destination) const {
  auto copy = std::make_unique<TTXO>();
  copy->Options = Options;
  copy->Rotation = Rotation;
  copy->Text = Text;
  if (destination != nullptr)
    for (int32_t i = 0; i < Text.GetRunCount(); ++i) destination->AddFont(Text.GetRun(i).Font);
  copy->HasEmptyFont = HasEmptyFont;
  copy->EmptyFont = EmptyFont;
  // The formula is cloned against sheetInfo.
  if (LinkFormula) copy->LinkFormula = LinkFormula->Clone(sheetInfo);
  return copy;
}

// This and the following Arrange and update methods pass the edit to the link formula and do
// nothing for a box without one.
void TTXO::ArrangeCopyRowsAndCols(int32_t rowOffset, int32_t colOffset, const TSheetInfo& info) {
  if (LinkFormula) LinkFormula->ArrangeCopyRowsAndCols(rowOffset, colOffset, info);
}
void TTXO::ArrangeInsertRowsAndCols(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& info,
                                    int32_t colCount) {
  if (LinkFormula) LinkFormula->ArrangeInsertRange(range, rowCount, info, colCount);
}
void TTXO::ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& info, int32_t newCol) {
  if (LinkFormula) LinkFormula->ArrangeMoveRange(range, newRow, info, newCol);
}
void TTXO::ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) {
  if (LinkFormula) LinkFormula->RenameTable(oldName, newName);
}
void TTXO::ArrangeCopySheet(const TSheetInfo& info) {
  if (LinkFormula) LinkFormula->ArrangeCopySheet(info);
}
void TTXO::UpdateDeletedRanges(TCoreDeletedRanges& deleted) {
  if (LinkFormula) LinkFormula->UpdateDeletedRanges(deleted);
}

// Alignment values: the TXO's in bits 1-3 and 4-6, the workbook API's as its
// horizontal and vertical alignments.
int32_t TTXO::GetHAlignment() const {
  // Field values 2, 3, 4 and 7 map to 2, 3, 5 and 7; every other value, including the default 1,
  // reads as 1.
  switch ((Options >> 1) & 7) {
    case 2: return 2;
    case 3: return 3;
    case 4: return 5;
    case 7: return 7;
    default: return 1;
  }
}

void TTXO::SetHAlignment(int32_t value) {
  int32_t v = 1;
  switch (value) {
    case 2: v = 2; break;
    case 3: v = 3; break;
    case 5: v = 4; break;
    case 7: v = 7; break;
    default: break;
  }
  // Unmapped inputs store field 1; bits 1-3 are cleared before the new field is set, so
  // SetHAlignment(5) turns 0x0212 into 0x0218.
  Options = (Options & ~0x000E) | (v << 1);
}

int32_t TTXO::GetVAlignment() const {
  // Field values 2, 3, 4 and 7 map to 1, 2, 3 and 4; any other, including the default 1, reads as
  // 0.
  switch ((Options >> 4) & 7) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 7: return 4;
    default: return 0;
  }
}

void TTXO::SetVAlignment(int32_t value) {
  int32_t v = 1;
  switch (value) {
    case 1: v = 2; break;
    case 2: v = 3; break;
    case 3: v = 4; break;
    case 4: v = 7; break;
    default: break;
  }
  // Unmapped inputs, including 0, store field 1, which reads back as 0; SetVAlignment(4) turns
  // 0x0212 into 0x0272.
  Options = (Options & ~0x0070) | (v << 4);
}

int32_t TTXO::GetTextRotation() const {
  // Stored values 1, 2 and 3 map to 3, 1 and 2; anything else reads as 0.
  switch (Rotation) {
    case 1: return 3;
    case 2: return 1;
    case 3: return 2;
    default: return 0;
  }
}

void TTXO::SetTextRotation(int32_t value) {
  // The inverse of GetTextRotation: API value 1 stores 2, 2 stores 3 and 3 stores 1; values
  // outside 0 to 3 leave Rotation unchanged.
  static const int32_t kRot[] = {0, 2, 3, 1};
  if (value >= 0 && value <= 3) Rotation = kRot[value];
}

}  // namespace dzv
