// Custom properties and their custom.xml elements, and the core and
// extended properties taken from a workbook.

#include <gtest/gtest.h>

#include <map>

#include "ContainerTestTools.h"
#include "engine/containers/FileProps.h"
#include "engine/containers/OpenXmlWriter.h"

namespace dzv {
namespace {

using plat::UString;
using testing::XlsMessageOf;

// Wraps the properties' own WriteXml output in a complete Properties document that declares the
// custom-properties namespace and the vt prefix. The result can then be searched as text and
// checked with xmllint. The writer is flushed before the memory stream's bytes are copied out, so
// the whole document is in the returned string.
std::string WriteCustomXml(const TCustomFileProps& props) {
  plat::TMemoryStream stream;
  TOpenXmlWriter writer(nullptr, false, true);
  writer.SetXmlStream(stream, false);
  writer.WriteStartDocument(u"Properties", u"",
                            u"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties");
  writer.WriteAttribute(u"xmlns:vt", u"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes");
  props.WriteXml(writer);
  writer.WriteEndDocument();
  writer.Flush();
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

// The last argument is the pid, and GetNames lists names by pid rather than by insertion order:
// Owner & co (2), Count (3), Ratio (4), Checked (5), When (6), Blob (7). The expectations below
// pair the fourth argument with a vt element: 0 gives lpwstr, 1 gives r8, 2 gives i4, 3 gives bool
// and 4 gives filetime. A non-empty fifth argument becomes the linkTarget attribute.
TEST(FileProps, CustomXmlInIdOrderPassesXmllint) {
  TCustomFileProps props;
  props.Add(u"Checked", u"", u"true", 3, u"", 5);
  props.Add(u"Owner & co", u"", u"A <b>", 0, u"", 2);
  props.Add(u"Count", u"", u"42", 2, u"", 3);
  props.Add(u"Ratio", u"", u"0.5", 1, u"", 4);
  props.Add(u"When", u"", u"2023-03-15T00:00:00Z", 4, u"Named", 6);
  // AddWithVtName names the vt element itself, here lpstr, instead of deriving it from the type
  // number.
  props.AddWithVtName(u"Blob", u"", u"lpstr", u"raw", 5, u"", 7);
  EXPECT_EQ(props.GetNames(), (std::vector<UString>{u"Owner & co", u"Count", u"Ratio", u"Checked", u"When", u"Blob"}));
  const std::string xml = WriteCustomXml(props);
  // With an empty format id the property is written with the default fmtid. The ampersand in the
  // name and the angle brackets in the value come out escaped.
  EXPECT_NE(xml.find("<property name=\"Owner &amp; co\" pid=\"2\" fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\">"
                     "<vt:lpwstr>A &lt;b&gt;</vt:lpwstr></property>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<vt:i4>42</vt:i4>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<vt:r8>0.5</vt:r8>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<vt:bool>true</vt:bool>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("linkTarget=\"Named\"><vt:filetime>2023-03-15T00:00:00Z</vt:filetime>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<vt:lpstr>raw</vt:lpstr>"), std::string::npos) << xml;

  testing::TempDir dir;
  const std::filesystem::path file = dir / "custom.xml";
  testing::WriteFile(file, plat::TBytes(xml.begin(), xml.end()));
  // xmllint --noout prints nothing for a good document and exits with 0 only when the text is well
  // formed.
  const testing::CommandResult r = testing::RunCommand("xmllint --noout " + testing::Quote(file));
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

// The bad pid of 1 is accepted by Add. The failure, message 95 with the text below, comes only
// when WriteXml runs.
TEST(FileProps, AnIdBelowTwoRaises95) {
  TCustomFileProps props;
  props.Add(u"Bad", u"", u"x", 0, u"", 1);
  EXPECT_EQ(XlsMessageOf([&] { WriteCustomXml(props); }), 95);
  EXPECT_EQ(testing::MessageOf([&] { WriteCustomXml(props); }),
            u"The id \"1\" for the custom property \"Bad\" is invalid. It must be bigger than 1.");
}

// A later Add whose name differs only in case replaces the earlier entry, including its explicit
// format id. A lookup by "SIZE" therefore finds value "2" under kDefaultCustomFmtId.
TEST(FileProps, SetPropertyWithAnEmptyValueRemovesEveryFormatId) {
  TCustomFileProps props;
  props.Add(u"Size", u"{11111111-2222-3333-4444-555555555555}", u"1", 2, u"", 2);
  props.Add(u"size", u"", u"2", 2, u"", 3);
  props.SetProperty(u"Other", 0, 4, u"kept");
  TDocumentCustomProperty found;
  ASSERT_TRUE(props.TryGetByName(u"SIZE", found));
  EXPECT_EQ(found.Text1, u"2");
  EXPECT_EQ(found.PropertySetId, kDefaultCustomFmtId);
  // An empty value removes the name whatever its format id. After the failed lookup, found carries
  // PropertyType 5, and "Other" remains, so HasProperties stays true.
  props.SetProperty(u"Size", 0, 2, u"");
  EXPECT_FALSE(props.TryGetByName(u"Size", found));
  EXPECT_EQ(found.PropertyType, 5);
  EXPECT_EQ(props.GetNames(), (std::vector<UString>{u"Other"}));
  EXPECT_TRUE(props.HasProperties());
}

// Only GetDocumentProperty answers, from Texts, giving an empty string for any id not in the map.
// Every other override returns nothing, so the builders are exercised only through that call.
class FakeWorkbook final : public IDocumentPropertiesWorkbook {
 public:
  std::map<int32_t, UString> Texts;
  UString GetDocumentProperty(int32_t id) override {
    const auto it = Texts.find(id);
    return it == Texts.end() ? UString() : it->second;
  }
  UString GetFilePropertyText(int32_t) override { return {}; }
  std::vector<int32_t> GetUsedPropertyIds(bool) override { return {}; }
  void SetFilePropertyText(int32_t, const UString&) override {}
  TDocumentCustomProperty GetCustomProperty(const UString&) override { return {}; }
  void SetCustomProperty(const UString&, int32_t, const UString&, int32_t) override {}
  std::vector<UString> GetCustomPropertyNames() override { return {}; }
  void RemoveDocumentProperties() override {}
};

TEST(FileProps, BuildersTakeTheWorkbooksTexts) {
  FakeWorkbook empty;
  const auto none = GetCoreFileProps(empty);
  EXPECT_TRUE(none->Title.empty() && none->Creator.empty() && none->Created.empty() && none->Category.empty());

  FakeWorkbook book;
  // Traced through the checks below: 2 is Title, 4 Creator, 0x10001 Category, 12 Created, 18
  // Application, 0x1001C Version, 5 Keywords, 0x1000D Manager, 0x1000E Company and 7 Template.
  book.Texts = {{2, u"Title"},   {4, u"Author"},       {0x10001, u"Cat"}, {12, u"2023-01-02T03:04:05Z"},
                {18, u"App"},    {0x1001C, u"16.0"},   {0x1000D, u"Boss"}, {0x1000E, u"Dravix"}, {7, u"Tpl"},
                {5, u"k1;k2"}};
  const auto core = GetCoreFileProps(book);
  EXPECT_EQ(core->Title, u"Title");
  EXPECT_EQ(core->Creator, u"Author");
  EXPECT_EQ(core->Category, u"Cat");
  EXPECT_EQ(core->Created, u"2023-01-02T03:04:05Z");
  EXPECT_EQ(core->Application, u"App");
  EXPECT_EQ(core->Version, u"16.0");
  EXPECT_EQ(core->Keywords, u"k1;k2");
  // Filling Created and Application from the workbook does not set their Set flags.
  EXPECT_FALSE(core->CreatedSet || core->ApplicationSet);
  const auto extended = GetExtendedFileProps(book);
  EXPECT_EQ(extended->Manager, u"Boss");
  EXPECT_EQ(extended->Company, u"Dravix");
  EXPECT_EQ(extended->Template, u"Tpl");

  TFileProps all;
  all.CoreProps = GetCoreFileProps(book);
  // Clear drops the core properties, leaving CoreProps null.
  all.Clear();
  EXPECT_FALSE(all.CoreProps);
}

}  // namespace
}  // namespace dzv
