/*
 * Tests the native binary stream that SaveToStream writes and LoadFromStream reads. The stream is
 * one state record, then for each element a class record naming its class followed by a record of
 * its properties, every record opening with "TPF0". Helpers build expected bytes by hand, split a
 * stream into records with TComponentReader and look properties up by name. With them, tests check
 * exact bytes, single values or whole round trips. Other tests hand-write streams with
 * TComponentWriter, or damage saved ones, to check case-blind names, dropped unknown classes,
 * partial-load errors, producer size scaling and insertion at the caret.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Exception.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/EditorTestSupport.h"

using namespace richedit;
using richedit::test::Describe;
using plat::TBytes;

namespace {

void Append(TBytes& b, std::initializer_list<uint8_t> v) { b.insert(b.end(), v); }
// Writes a name as the stream does: one length byte, then the characters, so a name must stay
// under 256 bytes; "Arial" becomes 5 followed by its five letters.
void Name(TBytes& b, std::string_view s) {
  b.push_back(static_cast<uint8_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

TBytes Save(TDvxRichEditorBase& ed) {
  plat::TMemoryStream m;
  ed.SaveToStream(m);
  return m.Bytes();
}

void Load(TDvxRichEditorBase& ed, const TBytes& b) {
  plat::TMemoryStream m(b);
  ed.LoadFromStream(m);
}

// Offsets where each "TPF0" record starts.
std::vector<size_t> RecordStarts(const TBytes& b) {
  // Takes the reader's position before each ReadRecord, so entry 0 is the state record and entries
  // 1 and 2 are the first element's class and property records.
  std::vector<size_t> starts;
  plat::TComponentReader r(b);
  while (!r.AtEnd()) {
    starts.push_back(r.Position());
    r.ReadRecord();
  }
  return starts;
}

// Skips index records and returns the next one; index 2 is the first element's property record,
// which is why the tests read at 2.
plat::TStreamComponent ReadRecordAt(const TBytes& b, size_t index) {
  plat::TComponentReader r(b);
  for (size_t i = 0; i < index; ++i) r.ReadRecord();
  return r.ReadRecord();
}

// Returns the first property whose name matches exactly, or nullptr, so a test can tell an absent
// property from a zero value.
const plat::TStreamValue* Prop(const plat::TStreamComponent& c, std::string_view name) {
  for (const auto& p : c.Properties)
    if (p.Name == name) return &p.Value;
  return nullptr;
}

// Alternates two opaque colours by the parity of x + y, so pixel (1, 0) is 0xFFFF0000 and (0, 0)
// is 0xFF0000FF; a load that mixed up rows, columns or channels would show.
plat::TBitmap Checkerboard(int w, int h) {
  plat::TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, ((x + y) % 2) ? 0xFFFF0000u : 0xFF0000FFu);
  return b;
}

// A document holding one element of every class, with non-default values.
void FillEveryClass(TDvxRichEditorBase& ed) {
  // Element indices follow the Add calls: 0 plain, 1 the styled run, 2 the line break, 3 the rule,
  // 4 the tab and 5 the image.
  ed.Font = TFont{u"Arial", 12, TFontStyles::None};
  ed.AddText(u"plain");
  auto* t = static_cast<TTextElement*>(ed.AddText(u"caf\u00E9 \u65E5\u672C", 0xFF336699u, 0xFFFFFF00u));
  // Every value set here differs from its default, so a property that save or load drops changes
  // the bytes or the value read back.
  t->Font.Style = TFontStyles::fsBold | TFontStyles::fsUnderline;
  t->SetHint(u"hint");
  t->SetComment(u"comment");
  t->SetMergeRef(u"Name");
  t->Tag = 70000;
  t->SetTagText(u"tt");
  t->SetURL(u"http://example.com/a?b=c");
  t->Error = true;
  t->StyleTag = 2;
  t->Line = true;
  t->Baseline = TTextBaseLine::tbSuperScript;
  t->Alignment = TAlignment::taCenter;
  ed.AddLineBreak();
  ed.AddLine(0xFF00FF00u, 3, TPenStyle::psDashDot);
  ed.AddTab();
  // The bitmap is 5 by 3 pixels but shown at 10 by 6, so the bitmap's width and the display width
  // are checked apart.
  ed.AddImage(Checkerboard(5, 3), 10, 6);
  ed.AddNamedPicture(16, 17, u"smile");
  ed.AddEmoticonPicture(18, 19, u"wink");
  ed.AddGraphic(20, 21, u"chart1");
  auto start = std::make_unique<TBulletStart>();
  start->StartIndent = 48;
  ed.AppendElement(std::move(start));
  auto* b = static_cast<TBulletElement*>(ed.AddBullet(TBulletType::btNumber));
  b->BulletFormat = u"(%d)";
  b->Index = 3;
  b->Bullet = u"*";
  b->Spacing = 4;
  ed.AppendElement(std::make_unique<TBulletEnd>());
  ed.AppendElement(std::make_unique<TTableElement>());
  ed.AppendElement(std::make_unique<TREElement>());
}

}  // namespace

// The caret is put after "Hi" and made the selection, so the state record holds Caret 0,
// CaretIndex 2 and SelectionToIndex 2.
TEST(NativeStream, WorkedExampleGivesThePrintedBytes) {
  TDvxRichEditorBase ed;
  ed.Font = TFont{u"Arial", 12, TFontStyles::None};
  TREElement* run = ed.AddText(u"Hi");
  ed.Caret.Element = run;
  ed.Caret.CharIndex = 2;
  ed.CaretToSelection();
  TBytes bytes = Save(ed);
  auto starts = RecordStarts(bytes);
  ASSERT_EQ(starts.size(), 3u);

  // Builds the bytes from starts[1] on. A record is "TPF0", the class name, a zero byte, then
  // pairs of a name and a tagged value, and it ends with two zero bytes.
  TBytes expected;
  Append(expected, {'T', 'P', 'F', '0'});
  Name(expected, "TElementClassSaver");
  Append(expected, {0});
  Name(expected, "ElementClass");
  Append(expected, {0x06});
  Name(expected, "TTextElement");
  Append(expected, {0, 0, 'T', 'P', 'F', '0'});
  Name(expected, "TElementSaver");
  Append(expected, {0});
  auto prop = [&](std::string_view n, std::initializer_list<uint8_t> v) {
    Name(expected, std::string("SaveElement.") + std::string(n));
    Append(expected, v);
  };
  // Identifier values such as Alignment and Baseline are written as byte 0x07 followed by a
  // length-prefixed name.
  auto identProp = [&](std::string_view n, std::string_view id) {
    Name(expected, std::string("SaveElement.") + std::string(n));
    Append(expected, {0x07});
    Name(expected, id);
  };
  // The comparison is byte for byte, so the properties must come in exactly this order; FontName
  // carries "Arial" from the editor's Font at AddText.
  identProp("Alignment", "taLeftJustify");
  identProp("Baseline", "tbRegular");
  prop("BulletIndent", {0x02, 0x00});
  prop("ColorC", {0x02, 0x00});
  prop("TextColorC", {0x04, 0x00, 0x00, 0x00, 0xFF});
  prop("FontName", {0x06, 5, 'A', 'r', 'i', 'a', 'l'});
  prop("FontSize", {0x02, 0x0C});
  prop("FontStyle", {0x0B, 0x00});
  prop("Highlight", {0x08});
  prop("Text", {0x06, 2, 'H', 'i'});
  prop("Indent", {0x02, 0x00});
  prop("Tag", {0x02, 0x00});
  prop("Error", {0x08});
  prop("StyleTag", {0x02, 0x00});
  prop("Line", {0x08});
  Append(expected, {0, 0});
  EXPECT_EQ(TBytes(bytes.begin() + static_cast<long>(starts[1]), bytes.end()), expected);

  // The state record.
  auto state = ReadRecordAt(bytes, 0);
  EXPECT_EQ(state.ClassName, "TStateSaver");
  // head is the state record alone, so the searches can't match a name inside an element record.
  TBytes head(bytes.begin(), bytes.begin() + static_cast<long>(starts[1]));
  auto contains = [&](std::string_view name, std::initializer_list<uint8_t> value) {
    TBytes needle;
    Name(needle, name);
    Append(needle, value);
    return std::search(head.begin(), head.end(), needle.begin(), needle.end()) != head.end();
  };
  EXPECT_TRUE(contains("SaveState.Producer", {0x07, 4, 'p', 'F', 'M', 'X'}));
  EXPECT_TRUE(contains("SaveState.Caret", {0x02, 0x00}));
  EXPECT_TRUE(contains("SaveState.CaretIndex", {0x02, 0x02}));
  EXPECT_TRUE(contains("SaveState.Version", {0x02, 0x01}));
  // Author and LastModifiedBy are never set here, and the state record leaves them out altogether.
  EXPECT_EQ(Prop(state, "SaveState.Author"), nullptr);
  EXPECT_EQ(Prop(state, "SaveState.LastModifiedBy"), nullptr);
  ASSERT_NE(Prop(state, "SaveState.SelectionTo"), nullptr);
  EXPECT_EQ(Prop(state, "SaveState.SelectionToIndex")->Int, 2);
}

// Each text is saved alone and its Text property is read from record 2. A 300-character ASCII
// string, one with a non-ASCII Latin letter and one of CJK characters each get their own value
// tag. Each text reads back unchanged.
TEST(NativeStream, ValueTagChoices) {
  struct Case {
    plat::UString text;
    uint8_t tag;
  } cases[] = {
      {plat::UString(300, u'a'), 0x0C},
      {u"caf\u00E9", 0x14},
      {u"\u65E5\u672C\u8A9E\u306E\u6587", 0x12},
  };
  for (const auto& c : cases) {
    TDvxRichEditorBase ed;
    ed.AddText(c.text);
    TBytes bytes = Save(ed);
    auto rec = ReadRecordAt(bytes, 2);
    const plat::TStreamValue* v = Prop(rec, "SaveElement.Text");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(static_cast<uint8_t>(v->Type), c.tag);
    EXPECT_EQ(v->Str, c.text);
  }
  // Colour $FFFFFFFF is written as the 8-bit -1.
  TDvxRichEditorBase ed;
  ed.AddText(u"x", 0xFFFFFFFFu, 0xFFFFFFFFu);
  TBytes bytes = Save(ed);
  TBytes needle;
  Name(needle, "SaveElement.ColorC");
  Append(needle, {0x02, 0xFF});
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()), bytes.end());
}

// An element without a picture writes no Picture.Data property at all.
TEST(NativeStream, PictureDataIsAPngAnIndependentDecoderAccepts) {
  TDvxRichEditorBase empty;
  empty.AppendElement(std::make_unique<TPictureElement>());
  EXPECT_EQ(Prop(ReadRecordAt(Save(empty), 2), "SaveElement.Picture.Data"), nullptr);

  TDvxRichEditorBase ed;
  ed.AddImage(Checkerboard(7, 4));
  TBytes bytes = Save(ed);
  auto rec = ReadRecordAt(bytes, 2);
  ASSERT_GE(rec.Properties.size(), 2u);
  // The picture follows PictureHeight.
  EXPECT_EQ(rec.Properties[rec.Properties.size() - 2].Name, "SaveElement.PictureHeight");
  EXPECT_EQ(rec.Properties.back().Name, "SaveElement.Picture.Data");
  const TBytes& png = rec.Properties.back().Value.Binary;

  std::string path = ::testing::TempDir() + "/picture_data.png";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  // The script checks the PNG signature and each chunk's CRC, takes width and height from IHDR,
  // inflates the joined IDAT data and prints "w h"; a failed assert gives a non-zero exit.
  std::string script =
      "import sys,zlib,struct\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "assert d[:8]==b'\\x89PNG\\r\\n\\x1a\\n'\n"
      "p=8;idat=b'';w=h=0\n"
      "while p<len(d):\n"
      " n,t=struct.unpack('>I4s',d[p:p+8]);c=d[p+8:p+8+n];crc,=struct.unpack('>I',d[p+8+n:p+12+n])\n"
      " assert zlib.crc32(t+c)&0xffffffff==crc\n"
      " if t==b'IHDR': w,h=struct.unpack('>II',c[:8])\n"
      " if t==b'IDAT': idat+=c\n"
      " p+=12+n\n"
      "zlib.decompress(idat)\n"
      "print(w,h)\n";
  std::string scriptPath = ::testing::TempDir() + "/check_png.py";
  std::ofstream(scriptPath) << script;
  // DVX_TEST_PYTHON names the interpreter; the output read through the pipe must be "7 4", the
  // checkerboard's size.
  FILE* f = popen((DVX_TEST_PYTHON " " + scriptPath + " " + path).c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[64] = {};
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  int rc = pclose(f);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(std::string(buf, n), "7 4\n");
}

TEST(NativeStream, EveryClassRoundTripsByteForByte) {
  TDvxRichEditorBase ed;
  FillEveryClass(ed);
  TBytes first = Save(ed);
  TDvxRichEditorBase back;
  Load(back, first);
  EXPECT_EQ(Describe(back), Describe(ed));
  // Saving the loaded copy must give the first bytes again, so every property of every class is
  // both written and read.
  EXPECT_EQ(Save(back), first);
  auto* t = dynamic_cast<TTextElement*>(back.ElementAt(1));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->URL(), u"http://example.com/a?b=c");
  EXPECT_EQ(t->Font.Style, TFontStyles::fsBold | TFontStyles::fsUnderline);
  EXPECT_EQ(t->Baseline, TTextBaseLine::tbSuperScript);
  EXPECT_EQ(t->Tag, 70000);
  auto* pic = dynamic_cast<TPictureElement*>(back.ElementAt(5));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->Picture().Width(), 5);
  // Pixel (1, 0) has odd x + y and holds 0xFFFF0000; PictureWidth is the display width 10, not the
  // bitmap's 5.
  EXPECT_EQ(pic->Picture().Pixel(1, 0), 0xFFFF0000u);
  EXPECT_EQ(pic->PictureWidth(), 10);
}

TEST(NativeStream, UnknownClassInTheMiddleIsDroppedAndTheRestLoads) {
  TDvxRichEditorBase ed;
  ed.AddText(u"one");
  ed.AddLineBreak();
  ed.AddText(u"two");
  TBytes bytes = Save(ed);
  // Rename the class of the line break ("TLineBreakElement" -> "TLineBreakElemenX").
  auto starts = RecordStarts(bytes);
  // std::end minus one drops the literal's closing NUL; it[16] is the last of the 17 letters, so
  // the name keeps its length.
  auto it = std::search(bytes.begin() + static_cast<long>(starts[3]), bytes.end(), std::begin("TLineBreakElement"),
                        std::end("TLineBreakElement") - 1);
  ASSERT_NE(it, bytes.end());
  it[16] = 'X';
  TDvxRichEditorBase back;
  Load(back, bytes);
  // The unknown class and its property record are skipped, and the runs on either side still load.
  EXPECT_EQ(Describe(back), (std::vector<std::string>{"T:one", "T:two"}));
}

// Names are written in mixed case; record names, property names and the class name must all be
// matched without regard to case.
TEST(NativeStream, NamesAreReadWithoutRegardToCase) {
  plat::TMemoryStream m;
  plat::TComponentWriter w(m);
  w.BeginRecord("TStateSaver");
  w.WriteInteger("savestate.VERSION", 1);
  w.EndRecord();
  w.BeginRecord("telementclasssaver");
  w.WriteString("elementclass", u"tpictureelement");
  w.EndRecord();
  w.BeginRecord("TElementSaver");
  w.WriteBinary("SAVEELEMENT.picture.DATA", Checkerboard(3, 2).SaveToBytes(plat::TImageFormat::Png));
  w.EndRecord();
  TDvxRichEditorBase ed;
  m.SetPosition(0);
  ed.LoadFromStream(m);
  ASSERT_EQ(ed.ElementCount(), 1);
  EXPECT_EQ(static_cast<TPictureElement*>(ed.ElementAt(0))->Picture().Width(), 3);
}

TEST(NativeStream, DamagedStreamsEndWithAPartialLoadError) {
  TDvxRichEditorBase ed;
  FillEveryClass(ed);
  TBytes whole = Save(ed);
  auto starts = RecordStarts(whole);
  // Cut inside the third element pair: the first two elements stay.
  TBytes cut(whole.begin(), whole.begin() + static_cast<long>(starts[5] + 10));
  TDvxRichEditorBase back;
  try {
    Load(back, cut);
    FAIL() << "no error";
  } catch (const plat::EReadError& e) {
    EXPECT_STREQ(e.what(), kPartlyLoaded);
  }
  // The load throws EReadError with kPartlyLoaded yet keeps the two elements read before the cut.
  EXPECT_EQ(back.ElementCount(), 2);

  // Not a stream at all.
  TDvxRichEditorBase other;
  EXPECT_THROW(Load(other, TBytes{'n', 'o', 'p', 'e'}), plat::EReadError);
  EXPECT_TRUE(other.IsEmpty());
}

// Loads every seventh prefix of a full stream, then 300 copies with eight random bytes
// overwritten; each must return or throw, and all together within 60 seconds.
TEST(NativeStream, TruncationsAndGarbageEndInBoundedTime) {
  TDvxRichEditorBase ed;
  FillEveryClass(ed);
  TBytes whole = Save(ed);
  auto began = std::chrono::steady_clock::now();
  // A truncation may fail only with EReadError; any other exception fails the test.
  for (size_t n = 1; n < whole.size(); n += 7) {
    TDvxRichEditorBase back;
    try {
      Load(back, TBytes(whole.begin(), whole.begin() + static_cast<long>(n)));
    } catch (const plat::EReadError&) {
    }
  }
  // The fixed seed gives the same damaged streams on every run.
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    TBytes b = whole;
    for (int k = 0; k < 8; ++k) b[rng() % b.size()] = static_cast<uint8_t>(rng());
    TDvxRichEditorBase back;
    try {
      Load(back, b);
    } catch (const plat::Exception&) {
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(60));
}

TEST(NativeStream, EmptyDocumentIsOneStateRecord) {
  TDvxRichEditorBase ed;
  TBytes bytes = Save(ed);
  EXPECT_EQ(RecordStarts(bytes).size(), 1u);
  TDvxRichEditorBase back;
  Load(back, bytes);
  EXPECT_TRUE(back.IsEmpty());
  EXPECT_EQ(back.Caret.Element, nullptr);
}

TEST(NativeStream, AFreshEditorStoresItsWhiteBackground) {
  TDvxRichEditorBase ed;
  TBytes bytes = Save(ed);
  const std::string text(bytes.begin(), bytes.end());
  // 0x10 is the length of the 16-letter "SaveState.ColorC"; the 19 bytes are the length byte, the
  // name and two value bytes, white written as the one-byte -1.
  EXPECT_NE(text.find(std::string("\x10SaveState.ColorC\x02\xFF", 19)), std::string::npos);
}

// Saving joins "ab" and "cd" in the editor itself, which leaves one run and three records: state,
// class and properties.
TEST(NativeStream, SavingMergesEqualNeighbours) {
  TDvxRichEditorBase ed;
  ed.AddText(u"ab");
  ed.AddText(u"cd");
  TBytes bytes = Save(ed);
  EXPECT_EQ(Describe(ed), std::vector<std::string>{"T:abcd"});
  EXPECT_EQ(RecordStarts(bytes).size(), 3u);
}

// A pVCL stream has its sizes scaled on load, 9 to 12 and 10 to 13, while a pFMX one keeps 10 as
// written.
TEST(NativeStream, OlderProducerSizesAreScaledOnLoad) {
  struct Case {
    int32_t size;
    TRTEProducer producer;
    int32_t expected;
  } cases[] = {{9, TRTEProducer::pVCL, 12}, {10, TRTEProducer::pVCL, 13}, {10, TRTEProducer::pFMX, 10}};
  for (const auto& c : cases) {
    plat::TMemoryStream m;
    plat::TComponentWriter w(m);
    w.BeginRecord("TStateSaver");
    w.WriteIdent("SaveState.Producer", c.producer == TRTEProducer::pVCL ? "pVCL" : "pFMX");
    w.WriteInteger("SaveState.Version", 1);
    w.EndRecord();
    w.BeginRecord("TElementClassSaver");
    w.WriteString("ElementClass", u"TTextElement");
    w.EndRecord();
    w.BeginRecord("TElementSaver");
    w.WriteString("SaveElement.Text", u"x");
    w.WriteInteger("SaveElement.FontSize", c.size);
    w.EndRecord();
    m.SetPosition(0);
    TDvxRichEditorBase ed;
    ed.LoadFromStream(m);
    EXPECT_EQ(ed.ElementAt(0)->FontSize(), c.expected) << c.size;
  }
}

// The source holds a run "XY" and a tab; inserted at index 2 of "abcd", they split the run into
// "ab" and "cd".
TEST(NativeStream, InsertFromStreamSplitsTheRunAtTheCaret) {
  TDvxRichEditorBase src;
  src.AddText(u"XY");
  src.AddTab();
  plat::TMemoryStream m;
  src.SaveToStream(m);

  TDvxRichEditorBase ed;
  TREElement* run = ed.AddText(u"abcd");
  ed.Caret.Element = run;
  ed.Caret.CharIndex = 2;
  m.SetPosition(0);
  // ReadMemoState consumes the state record, so InsertFromStream starts at the element records.
  ed.ReadMemoState(m);
  ed.InsertFromStream(m, 1);
  EXPECT_EQ(Describe(ed), (std::vector<std::string>{"T:ab", "T:XY", "TAB", "T:cd"}));
  // The caret ends after the last inserted element: on the tab, element 2, at index 1.
  EXPECT_EQ(ed.Caret.Element, ed.ElementAt(2));
  EXPECT_EQ(ed.Caret.CharIndex, 1);

  // InsertSelectionFromStream scales what this editor wrote by 0.75.
  TDvxRichEditorBase target;
  m.SetPosition(0);
  // With no ReadMemoState first, this call reads the stream from its state record on.
  target.InsertSelectionFromStream(m);
  EXPECT_EQ(target.ElementAt(0)->FontSize(), 9);
}

TEST(NativeStream, ContentAsRTERoundTripsThroughText) {
  TDvxRichEditorBase ed;
  FillEveryClass(ed);
  plat::UString text = ed.ContentAsRTE();
  TDvxRichEditorBase other;
  other.SetContentAsRTE(text);
  EXPECT_EQ(other.ContentAsRTE(), text);
}

TEST(NativeStream, InsertingAListBeforeAnotherListKeepsItsMarkers) {
  TDvxRichEditorBase src;
  src.AppendElement(std::make_unique<TBulletStart>());
  src.AppendElement(std::make_unique<TBulletElement>());
  src.AddText(u"new");
  src.AppendElement(std::make_unique<TBulletEnd>());
  plat::TMemoryStream m;
  src.SaveToStream(m);

  TDvxRichEditorBase ed;
  TREElement* plain = ed.AddText(u"plain");
  ed.AddLineBreak();
  ed.AppendElement(std::make_unique<TBulletStart>());
  ed.AppendElement(std::make_unique<TBulletElement>());
  ed.AddText(u"old");
  ed.AppendElement(std::make_unique<TBulletEnd>());
  ed.Caret.Element = plain;
  ed.Caret.CharIndex = 5;
  m.SetPosition(0);
  ed.ReadMemoState(m);
  // The inserted list lands between "plain" and the line break and keeps its own BS and BE markers
  // instead of joining the "old" list.
  ed.InsertFromStream(m, 1);
  EXPECT_EQ(Describe(ed), (std::vector<std::string>{"T:plain", "BS", "B0", "T:new", "BE", "LB", "BS", "B0", "T:old",
                                                    "BE"}));
}
