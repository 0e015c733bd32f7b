/*
 * Rewrites the references in a parsed formula when cells, rows, columns or sheets are inserted,
 * deleted, copied or moved. Run walks the tokens once and dispatches by base id to Arrange methods
 * that TInsertTokens and TMoveTokens implement. The shared helpers Position, Shift and AddToBounds
 * turn a token coordinate into a sheet position, apply a shift, and record in Bounds what the
 * formula reaches. Relative parts of N tokens are offsets from FormulaRow/FormulaCol, so they
 * change only when the formula and its target move differently; other coordinates move only with
 * their target. Array and table master cells, extern sheets, names and table names are remapped
 * too.
 */
#include "engine/formulas/TokenAdjust.h"

#include <algorithm>

#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/DataTableTokens.h"
#include "engine/formulas/FormulaBounds.h"
#include "engine/formulas/FunctionToken.h"
#include "engine/formulas/NameTokens.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/StructRefToken.h"

namespace dzv {

const TSheetInfo& EmptySheetInfo() {
  // Built once on first use; -1 in every sheet field means no sheet.
  static const TSheetInfo empty = [] {
    TSheetInfo info;
    info.InsSheet = info.SourceSheet = info.DestSheet = -1;
    return info;
  }();
  return empty;
}

namespace {

int32_t MaxFor(bool isRow) { return isRow ? DzvConsts::MaxRow() : DzvConsts::MaxColumn(); }

// Inclusive on all four sides.
bool Contains(const TXlsCellRange& range, int64_t row, int64_t col) {
  return row >= range.Top && row <= range.Bottom && col >= range.Left && col <= range.Right;
}

// An array or table formula cannot be changed in part.
[[noreturn]] void RaiseMasterChanged() { DzvRaiseXlsError(71); }

// A master cell pushed outside the sheet raises error 71.
void CheckMaster(int64_t row, int64_t col) {
  if (row < 0 || row > DzvConsts::MaxRow() || col < 0 || col > DzvConsts::MaxColumn()) RaiseMasterChanged();
}

// The rows (or columns) of an area.
struct TAreaSpan {
  // References into the token's own fields, so Shift and MoveBy applied through a span change the
  // token itself.
  int32_t& First;
  int32_t& Last;
  bool FirstAbsolute;
  bool LastAbsolute;
};

TAreaSpan SpanOf(TAreaToken& token, bool isRow) {
  return isRow ? TAreaSpan{token.FirstRow, token.LastRow, token.FirstRowAbsolute, token.LastRowAbsolute}
               : TAreaSpan{token.FirstCol, token.LastCol, token.FirstColAbsolute, token.LastColAbsolute};
}

}  // namespace

void TInsertOrMovetokens::Run(TParsedTokenList& tokens, bool onChangedSheet) {
  // Stored for Shift, which ignores formula movement unless the formula lies on the changed sheet.
  FormulaOnChangedSheet = onChangedSheet;
  tokens.ResetForward();
  while (!tokens.AtEnd()) {
    TBaseParsedToken* token = tokens.NextToken();
    switch (token->GetBaseId()) {
      case 0x01:
        if (auto* exp = dynamic_cast<TExp_Token*>(token)) ArrangeExp(*exp, onChangedSheet);
        break;
      case 0x02:
        if (auto* table = dynamic_cast<TTableToken*>(token)) ArrangeTable(*table, onChangedSheet);
        break;
      case 0x21:
      case 0x22:
        if (auto* f = dynamic_cast<TBaseFunctionToken*>(token);
            f && f->GetFunctionData() && f->GetFunctionData()->Future)
          ArrangeFutureFunction(f->GetFunctionData()->GetXlfnFunctionName());
        break;
      case 0x23:
        if (auto* name = dynamic_cast<TNameToken*>(token)) ArrangeName(*name);
        break;
      case 0x39:
        if (auto* name = dynamic_cast<TNameXToken*>(token)) ArrangeNameX(*name);
        break;
      // Base id -1 is a structured reference.
      case -1:
        if (auto* structRef = dynamic_cast<TStructRefToken*>(token)) ArrangeStructRef(*structRef);
        break;
      case 0x24:
      case 0x2A:
      case 0x2C:
        if (auto* ref = dynamic_cast<TRefToken*>(token)) ArrangeRef(*ref, onChangedSheet);
        break;
      case 0x25:
      case 0x2B:
      case 0x2D:
        if (auto* area = dynamic_cast<TAreaToken*>(token)) ArrangeArea(*area, onChangedSheet);
        break;
      case 0x3A:
      case 0x3C:
        // A 3-D reference counts as on the changed sheet only when ArrangeExternSheet reports that
        // it points at exactly the insertion sheet.
        if (auto* ref = dynamic_cast<TRefToken*>(token)) ArrangeRef(*ref, ArrangeExternSheet(*token));
        break;
      case 0x3B:
      case 0x3D:
        if (auto* area = dynamic_cast<TAreaToken*>(token)) ArrangeArea(*area, ArrangeExternSheet(*token));
        break;
      case 0x26:
        // The list itself is passed so the current token can be deleted.
        ArrangeMemArea(tokens);
        break;
      default:
        break;
    }
  }
}

void TInsertOrMovetokens::ArrangeFutureFunction(const plat::UString&) {}

// Memory areas only cache what the expression after them computes; the
// positions they hold would be stale.
void TInsertOrMovetokens::ArrangeMemArea(TParsedTokenList& tokens) {
  tokens.DeleteCurrentToken();
  tokens.StepBack();
}

bool TInsertOrMovetokens::IsNRelative(const TBaseRefToken& token, bool absolute) const {
  // Only the relative parts of N tokens are offsets; their absolute parts and all other tokens
  // hold sheet positions.
  return token.IsNToken() && !absolute;
}

int64_t TInsertOrMovetokens::Position(const TBaseRefToken& token, int32_t value, bool absolute, bool isRow) const {
  if (!IsNRelative(token, absolute)) return value;
  const int32_t cell = isRow ? FormulaRow : FormulaCol;
  // With no known formula cell an offset cannot be placed, so the raw value is returned.
  if (cell < 0) return value;
  // Example: formula row 20 with offset -5 gives position 15, wrapped to the sheet's size.
  return isRow ? WrapRow(int64_t(cell) + value, FormatKindCurrent) : WrapCol(int64_t(cell) + value, FormatKindCurrent);
}

void TInsertOrMovetokens::Shift(TBaseRefToken& token, int32_t& value, bool absolute, bool isRow, bool formulaMoves,
                                bool refMoves, int32_t shift, int32_t bandStart) {
  if (shift == 0 || token.IsRefError()) return;
  // Formula movement counts only when the formula sits on the changed sheet.
  formulaMoves = formulaMoves && FormulaOnChangedSheet;
  const int32_t maximum = MaxFor(isRow);
  if (IsNRelative(token, absolute)) {
    // The offset changes only when one end of it moves without the other.
    if ((isRow ? FormulaRow : FormulaCol) < 0 || formulaMoves == refMoves) return;
    const int64_t position = Position(token, value, absolute, isRow);
    // A shift of -3 at bandStart 10 deletes rows 10..12, so an offset whose target falls in that
    // band becomes a reference error.
    if (bandStart >= 0 && shift < 0 && position >= bandStart && position < int64_t(bandStart) - shift) {
      token.MakeRefError();
      return;
    }
    // The offset grows as the target moves and shrinks as the formula moves. Example: with the
    // formula at row 20 shifted by 2 and a fixed target at row 5, the offset goes from -15 to -17.
    value = WrapSigned(int64_t(value) + (formulaMoves ? -shift : shift), maximum);
    return;
  }
  // Stored positions move only when their target moves; bandStart is passed so MoveBy can treat
  // the deleted band.
  if (refMoves) token.MoveBy(value, bandStart, bandStart >= 0, maximum, shift);
}

void TInsertOrMovetokens::AddAreaToBounds(const TAreaToken& token) {
  AddToBounds(token, token.FirstRow, token.FirstRowAbsolute, true);
  AddToBounds(token, token.LastRow, token.LastRowAbsolute, true);
  AddToBounds(token, token.FirstCol, token.FirstColAbsolute, false);
  AddToBounds(token, token.LastCol, token.LastColAbsolute, false);
}

void TInsertOrMovetokens::AddToBounds(const TBaseRefToken& token, int32_t value, bool absolute, bool isRow) {
  if (!Bounds || token.IsRefError()) return;
  // Offsets that cannot be placed add nothing to the bounds.
  if (IsNRelative(token, absolute) && (isRow ? FormulaRow : FormulaCol) < 0) return;
  const auto position = static_cast<int32_t>(Position(token, value, absolute, isRow));
  if (isRow)
    Bounds->AddRow(position);
  else
    Bounds->AddCol(position);
}

// ---------------------------------------------------------------------------
// Insertion, deletion and copies

bool TInsertTokens::ArrangeExternSheet(TBaseParsedToken& token) {
  IAdjustReferences* source = SheetInfo.SourceReferences;
  IAdjustReferences* dest = SheetInfo.DestReferences;
  // Without source references nothing is remapped, and false means not on the changed sheet.
  if (!source) return false;
  const int32_t externSheet = token.GetExternSheet();
  int32_t first = -1, last = -1;
  if (SheetInfo.SameWorkbook() || !dest) {
    if (!source->GetLocalSheets(externSheet, first, last)) return false;
    // When copying a sheet, a reference to just the source sheet is repointed to the new sheet
    // InsSheet.
    if (SheetCopyMode && first == last && first == SheetInfo.SourceSheet) {
      token.SetExternSheet(source->FindOrAddLocalSheet(SheetInfo.InsSheet));
      first = last = SheetInfo.InsSheet;
    }
    if (Bounds) Bounds->AddSheets(first, last);
    // True only when the reference covers exactly the insertion sheet.
    return first == last && first == SheetInfo.InsSheet;
  }
  // Across workbooks the entry is translated; if that fails, the destination's invalid sheet entry
  // is used.
  int32_t translated = dest->TranslateFrom(*source, externSheet);
  if (translated < 0) translated = dest->InvalidSheetEntry();
  token.SetExternSheet(translated);
  if (!dest->GetLocalSheets(translated, first, last)) return false;
  if (Bounds) Bounds->AddSheets(first, last);
  return first == last && first == SheetInfo.InsSheet;
}

void TInsertTokens::ArrangeName(TNameToken& token) {
  IAdjustNames* source = SheetInfo.SourceNames;
  IAdjustNames* dest = SheetInfo.DestNames;
  if (!source || !dest || !SheetInfo.SourceReferences) return;
  // NameIndex is 1-based; an out-of-range index is left alone.
  const int32_t index = token.NameIndex - 1;
  if (index < 0 || index >= source->Count()) return;
  const plat::UString text = source->GetName(index);
  const int32_t scope = source->GetScope(index);
  if (source == dest) {
    // Within one name list only a sheet copy changes names, and only names scoped to the source
    // sheet or global (-1). The token is repointed to the same name in the new sheet's scope when
    // that exists.
    if (!SheetCopyMode || (scope != SheetInfo.SourceSheet && scope != -1)) return;
    const int32_t found = dest->Find(text, SheetInfo.InsSheet);
    if (found >= 0) token.NameIndex = found + 1;
    return;
  }
  // Into another list, a name scoped to the destination sheet is preferred.
  int32_t found = dest->Find(text, SheetInfo.DestSheet);
  if (found < 0) {
    const TParsedTokenList* formula = source->GetFormula(index);
    // The name is placed globally only when it is global in the source and is a function name or
    // has no or an empty formula. Otherwise it goes to the destination sheet's scope, copied with
    // the copy offsets if still missing.
    const bool global = scope == -1 && (source->IsFunctionName(index) || !formula || formula->IsEmpty());
    const int32_t destScope = global ? -1 : SheetInfo.DestSheet;
    found = dest->Find(text, destScope);
    if (found < 0) found = dest->AddCopy(*source, index, destScope, CopyRowOffset, CopyColOffset);
  }
  token.NameIndex = found + 1;
}

void TInsertTokens::ArrangeNameX(TNameXToken& token) {
  IAdjustReferences* source = SheetInfo.SourceReferences;
  IAdjustReferences* dest = SheetInfo.DestReferences;
  if (!source) return;
  // A NameX on a local sheet is treated as a plain name plus its extern sheet.
  if (source->IsLocalSheet(token.ExternSheet)) {
    ArrangeName(token);
    ArrangeExternSheet(token);
    return;
  }
  // External names change only across workbooks. An untranslatable one gets the invalid sheet
  // entry while its name index stays.
  if (!dest || SheetInfo.SameWorkbook()) return;
  int32_t externSheet = -1, nameIndex = -1;
  if (dest->TranslateNameFrom(*source, token.ExternSheet, token.NameIndex - 1, externSheet, nameIndex)) {
    token.ExternSheet = externSheet;
    token.NameIndex = nameIndex + 1;
  } else {
    token.ExternSheet = dest->InvalidSheetEntry();
  }
}

void TInsertTokens::ArrangeStructRef(TStructRefToken& token) {
  IAdjustTables* tables = SheetInfo.DestTables;
  if (!tables || token.TableName.empty()) return;
  plat::UString name;
  // On the same sheet of the same workbook outside a sheet copy, a lookup happens only for an
  // insertion on the destination sheet with a positive offset in at least one direction. It then
  // asks for a table copied to the block shifted by those offsets.
  if (!SheetCopyMode && SheetInfo.SourceSheet == SheetInfo.DestSheet && SheetInfo.SameWorkbook()) {
    if (SheetInfo.InsSheet != SheetInfo.DestSheet || (CopyRowOffset <= 0 && CopyColOffset <= 0)) return;
    TXlsCellRange moved = CellRange;
    moved.Top += CopyRowOffset;
    moved.Bottom += CopyRowOffset;
    moved.Left += CopyColOffset;
    moved.Right += CopyColOffset;
    name = tables->FindCopiedTable(token.TableName, &moved);
  } else {
    name = tables->FindCopiedTable(token.TableName, nullptr);
  }
  // An empty answer keeps the table name.
  if (!name.empty()) token.TableName = name;
}

void TInsertTokens::ArrangeFutureFunction(const plat::UString& xlfnName) {
  // The destination workbook must know the future function's name.
  if (SheetInfo.DestNames) SheetInfo.DestNames->EnsureFunctionName(xlfnName);
}

void TInsertTokens::ArrangeRef(TRefToken& token, bool onChangedSheet) {
  if (token.IsRefError()) return;
  const TXlsCellRange& r = CellRange;
  if (onChangedSheet) {
    const int64_t row = Position(token, token.Row, token.RowAbsolute, true);
    const int64_t col = Position(token, token.Col, token.ColAbsolute, false);
    // The row shift applies when the target is at or below the block's top and within its columns.
    Shift(token, token.Row, token.RowAbsolute, true, FormulaMoves(true),
          row >= r.Top && col >= r.Left && col <= r.Right, RowShift(), r.Top);
    // The column test uses the row after the row shift, so a reference shifted out of the block's
    // rows does not also shift sideways.
    const int64_t newRow = Position(token, token.Row, token.RowAbsolute, true);
    Shift(token, token.Col, token.ColAbsolute, false, FormulaMoves(false),
          col >= r.Left && newRow >= r.Top && newRow <= r.Bottom, ColShift(), r.Left);
  }
  CopyCorner(token, token.Row, token.RowAbsolute, token.Col, token.ColAbsolute);
  AddToBounds(token, token.Row, token.RowAbsolute, true);
  AddToBounds(token, token.Col, token.ColAbsolute, false);
  // Base ids below 0x3A are sheet-local, so they reach the destination sheet.
  if (Bounds && token.GetBaseId() < 0x3A && !token.IsRefError()) Bounds->AddSheet(SheetInfo.DestSheet);
}

void TInsertTokens::ArrangeArea(TAreaToken& token, bool onChangedSheet) {
  if (token.IsRefError()) return;
  const TXlsCellRange& r = CellRange;
  for (const bool isRow : {true, false}) {
    if (!onChangedSheet || token.IsRefError()) break;
    const int32_t mult = isRow ? RowMult : ColMult;
    // A zero multiplier leaves this dimension alone; a negative one means deletion.
    if (mult == 0) continue;
    // The other dimension must lie wholly within the block.
    const TAreaSpan other = SpanOf(token, !isRow);
    const int64_t o1 = Position(token, other.First, other.FirstAbsolute, !isRow);
    const int64_t o2 = Position(token, other.Last, other.LastAbsolute, !isRow);
    const int32_t lo = isRow ? r.Left : r.Top, hi = isRow ? r.Right : r.Bottom;
    // Example: rows inserted under columns C..F move area C1:D10 but not A1:D10, which reaches
    // outside those columns.
    if (o1 < lo || o1 > hi || o2 < lo || o2 > hi) continue;
    if (mult < 0) {
      ArrangeDeleted(token, isRow);
      continue;
    }
    const int32_t top = isRow ? r.Top : r.Left;
    const int32_t shift = isRow ? RowShift() : ColShift();
    const TAreaSpan span = SpanOf(token, isRow);
    const int64_t p1 = Position(token, span.First, span.FirstAbsolute, isRow);
    const int64_t p2 = Position(token, span.Last, span.LastAbsolute, isRow);
    // Each end moves only if it is at or past the top. With a shift of 2 at top 10, rows 5..12
    // become 5..14.
    Shift(token, span.First, span.FirstAbsolute, isRow, FormulaMoves(isRow), p1 >= top, shift, top);
    // A whole row or column keeps reaching the end of the sheet.
    if (p2 != MaxFor(isRow))
      Shift(token, span.Last, span.LastAbsolute, isRow, FormulaMoves(isRow), p2 >= top, shift, top);
  }
  CopyCorner(token, token.FirstRow, token.FirstRowAbsolute, token.FirstCol, token.FirstColAbsolute);
  CopyCorner(token, token.LastRow, token.LastRowAbsolute, token.LastCol, token.LastColAbsolute);
  AddAreaToBounds(token);
  if (Bounds && token.GetBaseId() < 0x3A && !token.IsRefError()) Bounds->AddSheet(SheetInfo.DestSheet);
}

// Rows (columns) of an area when rows (columns) are deleted: it shrinks by
// the deleted part, and only an area wholly deleted becomes an error.
void TInsertTokens::ArrangeDeleted(TAreaToken& token, bool isRow) {
  const int32_t top = isRow ? CellRange.Top : CellRange.Left;
  const int32_t shift = isRow ? RowShift() : ColShift();
  const int32_t count = -shift;
  const int32_t maximum = MaxFor(isRow);
  const TAreaSpan span = SpanOf(token, isRow);
  const int64_t p1 = Position(token, span.First, span.FirstAbsolute, isRow);
  const int64_t p2 = Position(token, span.Last, span.LastAbsolute, isRow);
  int64_t n1 = p1, n2 = p2;
  // Example with rows 10..12 deleted (top 10, count 3): area 5..11 keeps its first row and its
  // last becomes 11 - min(3, 2) = 9; area 5..20 becomes 5..17.
  if (p1 < top) {
    if (p2 != maximum && p2 >= top) n2 = p2 - std::min<int64_t>(count, p2 - top + 1);
  } else {
    // Starting in or after the band: 10..12 lies wholly in it and becomes an error, while 11..20
    // becomes max(10, 8)..17, that is 10..17.
    if (p2 < int64_t(top) + count) {
      token.MakeRefError();
      return;
    }
    n1 = std::max<int64_t>(top, p1 - count);
    if (p2 != maximum) n2 = p2 - count;
  }
  const bool formulaMoves = FormulaOnChangedSheet && FormulaMoves(isRow);
  const auto set = [&](int32_t& value, bool absolute, int64_t oldPosition, int64_t newPosition) {
    if (IsNRelative(token, absolute)) {
      // An offset follows its target and the formula's own cell.
      if ((isRow ? FormulaRow : FormulaCol) < 0) return;
      // The offset changes by the target's move minus the formula's own shift.
      value = WrapSigned(int64_t(value) + (newPosition - oldPosition) - (formulaMoves ? shift : 0), maximum);
      return;
    }
    if (newPosition != oldPosition)
      token.MoveBy(value, -1, false, maximum, static_cast<int32_t>(newPosition - oldPosition));
  };
  set(span.First, span.FirstAbsolute, p1, n1);
  set(span.Last, span.LastAbsolute, p2, n2);
}

bool TInsertTokens::FormulaMoves(bool isRow) const {
  const TXlsCellRange& r = CellRange;
  // Row changes move the formula when it is at or below the top and within the block's columns.
  // Column changes move it when it is at or right of the left edge and within the block's rows.
  return isRow ? FormulaRow >= r.Top && FormulaCol >= r.Left && FormulaCol <= r.Right
               : FormulaCol >= r.Left && r.HasRow(FormulaRow);
}

void TInsertTokens::CopyCorner(TBaseRefToken& token, int32_t& row, bool rowAbsolute, int32_t& col, bool colAbsolute) {
  if (token.IsRefError() || (CopyRowOffset == 0 && CopyColOffset == 0)) return;
  // inside holds only when SemiAbsolute is set and this corner lies in CellRange.
  const bool inside = SheetInfo.SemiAbsolute && Contains(CellRange, Position(token, row, rowAbsolute, true),
                                                         Position(token, col, colAbsolute, false));
  const auto takes = [&](bool absolute) {
    // Offsets never move on a copy. With KeepAbsolute, an absolute part moves only when the corner
    // is inside.
    return !IsNRelative(token, absolute) && !(absolute && KeepAbsolute && !inside);
  };
  if (CopyRowOffset != 0 && takes(rowAbsolute)) token.MoveBy(row, -1, false, DzvConsts::MaxRow(), CopyRowOffset);
  // If the row move produced an error, the column is left alone.
  if (token.IsRefError()) return;
  if (CopyColOffset != 0 && takes(colAbsolute)) token.MoveBy(col, -1, false, DzvConsts::MaxColumn(), CopyColOffset);
}

void TInsertTokens::ArrangeMaster(int32_t& row, int32_t& col, bool onChangedSheet) {
  // Formulas with a master reference make the bounds unbounded.
  if (Bounds) Bounds->Unbounded = true;
  if (!onChangedSheet || SheetCopyMode) return;
  const TXlsCellRange& r = CellRange;
  int64_t newRow = row, newCol = col;
  const int32_t rowShift = RowShift(), colShift = ColShift();
  if (newRow >= r.Top && newCol >= r.Left && newCol <= r.Right) {
    // Deleting rows that include the master row raises error 71, as the array or table would lose
    // its master.
    if (rowShift < 0 && newRow < int64_t(r.Top) - rowShift) RaiseMasterChanged();
    newRow += rowShift;
  }
  newRow += CopyRowOffset;
  CheckMaster(newRow, newCol);
  // The column step tests the already shifted row, as ArrangeRef does.
  if (newCol >= r.Left && newRow >= r.Top && newRow <= r.Bottom) {
    if (colShift < 0 && newCol < int64_t(r.Left) - colShift) RaiseMasterChanged();
    newCol += colShift;
  }
  newCol += CopyColOffset;
  CheckMaster(newRow, newCol);
  row = static_cast<int32_t>(newRow);
  col = static_cast<int32_t>(newCol);
}

void TInsertTokens::ArrangeTable(TTableCellToken& token, bool onChangedSheet) {
  ArrangeMaster(token.Row, token.Col, onChangedSheet);
}

void TInsertTokens::ArrangeExp(TExp_Token& token, bool onChangedSheet) {
  ArrangeMaster(token.Row, token.Col, onChangedSheet);
}

// ---------------------------------------------------------------------------
// Moving a block

TXlsCellRange TMoveTokens::Dest() const {
  // The destination block has the source block's size, with its top-left corner at NewRow/NewCol.
  return TXlsCellRange::Create(NewRow, NewCol, NewRow + CellRange.Bottom - CellRange.Top,
                               NewCol + CellRange.Right - CellRange.Left);
}

bool TMoveTokens::ArrangeExternSheet(TBaseParsedToken& token) {
  if (!SheetInfo.SourceReferences) return false;
  int32_t first = -1, last = -1;
  if (!SheetInfo.SourceReferences->GetLocalSheets(token.GetExternSheet(), first, last)) return false;
  if (Bounds) Bounds->AddSheets(first, last);
  // A move does not remap extern sheets. It only reports whether the reference points solely at
  // InsSheet.
  return first == last && first == SheetInfo.InsSheet;
}

void TMoveTokens::MoveCoords(TBaseRefToken& token, int32_t* values[], const bool absolute[], const bool isRow[],
                             int32_t count, bool refInside) {
  // When formula and reference both lie inside the block they move together, so N offsets stay.
  const bool formulaInside = Contains(CellRange, FormulaRow, FormulaCol);
  for (int32_t i = 0; i < count; ++i)
    Shift(token, *values[i], absolute[i], isRow[i], formulaInside, refInside,
          isRow[i] ? NewRow - CellRange.Top : NewCol - CellRange.Left, -1);
}

void TMoveTokens::ArrangeRef(TRefToken& token, bool onChangedSheet) {
  if (onChangedSheet && !token.IsRefError()) {
    const int64_t row = Position(token, token.Row, token.RowAbsolute, true);
    const int64_t col = Position(token, token.Col, token.ColAbsolute, false);
    const bool inside = Contains(CellRange, row, col);
    // A target outside the block but inside the destination is overwritten, so it becomes an
    // error.
    if (!inside && Contains(Dest(), row, col)) {
      token.MakeRefError();
    } else {
      int32_t* values[] = {&token.Row, &token.Col};
      const bool absolute[] = {token.RowAbsolute, token.ColAbsolute};
      const bool isRow[] = {true, false};
      MoveCoords(token, values, absolute, isRow, 2, inside);
    }
  }
  AddToBounds(token, token.Row, token.RowAbsolute, true);
  AddToBounds(token, token.Col, token.ColAbsolute, false);
}

void TMoveTokens::ArrangeArea(TAreaToken& token, bool onChangedSheet) {
  if (onChangedSheet && !token.IsRefError()) {
    const int64_t r1 = Position(token, token.FirstRow, token.FirstRowAbsolute, true);
    const int64_t c1 = Position(token, token.FirstCol, token.FirstColAbsolute, false);
    const int64_t r2 = Position(token, token.LastRow, token.LastRowAbsolute, true);
    const int64_t c2 = Position(token, token.LastCol, token.LastColAbsolute, false);
    // An area moves only when both corners are inside the block. Otherwise refInside is false, its
    // stored positions stay, and only offsets change, when the formula itself moves.
    const bool inside = Contains(CellRange, r1, c1) && Contains(CellRange, r2, c2);
    const TXlsCellRange dest = Dest();
    // An area lying wholly in the destination, but not moving with the block, is overwritten.
    if (!inside && Contains(dest, r1, c1) && Contains(dest, r2, c2)) {
      token.MakeRefError();
    } else {
      int32_t* values[] = {&token.FirstRow, &token.FirstCol, &token.LastRow, &token.LastCol};
      const bool absolute[] = {token.FirstRowAbsolute, token.FirstColAbsolute, token.LastRowAbsolute,
                               token.LastColAbsolute};
      const bool isRow[] = {true, false, true, false};
      MoveCoords(token, values, absolute, isRow, 4, inside);
    }
  }
  AddAreaToBounds(token);
}

void TMoveTokens::ArrangeMaster(int32_t& row, int32_t& col, bool onChangedSheet) {
  if (Bounds) Bounds->Unbounded = true;
  if (!onChangedSheet) return;
  // Example: a block starting at row 3 moved to NewRow 10 takes a master at row 5 to row 12.
  if (Contains(CellRange, row, col)) {
    const int64_t newRow = int64_t(row) + NewRow - CellRange.Top, newCol = int64_t(col) + NewCol - CellRange.Left;
    CheckMaster(newRow, newCol);
    row = static_cast<int32_t>(newRow);
    col = static_cast<int32_t>(newCol);
  } else if (Contains(Dest(), row, col)) {
    // The block would overwrite part of an array or table it is not part of.
    DzvRaiseCoreError(0);
  }
}

void TMoveTokens::ArrangeTable(TTableCellToken& token, bool onChangedSheet) {
  ArrangeMaster(token.Row, token.Col, onChangedSheet);
}

void TMoveTokens::ArrangeExp(TExp_Token& token, bool onChangedSheet) {
  ArrangeMaster(token.Row, token.Col, onChangedSheet);
}

}  // namespace dzv
