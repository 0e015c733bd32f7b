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
  std::vector<TDataRow> Records;
  int64_t NextAutoInc = 1;
};

const char* FieldTypeName(TFieldType type);

// Called with the field list as soon as it is read, before any row: throws
// to refuse a file whose fields are not those its kind needs.
using TFieldCheck = std::function<void(const std::vector<TFieldDef>& fields)>;

// Throws EDataFileError with fileName and the fault in its message. A row
// takes room for the values it gives, so what the rows take grows with the
// packet's size whatever its fields. Empty rows are held to a value slot for
// each field: once they would take more than kMaxRowBytesPerByte times the
// packet's size (kMinRowBytes at least), a packet of little else than empty
// rows is refused.
TDataPacket ParseDataPacket(std::string_view xml, UStringView fileName, const TFieldCheck& checkFields = {});
inline constexpr int64_t kMaxRowBytesPerByte = 6;
inline constexpr int64_t kMinRowBytes = int64_t{32} << 20;
TDataPacket ReadDataPacket(const std::filesystem::path& path);
std::string WriteDataPacket(const std::vector<TFieldDef>& defs, const std::vector<TDataRow>& records,
                            int64_t nextAutoInc);

}  // namespace plat
