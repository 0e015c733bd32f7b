/*
 * Turns a parsed token list, held in postfix order, back into formula text by replaying it on a
 * text stack. Operands push their text, operators and functions pop their arguments and push the
 * joined result, and the last item is the formula. One TTextWriter per list carries the owning
 * cell for relative references, the A1 or R1C1 choice, the xlsx switch, and the optional globals
 * and cell list. Without globals, names and 3-D references print placeholders; without a cell
 * list, master formulas and tables do. The three free functions layer defaults over the writer.
 */
#include "engine/formulas/TokensToText.h"

#include <cmath>
#include <vector>

#include "engine/core/CellAddress.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/NumberText.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/ArrayDataToken.h"
#include "engine/formulas/DataTableTokens.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/FormulaRecordModel.h"
#include "engine/formulas/FormulaStack.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/FunctionToken.h"
#include "engine/formulas/NameTokens.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/StructRefToken.h"

namespace dzv {
namespace {

using plat::UString;

const UString& SyntaxText(int32_t index) { return FormulaTokenText(index); }

// Master formulas that point at master formulas stop here.
constexpr int32_t kMaxMasterDepth = 8;

UString NumberText(double value) { return DoubleToStrCulture(0, value); }

// Wraps text in double quotes and doubles each quote inside: a"b becomes "a""b".
UString QuotedText(const UString& text) {
  UString result = u"\"";
  for (char16_t c : text) {
    result += c;
    if (c == u'"') result += c;
  }
  return result + u"\"";
}

// Gives the text of one array constant element. Dates print as their number and Empty prints
// nothing; any other kind raises xls message 10 with the kind's name.
UString ValueText(const TSingleFormulaValue& v) {
  switch (v.Kind) {
    case TFormulaValueKind::Number:
    case TFormulaValueKind::DateTime:
      return NumberText(v.Number);
    case TFormulaValueKind::Boolean:
      return SyntaxText(v.GetAsBoolean() ? 1 : 2);
    case TFormulaValueKind::Error:
      return FormulaErrorText(v.GetAsError());
    case TFormulaValueKind::StringValue:
      return QuotedText(v.GetAsString());
    case TFormulaValueKind::Empty:
      return UString();
    default:
      DzvRaiseXlsError(10, {TVarRec(FormulaValueKindName(v.Kind))});
  }
}

// Replays one token list on its own stack. The fields are fixed at construction and only the stack
// changes, so each list gets its own writer; a nested master formula gets a new writer one level
// deeper.
class TTextWriter {
 public:
  // R1C1 is used only when style 1 is asked, a cell list is given and xlsx is off, so xlsx text is
  // always A1.
  TTextWriter(int32_t cellRow, int32_t cellCol, int32_t referenceStyle, bool workbookPrefix, bool allowEmptyPrefix,
              bool xlsx, int32_t stringLimit, IFormulaGlobals* globals, IFormulaCellList* cells, int32_t depth)
      : row_(cellRow), col_(cellCol), r1c1_(referenceStyle == 1 && cells && !xlsx), workbookPrefix_(workbookPrefix),
        allowEmptyPrefix_(allowEmptyPrefix), xlsx_(xlsx), stringLimit_(stringLimit), globals_(globals), cells_(cells),
        depth_(depth) {}

  // The text of the tokens; false when they leave nothing on the stack.
  bool Write(const TParsedTokenList& tokens, UString& text) {
    // Every token is fed in order. Only one item is popped at the end, whatever count is left.
    for (int32_t i = 0; i < tokens.Count(); ++i) WriteToken(*tokens.GetToken(i));
    if (stack_.Count() == 0) return false;
    stack_.Pop(text);
    return true;
  }

 private:
  // The stack's FmSpaces text goes before the operand.
  void PushOperand(const UString& text) { stack_.Push(stack_.FmSpaces + text); }
  UString Pop() {
    UString text;
    stack_.Pop(text);
    return text;
  }
  // Null without globals; callers then print placeholders.
  IFormulaReferences* References() { return globals_ ? &globals_->References() : nullptr; }

  void WriteToken(const TBaseParsedToken& token) {
    const int32_t id = token.GetBaseId();
    // Negative ids are taken as structured references, and the static cast relies on that.
    if (id < 0) return WriteStructRef(static_cast<const TStructRefToken&>(token));
    // Unsupported tokens raise xls message 10 with their full id before the switch.
    if (dynamic_cast<const TUnsupportedToken*>(&token)) DzvRaiseXlsError(10, {TVarRec(token.GetId())});
    switch (id) {
      case 0x01: return WriteMaster(static_cast<const TExp_Token&>(token));
      case 0x02: return WriteTable(token);
      case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C:
      case 0x0D: case 0x0E: case 0x0F: case 0x10: case 0x11: {
        // Maps ids 0x03 to 0x11 in order to syntax text indexes. The right operand is popped first
        // because it was pushed last.
        static constexpr int32_t kOperator[] = {22, 23, 24, 25, 26, 28, 29, 30, 31, 32, 33, 34, 8, 7, 16};
        const UString right = Pop();
        const UString left = Pop();
        stack_.Push(left + stack_.FmSpaces + SyntaxText(kOperator[id - 3]) + right);
        return;
      }
      case 0x12: case 0x13: {
        const UString x = Pop();
        // For ids 0x12 and 0x13, the operator text goes before the operand.
        stack_.Push(stack_.FmSpaces + SyntaxText(id == 0x12 ? 22 : 23) + x);
        return;
      }
      case 0x14: {
        const UString x = Pop();
        // For id 0x14, the operator text goes after the operand.
        stack_.Push(x + stack_.FmSpaces + SyntaxText(27));
        return;
      }
      case 0x15: {
        const UString x = Pop();
        // Wraps the operand between texts 11 and 12 and keeps the spaces recorded before and after
        // it.
        stack_.Push(stack_.FmPreSpaces + SyntaxText(11) + x + stack_.FmPostSpaces + SyntaxText(12));
        return;
      }
      // Pushes the FmSpaces text alone as an operand.
      case 0x16: return stack_.Push(stack_.FmSpaces);
      case 0x17: return WriteString(static_cast<const TStrDataToken&>(token).GetText());
      case 0x19: return WriteAttribute(token);
      case 0x1C: return PushOperand(FormulaErrorText(static_cast<const TErrDataToken&>(token).GetErrorCode()));
      case 0x1D: return PushOperand(SyntaxText(static_cast<const TBoolDataToken&>(token).GetBoolean() ? 1 : 2));
      case 0x1E: case 0x1F: return PushOperand(NumberText(static_cast<const TDataToken&>(token).Value.GetAsNumber()));
      case 0x20: return WriteArray(static_cast<const TArrayDataToken&>(token));
      case 0x21: case 0x22:
        // A function id whose token is not a function token leaves the switch and reaches the
        // error at the end.
        if (const TBaseFunctionToken* f = AsFunctionToken(&token)) return WriteFunction(*f);
        break;
      case 0x23: case 0x39: return WriteName(static_cast<const TNameToken&>(token));
      // These ids add no text and leave the stack as it was.
      case 0x1A: case 0x1B: case 0x26: case 0x27: case 0x28: case 0x29: case 0x2E: case 0x2F:
        return;
      case 0x24: case 0x2C: {
        const auto& ref = static_cast<const TRefToken&>(token);
        // Relative references are resolved against the owning cell through GetRowFor and
        // GetColFor.
        return PushOperand(CellText(ref.GetRowFor(row_), ref.RowAbsolute, ref.GetColFor(col_), ref.ColAbsolute));
      }
      case 0x25: case 0x2D: return PushOperand(AreaText(static_cast<const TAreaToken&>(token)));
      // These ids print error code 0x17's text.
      case 0x2A: case 0x2B: return PushOperand(FormulaErrorText(0x17));
      case 0x3A: case 0x3B: case 0x3C: case 0x3D: return Write3d(token, id);
      default: break;
    }
    // Ids without a case, and function ids without a function token, end here with xls message 10.
    DzvRaiseXlsError(10, {TVarRec(token.GetId())});
  }

  void WriteString(const UString& text) {
    const UString quoted = QuotedText(text);
    // The limit is checked on the unquoted text, and the message gets the quoted text with its
    // opening quote cut off. Example: limit 3 and text abcd raise error 166.
    if (stringLimit_ > 0 && static_cast<int32_t>(text.size()) > stringLimit_)
      DzvRaiseCoreError(166, {TVarRec(quoted.substr(1)), TVarRec(UString())});
    PushOperand(quoted);
  }

  // Space tokens only record spaces for later pushes. The sum attribute rewrites the top operand
  // as SUM applied to it, and other attributes add nothing.
  void WriteAttribute(const TBaseParsedToken& token) {
    if (const auto* space = dynamic_cast<const TAttrSpaceToken*>(&token)) {
      stack_.AddSpaces(space->SpaceKind, space->SpaceCount);
    } else if (dynamic_cast<const TAttrSumToken*>(&token)) {
      const UString x = Pop();
      stack_.Push(stack_.FmSpaces + u"SUM" + SyntaxText(11) + stack_.FmPreSpaces + x + stack_.FmPostSpaces + SyntaxText(12));
    }
  }

  // Rows are joined with text 13 and columns with text 14, and the whole sits between texts 9 and
  // 10. A token with no data gives only the two outer texts.
  void WriteArray(const TArrayDataToken& token) {
    UString text = SyntaxText(9);
    if (token.Data) {
      for (size_t r = 0; r < token.Data->size(); ++r) {
        if (r > 0) text += SyntaxText(13);
        const auto row = (*token.Data)[r];
        for (size_t c = 0; c < row.size(); ++c) {
          if (c > 0) text += SyntaxText(14);
          text += ValueText(row[c]);
        }
      }
    }
    PushOperand(text + SyntaxText(10));
  }

  void WriteFunction(const TBaseFunctionToken& f) {
    const TCellFunctionData& data = *f.GetFunctionData();
    const bool userDefined = data.Id == 255;
    // For id 255, the count includes the name operand, which was pushed before the arguments and
    // is popped after them. ArgCount 3 means two arguments and a name.
    const int32_t count = userDefined ? f.ArgCount - 1 : f.ArgCount;
    // With ArgCount 0 for id 255, the count is -1: the list is empty, nothing is popped, and the
    // check below raises.
    std::vector<UString> args(static_cast<size_t>(std::max(count, 0)));
    // Pops the last argument first, so args ends up in source order.
    for (int32_t i = count - 1; i >= 0; --i) args[static_cast<size_t>(i)] = Pop();
    UString name;
    if (userDefined) {
      if (f.ArgCount < 1) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
      name = Pop();
      UString registered;
      // A registered name found in the globals replaces the popped text.
      if (globals_ && globals_->FindUserDefinedFunction(name, registered)) name = registered;
    } else {
      // In xlsx, functions flagged XlsxPrefix use their prefixed name.
      name = xlsx_ && data.XlsxPrefix ? data.GetXlfnFunctionName() : data.Name;
    }
    UString text = stack_.FmSpaces + name + SyntaxText(11) + stack_.FmPreSpaces;
    for (size_t i = 0; i < args.size(); ++i) {
      if (i > 0) text += SyntaxText(6);
      text += args[i];
    }
    stack_.Push(text + stack_.FmPostSpaces + SyntaxText(12));
  }

  void WriteName(const TNameToken& name) {
    IFormulaReferences* refs = References();
    if (!refs) return PushOperand(u" <Name> ");
    const auto* nameX = dynamic_cast<const TNameXToken*>(&name);
    // Local names go with extern sheet -1, and NameIndex is 1-based.
    if (!nameX) return PushOperand(refs->GetNameText(-1, name.NameIndex - 1, xlsx_));
    UString prefix = refs->GetBookPrefix(nameX->ExternSheet, xlsx_);
    // A name of another workbook reads "[1]!Name" in xlsx text.
    if (xlsx_ && !prefix.empty() && prefix.back() != SyntaxText(18).back()) prefix += SyntaxText(18);
    // A local prefix is asked for only when no book prefix came back.
    if (prefix.empty()) prefix = refs->GetLocalNamePrefix(nameX->ExternSheet, nameX->NameIndex - 1);
    PushOperand(prefix + refs->GetNameText(nameX->ExternSheet, nameX->NameIndex - 1, xlsx_));
  }

  UString RowPart(int64_t row, bool absolute) const {
    // A1 writes an optional text 15 mark and then the 1-based row; R1C1 writes text 35 and then
    // RelativePart.
    if (!r1c1_) return (absolute ? SyntaxText(15) : UString()) + plat::IntToStr(row + 1);
    return SyntaxText(35) + RelativePart(row, absolute, row_);
  }
  UString ColPart(int64_t col, bool absolute) const {
    if (!r1c1_) return (absolute ? SyntaxText(15) : UString()) + ColToLetters(static_cast<int32_t>(col + 1));
    return SyntaxText(36) + RelativePart(col, absolute, col_);
  }
  // Absolute parts print 1-based, and relative ones print their offset from the owning cell
  // between texts 37 and 38. Example: target 4 from cell 2 gives text 37, then 2, then text 38;
  // target 2 gives nothing.
  static UString RelativePart(int64_t target, bool absolute, int32_t cell) {
    if (absolute) return plat::IntToStr(target + 1);
    if (target == cell) return UString();
    return SyntaxText(37) + plat::IntToStr(target - cell) + SyntaxText(38);
  }

  UString CellText(int64_t row, bool rowAbsolute, int64_t col, bool colAbsolute) const {
    // Positions outside the sheet, such as relative references shifted past an edge, print the
    // error for code 0x17. R1C1 puts the row first, A1 the column.
    if (row < 0 || col < 0 || row > DzvConsts::MaxRow() || col > DzvConsts::MaxColumn()) return FormulaErrorText(0x17);
    if (r1c1_) return RowPart(row, rowAbsolute) + ColPart(col, colAbsolute);
    return ColPart(col, colAbsolute) + RowPart(row, rowAbsolute);
  }

  // An area spanning every column prints as rows only, and one spanning every row as columns only.
  // In R1C1, a single row or column with equal absolute flags prints once. Example: row 2 to row 2
  // across all columns, relative, seen from row 2, gives just text 35.
  UString AreaText(const TAreaToken& area) const {
    const int64_t r1 = area.GetFirstRow(row_), r2 = area.GetLastRow(row_);
    const int64_t c1 = area.GetFirstCol(col_), c2 = area.GetLastCol(col_);
    // This test comes first, so an area covering the whole sheet prints as rows.
    if (c1 == 0 && c2 == DzvConsts::MaxColumn() && r1 >= 0 && r2 <= DzvConsts::MaxRow()) {
      if (r1c1_ && r1 == r2 && area.FirstRowAbsolute == area.LastRowAbsolute)
        return RowPart(r1, area.FirstRowAbsolute);
      return RowPart(r1, area.FirstRowAbsolute) + SyntaxText(16) + RowPart(r2, area.LastRowAbsolute);
    }
    if (r1 == 0 && r2 == DzvConsts::MaxRow() && c1 >= 0 && c2 <= DzvConsts::MaxColumn()) {
      if (r1c1_ && c1 == c2 && area.FirstColAbsolute == area.LastColAbsolute)
        return ColPart(c1, area.FirstColAbsolute);
      return ColPart(c1, area.FirstColAbsolute) + SyntaxText(16) + ColPart(c2, area.LastColAbsolute);
    }
    return CellText(r1, area.FirstRowAbsolute, c1, area.FirstColAbsolute) + SyntaxText(16) +
           CellText(r2, area.LastRowAbsolute, c2, area.LastColAbsolute);
  }

  void Write3d(const TBaseParsedToken& token, int32_t id) {
    IFormulaReferences* refs = References();
    if (!refs) return PushOperand(u" <Ref> ");
    const int32_t externSheet = token.GetExternSheet();
    const bool error = id == 0x3C || id == 0x3D;
    // Extern sheet 0xFFFF, or in xlsx an 0x3C token whose entry has no sheet, prints the error
    // text with no sheet text before it.
    if (externSheet == 0xFFFF || (xlsx_ && id == 0x3C && !refs->EntryHasSheet(externSheet)))
      return PushOperand(FormulaErrorText(0x17));
    UString text = refs->GetSheetRefText(externSheet, workbookPrefix_, allowEmptyPrefix_, xlsx_);
    // Ids 0x3C and 0x3D carry no cell, so the error text follows the sheet text.
    if (error) {
      text += FormulaErrorText(0x17);
    } else if (id == 0x3A) {
      const auto& ref = static_cast<const TRefToken&>(token);
      text += CellText(ref.GetRowFor(row_), ref.RowAbsolute, ref.GetColFor(col_), ref.ColAbsolute);
    } else {
      text += AreaText(static_cast<const TAreaToken&>(token));
    }
    PushOperand(text);
  }

  void WriteStructRef(const TStructRefToken& token) {
    UString prefix;
    if (token.ExternSheet >= 0 && References()) prefix = References()->GetBookPrefix(token.ExternSheet, xlsx_);
    PushOperand(prefix + token.GetText(xlsx_, nullptr));
  }

  // Prints the master formula stored for the token's row and column, read at that cell so its
  // relative references resolve there. The nested writer gets style 1 only if this one uses R1C1;
  // its cell list is this non-null one, so it stays R1C1.
  void WriteMaster(const TExp_Token& token) {
    const TParsedTokenList* master = cells_ && depth_ < kMaxMasterDepth ? cells_->GetMasterFormula(token.Row, token.Col)
                                                                        : nullptr;
    if (!master) return PushOperand(u" <Ref> ");
    TTextWriter writer(token.Row, token.Col, r1c1_ ? 1 : 0, workbookPrefix_, allowEmptyPrefix_, xlsx_, stringLimit_,
                       globals_, cells_, depth_ + 1);
    UString text;
    const bool written = writer.Write(*master, text);
    // xlsx takes the master text bare. Otherwise the text is wrapped in texts 9 and 10, with text
    // 3 before it only when the master left something on the stack.
    if (xlsx_) return PushOperand(text);
    PushOperand(SyntaxText(9) + (written ? SyntaxText(3) + text : text) + SyntaxText(10));
  }

  UString InputCell(int32_t row, int32_t col) const {
    // Input cells print as plain 1-based numbers in R1C1 and as letters and row number in A1, with
    // no absolute marks.
    if (r1c1_) return SyntaxText(35) + plat::IntToStr(row + 1) + SyntaxText(36) + plat::IntToStr(col + 1);
    return ColToLetters(col + 1) + plat::IntToStr(row + 1);
  }

  void WriteTable(const TBaseParsedToken& token) {
    const auto& cell = static_cast<const TTableCellToken&>(token);
    TFormulaDataTable table;
    // Object table tokens, a missing cell list, or no table found for the cell print a
    // placeholder.
    if (!cells_ || dynamic_cast<const TTableObjToken*>(&token) || !cells_->GetDataTable(cell.Row, cell.Col, table))
      return PushOperand(u" <Table> ");
    UString args;
    // Column-input-only tables start with a separator; a row input, or two inputs, put one after
    // the first cell. Example: two inputs give first, separator, second; column input alone gives
    // separator, first.
    if (table.ColumnInputOnly && !table.TwoInputs) args += SyntaxText(6);
    args += InputCell(table.FirstInputRow, table.FirstInputCol);
    if (!table.ColumnInputOnly || table.TwoInputs) args += SyntaxText(6);
    if (table.TwoInputs) args += InputCell(table.SecondInputRow, table.SecondInputCol);
    PushOperand(SyntaxText(9) + SyntaxText(3) + SyntaxText(21) + SyntaxText(11) + args + SyntaxText(12) + SyntaxText(10));
  }

  TFormulaStack stack_;
  int32_t row_, col_;
  bool r1c1_, workbookPrefix_, allowEmptyPrefix_, xlsx_;
  int32_t stringLimit_;
  IFormulaGlobals* globals_;
  IFormulaCellList* cells_;
  int32_t depth_;
};

}  // namespace

UString ConvertTokensToText(const TParsedTokenList& tokens, int32_t cellRow, int32_t cellCol, int32_t referenceStyle,
                            bool omitEquals, bool workbookPrefix, bool allowEmptyPrefix, bool xlsx,
                            int32_t stringLimit, IFormulaGlobals* globals, IFormulaCellList* cells) {
  TTextWriter writer(cellRow, cellCol, referenceStyle, workbookPrefix, allowEmptyPrefix, xlsx, stringLimit, globals,
                     cells, 0);
  UString text;
  // An empty stack returns the empty text without the leading text 3.
  if (!writer.Write(tokens, text)) return text;
  // Text 3, the "=" the header names, is added only when neither omitEquals nor xlsx is set.
  return omitEquals || xlsx ? text : SyntaxText(3) + text;
}

UString GetFormulaTextEx(const TParsedTokenList& tokens, int32_t cellRow, int32_t cellCol, int32_t referenceStyle,
                         bool xlsx, int32_t stringLimit, IFormulaGlobals* globals, IFormulaCellList* cells) {
  // Both prefix flags are off.
  return ConvertTokensToText(tokens, cellRow, cellCol, referenceStyle, false, false, false, xlsx, stringLimit, globals,
                             cells);
}

UString GetFormulaText(const TParsedTokenList& tokens, int32_t cellRow, int32_t cellCol, int32_t referenceStyle,
                       IFormulaCellList* cells) {
  // No string limit (-1), and the globals are taken from the cell list when one is given.
  return GetFormulaTextEx(tokens, cellRow, cellCol, referenceStyle, false, -1, cells ? cells->Globals() : nullptr,
                          cells);
}

}  // namespace dzv
