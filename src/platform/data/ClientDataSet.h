#pragma once
// Client datasets: records of named, typed fields held in memory, bound to a
// data file that is read when the dataset opens and written, whole and
// atomically, when it closes and its data changed or the file does not exist
// yet. The file form is the XML data packet of DataPacket.h.
//
// A value is null or of its field's type. The cursor moves over the records
// in the order of the current index (IndexFieldNames, e.g. "RecordType;Name":
// nulls first, then ordinal comparison; records with equal keys keep their
// insertion order), or in insertion order without one. A filter (a field and
// the value it must equal) hides the other records from the cursor, from
// Locate and from RecordCount.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/UString.h"

namespace plat {

enum class TSaveLinks : int;

// A data file that cannot be read: foreign bytes, broken XML, a value that
// does not fit its field. The message names the file.
DVX_DECLARE_EXCEPTION(EDataFileError, Exception);
// Misuse of a dataset: closed, no current record, unknown field, wrong type.
DVX_DECLARE_EXCEPTION(EDatabaseError, Exception);

enum class TFieldType { ftAutoInc, ftString, ftMemo, ftSmallint, ftInteger, ftLargeint, ftBoolean, ftDateTime };

struct TFieldDef {
  UString Name;
  TFieldType DataType = TFieldType::ftString;
  int32_t Size = 0;  // characters, for string fields; 0 otherwise
};

// Null, text (string and memo), integer (every integer type), Boolean or date-time.
using TFieldValue = std::variant<std::monostate, UString, int64_t, bool, TDateTime>;
using TRecordValues = std::vector<TFieldValue>;

// A stored record: the values it gives, in field order. A field it does not
// give is null and takes no room, so a record of many fields that gives a
// few takes room for those few.
class TDataRow {
 public:
  struct TGiven {
    uint32_t Field;
    TFieldValue Value;  // never null
  };

  TDataRow() = default;
  // The non-null values of a whole record.
  explicit TDataRow(const TRecordValues& values);

  // The field's value; null when the row does not give it.
  const TFieldValue& operator[](size_t field) const;
  // Gives the field a value (null takes it away).
  void Set(size_t field, TFieldValue value);
  // Room for that many values, so that giving them takes no more.
  void Reserve(size_t values) { given_.reserve(values); }
  // The whole record of `fields` values.
  TRecordValues Values(size_t fields) const;
  const std::vector<TGiven>& Given() const { return given_; }
  bool Empty() const { return given_.empty(); }

 private:
  std::vector<TGiven> given_;
};

enum class TLocateOption { None = 0, CaseInsensitive = 1, PartialKey = 2 };
constexpr TLocateOption operator|(TLocateOption a, TLocateOption b) {
  return static_cast<TLocateOption>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasOption(TLocateOption set, TLocateOption o) { return (static_cast<int>(set) & static_cast<int>(o)) != 0; }

class TClientDataSet {
 public:
  TClientDataSet() = default;
  ~TClientDataSet();  // closes, which writes the file when needed; never throws
  TClientDataSet(const TClientDataSet&) = delete;
  TClientDataSet& operator=(const TClientDataSet&) = delete;

  // The bound file; empty for a dataset that lives in memory only.
  const std::filesystem::path& FileName() const { return fileName_; }
  void SetFileName(std::filesystem::path path) { fileName_ = std::move(path); }
  // Permission bits of the file when it is written (0600 for secrets).
  void SetFileMode(unsigned mode) { fileMode_ = mode; }

  std::vector<TFieldDef>& FieldDefs() { return fieldDefs_; }
  const std::vector<TFieldDef>& FieldDefs() const { return fieldDefs_; }

  // Opens an empty dataset with the field definitions, discarding any data.
  void CreateDataSet();
  // Reads the bound file (throws EDataFileError and stays closed on failure).
  void Open();
  // Writes the bound file when the data changed or the file does not exist
  // yet, then drops the data.
  void Close();
  bool Active() const { return active_; }
  // True once the data differs from the bound file.
  bool Modified() const { return modified_; }

  void LoadFromFile(const std::filesystem::path& path);  // opens with the file's data and fields
  // The same with a file's bytes already read; errors name it fileName.
  // checkFields, when given, sees the file's fields before any row is read
  // and throws to refuse them.
  void LoadFromBytes(std::string_view bytes, UStringView fileName,
                     const std::function<void(const std::vector<TFieldDef>&)>& checkFields = {});
  // Writes the data through a temporary file; links at path are followed,
  // or with TSaveLinks::Replace (SaveFile.h) replaced by the file.
  void SaveToFile(const std::filesystem::path& path) const;
  void SaveToFile(const std::filesystem::path& path, TSaveLinks links) const;
  // The data file's bytes as SaveToFile writes them.
  std::string DataPacketText() const;
  // Saves to the bound file and clears Modified (throws EDatabaseError when
  // it is bound to none: a dataset whose file could not be read is unbound).
  void SaveToBoundFile();

  void SetIndexFieldNames(UStringView names);
  const UString& IndexFieldNames() const { return indexFieldNames_; }

  // Shows only the records whose field equals value exactly; a record
  // posted with another value leaves the view.
  void SetFilter(UStringView fieldName, TFieldValue value);
  void ClearFilter();
  bool Filtered() const { return filterField_ >= 0; }

  int64_t RecordCount() const { return static_cast<int64_t>(order_.size()); }
  bool IsEmpty() const { return order_.empty(); }
  void First();
  void Next();
  void Prior();
  void Last();
  bool Eof() const { return cursor_ >= order_.size(); }
  // Position of the current record in the view, from 1; 0 when there is none.
  int64_t RecNo() const { return Eof() ? 0 : static_cast<int64_t>(cursor_) + 1; }
  // Moves to the record at that position (posting an edit); false when
  // there is none.
  bool SetRecNo(int64_t recNo);
  // The record at a view position (from 0), the cursor untouched.
  const TDataRow& RecordInView(size_t position) const { return records_.at(order_.at(position)); }
  // Moves to the first record, in index order, whose fields (names separated
  // by ';') equal the values; stays put and returns false when none does.
  bool Locate(UStringView fieldNames, const TRecordValues& values, TLocateOption options = TLocateOption::None);

  // Appends a record in edit state: autoincrement fields get their value now.
  void Append();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  bool Editing() const { return editing_; }
  // True while an appended record is being edited.
  bool Inserting() const { return editing_ && appending_; }

  int32_t FieldIndex(UStringView name) const;  // -1 when absent
  // The current record's value (the edit buffer while editing).
  const TFieldValue& Value(int32_t field) const;
  const TFieldValue& Value(UStringView name) const { return Value(CheckedIndex(name)); }
  bool IsNull(int32_t field) const { return std::holds_alternative<std::monostate>(Value(field)); }
  UString AsString(int32_t field) const;  // null is ""
  // Throws EDatabaseError for null or text that is not an integer.
  int64_t AsInteger(int32_t field) const;
  bool AsBoolean(int32_t field) const;
  TDateTime AsDateTime(int32_t field) const;
  // Sets a field of the record being edited; the value is converted to the
  // field's type (text into an integer field must be an integer).
  void SetValue(int32_t field, TFieldValue value);
  void SetValue(UStringView name, TFieldValue value) { SetValue(CheckedIndex(name), std::move(value)); }

  // The next value an autoincrement field receives.
  int64_t NextAutoInc() const { return nextAutoInc_; }

  // Direct access for the file reader and writer.
  const std::vector<TDataRow>& Records() const { return records_; }
  void Assign(std::vector<TFieldDef> defs, std::vector<TDataRow> records, int64_t nextAutoInc);

 private:
  int32_t CheckedIndex(UStringView name) const;
  const TDataRow& CurrentRow() const;
  void CheckActive() const;
  void Reindex();
  bool InView(size_t record) const;
  TFieldValue Converted(int32_t field, TFieldValue value) const;

  std::filesystem::path fileName_;
  unsigned fileMode_ = 0644;
  std::vector<TFieldDef> fieldDefs_;
  std::vector<TDataRow> records_;
  std::vector<size_t> order_;  // record numbers in index order
  std::vector<int32_t> indexFields_;
  UString indexFieldNames_;
  int32_t filterField_ = -1;
  TFieldValue filterValue_;
  size_t cursor_ = 0;
  int64_t nextAutoInc_ = 1;
  bool active_ = false;
  bool modified_ = false;
  bool editing_ = false;
  bool appending_ = false;
  TRecordValues buffer_;  // the record being edited, every field
};

}  // namespace plat
