// The function table and formula tokens turned into text: operators with
// their space attributes, constants, references of every form, functions
// fixed, variable and user-defined, array constants, array and table
// formulas, and the failures of malformed token streams.

#include <gtest/gtest.h>

#include "FormulaTestKit.h"
#include "Ole2TestKit.h"
#include "legacyxls/DzvMessages.h"
#include "legacyxls/XlsFunctionTable.h"
#include "legacyxls/XlsMessages.h"

namespace legacyxls {
namespace {

using kit::Decode;
using kit::Hex;
using kit::MessageOf;

// Walks every id of the table. Placeholder entries are named NotAFunction followed by their own
// id, and FindFunction does not find them even in upper case. Every other entry is found under its
// exact name, and exactly 247 entries are real.
TEST(XlsFunctionTable, EntriesAndLookups) {
  int32_t functions = 0;
  for (int32_t id = 0; id < kFunctionCount; ++id) {
    const TFunctionEntry& e = FunctionById(id);
    EXPECT_EQ(e.Id, id);
    const plat::UString name(e.Name);
    if (name.starts_with(u"NotAFunction")) {
      EXPECT_EQ(name, u"NotAFunction" + plat::IntToStr(id));
      // The upper-cased placeholder name is looked up, so id 53 asks for "NOTAFUNCTION53", the
      // same lookup repeated on its own further down.
      EXPECT_EQ(FindFunction(WideUpperCaseStr(name)), -1);
    } else {
      ++functions;
      // On failure the entry's name is printed so the broken row can be told apart.
      EXPECT_EQ(FindFunction(name), id) << plat::ToUtf8(name);
    }
  }
  EXPECT_EQ(functions, 247);
  // One expected table row: name, id, the allowed argument range, the flags word and a classes
  // string holding one letter per parameter position, "-" where the entry takes no parameters.
  struct Row {
    const char16_t* name;
    int32_t id, min, max, flags;
    const char16_t* classes;
  };
  for (const Row& r : {Row{u"COUNT", 0, 0, 30, 0, u"R"}, Row{u"IF", 1, 2, 3, 256, u"VRR"},
                       Row{u"SUM", 4, 0, 30, 0, u"R"}, Row{u"NA", 10, 0, 0, 0, u"-"},
                       Row{u"INDEX", 29, 2, 4, 256, u"RVVV"}, Row{u"RAND", 63, 0, 0, 1, u"-"},
                       Row{u"OFFSET", 78, 3, 5, 257, u"RVVVV"}, Row{u"TRANSPOSE", 83, 1, 1, 512, u"A"},
                       Row{u"CHOOSE", 100, 2, 30, 256, u"VR"}, Row{u"INDIRECT", 148, 1, 2, 257, u"VV"},
                       Row{u"MMULT", 165, 2, 2, 512, u"AA"}, Row{u"SUMPRODUCT", 228, 1, 30, 0, u"A"},
                       Row{u"RATE", 60, 3, 6, 0, u"VVVVVV"}, Row{u"ERROR.TYPE", 261, 1, 1, 0, u"V"},
                       Row{u"VARA", 367, 1, 30, 0, u"R"}}) {
    const TFunctionEntry& e = FunctionById(r.id);
    EXPECT_EQ(plat::UString(e.Name), r.name);
    EXPECT_EQ(e.MinArgCount, r.min) << r.id;
    EXPECT_EQ(e.MaxArgCount, r.max) << r.id;
    EXPECT_EQ(e.Flags, r.flags) << r.id;
    EXPECT_EQ(plat::UString(e.Params), r.classes) << r.id;
  }
  // SUM, whose argument count runs 0 to 30, is not fixed; id 24 is only required to be fixed.
  EXPECT_FALSE(FunctionById(4).IsFixed());
  EXPECT_TRUE(FunctionById(24).IsFixed());
  EXPECT_EQ(FunctionArgClass(FunctionById(28), 2), TOperandClass::Reference);  // LOOKUP's third
  // INDEX's classes string is "RVVV", so position 3 reads its last letter, V.
  EXPECT_EQ(FunctionArgClass(FunctionById(29), 3), TOperandClass::Value);      // INDEX's fourth
  EXPECT_EQ(FunctionArgClass(FunctionById(11), 4), TOperandClass::Reference);  // NPV past its text
  // MMULT's string "AA" gives Array at position 0, and NA's "-" still answers Value for position
  // 0.
  EXPECT_EQ(FunctionArgClass(FunctionById(165), 0), TOperandClass::Array);
  EXPECT_EQ(FunctionArgClass(FunctionById(10), 0), TOperandClass::Value);
  EXPECT_EQ(FindFunction(u"NOTAFUNCTION53"), -1);
  // Lookups are case sensitive: the table holds upper-case names, so the lower-case "sum" is not
  // found.
  EXPECT_EQ(FindFunction(u"sum"), -1);
  // Valid ids run 0 to 367. The id one past the end and -1 both raise the same range message,
  // naming the range rather than the table size.
  EXPECT_EQ(MessageOf([] { FunctionById(368); }),
            "The index \"368\" of the property \"Function name\" is not in the range 0-367");
  EXPECT_EQ(MessageOf([] { FunctionById(-1); }),
            "The index \"-1\" of the property \"Function name\" is not in the range 0-367");
}

// One decoding case: the hex of an RPN token stream and the formula text it must turn into.
struct DecodeCase {
  const char* tokens;
  const char* text;
};

TEST(XlsFormulaText, TokensRead) {
  kit::TestBook book;
  const int32_t sheet1 = book.AddExternSheet(0, 0);    // 0
  const int32_t brien = book.AddExternSheet(2, 2);     // 1
  const int32_t janMar = book.AddExternSheet(3, 5);    // 2
  const int32_t spaced = book.AddExternSheet(6, 6);    // 3
  // The four extern sheets must get the indexes 0, 1, 2 and 3 in the order added, which the token
  // streams below rely on; their sum, 0+1+2+3 = 6, is what is asserted.
  ASSERT_EQ(sheet1 + brien + janMar + spaced, 6);
  // The expected texts show quotes doubled inside strings and sheet names, every sheet name quoted
  // even when plain, whole-column and whole-sheet-height areas, an area kept in its stored order
  // (B2:A1), spaces and line breaks placed before or after an operand, and an unknown error code
  // written as a fixed placeholder text.
  const DecodeCase cases[] = {
      {"1E 01 00 1E 02 00 03", "=1+2"},
      {"1E 01 00 1E 02 00 03 15", "=(1+2)"},
      {"1E 01 00 1E 02 00 19 40 00 02 03", "=1  +2"},
      {"1E 01 00 19 40 00 02 1E 02 00 03", "=1+  2"},
      {"1E 01 00 1E 02 00 03 19 40 02 01 19 40 04 03 15", "= (1+2   )"},
      {"1E 01 00 19 40 01 02 1E 02 00 03", "=1+\r\r2"},
      {"1E 02 00 13 1E 02 00 07", "=-2^2"},
      {"1E 01 00 13 12", "=+-1"},
      {"1E 05 00 14", "=5%"},
      {"17 0C 00 48 65 20 73 61 69 64 20 22 68 69 22", "=\"He said \"\"hi\"\"\""},
      {"17 02 01 41 00 AC 20", "=\"A\xE2\x82\xAC\""},
      {"17 01 08 01 00 41 00 00 05 00", "=\"A\""},  // one rich-text run passed over
      {"24 00 00 00 C0", "=A1"},
      {"44 00 00 00 00", "=$A$1"},
      {"64 00 00 00 40", "=A$1"},
      {"24 00 00 00 80", "=$A1"},
      {"24 04 00 02 C0", "=C5"},
      {"24 04 00 02 00", "=$C$5"},
      {"24 FF FF FF C0", "=IV65536"},
      {"25 00 00 FF FF 00 C0 02 C0", "=A:C"},
      {"25 00 00 FF FF 00 00 02 40", "=$A:C"},
      {"25 00 00 02 00 00 C0 FF C0", "=A1:IV3"},
      {"25 01 00 00 00 01 C0 00 C0", "=B2:A1"},
      {"3B 00 00 00 00 FF FF 00 C0 02 C0", "='Sheet1'!A1:C65536"},
      {"3A 01 00 00 00 01 00", "='O''Brien'!$B$1"},
      {"3B 02 00 00 00 01 00 00 C0 00 C0", "='Jan:Mar'!A1:A2"},
      {"5A 03 00 09 00 03 C0", "='My Sheet'!D10"},
      {"1E 01 00 1E 02 00 1E 03 00 22 03 04 00", "=SUM(1,2,3)"},
      {"24 00 00 00 C0 19 10 00 00", "=SUM(A1)"},
      {"1E 01 00 19 40 00 01 1E 02 00 42 02 04 00", "=SUM(1, 2)"},
      {"1E 03 00 41 18 00", "=ABS(3)"},
      {"41 0A 00", "=NA()"},
      {"44 00 00 00 C0 16 1E 02 00 42 03 01 00", "=IF(A1,,2)"},
      {"1D 01 1D 00 08", "=TRUE&FALSE"},
      {"1C 07", "=#DIV/0!"},
      {"1C 2A", "=#N/A"},
      {"1C 63", "=#DUDOZOV_UNKNOWN"},
      {"1F 00 00 00 00 00 00 F8 3F", "=1.5"},
      {"1F 00 00 00 00 00 17 F1 40", "=70000"},
      {"1E FF FF", "=65535"},
      {"2A 00 00 00 00 4B 00 00 00 00 00 00 00 00 03", "=#REF!+#REF!"},
      {"3C 00 00 00 00 00 00 3D 00 00 00 00 00 00 00 00 00 00 10", "=#REF!,#REF!"},
      {"24 00 00 00 C0 24 01 00 01 C0 0F", "=A1 B2"},
      {"24 00 00 00 C0 24 01 00 01 C0 11", "=A1:B2"},
      {"1E 01 00 1E 02 00 0B 1E 03 00 0E", "=1=2<>3"},
      {"1E 01 00 1E 02 00 09 1E 03 00 0A 1E 04 00 0C 1E 05 00 0D", "=1<2<=3>=4>5"},
      {"1E 01 00 1E 02 00 04 1E 03 00 05 1E 04 00 06", "=1-2*3/4"},
      {"1E 01 00 19 04 02 00 08 00 0C 00 10 00 1E 02 00 19 08 03 00 1E 03 00 19 08 00 00 42 03 64 00",
       "=CHOOSE(1,2,3)"},
      {"19 01 00 00 41 3F 00", "=RAND()"},
      {"1A 41 0A 00 1B", "=NA()"},
      {"23 01 00 00 00", "=Total"},
      {"43 02 00 00 00 1E 01 00 03", "=Rate+1"},
  };
  for (const DecodeCase& c : cases) {
    std::string text;
    // MessageOf yields "(nothing raised)" when the call does not throw. The text is assigned
    // inside the call, so a throw leaves it empty and both checks report the stream.
    const std::string failure = MessageOf([&] { text = Decode(Hex(c.tokens), &book); });
    EXPECT_EQ(failure, "(nothing raised)") << c.tokens;
    EXPECT_EQ(text, c.text) << c.tokens;
  }
}

TEST(XlsFormulaText, UserDefinedAndAddInFunctions) {
  kit::TestBook book;
  // The first add-in gets index 0, the index the name operand in the streams below refers to.
  const int32_t addIn = book.AddAddIn("EDATE");
  ASSERT_EQ(addIn, 0);
  // The name operand first, then the real argument; 2 arguments with id 255.
  EXPECT_EQ(Decode(Hex("39 00 00 01 00 00 00 1E 05 00 42 02 FF 00"), &book), "=EDATE(5)");
  // With two real arguments the count is three, because the name operand is counted as an
  // argument; the name is printed as the function, not among the arguments.
  EXPECT_EQ(Decode(Hex("39 00 00 01 00 00 00 1E 05 00 1E 06 00 42 03 FF 00"), &book), "=EDATE(5,6)");
}

// The third argument of Decode is the extra data that follows the tokens; array constants take
// their values from it rather than from the tokens.
TEST(XlsFormulaText, ArrayConstants) {
  kit::TestBook book;
  const plat::TBytes numbers = Hex(
      "01 01 00"
      " 01 00 00 00 00 00 00 F0 3F 01 00 00 00 00 00 00 00 40"
      " 01 00 00 00 00 00 00 08 40 01 00 00 00 00 00 00 10 40");
  // The 2x2 constant shows the layout of the text: ',' between columns and ';' between rows.
  EXPECT_EQ(Decode(Hex("60 00 00 00 00 00 00 00"), &book, numbers), "={1,2;3,4}");
  const plat::TBytes mixed = Hex(
      "03 00 00"
      " 02 03 00 00 61 22 62"
      " 04 01 00 00 00 00 00 00 00"
      " 10 07 00 00 00 00 00 00 00"
      " 01 00 00 00 00 00 00 E0 BF");
  // A string value keeps its inner quote doubled, and a negative number keeps its sign.
  EXPECT_EQ(Decode(Hex("40 00 00 00 00 00 00 00"), &book, mixed), "={\"a\"\"b\",TRUE,#DIV/0!,-0.5}");
  // Two constants read their values in turn.
  const plat::TBytes two = Hex("00 00 00 01 00 00 00 00 00 00 F0 3F 00 00 00 04 00 00 00 00 00 00 00 00");
  // Each of the two constants consumes its own piece of the extra data, in token order.
  EXPECT_EQ(Decode(Hex("60 00 00 00 00 00 00 00 60 00 00 00 00 00 00 00 10"), &book, two), "={1},{FALSE}");
  // Two malformed extra-data buffers: each raises a fixed message instead of producing text.
  EXPECT_EQ(MessageOf([&] { Decode(Hex("60 00 00 00 00 00 00 00"), &book, Hex("00 00 00 03 00")); }),
            "Error reading formula, Token Id: 0x 3 is not supported");
  EXPECT_EQ(MessageOf([&] { Decode(Hex("60 00 00 00 00 00 00 00"), &book, Hex("01 00 00 01 00 00")); }),
            "Error reading Excel records. File invalid");
}

// ARRAY body: first and last row and column, options, chain, then the
// token length at 12 and the tokens at 14.
plat::TBytes ArrayBody(const plat::TBytes& tokens) {
  // Twelve header bytes, so that the length written by kit::WithLength lands at offset 12 and the
  // tokens at 14.
  plat::TBytes body = Hex("00 00 01 00 00 00 00 00 00 00 00 00");
  const plat::TBytes t = kit::WithLength(tokens);
  body.insert(body.end(), t.begin(), t.end());
  return body;
}

TEST(XlsFormulaText, ArrayAndTableFormulas) {
  kit::TestBook book;
  // Arrays and Tables are keyed by a cell pair named in the formula's token; a formula found this
  // way is printed inside braces.
  book.Arrays[{0, 0}] = ArrayBody(Hex("24 00 00 01 C0 24 00 00 02 C0 05"));
  EXPECT_EQ(Decode(Hex("01 00 00 00 00"), &book), "{=B1*C1}");
  // A one-input table and a two-input one.
  book.Tables[{4, 1}] = Hex("04 00 06 00 01 02 00 00 00 00 01 00 FF FF FF FF");
  EXPECT_EQ(Decode(Hex("02 04 00 01 00"), &book), "{=TABLE($B$1,)}");
  book.Tables[{4, 2}] = Hex("04 00 06 00 02 03 08 00 00 00 01 00 01 00 00 00");
  EXPECT_EQ(Decode(Hex("02 04 00 02 00"), &book), "{=TABLE($B$1,$A$2)}");
  // A token naming a cell with no stored array raises "Can't find Shared Formula".
  EXPECT_EQ(MessageOf([&] { Decode(Hex("01 05 00 00 00"), &book); }), "Can't find Shared Formula");
  // An array formula that points at an array formula again is refused, not followed.
  book.Arrays[{1, 0}] = ArrayBody(Hex("01 01 00 00 00"));
  EXPECT_EQ(MessageOf([&] { Decode(Hex("01 01 00 00 00"), &book); }),
            "Error reading formula, Token Id: 0x 1 is not supported");
}

TEST(XlsFormulaText, MemoryTokensPassedOver) {
  kit::TestBook book;
  // PtgMemArea with its list of one area in the extra data, around A1:B2.
  const plat::TBytes extra = Hex("01 00 00 00 01 00 00 00 01 00");
  EXPECT_EQ(Decode(Hex("26 00 00 00 00 09 00 25 00 00 01 00 00 C0 01 C0"), &book, extra), "=A1:B2");
  // Each memory token is stepped over using the length it carries, so only the tokens inside it
  // decide the text.
  EXPECT_EQ(Decode(Hex("27 00 00 00 00 05 00 2A 00 00 00 00"), &book), "=#REF!");
  EXPECT_EQ(Decode(Hex("48 00 00 00 00 05 00 24 00 00 00 C0"), &book), "=A1");
  EXPECT_EQ(Decode(Hex("29 05 00 24 00 00 00 C0"), &book), "=A1");
  EXPECT_EQ(Decode(Hex("2E 05 00 24 00 00 00 C0"), &book), "=A1");
  EXPECT_EQ(Decode(Hex("6F 05 00 24 00 00 00 C0"), &book), "=A1");
}

// The cases cover unsupported token ids, operators with too few operands, an empty stream,
// function ids past the table, and operands cut short by the end of the buffer.
TEST(XlsFormulaText, Failures) {
  kit::TestBook book;
  const std::pair<const char*, const char*> cases[] = {
      {"00", "Error reading formula, Token Id: 0x 0 is not supported"},
      {"18 00", "Error reading formula, Token Id: 0x18 is not supported"},
      {"30 00", "Error reading formula, Token Id: 0x30 is not supported"},
      {"78", "Error reading formula, Token Id: 0x78 is not supported"},
      {"03", "String Stack is empty"},
      {"1E 01 00 03", "String Stack is empty"},
      {"", "String Stack is empty"},
      {"21 70 01", "The index \"368\" of the property \"Function name\" is not in the range 0-367"},
      {"1E 01 00 42 01 70 01", "The index \"368\" of the property \"Function name\" is not in the range 0-367"},
      {"24 00 00", "Error reading Excel records. File invalid"},
      {"1F 00 00", "Error reading Excel records. File invalid"},
      {"17 05 00 41 42", "Error reading Excel records. File invalid"},
      {"19 04 02 00 00 00", "Error reading Excel records. File invalid"},
  };
  // Each case must raise its message; a stream that decodes would report "(nothing raised)" and
  // fail.
  for (const auto& [tokens, message] : cases)
    EXPECT_EQ(MessageOf([&] { Decode(Hex(tokens), &book); }), message) << tokens;
  // A token that needs the book's references raises when no book is given.
  EXPECT_EQ(MessageOf([] { Decode(Hex("39 00 00 01 00 00 00"), nullptr); }),
            "References must not be nil (XlsFormulaParser)");
  // The length may not reach past the buffer.
  EXPECT_EQ(MessageOf([] { RPNToString(Hex("05 00 1E 01 00"), 2, nullptr); }),
            "Error reading Excel records. File invalid");
}

// The formula stack raises on Peek when empty. Pushing an operand clears all three pending space
// strings, so a space attribute applies only to the next operand pushed.
TEST(XlsFormulaText, Stacks) {
  TFormulaStack s;
  EXPECT_EQ(MessageOf([&] { s.Peek(); }), "String Stack is empty");
  s.FmSpaces = u" ";
  s.FmPreSpaces = u"  ";
  s.FmPostSpaces = u"\r";
  s.Push(u"a");
  EXPECT_TRUE(s.FmSpaces.empty() && s.FmPreSpaces.empty() && s.FmPostSpaces.empty());
  // Twenty-five more pushes give 26 items: AtLeast(26) holds, AtLeast(27) does not, and Pop
  // returns the last pushed, "24".
  for (int i = 0; i < 25; ++i) s.Push(plat::IntToStr(i));
  EXPECT_TRUE(s.AtLeast(26));
  EXPECT_FALSE(s.AtLeast(27));
  EXPECT_EQ(s.Pop(), u"24");
  // The white-space stack has its own empty-stack message.
  TWhiteSpaceStack w;
  EXPECT_EQ(MessageOf([&] { w.Pop(); }), "WhiteSpace Stack is empty");
}

}  // namespace
}  // namespace legacyxls
