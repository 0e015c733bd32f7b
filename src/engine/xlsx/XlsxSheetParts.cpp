#include "engine/xlsx/XlsxSheetParts.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

#include "engine/biff8/BgPicRecord.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SheetTables.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/containers/PictureParts.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/CellValue.h"
#include "engine/core/StrUtils.h"
#include "engine/core/XlsMessages.h"
#include "engine/biff8/Workbook.h"
#include "engine/xlsx/XlsxTable.h"
#include "engine/biff8/XlsxTableCache.h"
#include "engine/xlsx/XlsxShared.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

namespace {

const char16_t* const kSlicerRelationshipType = u"http://schemas.microsoft.com/office/2007/relationships/slicer";
const char16_t* const kTimelineRelationshipType = u"http://schemas.microsoft.com/office/2011/relationships/timeline";

void Trace(plat::UString text) {
  if (DudoZovTrace::HasListener())
    DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(kXlsxDroppedPartTrace, std::move(text)));
}

// The last path segment of a relationship type.
plat::UStringView TypeName(plat::UStringView type) {
  const size_t slash = type.rfind(u'/');
  return slash == plat::UStringView::npos ? type : type.substr(slash + 1);
}

// Where the writer puts a part of a relationship type; empty for types it
// keeps under their own names.
plat::UStringView NamePrefix(plat::UStringView type) {
  static const std::pair<const char16_t*, const char16_t*> kPrefixes[] = {
      {u"drawing", u"/xl/drawings/drawing"},
      {u"vmlDrawing", u"/xl/drawings/vmlDrawing"},
      {u"comments", u"/xl/comments"},
      {u"table", u"/xl/tables/table"},
      {u"image", kMediaPartPrefix},
      {u"chart", u"/xl/charts/chart"},
      {u"chartUserShapes", u"/xl/drawings/drawing"},
      {u"chartStyle", u"/xl/charts/style"},
      {u"chartColorStyle", u"/xl/charts/colors"},
      {u"queryTable", u"/xl/queryTables/queryTable"},
      {u"ctrlProp", u"/xl/ctrlProps/ctrlProp"},
      {u"oleObject", u"/xl/embeddings/oleObject"},
      {u"package", u"/xl/embeddings/package"},
  };
  const plat::UStringView name = TypeName(type);
  for (const auto& [kind, prefix] : kPrefixes)
    if (name == kind) return prefix;
  return {};
}

// ".xml" of "../drawings/drawing1.xml"; empty without one.
plat::UString Extension(plat::UStringView target) {
  const size_t slash = target.rfind(u'/');
  const size_t dot = target.rfind(u'.');
  if (dot == plat::UStringView::npos || (slash != plat::UStringView::npos && dot < slash)) return {};
  plat::UString ext(target.substr(dot));
  // Only a plain extension is taken over.
  for (size_t i = 1; i < ext.size(); ++i) {
    const char16_t c = ext[i];
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) return {};
  }
  return ext.size() > 1 && ext.size() <= 8 ? ext : plat::UString();
}

bool IsXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool IsRelationshipsNamespace(plat::UStringView uri) {
  return uri == GetOpenXmlNamespaces(false)[TOfficeNamespace::Relationships] ||
         uri == GetOpenXmlNamespaces(true)[TOfficeNamespace::Relationships];
}

// An attribute at pos (its name's first character): name, and the range
// of its value. False when no attribute in quotes follows.
bool ParseAttribute(plat::UStringView xml, size_t pos, plat::UStringView& name, size_t& valueStart,
                    size_t& valueEnd) {
  size_t i = pos;
  while (i < xml.size() && !IsXmlSpace(xml[i]) && xml[i] != u'=' && xml[i] != u'>' && xml[i] != u'/') ++i;
  name = xml.substr(pos, i - pos);
  while (i < xml.size() && IsXmlSpace(xml[i])) ++i;
  if (i >= xml.size() || xml[i] != u'=') return false;
  ++i;
  while (i < xml.size() && IsXmlSpace(xml[i])) ++i;
  if (i >= xml.size() || (xml[i] != u'"' && xml[i] != u'\'')) return false;
  const char16_t quote = xml[i];
  valueStart = i + 1;
  valueEnd = xml.find(quote, valueStart);
  return valueEnd != plat::UStringView::npos;
}

// The element text with every attribute of the relationships namespace
// given the id newId answers for its value, and the namespace declared as
// relationshipsUri. False when newId answers empty for a value.
bool RewriteRelationshipIds(plat::UString& xml, plat::UStringView relationshipsUri,
                            const std::function<plat::UString(plat::UStringView)>& newId) {
  // The prefixes bound to a relationships namespace.
  std::vector<plat::UString> prefixes;
  const plat::UStringView declaration = u"xmlns:";
  for (size_t at = xml.find(declaration); at != plat::UString::npos; at = xml.find(declaration, at + 1)) {
    if (at == 0 || !IsXmlSpace(xml[at - 1])) continue;
    plat::UStringView name;
    size_t start = 0, end = 0;
    if (!ParseAttribute(xml, at, name, start, end)) continue;
    if (IsRelationshipsNamespace(plat::UStringView(xml).substr(start, end - start)))
      prefixes.emplace_back(name.substr(declaration.size()));
  }
  if (prefixes.empty()) return true;
  plat::UString out;
  out.reserve(xml.size());
  size_t copied = 0;
  for (size_t i = 1; i < xml.size(); ++i) {
    if (!IsXmlSpace(xml[i - 1])) continue;
    plat::UStringView name;
    size_t start = 0, end = 0;
    const plat::UStringView rest = plat::UStringView(xml).substr(i);
    bool isDeclaration = false, isReference = false;
    for (const plat::UString& prefix : prefixes) {
      if (rest.starts_with(declaration) && rest.substr(declaration.size()).starts_with(prefix) &&
          rest.size() > declaration.size() + prefix.size() &&
          (rest[declaration.size() + prefix.size()] == u'=' || IsXmlSpace(rest[declaration.size() + prefix.size()])))
        isDeclaration = true;
      else if (rest.starts_with(prefix) && rest.size() > prefix.size() && rest[prefix.size()] == u':')
        isReference = true;
    }
    if (!isDeclaration && !isReference) continue;
    if (!ParseAttribute(xml, i, name, start, end)) continue;
    plat::UString value;
    if (isDeclaration) {
      if (!IsRelationshipsNamespace(plat::UStringView(xml).substr(start, end - start))) continue;
      value = plat::UString(relationshipsUri);
    } else {
      value = newId(plat::UStringView(xml).substr(start, end - start));
      if (value.empty()) return false;
    }
    out.append(xml, copied, start - copied);
    out += value;
    copied = end;
    i = end;
  }
  out.append(xml, copied, plat::UString::npos);
  xml = std::move(out);
  return true;
}

bool IsTablePart(const TPartsAndRelationships& tree) {
  return TypeName(tree.Relationship.Type) == u"table" && tree.Relationship.TargetMode != 1 && tree.Data;
}

void NameTableParts(TXlsxKeptSheetParts& kept);

}  // namespace

TXlsxKeptSheetParts::TXlsxKeptSheetParts() = default;
TXlsxKeptSheetParts::~TXlsxKeptSheetParts() = default;

bool XlsxKeptElementPlace(plat::UStringView localName, TXlsxKeptElement& place) {
  static const std::pair<const char16_t*, TXlsxKeptElement> kPlaces[] = {
      {u"drawing", TXlsxKeptElement::Drawing},
      {u"legacyDrawing", TXlsxKeptElement::LegacyDrawing},
      {u"legacyDrawingHF", TXlsxKeptElement::LegacyDrawingHF},
      {u"drawingHF", TXlsxKeptElement::DrawingHF},
      {u"picture", TXlsxKeptElement::Picture},
      {u"oleObjects", TXlsxKeptElement::OleObjects},
      {u"controls", TXlsxKeptElement::Controls},
      {u"tableParts", TXlsxKeptElement::TableParts},
  };
  for (const auto& [name, value] : kPlaces)
    if (localName == name) {
      place = value;
      return true;
    }
  return false;
}

void ReadXlsxKeptSheetElement(TOpenXmlReader& reader, TSheet& sheet, TXlsxKeptElement place) {
  plat::UString xml = reader.ReadOuterXml();
  if (!sheet.XlsxKeptParts) sheet.XlsxKeptParts = std::make_shared<TXlsxKeptSheetParts>();
  // A sheet part holds each of them once; a repeated one is dropped.
  for (const auto& element : sheet.XlsxKeptParts->Elements)
    if (element.Place == place) return;
  sheet.XlsxKeptParts->Elements.push_back({place, std::move(xml)});
}

void ReadXlsxKeptSheetParts(TOpenXmlReader& reader, TSheet& sheet) {
  const plat::UString part = reader.CurrentPartName();
  if (part.empty()) return;
  std::vector<plat::UString> excluded{kSlicerRelationshipType, kTimelineRelationshipType};
  for (const bool strict : {false, true}) {
    const TOpenXmlNamespaces& ns = GetOpenXmlNamespaces(strict);
    excluded.push_back(ns[TOfficeNamespace::RelHyperlink]);
    excluded.push_back(ns[TOfficeNamespace::RelPrinterSettings]);
    excluded.push_back(ns[TOfficeNamespace::RelPivotTable]);
  }
  for (auto& tree : reader.GetRelatedPartsExceptList(part, excluded)) {
    if (!tree || tree->Relationship.Target.empty()) continue;
    if (!sheet.XlsxKeptParts) sheet.XlsxKeptParts = std::make_shared<TXlsxKeptSheetParts>();
    sheet.XlsxKeptParts->Parts.push_back(std::move(tree));
    sheet.XlsxKeptParts->Tables.reset();
  }
}

bool HasXlsxKeptSheetParts(const TSheet& sheet) { return sheet.XlsxKeptParts && !sheet.XlsxKeptParts->Empty(); }

plat::UString XlsxKeptSheetPartsNote(const TSheet& sheet, const plat::UString& sheetName) {
  if (!HasXlsxKeptSheetParts(sheet)) return {};
  std::vector<plat::UString> items;
  bool many = false;
  const auto add = [&](plat::UString item, bool plural) {
    if (std::find(items.begin(), items.end(), item) != items.end()) return;
    items.push_back(std::move(item));
    many = many || plural;
  };
  for (const TXlsxKeptSheetParts::TElement& element : sheet.XlsxKeptParts->Elements) {
    switch (element.Place) {
      case TXlsxKeptElement::Drawing: add(u"the drawing", false); break;
      case TXlsxKeptElement::LegacyDrawing: add(u"the VML drawing", false); break;
      case TXlsxKeptElement::LegacyDrawingHF:
      case TXlsxKeptElement::DrawingHF: add(u"the header and footer pictures", true); break;
      case TXlsxKeptElement::Picture: add(u"the background picture", false); break;
      case TXlsxKeptElement::OleObjects: add(u"the embedded objects", true); break;
      case TXlsxKeptElement::Controls: add(u"the controls", true); break;
      case TXlsxKeptElement::TableParts: {
        const std::vector<TXlsxTable>& tables = XlsxSheetTables(sheet);
        if (tables.empty()) {
          add(u"the tables", true);
          break;
        }
        plat::UString names;
        for (size_t i = 0; i < tables.size(); ++i) {
          if (i > 0) names += i + 1 == tables.size() ? u" and " : u", ";
          names += u"\"" + (tables[i].DisplayName.empty() ? tables[i].Name : tables[i].DisplayName) + u"\"";
        }
        add((tables.size() == 1 ? u"the table " : u"the tables ") + names, tables.size() > 1);
        break;
      }
    }
  }
  if (items.empty()) add(u"the parts kept from the .xlsx file", true);
  plat::UString text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? u" and " : u", ";
    text += items[i];
  }
  text[0] = u'T';
  return text + u" of the sheet \"" + sheetName + (many || items.size() > 1 ? u"\" are" : u"\" is") +
         u" not saved in this format.";
}

const std::vector<TXlsxTable>& XlsxSheetTables(const TSheet& sheet) {
  static const std::vector<TXlsxTable> kNone;
  if (!sheet.XlsxKeptParts) return kNone;
  const TXlsxKeptSheetParts& kept = *sheet.XlsxKeptParts;
  if (!kept.Tables) {
    auto tables = std::make_shared<std::vector<TXlsxTable>>();
    for (const auto& tree : kept.Parts) {
      if (!IsTablePart(*tree)) continue;
      TXlsxTable table;
      if (!ReadXlsxTablePart(*tree->Data, table)) continue;
      table.RelationshipId = tree->Relationship.Id;
      tables->push_back(std::move(table));
    }
    kept.Tables = std::move(tables);
  }
  return *kept.Tables;
}

std::vector<TXlsxTable>* EditXlsxSheetTables(TSheet& sheet) {
  if (!sheet.XlsxKeptParts) return nullptr;
  XlsxSheetTables(sheet);
  return sheet.XlsxKeptParts->Tables.get();
}

void DeleteXlsxSheetTable(TSheet& sheet, size_t index) {
  std::vector<TXlsxTable>* tables = EditXlsxSheetTables(sheet);
  if (!tables || index >= tables->size()) return;
  const plat::UString id = (*tables)[index].RelationshipId;
  TXlsxTableCache& names = sheet.Globals->TableNames();
  if (names.Contains((*tables)[index].DisplayName)) names.Remove((*tables)[index].DisplayName);
  tables->erase(tables->begin() + static_cast<std::ptrdiff_t>(index));
  TXlsxKeptSheetParts& kept = *sheet.XlsxKeptParts;
  std::erase_if(kept.Parts, [&](const auto& tree) { return IsTablePart(*tree) && tree->Relationship.Id == id; });
  NameTableParts(kept);
}

namespace {

TXlsxTableCache& SheetBookTableNames(const TSheet& sheet) { return sheet.Globals->TableNames(); }

// Whether a defined name of the sheet's workbook is called name.
std::function<bool(plat::UStringView)> SheetDefinedNames(const TSheet& sheet) {
  TWorkbookGlobals* globals = sheet.Globals;
  return [globals](plat::UStringView name) { return globals->Names.ContainsName(plat::UString(name)); };
}

// The part of the sheet that holds the table of a relationship id, or null.
const TPartsAndRelationships* SheetTablePart(const TSheet& sheet, plat::UStringView relationshipId) {
  if (!sheet.XlsxKeptParts) return nullptr;
  for (const auto& tree : sheet.XlsxKeptParts->Parts)
    if (IsTablePart(*tree) && tree->Relationship.Id == relationshipId) return tree.get();
  return nullptr;
}

// Puts table on the sheet with a part of its own: a copy of from with the
// parts it relates to (a query table) when given, else a new one.
void AppendXlsxTablePart(TSheet& sheet, TXlsxTable table, const TPartsAndRelationships* from) {
  if (!sheet.XlsxKeptParts) sheet.XlsxKeptParts = std::make_shared<TXlsxKeptSheetParts>();
  std::vector<TXlsxTable>* tables = EditXlsxSheetTables(sheet);
  TXlsxKeptSheetParts& kept = *sheet.XlsxKeptParts;
  // An id no kept part uses; the writer numbers them anew.
  plat::UString id;
  for (int32_t n = 1; id.empty(); ++n) {
    id = u"rIdTable" + plat::IntToStr(n);
    for (const auto& tree : kept.Parts)
      if (tree->Relationship.Id == id) id.clear();
  }
  std::unique_ptr<TPartsAndRelationships> part;
  if (from) {
    part = from->Clone();
    part->Relationship.Id = id;
  } else {
    part = std::make_unique<TPartsAndRelationships>();
    const TOpenXmlNamespaces& ns = GetOpenXmlNamespaces(false);
    part->Relationship = {id, u"../tables/table" + plat::IntToStr(static_cast<int32_t>(tables->size()) + 1) + u".xml",
                          ns[TOfficeNamespace::RelTable], 0};
    part->ContentType = u"application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml";
  }
  table.RelationshipId = id;
  part->Data = std::make_shared<const std::vector<uint8_t>>(WriteXlsxTablePart(table));
  kept.Parts.push_back(std::move(part));
  tables->push_back(std::move(table));
  NameTableParts(kept);
}

// Differential format ids kept as attributes (headerRowDxfId, dataDxfId
// ...) mapped into another workbook.
void RemapXlsxTableDxfIds(std::vector<TXlsxKeptAttribute>& attributes, IAdjustDxf& dxf) {
  for (TXlsxKeptAttribute& attribute : attributes) {
    int64_t index = 0;
    if (!attribute.Name.ends_with(u"DxfId") || !plat::TryStrToInt64(attribute.Value, index) || index < 0 ||
        index > INT32_MAX)
      continue;
    attribute.Value = plat::IntToStr(dxf.RemapDxf(static_cast<int32_t>(index)));
  }
}

// A copy of source for the sheet dest, moved by rows and cols, its formats
// mapped by dxf (null within one workbook), under a name free in dest's
// workbook (which then holds it) and the workbook's next id.
TXlsxTable CloneXlsxTable(const TXlsxTable& source, const TSheet& dest, int32_t rows, int32_t cols, IAdjustDxf* dxf) {
  TXlsxTable table = source;
  for (TXlsCellRange* range : {&table.Range, &table.AutoFilterRange}) {
    if (range->IsNull()) continue;
    range->Top += rows;
    range->Bottom += rows;
    range->Left += cols;
    range->Right += cols;
  }
  if (dxf) {
    RemapXlsxTableDxfIds(table.Attributes, *dxf);
    for (TXlsxTableColumn& column : table.Columns) RemapXlsxTableDxfIds(column.Attributes, *dxf);
  }
  table.CopiedFromName = source.DisplayName;
  TXlsxTableCache& names = SheetBookTableNames(dest);
  table.Name = table.DisplayName = names.GetUniqueName(source.DisplayName, SheetDefinedNames(dest));
  names.Add(table.DisplayName);
  table.Id = names.NextId();
  table.RelationshipId.clear();
  return table;
}

// The copies on a sheet, found by the name of the table they copy (ignoring
// case, as formulas name tables), for formulas copied along with them.
class TCopiedXlsxTables final : public IAdjustTables {
 public:
  explicit TCopiedXlsxTables(const TSheet& sheet) : sheet_(sheet) {}
  plat::UString FindCopiedTable(const plat::UString& sourceName, const TXlsCellRange* within) override {
    for (const TXlsxTable& table : XlsxSheetTables(sheet_))
      if (!table.CopiedFromName.empty() && plat::SameText(table.CopiedFromName, sourceName) && table.Range.NotNull &&
          (!within || within->HasRowCol(table.Range.Top, table.Range.Left)))
        return table.DisplayName;
    return {};
  }

 private:
  const TSheet& sheet_;
};

void NameCopiedTables(const TSheet& sheet, TSheetInfo& info) {
  auto tables = std::make_shared<TCopiedXlsxTables>(sheet);
  info.DestTables = tables.get();
  info.OwnedTables = std::move(tables);
}

}  // namespace

plat::UString AddXlsxSheetTable(TSheet& sheet, TXlsxTable table) {
  TXlsxTableCache& names = SheetBookTableNames(sheet);
  table.Name = table.DisplayName = names.GetUniqueName(table.DisplayName, SheetDefinedNames(sheet));
  names.Add(table.DisplayName);
  names.SeeId(table.Id);
  plat::UString name = table.DisplayName;
  AppendXlsxTablePart(sheet, std::move(table), nullptr);
  return name;
}

void RegisterXlsxBookTables(TWorkbook& book) {
  // A table whose range lies outside the sheet (or cannot be read) is
  // refused: its part is left out, so it is neither used nor saved back.
  for (int32_t s = 0; s < book.SheetCount(); ++s) {
    const std::vector<TXlsxTable>& tables = XlsxSheetTables(book.Sheet(s));
    for (size_t i = tables.size(); i-- > 0;) {
      const TXlsCellRange& r = tables[i].Range;
      if (tables[i].Ref.empty() ||
          (!r.IsNull() && r.Top >= 0 && r.Left >= 0 && r.Bottom <= kMaxXlsxRow && r.Right <= kMaxXlsxCol))
        continue;
      Trace(u"The table \"" + tables[i].DisplayName + u"\" with the range \"" + tables[i].Ref +
            u"\" lies outside the sheet and was left out.");
      DeleteXlsxSheetTable(book.Sheet(s), i);
    }
  }
  TXlsxTableCache& names = book.Globals->TableNames();
  names = TXlsxTableCache();
  for (int32_t s = 0; s < book.SheetCount(); ++s)
    for (const TXlsxTable& table : XlsxSheetTables(book.Sheet(s))) names.SeeId(table.Id);
  for (int32_t s = 0; s < book.SheetCount(); ++s) {
    std::vector<TXlsxTable>* tables = EditXlsxSheetTables(book.Sheet(s));
    if (!tables) continue;
    for (TXlsxTable& table : *tables) {
      const plat::UString name = names.GetUniqueName(table.DisplayName, SheetDefinedNames(book.Sheet(s)));
      if (name != table.DisplayName) Trace(u"The table \"" + table.DisplayName + u"\" is read as \"" + name + u"\".");
      table.Name = table.DisplayName = name;
      names.Add(name);
    }
  }
}

namespace {

// The tableParts element names the table parts kept, none without one.
void NameTableParts(TXlsxKeptSheetParts& kept) {
  std::erase_if(kept.Elements, [](const auto& e) { return e.Place == TXlsxKeptElement::TableParts; });
  plat::UString xml;
  int32_t count = 0;
  for (const auto& tree : kept.Parts) {
    if (!IsTablePart(*tree)) continue;
    xml += u"<tablePart r:id=\"" + tree->Relationship.Id + u"\"/>";
    ++count;
  }
  if (count == 0) return;
  kept.Elements.push_back({TXlsxKeptElement::TableParts,
                           u"<tableParts xmlns:r=\"" + GetOpenXmlNamespaces(false)[TOfficeNamespace::Relationships] +
                               u"\" count=\"" + plat::IntToStr(count) + u"\">" + xml + u"</tableParts>"});
}

}  // namespace

TXlsxKeptSheetPartsWriter::TXlsxKeptSheetPartsWriter(TOpenXmlWriter& writer) : w_(writer) {}
TXlsxKeptSheetPartsWriter::~TXlsxKeptSheetPartsWriter() = default;

namespace {
// The places the sheet writes from its model, in their order.
constexpr TXlsxKeptElement kXlsxModelSheetPlaces[] = {TXlsxKeptElement::LegacyDrawing, TXlsxKeptElement::LegacyDrawingHF,
                                           TXlsxKeptElement::Picture, TXlsxKeptElement::OleObjects,
                                           TXlsxKeptElement::Controls};
bool IsXlsxModelSheetPlace(TXlsxKeptElement place) {
  return std::find(std::begin(kXlsxModelSheetPlaces), std::end(kXlsxModelSheetPlaces), place) != std::end(kXlsxModelSheetPlaces);
}
}  // namespace

int32_t TXlsxKeptSheetPartsWriter::WriteElements(const TSheet& sheet, int32_t relCounter,
                                                 const std::function<int32_t(TXlsxKeptElement, int32_t)>& writeOwn,
                                                 bool ownComments) {
  pending_.clear();
  sheet_ = &sheet;
  size_t ownWritten = writeOwn ? 0 : std::size(kXlsxModelSheetPlaces);
  // The model's places before place (all of them without one).
  auto writeOwnBefore = [&](const TXlsxKeptElement* place, int32_t counter) {
    for (; ownWritten < std::size(kXlsxModelSheetPlaces) && (place == nullptr || kXlsxModelSheetPlaces[ownWritten] < *place); ++ownWritten)
      counter = writeOwn(kXlsxModelSheetPlaces[ownWritten], counter);
    return counter;
  };
  if (!HasXlsxKeptSheetParts(sheet)) return writeOwnBefore(nullptr, relCounter);
  const TXlsxKeptSheetParts& kept = *sheet.XlsxKeptParts;
  std::map<plat::UString, const TPartsAndRelationships*> byId;
  for (const auto& tree : kept.Parts) byId.emplace(tree->Relationship.Id, tree.get());
  std::map<plat::UString, int32_t> numbers;
  int32_t counter = relCounter;
  std::vector<const TXlsxKeptSheetParts::TElement*> elements;
  for (const auto& element : kept.Elements) elements.push_back(&element);
  std::stable_sort(elements.begin(), elements.end(),
                   [](const auto* a, const auto* b) { return a->Place < b->Place; });
  const plat::UString& relationshipsUri = w_.Namespaces()[TOfficeNamespace::Relationships];
  for (const TXlsxKeptSheetParts::TElement* element : elements) {
    counter = writeOwnBefore(&element->Place, counter);
    if (writeOwn && IsXlsxModelSheetPlace(element->Place)) {
      Trace(u"A sheet element kept as read gives way to the sheet's own.");
      continue;
    }
    plat::UString xml = element->Xml;
    // Numbers are taken only when the whole element can be written.
    std::map<plat::UString, int32_t> taken = numbers;
    int32_t next = counter;
    const bool complete = RewriteRelationshipIds(xml, relationshipsUri, [&](plat::UStringView id) {
      const plat::UString key(id);
      if (auto it = taken.find(key); it != taken.end()) return w_.GetRelId(it->second);
      if (!byId.contains(key)) return plat::UString();
      taken[key] = ++next;
      return w_.GetRelId(next);
    });
    if (!complete) {
      Trace(u"A sheet element naming a part the package did not hold is left out.");
      continue;
    }
    numbers = std::move(taken);
    counter = next;
    w_.WriteRaw(xml);
  }
  counter = writeOwnBefore(nullptr, counter);
  // Parts no element names (comments, query tables) number on after them,
  // but those the sheet writes itself.
  for (const auto& tree : kept.Parts) {
    const plat::UStringView type = TypeName(tree->Relationship.Type);
    if (!numbers.contains(tree->Relationship.Id) &&
        ((writeOwn && type == u"vmlDrawing") || (ownComments && type == u"comments")))
      continue;
    if (numbers.emplace(tree->Relationship.Id, counter + 1).second) ++counter;
  }
  for (const auto& tree : kept.Parts) {
    auto it = numbers.find(tree->Relationship.Id);
    if (it == numbers.end()) continue;
    pending_.emplace_back(tree.get(), it->second);
    numbers.erase(it);  // a repeated id is written once
  }
  std::stable_sort(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return counter;
}

bool ReadXlsxSheetBackground(TSheet& sheet) {
  if (!sheet.XlsxKeptParts) return false;
  const TXlsxKeptSheetParts& kept = *sheet.XlsxKeptParts;
  for (const auto& element : kept.Elements) {
    if (element.Place != TXlsxKeptElement::Picture) continue;
    plat::UString xml = element.Xml;
    plat::UString id;
    RewriteRelationshipIds(xml, u"", [&](plat::UStringView named) {
      if (id.empty()) id = plat::UString(named);
      return plat::UString(named);
    });
    for (const auto& tree : kept.Parts) {
      if (tree->Relationship.Id != id || !tree->Data || tree->Data->empty()) continue;
      const TXlsImgType type = ImageTypeFromContentType(tree->ContentType);
      if (type == TXlsImgType::Unknown) return false;
      sheet.SetBackgroundPicture(TBgPicRecord::Create(type, *tree->Data));
      return true;
    }
    return false;
  }
  return false;
}

void DropXlsxKeptSheetElements(TSheet& sheet, TXlsxKeptElement place) {
  if (!sheet.XlsxKeptParts) return;
  TXlsxKeptSheetParts& kept = *sheet.XlsxKeptParts;
  std::set<plat::UString> named;
  for (const auto& element : kept.Elements) {
    if (element.Place != place) continue;
    plat::UString xml = element.Xml;
    RewriteRelationshipIds(xml, u"", [&](plat::UStringView id) {
      named.emplace(id);
      return plat::UString(id);
    });
  }
  std::erase_if(kept.Elements, [place](const TXlsxKeptSheetParts::TElement& element) { return element.Place == place; });
  std::erase_if(kept.Parts, [&](const std::unique_ptr<TPartsAndRelationships>& tree) {
    return named.contains(tree->Relationship.Id);
  });
}

void TXlsxKeptSheetPartsWriter::WriteTrees(plat::UStringView sourcePart,
                                           const std::vector<std::unique_ptr<TPartsAndRelationships>>& trees) {
  for (const auto& tree : trees)
    if (tree) WriteTree(tree->Relationship.Id, sourcePart, *tree);
}

void TXlsxKeptSheetPartsWriter::WriteParts(plat::UStringView sheetPart) {
  for (const auto& [tree, number] : pending_) WriteTree(w_.GetRelId(number), sheetPart, *tree);
  pending_.clear();
}

plat::UString TXlsxKeptSheetPartsWriter::PartName(const TPartsAndRelationships& parts, plat::UStringView sourcePart) {
  const TRelationship& relationship = parts.Relationship;
  plat::UString extension = Extension(relationship.Target);
  const plat::UStringView prefix = NamePrefix(relationship.Type);
  if (!prefix.empty()) {
    // Pictures take the extension of their content type where it has one.
    if (prefix == kMediaPartPrefix && !GetImageExtension(parts.ContentType).empty())
      extension = GetImageExtension(parts.ContentType);
    if (extension.empty()) extension = u".xml";
    const int32_t n = NextPartNumber(prefix);
    return w_.MakeUniquePartName(plat::UString(prefix) + plat::IntToStr(n) + extension);
  }
  // Other kinds keep their names, when they stay inside the package.
  const plat::UString name = ResolveRelationshipTarget(sourcePart, relationship.Target);
  if (name.starts_with(u"/") && name.size() > 1 && name.find(u"/../") == plat::UString::npos &&
      name.find(u"/./") == plat::UString::npos && !name.ends_with(u"/"))
    return w_.MakeUniquePartName(name);
  const int32_t n = ++counters_[u"/xl/parts/part"];
  return w_.MakeUniquePartName(u"/xl/parts/part" + plat::IntToStr(n) + (extension.empty() ? u".bin" : extension));
}

int32_t TXlsxKeptSheetPartsWriter::NextPartNumber(plat::UStringView prefix) {
  return ++counters_[plat::UString(prefix)];
}

void TXlsxKeptSheetPartsWriter::ReserveNumbers(plat::UStringView prefix, int32_t count) {
  int32_t& counter = counters_[plat::UString(prefix)];
  counter = std::max(counter, count);
}

std::shared_ptr<const std::vector<uint8_t>> TXlsxKeptSheetPartsWriter::UniqueTable(
    const TPartsAndRelationships& parts) {
  const std::shared_ptr<const std::vector<uint8_t>>& data = parts.Data;
  if (!sheet_ || !data) return data;
  const std::vector<TXlsxTable>& tables = XlsxSheetTables(*sheet_);
  const auto model = std::find_if(tables.begin(), tables.end(),
                                  [&](const TXlsxTable& t) { return t.RelationshipId == parts.Relationship.Id; });
  if (model == tables.end()) return data;
  TXlsxTable table = *model;
  // Column names come from the header cells as they stand now.
  table.LoadColumnsFromCells(*sheet_);
  if (table.Range.NotNull && table.Range.Bottom < table.Range.Top + table.HeaderRowCount + table.ShownTotalsRowCount())
    DzvRaiseXlsError(100, {table.Name});
  // Names are the workbook's own, unique since the tables were read or
  // added; ids read twice are told apart here.
  int32_t id = table.Id;
  if (id <= 0 || tableIds_.contains(id)) id = tableIds_.empty() ? 1 : std::max(1, *tableIds_.rbegin() + 1);
  tableIds_.insert(id);
  if (id != table.Id) Trace(u"The table \"" + table.DisplayName + u"\" is written with the id " + plat::IntToStr(id) + u".");
  table.Id = id;
  return std::make_shared<const std::vector<uint8_t>>(WriteXlsxTablePart(table));
}

plat::UString XlsxKeptRelationshipType(plat::UStringView type, bool strict) {
  plat::UString moved = strict ? ToStrictNamespace(type) : ToTransitionalNamespace(type);
  if (!moved.empty()) return moved;
  // Types the tables do not list (vmlDrawing, ctrlProp, ...) live under the
  // relationships namespace of either class.
  moved = plat::UString(type);
  const plat::UString from = GetOpenXmlNamespaces(!strict)[TOfficeNamespace::Relationships] + u"/";
  if (moved.starts_with(from))
    moved = GetOpenXmlNamespaces(strict)[TOfficeNamespace::Relationships] + u"/" + moved.substr(from.size());
  return moved;
}

void TXlsxKeptSheetPartsWriter::WriteTree(plat::UStringView relId, plat::UStringView sourcePart,
                                          const TPartsAndRelationships& parts) {
  const TRelationship& relationship = parts.Relationship;
  const plat::UString type = XlsxKeptRelationshipType(relationship.Type, w_.Namespaces().Strict());
  if (relationship.TargetMode == 1) {
    w_.AddPackageRelationship(sourcePart, relationship.Target, relId, type, 1);
    return;
  }
  const plat::UString name = PartName(parts, sourcePart);
  w_.AddPackageRelationship(sourcePart, UriMakeRelative(sourcePart, name), relId, type, 0);
  const auto data = IsTablePart(parts) ? UniqueTable(parts) : parts.Data;
  w_.WritePart(name, parts.ContentType, *data);
  for (const auto& child : parts.Children()) WriteTree(child->Relationship.Id, name, *child);
}

namespace {

void ArrangeTable(TXlsxTable& table, const TXlsCellRange& block, int32_t rowCount, int32_t colCount) {
  int32_t at = 0;
  table.ArrangeInsertRange(block, rowCount, colCount, at);
}

// Columns a table gained show their names in its header row, in the
// format of the header cell left of them.
void NameNewHeaderCells(TSheet& sheet, const TXlsxTable& table, int32_t at, int32_t count) {
  if (table.HeaderRowCount <= 0 || !sheet.Cells || table.Range.IsNull()) return;
  const int32_t row = table.Range.Top;
  for (int32_t i = at; i < at + count && i < static_cast<int32_t>(table.Columns.size()); ++i) {
    const int32_t col = table.Range.Left + i;
    TCellValue value;
    int32_t xf = -1;
    if (row < sheet.Cells->Count()) sheet.Cells->GetValueAndXF(row, col, -1, value, xf);
    if (!value.IsEmpty()) continue;
    const int32_t leftXf = col > 0 && row < sheet.Cells->Count() ? sheet.Cells->GetXF(row, col - 1, -1) : -1;
    sheet.Cells->SetCellFromString(row, col, leftXf >= 0 ? leftXf : (xf >= 0 ? xf : 0), table.Columns[i].Name);
  }
}

class TXlsxSheetTables final : public ISheetTables {
 public:
  bool HasTable(const TSheet& sheet, plat::UStringView name) override {
    for (const TXlsxTable& table : XlsxSheetTables(sheet))
      if (plat::SameText(table.DisplayName, name)) return true;
    return false;
  }

  void ArrangeInsertRange(TSheet& sheet, const TXlsCellRange& block, int32_t rowCount, int32_t colCount,
                          size_t count) override {
    if (rowCount == 0 && colCount == 0) return;
    std::vector<TXlsxTable>* tables = EditXlsxSheetTables(sheet);
    if (!tables) return;
    // All or nothing: a table that would leave the sheet stops the change.
    std::vector<TXlsxTable> moved = *tables;
    std::vector<std::pair<int32_t, int32_t>> added(moved.size());
    const size_t arranged = std::min(count, moved.size());
    for (size_t i = 0; i < arranged; ++i)
      added[i].second = moved[i].ArrangeInsertRange(block, rowCount, colCount, added[i].first);
    *tables = std::move(moved);
    for (size_t i = 0; i < arranged; ++i)
      if (added[i].second > 0) NameNewHeaderCells(sheet, (*tables)[i], added[i].first, added[i].second);
  }

  size_t CopyRangeTables(TSheet& sheet, const TXlsCellRange& block, int32_t destRow, int32_t destCol,
                         int32_t rowCopies, int32_t colCopies, int32_t copyMode, TSheetInfo& info) override {
    std::vector<TXlsxTable>* tables = EditXlsxSheetTables(sheet);
    const size_t count = tables ? tables->size() : 0;
    if (count == 0 || copyMode == 2 || (rowCopies <= 0 && colCopies <= 0)) return count;
    // Each table wholly inside the block, from the last to the first, once
    // for each copy of the block: the row copies, then the column copies.
    struct TCopy {
      size_t Index;
      int32_t Rows, Cols;
    };
    std::vector<TCopy> copies;
    for (size_t i = count; i-- > 0;) {
      const TXlsxTable& table = (*tables)[i];
      if (table.Range.IsNull() || !table.IsInsideRange(block)) continue;
      for (int32_t k = 0; k < rowCopies; ++k) copies.push_back({i, block.RowCount() * k + destRow - block.Top, 0});
      for (int32_t k = 0; k < colCopies; ++k) copies.push_back({i, 0, block.ColCount() * k + destCol - block.Left});
    }
    if (copies.empty()) return count;
    for (const TCopy& copy : copies) {
      const TXlsxTable& source = (*EditXlsxSheetTables(sheet))[copy.Index];
      const TPartsAndRelationships* part = SheetTablePart(sheet, source.RelationshipId);
      TXlsxTable clone = CloneXlsxTable(source, sheet, copy.Rows, copy.Cols, nullptr);
      AppendXlsxTablePart(sheet, std::move(clone), part);
    }
    NameCopiedTables(sheet, info);
    return count;
  }

  void CopySheetTables(const TSheet& source, TSheet& copy, TSheetInfo& info) override {
    const std::vector<TXlsxTable>& tables = XlsxSheetTables(source);
    if (tables.empty() || &source == &copy) return;
    for (const TXlsxTable& table : tables)
      AppendXlsxTablePart(copy, CloneXlsxTable(table, copy, 0, 0, info.DestDxf),
                          SheetTablePart(source, table.RelationshipId));
    NameCopiedTables(copy, info);
  }

  void DropTableNames(TSheet& sheet) override {
    TXlsxTableCache& names = SheetBookTableNames(sheet);
    for (const TXlsxTable& table : XlsxSheetTables(sheet))
      if (names.Contains(table.DisplayName)) names.Remove(table.DisplayName);
  }

  void ArrangeDeleteRange(TSheet& sheet, const TXlsCellRange& block, int32_t rowCount, int32_t colCount) override {
    if (rowCount == 0 && colCount == 0) return;
    std::vector<TXlsxTable>* tables = EditXlsxSheetTables(sheet);
    if (!tables) return;
    for (size_t i = tables->size(); i-- > 0;) {
      if ((*tables)[i].IsInsideRange(block))
        DeleteXlsxSheetTable(sheet, i);
      else
        ArrangeTable((*tables)[i], block, -rowCount, -colCount);
    }
  }
};

TXlsxSheetTables xlsxSheetTables;

}  // namespace

void InstallXlsxSheetTables() { InstallSheetTables(&xlsxSheetTables); }

void UninstallXlsxSheetTables() {
  if (GetSheetTables() == &xlsxSheetTables) InstallSheetTables(nullptr);
}

}  // namespace dzv
