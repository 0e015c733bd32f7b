// BIFF8 strings: read across CONTINUE records with the 8-/16-bit switch,
// built from text, measured and written; the bytes checked against xlrd's
// own string decoder.

#include <gtest/gtest.h>

#include <sstream>

#include "Ole2TestKit.h"
#include "legacyxls/ExcelString.h"
#include "legacyxls/XlsBaseRecords.h"

namespace legacyxls {
namespace {

using kit::MessageOf;

// A record with the given bodies as its chain.
std::unique_ptr<TBaseRecord> Chain(std::initializer_list<plat::TBytes> bodies) {
  // The first body becomes a record with id 0x00FC. Each later body becomes a CONTINUE hung on the
  // record before it. The list must not be empty, because its first element is always
  // dereferenced.
  auto it = bodies.begin();
  auto head = std::make_unique<TBaseRecord>(uint16_t{0x00FC}, *it++);
  TBaseRecord* last = head.get();
  for (; it != bodies.end(); ++it) {
    auto c = std::make_unique<TContinueRecord>(recid::Continue, *it);
    TBaseRecord* next = c.get();
    last->AddContinue(std::move(c));
    last = next;
  }
  return head;
}

plat::TBytes Bytes(const TExcelString& s) {
  // The buffer is exactly TotalSize bytes, so CopyToPtr fills it from offset 0 to its end.
  plat::TBytes b(static_cast<size_t>(s.TotalSize()));
  s.CopyToPtr(b, 0);
  return b;
}

// UTF-16LE, low byte first: u"Ω" (U+03A9) gives A9 03.
plat::TBytes Wide(std::u16string_view s) {
  plat::TBytes b;
  for (char16_t c : s) {
    b.push_back(static_cast<uint8_t>(c));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  return b;
}

std::string Hex(const plat::TBytes& b) {
  std::ostringstream o;
  for (uint8_t c : b) o << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
  return o.str();
}

// xlrd's decoding of each string (hex of its UTF-16LE text), one per line.
std::vector<std::string> XlrdDecode(const std::vector<std::pair<int, plat::TBytes>>& strings) {
  kit::Scratch scratch;
  std::string input;
  for (const auto& [lenlen, bytes] : strings) input += std::to_string(lenlen) + " " + Hex(bytes) + "\n";
  kit::WriteBytes(scratch / "in.txt", plat::TBytes(input.begin(), input.end()));
  const std::string script =
      "import sys\n"
      "from xlrd.biffh import unpack_unicode\n"
      "for line in open(sys.argv[1]):\n"
      "    lenlen, data = line.split() if len(line.split()) == 2 else (line.split()[0], '')\n"
      "    print(unpack_unicode(bytes.fromhex(data), 0, lenlen=int(lenlen)).encode('utf-16-le').hex() or '-')\n";
  kit::WriteBytes(scratch / "decode.py", plat::TBytes(script.begin(), script.end()));
  std::string out;
  // The script must exit with 0; its output is printed when it does not.
  EXPECT_EQ(kit::RunCommand(DVX_TEST_PYTHON " " + (scratch / "decode.py").string() + " " + (scratch / "in.txt").string(),
                            out),
            0)
      << out;
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  while (in >> line) lines.push_back(line == "-" ? "" : line);
  return lines;
}

TEST(ExcelString, ContinuationSwitchesCharacterWidth) {
  // Count 10, option byte 0 (8-bit), then only 4 of the characters. The remaining 6 come from the
  // continuation, which starts with its own option byte.
  const plat::TBytes head = {10, 0, 0, 'a', 'b', 'c', 'd'};
  struct Case {
    plat::TBytes Continuation;
    bool Wide;
    std::u16string Text;
  } cases[] = {
      {[] { plat::TBytes b = {1}; auto w = Wide(u"εζηθικ"); b.insert(b.end(), w.begin(), w.end()); return b; }(),
       true, u"abcdεζηθικ"},
      {{0, 'e', 'f', 'g', 'h', 'i', 'j'}, false, u"abcdefghij"},
  };
  std::vector<std::pair<int, plat::TBytes>> written;
  std::vector<std::u16string> texts;
  for (const Case& c : cases) {
    auto r = Chain({head, c.Continuation});
    const TBaseRecord* at = r.get();
    int64_t pos = 0;
    TExcelString s(2, at, pos);
    EXPECT_EQ(s.Value(), c.Text);
    EXPECT_EQ(s.GetCharSize(), c.Wide ? 2 : 1);
    EXPECT_EQ(s.StrLen, 10);
    EXPECT_EQ(at, r->Continue());
    // The reader ends inside the continuation. E.g. the 16-bit case uses 1 option byte plus 6 × 2
    // bytes, so pos is 13 and at points at the CONTINUE record.
    EXPECT_EQ(pos, static_cast<int64_t>(c.Continuation.size()));
    written.push_back({2, Bytes(s)});
    texts.push_back(c.Text);
  }
  // A 16-bit first part and an 8-bit continuation stay 16-bit.
  plat::TBytes wideHead = {5, 0, 1};
  auto w = Wide(u"Ωω");
  wideHead.insert(wideHead.end(), w.begin(), w.end());
  // The continuation's option byte 0 makes "xyz" read as 8-bit, yet the string as a whole keeps
  // 16-bit characters.
  auto r = Chain({wideHead, {0, 'x', 'y', 'z'}});
  const TBaseRecord* at = r.get();
  int64_t pos = 0;
  TExcelString s(2, at, pos);
  EXPECT_EQ(s.Value(), u"Ωωxyz");
  EXPECT_EQ(s.GetCharSize(), 2);
  written.push_back({2, Bytes(s)});
  texts.push_back(u"Ωωxyz");

  const std::vector<std::string> decoded = XlrdDecode(written);
  ASSERT_EQ(decoded.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(decoded[i], Hex(Wide(texts[i]))) << i;
}

TEST(ExcelString, RunsAndFarEastDataSplitAfterTheCharacters) {
  // Count 3, flags rich text + far east, 2 runs, 8 bytes of far-east data.
  const plat::TBytes head = {3, 0, 0x0C, 2, 0, 8, 0, 0, 0, 'a', 'b', 'c'};
  // Two 4-byte runs and 8 far-east bytes. The trailing 0xEE lies beyond the string, so pos stops
  // at 16 and TotalSize is 12 + 16 = 28.
  const plat::TBytes rest = {0, 0, 1, 0, 2, 0, 5, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0xEE};
  auto r = Chain({head, rest});
  const TBaseRecord* at = r.get();
  int64_t pos = 0;
  TExcelString s(2, at, pos);
  EXPECT_EQ(s.Value(), u"abc");
  EXPECT_EQ(s.NumberRichTextFormats, 2);
  EXPECT_EQ(s.RichTextFormats, plat::TBytes({0, 0, 1, 0, 2, 0, 5, 0}));
  EXPECT_EQ(s.FarEastData, plat::TBytes({1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(pos, 16);
  EXPECT_EQ(s.TotalSize(), 3 + 3 + 2 + 8 + 4 + 8);
  plat::TBytes joined = head;
  // The split comes after the characters, so the continuation carries no option byte. The written
  // string is therefore the two bodies joined, without the 0xEE.
  joined.insert(joined.end(), rest.begin(), rest.end() - 1);
  EXPECT_EQ(Bytes(s), joined);
  const std::vector<std::string> decoded = XlrdDecode({{2, Bytes(s)}});
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0], Hex(Wide(u"abc")));
}

TEST(ExcelString, EmptyStringAtTheEndStaysInItsRecord) {
  // From pos 1 the string reads count 0 and flags 0. It ends exactly at the record's end, so at
  // stays on the head instead of stepping into the continuation.
  auto r = Chain({{7, 0, 0, 0}, {1, 'x'}});
  const TBaseRecord* at = r.get();
  int64_t pos = 1;
  TExcelString s(2, at, pos);
  EXPECT_EQ(s.Value(), u"");
  EXPECT_EQ(at, r.get());
  EXPECT_EQ(pos, 4);
}

TEST(ExcelString, DamagedStringsRefused) {
  const std::vector<plat::TBytes> bodies = {
      {5, 0, 0, 'a', 'b'},                 // characters past the chain
      {2, 0, 1, 'a', 0, 'b'},              // half a 16-bit character
      {2, 0, 0x04, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'},  // far-east size beyond the chain
      {2, 0, 0x08, 9, 0, 'a', 'b', 1, 2},  // runs beyond the chain
      {1},                                 // a count cut short
  };
  for (const auto& body : bodies) {
    auto r = Chain({body});
    const TBaseRecord* at = r.get();
    int64_t pos = 0;
    EXPECT_EQ(MessageOf([&] { TExcelString s(2, at, pos); }), "Error reading record") << Hex(body);
  }
  // A continuation that is empty where characters remain.
  auto r = Chain({{3, 0, 0, 'a'}, {}});
  const TBaseRecord* at = r.get();
  int64_t pos = 0;
  EXPECT_EQ(MessageOf([&] { TExcelString s(2, at, pos); }), "Error reading record");
  at = r.get();
  // Offset 9 lies past the 4-byte body, so even a 1-byte read fails.
  pos = 9;
  EXPECT_EQ(MessageOf([&] { ReadRecordBytes(at, pos, 1, nullptr); }), "Error reading record");
}

TEST(ExcelString, BuiltFromText) {
  struct Case {
    int LenLen;
    std::u16string Text;
    int64_t Size;
    uint8_t Flags;
  } cases[] = {
      {1, u"Sheet", 7, 0},
      {2, u"aΩb", 9, 1},
      {2, u"é", 4, 0},
      {2, u"", 3, 0},
      {1, std::u16string(255, u'x'), 257, 0},
      {2, std::u16string(300, u'表'), 603, 1},
  };
  std::vector<std::pair<int, plat::TBytes>> written;
  for (const Case& c : cases) {
    TExcelString s(c.LenLen, c.Text);
    EXPECT_EQ(s.TotalSize(), c.Size);
    EXPECT_EQ(s.OptionFlags, c.Flags);
    EXPECT_EQ(s.Value(), c.Text);
    written.push_back({c.LenLen, Bytes(s)});
  }
  EXPECT_EQ(Bytes(TExcelString(2, u"é")), plat::TBytes({1, 0, 0, 0xE9}));
  // The third argument asks for 16-bit characters even when every character would fit in 8 bits.
  EXPECT_EQ(TExcelString(2, u"ab", true).GetCharSize(), 2);
  const std::vector<std::string> decoded = XlrdDecode(written);
  ASSERT_EQ(decoded.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(decoded[i], Hex(Wide(cases[i].Text))) << i;

  // A 1-byte count holds at most 255 characters, so 256 is refused.
  EXPECT_EQ(MessageOf([] { TExcelString s(1, std::u16string(256, u'x')); }), "Invalid String record");
  // A 2-byte count can't hold more than 65,535 characters.
  EXPECT_EQ(MessageOf([] { TExcelString s(2, std::u16string(65536, u'x')); }), "Invalid String record");
  // 2 count bytes + 1 option byte + 65,535 8-bit characters = 65,538.
  EXPECT_EQ(TExcelString(2, std::u16string(65535, u'x')).TotalSize(), 65538);
  EXPECT_EQ(MessageOf([] { TExcelString s(3, u"x"); }), "StrLenLength should be 1 or 2");
  // "abc" needs 2+1+3 = 6 bytes, more than this 3-byte buffer holds.
  plat::TBytes small(3);
  EXPECT_EQ(MessageOf([&] { TExcelString(2, u"abc").CopyToPtr(small, 0); }),
            "Error reading Excel records. File invalid");
}

TEST(ExcelString, Compare) {
  // The order is not alphabetical: the 1-byte-count "b" sorts before the 2-byte-count "a".
  EXPECT_LT(TExcelString(1, u"b").Compare(TExcelString(2, u"a")), 0);
  EXPECT_LT(TExcelString(2, u"zz").Compare(TExcelString(2, u"Ω")), 0);  // option byte first
  EXPECT_LT(TExcelString(2, u"b").Compare(TExcelString(2, u"aa")), 0);  // 8-bit: shorter first
  EXPECT_GT(TExcelString(2, u"é").Compare(TExcelString(2, u"e")), 0);
  EXPECT_LT(TExcelString(2, u"Ωa").Compare(TExcelString(2, u"Ωb")), 0);
  EXPECT_EQ(TExcelString(2, u"Ωa").Compare(TExcelString(2, u"Ωa")), 0);
}

}  // namespace
}  // namespace legacyxls
