/*
 * Tests the in-memory data set and the XML data packet it reads and writes: every field type round
 * trips through a file, bad values and bad files are refused, indexes order and Locate finds
 * records, filters hide records, and Close writes only when needed. Each data set is built with
 * FieldDefs, then CreateDataSet, then Append, SetValue and Post. File checks use fresh temporary
 * directories, and some run outside tools through Shell (Python's XML parser, xmllint).
 * ParseDataPacket and LoadFromBytes can take a callback that sees the field list before any row is
 * read.
 */
#include "platform/data/ClientDataSet.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/data/DataPacket.h"
#include "platform/rtl/Stream.h"
#include "support/Shell.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// Each call gives a new, empty directory named for the process id and a counter, so the tests in
// one run never share files; remove_all clears anything left by an earlier run that had the same
// pid.
fs::path TempDir() {
  static int counter = 0;
  auto dir = fs::temp_directory_path() / ("dvx-data-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

using testsupport::Shell;

// Binary mode keeps the bytes as written, so a comparison against text appended by hand is exact.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ID is an autoinc field at index 0, and the tests read fields by position (1 Name, 2 Notes, 3
// Small, 4 Count, 5 Big, 6 Flag, 7 When), so reordering this list breaks those index checks.
std::vector<TFieldDef> AllTypes() {
  return {{u"ID", TFieldType::ftAutoInc, 0},     {u"Name", TFieldType::ftString, 50},
          {u"Notes", TFieldType::ftMemo, 0},      {u"Small", TFieldType::ftSmallint, 0},
          {u"Count", TFieldType::ftInteger, 0},   {u"Big", TFieldType::ftLargeint, 0},
          {u"Flag", TFieldType::ftBoolean, 0},    {u"When", TFieldType::ftDateTime, 0}};
}

}  // namespace

TEST(ClientDataSet, EveryTypeAndNullsRoundTripThroughTheFile) {
  fs::path file = TempDir() / "All.cds";
  {
    TClientDataSet ds;
    ds.FieldDefs() = AllTypes();
    ds.SetFileName(file);
    ds.CreateDataSet();
    ds.Append();
    // Mixes XML-special characters, a character outside the BMP (a surrogate pair), a tab and a
    // newline, to test escaping in both directions.
    ds.SetValue(u"Name", UString(u"Ann \"<&>\" é€ 𝄞\ttab\nline"));
    ds.SetValue(u"Notes", UString(u""));
    // -32768 is the lowest int16; the next line gives text to an integer field, which is parsed,
    // and 2147483647 is the highest int32.
    ds.SetValue(u"Small", int64_t{-32768});
    ds.SetValue(u"Count", UString(u"2147483647"));
    // 4294901760 is above the 32-bit range, so Big must keep it as an int64.
    ds.SetValue(u"Big", int64_t{4294901760});
    ds.SetValue(u"Flag", true);
    ds.SetValue(u"When", EncodeDateTime(2026, 12, 12, 18, 5, 7, 250));
    ds.Post();
    // Only the autoinc key, 2, is given here.
    ds.Append();  // all null but the key
    ds.Post();
  }  // written on close
  // An independent XML reader sees the fields in order and one attribute per value.
  std::string py = Shell(DVX_TEST_PYTHON " -c \"import xml.etree.ElementTree as E; r=E.parse('" + file.string() +
                       "').getroot(); print([f.get('name')+':'+f.get('type') for f in r.find('fields')]); "
                       "rows=r.find('rows'); print(rows.get('autoinc'), [sorted(x.attrib) for x in rows])\"");
  // Fields come in definition order with their file type names. autoinc is 3, the key after 1 and
  // 2. The first row has all eight attributes, including the empty Notes; the null row carries
  // only ID, because nulls are not written.
  EXPECT_EQ(py,
            "['ID:autoinc', 'Name:string', 'Notes:memo', 'Small:int16', 'Count:int32', 'Big:int64', 'Flag:bool', "
            "'When:datetime']\n3 [['Big', 'Count', 'Flag', 'ID', 'Name', 'Notes', 'Small', 'When'], ['ID']]\n");

  TClientDataSet ds;
  ds.SetFileName(file);
  ds.Open();
  ASSERT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.AsString(1), u"Ann \"<&>\" é€ 𝄞\ttab\nline");
  EXPECT_FALSE(ds.IsNull(2));
  EXPECT_EQ(ds.AsString(2), u"");
  EXPECT_EQ(ds.AsInteger(3), -32768);
  EXPECT_EQ(ds.AsInteger(4), 2147483647);
  EXPECT_EQ(ds.AsInteger(5), 4294901760);
  EXPECT_TRUE(ds.AsBoolean(6));
  EXPECT_DOUBLE_EQ(ds.AsDateTime(7), EncodeDateTime(2026, 12, 12, 18, 5, 7, 250));
  ds.Next();
  EXPECT_EQ(ds.AsInteger(0), 2);
  for (int f = 1; f < 8; ++f) EXPECT_TRUE(ds.IsNull(f)) << f;
  // A null read as an integer throws; it does not give 0.
  EXPECT_THROW(ds.AsInteger(4), EDatabaseError);
  // The key goes on from where it stopped, even after a deletion.
  ds.Delete();
  ds.Append();
  EXPECT_EQ(ds.AsInteger(0), 3);
}

TEST(ClientDataSet, ValuesThatDoNotFitTheirFieldAreRefused) {
  TClientDataSet ds;
  ds.FieldDefs() = AllTypes();
  ds.CreateDataSet();
  ds.Append();
  // Each case is refused: text that is not a number, 40000 above the int16 top of 32767, text that
  // is not a boolean, and a field name that does not exist.
  EXPECT_THROW(ds.SetValue(u"Count", UString(u"twelve")), EDatabaseError);
  EXPECT_THROW(ds.SetValue(u"Small", int64_t{40000}), EDatabaseError);
  EXPECT_THROW(ds.SetValue(u"Flag", UString(u"yes")), EDatabaseError);
  EXPECT_THROW(ds.SetValue(u"Missing", int64_t{1}), EDatabaseError);
}

TEST(ClientDataSet, ControlCharactersXmlCannotCarryBecomeReplacementCharacters) {
  fs::path file = TempDir() / "Ctl.cds";
  TClientDataSet ds;
  ds.FieldDefs() = {{u"Text", TFieldType::ftMemo, 0}};
  ds.CreateDataSet();
  ds.Append();
  // 0x01 is not allowed in XML 1.0 and a lone 0xD800 is not valid UTF-16; both come back as
  // U+FFFD, while CR and LF are kept.
  ds.SetValue(0, UString(u"a\x01" u"b\r\n") + char16_t(0xD800));
  ds.Post();
  ds.SaveToFile(file);
  // echo $? prints xmllint's exit status, so "0" means the file is well formed.
  EXPECT_EQ(Shell("xmllint --noout " + file.string() + " 2>&1; echo $?"), "0\n");
  TClientDataSet back;
  back.LoadFromFile(file);
  EXPECT_EQ(back.AsString(0), u"a\uFFFDb\r\n\uFFFD");
}

TEST(ClientDataSet, IndexOrdersOnSeveralFieldsAndLocateFindsInIndexOrder) {
  TClientDataSet ds;
  ds.FieldDefs() = {{u"ID", TFieldType::ftAutoInc, 0}, {u"RecordType", TFieldType::ftString, 1},
                    {u"Name", TFieldType::ftString, 50}};
  ds.CreateDataSet();
  // These get IDs 1 to 4 in this order; the record after the loop gets 5 and has a null
  // RecordType.
  for (auto [type, name] : std::vector<std::pair<const char16_t*, const char16_t*>>{
           {u"P", u"beta"}, {u"D", u"zeta"}, {u"P", u"Alpha"}, {u"D", u"alpha"}}) {
    ds.Append();
    ds.SetValue(1, UString(type));
    ds.SetValue(2, UString(name));
    ds.Post();
  }
  ds.Append();
  ds.SetValue(2, UString(u"no type"));
  ds.Post();
  ds.SetIndexFieldNames(u"RecordType;Name");
  std::vector<int64_t> ids;
  for (ds.First(); !ds.Eof(); ds.Next()) ids.push_back(ds.AsInteger(0));
  // Trace: null type first (5), then D with alpha (4) before zeta (2), then P with Alpha (3)
  // before beta (1), since 'A' (0x41) sorts below 'b' (0x62).
  EXPECT_EQ(ids, (std::vector<int64_t>{5, 4, 2, 3, 1}));  // null first, then ordinal

  // CaseInsensitive lets "ALPHA" match the P record "Alpha", which is ID 3.
  EXPECT_TRUE(ds.Locate(u"RecordType;Name", {UString(u"P"), UString(u"ALPHA")}, TLocateOption::CaseInsensitive));
  EXPECT_EQ(ds.AsInteger(0), 3);
  // Without options the match is case-sensitive and nothing matches; a failed Locate leaves the
  // cursor where it was.
  EXPECT_FALSE(ds.Locate(u"Name", {UString(u"ALPHA")}));
  EXPECT_EQ(ds.AsInteger(0), 3);  // stays put
  // PartialKey matches by prefix, so "ze" finds "zeta", ID 2.
  EXPECT_TRUE(ds.Locate(u"Name", {UString(u"ze")}, TLocateOption::PartialKey));
  EXPECT_EQ(ds.AsInteger(0), 2);
  // An edit moves the record to its new place and the cursor with it.
  ds.Edit();
  // Type "A" sorts after the null and before D, so the order becomes 5, 2, 4, 3, 1 and ID 2 is
  // second.
  ds.SetValue(1, UString(u"A"));
  ds.Post();
  EXPECT_EQ(ds.AsInteger(0), 2);
  ds.First();
  ds.Next();
  EXPECT_EQ(ds.AsInteger(0), 2);
}

TEST(ClientDataSet, CloseWritesOnlyChangedDataOrAMissingFile) {
  fs::path file = TempDir() / "Groups.cds";
  TClientDataSet ds;
  ds.FieldDefs() = {{u"Name", TFieldType::ftString, 20}};
  ds.SetFileName(file);
  ds.CreateDataSet();
  // A new data set with a file name writes that file on Close because the file does not exist yet.
  ds.Close();
  ASSERT_TRUE(fs::exists(file));
  const std::string written = ReadAll(file);
  // Unchanged: the file is not touched (a foreign edit survives).
  std::ofstream(file, std::ios::app) << "<!-- kept -->";
  ds.Open();
  ds.Close();
  EXPECT_EQ(ReadAll(file), written + "<!-- kept -->");
  ds.Open();
  ds.Append();
  ds.SetValue(0, UString(u"Work"));
  // The appended record is not posted explicitly, yet the file holds its value after Close.
  ds.Close();
  EXPECT_NE(ReadAll(file).find("Name=\"Work\""), std::string::npos);
}

TEST(ClientDataSet, FilesWithSecretsAreWrittenPrivate) {
  fs::path file = TempDir() / "EMailCfg.cds";
  TClientDataSet ds;
  ds.FieldDefs() = {{u"POPPassword", TFieldType::ftString, 25}};
  ds.SetFileName(file);
  // 0600 is owner read and write only; the check masks the permissions with perms::all.
  ds.SetFileMode(0600);
  ds.CreateDataSet();
  ds.Close();
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(DataPacket, BadFilesGiveAnErrorNamingTheFileAndTheFault) {
  // head leaves the field list open, so each case can add fields or close it.
  const std::string head = "<?xml version=\"1.0\"?><dataset version=\"1\"><fields><field name=\"N\" type=\"int32\"/>";
  struct Case {
    const char* what;
    std::string bytes;
    const char16_t* fault;
  } cases[] = {
      {"foreign binary", std::string("\x96\x19\xE0\xBD\x01\x00\x00\x00\x00\x00", 10), u"not a Dravix data file"},
      {"empty", "", u"not a Dravix data file"},
      {"other root", "<workbook/>", u"not a Dravix data file"},
      {"other version", "<dataset version=\"2\"/>", u"not a Dravix data file"},
      {"truncated", head + "</fields><rows><row N=\"1\"/>", u"not a Dravix data file"},
      {"DTD", "<?xml version=\"1.0\"?><!DOCTYPE dataset [<!ENTITY x \"y\">]><dataset version=\"1\"/>",
       u"document type declaration"},
      {"text in an integer", head + "</fields><rows><row N=\"12a\"/></rows></dataset>", u"field N is not a valid int32"},
      {"integer too large", head + "</fields><rows><row N=\"2147483648\"/></rows></dataset>", u"not a valid int32"},
      {"unknown field", head + "</fields><rows><row M=\"1\"/></rows></dataset>", u"unknown field M"},
      {"twice defined", head + "<field name=\"n\" type=\"memo\"/></fields></dataset>", u"defined twice"},
      {"unknown type", "<dataset version=\"1\"><fields><field name=\"A\" type=\"blob\"/></fields></dataset>",
       u"unknown type"},
      {"no fields", "<dataset version=\"1\"></dataset>", u"field list is missing"},
      {"trailing root", head + "</fields><rows/></dataset><dataset/>", u"not a Dravix data file"},
      {"twice defined, in another case of ß", "<dataset version=\"1\"><fields><field name=\"Stra\xC3\x9F" "e\" "
       "type=\"int32\"/><field name=\"STRASSE\" type=\"int32\"/></fields></dataset>", u"defined twice"},
      {"empty rows under many fields", [&] {
         // 2000 empty rows under 2000 fields hit the memory limit; a later test shows that rows
         // giving values under as many fields are accepted.
         std::string bytes = head;
         for (int i = 0; i < 2000; ++i) bytes += "<field name=\"x" + std::to_string(i) + "\" type=\"int32\"/>";
         bytes += "</fields><rows>";
         for (int i = 0; i < 2000; ++i) bytes += "<row/>";
         return bytes + "</rows></dataset>";
       }(), u"its rows would take more memory"},
  };
  for (const Case& c : cases) {
    try {
      ParseDataPacket(c.bytes, u"/tmp/x/Options.cds");
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EDataFileError& e) {
      // rfind with position 0 checks that the message starts with the path and ": ".
      EXPECT_EQ(e.Message().rfind(u"/tmp/x/Options.cds: ", 0), 0u) << c.what;
      EXPECT_NE(e.Message().find(c.fault), UString::npos) << c.what << ": " << e.what();
    }
  }
}

// The fields a file's kind needs are checked before its rows are read: a
// file with other fields is refused for them, however many rows follow.
TEST(DataPacket, TheFieldCheckSeesTheFieldsBeforeAnyRow) {
  // The row gives B, which is not a defined field; without the callback the parse would fail on
  // that unknown field.
  const std::string packet = "<dataset version=\"1\"><fields><field name=\"A\" type=\"int32\"/></fields>"
                             "<rows><row B=\"1\"/></rows></dataset>";
  std::vector<UString> seen;
  try {
    ParseDataPacket(packet, u"k.cds", [&](const std::vector<TFieldDef>& fields) {
      for (const TFieldDef& f : fields) seen.push_back(f.Name);
      // An EDataFileError thrown by the callback passes through unchanged, as the exact message
      // check shows.
      throw EDataFileError(u"k.cds: the field ID is missing");
    });
    ADD_FAILURE() << "no error";
  } catch (const EDataFileError& e) {
    EXPECT_EQ(e.Message(), u"k.cds: the field ID is missing");  // not the row's unknown field
  }
  EXPECT_EQ(seen, std::vector<UString>{u"A"});
  // Another failure of the check names the file.
  try {
    // Any other exception from the callback is rethrown as EDataFileError, prefixed with the file
    // name.
    ParseDataPacket(packet, u"k.cds", [](const std::vector<TFieldDef>&) { throw Exception(u"wrong kind"); });
    ADD_FAILURE() << "no error";
  } catch (const EDataFileError& e) {
    EXPECT_EQ(e.Message(), u"k.cds: wrong kind");
  }
  // A check that passes reads the rows as before.
  EXPECT_THROW(ParseDataPacket(packet, u"k.cds", [](const std::vector<TFieldDef>&) {}), EDataFileError);
  TClientDataSet ds;
  // An empty row is a record with A null, hence two records.
  ds.LoadFromBytes("<dataset version=\"1\"><fields><field name=\"A\" type=\"int32\"/></fields>"
                   "<rows><row A=\"7\"/><row/></rows></dataset>",
                   u"k.cds", [](const std::vector<TFieldDef>& fields) { ASSERT_EQ(fields.size(), 1u); });
  EXPECT_EQ(ds.RecordCount(), 2);
}

TEST(ClientDataSet, AFileThatCannotBeReadLeavesTheDataSetClosed) {
  fs::path file = TempDir() / "Favorites.cds";
  // The file stops inside the field list.
  std::ofstream(file) << "<dataset version=\"1\"><fields>";
  TClientDataSet ds;
  ds.SetFileName(file);
  EXPECT_THROW(ds.Open(), EDataFileError);
  EXPECT_FALSE(ds.Active());
}

namespace {

// With index Type;Path and filter Type = P, the visible order is "O'Brien/p1" before "p0", because
// 'O' (0x4F) sorts below 'p'.
TEST(ClientDataSet, AFilterHidesOtherRecordsFromCursorLocateAndCount) {
  TClientDataSet data;
  data.FieldDefs() = {{u"Type", TFieldType::ftString, 1}, {u"Path", TFieldType::ftString, 50}};
  data.CreateDataSet();
  const char16_t* const rows[][2] = {{u"D", u"d1"}, {u"P", u"O'Brien/p1"}, {u"D", u"d2"}, {u"P", u"p0"}};
  for (const auto& row : rows) {
    data.Append();
    data.SetValue(0, UString(row[0]));
    data.SetValue(1, UString(row[1]));
    data.Post();
  }
  data.SetIndexFieldNames(u"Type;Path");
  data.SetFilter(u"Type", UString(u"P"));
  EXPECT_TRUE(data.Filtered());
  EXPECT_EQ(data.RecordCount(), 2);
  data.First();
  EXPECT_EQ(data.AsString(1), u"O'Brien/p1");  // quotes are plain text to a field filter
  data.Last();
  EXPECT_EQ(data.AsString(1), u"p0");
  data.Prior();
  // Prior from the last visible record gives RecNo 1, so RecNo counts within the filtered view.
  EXPECT_EQ(data.RecNo(), 1);
  // d1 exists but is hidden by the filter, so Locate does not find it.
  EXPECT_FALSE(data.Locate(u"Path", {UString(u"d1")}));
  EXPECT_TRUE(data.Locate(u"Path", {UString(u"O'Brien/p1")}));
  // A record posted with another value leaves the view; one of the value joins it.
  data.Edit();
  data.SetValue(0, UString(u"D"));
  data.Post();
  // The edited record now has Type D, leaves the view, and the cursor lands on p0, the one record
  // left.
  EXPECT_EQ(data.RecordCount(), 1);
  EXPECT_EQ(data.AsString(1), u"p0");
  data.Append();
  data.SetValue(0, UString(u"P"));
  data.SetValue(1, UString(u"p9"));
  data.Post();
  EXPECT_EQ(data.RecordCount(), 2);
  // The new P record joins the view and the cursor follows it to its sorted place after p0.
  EXPECT_EQ(data.AsString(1), u"p9");
  EXPECT_TRUE(data.SetRecNo(1));
  // Only two records are visible, so position 3 is refused.
  EXPECT_FALSE(data.SetRecNo(3));
  data.ClearFilter();
  // The four rows from the array plus p9.
  EXPECT_EQ(data.RecordCount(), 5);
}

}  // namespace

// A row holds the values it gives: a file of many rows that give one value
// each under many fields is read whole, each row's other fields null, and
// written back as it was. Empty rows under the same fields stay refused.
TEST(DataPacket, ARowTakesRoomForTheValuesItGivesNotForEveryField) {
  const int fields = 2000;
  const int rows = 4000;
  auto packet = [&](bool giveValues) {
    std::string bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dataset version=\"1\">\n<fields>\n";
    for (int i = 0; i < fields; ++i) bytes += "<field name=\"x" + std::to_string(i) + "\" type=\"int32\"/>\n";
    bytes += "</fields>\n<rows autoinc=\"1\">\n";
    for (int r = 0; r < rows; ++r) {
      // Trace: r=1 gives x1, r=2 gives x2, r=3 gives x1999 (3 % 3 == 0), and r=3999 gives x1999
      // too.
      const int f = r % 3 == 0 ? fields - 1 : r % fields;  // the last field, or one on the way
      bytes += giveValues ? "<row x" + std::to_string(f) + "=\"" + std::to_string(r) + "\"/>\n" : "<row/>\n";
    }
    return bytes + "</rows>\n</dataset>\n";
  };
  const std::string given = packet(true);
  TClientDataSet ds;
  ds.LoadFromBytes(given, u"many.cds");
  ASSERT_EQ(ds.RecordCount(), rows);
  for (int r : {0, 1, 2, 3, rows - 1}) {
    ASSERT_TRUE(ds.SetRecNo(r + 1));
    const int f = r % 3 == 0 ? fields - 1 : r % fields;
    EXPECT_EQ(ds.AsInteger(f), r);
    // Checks some other field is null: field 0, or field 1 when the given field is 0.
    EXPECT_TRUE(ds.IsNull(f == 0 ? 1 : 0));
    EXPECT_TRUE(ds.IsNull(fields - 2));
  }
  // Written back byte for byte, with the declaration, newlines and autoinc="1" as given.
  EXPECT_EQ(ds.DataPacketText(), given);
  EXPECT_THROW(ParseDataPacket(packet(false), u"many.cds"), EDataFileError);
}

// A field set to null in an edit leaves the row; one set in the middle of
// the given ones takes its place among them, as the file writes them.
TEST(ClientDataSet, ValuesSetAndClearedInAnEditAreWrittenInFieldOrder) {
  TClientDataSet ds;
  ds.FieldDefs() = AllTypes();
  ds.CreateDataSet();
  ds.Append();
  // Set in reverse field order, to show the written order does not follow the order of the calls.
  ds.SetValue(u"Big", int64_t{5});
  ds.SetValue(u"Name", UString(u"Ann"));
  ds.Post();
  ds.Edit();
  // An empty TFieldValue makes Name null, so it drops out of the row.
  ds.SetValue(u"Name", TFieldValue{});
  ds.SetValue(u"Count", int64_t{3});
  ds.SetValue(u"Notes", UString(u""));
  ds.Post();
  const std::string text = ds.DataPacketText();
  // Attributes follow field order (ID, Notes, Count, Big), not the order they were set in; null
  // fields are left out.
  EXPECT_NE(text.find("<row ID=\"1\" Notes=\"\" Count=\"3\" Big=\"5\"/>"), std::string::npos) << text;
  EXPECT_TRUE(ds.IsNull(1));
  EXPECT_EQ(ds.AsString(2), u"");
  EXPECT_FALSE(ds.IsNull(2));  // an empty text is a value, not null
}
