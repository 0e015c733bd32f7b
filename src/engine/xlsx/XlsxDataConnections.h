#pragma once
// External data connections of a workbook (databases, OLAP cubes, web
// queries, text files, with their query parameters). The workbook keeps the
// connections part of a package as text (TWorkbookGlobals::
// XlsxConnectionsXml); the model below is built from that text when the API
// hands the connections out (TXlsxDataConnectionLoader) and turned back into
// text when it takes them (TXlsxDataConnectionWriter). Each class holds the
// attributes of one element of the connection vocabulary, owns its children
// and compares and hashes by value.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TOpenXmlReader;
class TOpenXmlWriter;
class TWorkbookGlobals;

enum class TDataConnectionCredentialMethod : int32_t { Integrated = 0, None = 1, Stored = 2, Prompt = 3 };
enum class TDataConnectionHtmlFormat : int32_t { None = 0, Rtf = 1, All = 2 };
enum class TDataConnectionFileType : int32_t { Mac = 0, Win = 1, Dos = 2, Lin = 3, Other = 4 };
enum class TDataConnectionQualifier : int32_t { DoubleQuote = 0, SingleQuote = 1, None = 2 };
enum class TDataConnectionFieldType : int32_t {
  General = 0, Text = 1, MDY = 2, DMY = 3, YMD = 4, MYD = 5, DYM = 6, YDM = 7, Skip = 8, EMD = 9
};
enum class TDataConnectionParameterType : int32_t { Prompt = 0, Value = 1, Cell = 2 };
// The integers of the type and reconnectionMethod attributes, kept as read.
using TDataConnectionType = int32_t;
using TDataConnectionReconnectionMethod = int32_t;

// An owning list of one item class, compared item by item in order; an
// index outside 0 .. count - 1 raises "Index out of bounds".
template <typename T>
class TDataConnectionItemList : public TDudoZovObject {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  T& Get(int32_t index) const;
  // Frees the item held at the index.
  void Set(int32_t index, std::unique_ptr<T> item);
  T& Add(std::unique_ptr<T> item);
  T& Add() { return Add(std::make_unique<T>()); }
  void Delete(int32_t index);
  void Clear() { items_.clear(); }
  bool Equals(const TDudoZovObject* other) const override;
  // The count, each item's hash folded in with its index.
  int32_t GetHashCode() const override;

 private:
  std::vector<std::unique_ptr<T>> items_;
};

class TDataConnectionDbProperties : public TDudoZovObject {
 public:
  plat::UString Connection, Command, ServerCommand;
  int32_t CommandType = 0;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

class TDataConnectionOlapProperties : public TDudoZovObject {
 public:
  bool Local = false;
  plat::UString LocalConnection;
  bool LocalRefresh = false, SendLocale = false;
  int32_t RowDrillCount = 0;
  bool ServerFill = false, ServerNumberFormat = false, ServerFont = false, ServerFontColor = false;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

// An x entry (with an index), an s entry (a text only) or an m entry.
class TDataConnectionTable : public TDudoZovObject {
 public:
  plat::UString Text;
  bool HasIndex = false;
  int32_t Index = 0;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};
class TDataConnectionTables : public TDataConnectionItemList<TDataConnectionTable> {};

class TDataConnectionWebQueryProperties : public TDudoZovObject {
 public:
  std::unique_ptr<TDataConnectionTables> Tables = std::make_unique<TDataConnectionTables>();
  bool Xml = false, SourceData = false, ParsePre = false, Consecutive = false, FirstRow = false, Xl97 = false,
       TextDates = false, Xl2000 = false;
  plat::UString Url, Post;
  bool HtmlTables = false;
  TDataConnectionHtmlFormat HtmlFormat = TDataConnectionHtmlFormat::None;
  plat::UString EditPage;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

class TDataConnectionTextField : public TDudoZovObject {
 public:
  int32_t Position = 0;
  TDataConnectionFieldType FieldType = TDataConnectionFieldType::General;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};
class TDataConnectionTextFields : public TDataConnectionItemList<TDataConnectionTextField> {};

class TDataConnectionTextImportProperties : public TDudoZovObject {
 public:
  std::unique_ptr<TDataConnectionTextFields> Fields = std::make_unique<TDataConnectionTextFields>();
  bool Prompt = false;
  TDataConnectionFileType FileType = TDataConnectionFileType::Mac;
  plat::UString CharacterSet;
  int32_t FirstRow = 0;
  plat::UString SourceFile;
  bool Delimited = false;
  plat::UString Decimal, Thousands;
  bool Tab = false, Space = false, Comma = false, Semicolon = false, Consecutive = false;
  TDataConnectionQualifier Qualifier = TDataConnectionQualifier::DoubleQuote;
  plat::UString Delimiter;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

class TDataConnectionParameter : public TDudoZovObject {
 public:
  plat::UString Name;
  int32_t SqlType = 0;
  TDataConnectionParameterType ParameterType = TDataConnectionParameterType::Prompt;
  bool RefreshOnChange = false;
  plat::UString Prompt;
  bool HasBoolean = false, BooleanValue = false;
  bool HasDouble = false;
  double DoubleValue = 0;
  bool HasInteger = false;
  int32_t IntegerValue = 0;
  plat::UString StringValue, CellReference;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};
class TDataConnectionParameters : public TDataConnectionItemList<TDataConnectionParameter> {};

class TDataConnection : public TDudoZovObject {
 public:
  std::unique_ptr<TDataConnectionDbProperties> DbProperties;
  std::unique_ptr<TDataConnectionOlapProperties> OlapProperties;
  std::unique_ptr<TDataConnectionWebQueryProperties> WebQueryProperties;
  std::unique_ptr<TDataConnectionTextImportProperties> TextImportProperties;
  std::unique_ptr<TDataConnectionParameters> Parameters;
  int64_t Id = 0;
  plat::UString SourceFile, OdcFile;
  bool KeepAlive = false;
  int64_t Interval = 0;
  plat::UString Name, Description;
  TDataConnectionType ConnectionType = 0;
  TDataConnectionReconnectionMethod ReconnectionMethod = 0;
  uint8_t RefreshedVersion = 0, MinRefreshableVersion = 0;
  bool SavePassword = false, New = false, Deleted = false, OnlyUseConnectionFile = false, Background = false,
       RefreshOnLoad = false, SaveData = false;
  TDataConnectionCredentialMethod Credentials = TDataConnectionCredentialMethod::Integrated;
  plat::UString SingleSignOnId;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

// The connection list as the workbook API hands it out (0-based indexes;
// "Index out of bounds" outside the list).
class IDataConnections {
 public:
  virtual ~IDataConnections() = default;
  virtual int32_t Count() const = 0;
  virtual TDataConnection& Get(int32_t index) const = 0;
  // The list frees the connection it held there.
  virtual void Set(int32_t index, std::unique_ptr<TDataConnection> connection) = 0;
  virtual TDataConnection& Add(std::unique_ptr<TDataConnection> connection) = 0;
  virtual void Delete(int32_t index) = 0;
  virtual void Clear() = 0;
};

class TDataConnections final : public TRefCountObject, public IDataConnections {
 public:
  int32_t Count() const override { return list_.Count(); }
  TDataConnection& Get(int32_t index) const override { return list_.Get(index); }
  void Set(int32_t index, std::unique_ptr<TDataConnection> connection) override {
    list_.Set(index, std::move(connection));
  }
  TDataConnection& Add(std::unique_ptr<TDataConnection> connection) override { return list_.Add(std::move(connection)); }
  void Delete(int32_t index) override { list_.Delete(index); }
  void Clear() override { list_.Clear(); }
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override { return list_.GetHashCode(); }

 private:
  TDataConnectionItemList<TDataConnection> list_;
};

// Text to model: null for an empty text; otherwise a new list with one
// connection per connection element of the connections root. Malformed
// XML raises the XML reader's error.
class TXlsxDataConnectionLoader : public TDudoZovObject {
 public:
  static std::shared_ptr<TDataConnections> Load(const plat::UString& text, bool strict);
};

// Model to text: the connections part as XML text (declaration included);
// an empty text for no list.
class TXlsxDataConnectionWriter : public TDudoZovObject {
 public:
  static plat::UString Save(const IDataConnections* connections, bool strict);
};

// The connections part of a package into the globals' text (the root
// element as read; nothing changes without a part), and the text written
// back as the part, related from the workbook part under relNumber; nothing
// for an empty text.
void ReadXlsxConnectionsPart(TOpenXmlReader& reader, TWorkbookGlobals& globals);
void WriteXlsxConnectionsPart(TOpenXmlWriter& writer, const TWorkbookGlobals& globals, int32_t relNumber);

}  // namespace dzv
