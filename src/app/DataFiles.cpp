/*
 * Defines the field layouts of the program's data files and opens or checks datasets against them.
 * Each layout is a function-local static built on its first call and shared after that.
 * OpenOrCreate binds a dataset to a file: an existing file is opened and then checked with
 * CheckFields, and a missing one is created empty with the given fields. CheckFieldDefs compares
 * only the expected prefix, so a file may carry extra fields at the end. GroupRows flattens a
 * groups dataset into a table of text rows for views.
 */
#include "app/DataFiles.h"

#include "platform/ui/TextRows.h"

namespace app {

using plat::TFieldDef;
using plat::TFieldType;

namespace {

// Str makes a string field of the given length; Of makes a field of another type with size 0.
TFieldDef Str(const char16_t* name, int32_t size) { return {name, TFieldType::ftString, size}; }
TFieldDef Of(const char16_t* name, TFieldType type) { return {name, type, 0}; }

}  // namespace

const std::vector<TFieldDef>& FavoritesFields() {
  static const std::vector<TFieldDef> fields{
      Of(u"ID", TFieldType::ftAutoInc), Str(u"RecordType", 1), Str(u"Name", 50), Str(u"Description", 150),
      Str(u"Path", 200), Str(u"IconPath", 200), Str(u"Priority", 25), Str(u"Group", 25), Str(u"Type", 20),
      Str(u"SearchWord", 25), Of(u"Comments", TFieldType::ftMemo), Str(u"LastUpdated", 25)};
  return fields;
}

const std::vector<TFieldDef>& GroupsFields() {
  static const std::vector<TFieldDef> fields{Of(u"ID", TFieldType::ftAutoInc), Str(u"Name", 20),
                                             Str(u"Description", 200), Str(u"IconPath", 200),
                                             Str(u"DateCreated", 25)};
  return fields;
}

const std::vector<TFieldDef>& OptionsFields() {
  // Built in a lambda because the ten ToEMail fields come from a loop. The order must match
  // TOptionsField: ID to FromEMail are 0 to 4, ToEMail1 to ToEMail10 are 5 to 14, and UseToEMail
  // is 15.
  static const std::vector<TFieldDef> fields = [] {
    std::vector<TFieldDef> f{Of(u"ID", TFieldType::ftAutoInc), Str(u"Style", 25), Of(u"UseHGrid", TFieldType::ftBoolean),
                             Of(u"UseVGrid", TFieldType::ftBoolean), Str(u"FromEMail", 100)};
    // Adds the fields ToEMail1 through ToEMail10, each 50 long.
    for (int i = 1; i <= 10; ++i) f.push_back(Str((u"ToEMail" + plat::IntToStr(i)).c_str(), 50));
    for (TFieldDef d : {Of(u"UseToEMail", TFieldType::ftBoolean), Of(u"ImageWidth", TFieldType::ftInteger),
                        Of(u"ImageHeight", TFieldType::ftInteger), Of(u"RTEColor", TFieldType::ftLargeint),
                        Of(u"GridFontClr", TFieldType::ftLargeint), Of(u"LetterColor", TFieldType::ftLargeint),
                        Str(u"CloudTrnpath", 200), Str(u"LANFileDwnPath", 200), Str(u"LastPhoto", 200),
                        Str(u"LastDocument", 200), Str(u"LastDatabase", 200), Str(u"LocalUser", 50),
                        Of(u"Left", TFieldType::ftInteger), Of(u"Top", TFieldType::ftInteger),
                        Of(u"Height", TFieldType::ftInteger), Of(u"Width", TFieldType::ftInteger),
                        Str(u"LastUpdated", 22)})
      f.push_back(d);
    return f;
  }();
  return fields;
}

const std::vector<TFieldDef>& EMailCfgFields() {
  static const std::vector<TFieldDef> fields{
      Str(u"AccountName", 50), Str(u"POPServer", 50), Of(u"POPPort", TFieldType::ftSmallint), Str(u"POPAccount", 50),
      Str(u"POPPassword", 25), Str(u"EMailAddress", 50), Str(u"SMTPServer", 50), Of(u"SMTPPort", TFieldType::ftSmallint),
      Str(u"SMTPType", 12), Str(u"SMTPAccount", 50), Str(u"SMTPPassword", 25), Str(u"LastUpdated", 24)};
  return fields;
}

const std::vector<TFieldDef>& EMailAddrFields() {
  static const std::vector<TFieldDef> fields{Of(u"ID", TFieldType::ftAutoInc), Str(u"EMailName", 150),
                                             Str(u"EMailAddr", 150), Str(u"DateCreated", 25),
                                             Of(u"LastUpdated", TFieldType::ftDateTime)};
  return fields;
}

void CheckFieldDefs(const std::vector<TFieldDef>& have, const std::vector<TFieldDef>& expected,
                    plat::UStringView fileName) {
  // Only the expected fields are walked. A longer list passes; a shorter one fails at its first
  // missing place, so 3 fields read against 5 expected throws naming expected[3].
  for (size_t i = 0; i < expected.size(); ++i) {
    // A field matches by name and type; its size is not compared.
    if (i >= have.size() || have[i].Name != expected[i].Name || have[i].DataType != expected[i].DataType)
      throw plat::EDataFileError(plat::UString(fileName) + u": the field " + expected[i].Name +
                                 u" is missing or not in its place");
  }
}

void CheckFields(const plat::TClientDataSet& dataSet, const std::vector<TFieldDef>& expected) {
  // The reported name is the file the dataset is bound to.
  CheckFieldDefs(dataSet.FieldDefs(), expected, plat::FromUtf8(dataSet.FileName().string()));
}

void OpenOrCreate(plat::TClientDataSet& dataSet, const std::filesystem::path& file,
                  const std::vector<TFieldDef>& fields) {
  // Closes any file that is open before the dataset is rebound.
  dataSet.Close();
  dataSet.SetFileName(file);
  // An existing file whose fields do not match throws out of CheckFields after it has been opened.
  if (std::filesystem::exists(file)) {
    dataSet.Open();
    CheckFields(dataSet, fields);
  } else {
    // For a new file, the field list replaces whatever the dataset held before it is created.
    dataSet.FieldDefs() = fields;
    dataSet.CreateDataSet();
  }
}

std::shared_ptr<const plat::TTextRows> GroupRows(const plat::TClientDataSet& groups, TGroupColumns columns) {
  // FieldIndex gives a negative index for a field that is missing; such a column reads as empty
  // text.
  const int32_t fields[] = {groups.FieldIndex(u"Name"), groups.FieldIndex(u"Description"),
                            groups.FieldIndex(u"DateCreated"), groups.FieldIndex(u"IconPath")};
  // NameOnly keeps only the first column, Name.
  const size_t count = columns == TGroupColumns::All ? 4 : 1;
  auto text = [&](size_t row, size_t column) -> plat::UStringView {
    if (fields[column] < 0) return {};
    // A value that is not a string, such as a null, yields an empty view.
    const auto* s = std::get_if<plat::UString>(&groups.RecordInView(row)[static_cast<size_t>(fields[column])]);
    return s ? plat::UStringView(*s) : plat::UStringView();
  };
  // A dataset that is not active yields a table with no rows.
  const size_t rows = groups.Active() ? static_cast<size_t>(groups.RecordCount()) : 0;
  // A first pass adds up the characters so Reserve can size the table once before the second pass
  // fills it.
  size_t chars = 0;
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < count; ++c) chars += text(r, c).size();
  auto out = std::make_shared<plat::TTextRows>(count);
  out->Reserve(rows, chars);
  for (size_t r = 0; r < rows; ++r) {
    if (count == 1) out->Append({text(r, 0)});
    else out->Append({text(r, 0), text(r, 1), text(r, 2), text(r, 3)});
  }
  return out;
}

}  // namespace app
