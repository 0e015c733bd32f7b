#pragma once
// The data file of a client dataset: an XML data packet in UTF-8.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <dataset version="1">
//     <fields>
//       <field name="ID" type="autoinc"/>
//       <field name="Name" type="string" size="50"/>
//       ...
//     </fields>
//     <rows autoinc="3">
//       <row ID="1" Name="Ann"/>
//       <row ID="2"/>
//     </rows>
//   </dataset>
//
// Field types: autoinc, string, memo, int16, int32, int64, bool, datetime.
// A row holds one attribute per non-null value, named after its field; an
// absent attribute is null. Integers are decimal, bool is "true" or "false",
// date-times are "yyyy-mm-ddThh:nn:ss.zzz". `autoinc` is the next value an
// autoincrement field receives. Characters XML cannot carry (controls other
// than tab, line feed and carriage return, lone surrogates) are written as
// U+FFFD. Readers reject a DTD, unknown elements and attributes, values that
// do not fit their field and anything after the root element.

#include <filesystem>
#include <functional>
#include <string>

#include "platform/data/ClientDataSet.h"

namespace plat {

struct TDataPacket {
  std::vector<TFieldDef> FieldDefs;
  std::vector<TRecordValues> Records;
  int64_t NextAutoInc = 1;
};

const char* FieldTypeName(TFieldType type);

// Called with the field list as soon as it is read, before any row: throws
// to refuse a file whose fields are not those its kind needs.
using TFieldCheck = std::function<void(const std::vector<TFieldDef>& fields)>;

// Throws EDataFileError with fileName and the fault in its message. The rows
// may take at most kMaxRowBytesPerByte times the packet's size in memory
// (kMinRowBytes at least), a value slot for each field in each row: a small
// file of many rows under many fields is refused before it takes more.
TDataPacket ParseDataPacket(std::string_view xml, UStringView fileName, const TFieldCheck& checkFields = {});
inline constexpr int64_t kMaxRowBytesPerByte = 6;
inline constexpr int64_t kMinRowBytes = int64_t{32} << 20;
TDataPacket ReadDataPacket(const std::filesystem::path& path);
std::string WriteDataPacket(const std::vector<TFieldDef>& defs, const std::vector<TRecordValues>& records,
                            int64_t nextAutoInc);

}  // namespace plat
