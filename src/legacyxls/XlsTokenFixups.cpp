/*
 * Walks a BIFF8 formula token stream from Start to End once, stepping over each token by its size
 * and rewriting reference, name and array/table tokens in place. Each public entry point fills a
 * TFixJob for one kind of change and hands it, with the byte range, to a TWalker. The three kinds
 * are a row or column insertion or deletion with offsets, a sheet copy, and a shared formula made
 * into one cell's formula. Run calls Step until the position reaches End, and Step dispatches on
 * the token's base id. Reference tokens go through FixRef or FixArea, which turn the token into
 * its error form when a bound fails, and an id that no case handles raises ETokenException.
 */
#include "legacyxls/XlsTokenFixups.h"

#include <algorithm>

#include "legacyxls/XlsFormulaText.h"

namespace legacyxls {

namespace xlstokenfixups {

// Largest row and column index a reference may hold; a move past either makes the reference an
// error.
constexpr int32_t kMaxRow = 0xFFFF;
constexpr int32_t kMaxCol = 0xFF;

// The settings of one walk, read by every step. Fields left at their defaults make that kind of
// change do nothing, since counts and offsets of 0 leave every cell where it is. Info is held by
// reference, so the TSheetInfo must outlive the walk.
struct TFixJob {
  const TSheetInfo& Info;
  bool RelativeOnly = true;
  int32_t InsRowPos = 0, InsRowCount = 0, InsColPos = 0, InsColCount = 0;
  int32_t RowOffset = 0, ColOffset = 0;
  bool SheetCopy = false;
  bool Shared = false;
  int32_t CellRow = 0, CellCol = 0;
};

// Value + n at insertion point P; false for a value in the deleted block
// (n < 0, P <= value < P - n) or a result outside 0..limit.
bool BoundedMove(int32_t value, int32_t P, int32_t n, int32_t limit, bool deletionTest, int32_t& result) {
  // Example: deleting rows 5..7 is P = 5, n = -3. Value 6 lies in 5 <= 6 < 8 and fails, while
  // value 10 passes this test and moves to 7.
  if (deletionTest && n < 0 && value >= P && value < P - n) return false;
  result = value + n;
  return result >= 0 && result <= limit;
}

class TWalker {
 public:
  TWalker(std::span<uint8_t> data, size_t start, size_t end, const TFixJob& job)
      : FData(data), FPos(start), FEnd(end), FJob(job) {
    // A range past the buffer is refused before any byte is read, so later reads only need to stay
    // below FEnd.
    if (end > data.size() || start > end) RaiseInvalidRecords();
  }

  void Run() {
    while (FPos < FEnd) Step();
  }

 private:
  std::span<uint8_t> FData;
  size_t FPos;
  size_t FEnd;
  const TFixJob& FJob;

  void Pass(size_t n) {
    // Written as FEnd - FPos < n so a huge n cannot overflow the sum; a token whose size runs past
    // End raises instead of moving beyond it.
    if (FEnd - FPos < n) RaiseInvalidRecords();
    FPos += n;
  }
  // Reads are made on the span cut at FEnd, so a word that would straddle End is not taken from
  // bytes after the formula.
  uint16_t Word(size_t at) const { return GetWord(FData.first(FEnd), at); }
  void SetWordAt(size_t at, uint16_t v) { SetWord(FData, at, v); }

  // The #REF! form of the token at FPos, in place.
  void MakeRefError() {
    const uint8_t id = FData[FPos];
    switch (ptg::BaseId(id)) {
      case ptg::Ref:
      // Only the id byte changes; the token's body and size stay as they were.
      case ptg::Area: FData[FPos] = static_cast<uint8_t>(id + 6); break;
      case ptg::Ref3d:
      case ptg::Area3d: FData[FPos] = static_cast<uint8_t>(id + 2); break;
      case ptg::RefErr:
      case ptg::AreaErr:
      case ptg::RefErr3d:
      case ptg::AreaErr3d: break;
      default: throw ETokenException(id);
    }
  }

  void Step() {
    const uint8_t id = FData[FPos];
    const uint8_t base = ptg::BaseId(id);
    // Every base id from Add to MissArg is a one-byte token with no body.
    if (base >= ptg::Add && base <= ptg::MissArg) return Pass(1);
    switch (base) {
      case ptg::Str: {
        Pass(1);
        // The string's length is measured from the byte after the id, within the formula's end.
        const int64_t size = Biff8StringSize(false, FData.first(FEnd), FPos);
        return Pass(static_cast<size_t>(size));
      }
      case ptg::Err:
      case ptg::Bool: return Pass(2);
      case ptg::Int:
      case ptg::Func:
      case ptg::MemFunc: return Pass(3);
      case ptg::FuncVar: return Pass(4);
      case ptg::Num: return Pass(9);
      case ptg::Attr: {
        const uint8_t options = GetByte(FData.first(FEnd), FPos + 1);
        const uint16_t count = Word(FPos + 2);
        // With the choose option set, a table of count + 1 words follows the four bytes, so count
        // 3 gives 4 + 8 = 12 bytes; otherwise the token is 4 bytes.
        return Pass(4 + ((options & ptg::AttrChoose) ? 2 * (static_cast<size_t>(count) + 1) : 0));
      }
      // The memory tokens carry a sub-expression of ordinary tokens after
      // them; they are passed over by their own size.
      case ptg::MemArea:
      case ptg::MemErr:
      case ptg::MemNoMem: return Pass(7);
      case ptg::MemAreaN:
      case ptg::MemNoMemN: return Pass(3);
      case ptg::Exp:
      case ptg::Tbl: return ArrayOrTable();
      case ptg::Array: return Pass(8);
      // Name keeps its index word one byte in; NameX has two more bytes before it and is 7 bytes
      // long.
      case ptg::Name: return NameToken(FPos + 1, 5);
      case ptg::NameX: return NameToken(FPos + 3, 7);
      case ptg::Ref:
      case ptg::RefErr:
      case ptg::RefN:
      case ptg::AreaN:
      case ptg::Area:
      case ptg::AreaErr:
      case ptg::Ref3d:
      case ptg::RefErr3d:
      case ptg::Area3d:
      case ptg::AreaErr3d: return Reference(base);
      default: throw ETokenException(id);
    }
  }

  void NameToken(size_t indexAt, size_t size) {
    const TFormulaNames* names = FJob.Info.Names;
    const uint16_t index = Word(indexAt);
    // The last word is read only for its bound check, as in Reference, so a cut-off name token
    // fails before its index is changed.
    Word(FPos + size - 2);
    // Only a sheet copy remaps names, and only a 1-based index within the list. A name of the
    // formula's own sheet or a global one (sheet below 0) is pointed at the first name with equal
    // text on the new sheet, and stays unchanged when there is none.
    if (FJob.SheetCopy && names != nullptr && index >= 1 && index <= names->Count()) {
      const int32_t sheet = names->NameSheet(index - 1);
      if (sheet == FJob.Info.FormulaSheet || sheet < 0) {
        const plat::UString text = names->NameText(index - 1);
        for (int32_t i = 0; i < names->Count(); ++i)
          if (names->NameSheet(i) == FJob.Info.InsSheet && names->NameText(i) == text) {
            SetWordAt(indexAt, static_cast<uint16_t>(i + 1));
            break;
          }
      }
    }
    Pass(size);
  }

  void Reference(uint8_t base) {
    if (FJob.Shared && (base == ptg::RefN || base == ptg::AreaN)) {
      // Lowering the id by 8 turns a RefN or AreaN token into the plain Ref or Area token, which
      // the rest of this method then fixes like any other.
      FData[FPos] = static_cast<uint8_t>(FData[FPos] - 8);
      base = static_cast<uint8_t>(base - 8);
    }
    // Outside a shared expansion the N forms are only passed over.
    if (base == ptg::RefN) return Pass(5);
    if (base == ptg::AreaN) return Pass(9);
    const bool is3d = base >= ptg::Ref3d;
    size_t at = FPos + 1;
    int32_t sheet = FJob.Info.FormulaSheet;
    if (is3d) {
      const uint16_t ref = Word(at);
      // A 3-D token's first word is a reference index, mapped to a sheet through GetSheet when one
      // is given; otherwise the formula's own sheet is assumed.
      if (FJob.Info.GetSheet) sheet = FJob.Info.GetSheet(ref);
      // In a sheet copy, the source sheet's references to itself get a new reference index for the
      // inserted sheet.
      if (FJob.SheetCopy && sheet == FJob.Info.FormulaSheet && FJob.Info.SetSheet)
        SetWordAt(at, static_cast<uint16_t>(FJob.Info.SetSheet(static_cast<uint16_t>(FJob.Info.InsSheet))));
      at += 2;
    }
    const bool area = base == ptg::Area || base == ptg::AreaErr || base == ptg::Area3d || base == ptg::AreaErr3d;
    const size_t size = (at - FPos) + (area ? 8 : 4);
    Word(FPos + size - 2);  // the whole token lies inside the formula
    // Insertion and deletion touch only references into the changed sheet; references to other
    // sheets still take the offsets.
    const bool onSheet = sheet == FJob.Info.InsSheet;
    const bool ok = area ? FixArea(at, onSheet) : FixRef(at, onSheet);
    if (!ok) MakeRefError();
    Pass(size);
  }

  // Row word at rowAt, column word at colAt. False when the cell leaves the
  // sheet or lay in deleted rows or columns.
  bool FixRef(size_t at, bool onSheet) {
    // Example: row 9, with 2 rows inserted at 5, moves to 11; with RowOffset 3 and a relative row
    // it then becomes 14.
    int32_t row = Word(at);
    const uint16_t colWord = Word(at + 2);
    int32_t col = colWord & 0xFF;
    if (onSheet) {
      if (row >= FJob.InsRowPos && !BoundedMove(row, FJob.InsRowPos, FJob.InsRowCount, kMaxRow, true, row))
        return false;
      if (col >= FJob.InsColPos && !BoundedMove(col, FJob.InsColPos, FJob.InsColCount, kMaxCol, true, col))
        return false;
    }
    // With RelativeOnly false, absolute rows take the offset too; a result outside 0..kMaxRow
    // makes the reference an error.
    if ((colWord & kRowRelative) || !FJob.RelativeOnly)
      if (!BoundedMove(row, 0, FJob.RowOffset, kMaxRow, false, row)) return false;
    if ((colWord & kColRelative) || !FJob.RelativeOnly)
      if (!BoundedMove(col, 0, FJob.ColOffset, kMaxCol, false, col)) return false;
    if (FJob.Shared) {
      // The cell's row and column are added to the relative parts and wrapped to the field's
      // width: stored row 0xFFFF with CellRow 5 gives 4.
      if (colWord & kRowRelative) row = (row + FJob.CellRow) & 0xFFFF;
      if (colWord & kColRelative) col = (col + FJob.CellCol) & 0xFF;
    }
    SetWordAt(at, static_cast<uint16_t>(row));
    // The upper byte of the column word is written back unchanged; only the column byte is
    // replaced.
    SetWordAt(at + 2, static_cast<uint16_t>((colWord & 0xFF00) | col));
    return true;
  }

  // Deleted block P .. P + N - 1 of an area's bounds v1..v2; whole is the
  // last bound of an area that spans the sheet that way (kept).
  static bool DeleteFromArea(int32_t& v1, int32_t& v2, int32_t P, int32_t N, int32_t whole) {
    // Example: rows 2..10 with 5..7 deleted (P 5, N 3) give v2 = 10 - 3 = 7. For 2..6 the step is
    // capped at P - v2 - 1 = -2, giving 2..4, which ends just above the deleted block.
    if (v1 < P) {
      if (v2 == whole || v2 < P) return true;
      v2 += std::max(-N, P - v2 - 1);
      return true;
    }
    // An area starting at or after P and ending inside the block lies wholly in deleted cells and
    // fails. For 6..10, v1 moves by max(-3, -1) to 5 and v2 moves to 7.
    if (v2 < P + N) return false;
    v1 += std::max(-N, P - v1);
    // A last bound equal to whole stays, so an area reaching the sheet's end keeps reaching it.
    if (v2 != whole) v2 -= N;
    return true;
  }

  // Bounds at or after P shift by n, except a last bound equal to whole; a bound pushed past whole
  // fails.
  static bool InsertIntoArea(int32_t& v1, int32_t& v2, int32_t P, int32_t n, int32_t whole) {
    if (v1 >= P && !BoundedMove(v1, P, n, whole, false, v1)) return false;
    if (v2 >= P && v2 != whole && !BoundedMove(v2, P, n, whole, false, v2)) return false;
    return true;
  }

  bool FixArea(size_t at, bool onSheet) {
    int32_t r1 = Word(at), r2 = Word(at + 2);
    const uint16_t w1 = Word(at + 4), w2 = Word(at + 6);
    int32_t c1 = w1 & 0xFF, c2 = w2 & 0xFF;
    if (onSheet) {
      // A negative count deletes -count rows; zero or a positive count is an insertion.
      if (FJob.InsRowCount < 0) {
        if (!DeleteFromArea(r1, r2, FJob.InsRowPos, -FJob.InsRowCount, kMaxRow)) return false;
      } else if (!InsertIntoArea(r1, r2, FJob.InsRowPos, FJob.InsRowCount, kMaxRow)) {
        return false;
      }
      // Deleted columns follow the same rule as deleted rows.
      if (FJob.InsColCount < 0) {
        if (!DeleteFromArea(c1, c2, FJob.InsColPos, -FJob.InsColCount, kMaxCol)) return false;
      } else if (!InsertIntoArea(c1, c2, FJob.InsColPos, FJob.InsColCount, kMaxCol)) {
        return false;
      }
    }
    // As in FixRef, a bound moves only when it is relative or RelativeOnly is false; a bound left
    // alone counts as success.
    const auto offset = [&](int32_t& v, bool relative, int32_t by, int32_t limit) {
      return !(relative || !FJob.RelativeOnly) || BoundedMove(v, 0, by, limit, false, v);
    };
    if (!offset(r1, w1 & kRowRelative, FJob.RowOffset, kMaxRow) ||
        !offset(r2, w2 & kRowRelative, FJob.RowOffset, kMaxRow) ||
        !offset(c1, w1 & kColRelative, FJob.ColOffset, kMaxCol) ||
        !offset(c2, w2 & kColRelative, FJob.ColOffset, kMaxCol))
      return false;
    if (FJob.Shared) {
      if (w1 & kRowRelative) r1 = (r1 + FJob.CellRow) & 0xFFFF;
      if (w2 & kRowRelative) r2 = (r2 + FJob.CellRow) & 0xFFFF;
      if (w1 & kColRelative) c1 = (c1 + FJob.CellCol) & 0xFF;
      if (w2 & kColRelative) c2 = (c2 + FJob.CellCol) & 0xFF;
    }
    SetWordAt(at, static_cast<uint16_t>(r1));
    SetWordAt(at + 2, static_cast<uint16_t>(r2));
    SetWordAt(at + 4, static_cast<uint16_t>((w1 & 0xFF00) | c1));
    SetWordAt(at + 6, static_cast<uint16_t>((w2 & 0xFF00) | c2));
    return true;
  }

  // PtgExp and PtgTbl name the cell of their array or table formula; they
  // have no #REF! form.
  void ArrayOrTable() {
    const uint8_t id = FData[FPos];
    int32_t row = Word(FPos + 1), col = Word(FPos + 3);
    // The array or table cell moves only for an insertion on the formula's own sheet. A sheet copy
    // leaves it, and in a shared expansion only the cell at (0, 0) moves it.
    const bool applies = FJob.Info.FormulaSheet == FJob.Info.InsSheet && !FJob.SheetCopy &&
                         (!FJob.Shared || (FJob.CellRow == 0 && FJob.CellCol == 0));
    if (applies) {
      if (row >= FJob.InsRowPos && !BoundedMove(row, FJob.InsRowPos, FJob.InsRowCount, kMaxRow, true, row))
        throw ETokenException(id);
      if (!BoundedMove(row, 0, FJob.RowOffset, kMaxRow, false, row)) throw ETokenException(id);
      if (col >= FJob.InsColPos && !BoundedMove(col, FJob.InsColPos, FJob.InsColCount, kMaxCol, true, col))
        throw ETokenException(id);
      if (!BoundedMove(col, 0, FJob.ColOffset, kMaxCol, false, col)) throw ETokenException(id);
      SetWordAt(FPos + 1, static_cast<uint16_t>(row));
      SetWordAt(FPos + 3, static_cast<uint16_t>(col));
    }
    // The id byte plus the row and column words.
    Pass(5);
  }
};

}  // namespace xlstokenfixups

ETokenException::ETokenException(uint8_t aToken)
    : EExcelException(plat::Format(msg::ErrBadToken, {static_cast<int32_t>(aToken)})), Token(aToken) {}

void FixTokensInsert(std::span<uint8_t> Data, size_t Start, size_t End, bool RelativeOnly,
                     const TSheetInfo& SheetInfo, int32_t InsRowPos, int32_t InsRowCount, int32_t InsColPos,
                     int32_t InsColCount, int32_t RowOffset, int32_t ColOffset) {
  // Counts, positions and offsets come straight from the caller; SheetCopy and Shared stay false.
  xlstokenfixups::TFixJob job{SheetInfo};
  job.RelativeOnly = RelativeOnly;
  job.InsRowPos = InsRowPos;
  job.InsRowCount = InsRowCount;
  job.InsColPos = InsColPos;
  job.InsColCount = InsColCount;
  job.RowOffset = RowOffset;
  job.ColOffset = ColOffset;
  xlstokenfixups::TWalker(Data, Start, End, job).Run();
}

void FixTokensSheetCopy(std::span<uint8_t> Data, size_t Start, size_t End, const TSheetInfo& SheetInfo) {
  xlstokenfixups::TFixJob job{SheetInfo};
  job.SheetCopy = true;
  // Counts and offsets stay 0, so rows and columns keep their values and only sheet and name
  // indices change.
  xlstokenfixups::TWalker(Data, Start, End, job).Run();
}

void FixTokensShared(std::span<uint8_t> Data, size_t Start, size_t End, int32_t Col, int32_t Row) {
  // With SheetCopy false, name indices and 3-D sheet words are never rewritten; only row and
  // column parts change.
  const TSheetInfo none;
  xlstokenfixups::TFixJob job{none};
  job.Shared = true;
  job.CellRow = Row;
  job.CellCol = Col;
  xlstokenfixups::TWalker(Data, Start, End, job).Run();
}

}  // namespace legacyxls
