/*
 * Turns structured references such as Sales[[#Headers],[Region]:[Amount]] into tokens and back
 * into text. The constructor, CreateFromArgs and ResolvePending each find the table's workbook
 * through TableWorkbook. The constructor and ResolvePending then hand the specifier to
 * TSpecifierParser, which fills TStructRefArgs with special-item bits, column names as written and
 * column ids. ResolveAt later turns those args into a 0-based area of the table's current range,
 * looks up any column ids still unknown and keeps them in the mutable Args. Evaluate and
 * EvaluateRef pass that area on as 1-based cells. GetText rebuilds the text from Args, taking
 * column names from the current header cells when a workbook is given.
 */
#include "engine/formulas/StructRefToken.h"

#include "engine/core/CellRange.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/KeywordIds.h"
#include "engine/core/StrUtils.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/TableDefinition.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {
namespace {

using plat::UString;

// The escape character makes the next character of a column name literal, so an escaped ']' does
// not close a bracket.
constexpr char16_t kEscape = u'\'';

// The workbook that holds the table: the formula's own, or a linked one;
// null when that is not available.
IFormulaWorkbook* TableWorkbook(IFormulaWorkbook* own, const TStructRefToken& token) {
  // A reference with no extern sheet belongs to the formula's own workbook. Otherwise the sheet
  // range must resolve (255). An empty file name then means the own workbook; any other name means
  // the linked file, and the result is null when that file is not a formula workbook.
  if (!own || token.ExternSheet < 0) return own;
  UString file;
  int32_t first = -1, last = -1;
  if (token.GetSheetRange(*own, file, first, last) != 255) return nullptr;
  if (file.empty()) return own;
  return dynamic_cast<IFormulaWorkbook*>(own->GetLinkedFile(file));
}

// -1 for a null table or one without columns, the same "unknown" value TStructRefArgs starts with.
int32_t FirstColumnId(const ITableDefinition* table) {
  return table && table->ColumnCount() > 0 ? table->GetColumn(0).Id : -1;
}

int32_t LastColumnId(const ITableDefinition* table) {
  return table && table->ColumnCount() > 0 ? table->GetColumn(table->ColumnCount() - 1).Id : -1;
}

// Reads a specifier item by item.
class TSpecifierParser {
 public:
  // The three string members are references to the caller's strings; the parser lives only for the
  // one Parse call in ParseSpecifier.
  TSpecifierParser(const UString& specifier, const ITableDefinition* table, IFormulaWorkbook* workbook, int32_t sheet,
                   const UString& tableName, const UString& formulaText, int32_t position)
      : s_(specifier), table_(table), workbook_(workbook), sheet_(sheet), tableName_(tableName),
        formulaText_(formulaText), position_(position) {}

  // With no column item these defaults stand, so Table1[#Totals] spans every column; without a
  // table they stay -1 and ResolveAt fills them in later.
  TStructRefArgs Parse() {
    args_.FirstColumn = FirstColumnId(table_);
    args_.LastColumn = LastColumnId(table_);
    size_t i = 0, end = s_.size();
    while (i < end && CharIsWhiteSpace(s_[i])) ++i;
    while (end > i && CharIsWhiteSpace(s_[end - 1])) --end;
    // Whitespace around the whole specifier is remembered so that GetText writes "[ ... ]" again.
    args_.SpaceInside = i > 0 || end < s_.size();
    // An empty specifier leaves Specials at 0, which ResolveAt reads as #Data.
    if (i == end) return args_;
    if (s_[i] == u'@') {
      args_.Specials |= StructRefThisRow;
      if (++i == end) return args_;
    }
    // A bracket starts a list of bracketed items; anything else is one bare column name, e.g.
    // "@Qty" gives the this-row bit plus column Qty.
    if (s_[i] == u'[') {
      ParseList(i, end);
    } else {
      UString name;
      for (; i < end; ++i) {
        if (s_[i] == kEscape && i + 1 < end) ++i;
        name += s_[i];
      }
      Item(name, false);
    }
    return args_;
  }

 private:
  void ParseList(size_t i, size_t end) {
    // haveItem means an item has just ended and only "," or ":" may follow; colonUsed allows one
    // range colon per specifier; afterColon means the next item ends a column range.
    bool haveItem = false, colonUsed = false, afterColon = false;
    // A column may follow a keyword without its brackets, as in
    // Table1[[#This Row],Qty]; it reads as [Qty]. So may the second column
    // of a range whose first one is bare: Table1[[#Data],Qty:Price].
    bool afterKeyword = false, lastSpecial = false, lastBare = false;
    while (i < end) {
      const char16_t c = s_[i];
      if (c == u'[') {
        if (haveItem) Unexpected(i);
        UString text;
        size_t j = i + 1;
        for (; j < end && s_[j] != u']'; ++j) {
          if (s_[j] == kEscape && j + 1 < end) ++j;
          text += s_[j];
        }
        // A bracket that never closes is core error 18, naming the whole reference.
        if (j >= end) DzvRaiseCoreError(18, {TVarRec(tableName_ + u"[" + s_ + u"]")});
        lastSpecial = Item(text, afterColon);
        haveItem = true;
        afterColon = afterKeyword = lastBare = false;
        i = j + 1;
      } else if (c == u',') {
        // A comma needs a finished item before it and may not follow a colon directly.
        if (!haveItem || afterColon) Unexpected(i);
        haveItem = false;
        // A bare column may follow this comma only when the item before it was a keyword.
        afterKeyword = lastSpecial;
        // Whitespace after any comma sets SpaceAfterComma for the whole reference, so GetText
        // writes ", " between all items.
        if (++i < end && CharIsWhiteSpace(s_[i])) {
          args_.SpaceAfterComma = true;
          while (i < end && CharIsWhiteSpace(s_[i])) ++i;
        }
      } else if (c == u':') {
        if (!haveItem || colonUsed) Unexpected(i);
        colonUsed = afterColon = true;
        haveItem = false;
        ++i;
      } else if (!haveItem && c != u']' && ((afterKeyword && !afterColon) || (afterColon && lastBare))) {
        UString text;
        size_t j = i;
        for (; j < end && s_[j] != u',' && s_[j] != u':' && s_[j] != u'[' && s_[j] != u']'; ++j) {
          if (s_[j] == kEscape && j + 1 < end) ++j;
          text += s_[j];
        }
        // Whitespace before the separator is not part of the name.
        size_t kept = text.size();
        while (kept > 0 && CharIsWhiteSpace(text[kept - 1])) --kept;
        text.resize(kept);
        lastSpecial = Item(text, afterColon);
        haveItem = lastBare = true;
        afterColon = afterKeyword = false;
        i = j;
      } else {
        // Any other character, including a bare name where brackets are required, is error 14 at
        // its position.
        Unexpected(i);
      }
    }
    // A list that ends on a comma or a colon.
    if (!haveItem) Unexpected(end);
  }

  // True for a special item.
  bool Item(const UString& text, bool afterColon) {
    // Keywords are matched after lowering the text. Their bits add up, so [#Headers],[#Data] gives
    // 2 | 4 = 6.
    const int32_t special = StructRefItemId(StrToLowerInvariant(text));
    if (special != StructRefNone) {
      args_.Specials |= static_cast<uint8_t>(special);
      return true;
    }
    int32_t id = -1;
    if (table_) {
      id = table_->FindColumnByName(text, workbook_, sheet_).Id;
      // With a table, an unknown column (id 0 or below) is core error 199. Without a table the id
      // stays -1 and only the name is kept.
      if (id <= 0) DzvRaiseCoreError(199, {TVarRec(text), TVarRec(formulaText_)});
    }
    // The first column item fixes FirstColumn and each one, the first included, overwrites
    // LastColumn, so a single column gives FirstColumn == LastColumn.
    if (!haveColumn_) {
      args_.FirstColumn = id;
      args_.FirstColumnName = text;
      haveColumn_ = true;
    }
    args_.LastColumn = id;
    // LastColumnName is set only for the item after ':', and GetText relies on it to write a
    // range.
    if (afterColon) args_.LastColumnName = text;
    return false;
  }

  // Core error 14, the position counted in the table name, "[" and the
  // specifier.
  [[noreturn]] void Unexpected(size_t i) const {
    // At the end of the input nothing is found, so the message gets an empty string. Position 5,
    // table "T1" and i 3 give 5 + 2 + 1 + 3 = 11; i counts in the untrimmed specifier.
    const UString found = i < s_.size() ? UString(1, s_[i]) : UString();
    DzvRaiseCoreError(14, {TVarRec(found), TVarRec(position_ + static_cast<int32_t>(tableName_.size() + 1 + i)),
                           TVarRec(formulaText_)});
  }

  const UString& s_;
  const ITableDefinition* table_;
  IFormulaWorkbook* workbook_;
  int32_t sheet_;
  const UString& tableName_;
  const UString& formulaText_;
  int32_t position_;
  TStructRefArgs args_;
  bool haveColumn_ = false;
};

// Escapes '#', the escape itself and both brackets, e.g. "a[b]" becomes "a'[b']". The short form
// also escapes '@', which there marks this row.
UString EscapedColumn(const UString& name, bool longForm) {
  UString r;
  for (char16_t c : name) {
    if (c == u'#' || c == kEscape || c == u'[' || c == u']' || (c == u'@' && !longForm)) r += kEscape;
    r += c;
  }
  return r;
}

}  // namespace

TStructRefToken::TStructRefToken(IFormulaWorkbook* workbook, bool loading, int32_t position,
                                 const UString& formulaText, const UString& specifier, UString tableName,
                                 int32_t externSheet)
    : TBaseParsedToken(0), ExternSheet(externSheet), TableName(std::move(tableName)) {
  if (loading) {
    // The tables may come later in the file: the items are kept as written,
    // so the reference keeps its text (and copies of it) until resolved.
    Args = ParseSpecifier(specifier, nullptr, nullptr, -1, TableName, formulaText, position);
    return;
  }
  // Not loading: the table must be found now so that columns can be checked.
  IFormulaWorkbook* book = TableWorkbook(workbook, *this);
  const std::shared_ptr<ITableDefinition> table = book ? book->GetTable(TableName) : nullptr;
  // A missing table is an error only in the own workbook; a linked table that cannot be found
  // leaves the columns unchecked, with sheet -1.
  if (!table && externSheet < 0)
    DzvRaiseCoreError(15, {TVarRec(TableName), TVarRec(position), TVarRec(formulaText)});
  const int32_t sheet = table ? book->FindTableSheet(TableName) : -1;
  Args = ParseSpecifier(specifier, table.get(), book, sheet, TableName, formulaText, position);
}

TTokenPtr TStructRefToken::CreateFromArgs(IFormulaWorkbook* workbook, const TStructRefArgs& args, UString tableName,
                                          int32_t externSheet) {
  // The private constructor is reached through new, and the pointer goes into a TTokenPtr at once,
  // which owns the token.
  auto* t = new TStructRefToken();
  TTokenPtr token(t);
  t->ExternSheet = externSheet;
  t->TableName = std::move(tableName);
  t->Args = args;
  IFormulaWorkbook* book = TableWorkbook(workbook, *t);
  if (const std::shared_ptr<ITableDefinition> table = book ? book->GetTable(t->TableName) : nullptr) {
    const int32_t sheet = book->FindTableSheet(t->TableName);
    // A name that is not found gives id -1, which ResolveAt tries again by name.
    if (!args.FirstColumnName.empty()) t->Args.FirstColumn = table->FindColumnByName(args.FirstColumnName, book, sheet).Id;
    if (!args.LastColumnName.empty()) t->Args.LastColumn = table->FindColumnByName(args.LastColumnName, book, sheet).Id;
  }
  return token;
}

TStructRefArgs TStructRefToken::ParseSpecifier(const UString& specifier, const ITableDefinition* table,
                                               IFormulaWorkbook* workbook, int32_t sheet, const UString& tableName,
                                               const UString& formulaText, int32_t position) {
  return TSpecifierParser(specifier, table, workbook, sheet, tableName, formulaText, position).Parse();
}

void TStructRefToken::ResolvePending(IFormulaWorkbook* workbook, const TPendingStructRef& pending) {
  if (!workbook) return;
  // An empty name is the in-table form [@Qty]; the table is the one at the formula's cell, passed
  // 1-based.
  if (TableName.empty())
    TableName = workbook->GetTableNameAtCell(pending.Sheet, pending.BaseRow + 1, pending.BaseCol + 1);
  IFormulaWorkbook* book = TableWorkbook(workbook, *this);
  const std::shared_ptr<ITableDefinition> table = book ? book->GetTable(TableName) : nullptr;
  const int32_t sheet = table ? book->FindTableSheet(TableName) : -1;
  // No formula text is at hand, so parse errors report an empty text and position 0.
  Args = ParseSpecifier(pending.Specifier, table.get(), book, sheet, TableName, UString(), 0);
}

TTokenPtr TStructRefToken::CreateCopy() const {
  auto* t = new TStructRefToken();
  TTokenPtr token(t);
  t->ExternSheet = ExternSheet;
  t->TableName = TableName;
  t->Args = Args;
  // Copies made while a save writes (the formulas a conditional format
  // writes are built from its rule's) write what the original does.
  t->SaveImage = SaveImage;
  return token;
}

bool TStructRefToken::SameToken(const TBaseParsedToken* other) const {
  // Args compare member by member, written names and spacing flags included, so "[a],[b]" and
  // "[a], [b]" are different tokens; the table name is compared as in RenameTable.
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TStructRefToken*>(other);
  return o->ExternSheet == ExternSheet && StrEquals(o->TableName, TableName, 3) && o->Args == Args;
}

void TStructRefToken::RenameTable(const UString& oldName, const UString& newName) {
  if (StrEquals(TableName, oldName, 3)) TableName = newName;
}

int32_t TStructRefToken::ResolveArea(TWorkbookInfo& info, IFormulaWorkbook*& book, int32_t& sheet, int32_t& top,
                                     int32_t& left, int32_t& bottom, int32_t& right) const {
  // The row is widened to 64 bits before the offset is added, so the sum cannot overflow before
  // ResolveAt compares it with the table's rows.
  return ResolveAt(info.Xls(), int64_t(info.Row) + info.RowOffset, book, sheet, top, left, bottom, right);
}

bool TStructRefToken::ResolveInWorkbook(IFormulaWorkbook* workbook, int32_t row, int32_t& sheet,
                                        TXlsCellRange& area) const {
  IFormulaWorkbook* book = nullptr;
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  // Only an area in the same workbook, on a sheet that was found, counts; 255 is the success code.
  if (ResolveAt(workbook, row, book, sheet, top, left, bottom, right) != 255 || book != workbook || sheet < 1)
    return false;
  area = TXlsCellRange::Create(top, left, bottom, right);
  return true;
}

int32_t TStructRefToken::ResolveAt(IFormulaWorkbook* own, int64_t row, IFormulaWorkbook*& book, int32_t& sheet,
                                   int32_t& top, int32_t& left, int32_t& bottom, int32_t& right) const {
  book = TableWorkbook(own, *this);
  if (!book) return ErrNA;
  const std::shared_ptr<ITableDefinition> table = book->GetTable(TableName);
  if (!table) return ErrNA;
  sheet = book->FindTableSheet(TableName);
  const TXlsCellRange range = table->GetRange();
  const bool header = table->GetHasHeaderRow(), totals = table->GetHasTotalsRow();
  // No special item means #Data.
  const uint8_t specials = Args.Specials == 0 ? static_cast<uint8_t>(StructRefData) : Args.Specials;
  // The branches are tried in order, so #All overrides the other bits and #This Row counts only
  // when no other bit is set.
  if (specials & StructRefAll) {
    top = range.Top;
    bottom = range.Bottom;
  } else if (specials & StructRefData) {
    // #Data drops the header row unless #Headers is set too, and the totals row unless #Totals is:
    // for rows 2..10 with both rows, [#Headers],[#Data] gives 2..9.
    top = range.Top + (header && !(specials & StructRefHeaders) ? 1 : 0);
    bottom = range.Bottom - (totals && !(specials & StructRefTotals) ? 1 : 0);
  } else if (specials & StructRefHeaders) {
    // #Headers or #Totals on a table without that row is #REF!.
    if (!header) return ErrRef;
    top = bottom = range.Top;
  } else if (specials & StructRefTotals) {
    if (!totals) return ErrRef;
    top = bottom = range.Bottom;
  } else {
    // This row alone: the formula's row must lie in the data rows, else #VALUE!. Rows 2..10 with a
    // header and no totals allow 3..10.
    if (row < range.Top + (header ? 1 : 0) || row > range.Bottom - (totals ? 1 : 0)) return ErrValue;
    top = bottom = static_cast<int32_t>(row);
  }

  // Ids still unknown are found now and kept in the mutable Args, so later evaluations skip the
  // lookup; no name means the table's whole width.
  if (Args.FirstColumn < 0)
    Args.FirstColumn = Args.FirstColumnName.empty() ? FirstColumnId(table.get())
                                                    : table->FindColumnByName(Args.FirstColumnName, book, sheet).Id;
  // A last column without its own name is the first one when that one was named, so Table1[Qty] is
  // one column.
  if (Args.LastColumn < 0)
    Args.LastColumn = !Args.LastColumnName.empty() ? table->FindColumnByName(Args.LastColumnName, book, sheet).Id
                      : !Args.FirstColumnName.empty() ? Args.FirstColumn
                                                      : LastColumnId(table.get());
  left = table->GetSheetColumnOfId(Args.FirstColumn);
  right = table->GetSheetColumnOfId(Args.LastColumn);
  if (left < 0 || right < 0) return ErrRef;
  // A range written backwards, such as Price:Qty, gives the same area.
  if (left > right) std::swap(left, right);
  return 255;
}

TFormulaValue TStructRefToken::Evaluate(TParsedTokenList&, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                        const TBaseAggregate* aggregate) const {
  IFormulaWorkbook* book = nullptr;
  int32_t sheet = 0, top = 0, left = 0, bottom = 0, right = 0;
  const int32_t code = ResolveArea(info, book, sheet, top, left, bottom, right);
  if (code != 255) return TFormulaValue::FromError(code);
  const TBaseAggregate& agg = aggregate ? *aggregate : DefaultAggregate();
  // AggRange takes 1-based rows and columns.
  if (book == info.Xls()) return agg.AggRange(info, flags, state, sheet, sheet, top + 1, left + 1, bottom + 1, right + 1);
  // A table in a linked workbook is read through a cloned context that points at that workbook,
  // and info itself stays unchanged.
  std::unique_ptr<TWorkbookInfo> linked = info.Clone();
  linked->SetXls(book);
  return agg.AggRange(*linked, flags, state, sheet, sheet, top + 1, left + 1, bottom + 1, right + 1);
}

TFormulaValue TStructRefToken::EvaluateRef(TParsedTokenList&, TWorkbookInfo& info, TCalcFlags, TCalcState&) const {
  IFormulaWorkbook* book = nullptr;
  int32_t sheet = 0, top = 0, left = 0, bottom = 0, right = 0;
  const int32_t code = ResolveArea(info, book, sheet, top, left, bottom, right);
  if (code != 255) return TFormulaValue::FromError(code);
  // Both corners become 1-based addresses in the table's workbook and sheet.
  return TFormulaValue::FromAddressPair(TAddress::Create(book, sheet, top + 1, left + 1),
                                        TAddress::Create(book, sheet, bottom + 1, right + 1), true);
}

UString TStructRefToken::GetText(bool longForm, IFormulaWorkbook* workbook) const {
  static const char16_t* const kSpecials[] = {u"#All", u"#Headers", u"#Data", u"#Totals"};
  UString first = Args.FirstColumnName, last = Args.LastColumnName;
  if (workbook) {
    IFormulaWorkbook* book = TableWorkbook(workbook, *this);
    if (const std::shared_ptr<ITableDefinition> table = book ? book->GetTable(TableName) : nullptr) {
      const int32_t sheet = book->FindTableSheet(TableName);
      auto nameOf = [&](int32_t id, UString& name) {
        // A name that was not written (the default width) or an id not yet known keeps the written
        // text.
        if (name.empty() || id < 0) return true;
        const TTableColumnDefinition c = table->GetColumnById(id, book, sheet);
        name = c.Name;
        return c.Id >= 0;
      };
      // A column id that no longer exists in the table makes the whole text #REF!.
      if (!nameOf(Args.FirstColumn, first) || !nameOf(Args.LastColumn, last)) return FormulaErrorText(ErrRef);
    }
  }

  std::vector<UString> parts;
  // Bits 1, 2, 4 and 8 become the keywords in this order.
  for (int32_t bit = 0; bit < 4; ++bit)
    if (Args.Specials & (1 << bit)) parts.emplace_back(kSpecials[bit]);
  const bool thisRow = (Args.Specials & StructRefThisRow) != 0;
  const bool leadingAt = thisRow && !longForm;
  if (thisRow && longForm) parts.emplace_back(u"#This Row");
  if (!first.empty()) parts.push_back(EscapedColumn(first, longForm));
  if (!last.empty()) parts.push_back(EscapedColumn(last, longForm));

  auto bracketed = [](const UString& p) { return u"[" + p + u"]"; };
  auto needsBrackets = [](const UString& p) {
    return !p.empty() && (CharIsWhiteSpace(p.front()) || CharIsWhiteSpace(p.back()));
  };
  UString inside = leadingAt ? UString(u"@") : UString();
  // A single part needs brackets only when it starts or ends with whitespace: Sales[Qty] and
  // Sales[@Qty], but Sales[[ Qty]].
  if (parts.size() == 1) {
    inside += needsBrackets(parts[0]) ? bracketed(parts[0]) : parts[0];
  } else {
    for (size_t i = 0; i < parts.size(); ++i) {
      // Several parts are all bracketed; the last joins with ":" when a range end exists. For
      // example, Specials 2 with Region and Amount gives Sales[[#Headers],[Region]:[Amount]].
      if (i > 0) inside += !last.empty() && i + 1 == parts.size() ? u":" : Args.SpaceAfterComma ? u", " : u",";
      inside += bracketed(parts[i]);
    }
  }
  if (Args.SpaceInside) inside = u" " + inside + u" ";
  return TableName + u"[" + inside + u"]";
}

}  // namespace dzv
