/*
 * Tests the Open XML package reader against zip packages built in memory or loaded from test data.
 * Small builders assemble content types, relationship files and a workbook part into a zip stream;
 * Open then hands that stream to TOpenXmlReader::CreateForPackage. Each test selects a part (main,
 * styles, shared strings, or one reached by relationship id) and walks tags with NextTag, or reads
 * attributes, element values and linked parts. The parameterised test runs a separate Python walk
 * over real files and compares its output line by line with WalkWorkbook's. Some tests install
 * process-wide hooks (trace handler, decryptor) and reset them before leaving.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/containers/ContainerTags.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/EncryptionData.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/Zip.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {
namespace open_xml_reader_test {

using testing::MessageOf;
using testing::XlsMessageOf;
using testing::RunCommand;
using testing::TempDir;

// Namespace URIs spliced into the XML the tests build; kMain is the default namespace of every
// built workbook, so its elements dispatch by local name alone.
constexpr char kMc[] = "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr char kX14[] = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
constexpr char kSlicer[] = "http://schemas.microsoft.com/office/drawing/2012/slicer";
constexpr char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Copies the view into a UString before converting, so the result does not depend on the view
// outliving the call.
std::string U8(plat::UStringView s) { return plat::ToUtf8(plat::UString(s)); }

// A package in memory from (entry name, text) pairs.
std::unique_ptr<plat::TMemoryStream> MakePackage(const std::map<std::string, std::string>& entries) {
  // The caller gets the stream back as the owner; the zip writer only borrows it between Open and
  // Close.
  auto stream = std::make_unique<plat::TMemoryStream>();
  TZippyWriter zip;
  zip.Open(*stream);
  // std::map iterates by key, so entries are written in sorted name order whatever order the
  // caller listed them in.
  for (const auto& [name, text] : entries) zip.AddEntry(plat::FromUtf8(name)).WriteBuffer(text.data(), text.size());
  zip.Close();
  // Rewinds so the reader starts at the first byte rather than at the end the writer left.
  stream->SetPosition(0);
  return stream;
}

// Every package gets these four defaults; a part with any other extension and no Override has no
// content type, which the untyped-part test relies on.
std::string ContentTypes(const std::string& overrides) {
  return "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Default Extension=\"png\" ContentType=\"image/png\"/>"
         "<Default Extension=\"bin\" ContentType=\"application/vnd.openxmlformats-officedocument.oleObject\"/>" +
         overrides + "</Types>";
}

// Wraps already built Relationship elements, so an empty body gives a valid relationships file
// with none in it.
std::string Rels(const std::string& body) {
  return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body +
         "</Relationships>";
}

// Values are pasted unescaped, so ids, types and targets must not contain quotes or ampersands.
std::string Rel(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
}

// A workbook package whose main part is the given XML.
std::unique_ptr<plat::TMemoryStream> WorkbookWith(const std::string& workbookXml,
                                                  std::map<std::string, std::string> more = {},
                                                  const std::string& workbookRels = "") {
  // These three entries are assigned after the caller's ones, so they overwrite any entry of the
  // same name passed in more.
  more["[Content_Types].xml"] = ContentTypes(
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>");
  // The package-level relationship points at xl/workbook.xml, which is how the reader finds the
  // main part.
  more["_rels/.rels"] = Rels(Rel("rId1", std::string(kRel) + "/officeDocument", "xl/workbook.xml"));
  more["xl/workbook.xml"] = workbookXml;
  // With no workbook relationships the rels file is left out entirely, not written empty.
  if (!workbookRels.empty()) more["xl/_rels/workbook.xml.rels"] = Rels(workbookRels);
  return MakePackage(more);
}

// Keeps the stream and the reader together because the reader reads from the stream it was given.
struct TOpened {
  // Declared before Reader, so members are destroyed in reverse order and the reader goes before
  // the stream it reads.
  std::unique_ptr<plat::TMemoryStream> Stream;
  std::unique_ptr<TOpenXmlReader> Reader;
  // Written by CreateForPackage through a reference; it is true after opening a strict package.
  bool Strict = false;
};

// errorActions is passed through unchanged; kErrorActionMissingPart turns a missing linked part
// from a traced report into an exception.
TOpened Open(std::unique_ptr<plat::TMemoryStream> stream, uint8_t errorActions = 0) {
  TOpened o;
  // The stream must be owned by o before the reader is built, since the reader is given *o.Stream.
  o.Stream = std::move(stream);
  // Both o.Strict and the file name are used later: the strict flag is checked by tests, and the
  // name appears in the missing-part message.
  o.Reader = TOpenXmlReader::CreateForPackage(*o.Stream, o.Strict, true, false, errorActions, u"book.xlsx",
                                              nullptr, true);
  return o;
}

// Every start tag's dispatch name, in order.
std::vector<std::string> StartTagNames(TOpenXmlReader& reader) {
  // Collects only start tags; the reader reports end tags too, which IsEndTag filters out.
  std::vector<std::string> names;
  // NextTag returns false once the current part is exhausted, which ends the loop.
  while (reader.NextTag())
    if (!reader.IsEndTag()) names.push_back(U8(reader.GetTagName()));
  return names;
}

// The workbook, its styles and shared strings, then each sheet through the
// r:id of its sheet element: the names a part reader sees.
std::string WalkWorkbook(TOpenXmlReader& reader) {
  // Builds lines of the form part|name\n, the same format the Python script prints, so the two
  // outputs compare as whole strings.
  std::string out;
  auto walk = [&](const std::string& part) {
    for (const std::string& n : StartTagNames(reader)) out += part + "|" + n + "\n";
  };
  // Outputs of SelectMainPart that this walk ignores.
  bool macros = false, tmpl = false;
  reader.SelectMainPart(macros, tmpl);
  std::vector<plat::UString> sheetIds;
  // The workbook pass both records names and gathers the r:id of each sheet element, since sheets
  // can only be reached once the ids are known.
  while (reader.NextTag()) {
    if (reader.IsEndTag()) continue;
    out += "workbook|" + U8(reader.GetTagName()) + "\n";
    if (reader.GetLocalName() == u"sheet") sheetIds.push_back(reader.GetRelAttribute(u"id"));
  }
  // Styles and shared strings are walked even if the package has none; an absent part yields no
  // tags, which matches the script printing nothing for it.
  reader.SelectStylesPart();
  walk("styles");
  reader.SelectSharedStringsPart();
  walk("sharedStrings");
  // Puts the workbook back as the current part before the sheet ids, taken from its relationships,
  // are followed.
  reader.SelectMainPart(macros, tmpl);
  for (const plat::UString& id : sheetIds) {
    // The expected namespace is taken from the reader's own table, so the same code works for
    // strict and transitional packages.
    reader.SelectPartByRelId(id, reader.Namespaces()[TOfficeNamespace::SpreadsheetMain]);
    walk("sheet");
    // Returns to the workbook so the next sheet id is looked up from it again.
    reader.PopPart();
  }
  return out;
}

// The same walk with Python's zipfile and ElementTree, knowing nothing of
// our reader: names are local in the part's main namespace, else "uri:local".
constexpr char kPythonWalk[] = R"PY(
import sys, zipfile, posixpath
import xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
REL = "{http://schemas.openxmlformats.org/package/2006/relationships}Relationship"
def rels(part):
    d, b = posixpath.split(part)
    name = posixpath.join(d, "_rels", b + ".rels")
    if name not in z.namelist(): return []
    return [(r.get("Id"), r.get("Type"), r.get("Target")) for r in ET.fromstring(z.read(name)).iter(REL)]
def resolve(src, target):
    return target.lstrip("/") if target.startswith("/") else posixpath.normpath(posixpath.join(posixpath.dirname(src), target))
root = [t for (i, ty, t) in rels("") if ty.endswith("/officeDocument")][0].lstrip("/")
main = ET.fromstring(z.read(root)).tag[1:].split("}")[0]
def names(part):
    out = []
    for e in ET.fromstring(z.read(part)).iter():
        uri, local = e.tag[1:].split("}") if e.tag.startswith("{") else ("", e.tag)
        out.append(local if uri == main else uri + ":" + local)
    return out
wb = rels(root)
for n in names(root): print("workbook|" + n)
for kind in ("styles", "sharedStrings"):
    t = [t for (i, ty, t) in wb if ty.endswith("/" + kind)]
    if t:
        for n in names(resolve(root, t[0])): print(kind + "|" + n)
byid = dict((i, t) for (i, ty, t) in wb)
for e in ET.fromstring(z.read(root)).iter():
    if e.tag.endswith("}sheet"):
        rid = [v for k, v in e.attrib.items() if k.endswith("}id")][0]
        for n in names(resolve(root, byid[rid])): print("sheet|" + n)
)PY";

// Parameterised by file name under the test data xlsx folder.
class PackagesFromOtherPrograms : public ::testing::TestWithParam<const char*> {};

// The script's output is the expected value; a reader change that alters any dispatch name in any
// of these files fails here.
TEST_P(PackagesFromOtherPrograms, DispatchNamesAgreeWithAnIndependentWalk) {
  const std::string path = std::string(DVX_TEST_DATA_DIR) + "/xlsx/" + GetParam();
  TempDir dir;
  // The path is quoted because the data directory may contain spaces; a failing script prints its
  // output through the assertion.
  const testing::CommandResult expected = testing::RunPython(dir, kPythonWalk, testing::Quote(path));
  ASSERT_EQ(expected.ExitCode, 0) << expected.Output;

  auto stream = std::make_unique<plat::TMemoryStream>();
  // Loads the whole file, so the reader works on memory, as with the built packages.
  stream->LoadFromFile(path);
  TOpened o = Open(std::move(stream));
  ASSERT_FALSE(o.Reader->IsNotPackage());
  // Only the strict sample may set the flag; the others must come out transitional.
  EXPECT_EQ(o.Strict, std::string(GetParam()) == "reader-strict.xlsx");
  EXPECT_EQ(WalkWorkbook(*o.Reader), expected.Output);
}

INSTANTIATE_TEST_SUITE_P(OpenXmlReader, PackagesFromOtherPrograms,
                         ::testing::Values("reader-openpyxl.xlsx", "reader-xlsxwriter.xlsx",
                                           "reader-libreoffice.xlsx", "reader-strict.xlsx"));

// Opening a strict package both reports Strict and swaps the reader's namespace table for the
// strict one.
TEST(OpenXmlReader, StrictPackageSwitchesTheNamespaceTable) {
  auto stream = std::make_unique<plat::TMemoryStream>();
  stream->LoadFromFile(std::string(DVX_TEST_DATA_DIR) + "/xlsx/reader-strict.xlsx");
  TOpened o = Open(std::move(stream));
  EXPECT_TRUE(o.Strict);
  EXPECT_TRUE(o.Reader->Namespaces().Strict());
  // Seeded true so the test proves SelectMainPart clears them rather than leaving them alone.
  bool macros = true, tmpl = true;
  o.Reader->SelectMainPart(macros, tmpl);
  EXPECT_FALSE(macros);
  EXPECT_FALSE(tmpl);
  // The part's root namespace is the strict spreadsheet one, yet the tag name is still plain
  // workbook.
  EXPECT_EQ(U8(o.Reader->GetMainNamespace()), "http://purl.oclc.org/ooxml/spreadsheetml/main");
  ASSERT_TRUE(o.Reader->NextTag());
  EXPECT_EQ(U8(o.Reader->GetTagName()), "workbook");
}

// A stream that is not a readable zip gives a reader that reports IsNotPackage instead of raising.
TEST(OpenXmlReader, AStreamThatIsNoZipIsNoPackage) {
  auto stream = std::make_unique<plat::TMemoryStream>(testing::ToBytes("PK\x05\x06 not really a zip"));
  TOpened o = Open(std::move(stream));
  EXPECT_TRUE(o.Reader->IsNotPackage());
  EXPECT_FALSE(o.Reader->NextTag());
  // The reader must leave the stream at its start after the failed attempt.
  EXPECT_EQ(o.Stream->Position(), 0);
}

// Content types and an empty package relationships file, with no officeDocument relationship at
// all.
TEST(OpenXmlReader, APackageWithoutAMainDocumentIsInvalid) {
  auto stream = MakePackage({{"[Content_Types].xml", ContentTypes("")}, {"_rels/.rels", Rels("")}});
  // Opening raises rather than returning a reader; the test expects message 4.
  EXPECT_EQ(XlsMessageOf([&] { Open(std::move(stream)); }), 4);
}

TEST(OpenXmlReader, EncryptedPackagesNeedAPasswordAndTheDecryption) {
  // A compound file holding the two streams of an encrypted package, made by
  // hand from the published layout and read back by olefile.
  plat::TMemoryStream file;
  file.LoadFromFile(std::filesystem::path(DVX_TEST_DATA_DIR) / "encryption" / "shell.cfb");
  // Each call rewinds the shared file, because every attempt reads it from the start.
  auto open = [&](std::unique_ptr<TEncryptionData> encryption) {
    file.SetPosition(0);
    bool strict = false;
    return TOpenXmlReader::CreateForPackage(file, strict, true, false, 0, u"encrypted.xlsx", std::move(encryption),
                                            true);
  };
  // Without encryption data the open fails with message 52; with a password but no decryptor
  // installed it fails with message 54.
  EXPECT_EQ(XlsMessageOf([&] { open(nullptr); }), 52);
  EXPECT_EQ(XlsMessageOf([&] { open(std::make_unique<TEncryptionData>(u"secret")); }), 54);

  // The decryption hands back the package it finds inside.
  std::unique_ptr<plat::TMemoryStream> inner = WorkbookWith(std::string("<workbook xmlns=\"") + kMain + "\"/>");
  // Filled in by the decryptor so the test can check which password reached it.
  plat::UString passwordSeen;
  // The hook is process-wide and captures locals by reference, so it must be cleared before they
  // go out of scope.
  SetXlsxDecryptor([&](plat::TStream&, TEncryptionData& encryption) -> std::unique_ptr<plat::TStream> {
    passwordSeen = encryption.Password;
    // Hands back a new memory stream over a copy of the inner package's bytes.
    return std::make_unique<plat::TMemoryStream>(inner->Bytes());
  });
  // With the hook set, the reader opens the package the decryptor returned, not the compound file.
  std::unique_ptr<TOpenXmlReader> reader = open(std::make_unique<TEncryptionData>(u"secret"));
  // Cleared at once, so later tests that open encrypted files see no decryptor.
  SetXlsxDecryptor(nullptr);
  EXPECT_EQ(passwordSeen, u"secret");
  bool m, t;
  reader->SelectMainPart(m, t);
  ASSERT_TRUE(reader->NextTag());
  EXPECT_EQ(U8(reader->GetTagName()), "workbook");
  // Reading through the decrypted stream leaves the outer file's position at zero.
  EXPECT_EQ(file.Position(), 0);
}

// Inside AlternateContent the reader takes at most one branch, chosen by the format level pushed
// on it, and never reports the mc elements themselves.
TEST(OpenXmlReader, AlternateContentFollowsTheFileFormatLevel) {
  const std::string wb = std::string("<workbook xmlns=\"") + kMain + "\" xmlns:mc=\"" + kMc +
                         "\"><a/><mc:AlternateContent xmlns:x14=\"" + kX14 +
                         "\"><mc:Choice Requires=\"x14\"><A><A1/></A></mc:Choice>"
                         "<mc:Fallback><B/></mc:Fallback></mc:AlternateContent><after/></workbook>";
  // Each level gets a fresh package and reader, so branch state cannot leak from one pass to the
  // next.
  for (TSpreadsheetFormat level : {TSpreadsheetFormat::v2007, TSpreadsheetFormat::v2010}) {
    TOpened o = Open(WorkbookWith(wb));
    bool m, t;
    o.Reader->SelectMainPart(m, t);
    // Pushed after selecting the part and before the first NextTag, so the level is in force for
    // the whole walk.
    o.Reader->PushFileFormat(level);
    std::vector<std::string> seen;
    std::string branchNamespace;
    while (o.Reader->NextTag()) {
      if (o.Reader->IsEndTag()) continue;
      seen.push_back(U8(o.Reader->GetTagName()));
      // Records the namespace that made the reader pick the branch; it is empty when the Fallback
      // was taken.
      if (seen.back() == "A" || seen.back() == "B") branchNamespace = U8(o.Reader->GetRequiresNamespace());
    }
    // At v2007 the x14 Choice is skipped and Fallback's B is reported; at v2010 the Choice gives A
    // and its child A1.
    if (level == TSpreadsheetFormat::v2007) {
      EXPECT_EQ(seen, (std::vector<std::string>{"workbook", "a", "B", "after"}));
      EXPECT_EQ(branchNamespace, "");
    } else {
      EXPECT_EQ(seen, (std::vector<std::string>{"workbook", "a", "A", "A1", "after"}));
      EXPECT_EQ(branchNamespace, kX14);
    }
    // After the walk every branch entered has been closed again.
    EXPECT_EQ(o.Reader->OpenBranchCount(), 0);
  }
}

// The same decision for a Choice requiring sle15: v2010 still takes the Fallback F, v2013 takes S.
TEST(OpenXmlReader, SlicerChoiceIsTakenFrom2013On) {
  const std::string wb = std::string("<workbook xmlns=\"") + kMain + "\" xmlns:mc=\"" + kMc +
                         "\" xmlns:sle15=\"" + kSlicer +
                         "\"><mc:AlternateContent><mc:Choice Requires=\"sle15\"><S/></mc:Choice>"
                         "<mc:Fallback><F/></mc:Fallback></mc:AlternateContent></workbook>";
  // Each pair is a level and the one element expected after workbook.
  for (auto [level, expected] : {std::pair{TSpreadsheetFormat::v2010, "F"}, std::pair{TSpreadsheetFormat::v2013, "S"}}) {
    TOpened o = Open(WorkbookWith(wb));
    bool m, t;
    o.Reader->SelectMainPart(m, t);
    o.Reader->PushFileFormat(level);
    std::vector<std::string> names = StartTagNames(*o.Reader);
    EXPECT_EQ(names, (std::vector<std::string>{"workbook", expected}));
  }
}

// With Requires="a14 x14" and level v2010 the Choice is taken, and GetRequiresNamespace reports
// a14's URI, the first listed.
TEST(OpenXmlReader, AChoiceRequiringSeveralPrefixesIsNamedByTheFirst) {
  const std::string wb = std::string("<workbook xmlns=\"") + kMain + "\" xmlns:mc=\"" + kMc +
                         "\" xmlns:x14=\"" + kX14 + "\" xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\">"
                         "<mc:AlternateContent><mc:Choice Requires=\"a14 x14\"><A/></mc:Choice>"
                         "<mc:Fallback><B/></mc:Fallback></mc:AlternateContent></workbook>";
  TOpened o = Open(WorkbookWith(wb));
  bool m, t;
  o.Reader->SelectMainPart(m, t);
  o.Reader->PushFileFormat(TSpreadsheetFormat::v2010);
  ASSERT_TRUE(o.Reader->NextTag());
  // The first call yields workbook; the second lands on A, with the mc elements passed over.
  ASSERT_TRUE(o.Reader->NextTag());
  EXPECT_EQ(U8(o.Reader->GetTagName()), "A");
  EXPECT_EQ(U8(o.Reader->GetRequiresNamespace()), "http://schemas.microsoft.com/office/drawing/2010/main");
}

// depth branches open, each a Fallback holding the next block.
std::string NestedBlocks(int depth) {
  // No Choice at any level, so the Fallback is always the branch taken and the nesting depth is
  // exactly depth.
  std::string xml = std::string("<workbook xmlns=\"") + kMain + "\" xmlns:mc=\"" + kMc + "\">";
  for (int i = 0; i < depth; ++i) xml += "<mc:AlternateContent><mc:Fallback>";
  xml += "<leaf/>";
  for (int i = 0; i < depth; ++i) xml += "</mc:Fallback></mc:AlternateContent>";
  return xml + "</workbook>";
}

// The reader allows at most 100 branches open: 101 nested blocks still read, 102 raise message 4.
TEST(OpenXmlReader, AlternateContentNestsAHundredDeepAndNoMore) {
  // Each depth builds its own package and reader.
  for (int depth : {101, 102}) {
    TOpened o = Open(WorkbookWith(NestedBlocks(depth)));
    bool m, t;
    o.Reader->SelectMainPart(m, t);
    auto walk = [&] { StartTagNames(*o.Reader); };
    if (depth == 101) {
      // The 101st block is entered with 100 branches open.
      EXPECT_NO_THROW(walk());
    } else {
      // The whole walk raises once the limit is passed, not just the innermost step.
      EXPECT_EQ(XlsMessageOf(walk), 4);
    }
  }
}

// SkipEmptyTag and SkipTag each leave the reader on the next sibling's start tag, so the loop
// lists only direct children.
TEST(OpenXmlReader, ElementLoopsAndSkips) {
  const std::string wb = std::string("<workbook xmlns=\"") + kMain +
                         "\"><e1></e1><e2/><deep><x><y/></x></deep><text>t</text><last/></workbook>";
  TOpened o = Open(WorkbookWith(wb));
  bool m, t;
  o.Reader->SelectMainPart(m, t);
  // The second NextTag puts the reader on e1, the first child.
  ASSERT_TRUE(o.Reader->NextTag());  // workbook
  ASSERT_TRUE(o.Reader->NextTag());
  std::vector<std::string> children;
  // AtEndTag is the stop test; it is checked before a child is read, so a workbook with no
  // children ends at once.
  while (!o.Reader->AtEndTag(u"workbook")) {
    children.push_back(U8(o.Reader->GetTagName()));
    // deep has nested children and is skipped whole; the others, including text with its content,
    // go through SkipEmptyTag.
    if (children.back() == "deep")
      o.Reader->SkipTag();
    else
      o.Reader->SkipEmptyTag();
  }
  EXPECT_EQ(children, (std::vector<std::string>{"e1", "e2", "deep", "text", "last"}));
  // Past </workbook> the part is used up, shown either by Eof or by NextTag failing.
  EXPECT_TRUE(o.Reader->Eof() || !o.Reader->NextTag());
}

// AtEndTag on an end tag of another name raises message 4 instead of returning false.
TEST(OpenXmlReader, AtEndTagOnAnotherNameIsInvalid) {
  TOpened o = Open(WorkbookWith(std::string("<workbook xmlns=\"") + kMain + "\"><a></a></workbook>"));
  bool m, t;
  o.Reader->SelectMainPart(m, t);
  o.Reader->NextTag();
  o.Reader->NextTag();
  o.Reader->NextTag();  // </a>
  EXPECT_EQ(XlsMessageOf([&] { o.Reader->AtEndTag(u"b"); }), 4);
}

// Targets resolve against the source part's folder; a leading slash means from the package root.
TEST(OpenXmlReader, RelationshipTargetsResolveAgainstTheirSource) {
  EXPECT_EQ(U8(ResolveRelationshipTarget(u"/xl/drawings/drawing1.xml", u"../media/image1.png")), "/xl/media/image1.png");
  EXPECT_EQ(U8(ResolveRelationshipTarget(u"/xl/workbook.xml", u"/xl/styles.xml")), "/xl/styles.xml");
  EXPECT_EQ(U8(ResolveRelationshipTarget(u"/xl/workbook.xml", u"worksheets/sheet1.xml")), "/xl/worksheets/sheet1.xml");
  // An empty source stands for the package root, so a relative target just gains a leading slash.
  EXPECT_EQ(U8(ResolveRelationshipTarget(u"", u"xl/workbook.xml")), "/xl/workbook.xml");
  // From /a/b the target goes up three levels; going past the root stops there, giving /x.xml.
  EXPECT_EQ(U8(ResolveRelationshipTarget(u"/a/b/c.xml", u"../../../x.xml")), "/x.xml");
}

// The built workbook has no relationships, so it has no shared strings or theme part.
TEST(OpenXmlReader, AbsentPartsReadAsEmpty) {
  TOpened o = Open(WorkbookWith(std::string("<workbook xmlns=\"") + kMain + "\"/>"));
  o.Reader->SelectSharedStringsPart();
  EXPECT_FALSE(o.Reader->NextTag());
  // An absent part stands at an end tag of whatever name is asked for, so loops over it end
  // without entering.
  EXPECT_TRUE(o.Reader->AtEndTag(u"sst"));
  EXPECT_TRUE(o.Reader->IsEndTag());
  EXPECT_FALSE(o.Reader->HasThemePart());
  // An unknown id reaches a dictionary lookup and raises its key-not-found message.
  EXPECT_EQ(MessageOf([&] { o.Reader->SelectMainRelatedPartById(u"rId9"); }), u"Key not found in uDictionary");
}

// Each typed getter parses one attribute of the v element; the expected values give the scale each
// one uses.
TEST(OpenXmlReader, AttributeValues) {
  const std::string wb = std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel +
                         "\"><v empty=\"\" i=\"12\" big=\"-9000000000\" hex=\"FF00ff80\" d=\"2.5\" rot=\"5400000\""
                         " p1=\"50%\" p2=\"50000\" c1=\"2.5cm\" c2=\"1in\" c3=\"12pt\" c4=\"1270\" c5=\"in\""
                         " b=\"true\" b0=\"0\" ref=\"B2\" rng=\"B2:C3\" list=\" A1  B2:C3 \" r:id=\"rId7\"/></workbook>";
  TOpened o = Open(WorkbookWith(wb));
  bool m, t;
  o.Reader->SelectMainPart(m, t);
  o.Reader->NextTag();
  o.Reader->NextTag();
  TOpenXmlReader& r = *o.Reader;
  // An attribute whose value is empty counts as absent, so the getters return their default.
  EXPECT_FALSE(r.HasAttribute(u"empty"));
  EXPECT_EQ(r.GetAttributeAsInt(u"empty", 7), 7);
  EXPECT_EQ(r.GetAttributeAsInt(u"i", 0), 12);
  EXPECT_FALSE(r.GetAttributeAsNullableInt(u"missing").GetHasValue());
  // Outside the 32-bit range, so it needs the 64-bit getter.
  EXPECT_EQ(r.GetAttributeAsInt64(u"big", 0), -9000000000LL);
  // Hex digits are read in either case: FF00ff80 gives 0xFF00FF80.
  EXPECT_EQ(r.GetAttributeAsHex(u"hex", 0), 0xFF00FF80LL);
  EXPECT_DOUBLE_EQ(r.GetAttributeAsDouble(u"d", 0), 2.5);
  // Angles are stored in units of 1/60000 degree: 5400000 / 60000 = 90.
  EXPECT_DOUBLE_EQ(r.GetAttributeAsAngle(u"rot", 0), 90.0);
  // A trailing % is a plain percentage, and a bare number is in thousandths of a percent: 50% and
  // 50000 both give 0.5.
  EXPECT_DOUBLE_EQ(r.GetAttributeAsPercent(u"p1", 0), 0.5);
  EXPECT_DOUBLE_EQ(r.GetAttributeAsPercent(u"p2", 0), 0.5);
  // Coordinates come back in the same integer unit: 2.5cm gives 900000, 1in gives 914400, 12pt
  // gives 152400.
  EXPECT_EQ(r.GetAttributeAsCoordinate(u"c1", 0), 900000);
  EXPECT_EQ(r.GetAttributeAsCoordinate(u"c2", 0), 914400);
  EXPECT_EQ(r.GetAttributeAsCoordinate(u"c3", 0), 152400);
  // A number without a unit is taken as it stands.
  EXPECT_EQ(r.GetAttributeAsCoordinate(u"c4", 0), 1270);
  // A unit with no number before it fails to convert and raises EConvertError.
  EXPECT_THROW(r.GetAttributeAsCoordinate(u"c5", 0), plat::EConvertError);
  EXPECT_TRUE(r.GetAttributeAsBool(u"b", false));
  // "true" and "0" parse; a missing attribute gives the default; a number like 2.5 raises
  // EDudoZovException.
  EXPECT_FALSE(r.GetAttributeAsBool(u"b0", true));
  EXPECT_TRUE(r.GetAttributeAsBool(u"missing", true));
  EXPECT_THROW(r.GetAttributeAsBool(u"d", false), EDudoZovException);
  // The single address B2 reports Row 2.
  EXPECT_EQ(r.GetAttributeAsCellAddress(u"ref").Row, 2);
  // With the flag false, B2:C3 gives top 1, left 1, bottom 2, right 2; a missing range returns a
  // null range.
  const TXlsCellRange range = r.GetAttributeAsRange(u"rng", false);
  EXPECT_EQ((std::vector<int32_t>{range.Top, range.Left, range.Bottom, range.Right}),
            (std::vector<int32_t>{1, 1, 2, 2}));
  EXPECT_TRUE(r.GetAttributeAsRange(u"missing", false).IsNull());
  // Runs of spaces, including at the ends, separate entries, so the list holds A1 and B2:C3; read
  // with true, the latter's Bottom is 3.
  const std::vector<TXlsCellRange> list = r.GetAttributeAsRangeList(u"list", true);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].Bottom, 3);
  EXPECT_EQ(U8(r.GetRelAttribute(u"id")), "rId7");
  bool sawRelId = false;
  // Every attribute comes with its prefix and resolved namespace; r:id is the only id attribute
  // here.
  for (const TXlsxAttribute& a : r.GetAllAttributes())
    if (a.LocalName == u"id") sawRelId = a.Prefix == u"r" && a.Namespace == plat::FromUtf8(kRel);
  EXPECT_TRUE(sawRelId);
}

// Elements read in turn as cell values; each read moves past the element it read.
TEST(OpenXmlReader, ElementValues) {
  const std::string wb = std::string("<workbook xmlns=\"") + kMain +
                         "\"><e>#N/A</e><n>1E3</n><x>#BAD</x><i> 42 </i></workbook>";
  TOpened o = Open(WorkbookWith(wb));
  bool m, t;
  o.Reader->SelectMainPart(m, t);
  o.Reader->NextTag();
  o.Reader->NextTag();
  // #N/A is read as an error value, with code 42 here.
  const TCellValue na = o.Reader->ReadElementAsCellValue();
  EXPECT_TRUE(na.IsError());
  // 1E3 is parsed as the number 1000.
  EXPECT_EQ(na.GetAsError(), 42);
  const TCellValue n = o.Reader->ReadElementAsCellValue();
  EXPECT_DOUBLE_EQ(n.GetAsNumber(), 1000);
  // An unknown #-code raises with the bad text quoted in the message; the i element is never
  // reached.
  EXPECT_EQ(MessageOf([&] { o.Reader->ReadElementAsCellValue(); }), u"Invalid error code: \"#BAD\".");
}

// A drawing part that links an image that is there and one that is not.
std::unique_ptr<plat::TMemoryStream> PackageWithImages() {
  // Three images linked by r:embed: rIdA exists in the package, rIdB targets a file that is not
  // there, and rIdN's target is the text NULL.
  const std::string imageType = std::string(kRel) + "/image";
  return WorkbookWith(std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel +
                          "\"><pic r:embed=\"rIdA\"/><pic r:embed=\"rIdB\"/><pic r:embed=\"rIdN\"/></workbook>",
                      {{"xl/media/image1.png", "PNGDATA"}},
                      Rel("rIdA", imageType, "media/image1.png") + Rel("rIdB", imageType, "media/gone.png") +
                          Rel("rIdN", imageType, "NULL"));
}

// The parts the reader traces as missing while it lives.
struct TMissingPartTrace {
  // Names of missing parts reported while this object lives, in the order reported.
  std::vector<plat::UString> Parts;
  // Both the handler and the enabled flag are set through static calls, so only one instance
  // should be live at a time.
  TMissingPartTrace() {
    // Other trace errors are ignored; only missing-part errors record their part name.
    DudoZovTrace::SetHandler([this](const TDudoZovErrorInfo& e) {
      if (auto* missing = dynamic_cast<const TXlsxMissingPartError*>(&e)) Parts.push_back(missing->PartName);
    });
    DudoZovTrace::SetEnabled(true);
  }
  // Resets both globals so later tests run without tracing.
  ~TMissingPartTrace() {
    DudoZovTrace::SetHandler(nullptr);
    DudoZovTrace::SetEnabled(false);
  }
};

// Runs once with default error actions and once with missing parts raising; the first and last
// images behave the same in both.
TEST(OpenXmlReader, LinkedPartsAndMissingParts) {
  // Each action value gets its own reader, since the value is fixed when the reader is created.
  for (uint8_t actions : {uint8_t{0}, kErrorActionMissingPart}) {
    TOpened o = Open(PackageWithImages(), actions);
    bool m, t;
    o.Reader->SelectMainPart(m, t);
    o.Reader->NextTag();
    o.Reader->NextTag();
    plat::TBytes data;
    plat::UString target, type;
    // Reading image1.png with the extra arguments 2 and 1 gives nine bytes: the seven data bytes
    // with a zero byte on each side. The type comes from the png default.
    o.Reader->ReadLinkedPart(u"embed", 2, data, target, type, 1);
    EXPECT_EQ(std::string(data.begin(), data.end()), std::string("\0PNGDATA\0", 9));
    EXPECT_EQ(U8(type), "image/png");
    o.Reader->NextTag();
    // Created only after the first read, so it records just the reports that follow.
    TMissingPartTrace trace;
    std::vector<plat::UString>& traced = trace.Parts;
    // When missing parts raise, message 88 names the file given to Open and the resolved part
    // path; otherwise the data comes back empty and the path is traced.
    if (actions) {
      try {
        o.Reader->ReadLinkedPart(u"embed", 0, data, target, type, 0);
        ADD_FAILURE() << "a missing part must raise";
      } catch (const EDudoZovDirIvevideException& e) {
        EXPECT_EQ(e.MessageId, 88);
        EXPECT_EQ(e.Message(), u"The file \"book.xlsx\" doesn't contain the part \"/xl/media/gone.png\".");
      }
    } else {
      o.Reader->ReadLinkedPart(u"embed", 0, data, target, type, 0);
      EXPECT_TRUE(data.empty());
      EXPECT_EQ(traced, std::vector<plat::UString>{u"/xl/media/gone.png"});
    }
    o.Reader->NextTag();
    traced.clear();
    // A target of NULL is treated as no link: nothing read, nothing traced, and the target text
    // passed back unchanged.
    o.Reader->ReadLinkedPart(u"embed", 0, data, target, type, 0);  // "NULL": no data, no report
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(U8(target), "NULL");
    EXPECT_TRUE(traced.empty());
  }
}

// a.bin and b.bin each link to the other; building the tree from a must stop instead of recursing
// forever.
TEST(OpenXmlReader, KeptPartTreesEndOnCycles) {
  const std::string oleType = std::string(kRel) + "/oleObject";
  auto stream = WorkbookWith(std::string("<workbook xmlns=\"") + kMain + "\"/>",
                             {{"xl/embeddings/a.bin", "A"},
                              {"xl/embeddings/b.bin", "B"},
                              {"xl/embeddings/_rels/a.bin.rels", Rels(Rel("rId1", oleType, "b.bin"))},
                              {"xl/embeddings/_rels/b.bin.rels", Rels(Rel("rId1", oleType, "a.bin"))}},
                             Rel("rIdOle", oleType, "embeddings/a.bin"));
  TOpened o = Open(std::move(stream));
  bool m, t;
  o.Reader->SelectMainPart(m, t);
  // The tree's root is a.bin, reached through the workbook's rIdOle.
  std::unique_ptr<TPartsAndRelationships> tree = o.Reader->ReadPartsAndRelationships(u"rIdOle");
  // The root's one child is b.bin, with its own data.
  ASSERT_EQ(tree->Children().size(), 1u);
  const TPartsAndRelationships& b = *tree->Children()[0];
  EXPECT_EQ(std::string(b.Data->begin(), b.Data->end()), "B");
  // b refers back to a: the link is kept, a is not built again below it.
  ASSERT_EQ(b.Children().size(), 1u);
  EXPECT_EQ(U8(b.Children()[0]->Relationship.Target), "a.bin");
  // The link back to a.bin is kept as a child node, but it has no children of its own.
  EXPECT_TRUE(b.Children()[0]->Children().empty());

  // With an exclusion that matches none of them, the workbook's one relationship yields one tree,
  // the same a to b shape.
  auto trees = o.Reader->GetRelatedPartsExcept(u"/xl/workbook.xml", u"none");
  ASSERT_EQ(trees.size(), 1u);
  EXPECT_EQ(trees[0]->Children().size(), 1u);
}

// A part held without a content type is left out of a kept tree as a part
// the package lacks is: traced, or refused with message 88 when missing parts
// raise.
TEST(OpenXmlReader, KeptPartTreesLeaveUntypedPartsOutAsMissingOnes) {
  // data.xlsx has no content type: xlsx is not among the defaults and has no Override; gone.bin is
  // simply absent.
  const std::string oleType = std::string(kRel) + "/oleObject";
  const std::string packageType = std::string(kRel) + "/package";
  for (uint8_t actions : {uint8_t{0}, kErrorActionMissingPart}) {
    // a.bin links the untyped package first and the absent part second.
    auto stream = WorkbookWith(
        std::string("<workbook xmlns=\"") + kMain + "\"/>",
        {{"xl/embeddings/a.bin", "A"},
         {"xl/embeddings/data.xlsx", "D"},
         {"xl/embeddings/_rels/a.bin.rels",
          Rels(Rel("rId1", packageType, "data.xlsx") + Rel("rId2", oleType, "gone.bin"))}},
        Rel("rIdOle", oleType, "embeddings/a.bin"));
    // Each action value gets its own package and reader.
    TOpened o = Open(std::move(stream), actions);
    bool m, t;
    o.Reader->SelectMainPart(m, t);
    // Created before the read, so both reports from building the tree are captured.
    TMissingPartTrace trace;
    if (actions) {
      try {
        o.Reader->ReadPartsAndRelationships(u"rIdOle");
        ADD_FAILURE() << "an untyped part must raise as a missing one";
      } catch (const EDudoZovDirIvevideException& e) {
        EXPECT_EQ(e.MessageId, 88);
      }
    } else {
      std::unique_ptr<TPartsAndRelationships> tree = o.Reader->ReadPartsAndRelationships(u"rIdOle");
      EXPECT_EQ(std::string(tree->Data->begin(), tree->Data->end()), "A");
      EXPECT_TRUE(tree->Children().empty());
      // Neither part becomes a child, and the reports follow relationship order: the untyped part,
      // then the absent one.
      EXPECT_EQ(trace.Parts, (std::vector<plat::UString>{u"/xl/embeddings/data.xlsx", u"/xl/embeddings/gone.bin"}));
    }
  }
}

// Reader-independent checks of the transitional and strict namespace tables and the helpers that
// map between them.
TEST(OpenXmlNamespaces, TablesAndTranslation) {
  const TOpenXmlNamespaces& t = GetOpenXmlNamespaces(false);
  const TOpenXmlNamespaces& s = GetOpenXmlNamespaces(true);
  // Each table is a single shared object: asking again returns the same address.
  EXPECT_EQ(&t, &GetOpenXmlNamespaces(false));
  EXPECT_EQ(&s, &GetOpenXmlNamespaces(true));
  EXPECT_EQ(U8(t[TOfficeNamespace::SpreadsheetMain]), kMain);
  EXPECT_EQ(U8(s[TOfficeNamespace::RelThumbnail]),
            "http://purl.oclc.org/ooxml/officeDocument/relationships/metadata/thumbnail");
  EXPECT_EQ(U8(t[TOfficeNamespace::RelThumbnail]),
            "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail");
  EXPECT_EQ(U8(t[TOfficeNamespace::ExtendedProperties]),
            "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties");
  EXPECT_EQ(U8(s[TOfficeNamespace::RelCustomProperties]),
            "http://purl.oclc.org/ooxml/officeDocument/relationships/customProperties");
  TOfficeNamespace entry;
  // Looking up the SpreadsheetMain text gives SpreadsheetMain2, not SpreadsheetMain, so code using
  // Find must accept either entry.
  ASSERT_TRUE(t.Find(t[TOfficeNamespace::SpreadsheetMain], entry));
  EXPECT_EQ(entry, TOfficeNamespace::SpreadsheetMain2);
  EXPECT_EQ(U8(ToStrictNamespace(plat::FromUtf8(kMain))), "http://purl.oclc.org/ooxml/spreadsheetml/main");
  // Translation works both ways: transitional main maps to the strict URI, and the strict
  // worksheet relationship maps back to the transitional one.
  EXPECT_EQ(U8(ToTransitionalNamespace(s[TOfficeNamespace::RelWorksheet])), std::string(kRel) + "/worksheet");
  // A URI in neither table translates to an empty string.
  EXPECT_EQ(ToStrictNamespace(u"urn:nothing"), u"");
  EXPECT_EQ(U8(GetDefaultPartName(TDefaultPartName::ThemeManager).Text), "/theme/theme/themeManager.xml");
}

}  // namespace open_xml_reader_test
}  // namespace
}  // namespace dzv
