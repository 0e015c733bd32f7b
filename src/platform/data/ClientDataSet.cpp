/*
 * Holds records in memory. TDataRow keeps only the non-null values of a record, sorted by field
 * number. TClientDataSet holds those rows together with order_, a vector of record numbers that
 * forms the cursor's view. Reindex rebuilds order_ from records_, the filter and the index fields,
 * while Post and Delete patch it in place instead of rebuilding. Open, LoadFromFile and
 * LoadFromBytes all go through Assign, and Close writes the bound file through SaveToFile before
 * it drops the data. Value reads the edit buffer while editing and the current row otherwise;
 * SetValue writes the buffer through Converted.
 */
#include "platform/data/ClientDataSet.h"

#include <algorithm>
#include <numeric>

#include "platform/data/DataPacket.h"
#include "platform/rtl/SaveFile.h"
#include "platform/rtl/Stream.h"

namespace plat {

namespace {

// Nulls first; values of one field share a type.
int CompareValues(const TFieldValue& a, const TFieldValue& b) {
  // Values of different kinds order by their place in the variant, so null (index 0) comes before
  // every other value.
  if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
  // UString::compare orders by code units, not by locale or letter case.
  if (const auto* s = std::get_if<UString>(&a)) return s->compare(std::get<UString>(b));  // code units
  // Gives -1, 0 or 1: the bool from the second comparison converts to 0 or 1.
  if (const auto* i = std::get_if<int64_t>(&a)) return *i < std::get<int64_t>(b) ? -1 : *i > std::get<int64_t>(b);
  // false orders before true.
  if (const auto* f = std::get_if<bool>(&a)) return static_cast<int>(*f) - static_cast<int>(std::get<bool>(b));
  if (const auto* d = std::get_if<TDateTime>(&a))
    return *d < std::get<TDateTime>(b) ? -1 : *d > std::get<TDateTime>(b);
  // Only two nulls reach this point, and they are equal.
  return 0;
}

// The null that operator[] returns by reference for a field the row does not give.
const TFieldValue kNull;

}  // namespace

// Counts first so that given_ is allocated once; pushing in field order keeps given_ sorted, which
// operator[] and Set rely on for their binary search.
TDataRow::TDataRow(const TRecordValues& values) {
  size_t given = 0;
  for (const TFieldValue& v : values) given += !std::holds_alternative<std::monostate>(v);
  given_.reserve(given);
  for (size_t f = 0; f < values.size(); ++f)
    if (!std::holds_alternative<std::monostate>(values[f])) given_.push_back({static_cast<uint32_t>(f), values[f]});
}

const TFieldValue& TDataRow::operator[](size_t field) const {
  auto at = std::lower_bound(given_.begin(), given_.end(), field,
                             [](const TGiven& g, size_t f) { return g.Field < f; });
  return at != given_.end() && at->Field == field ? at->Value : kNull;
}

void TDataRow::Set(size_t field, TFieldValue value) {
  const bool null = std::holds_alternative<std::monostate>(value);
  // Fast path for a field past the last given one: a value is appended, and a null needs nothing
  // because the field is already null.
  if (given_.empty() || given_.back().Field < field) {  // values come in field order, as they are written
    if (!null) given_.push_back({static_cast<uint32_t>(field), std::move(value)});
    return;
  }
  // Otherwise given_ stays sorted: an existing entry is replaced, or erased on null, and a new one
  // is inserted at its place.
  auto at = std::lower_bound(given_.begin(), given_.end(), field,
                             [](const TGiven& g, size_t f) { return g.Field < f; });
  if (at != given_.end() && at->Field == field) {
    if (null) given_.erase(at);
    else at->Value = std::move(value);
  } else if (!null) {
    given_.insert(at, {static_cast<uint32_t>(field), std::move(value)});
  }
}

TRecordValues TDataRow::Values(size_t fields) const {
  // Fields the row does not give stay null; a given field at or past `fields` is dropped.
  TRecordValues values(fields);
  for (const TGiven& g : given_)
    if (g.Field < fields) values[g.Field] = g.Value;
  return values;
}

TClientDataSet::~TClientDataSet() {
  try {
    // Close may post an edit and write the file, and either can throw.
    Close();
  } catch (...) {
    // A destructor must not throw; callers that care close explicitly.
  }
}

// Keeps fieldDefs_, the filter and the index; marking it modified makes Close write a bound file
// even when nothing is added.
void TClientDataSet::CreateDataSet() {
  records_.clear();
  order_.clear();
  nextAutoInc_ = 1;
  cursor_ = 0;
  editing_ = appending_ = false;
  active_ = true;
  modified_ = true;
  Reindex();
}

void TClientDataSet::Open() {
  if (active_) return;
  // Needs a bound file; a dataset that is already open is left as it is.
  if (fileName_.empty()) throw EDatabaseError("Missing data provider or data packet");
  TDataPacket packet = ReadDataPacket(fileName_);
  Assign(std::move(packet.FieldDefs), std::move(packet.Records), packet.NextAutoInc);
}

void TClientDataSet::LoadFromFile(const std::filesystem::path& path) {
  TDataPacket packet = ReadDataPacket(path);
  Assign(std::move(packet.FieldDefs), std::move(packet.Records), packet.NextAutoInc);
  // Loaded data differs from the bound file, so Close writes it back; Open reads the bound file
  // itself and leaves Modified false.
  modified_ = true;
}

void TClientDataSet::LoadFromBytes(std::string_view bytes, UStringView fileName,
                                   const std::function<void(const std::vector<TFieldDef>&)>& checkFields) {
  TDataPacket packet = ParseDataPacket(bytes, fileName, checkFields);
  Assign(std::move(packet.FieldDefs), std::move(packet.Records), packet.NextAutoInc);
  modified_ = true;
}

void TClientDataSet::Assign(std::vector<TFieldDef> defs, std::vector<TDataRow> records, int64_t nextAutoInc) {
  fieldDefs_ = std::move(defs);
  records_ = std::move(records);
  nextAutoInc_ = nextAutoInc;
  // A filter on a field that the new definitions no longer have is dropped.
  if (filterField_ >= static_cast<int32_t>(fieldDefs_.size())) filterField_ = -1;
  editing_ = appending_ = false;
  active_ = true;
  modified_ = false;
  Reindex();
}

void TClientDataSet::Close() {
  if (!active_) return;
  if (editing_) Post();
  // Writes when the data changed or the bound file is missing, so a new dataset creates its file
  // on the first Close even when unmodified.
  bool write = !fileName_.empty() && (modified_ || !std::filesystem::exists(fileName_));
  if (write) SaveToFile(fileName_);
  active_ = false;
  modified_ = false;
  records_.clear();
  order_.clear();
  cursor_ = 0;
}

void TClientDataSet::SaveToFile(const std::filesystem::path& path) const { SaveToFile(path, TSaveLinks::Follow); }

std::string TClientDataSet::DataPacketText() const {
  CheckActive();
  return WriteDataPacket(fieldDefs_, records_, nextAutoInc_);
}

void TClientDataSet::SaveToFile(const std::filesystem::path& path, TSaveLinks links) const {
  // The whole packet is built before the file is opened, so a failure to build it (a closed
  // dataset, for one) leaves path untouched.
  std::string xml = DataPacketText();
  TSaveFile file(path, fileMode_, links);
  file.Write(xml.data(), xml.size());
  file.Commit();
}

void TClientDataSet::SaveToBoundFile() {
  // A pending edit is posted first so that it reaches the file.
  if (editing_) Post();
  if (fileName_.empty()) throw EDatabaseError("The dataset is bound to no file");
  SaveToFile(fileName_);
  modified_ = false;
}

void TClientDataSet::SetIndexFieldNames(UStringView names) {
  std::vector<int32_t> fields;
  // Parts are split on ';' and trimmed, and empty parts (as in "A;;B") are skipped. An unknown
  // name throws before the index changes, and an empty string removes the index.
  for (const UString& name : SplitString(names, u';')) {
    UString trimmed = Trim(name);
    if (!trimmed.empty()) fields.push_back(CheckedIndex(trimmed));
  }
  indexFields_ = std::move(fields);
  indexFieldNames_ = UString(names);
  Reindex();
}

void TClientDataSet::SetFilter(UStringView fieldName, TFieldValue value) {
  int32_t field = CheckedIndex(fieldName);
  // The value is converted to the field's type first, so "5" filters an integer field by 5; a
  // value that does not fit throws and the old filter stays.
  filterValue_ = Converted(field, std::move(value));
  filterField_ = field;
  Reindex();
}

void TClientDataSet::ClearFilter() {
  filterField_ = -1;
  filterValue_ = {};
  Reindex();
}

bool TClientDataSet::InView(size_t record) const {
  // Exact equality through CompareValues: text must match case for case, and a null filter value
  // shows only records whose field is null.
  return filterField_ < 0 || CompareValues(records_[record][static_cast<size_t>(filterField_)], filterValue_) == 0;
}

void TClientDataSet::Reindex() {
  // Remembers the current record's number so the cursor can be put back on it; if that record is
  // no longer in the view, the cursor goes to the first position.
  size_t current = Eof() ? SIZE_MAX : order_[cursor_];
  order_.resize(records_.size());
  std::iota(order_.begin(), order_.end(), size_t{0});
  if (filterField_ >= 0) std::erase_if(order_, [this](size_t r) { return !InView(r); });
  if (!indexFields_.empty()) {
    // Sorting entries that carry pointers to their first two keys keeps the
    // comparisons near each other in memory.
    struct Entry {
      const TFieldValue* key0;
      const TFieldValue* key1;
      size_t record;
    };
    // Stands in as the second key when there is only one, so records with equal first keys fall
    // through to their record numbers.
    static const TFieldValue kNone;
    const size_t keys = indexFields_.size();
    std::vector<Entry> entries(order_.size());
    for (size_t i = 0; i < order_.size(); ++i) {
      const size_t r = order_[i];
      // The pointers refer into rows or to kNull, and records_ does not change during the sort.
      entries[i] = {&records_[r][indexFields_[0]], keys > 1 ? &records_[r][indexFields_[1]] : &kNone, r};
    }
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
      if (int c = CompareValues(*a.key0, *b.key0)) return c < 0;
      if (int c = CompareValues(*a.key1, *b.key1)) return c < 0;
      for (size_t i = 2; i < keys; ++i) {
        int32_t f = indexFields_[i];
        if (int c = CompareValues(records_[a.record][f], records_[b.record][f])) return c < 0;
      }
      // The record number breaks ties, so records with equal keys keep insertion order and the
      // order is fully determined.
      return a.record < b.record;
    });
    for (size_t i = 0; i < entries.size(); ++i) order_[i] = entries[i].record;
  }
  cursor_ = 0;
  if (current != SIZE_MAX) {
    auto it = std::find(order_.begin(), order_.end(), current);
    if (it != order_.end()) cursor_ = static_cast<size_t>(it - order_.begin());
  }
}

void TClientDataSet::First() {
  CheckActive();
  if (editing_) Post();
  cursor_ = 0;
}

void TClientDataSet::Next() {
  CheckActive();
  if (editing_) Post();
  // Next may step one past the last record, which is Eof; Prior from there goes back to the last.
  if (cursor_ < order_.size()) ++cursor_;
}

void TClientDataSet::Prior() {
  CheckActive();
  if (editing_) Post();
  if (cursor_ > 0) --cursor_;
}

void TClientDataSet::Last() {
  CheckActive();
  if (editing_) Post();
  // An empty view leaves cursor 0, which is Eof.
  cursor_ = order_.empty() ? 0 : order_.size() - 1;
}

bool TClientDataSet::SetRecNo(int64_t recNo) {
  CheckActive();
  if (editing_) Post();
  // Positions count from 1: in a view of 3 records, SetRecNo(3) sets cursor_ to 2 and SetRecNo(4)
  // returns false, though a pending edit has been posted either way.
  if (recNo < 1 || recNo > static_cast<int64_t>(order_.size())) return false;
  cursor_ = static_cast<size_t>(recNo - 1);
  return true;
}

bool TClientDataSet::Locate(UStringView fieldNames, const TRecordValues& values, TLocateOption options) {
  CheckActive();
  std::vector<int32_t> fields;
  // Unlike SetIndexFieldNames, empty parts are not skipped here; they go to CheckedIndex like any
  // other name.
  for (const UString& name : SplitString(fieldNames, u';')) fields.push_back(CheckedIndex(Trim(name)));
  if (fields.size() != values.size()) throw EDatabaseError("Locate needs one value per field");
  std::vector<TFieldValue> wanted;
  for (size_t i = 0; i < fields.size(); ++i) wanted.push_back(Converted(fields[i], values[i]));
  auto matches = [&](const TDataRow& row) {
    for (size_t i = 0; i < fields.size(); ++i) {
      const TFieldValue& have = row[fields[i]];
      const auto* ws = std::get_if<UString>(&wanted[i]);
      const auto* hs = std::get_if<UString>(&have);
      if (ws && hs) {
        UString h = *hs;
        // With PartialKey only the first ws->size() code units of the stored text count, so "Jo"
        // matches "John". The options apply only to text compared with text; other values go
        // through CompareValues.
        if (HasOption(options, TLocateOption::PartialKey) && h.size() > ws->size()) h.resize(ws->size());
        bool same = HasOption(options, TLocateOption::CaseInsensitive) ? SameText(h, *ws) : h == *ws;
        if (!same) return false;
      } else if (CompareValues(have, wanted[i]) != 0) {
        return false;
      }
    }
    return true;
  };
  for (size_t pos = 0; pos < order_.size(); ++pos) {
    if (matches(records_[order_[pos]])) {
      // The edit is posted only when a match is found, so a failed Locate leaves it open.
      if (editing_) Post();
      cursor_ = pos;
      return true;
    }
  }
  return false;
}

void TClientDataSet::Append() {
  CheckActive();
  if (editing_) Post();
  // Every field starts null, and autoincrement fields take the counter's value.
  buffer_.assign(fieldDefs_.size(), TFieldValue{});
  for (size_t f = 0; f < fieldDefs_.size(); ++f)
    if (fieldDefs_[f].DataType == TFieldType::ftAutoInc) buffer_[f] = nextAutoInc_;
  // The counter advances even when the append is cancelled later; Cancel does not give the number
  // back.
  ++nextAutoInc_;
  editing_ = appending_ = true;
}

void TClientDataSet::Edit() {
  if (editing_) return;
  // CurrentRow checks that the dataset is active and has a current record; the buffer holds every
  // field, nulls included.
  buffer_ = CurrentRow().Values(fieldDefs_.size());
  editing_ = true;
  appending_ = false;
}

void TClientDataSet::Post() {
  if (!editing_) return;
  size_t record;
  if (appending_) {
    // An appended record goes to the end of records_ and of the view; the steps below move it if
    // the filter or the index says so.
    records_.emplace_back(buffer_);
    record = records_.size() - 1;
    order_.push_back(record);
    cursor_ = order_.size() - 1;
  } else {
    record = order_[cursor_];
    records_[record] = TDataRow(buffer_);
  }
  buffer_.clear();
  editing_ = appending_ = false;
  modified_ = true;
  // The posted record sits at cursor_ in the view here, whether it was appended or edited.
  if (!InView(record)) {
    // Filtered out: the cursor moves on to the record that followed it.
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(cursor_));
    // When the record was the last in the view, the cursor steps back to the new last; an emptied
    // view leaves cursor 0, which is Eof.
    if (cursor_ >= order_.size() && cursor_ > 0) cursor_ = order_.size() - 1;
    return;
  }
  if (!indexFields_.empty()) {
    // Move the posted record to its place in the index, after its equals.
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(cursor_));
    auto less = [&](size_t a, size_t b) {
      for (int32_t f : indexFields_) {
        int c = CompareValues(records_[a][f], records_[b][f]);
        if (c != 0) return c < 0;
      }
      return a < b;
    };
    auto at = std::upper_bound(order_.begin(), order_.end(), record, less);
    cursor_ = static_cast<size_t>(order_.insert(at, record) - order_.begin());
  }
}

// Drops the buffer; an appended record was never added to records_, so nothing else changes.
void TClientDataSet::Cancel() {
  buffer_.clear();
  editing_ = appending_ = false;
}

void TClientDataSet::Delete() {
  if (editing_ && appending_) {
    Cancel();
    return;
  }
  Cancel();
  // at throws std::out_of_range when there is no current record.
  size_t record = order_.at(cursor_);
  records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(record));
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(cursor_));
  // Record numbers above the removed one shift down to match records_: removing record 2 turns 3
  // and 5 into 2 and 4. The cursor keeps its position and so lands on the record that followed.
  for (size_t& r : order_)
    if (r > record) --r;
  modified_ = true;
}

int32_t TClientDataSet::FieldIndex(UStringView name) const {
  for (size_t f = 0; f < fieldDefs_.size(); ++f)
    if (SameText(fieldDefs_[f].Name, name)) return static_cast<int32_t>(f);
  return -1;
}

int32_t TClientDataSet::CheckedIndex(UStringView name) const {
  int32_t f = FieldIndex(name);
  if (f < 0) throw EDatabaseError(u"Field '" + UString(name) + u"' not found");
  return f;
}

void TClientDataSet::CheckActive() const {
  if (!active_) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

const TDataRow& TClientDataSet::CurrentRow() const {
  CheckActive();
  if (Eof()) throw EDatabaseError("No current record");
  return records_[order_[cursor_]];
}

const TFieldValue& TClientDataSet::Value(int32_t field) const {
  CheckActive();
  if (!editing_ && Eof()) throw EDatabaseError("No current record");
  // While editing, the bounds come from the buffer.
  const size_t fields = editing_ ? buffer_.size() : fieldDefs_.size();
  if (field < 0 || static_cast<size_t>(field) >= fields) throw EDatabaseError("Field index out of range");
  return editing_ ? buffer_[static_cast<size_t>(field)] : records_[order_[cursor_]][static_cast<size_t>(field)];
}

UString TClientDataSet::AsString(int32_t field) const {
  const TFieldValue& v = Value(field);
  if (const auto* s = std::get_if<UString>(&v)) return *s;
  if (const auto* i = std::get_if<int64_t>(&v)) return IntToStr(*i);
  if (const auto* b = std::get_if<bool>(&v)) return *b ? u"True" : u"False";
  if (const auto* d = std::get_if<TDateTime>(&v)) return FormatDateTime(u"c", *d);
  return UString();
}

int64_t TClientDataSet::AsInteger(int32_t field) const {
  const TFieldValue& v = Value(field);
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  if (const auto* s = std::get_if<UString>(&v)) {
    int64_t r;
    // Text counts when it parses as a 64-bit integer.
    if (TryStrToInt64(*s, r)) return r;
  }
  throw EDatabaseError(u"Field '" + fieldDefs_[field].Name + u"' has no integer value");
}

bool TClientDataSet::AsBoolean(int32_t field) const {
  const TFieldValue& v = Value(field);
  if (const auto* b = std::get_if<bool>(&v)) return *b;
  // An integer counts as true when it is nonzero.
  if (const auto* i = std::get_if<int64_t>(&v)) return *i != 0;
  throw EDatabaseError(u"Field '" + fieldDefs_[field].Name + u"' has no Boolean value");
}

TDateTime TClientDataSet::AsDateTime(int32_t field) const {
  const TFieldValue& v = Value(field);
  if (const auto* d = std::get_if<TDateTime>(&v)) return *d;
  throw EDatabaseError(u"Field '" + fieldDefs_[field].Name + u"' has no date-time value");
}

TFieldValue TClientDataSet::Converted(int32_t field, TFieldValue value) const {
  const TFieldDef& def = fieldDefs_.at(static_cast<size_t>(field));
  // Null fits a field of every type.
  if (std::holds_alternative<std::monostate>(value)) return value;
  auto bad = [&]() -> EDatabaseError {
    return EDatabaseError(u"The value does not fit the " + FromAscii(FieldTypeName(def.DataType)) + u" field '" +
                          def.Name + u"'");
  };
  switch (def.DataType) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
      if (std::holds_alternative<UString>(value)) return value;
      break;
    case TFieldType::ftBoolean:
      if (std::holds_alternative<bool>(value)) return value;
      break;
    case TFieldType::ftDateTime:
      if (std::holds_alternative<TDateTime>(value)) return value;
      break;
    // All integer types and autoincrement share this path. Integers or parseable text are taken,
    // then range-checked: 40000 into ftSmallint throws, and ftLargeint takes any int64_t.
    default: {
      int64_t v;
      if (const auto* i = std::get_if<int64_t>(&value)) {
        v = *i;
      } else if (const auto* s = std::get_if<UString>(&value)) {
        if (!TryStrToInt64(*s, v)) throw bad();
      } else {
        throw bad();
      }
      if (def.DataType == TFieldType::ftSmallint && (v < INT16_MIN || v > INT16_MAX)) throw bad();
      if ((def.DataType == TFieldType::ftInteger || def.DataType == TFieldType::ftAutoInc) &&
          (v < INT32_MIN || v > INT32_MAX))
        throw bad();
      return v;
    }
  }
  // Reached when a text, Boolean or date-time field gets a value of another kind.
  throw bad();
}

void TClientDataSet::SetValue(int32_t field, TFieldValue value) {
  if (!editing_) throw EDatabaseError("Dataset not in edit or insert mode");
  if (field < 0 || static_cast<size_t>(field) >= buffer_.size()) throw EDatabaseError("Field index out of range");
  // Converted throws on a misfit before the assignment, so the buffer keeps its old value.
  buffer_[static_cast<size_t>(field)] = Converted(field, std::move(value));
}

}  // namespace plat
