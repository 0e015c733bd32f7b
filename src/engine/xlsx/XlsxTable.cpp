/*
 * Reads a table part into TXlsxTable and writes one back. The attributes and children the model
 * does not use are kept as text, and the root's prefixed namespace declarations are kept as read.
 * WriteXlsxTablePart rebuilds the whole part as a string. RenameXlsxTablePart instead edits only
 * the root start tag of the original bytes, using FindRootTag and SetTagAttribute, without
 * parsing. A table converts to and from ITableDefinition, and LoadColumnsFromCells takes column
 * names from the header row and totals from the totals row. ArrangeInsertRange, ArrangeRangeInsert
 * and ArrangeRangeMove move ranges when cells are inserted, deleted or moved, raising messages 49
 * and 50 when a range would leave the sheet.
 */
#include "engine/xlsx/XlsxTable.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "engine/biff8/CellList.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/biff8/Sheet.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/CellAddress.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/StrUtils.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/NamedRanges.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/FunctionToken.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/StructRefToken.h"
#include "engine/formulas/TableDefinition.h"
#include "engine/formulas/TokensToText.h"
#include "engine/xlsx/XlsxChildren.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace {

bool TableFlag(const TOpenXmlReader& reader, plat::UStringView name) {
  const plat::UString& value = reader.GetAttribute(name);
  // Only "1" or "true" count as set; a missing attribute or any other text is false.
  return value == u"1" || value == u"true";
}

// The attributes of the current element but those the model reads.
std::vector<TXlsxKeptAttribute> KeptAttributes(const TOpenXmlReader& reader,
                                               std::initializer_list<plat::UStringView> read) {
  // Namespace declarations are dropped here; the root's prefixed ones are kept apart by
  // RootNamespaces. A name in read is skipped only when unprefixed. Prefixed attributes are kept
  // as "prefix:name" in their original order.
  std::vector<TXlsxKeptAttribute> kept;
  for (const TXlsxAttribute& a : reader.GetAllAttributes()) {
    if (a.Prefix == u"xmlns" || (a.Prefix.empty() && a.LocalName == u"xmlns")) continue;
    if (a.Prefix.empty() && std::find(read.begin(), read.end(), plat::UStringView(a.LocalName)) != read.end())
      continue;
    kept.push_back({a.Prefix.empty() ? a.LocalName : a.Prefix + u":" + a.LocalName, a.Value});
  }
  return kept;
}

void ReadTableColumns(TOpenXmlReader& reader, TXlsxTable& table) {
  ReadChildren(reader, [&] {
    if (reader.GetTagName() != u"tableColumn") return reader.SkipTag();
    TXlsxTableColumn column;
    // A missing or non-numeric id becomes 0.
    column.Id = plat::StrToIntDef(reader.GetAttribute(u"id"), 0);
    column.Name = reader.GetAttribute(u"name");
    column.TotalsRowFunction = reader.GetAttribute(u"totalsRowFunction");
    column.TotalsRowLabel = reader.GetAttribute(u"totalsRowLabel");
    column.Attributes = KeptAttributes(reader, {u"id", u"name", u"totalsRowFunction", u"totalsRowLabel"});
    // The two formulas are kept as text with their array flags. Every other child is kept as outer
    // XML in order, and WriteXlsxTablePart writes these children after the formulas.
    ReadChildren(reader, [&] {
      const plat::UStringView tag = reader.GetTagName();
      if (tag == u"calculatedColumnFormula") {
        column.CalculatedColumnFormulaArray = TableFlag(reader, u"array");
        column.CalculatedColumnFormula = reader.ReadElementText();
      } else if (tag == u"totalsRowFormula") {
        column.TotalsRowFormulaArray = TableFlag(reader, u"array");
        column.TotalsRowFormula = reader.ReadElementText();
      } else {
        column.Children.push_back(reader.ReadOuterXml());
      }
    });
    table.Columns.push_back(std::move(column));
  });
}

// The ref attribute as a range; one that cannot be read (past the sheet's
// last column, say) is null beside its text, and the load refuses a table
// whose own range is such.
TXlsCellRange TableRangeAttribute(const TOpenXmlReader& reader) {
  // Out-of-memory is rethrown. Any other failure to parse the ref gives a null range, and the text
  // stays in Ref.
  try {
    return reader.GetAttributeAsRange(u"ref", false);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return TXlsCellRange::Null();
  }
}

void ReadTableAutoFilter(TOpenXmlReader& reader, TXlsxTable& table) {
  // The filter counts as present even when its ref does not read as a range.
  table.HasAutoFilter = true;
  table.AutoFilterRange = TableRangeAttribute(reader);
  table.AutoFilterAttributes = KeptAttributes(reader, {u"ref"});
  ReadChildren(reader, [&] {
    const plat::UStringView tag = reader.GetTagName();
    // Filter criteria and sort conditions are not kept.
    if (tag == u"filterColumn" || tag == u"sortState")
      reader.SkipTag();
    else
      table.AutoFilterChildren.push_back(reader.ReadOuterXml());
  });
}

// The start tag of the root element: [start, end) of "<x:table ...>".
bool FindRootTag(const std::string& text, size_t& start, size_t& end) {
  size_t at = 0;
  // Declarations and processing instructions are skipped to "?>", comments to "-->", and other
  // "<!" constructs to the next '>'. The first other '<' opens the root.
  while ((at = text.find('<', at)) != std::string::npos) {
    if (at + 1 >= text.size()) return false;
    const char next = text[at + 1];
    if (next == '?') {
      at = text.find("?>", at);
    } else if (next == '!') {
      at = text.compare(at, 4, "<!--") == 0 ? text.find("-->", at) : text.find('>', at);
    } else {
      start = at;
      // Attribute values of a well-formed start tag hold no '>' unescaped
      // only by convention: skip quoted text.
      char quote = 0;
      // The tag ends at the first '>' outside quotes. An unclosed quote or tag answers false.
      for (size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          end = i + 1;
          return true;
        }
      }
      return false;
    }
    // An unterminated comment or instruction means no root tag is found.
    if (at == std::string::npos) return false;
    ++at;
  }
  return false;
}

// Escapes only what breaks a double-quoted value: '&', '<' and '"'.
std::string EscapeAttribute(const std::string& value) {
  std::string out;
  for (const char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Sets an unprefixed attribute of the start tag held in tag; added before
// the tag's end when missing.
void SetTagAttribute(std::string& tag, const std::string& name, const std::string& value) {
  const std::string escaped = EscapeAttribute(value);
  char quote = 0;
  // Scanning starts after '<' and passes over quoted values, so text inside another attribute's
  // value is never matched.
  for (size_t i = 1; i < tag.size(); ++i) {
    const char c = tag[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    const char before = tag[i - 1];
    // The name must follow white space, and it must then be followed by '='. So "name" matches
    // neither "displayName" nor "x:name" nor "nameX".
    if (!(before == ' ' || before == '\t' || before == '\r' || before == '\n')) continue;
    if (tag.compare(i, name.size(), name) != 0) continue;
    size_t j = i + name.size();
    while (j < tag.size() && (tag[j] == ' ' || tag[j] == '\t' || tag[j] == '\r' || tag[j] == '\n')) ++j;
    if (j >= tag.size() || tag[j] != '=') continue;
    ++j;
    while (j < tag.size() && (tag[j] == ' ' || tag[j] == '\t' || tag[j] == '\r' || tag[j] == '\n')) ++j;
    // A value that is not quoted leaves the tag unchanged.
    if (j >= tag.size() || (tag[j] != '"' && tag[j] != '\'')) return;
    const size_t close = tag.find(tag[j], j + 1);
    if (close == std::string::npos) return;
    // Only the value between the original quotes is replaced. Example: setting id 7 in <table
    // id="3" ...> gives <table id="7" ...>.
    tag.replace(j + 1, close - j - 1, escaped);
    return;
  }
  // A missing attribute is added before the closing '>' or before "/>". Example: <table id="7">
  // with name T becomes <table id="7" name="T">.
  size_t insert = tag.size() - 1;
  if (insert > 0 && tag[insert - 1] == '/') --insert;
  tag.insert(insert, " " + name + "=\"" + escaped + "\"");
}

// The prefixed namespace declarations of the root's start tag.
std::vector<TXlsxKeptAttribute> RootNamespaces(const std::vector<uint8_t>& xml) {
  std::vector<TXlsxKeptAttribute> declared;
  const std::string text(xml.begin(), xml.end());
  size_t start = 0, end = 0;
  if (!FindRootTag(text, start, end)) return declared;
  const std::string tag = text.substr(start, end - start);
  for (size_t at = tag.find("xmlns:"); at != std::string::npos; at = tag.find("xmlns:", at + 1)) {
    // Only a declaration that follows white space counts, so the default xmlns and names merely
    // ending in "xmlns:" are passed over.
    if (at == 0 || !(tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\r' || tag[at - 1] == '\n'))
      continue;
    const size_t equals = tag.find('=', at);
    // A malformed declaration stops the scan, keeping those found before it.
    if (equals == std::string::npos) break;
    size_t open = equals + 1;
    while (open < tag.size() && tag[open] != '"' && tag[open] != '\'') ++open;
    if (open >= tag.size()) break;
    const size_t close = tag.find(tag[open], open + 1);
    if (close == std::string::npos) break;
    std::string name = tag.substr(at, equals - at);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r' || name.back() == '\n'))
      name.pop_back();
    // The value as it stands in the file, escapes and all.
    declared.push_back({plat::FromUtf8(name), plat::FromUtf8(tag.substr(open + 1, close - open - 1))});
  }
  return declared;
}

void AppendEscaped(plat::UString& out, plat::UStringView text, bool attribute) {
  // '&', '<', '>' and CR are always escaped. '"', LF and tab are escaped only in attribute values,
  // where a parser would otherwise normalise them.
  for (const char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"':
        if (attribute) out += u"&quot;"; else out += c;
        break;
      case u'\n':
        if (attribute) out += u"&#10;"; else out += c;
        break;
      case u'\r': out += u"&#13;"; break;
      case u'\t':
        if (attribute) out += u"&#9;"; else out += c;
        break;
      default: out += c;
    }
  }
}

void AppendAttribute(plat::UString& out, plat::UStringView name, plat::UStringView value) {
  out += u' ';
  out += name;
  out += u"=\"";
  AppendEscaped(out, value, true);
  out += u'"';
}

void AppendKept(plat::UString& out, const std::vector<TXlsxKeptAttribute>& attributes) {
  for (const TXlsxKeptAttribute& a : attributes) AppendAttribute(out, a.Name, a.Value);
}

plat::UString TableRangeText(const TXlsCellRange& range) {
  // Turns zero-based edges into A1 text: Left 0, Top 0, Right 2, Bottom 9 give "A1:C10", and a
  // one-cell range gives just "A1".
  const plat::UString first = ColToLetters(range.Left + 1) + plat::IntToStr(range.Top + 1);
  if (range.IsOneCell()) return first;
  return first + u":" + ColToLetters(range.Right + 1) + plat::IntToStr(range.Bottom + 1);
}

plat::UString TableCellText(int32_t row, int32_t col) { return ColToLetters(col + 1) + plat::IntToStr(row + 1); }

void AppendFormula(plat::UString& out, plat::UStringView tag, const plat::UString& text, bool array) {
  // An empty formula writes no element at all.
  if (text.empty()) return;
  out += u'<';
  out += tag;
  if (array) out += u" array=\"1\"";
  out += u'>';
  AppendEscaped(out, text, false);
  out += u"</";
  out += tag;
  out += u'>';
}

}  // namespace

bool ReadXlsxTablePart(const std::vector<uint8_t>& xml, TXlsxTable& table) {
  // The table is reset first, so a part that fails to read leaves a default-constructed table
  // behind.
  table = TXlsxTable();
  try {
    plat::TMemoryStream stream(xml);
    std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, false);
    while (reader->NextTag()) {
      if (reader->IsEndTag()) continue;
      // The first start tag is the root, and anything but "table" answers false.
      if (reader->GetLocalName() != u"table") return false;
      // The namespace of either conformance class: the root's own.
      reader->SetMainNamespace(reader->GetNamespaceUri());
      table.Namespace = reader->GetNamespaceUri();
      table.Namespaces = RootNamespaces(xml);
      table.Attributes = KeptAttributes(*reader, {u"id", u"name", u"displayName", u"ref"});
      table.Id = plat::StrToIntDef(reader->GetAttribute(u"id"), 0);
      table.Name = reader->GetAttribute(u"name");
      table.DisplayName = reader->GetAttribute(u"displayName");
      table.Ref = reader->GetAttribute(u"ref");
      table.Range = TableRangeAttribute(*reader);
      if (reader->HasAttribute(u"headerRowCount"))
        table.HeaderRowCount = plat::StrToIntDef(reader->GetAttribute(u"headerRowCount"), 1);
      table.TotalsRowCount = plat::StrToIntDef(reader->GetAttribute(u"totalsRowCount"), 0);
      ReadChildren(*reader, [&] {
        const plat::UStringView tag = reader->GetTagName();
        if (tag == u"autoFilter") {
          ReadTableAutoFilter(*reader, table);
        } else if (tag == u"sortState") {
          reader->SkipTag();
        } else if (tag == u"tableColumns") {
          ReadTableColumns(*reader, table);
        } else if (tag == u"tableStyleInfo") {
          table.HasStyleInfo = true;
          table.StyleName = reader->GetAttribute(u"name");
          table.ShowFirstColumn = TableFlag(*reader, u"showFirstColumn");
          table.ShowLastColumn = TableFlag(*reader, u"showLastColumn");
          table.ShowRowStripes = TableFlag(*reader, u"showRowStripes");
          table.ShowColumnStripes = TableFlag(*reader, u"showColumnStripes");
          reader->SkipTag();
        } else {
          // Unknown children are kept in order. WriteXlsxTablePart writes them after
          // tableStyleInfo, whatever their original position.
          table.Children.push_back(reader->ReadOuterXml());
        }
      });
      // A table with an empty displayName is refused.
      return !table.DisplayName.empty();
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // Not a readable table part.
  }
  return false;
}

std::shared_ptr<ITableDefinition> XlsxTableDefinition(const TXlsxTable& table) {
  // Only the name (from displayName), range, header/totals flags, filter flag, style and each
  // column's name and id go into the definition; the range may be null.
  std::shared_ptr<ITableDefinition> definition = TTableDefinition::Create();
  definition->SetName(table.DisplayName);
  definition->SetRange(table.Range);
  definition->SetHasHeaderRow(table.HeaderRowCount > 0);
  definition->SetHasTotalsRow(table.TotalsRowCount > 0);
  definition->SetHasAutoFilter(table.HasAutoFilter);
  definition->SetStyle({table.StyleName, table.ShowColumnStripes, table.ShowFirstColumn, table.ShowLastColumn,
                        table.ShowRowStripes});
  for (const TXlsxTableColumn& column : table.Columns) definition->AddColumn({column.Name, column.Id});
  return definition;
}

std::vector<uint8_t> RenameXlsxTablePart(const std::vector<uint8_t>& xml, int32_t id, plat::UStringView displayName) {
  // The bytes are edited as UTF-8 text. Without a root tag, the input is returned unchanged.
  std::string text(xml.begin(), xml.end());
  size_t start = 0, end = 0;
  if (!FindRootTag(text, start, end)) return xml;
  std::string tag = text.substr(start, end - start);
  const std::string name = plat::ToUtf8(displayName);
  // name and displayName are both set to displayName, and id to the given id; the rest of the part
  // is left byte for byte.
  SetTagAttribute(tag, "id", std::to_string(id));
  SetTagAttribute(tag, "name", name);
  SetTagAttribute(tag, "displayName", name);
  text.replace(start, end - start, tag);
  return std::vector<uint8_t>(text.begin(), text.end());
}

int32_t TXlsxTable::ShownTotalsRowCount() const {
  const plat::UString* shown = nullptr;
  // When totalsRowShown occurs more than once, the last one counts. "0" or "false" hides the
  // totals row whatever TotalsRowCount says.
  for (const TXlsxKeptAttribute& a : Attributes)
    if (a.Name == u"totalsRowShown") shown = &a.Value;
  return shown && (*shown == u"0" || *shown == u"false") ? 0 : TotalsRowCount;
}

bool TXlsxTable::IsInsideRange(const TXlsCellRange& block) const {
  // A null range is never inside any block.
  return Range.NotNull && Range.Top >= block.Top && Range.Bottom <= block.Bottom && Range.Left >= block.Left &&
         Range.Right <= block.Right;
}

int32_t TXlsxTable::NextColumnId() const {
  // The answer exceeds the column count, every id, and every number in a "ColumnN" name. Example:
  // three columns with ids 1, 2, 5 and names "Column7", "Sales", "x" start at 4, rise to 6 for id
  // 5, and end at 8 for "Column7".
  int32_t next = static_cast<int32_t>(Columns.size()) + 1;
  for (const TXlsxTableColumn& column : Columns) {
    if (column.Id >= next) next = column.Id + 1;
    const plat::UStringView name = column.Name;
    // The prefix is compared with SameText. A bare "Column", and digits longer than nine (which
    // might overflow int32), are skipped.
    if (name.size() <= 6 || !plat::SameText(name.substr(0, 6), u"column")) continue;
    const plat::UStringView digits = name.substr(6);
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
      continue;
    const int32_t n = plat::StrToIntDef(plat::UString(digits), -1);
    if (n >= next) next = n + 1;
  }
  return next;
}

int32_t TXlsxTable::ArrangeInsertRange(const TXlsCellRange& block, int32_t rowCount, int32_t colCount, int32_t& at) {
  // at answers the index of the first added column and the return the number added. Both are 0
  // when nothing is added.
  at = 0;
  if (Range.IsNull()) return 0;
  const int32_t maxRow = DzvConsts::MaxRow(), maxCol = DzvConsts::MaxColumn();
  // The filter range moves with the table range, and Ref is rebuilt from the moved range.
  ArrangeRangeInsert(Range, block, rowCount, 0, colCount, maxRow, maxCol);
  if (HasAutoFilter && AutoFilterRange.NotNull)
    ArrangeRangeInsert(AutoFilterRange, block, rowCount, 0, colCount, maxRow, maxCol);
  Ref = TableRangeText(Range);
  const int32_t width = Range.Right - Range.Left + 1;
  const int32_t count = static_cast<int32_t>(Columns.size());
  if (width < count) {
    // When the range narrowed, columns are removed from the block's offset in the table, clamped
    // to the table. Example: five columns with width now 3 and block.Left two past Range.Left
    // remove columns 2 and 3.
    const int32_t first = std::clamp(block.Left - Range.Left, 0, width);
    Columns.erase(Columns.begin() + first, Columns.begin() + first + (count - width));
  } else if (width > count && count > 0) {
    int32_t id = NextColumnId();
    // The offset is clamped to at least 1, so every new column has a left neighbour to copy. Each
    // copy is taken from the column just before the insertion point, which after the first insert
    // is the previous new column.
    at = std::clamp(block.Left - Range.Left, 1, count);
    const int32_t first = at;
    while (static_cast<int32_t>(Columns.size()) < width) {
      // Example: a three-column table at A:C, with two columns inserted at B, becomes five wide.
      // at is 1, so copies named ColumnN with fresh ids go in at indexes 1 and 2. The function
      // answers 2, with at back at 1.
      TXlsxTableColumn column = Columns[at - 1];
      column.Name = u"Column" + plat::IntToStr(id);
      column.Id = id;
      // A copy keeps no unique name of the XML map.
      std::erase_if(column.Attributes, [](const TXlsxKeptAttribute& a) { return a.Name == u"uniqueName"; });
      Columns.insert(Columns.begin() + at, std::move(column));
      ++id;
      ++at;
    }
    at = first;
    return width - count;
  }
  return 0;
}

namespace {

// The totals function a SUBTOTAL code names; empty for other codes.
plat::UStringView TotalsFunctionOfSubtotal(int32_t code) {
  // Only 101 to 105, 107, 109 and 110 name a function; every other code answers empty.
  switch (code) {
    case 101: return u"average";
    case 102: return u"countNums";
    case 103: return u"count";
    case 104: return u"max";
    case 105: return u"min";
    case 107: return u"stdDev";
    case 109: return u"sum";
    case 110: return u"var";
    default: return {};
  }
}

// SUBTOTAL(1xx,[Column]) over the column itself, in evaluation order: the
// function that code names; empty for any other formula.
plat::UStringView RecognisedTotalsFunction(const TParsedTokenList& tokens, const TXlsxTable& table,
                                           const TXlsxTableColumn& column) {
  // The tokens are in evaluation order, so the only accepted shape is exactly: integer, structured
  // reference, then the SUBTOTAL call.
  if (tokens.Count() != 3) return {};
  const auto* code = dynamic_cast<const TIntDataToken*>(tokens.GetToken(0));
  const auto* ref = dynamic_cast<const TStructRefToken*>(tokens.GetToken(1));
  const auto* call = dynamic_cast<const TBaseFunctionToken*>(tokens.GetToken(2));
  if (!code || !ref || !call || !call->GetFunctionData() || call->GetFunctionData()->Name != u"SUBTOTAL") return {};
  const double n = code->GetNumber();
  // Codes outside 100 to 199 are refused; codes inside with no entry come back empty from
  // TotalsFunctionOfSubtotal.
  if (n < 100 || n >= 200) return {};
  // A reference to another workbook sheet, or one naming another table, is not this column's
  // total.
  if (ref->ExternSheet >= 0 || !(ref->TableName.empty() || ref->TableName == table.Name)) return {};
  // The specifier as written, one pair of brackets taken off, must be the
  // column's name.
  const plat::UString text = ref->GetText(false, nullptr);
  // Example: "Table1[Sales]" or "[Sales]" give "Sales" and match column Sales.
  // "Table1[[#Totals],[Sales]]" gives "[#Totals],[Sales]", which matches no column, so the cell is
  // kept as a custom formula.
  const size_t open = text.find(u'[');
  if (open == plat::UString::npos || text.size() < open + 2 || text.back() != u']') return {};
  if (text.substr(open + 1, text.size() - open - 2) != column.Name) return {};
  return TotalsFunctionOfSubtotal(static_cast<int32_t>(n));
}

// The formula of a cell and whether it is an array formula's; null for a
// cell without one.
const TParsedTokenList* CellFormulaTokens(const TSheet& sheet, int32_t row, int32_t col, bool& array,
                                          int32_t& baseRow, int32_t& baseCol) {
  array = false;
  baseRow = row;
  baseCol = col;
  const TFormulaRecord* formula = sheet.Cells->GetFormula(row, col);
  if (!formula || !formula->Tokens) return nullptr;
  int32_t r = 0, c = 0;
  TArrayRecord* master = nullptr;
  // A cell inside an array formula answers the master's tokens and its top-left cell as base, so
  // text conversion is relative to where the formula is stored.
  if (formula->ArrayRecord()) {
    master = formula->ArrayRecord();
  } else if (formula->GetExpReference(r, c)) {
    // An expression reference with no array record behind it falls back to the cell's own tokens.
    if (!sheet.Cells->GetArrayRecord(r, c, master)) master = nullptr;
  }
  if (master && master->Tokens) {
    array = true;
    baseRow = master->FirstRow;
    baseCol = master->FirstCol;
    return master->Tokens.get();
  }
  return formula->Tokens.get();
}

}  // namespace

void TXlsxTable::LoadColumnsFromCells(const TSheet& sheet, const ITableDefinition* definition, bool recreate) {
  // Nothing is done for a null range, or when there is neither a header row nor a definition to
  // take names from.
  if (Range.IsNull() || (HeaderRowCount <= 0 && !definition)) return;
  // recreate rebuilds the columns with ids 1 to width. Otherwise the existing columns must number
  // exactly the width, or message 99 is raised.
  if (recreate)
    Columns.clear();
  else if (static_cast<int32_t>(Columns.size()) != Range.Right - Range.Left + 1)
    DzvRaiseXlsError(99, {Name});
  // Names are keyed in invariant upper case, so "Sales" and "SALES" clash.
  std::map<plat::UString, plat::UString> seen;  // upper-case text, its cell
  const int32_t totals = ShownTotalsRowCount();
  for (int32_t c = Range.Left; c <= Range.Right; ++c) {
    plat::UString text;
    int32_t xf = -1;
    if (HeaderRowCount <= 0) {
      // Without a header row, names come from the definition's columns, and too few of them raises
      // message 99.
      if (c - Range.Left >= definition->ColumnCount()) DzvRaiseXlsError(99, {Name});
      text = definition->GetColumn(c - Range.Left).Name;
    } else {
      TCellValue value;
      // Only a string value gives a name. Numbers, empty cells and rows past the cell list give
      // empty text, which raises message 96 with the cell.
      if (sheet.Cells && Range.Top < sheet.Cells->Count()) sheet.Cells->GetValueAndXF(Range.Top, c, -1, value, xf);
      if (value.IsString()) text = value.GetAsString();
    }
    const plat::UString cell = TableCellText(Range.Top, c);
    if (text.empty()) DzvRaiseXlsError(96, {cell});
    const auto [it, added] = seen.emplace(StrToUpperInvariant(text), cell);
    // A clash raises message 97 with the first cell and this one.
    if (!added) DzvRaiseXlsError(97, {it->second, cell});
    if (recreate) {
      Columns.emplace_back();
      Columns.back().Id = c - Range.Left + 1;
    }
    TXlsxTableColumn& column = Columns[c - Range.Left];
    column.Name = text;
    // Totals are read only when the totals row is shown and the sheet has cells; the totals row is
    // taken as the range's last row.
    if (totals <= 0 || !sheet.Cells) continue;
    // The totals row: a formula is a totals function or a custom formula,
    // anything else a label.
    const int32_t row = Range.Bottom;
    bool array = false;
    int32_t baseRow = row, baseCol = c;
    const TParsedTokenList* tokens =
        row < sheet.Cells->Count() ? CellFormulaTokens(sheet, row, c, array, baseRow, baseCol) : nullptr;
    if (tokens) {
      column.TotalsRowFormula.clear();
      column.TotalsRowFormulaArray = false;
      const plat::UStringView function = RecognisedTotalsFunction(*tokens, *this, column);
      if (!function.empty()) {
        // A recognised SUBTOTAL keeps only the function name, with no formula text.
        column.TotalsRowFunction = plat::UString(function);
        continue;
      }
      column.TotalsRowFunction = u"custom";
      IFormulaGlobals* globals = sheet.Globals ? sheet.Globals->GetFormulaGlobals() : nullptr;
      // Any other formula becomes "custom", with its text made relative to the formula's base cell
      // and its array flag kept.
      column.TotalsRowFormula =
          ConvertTokensToText(*tokens, baseRow, baseCol, 0, true, false, false, true, 0, globals, nullptr);
      column.TotalsRowFormulaArray = array;
    } else {
      TCellValue total;
      if (row < sheet.Cells->Count()) sheet.Cells->GetValueAndXF(row, c, -1, total, xf);
      // A cell without a formula gives its shown text as label, or an empty label, and no totals
      // function.
      column.TotalsRowLabel = total.IsEmpty() ? plat::UString() : total.ToString();
      column.TotalsRowFunction.clear();
    }
  }
}

void TXlsxTable::SetDefinition(const ITableDefinition& definition, const TSheet& sheet) {
  // Works on a copy that is assigned back only at the end, so any message raised leaves this table
  // as it was.
  TXlsxTable table = *this;
  table.Range = definition.GetRange();
  // The range must be non-null, inside the sheet, and not reversed; otherwise message 99 is
  // raised.
  if (table.Range.IsNull() || table.Range.Top < 0 || table.Range.Left < 0 || table.Range.Bottom > DzvConsts::MaxRow() ||
      table.Range.Right > DzvConsts::MaxColumn() || table.Range.Top > table.Range.Bottom ||
      table.Range.Left > table.Range.Right)
    DzvRaiseXlsError(99, {Name});
  table.Ref = TableRangeText(table.Range);
  std::erase_if(table.Attributes, [](const TXlsxKeptAttribute& a) {
    return a.Name == u"comment" || a.Name == u"headerRowCount" || a.Name == u"totalsRowCount" ||
           a.Name == u"totalsRowShown";
  });
  if (!definition.GetComment().empty()) table.Attributes.push_back({u"comment", definition.GetComment()});
  const TTableStyle style = definition.GetStyle();
  table.HasStyleInfo = true;
  table.StyleName = style.Name;
  table.ShowFirstColumn = style.ShowFirstColumn;
  table.ShowLastColumn = style.ShowLastColumn;
  table.ShowRowStripes = style.ShowRowStripes;
  table.ShowColumnStripes = style.ShowColumnStripes;
  table.HeaderRowCount = definition.GetHasHeaderRow() ? 1 : 0;
  table.TotalsRowCount = definition.GetHasTotalsRow() ? 1 : 0;
  // Only a missing header row is written as headerRowCount="0". A totals row is written as
  // totalsRowCount="1", and no totals row as totalsRowShown="0", so ShownTotalsRowCount follows
  // TotalsRowCount.
  if (table.HeaderRowCount != 1) table.Attributes.push_back({u"headerRowCount", u"0"});
  if (table.TotalsRowCount != 0) table.Attributes.push_back({u"totalsRowCount", u"1"});
  else table.Attributes.push_back({u"totalsRowShown", u"0"});
  table.HasAutoFilter = definition.GetHasAutoFilter();
  table.AutoFilterRange = TXlsCellRange();
  table.AutoFilterAttributes.clear();
  table.AutoFilterChildren.clear();
  if (table.HasAutoFilter) {
    table.AutoFilterRange = table.Range;
    // The filter covers the whole range, less the totals row but never above the top row. Example:
    // A1:C10 with a totals row gives A1:C9.
    if (table.TotalsRowCount > 0) table.AutoFilterRange.Bottom = std::max(table.Range.Top, table.Range.Bottom - 1);
  }
  // The header and shown totals rows must leave a data row. Example: A1:C2 with both has Bottom 1
  // < 0 + 1 + 1, so message 100 is raised; a header alone needs two rows.
  if (table.Range.Bottom < table.Range.Top + table.HeaderRowCount + table.ShownTotalsRowCount())
    DzvRaiseXlsError(100, {Name});
  table.LoadColumnsFromCells(sheet, &definition, true);
  *this = std::move(table);
}

TXlsxTable XlsxTableFromDefinition(const ITableDefinition& definition, int32_t id, const TSheet& sheet) {
  const plat::UString name = definition.GetName();
  // An invalid name raises message 98 before anything else is built.
  CheckXlsxTableName(name);
  TXlsxTable table;
  table.Name = table.DisplayName = name;
  table.Id = id;
  // New tables use the transitional main spreadsheet namespace, and name and displayName are the
  // same.
  table.Namespace = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  table.SetDefinition(definition, sheet);
  return table;
}

namespace {

// One axis of ArrangeRangeInsert: the range's first and last row (or
// column) against the block's; message 49 or 50 when the start leaves the
// sheet.
void ArrangeTableRangeAxis(int32_t& first, int32_t& last, int32_t blockFirst, int32_t blockLast, int32_t count, int32_t floor,
                 int32_t max, int32_t message) {
  // The shift is the count times the block's size, taken in 64 bits so large counts cannot
  // overflow before the checks.
  const int64_t shift = static_cast<int64_t>(count) * (blockLast - blockFirst + 1);
  const int32_t oldLast = last;
  if (first >= blockFirst) {
    const int64_t moved = first + shift;
    // An edge pushed past the sheet raises the message with one-based numbers.
    if (moved > max) DzvRaiseXlsError(message, {TVarRec(static_cast<int32_t>(moved + 1)), TVarRec(max + 1)});
    // Only a start at or after the block moves. On deletion it is held at the block's first row
    // and at 0, so a range starting in deleted rows starts where they were.
    first = static_cast<int32_t>(std::max<int64_t>(0, std::max<int64_t>(moved, blockFirst)));
  }
  // The end moves only when at or past the block's end. On deletion an end already at the sheet's
  // last row stays there. The result is capped at the sheet's last row.
  if (oldLast >= blockLast && !(count < 0 && oldLast == max))
    last = static_cast<int32_t>(std::min<int64_t>(oldLast + shift, max));
  // Example: rows 5 to 9 with four rows deleted at 3 to 6 (count -1) give a start of max(1, 3) = 3
  // and an end of 9 - 4 = 5. The end is then kept at least floor past the start.
  last = std::max(last, first + floor);
}

}  // namespace

void ArrangeRangeInsert(TXlsCellRange& range, const TXlsCellRange& block, int32_t rowCount, int32_t floor,
                        int32_t colCount, int32_t maxRow, int32_t maxCol) {
  const TXlsCellRange before = range;
  // Rows shift only when the range's columns lie within the block's, and columns only when its
  // rows do. Both tests use the range as it was before the call. floor applies to rows only.
  if (rowCount != 0 && before.Left >= block.Left && before.Right <= block.Right)
    ArrangeTableRangeAxis(range.Top, range.Bottom, block.Top, block.Bottom, rowCount, floor, maxRow, 49);
  if (colCount != 0 && before.Top >= block.Top && before.Bottom <= block.Bottom)
    ArrangeTableRangeAxis(range.Left, range.Right, block.Left, block.Right, colCount, 0, maxCol, 50);
}

void ArrangeRangeMove(TXlsCellRange& range, const TXlsCellRange& source, int32_t row, int32_t col, int32_t maxRow,
                      int32_t maxCol) {
  // Only a range wholly inside the source moves; it is offset by the destination minus the
  // source's top-left.
  if (!(range.Top >= source.Top && range.Bottom <= source.Bottom && range.Left >= source.Left &&
        range.Right <= source.Right))
    return;
  const int64_t dr = static_cast<int64_t>(row) - source.Top, dc = static_cast<int64_t>(col) - source.Left;
  const int64_t edges[] = {range.Top + dr, range.Bottom + dr, range.Left + dc, range.Right + dc};
  // All four edges are checked before any is stored, so a move that leaves the sheet raises 49 or
  // 50 and changes nothing.
  for (int i = 0; i < 2; ++i)
    if (edges[i] < 0 || edges[i] > maxRow)
      DzvRaiseXlsError(49, {TVarRec(static_cast<int32_t>(edges[i] + 1)), TVarRec(maxRow + 1)});
  for (int i = 2; i < 4; ++i)
    if (edges[i] < 0 || edges[i] > maxCol)
      DzvRaiseXlsError(50, {TVarRec(static_cast<int32_t>(edges[i] + 1)), TVarRec(maxCol + 1)});
  range.Top = static_cast<int32_t>(edges[0]);
  range.Bottom = static_cast<int32_t>(edges[1]);
  range.Left = static_cast<int32_t>(edges[2]);
  range.Right = static_cast<int32_t>(edges[3]);
}

void CheckXlsxTableName(plat::UStringView name) {
  bool builtIn = false;
  // The built-in flag is not used. A one-character name whose code is 13 or lower is refused as
  // well.
  if (!IsValidNamedRangeName(name, builtIn) || (name.size() == 1 && name[0] <= 13))
    DzvRaiseXlsError(98, {plat::UString(name)});
}

std::vector<uint8_t> WriteXlsxTablePart(const TXlsxTable& table) {
  // The part is built as text, starting with a declaration and the root's namespace.
  plat::UString out = u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<table xmlns=\"";
  AppendEscaped(out, table.Namespace, true);
  out += u'"';
  // Kept declarations are written as read, with no escaping added, since their values were kept
  // raw.
  for (const TXlsxKeptAttribute& ns : table.Namespaces) {
    // Declared as read, escapes and all.
    out += u' ';
    out += ns.Name;
    out += u"=\"";
    out += ns.Value;
    out += u'"';
  }
  // An id of -1 and an empty name are left out; displayName is always written.
  if (table.Id != -1) AppendAttribute(out, u"id", plat::IntToStr(table.Id));
  if (!table.Name.empty()) AppendAttribute(out, u"name", table.Name);
  AppendAttribute(out, u"displayName", table.DisplayName);
  // The ref comes from the range when it reads as one. Otherwise the ref text as read is written,
  // so an unreadable ref survives the round trip.
  if (table.Range.NotNull)
    AppendAttribute(out, u"ref", TableRangeText(table.Range));
  else if (!table.Ref.empty())
    AppendAttribute(out, u"ref", table.Ref);
  AppendKept(out, table.Attributes);
  out += u'>';
  if (table.HasAutoFilter) {
    out += u"<autoFilter";
    if (table.AutoFilterRange.NotNull) AppendAttribute(out, u"ref", TableRangeText(table.AutoFilterRange));
    AppendKept(out, table.AutoFilterAttributes);
    if (table.AutoFilterChildren.empty()) {
      out += u"/>";
    } else {
      out += u'>';
      for (const plat::UString& child : table.AutoFilterChildren) out += child;
      out += u"</autoFilter>";
    }
  }
  out += u"<tableColumns count=\"" + plat::IntToStr(static_cast<int32_t>(table.Columns.size())) + u"\">";
  for (const TXlsxTableColumn& column : table.Columns) {
    out += u"<tableColumn";
    AppendAttribute(out, u"id", plat::IntToStr(column.Id));
    AppendAttribute(out, u"name", column.Name);
    // A "none" totals function is not written.
    if (!column.TotalsRowFunction.empty() && column.TotalsRowFunction != u"none")
      AppendAttribute(out, u"totalsRowFunction", column.TotalsRowFunction);
    if (!column.TotalsRowLabel.empty()) AppendAttribute(out, u"totalsRowLabel", column.TotalsRowLabel);
    AppendKept(out, column.Attributes);
    const bool empty = column.CalculatedColumnFormula.empty() && column.TotalsRowFormula.empty() &&
                       column.Children.empty();
    // A column with no formulas and no kept children is written as an empty element.
    if (empty) {
      out += u"/>";
      continue;
    }
    out += u'>';
    AppendFormula(out, u"calculatedColumnFormula", column.CalculatedColumnFormula,
                  column.CalculatedColumnFormulaArray);
    AppendFormula(out, u"totalsRowFormula", column.TotalsRowFormula, column.TotalsRowFormulaArray);
    for (const plat::UString& child : column.Children) out += child;
    out += u"</tableColumn>";
  }
  out += u"</tableColumns>";
  if (table.HasStyleInfo) {
    out += u"<tableStyleInfo";
    if (!table.StyleName.empty()) AppendAttribute(out, u"name", table.StyleName);
    AppendAttribute(out, u"showFirstColumn", table.ShowFirstColumn ? u"1" : u"0");
    AppendAttribute(out, u"showLastColumn", table.ShowLastColumn ? u"1" : u"0");
    AppendAttribute(out, u"showRowStripes", table.ShowRowStripes ? u"1" : u"0");
    AppendAttribute(out, u"showColumnStripes", table.ShowColumnStripes ? u"1" : u"0");
    out += u"/>";
  }
  // Children kept from the read are written last, after tableStyleInfo, in their read order.
  for (const plat::UString& child : table.Children) out += child;
  out += u"</table>";
  const std::string text = plat::ToUtf8(out);
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace dzv
