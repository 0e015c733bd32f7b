/*
 * Holds the model of workbook data connections: equality and hashing for each piece, loading from
 * connections XML text, saving back to text, and passing the connections part through as raw XML.
 * Load builds a TDataConnections tree through ReadConnection and its child readers. Save walks an
 * IDataConnections and writes the same elements back. The same name tables serve both directions,
 * so an enumeration's value is its position in its table. The read defaults match the values the
 * writers leave out. ReadXlsxConnectionsPart keeps the part's root XML in TWorkbookGlobals, and
 * WriteXlsxConnectionsPart writes that XML back through XlsxKeptXmlTextInClass with a relationship
 * from the workbook part.
 */
#include "engine/xlsx/XlsxDataConnections.h"

#include <algorithm>

#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/Hashing.h"
#include "engine/core/MicroCollections.h"
#include "engine/xlsx/XlsxChildren.h"
#include "engine/xlsx/XlsxRootParts.h"
#include "platform/rtl/Stream.h"

namespace dzv {

// ---- lists ----

template <typename T>
T& TDataConnectionItemList<T>::Get(int32_t index) const {
  // Indexes outside 0 .. Count() - 1 raise the range error before any item is touched.
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  return *items_[static_cast<size_t>(index)];
}

template <typename T>
void TDataConnectionItemList<T>::Set(int32_t index, std::unique_ptr<T> item) {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  // The unique_ptr assignment destroys the item that stood at index.
  items_[static_cast<size_t>(index)] = std::move(item);
}

template <typename T>
T& TDataConnectionItemList<T>::Add(std::unique_ptr<T> item) {
  // The reference points at the heap object, not at a vector slot, so it stays valid while the
  // vector grows, until that item is deleted or replaced.
  items_.push_back(std::move(item));
  return *items_.back();
}

template <typename T>
void TDataConnectionItemList<T>::Delete(int32_t index) {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  items_.erase(items_.begin() + index);
}

template <typename T>
bool TDataConnectionItemList<T>::Equals(const TDudoZovObject* other) const {
  // Lists are equal only when other has the same list type and count and the items match pairwise
  // in order, so the same items in another order differ.
  const auto* list = dynamic_cast<const TDataConnectionItemList<T>*>(other);
  if (!list || list->Count() != Count()) return false;
  for (size_t i = 0; i < items_.size(); ++i)
    if (!ObjEquals(items_[i].get(), list->items_[i].get())) return false;
  return true;
}

template <typename T>
int32_t TDataConnectionItemList<T>::GetHashCode() const {
  // Each item's hash is combined with its index, so order changes the hash just as it changes
  // Equals. Null items add nothing beyond the count seed.
  int32_t hash = Count();
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i]) hash = HashCombine(hash, HashTwoInts(static_cast<int32_t>(i), items_[i]->GetHashCode()));
  return hash;
}

// The member templates are defined in this file, so these explicit instantiations provide lists of
// these four element types to other files.
template class TDataConnectionItemList<TDataConnectionTable>;
template class TDataConnectionItemList<TDataConnectionTextField>;
template class TDataConnectionItemList<TDataConnectionParameter>;
template class TDataConnectionItemList<TDataConnection>;

// ---- equality and hashing ----

namespace xlsx_data_connections {
namespace {

// Two owned children: both missing, or equal.
template <typename T>
bool ChildEquals(const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) {
  return ObjEquals(a.get(), b.get());
}

template <typename T>
int32_t ChildHash(const std::unique_ptr<T>& child, int32_t missing) {
  // missing stands for an absent child. TDataConnection passes a different constant for each
  // child, so which children are absent still affects the hash.
  return child ? child->GetHashCode() : missing;
}

template <typename E>
int32_t Code(E value) {
  // An enumeration as its int32_t value, used both for hashing and as a position in a name table.
  return static_cast<int32_t>(value);
}

}  // namespace
}  // namespace xlsx_data_connections

namespace xdc = xlsx_data_connections;

bool TDataConnectionDbProperties::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TDataConnectionDbProperties*>(other);
  return o && Connection == o->Connection && Command == o->Command && ServerCommand == o->ServerCommand &&
         CommandType == o->CommandType;
}
int32_t TDataConnectionDbProperties::GetHashCode() const {
  return HashVarRecArray({Connection, Command, ServerCommand, CommandType});
}

bool TDataConnectionOlapProperties::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TDataConnectionOlapProperties*>(other);
  return o && Local == o->Local && LocalConnection == o->LocalConnection && LocalRefresh == o->LocalRefresh &&
         SendLocale == o->SendLocale && RowDrillCount == o->RowDrillCount && ServerFill == o->ServerFill &&
         ServerNumberFormat == o->ServerNumberFormat && ServerFont == o->ServerFont &&
         ServerFontColor == o->ServerFontColor;
}
int32_t TDataConnectionOlapProperties::GetHashCode() const {
  return HashVarRecArray({Local, LocalConnection, LocalRefresh, SendLocale, RowDrillCount, ServerFill,
                          ServerNumberFormat, ServerFont, ServerFontColor});
}

bool TDataConnectionTable::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TDataConnectionTable*>(other);
  // Index only counts when HasIndex is set. The hash uses Index or the text accordingly, so equal
  // tables always hash the same.
  return o && Text == o->Text && HasIndex == o->HasIndex && (!HasIndex || Index == o->Index);
}
int32_t TDataConnectionTable::GetHashCode() const { return HasIndex ? Index : HashString(Text); }

bool TDataConnectionWebQueryProperties::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TDataConnectionWebQueryProperties*>(other);
  return o && xdc::ChildEquals(Tables, o->Tables) && Xml == o->Xml && SourceData == o->SourceData &&
         ParsePre == o->ParsePre && Consecutive == o->Consecutive && FirstRow == o->FirstRow && Xl97 == o->Xl97 &&
         TextDates == o->TextDates && Xl2000 == o->Xl2000 && Url == o->Url && Post == o->Post &&
         HtmlTables == o->HtmlTables && HtmlFormat == o->HtmlFormat && EditPage == o->EditPage;
}
int32_t TDataConnectionWebQueryProperties::GetHashCode() const {
  return HashVarRecArray({xdc::ChildHash(Tables, 0), Xml, SourceData, ParsePre, Consecutive, FirstRow, Xl97,
                          TextDates, Xl2000, Url, Post, HtmlTables, xdc::Code(HtmlFormat), EditPage});
}

bool TDataConnectionTextField::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TDataConnectionTextField*>(other);
  return o && Position == o->Position && FieldType == o->FieldType;
}
int32_t TDataConnectionTextField::GetHashCode() const { return HashVarRecArray({Position, xdc::Code(FieldType)}); }

bool TDataConnectionTextImportProperties::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TDataConnectionTextImportProperties*>(other);
  return o && xdc::ChildEquals(Fields, o->Fields) && Prompt == o->Prompt && FileType == o->FileType &&
         CharacterSet == o->CharacterSet && FirstRow == o->FirstRow && SourceFile == o->SourceFile &&
         Delimited == o->Delimited && Decimal == o->Decimal && Thousands == o->Thousands && Tab == o->Tab &&
         Space == o->Space && Comma == o->Comma && Semicolon == o->Semicolon && Consecutive == o->Consecutive &&
         Qualifier == o->Qualifier && Delimiter == o->Delimiter;
}
int32_t TDataConnectionTextImportProperties::GetHashCode() const {
  return HashVarRecArray({xdc::ChildHash(Fields, 0), Prompt, xdc::Code(FileType), CharacterSet, FirstRow, SourceFile,
                          Delimited, Decimal, Thousands, Tab, Space, Comma, Semicolon, Consecutive,
                          xdc::Code(Qualifier), Delimiter});
}

bool TDataConnectionParameter::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TDataConnectionParameter*>(other);
  // Each typed value is compared only under its Has flag, and the hash uses 0 for an unset one, so
  // a leftover value behind a cleared flag affects neither.
  return o && Name == o->Name && SqlType == o->SqlType && ParameterType == o->ParameterType &&
         RefreshOnChange == o->RefreshOnChange && Prompt == o->Prompt && HasBoolean == o->HasBoolean &&
         (!HasBoolean || BooleanValue == o->BooleanValue) && HasDouble == o->HasDouble &&
         (!HasDouble || DoubleValue == o->DoubleValue) && HasInteger == o->HasInteger &&
         (!HasInteger || IntegerValue == o->IntegerValue) && StringValue == o->StringValue &&
         CellReference == o->CellReference;
}
int32_t TDataConnectionParameter::GetHashCode() const {
  return HashVarRecArray({Name, SqlType, xdc::Code(ParameterType), RefreshOnChange, Prompt,
                          HasBoolean ? HashBoolean(BooleanValue) : 0, HasDouble ? HashDouble(DoubleValue) : 0,
                          HasInteger ? IntegerValue : 0, StringValue, CellReference});
}

bool TDataConnection::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TDataConnection*>(other);
  return o && xdc::ChildEquals(DbProperties, o->DbProperties) && xdc::ChildEquals(OlapProperties, o->OlapProperties) &&
         xdc::ChildEquals(WebQueryProperties, o->WebQueryProperties) &&
         xdc::ChildEquals(TextImportProperties, o->TextImportProperties) &&
         xdc::ChildEquals(Parameters, o->Parameters) && Id == o->Id && SourceFile == o->SourceFile &&
         OdcFile == o->OdcFile && KeepAlive == o->KeepAlive && Interval == o->Interval && Name == o->Name &&
         Description == o->Description && ConnectionType == o->ConnectionType &&
         ReconnectionMethod == o->ReconnectionMethod && RefreshedVersion == o->RefreshedVersion &&
         MinRefreshableVersion == o->MinRefreshableVersion && SavePassword == o->SavePassword && New == o->New &&
         Deleted == o->Deleted && OnlyUseConnectionFile == o->OnlyUseConnectionFile &&
         Background == o->Background && RefreshOnLoad == o->RefreshOnLoad && SaveData == o->SaveData &&
         Credentials == o->Credentials && SingleSignOnId == o->SingleSignOnId;
}
int32_t TDataConnection::GetHashCode() const {
  return HashVarRecArray({xdc::ChildHash(DbProperties, 3), xdc::ChildHash(OlapProperties, 5),
                          xdc::ChildHash(WebQueryProperties, 7), xdc::ChildHash(TextImportProperties, 11),
                          xdc::ChildHash(Parameters, 13), Id, SourceFile, OdcFile, KeepAlive, Interval, Name,
                          Description, ConnectionType, ReconnectionMethod, static_cast<int32_t>(RefreshedVersion),
                          static_cast<int32_t>(MinRefreshableVersion), SavePassword, New, Deleted,
                          OnlyUseConnectionFile, Background, RefreshOnLoad, SaveData, xdc::Code(Credentials),
                          SingleSignOnId});
}

bool TDataConnections::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TDataConnections*>(other);
  return o && list_.Equals(&o->list_);
}

// ---- loading ----

namespace xlsx_data_connections {
namespace {

// The position of text in a table of names, else fallback.
template <size_t N>
int32_t NameIndex(const plat::UString& text, const char16_t* const (&names)[N], int32_t fallback) {
  // Null entries never match: they hold the position of a value without an XML name. For example,
  // fileType="dos" gives 2, while a missing or unknown fileType gives the fallback.
  for (size_t i = 0; i < N; ++i)
    if (names[i] && text == names[i]) return static_cast<int32_t>(i);
  return fallback;
}

// Position equals enumeration value. A null entry marks a value with no name, which WriteName
// leaves out; for example, FileType 1 is the default that kFileTypes neither reads nor writes.
constexpr const char16_t* kCredentials[] = {nullptr, u"none", u"stored", u"prompt"};
constexpr const char16_t* kHtmlFormats[] = {nullptr, u"rtf", u"all"};
constexpr const char16_t* kFileTypes[] = {u"mac", nullptr, u"dos", u"lin", u"other"};
constexpr const char16_t* kQualifiers[] = {nullptr, u"singleQuote", u"none"};
constexpr const char16_t* kFieldTypes[] = {nullptr, u"text", u"MDY", u"DMY", u"YMD", u"MYD",
                                           u"DYM",  u"YDM",  u"skip", u"EMD"};
constexpr const char16_t* kParameterTypes[] = {nullptr, u"value", u"cell"};

// Moves the reader past the element whose attributes were just read, so the enclosing child loop
// resumes after it.
void Skip(TOpenXmlReader& reader) { reader.SkipTag(); }

std::unique_ptr<TDataConnectionDbProperties> ReadDb(TOpenXmlReader& r) {
  auto p = std::make_unique<TDataConnectionDbProperties>();
  p->Connection = r.GetAttribute(u"connection");
  p->Command = r.GetAttribute(u"command");
  p->ServerCommand = r.GetAttribute(u"serverCommand");
  // The default 2 matches the one WriteDb leaves out, so an absent commandType stays absent on
  // save.
  p->CommandType = r.GetAttributeAsInt(u"commandType", 2);
  Skip(r);
  return p;
}

std::unique_ptr<TDataConnectionOlapProperties> ReadOlap(TOpenXmlReader& r) {
  auto p = std::make_unique<TDataConnectionOlapProperties>();
  // Each default here is the value the writer omits: localRefresh defaults to true and is written
  // only when false.
  p->Local = r.GetAttributeAsBool(u"local", false);
  p->LocalConnection = r.GetAttribute(u"localConnection");
  p->LocalRefresh = r.GetAttributeAsBool(u"localRefresh", true);
  p->SendLocale = r.GetAttributeAsBool(u"sendLocale", false);
  p->RowDrillCount = r.GetAttributeAsInt(u"rowDrillCount", 0);
  p->ServerFill = r.GetAttributeAsBool(u"serverFill", true);
  p->ServerNumberFormat = r.GetAttributeAsBool(u"serverNumberFormat", true);
  p->ServerFont = r.GetAttributeAsBool(u"serverFont", true);
  p->ServerFontColor = r.GetAttributeAsBool(u"serverFontColor", true);
  Skip(r);
  return p;
}

std::unique_ptr<TDataConnectionWebQueryProperties> ReadWeb(TOpenXmlReader& r) {
  auto p = std::make_unique<TDataConnectionWebQueryProperties>();
  p->Xml = r.GetAttributeAsBool(u"xml", false);
  p->SourceData = r.GetAttributeAsBool(u"sourceData", false);
  p->ParsePre = r.GetAttributeAsBool(u"parsePre", false);
  p->Consecutive = r.GetAttributeAsBool(u"consecutive", false);
  p->FirstRow = r.GetAttributeAsBool(u"firstRow", false);
  p->Xl97 = r.GetAttributeAsBool(u"xl97", false);
  p->TextDates = r.GetAttributeAsBool(u"textDates", false);
  p->Xl2000 = r.GetAttributeAsBool(u"xl2000", false);
  p->HtmlTables = r.GetAttributeAsBool(u"htmlTables", false);
  p->Url = r.GetAttribute(u"url");
  p->Post = r.GetAttribute(u"post");
  p->EditPage = r.GetAttribute(u"editPage");
  p->HtmlFormat = static_cast<TDataConnectionHtmlFormat>(NameIndex(r.GetAttribute(u"htmlFormat"), kHtmlFormats, 0));
  // Of webPr's children, only "tables" is read. Inside it, "m" adds an empty entry, "s" a text
  // entry and "x" an index entry, and any other child is skipped without adding one.
  ReadChildren(r, [&] {
    if (r.GetTagName() != u"tables") return Skip(r);
    ReadChildren(r, [&] {
      const plat::UString name(r.GetTagName());
      if (name == u"m") {
        p->Tables->Add();
      } else if (name == u"s") {
        p->Tables->Add().Text = r.GetAttribute(u"v");
      } else if (name == u"x") {
        TDataConnectionTable& entry = p->Tables->Add();
        entry.HasIndex = true;
        entry.Index = r.GetAttributeAsInt(u"v", 0);
      }
      Skip(r);
    });
  });
  return p;
}

std::unique_ptr<TDataConnectionTextImportProperties> ReadText(TOpenXmlReader& r) {
  auto p = std::make_unique<TDataConnectionTextImportProperties>();
  p->Prompt = r.GetAttributeAsBool(u"prompt", true);
  // Fallback 1 is the null entry of kFileTypes, so a missing fileType is saved without the
  // attribute.
  p->FileType = static_cast<TDataConnectionFileType>(NameIndex(r.GetAttribute(u"fileType"), kFileTypes, 1));
  p->CharacterSet = r.GetAttribute(u"characterSet");
  p->SourceFile = r.GetAttribute(u"sourceFile");
  p->Delimiter = r.GetAttribute(u"delimiter");
  p->FirstRow = r.GetAttributeAsInt(u"firstRow", 1);
  p->Delimited = r.GetAttributeAsBool(u"delimited", true);
  p->Decimal = r.GetAttribute(u"decimal");
  // An empty or missing decimal or thousands attribute becomes the default the writer omits, so an
  // explicit empty value does not survive a round trip.
  if (p->Decimal.empty()) p->Decimal = u".";
  p->Thousands = r.GetAttribute(u"thousands");
  if (p->Thousands.empty()) p->Thousands = u",";
  p->Tab = r.GetAttributeAsBool(u"tab", true);
  p->Space = r.GetAttributeAsBool(u"space", false);
  p->Comma = r.GetAttributeAsBool(u"comma", false);
  p->Semicolon = r.GetAttributeAsBool(u"semicolon", false);
  p->Consecutive = r.GetAttributeAsBool(u"consecutive", false);
  p->Qualifier = static_cast<TDataConnectionQualifier>(NameIndex(r.GetAttribute(u"qualifier"), kQualifiers, 0));
  ReadChildren(r, [&] {
    if (r.GetTagName() != u"textFields") return Skip(r);
    ReadChildren(r, [&] {
      if (r.GetTagName() == u"textField") {
        TDataConnectionTextField& field = p->Fields->Add();
        field.FieldType = static_cast<TDataConnectionFieldType>(NameIndex(r.GetAttribute(u"type"), kFieldTypes, 0));
        field.Position = r.GetAttributeAsInt(u"position", 0);
      }
      Skip(r);
    });
  });
  return p;
}

std::unique_ptr<TDataConnectionParameters> ReadParameters(TOpenXmlReader& r) {
  auto p = std::make_unique<TDataConnectionParameters>();
  ReadChildren(r, [&] {
    if (r.GetTagName() == u"parameter") {
      TDataConnectionParameter& parameter = p->Add();
      parameter.Name = r.GetAttribute(u"name");
      // Attributes are read into the entry in place; a "parameter" without attributes still adds
      // an entry with all defaults.
      parameter.SqlType = r.GetAttributeAsInt(u"sqlType", 0);
      parameter.ParameterType =
          static_cast<TDataConnectionParameterType>(NameIndex(r.GetAttribute(u"parameterType"), kParameterTypes, 0));
      parameter.RefreshOnChange = r.GetAttributeAsBool(u"refreshOnChange", false);
      parameter.Prompt = r.GetAttribute(u"prompt");
      // A value only for an attribute with a text.
      if (!r.GetAttribute(u"boolean").empty()) {
        parameter.HasBoolean = true;
        parameter.BooleanValue = r.GetAttributeAsBool(u"boolean", false);
      }
      if (!r.GetAttribute(u"double").empty()) {
        parameter.HasDouble = true;
        parameter.DoubleValue = r.GetAttributeAsDouble(u"double", 0);
      }
      if (!r.GetAttribute(u"integer").empty()) {
        parameter.HasInteger = true;
        parameter.IntegerValue = r.GetAttributeAsInt(u"integer", 0);
      }
      parameter.StringValue = r.GetAttribute(u"string");
      parameter.CellReference = r.GetAttribute(u"cell");
    }
    Skip(r);
  });
  return p;
}

std::unique_ptr<TDataConnection> ReadConnection(TOpenXmlReader& r) {
  auto c = std::make_unique<TDataConnection>();
  c->Id = r.GetAttributeAsInt64(u"id", 0);
  c->SourceFile = r.GetAttribute(u"sourceFile");
  c->OdcFile = r.GetAttribute(u"odcFile");
  c->Name = r.GetAttribute(u"name");
  c->Description = r.GetAttribute(u"description");
  c->SingleSignOnId = r.GetAttribute(u"singleSignOnId");
  c->KeepAlive = r.GetAttributeAsBool(u"keepAlive", false);
  c->SavePassword = r.GetAttributeAsBool(u"savePassword", false);
  c->New = r.GetAttributeAsBool(u"new", false);
  c->Deleted = r.GetAttributeAsBool(u"deleted", false);
  c->OnlyUseConnectionFile = r.GetAttributeAsBool(u"onlyUseConnectionFile", false);
  c->Background = r.GetAttributeAsBool(u"background", false);
  c->RefreshOnLoad = r.GetAttributeAsBool(u"refreshOnLoad", false);
  c->SaveData = r.GetAttributeAsBool(u"saveData", false);
  c->Interval = r.GetAttributeAsInt64(u"interval", 0);
  c->ConnectionType = r.GetAttributeAsInt(u"type", 0);
  c->ReconnectionMethod = r.GetAttributeAsInt(u"reconnectionMethod", 1);
  // Clamped to 0..255 to fit the byte field: 300 becomes 255 and -1 becomes 0.
  c->RefreshedVersion = static_cast<uint8_t>(std::clamp(r.GetAttributeAsInt(u"refreshedVersion", 0), 0, 255));
  c->MinRefreshableVersion =
      static_cast<uint8_t>(std::clamp(r.GetAttributeAsInt(u"minRefreshableVersion", 0), 0, 255));
  c->Credentials =
      static_cast<TDataConnectionCredentialMethod>(NameIndex(r.GetAttribute(u"credentials"), kCredentials, 0));
  // A child that repeats replaces the one read before it, because the unique_ptr is reassigned.
  // Unknown children are skipped.
  ReadChildren(r, [&] {
    const plat::UString name(r.GetTagName());
    if (name == u"dbPr") c->DbProperties = ReadDb(r);
    else if (name == u"olapPr") c->OlapProperties = ReadOlap(r);
    else if (name == u"webPr") c->WebQueryProperties = ReadWeb(r);
    else if (name == u"textPr") c->TextImportProperties = ReadText(r);
    else if (name == u"parameters") c->Parameters = ReadParameters(r);
    else Skip(r);
  });
  return c;
}

}  // namespace
}  // namespace xlsx_data_connections

std::shared_ptr<TDataConnections> TXlsxDataConnectionLoader::Load(const plat::UString& text, bool strict) {
  // Empty text gives no object at all, not an empty list.
  if (text.empty()) return nullptr;
  plat::TBytes bytes;
  // The text is laid out as UTF-16LE behind an FF FE mark, low byte first, so the reader sees an
  // explicit encoding. For example, 'A' (0x0041) becomes 41 00, and reserve counts two bytes per
  // unit plus the mark.
  bytes.reserve(text.size() * 2 + 2);
  bytes.push_back(0xFF);
  bytes.push_back(0xFE);
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  plat::TMemoryStream stream(bytes);
  stream.SetPosition(0);
  std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, strict);
  // Elements are matched in the spreadsheet main namespace of the conformance class the reader was
  // made for.
  reader->SetMainNamespace(reader->Namespaces()[TOfficeNamespace::SpreadsheetMain]);
  auto list = std::make_shared<TDataConnections>();
  // Every "connections" element met at this level adds to the same list. Any other element is
  // skipped whole, so a "connections" element inside it is not seen. Without any match, an empty
  // list is returned.
  while (reader->NextTag()) {
    if (reader->IsEndTag()) continue;
    if (reader->GetTagName() != u"connections") {
      reader->SkipTag();
      continue;
    }
    ReadChildren(*reader, [&] {
      if (reader->GetTagName() == u"connection")
        list->Add(xdc::ReadConnection(*reader));
      else
        reader->SkipTag();
    });
  }
  return list;
}

// ---- saving ----

namespace xlsx_data_connections {
namespace {

// These helpers leave an attribute out at its default: empty text, false for WriteTrueIf, and true
// for WriteFalseIf.
void WriteTextIf(TOpenXmlWriter& w, const char16_t* name, const plat::UString& value) {
  if (!value.empty()) w.WriteAttribute(name, value);
}
void WriteTrueIf(TOpenXmlWriter& w, const char16_t* name, bool value) {
  if (value) w.WriteAttributeBool(name, true);
}
void WriteFalseIf(TOpenXmlWriter& w, const char16_t* name, bool value) {
  if (!value) w.WriteAttributeBool(name, false);
}
template <size_t N>
void WriteName(TOpenXmlWriter& w, const char16_t* name, int32_t code, const char16_t* const (&names)[N]) {
  // A code outside the table or at a null entry writes nothing, so negative codes and the default
  // positions are omitted alike.
  if (code >= 0 && static_cast<size_t>(code) < N && names[code]) w.WriteAttribute(name, names[code]);
}

void WriteDb(TOpenXmlWriter& w, const TDataConnectionDbProperties* p) {
  w.WriteStartElement2(u"dbPr", false);
  // connection and command are always written, even when empty. A null p gives a dbPr holding just
  // those two empty attributes.
  w.WriteAttribute(u"connection", p ? p->Connection : plat::UString());
  w.WriteAttribute(u"command", p ? p->Command : plat::UString());
  if (p) {
    WriteTextIf(w, u"serverCommand", p->ServerCommand);
    w.WriteAttributeIntDef(u"commandType", p->CommandType, 2);
  }
  w.WriteEndElement();
}

void WriteOlap(TOpenXmlWriter& w, const TDataConnectionOlapProperties& p) {
  w.WriteStartElement2(u"olapPr", false);
  WriteTrueIf(w, u"local", p.Local);
  WriteTextIf(w, u"localConnection", p.LocalConnection);
  WriteFalseIf(w, u"localRefresh", p.LocalRefresh);
  WriteTrueIf(w, u"sendLocale", p.SendLocale);
  w.WriteAttributeIntDef(u"rowDrillCount", p.RowDrillCount, 0);
  WriteFalseIf(w, u"serverFill", p.ServerFill);
  WriteFalseIf(w, u"serverNumberFormat", p.ServerNumberFormat);
  WriteFalseIf(w, u"serverFont", p.ServerFont);
  WriteFalseIf(w, u"serverFontColor", p.ServerFontColor);
  w.WriteEndElement();
}

void WriteWeb(TOpenXmlWriter& w, const TDataConnectionWebQueryProperties& p) {
  w.WriteStartElement2(u"webPr", false);
  WriteTrueIf(w, u"xml", p.Xml);
  WriteTrueIf(w, u"sourceData", p.SourceData);
  WriteTrueIf(w, u"parsePre", p.ParsePre);
  WriteTrueIf(w, u"consecutive", p.Consecutive);
  WriteTrueIf(w, u"firstRow", p.FirstRow);
  WriteTrueIf(w, u"xl97", p.Xl97);
  WriteTrueIf(w, u"textDates", p.TextDates);
  WriteTrueIf(w, u"xl2000", p.Xl2000);
  WriteTextIf(w, u"url", p.Url);
  WriteTextIf(w, u"post", p.Post);
  WriteTrueIf(w, u"htmlTables", p.HtmlTables);
  WriteName(w, u"htmlFormat", Code(p.HtmlFormat), kHtmlFormats);
  WriteTextIf(w, u"editPage", p.EditPage);
  // The tables element is written only when there are entries, with their count. HasIndex wins
  // over any text, and an entry with empty text is written as "m". For example, a read <s v=""/>
  // is saved as <m/>.
  if (p.Tables && p.Tables->Count() > 0) {
    w.WriteStartElement2(u"tables", false);
    w.WriteAttributeInt(u"count", p.Tables->Count());
    for (int32_t i = 0; i < p.Tables->Count(); ++i) {
      const TDataConnectionTable& entry = p.Tables->Get(i);
      if (entry.HasIndex) {
        w.WriteStartElement2(u"x", false);
        w.WriteAttributeInt(u"v", entry.Index);
      } else if (!entry.Text.empty()) {
        w.WriteStartElement2(u"s", false);
        w.WriteAttribute(u"v", entry.Text);
      } else {
        w.WriteStartElement2(u"m", false);
      }
      w.WriteEndElement();
    }
    w.WriteEndElement();
  }
  w.WriteEndElement();
}

void WriteText(TOpenXmlWriter& w, const TDataConnectionTextImportProperties& p) {
  w.WriteStartElement2(u"textPr", false);
  WriteFalseIf(w, u"prompt", p.Prompt);
  WriteName(w, u"fileType", Code(p.FileType), kFileTypes);
  WriteTextIf(w, u"characterSet", p.CharacterSet);
  w.WriteAttributeIntDef(u"firstRow", p.FirstRow, 1);
  WriteTextIf(w, u"sourceFile", p.SourceFile);
  WriteFalseIf(w, u"delimited", p.Delimited);
  // Compared with the defaults rather than emptiness, so an empty Decimal set through the API is
  // written as decimal="".
  if (p.Decimal != u".") w.WriteAttribute(u"decimal", p.Decimal);
  if (p.Thousands != u",") w.WriteAttribute(u"thousands", p.Thousands);
  WriteFalseIf(w, u"tab", p.Tab);
  WriteTrueIf(w, u"space", p.Space);
  WriteTrueIf(w, u"comma", p.Comma);
  WriteTrueIf(w, u"semicolon", p.Semicolon);
  WriteTrueIf(w, u"consecutive", p.Consecutive);
  WriteName(w, u"qualifier", Code(p.Qualifier), kQualifiers);
  WriteTextIf(w, u"delimiter", p.Delimiter);
  if (p.Fields && p.Fields->Count() > 0) {
    w.WriteStartElement2(u"textFields", false);
    w.WriteAttributeInt(u"count", p.Fields->Count());
    for (int32_t i = 0; i < p.Fields->Count(); ++i) {
      const TDataConnectionTextField& field = p.Fields->Get(i);
      w.WriteStartElement2(u"textField", false);
      WriteName(w, u"type", Code(field.FieldType), kFieldTypes);
      w.WriteAttributeIntDef(u"position", field.Position, 0);
      w.WriteEndElement();
    }
    w.WriteEndElement();
  }
  w.WriteEndElement();
}

void WriteParameters(TOpenXmlWriter& w, const TDataConnectionParameters& p) {
  // An empty list writes nothing, so a read <parameters/> with no parameter entries disappears on
  // save.
  if (p.Count() == 0) return;
  w.WriteStartElement2(u"parameters", false);
  w.WriteAttributeInt(u"count", p.Count());
  for (int32_t i = 0; i < p.Count(); ++i) {
    const TDataConnectionParameter& parameter = p.Get(i);
    w.WriteStartElement2(u"parameter", false);
    WriteTextIf(w, u"name", parameter.Name);
    w.WriteAttributeIntDef(u"sqlType", parameter.SqlType, 0);
    WriteName(w, u"parameterType", Code(parameter.ParameterType), kParameterTypes);
    WriteTrueIf(w, u"refreshOnChange", parameter.RefreshOnChange);
    WriteTextIf(w, u"prompt", parameter.Prompt);
    // boolean is written only when true and integer only when nonzero, while double is written
    // whenever it is set. For example, a read boolean="0" is saved without the attribute, so
    // HasBoolean does not survive a round trip.
    if (parameter.HasBoolean && parameter.BooleanValue) w.WriteAttributeBool(u"boolean", true);
    if (parameter.HasDouble) w.WriteAttributeDouble(u"double", parameter.DoubleValue);
    if (parameter.HasInteger && parameter.IntegerValue != 0) w.WriteAttributeInt(u"integer", parameter.IntegerValue);
    WriteTextIf(w, u"string", parameter.StringValue);
    WriteTextIf(w, u"cell", parameter.CellReference);
    w.WriteEndElement();
  }
  w.WriteEndElement();
}

void WriteConnection(TOpenXmlWriter& w, const TDataConnection& c) {
  w.WriteStartElement2(u"connection", false);
  w.WriteAttributeInt64Def(u"id", c.Id, 0);
  WriteTextIf(w, u"sourceFile", c.SourceFile);
  WriteTextIf(w, u"odcFile", c.OdcFile);
  WriteTrueIf(w, u"keepAlive", c.KeepAlive);
  w.WriteAttributeInt64Def(u"interval", c.Interval, 0);
  WriteTextIf(w, u"name", c.Name);
  WriteTextIf(w, u"description", c.Description);
  w.WriteAttributeIntDef(u"type", c.ConnectionType, 0);
  w.WriteAttributeIntDef(u"reconnectionMethod", c.ReconnectionMethod, 1);
  // Unlike the other numbers, refreshedVersion is always written, even at 0.
  w.WriteAttributeInt(u"refreshedVersion", c.RefreshedVersion);
  w.WriteAttributeIntDef(u"minRefreshableVersion", c.MinRefreshableVersion, 0);
  WriteTrueIf(w, u"savePassword", c.SavePassword);
  WriteTrueIf(w, u"new", c.New);
  WriteTrueIf(w, u"deleted", c.Deleted);
  WriteTrueIf(w, u"onlyUseConnectionFile", c.OnlyUseConnectionFile);
  WriteTrueIf(w, u"background", c.Background);
  WriteTrueIf(w, u"refreshOnLoad", c.RefreshOnLoad);
  WriteTrueIf(w, u"saveData", c.SaveData);
  WriteName(w, u"credentials", Code(c.Credentials), kCredentials);
  WriteTextIf(w, u"singleSignOnId", c.SingleSignOnId);
  // A connection with ConnectionType 5 or 6 and no dbPr, web or text properties still gets an
  // empty dbPr.
  if (c.DbProperties)
    WriteDb(w, c.DbProperties.get());
  else if ((c.ConnectionType == 5 || c.ConnectionType == 6) && !c.WebQueryProperties && !c.TextImportProperties)
    WriteDb(w, nullptr);
  if (c.OlapProperties) WriteOlap(w, *c.OlapProperties);
  if (c.WebQueryProperties) WriteWeb(w, *c.WebQueryProperties);
  if (c.TextImportProperties) WriteText(w, *c.TextImportProperties);
  if (c.Parameters) WriteParameters(w, *c.Parameters);
  w.WriteEndElement();
}

}  // namespace
}  // namespace xlsx_data_connections

plat::UString TXlsxDataConnectionWriter::Save(const IDataConnections* connections, bool strict) {
  // No connections give an empty string, not an empty document.
  if (!connections) return {};
  plat::TMemoryStream stream;
  TOpenXmlWriter writer(nullptr, strict, true);
  writer.SetXmlStream(stream, false);
  writer.WriteStartMainDocument(u"connections", false);
  for (int32_t i = 0; i < connections->Count(); ++i) xdc::WriteConnection(writer, connections->Get(i));
  writer.WriteEndDocument();
  // Flushed before the stream's bytes are taken, which are then read back as UTF-8 text.
  writer.Flush();
  const plat::TBytes& bytes = stream.Bytes();
  return plat::FromUtf8(std::string(bytes.begin(), bytes.end()));
}

// ---- the part ----

void ReadXlsxConnectionsPart(TOpenXmlReader& reader, TWorkbookGlobals& globals) {
  reader.SelectConnectionsPart();
  // End tags before the first start tag are skipped, and only that first start element is kept, as
  // its outer XML. A part with no start tag leaves XlsxConnectionsXml unchanged.
  while (reader.NextTag()) {
    if (reader.IsEndTag()) continue;
    globals.XlsxConnectionsXml = reader.ReadOuterXml();
    return;
  }
}

void WriteXlsxConnectionsPart(TOpenXmlWriter& writer, const TWorkbookGlobals& globals, int32_t relNumber) {
  // With no kept XML, neither the part nor its relationship is written.
  if (globals.XlsxConnectionsXml.empty()) return;
  constexpr char16_t kPart[] = u"/xl/connections.xml";
  constexpr char16_t kType[] = u"application/vnd.openxmlformats-officedocument.spreadsheetml.connections+xml";
  // The kept XML goes through XlsxKeptXmlTextInClass for the writer's conformance class and is
  // then stored as UTF-8 bytes.
  const std::string text =
      plat::ToUtf8(XlsxKeptXmlTextInClass(globals.XlsxConnectionsXml, writer.Namespaces().Strict()));
  writer.WritePart(kPart, kType, plat::TBytes(text.begin(), text.end()));
  // Related from the workbook part under the target "connections.xml", with the relationship id
  // built from relNumber.
  writer.AddPackageRelationship(u"/xl/workbook.xml", u"connections.xml", writer.GetRelId(relNumber),
                                writer.Namespaces()[TOfficeNamespace::RelConnections], 0);
}

}  // namespace dzv
