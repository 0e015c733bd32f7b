// Formula text turned into tokens: the bytes of each form, operand classes,
// space attributes, sheet-qualified and forced 3-D references, the messages
// of every refusal, and texts that read back as they were written.

#include <gtest/gtest.h>

#include "FormulaTestKit.h"
#include "Ole2TestKit.h"
#include "legacyxls/XlsFormulaParser.h"

namespace legacyxls {
namespace {

using kit::Hex;
using kit::MessageOf;
using kit::ToHex;

// Parses the text with the given resolver and return type and answers the hex of ParsedData, which
// holds the tokens without the two-byte length word that CopyToPtr writes in front of them.
std::string EncodeText(const std::string& text, TFormulaResolver* cells, uint8_t returnType = 0) {
  TParseString p(plat::FromUtf8(text), cells, returnType);
  p.Parse();
  return ToHex(p.ParsedData());
}

// MessageOf catches whatever EncodeText raises, so a text the parser accepts answers "(nothing
// raised)" instead of an error message.
std::string ParseFailure(const std::string& text, TFormulaResolver* cells) {
  return MessageOf([&] { EncodeText(text, cells); });
}

// In every reference the high two bits of the column word mark a relative row and a relative
// column. So "=A1" ends in C0, "=$A$1" ends in 00, "a$1" gives 40, and "$b2" gives row 01 00 with
// column 01 80. Each space before an operand adds a four-byte 19 40 attribute.
TEST(XlsFormulaParser, TokenBytes) {
  kit::TestBook book;
  const std::pair<const char*, const char*> cases[] = {
      {"=1+2", "1E 01 00 1E 02 00 03"},
      {"=1 + 2", "1E 01 00 19 40 00 01 1E 02 00 19 40 00 01 03"},
      {"= 1", "19 40 00 01 1E 01 00"},
      {"=A1", "44 00 00 00 C0"},
      {"=$A$1", "44 00 00 00 00"},
      {"=a$1+$b2", "44 00 00 00 40 44 01 00 01 80 03"},
      {"=SUM(A1:B2)", "25 00 00 01 00 00 C0 01 C0 42 01 04 00"},
      {"=-2^2", "1E 02 00 13 1E 02 00 07"},
      {"=-+1", "1E 01 00 13 12"},
      {"=IF(A1,,2)", "44 00 00 00 C0 16 1E 02 00 42 03 01 00"},
      {"=NA()", "41 0A 00"},
      {"=ABS(-1)", "1E 01 00 13 41 18 00"},
      {"=70000", "1F 00 00 00 00 00 17 F1 40"},
      {"=1.5", "1F 00 00 00 00 00 00 F8 3F"},
      {"=65535", "1E FF FF"},
      {"=1E3", "1E E8 03"},
      {"=A:A", "45 00 00 FF FF 00 40 00 40"},
      {"=$A:C", "45 00 00 FF FF 00 00 02 40"},
      {"=1:3", "45 00 00 02 00 00 C0 FF C0"},
      {"=B2:A1", "45 01 00 00 00 01 C0 00 C0"},
      {"=SUM((A1,B1))", "24 00 00 00 C0 24 00 00 01 C0 10 15 42 01 04 00"},
      {"=SUM(A1,B1)", "24 00 00 00 C0 24 00 00 01 C0 42 02 04 00"},
      {"=A1:B2:C3", "25 00 00 01 00 00 C0 01 C0 24 02 00 02 C0 11"},
      {"=A1,B1", "24 00 00 00 C0 24 00 00 01 C0 10"},
      {"=\"a\"\"b\"&\"\"", "17 03 00 61 22 62 17 00 00 08"},
      {"=\"\xE2\x82\xAC\"", "17 01 01 AC 20"},
      {"=#N/A", "1C 2A"},
      {"=#div/0!", "1C 07"},
      {"=TRUE<>false", "1D 01 1D 00 0E"},
      {"=1<=2", "1E 01 00 1E 02 00 0A"},
      {"=1>=2", "1E 01 00 1E 02 00 0C"},
      {"=1<2", "1E 01 00 1E 02 00 09"},
      {"=1=2", "1E 01 00 1E 02 00 0B"},
      {"=50%", "1E 32 00 14"},
      {"=( 1 )", "19 40 00 01 1E 01 00 19 40 04 01 15"},
      {"=INDEX(A1:B5,2,1)", "25 00 00 04 00 00 C0 01 C0 1E 02 00 1E 01 00 42 03 1D 00"},
      {"=MMULT(A1:B2,C1:D2)", "65 00 00 01 00 00 C0 01 C0 65 00 00 01 00 02 C0 03 C0 61 A5 00"},
      {"=ROW()", "42 00 08 00"},
      {"=SUM( 1)", "19 40 00 01 1E 01 00 42 01 04 00"},
      {"=SUM(1 )", "1E 01 00 19 40 04 01 42 01 04 00"},
  };
  // Each case runs inside its own MessageOf, so a throw fails only that text. got then stays empty
  // and the byte check fails beside it.
  for (const auto& [text, bytes] : cases) {
    std::string got;
    EXPECT_EQ(MessageOf([&] { got = EncodeText(text, &book); }), "(nothing raised)") << text;
    EXPECT_EQ(got, bytes) << text;
  }
}

TEST(XlsFormulaParser, SheetReferences) {
  kit::TestBook book;
  // The word after 5A is the EXTERNSHEET index. Each new sheet or sheet range takes the next
  // index, so these lines give 00 00, 01 00, 02 00 and 03 00 in turn.
  EXPECT_EQ(EncodeText("=Data!B3", &book), "5A 00 00 02 00 01 C0");
  EXPECT_EQ(EncodeText("='O''Brien'!$A$1:B2", &book), "5B 01 00 00 00 01 00 00 00 01 C0");
  EXPECT_EQ(EncodeText("=SUM(Jan:Mar!A1)", &book), "3A 02 00 00 00 00 C0 42 01 04 00");
  EXPECT_EQ(EncodeText("='My Sheet'!C:C", &book), "5B 03 00 00 00 FF FF 02 40 02 40");
  // "data" matches the existing "Data" entry regardless of case, so no fifth entry is added.
  EXPECT_EQ(EncodeText("=data!B4", &book), "5A 00 00 03 00 01 C0");  // the entry made before
  // The four entries are Data, O'Brien, Jan:Mar and My Sheet.
  EXPECT_EQ(book.Refs.ExternRefs().Count(), 4);
  // The formula of a defined name: plain references become absolute 3-D ones.
  TParseString name(u"=A1:B2", &book, true, u"Data", 1);
  // This parser is built with the Data sheet and the flag set. Its plain A1:B2 comes out as a 3B
  // area at index 0 with no relative bits in the column words.
  name.Parse();
  EXPECT_EQ(ToHex(name.ParsedData()), "3B 00 00 00 00 01 00 00 00 01 00");
  // The total is the 11 token bytes plus the two-byte length word.
  EXPECT_EQ(name.TotalSize(), 13);
  plat::TBytes record(20, 0xEE);
  // The length 0B 00 is written at offset 3 and the tokens follow it, filling bytes 3 to 15. The
  // EE bytes on either side stay as they were.
  name.CopyToPtr(record, 3);
  EXPECT_EQ(ToHex(record), "EE EE EE 0B 00 3B 00 00 00 00 01 00 00 00 01 00 EE EE EE EE");
  // Eleven bytes from offset 9 end exactly at the 20-byte buffer's end.
  name.CopyToPtrNoLen(record, 9);
  EXPECT_EQ(ToHex(std::span(record).subspan(9)), "3B 00 00 00 00 01 00 00 00 01 00");
  // From offset 10 the tokens would need byte 20, one past the buffer's end, so the copy is
  // refused.
  EXPECT_EQ(MessageOf([&] { name.CopyToPtrNoLen(record, 10); }), "Error reading Excel records. File invalid");
}

TEST(XlsFormulaParser, Refusals) {
  kit::TestBook book;
  // "=11" has 3 characters and 510 copies of "+1" add 1020, giving exactly 1023 characters, which
  // the parser still accepts.
  const std::string long1023 = "=11" + [] {
    std::string s;
    for (int i = 0; i < 510; ++i) s += "+1";
    return s;
  }();
  ASSERT_EQ(long1023.size(), 1023u);
  EXPECT_EQ(ParseFailure(long1023, &book), "(nothing raised)");
  // One more "1" after the "=" makes 1024 characters, the first length that is refused.
  const std::string long1024 = "=1" + long1023.substr(1);
  // Positions in these messages count from 1. In "=1 " the '=' is at 1 and the trailing space at
  // 3, so a space after the last operand is refused, although "= 1" parses.
  const std::pair<std::string, std::string> cases[] = {
      {"=ABS()", "Invalid number of parameters to function \"ABS\": Expected 1 and found 0"},
      {"=IF(1)", "Invalid number of parameters to function \"IF\": Expected 2 and found 1"},
      {"={1,2}", "Writing array formulas is not yet supported"},
      {"=MyName", "Unexpected Identifier: \"MYNAME\" on formula \"=MyName\""},
      {"=Sheet2!A1", "Invalid sheet: SHEET2"},
      {"='Nope'!A1", "Invalid sheet: Nope"},
      {"=Jan:Nope!A1", "Invalid sheet: JAN:NOPE"},
      {"=1 ", "Unexpected char \" \" at pos 3 on formula: \"=1 \""},
      {"=)", "DudoZov: Logical Error"},
      {" =1", "Formula must start with \"=\": \" =1\""},
      {"1", "Formula must start with \"=\": \"1\""},
      {"", "Formula must start with \"=\": \"\""},
      {long1024, "Formula too long: \"" + long1024 + "\""},
      {"=", "Unexpected end of formula: \"=\""},
      {"=1+", "Unexpected end of formula: \"=1+\""},
      {"=SUM(", "Unexpected end of formula: \"=SUM(\""},
      {"=SUM(1", "Unexpected end of formula: \"=SUM(1\""},
      {"=SUM(1,", "Unexpected end of formula: \"=SUM(1,\""},
      {"=SUM(1;2)", "Unexpected char \";\" at pos 7 on formula: \"=SUM(1;2)\""},
      {"=(1", "Missing closing parentheses on formula: \"=(1\""},
      {"=(1]", "Missing closing parentheses on formula: \"=(1]\""},
      {"=\"abc", "Unterminated string on formula: \"=\"abc\""},
      {"='Data!A1", "Unterminated string on formula: \"='Data!A1\""},
      {"='Data'A1", "Unexpected char \"A\" at pos 8 on formula: \"='Data'A1\""},
      {"=#FOO", "Unexpected Identifier: \"#FOO\" on formula \"=#FOO\""},
      {"=#NOTANERROR", "Unexpected Identifier: \"#NOTANER\" on formula \"=#NOTANERROR\""},
      {"=FOO(1)", "Function not found: \"FOO\" on formula \"=FOO(1)\""},
      {"=NotAFunction53()", "Function not found: \"NOTAFUNCTION53\" on formula \"=NotAFunction53()\""},
      {"=Data!Total", "External names are not supported: TOTAL"},
      {"=Data!A1X", "External names are not supported: A1X"},
      {"=Data!A0", "Unexpected Identifier: \"0, 1\" on formula \"=Data!A0\""},
      {"=Data!A", "Unexpected Identifier: \"0, 1\" on formula \"=Data!A\""},
      {"=IW1", "Unexpected Identifier: \"IW1\" on formula \"=IW1\""},
      {"=A65537", "Unexpected Identifier: \"A65537\" on formula \"=A65537\""},
      {"=1+\xE2\x82\xAC", "Unexpected char \"\xE2\x82\xAC\" at pos 4 on formula: \"=1+\xE2\x82\xAC\""},
      {"=\"" + std::string(256, 'x') + "\"", "Invalid String record"},
      {"=1..2", "'1..2' is not a valid floating point value"},
      // Half a reference beside a whole cell would store 65,535 or 255 as its
      // missing bound.
      {"=A:B5", "Unexpected Identifier: \"B5\" on formula \"=A:B5\""},
      {"=5:B5", "Unexpected Identifier: \"B5\" on formula \"=5:B5\""},
      {"=Data!A:B5", "Unexpected Identifier: \"B5\" on formula \"=Data!A:B5\""},
  };
  // Each failing text is run against the same book, so the count that follows covers sheet
  // references from every refused case.
  for (const auto& [text, message] : cases) EXPECT_EQ(ParseFailure(text, &book), message) << text;
  // A refused text leaves no EXTERNSHEET entry behind for a sheet it did not find.
  EXPECT_EQ(book.Refs.ExternRefs().Count(), 0);
  // Without a resolver, the sheet reference cannot be looked up and the parser raises.
  EXPECT_EQ(MessageOf([] { EncodeText("=Data!A1", nullptr); }), "References must not be nil (XlsFormulaParser)");
}

// These are round trips: text to tokens to text. Spacing inside calls is kept only where it became
// an attribute. Whole rows come back as full-width areas, so 1:3 reads as A1:IV3. Sheet names come
// back quoted and exponents lose their "+".
TEST(XlsFormulaParser, TextsReadBack) {
  kit::TestBook book;
  const std::pair<const char*, const char*> cases[] = {
      {"=1 + 2", "=1 + 2"},
      {"=  SUM( A1 , 2 )", "=  SUM( A1, 2)"},
      {"=( 1 + 2 ) * 3", "=( 1 + 2 ) * 3"},
      {"=1:3", "=A1:IV3"},
      {"=-+1", "=+-1"},
      {"=\"He said \"\"hi\"\"\"", "=\"He said \"\"hi\"\"\""},
      {"=IF(A1>0,SUM($B$1:B$9),-1)", "=IF(A1>0,SUM($B$1:B$9),-1)"},
      {"='My Sheet'!A1+Data!$C$3", "='My Sheet'!A1+'Data'!$C$3"},
      {"=Jan:Mar!B2:C3", "='Jan:Mar'!B2:C3"},
      {"=0.1+1E+20+1e-5", "=0.1+1E20+1E-5"},
      {"=A:C", "=A:C"},
      {"=VLOOKUP(A1,B1:C9,2,FALSE)", "=VLOOKUP(A1,B1:C9,2,FALSE)"},
      {"=IF(A1,,)", "=IF(A1,,)"},
      {"=5%%", "=5%%"},
  };
  for (const auto& [text, back] : cases) {
    TParseString p(plat::FromUtf8(text), &book, 0);
    p.Parse();
    // TotalSize includes the length word, so the buffer holds both. RPNToString is given offset 2
    // so that it skips the length word.
    plat::TBytes buf(static_cast<size_t>(p.TotalSize()));
    p.CopyToPtr(buf, 0);
    EXPECT_EQ(plat::ToUtf8(RPNToString(buf, 2, &book)), back) << text;
  }
}

}  // namespace
}  // namespace legacyxls
