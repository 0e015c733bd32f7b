#include "engine/xlsx/XlsxTable.h"

#include <exception>
#include <memory>
#include <string>

#include "engine/containers/OpenXmlReader.h"
#include "engine/formulas/TableDefinition.h"
#include "engine/xlsx/XlsxChildren.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace {

bool TableFlag(const TOpenXmlReader& reader, plat::UStringView name) {
  const plat::UString& value = reader.GetAttribute(name);
  return value == u"1" || value == u"true";
}

void ReadTableColumns(TOpenXmlReader& reader, TXlsxTable& table) {
  ReadChildren(reader, [&] {
    if (reader.GetTagName() != u"tableColumn") return reader.SkipTag();
    TXlsxTableColumn column;
    column.Id = plat::StrToIntDef(reader.GetAttribute(u"id"), 0);
    column.Name = reader.GetAttribute(u"name");
    column.TotalsRowFunction = reader.GetAttribute(u"totalsRowFunction");
    column.TotalsRowLabel = reader.GetAttribute(u"totalsRowLabel");
    ReadChildren(reader, [&] {
      const plat::UStringView tag = reader.GetTagName();
      if (tag == u"calculatedColumnFormula")
        column.CalculatedColumnFormula = reader.ReadElementText();
      else if (tag == u"totalsRowFormula")
        column.TotalsRowFormula = reader.ReadElementText();
      else
        reader.SkipTag();
    });
    table.Columns.push_back(std::move(column));
  });
}

// The start tag of the root element: [start, end) of "<x:table ...>".
bool FindRootTag(const std::string& text, size_t& start, size_t& end) {
  size_t at = 0;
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
    if (at == std::string::npos) return false;
    ++at;
  }
  return false;
}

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
    if (!(before == ' ' || before == '\t' || before == '\r' || before == '\n')) continue;
    if (tag.compare(i, name.size(), name) != 0) continue;
    size_t j = i + name.size();
    while (j < tag.size() && (tag[j] == ' ' || tag[j] == '\t' || tag[j] == '\r' || tag[j] == '\n')) ++j;
    if (j >= tag.size() || tag[j] != '=') continue;
    ++j;
    while (j < tag.size() && (tag[j] == ' ' || tag[j] == '\t' || tag[j] == '\r' || tag[j] == '\n')) ++j;
    if (j >= tag.size() || (tag[j] != '"' && tag[j] != '\'')) return;
    const size_t close = tag.find(tag[j], j + 1);
    if (close == std::string::npos) return;
    tag.replace(j + 1, close - j - 1, escaped);
    return;
  }
  size_t insert = tag.size() - 1;
  if (insert > 0 && tag[insert - 1] == '/') --insert;
  tag.insert(insert, " " + name + "=\"" + escaped + "\"");
}

}  // namespace

bool ReadXlsxTablePart(const std::vector<uint8_t>& xml, TXlsxTable& table) {
  table = TXlsxTable();
  try {
    plat::TMemoryStream stream(xml);
    std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, false);
    while (reader->NextTag()) {
      if (reader->IsEndTag()) continue;
      if (reader->GetLocalName() != u"table") return false;
      // The namespace of either conformance class: the root's own.
      reader->SetMainNamespace(reader->GetNamespaceUri());
      table.Id = plat::StrToIntDef(reader->GetAttribute(u"id"), 0);
      table.Name = reader->GetAttribute(u"name");
      table.DisplayName = reader->GetAttribute(u"displayName");
      table.Ref = reader->GetAttribute(u"ref");
      table.Range = reader->GetAttributeAsRange(u"ref", false);
      if (reader->HasAttribute(u"headerRowCount"))
        table.HeaderRowCount = plat::StrToIntDef(reader->GetAttribute(u"headerRowCount"), 1);
      table.TotalsRowCount = plat::StrToIntDef(reader->GetAttribute(u"totalsRowCount"), 0);
      ReadChildren(*reader, [&] {
        const plat::UStringView tag = reader->GetTagName();
        if (tag == u"autoFilter") {
          table.HasAutoFilter = true;
          reader->SkipTag();
        } else if (tag == u"tableColumns") {
          ReadTableColumns(*reader, table);
        } else if (tag == u"tableStyleInfo") {
          table.StyleName = reader->GetAttribute(u"name");
          table.ShowFirstColumn = TableFlag(*reader, u"showFirstColumn");
          table.ShowLastColumn = TableFlag(*reader, u"showLastColumn");
          table.ShowRowStripes = TableFlag(*reader, u"showRowStripes");
          table.ShowColumnStripes = TableFlag(*reader, u"showColumnStripes");
          reader->SkipTag();
        } else {
          reader->SkipTag();
        }
      });
      return !table.DisplayName.empty();
    }
  } catch (const std::exception&) {
    // Not a readable table part.
  }
  return false;
}

std::shared_ptr<ITableDefinition> XlsxTableDefinition(const TXlsxTable& table) {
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
  std::string text(xml.begin(), xml.end());
  size_t start = 0, end = 0;
  if (!FindRootTag(text, start, end)) return xml;
  std::string tag = text.substr(start, end - start);
  const std::string name = plat::ToUtf8(displayName);
  SetTagAttribute(tag, "id", std::to_string(id));
  SetTagAttribute(tag, "name", name);
  SetTagAttribute(tag, "displayName", name);
  text.replace(start, end - start, tag);
  return std::vector<uint8_t>(text.begin(), text.end());
}

plat::UString FreeXlsxTableName(plat::UStringView name, const std::function<bool(plat::UStringView)>& taken) {
  if (!taken(name)) return plat::UString(name);
  size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= u'0' && name[digits - 1] <= u'9') --digits;
  const plat::UString base(name.substr(0, digits));
  int64_t n = 0;
  // A long run of digits counts from 1 again.
  if (digits < name.size() && name.size() - digits <= 9) n = plat::StrToInt64(name.substr(digits));
  for (;;) {
    const plat::UString candidate = base + plat::IntToStr(++n);
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace dzv
