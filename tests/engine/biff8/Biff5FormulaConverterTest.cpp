/*
 * Tests the conversion of BIFF2 to BIFF5 formula tokens into BIFF8 token bytes with
 * TBiff5FormulaConverter, and the reverse conversion to the Pxl form. Each legacy case goes
 * through Convert, which runs ConvertLegacy and then Finish to lay the result out as a loader
 * stores it. TBook then decodes those bytes to formula text with the BIFF8 reader, after the
 * extern list filled during conversion has been registered with the workbook. Failures are checked
 * by message id through XlsMessage, or as plat::Exception for truncated input.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/biff8/Biff5FormulaConverter.h"
#include "engine/biff8/ExternSheetList.h"
#include "engine/biff8/NameTestBook.h"
#include "engine/biff8/References.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/Biff8FormulaReader.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/ParsedTokenList.h"

using namespace dzv;
using namespace dzv::biff8test;

namespace {

plat::TBytes Hex(const std::string& hex) {
  // Reads one byte per pair of hex digits and ignores a trailing odd digit, so "abc" gives {0xab}.
  plat::TBytes bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Writes two lower-case digits per byte, for example 0xC0 as "c0", so every expected string in
// these tests is lower-case.
std::string ToHex(const plat::TBytes& bytes) {
  static const char* const kDigits = "0123456789abcdef";
  std::string r;
  for (uint8_t b : bytes) {
    r += kDigits[b >> 4];
    r += kDigits[b & 15];
  }
  return r;
}

// The converted bytes, with the token length, as a loader stores them.
struct TConverted {
  plat::TBytes Bytes;
  // Counts token bytes only. Array-constant data follows the tokens in Bytes and is not included
  // in this count.
  int32_t Length = 0;
};

// The buffer is sized to exactly TotalSize because WriteTo raises message 0 when it would not fill
// its target, as WriteToMustFillTheTarget shows.
TConverted Finish(const TBiff5FormulaConverter& c) {
  TConverted r;
  r.Bytes.resize(static_cast<size_t>(c.TotalSize()));
  c.WriteTo(r.Bytes, 0);
  // For the array-constant case, the 8 token bytes give Length 8, and the converted array values
  // after them are the extra data.
  r.Length = c.TotalSize() - c.ExtraDataSize();
  return r;
}

// The defaults describe a BIFF5 cell formula in code page 1252 with no BIFF3 sheet-prefix list.
struct TLegacy {
  int32_t Version = 5;
  bool IsName = false;
  uint32_t CodePage = 1252;
  const TExternSheetInFileList* InFile = nullptr;
};

TConverted Convert(const std::string& tokens, const std::string& extra, TExternSheetList& list,
                   const TLegacy& how = {}) {
  // The tokens therefore start at offset 2. The last argument, 2 plus the token byte count, marks
  // where the array data begins: "24028003" gives 6.
  const plat::TBytes source = Hex("abcd" + tokens + extra);  // two header bytes before the tokens
  TBiff5FormulaConverter c;
  c.ConvertLegacy(source, 2, how.IsName, how.Version, TDzvEncoding(how.CodePage, false), 1, how.InFile, &list,
                  static_cast<int32_t>(2 + tokens.size() / 2));
  return Finish(c);
}

// Returns the MessageId of the library exception, or -1 when f returns normally. Any other
// exception type passes through to the caller.
int32_t XlsMessage(const std::function<void()>& f, std::string* text = nullptr) {
  try {
    f();
  } catch (const EDudoZovDirIvevideException& e) {
    if (text) *text = plat::ToUtf8(e.Message());
    return e.MessageId;
  }
  return -1;
}

// A workbook of four sheets whose references receive the extern list.
struct TBook {
  // Four sheets let a 3-D reference to zero-based sheets 2 to 3 decode as Sheet3:Sheet4.
  TNameTestBook book{{u"Sheet1", u"Sheet2", u"Sheet3", u"Sheet4"}};
  TFunctionCache cache;
  std::string Text(const TConverted& f, TExternSheetList& list) {
    // Gives the list the sheet count and the book's references before the reader runs, so the
    // extern indexes written by the conversion can be resolved.
    list.RegisterAll(book.GetSheetCount(), book.Refs, true);
    TFormulaConvertBiff8ToInternal reader;
    reader.Cache = &cache;
    auto tokens = reader.Convert(&book.NameList, 0, 0, f.Bytes, 0, f.Length);
    return Utf8(book.Text(*tokens));
  }
};

}  // namespace

// Each row: legacy tokens and array data, version, the BIFF8 bytes expected
// and the text the formula reader makes of them.
TEST(Biff5FormulaConverter, TokenTableDecodesAsFormulas) {
  struct Case {
    const char* Name;
    int32_t Version;
    std::string Tokens, Extra, Biff8, Text;
  };
  // The first case traces as follows. The BIFF5 area has a first row word of 0xC000 (row 0 with
  // both relative flags) and a last row word of 0xFFFF (row 16383 with flags). In BIFF8 these
  // become rows 0 and 0xFFFF, with each flag pair moved into a column word of 0xC000.
  const Case cases[] = {
      {"whole column from the last 14-bit row", 5, "2500c0ffff0000", "", "250000ffff00c000c0", "A:A"},
      {"absolute whole column", 5, "250000ff3f0101", "", "250000ffff01000100", "$B:$B"},
      {"IF loses its jumps", 5,
       "4400c000" "1e0000" "0d" "19020800" "1e0100" "19080300" "1e0200" "19080300" "42030100", "",
       "44000000c0" "1e0000" "0d" "1e0100" "1e0200" "42030100", "IF(A1>0,1,2)"},
      {"row relative, column absolute", 5, "24028003", "", "2402000380", "$D3"},
      {"string", 5, "17026162", "", "1702006162", "\"ab\""},
      {"array constant", 5, "6000000000000000", "02" "0100" "01000000000000f03f" "02026162",
       "6000000000000000" "01" "0000" "01000000000000f03f" "02020000" "6162", "{1,\"ab\"}"},
      {"BIFF2 SUM with a 1-byte function index", 2, "2500c001c00001" "420104", "",
       "250000010000c001c0" "42010400", "SUM(A1:B2)"},
      {"BIFF3 function with a 1-byte index", 3, "4400c000" "410f", "", "44000000c0" "410f00", "SIN(A1)"},
      {"BIFF4 attribute copied", 4, "2500c001c00001" "19100000", "", "250000010000c001c0" "19100000",
       "SUM(A1:B2)"},
      {"BIFF2 space attribute dropped", 2, "1e0100" "194001" "1e0200" "03", "", "1e0100" "1e0200" "03", "1+2"},
      {"memory area token dropped", 5, "26000000000700" "25000001000001", "", "250000010000000100", "$A$1:$B$2"},
  };
  // In "$D3", the legacy row word 0x8002 holds the relative-row flag. BIFF8 writes row 0x0002 and
  // column word 0x8003 instead.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TExternSheetList list;
    TLegacy how;
    how.Version = c.Version;
    const TConverted f = Convert(c.Tokens, c.Extra, list, how);
    EXPECT_EQ(ToHex(f.Bytes), c.Biff8);
    TBook book;
    EXPECT_EQ(book.Text(f, list), c.Text);
  }
}

// Shared formulas hold relative rows as signed 14-bit offsets; BIFF8 keeps
// them as signed 16-bit offsets.
TEST(Biff5FormulaConverter, SharedFormulaRowOffsetsKeepTheirSign) {
  // For "one row up", the row word 0xBFFF carries the relative flag and the 14-bit value 0x3FFF,
  // which is -1. This becomes row 0xFFFF with column word 0x8000.
  const std::pair<std::string, std::string> cases[] = {
      {"2cffbf00", "2cffff0080"},              // one row up
      {"2c02c001", "2c020001c0"},              // two rows down, one column right
      {"2dfebfffbf0000", "2dfeffffff00800080"},  // two rows up to one row up
      {"2cff3f00", "2cff3f0000"},              // absolute row 16383 stays
  };
  for (const auto& [tokens, biff8] : cases) {
    SCOPED_TRACE(tokens);
    TExternSheetList list;
    EXPECT_EQ(ToHex(Convert(tokens, "", list).Bytes), biff8);
  }
}

TEST(Biff5FormulaConverter, ThreeDReferencesGoThroughTheExternList) {
  TExternSheetList list;
  // Sheets 2-3 of this workbook (extern index -1), then A1 of another workbook.
  const std::string local = "3a" "ffff" "0000000000000000" "0200" "0300" "00c000";
  const TConverted f = Convert(local, "", list);
  EXPECT_EQ(ToHex(f.Bytes), "3a" "0000" "0000" "00c0");
  ASSERT_EQ(list.Count(), 1);
  const auto& entry = dynamic_cast<const TExternSheetLocalEntry&>(list.Items(0));
  EXPECT_EQ(entry.FirstSheet, 2);
  EXPECT_EQ(entry.LastSheet, 3);
  TBook book;
  EXPECT_EQ(book.Text(f, list), "Sheet3:Sheet4!A1");

  TExternSheetList other;
  // A non-negative extern index becomes the error form of the 3-D token (0x5A to 0x5C, 0x3B to
  // 0x3D) with index 0, and the list stays empty.
  const std::string external = "5a" "0000" "0000000000000000" "0000" "0000" "00c000";
  EXPECT_EQ(ToHex(Convert(external, "", other).Bytes), "5c" "0000" "0000" "00c0");
  const std::string externalArea = "3b" "0100" "0000000000000000" "0000" "0000" "00000100" "0001";
  EXPECT_EQ(ToHex(Convert(externalArea, "", other).Bytes), "3d" "0000" "0000" "0100" "0000" "0100");
  EXPECT_EQ(other.Count(), 0);
}

TEST(Biff5FormulaConverter, NamesAndSheetPrefixes) {
  TExternSheetList list;
  // A reference in a defined name becomes 3-D to the local entry (0, 0).
  TLegacy name;
  name.IsName = true;
  // Inside a name, the plain reference 0x24 becomes 0x3A pointing at the list's first entry. An
  // area error 0x2B becomes 0x3D with index 0xFFFF, but only inside a name.
  EXPECT_EQ(ToHex(Convert("24000000", "", list, name).Bytes), "3a" "0000" "0000" "0000");
  EXPECT_EQ(ToHex(Convert("2b000000000000", "", list, name).Bytes), "3d" "ffff" "0000000000000000");
  EXPECT_EQ(ToHex(Convert("2b000000000000", "", list).Bytes), "2b" "0000000000000000");
  // A BIFF5 name token keeps its index and loses its unused bytes.
  EXPECT_EQ(ToHex(Convert("230300" "000000000000000000000000", "", list).Bytes), "23" "0300" "0000");
  EXPECT_EQ(ToHex(Convert("39" "00000000000000000000" "0200" "000000000000000000000000", "", list).Bytes),
            "39" "0000" "0200" "0000");

  // BIFF3 sheet prefixes: entry 1 another file, entry 2 the file itself, entry 3 an add-in.
  TExternSheetInFileList inFile;
  inFile.Add(std::make_unique<TExternSheetInFileEntry>(u"\x01prices.xls"));
  inFile.Add(std::make_unique<TExternSheetInFileEntry>(plat::UString(1, u'\x02')));
  inFile.Add(std::make_unique<TExternSheetInFileEntry>(u"\x01:addin"));
  TLegacy biff3;
  biff3.Version = 3;
  biff3.InFile = &inFile;
  // The prefix token 0x1A carries the one-based entry number in its eighth byte. The token 0x1B
  // ends the prefixed part.
  auto prefix = [](int index) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "1a000000000000%02x000000", index);
    return std::string(buf);
  };
  const std::string end = "1b00000000";
  TExternSheetList prefixed;
  EXPECT_EQ(ToHex(Convert(prefix(1) + "2400c000" + end, "", prefixed, biff3).Bytes), "3a" "0000" "0000" "00c0");
  // The second reference, after the end token, stays a plain 0x24, so the prefix applies only up
  // to 0x1B.
  EXPECT_EQ(ToHex(Convert(prefix(2) + "2400c000" + end + "2400c000", "", prefixed, biff3).Bytes),
            "3a" "0100" "0000" "00c0" "24" "0000" "00c0");
  ASSERT_EQ(prefixed.Count(), 2);
  const auto& ext = dynamic_cast<const TExternSheetExternEntry&>(prefixed.Items(0));
  EXPECT_EQ(Utf8(ext.FileName), "prices.xls");
  EXPECT_EQ(Utf8(ext.FirstSheet), "prices");
  EXPECT_NE(dynamic_cast<const TExternSheetLocalEntry*>(&prefixed.Items(1)), nullptr);
  // Names under a prefix: the file itself gives a NameX, an add-in or another file #REF!.
  EXPECT_EQ(ToHex(Convert(prefix(2) + "2305000000000000000000", "", prefixed, biff3).Bytes),
            "39" "0100" "0500" "0000");
  // The value class is kept: token 0x43 becomes 0x4A.
  EXPECT_EQ(ToHex(Convert(prefix(3) + "4305000000000000000000", "", prefixed, biff3).Bytes), "4a" "00000000");
  EXPECT_EQ(ToHex(Convert(prefix(1) + "2305000000000000000000", "", prefixed, biff3).Bytes), "2a" "00000000");
}

TEST(Biff5FormulaConverter, StringsAndArraysUseTheCodePage) {
  TExternSheetList list;
  TLegacy cyrillic;
  cyrillic.CodePage = 1251;
  // Both code-page bytes are decoded to UTF-16, giving option byte 1 followed by the units 0x0410
  // and 0x0411.
  EXPECT_EQ(ToHex(Convert("1702c0c1", "", list, cyrillic).Bytes), "170201" "1004" "1104");
  // The legacy array header, with 1 column and 1 row, is written as counts minus one. The 1-byte
  // string length becomes 2 bytes plus an option byte.
  EXPECT_EQ(ToHex(Convert("60" "00000000000000", "01" "0100" "0201e0", list, cyrillic).Bytes),
            "60" "00000000000000" "00" "0000" "02" "0100" "01" "3004");
  // A column count of 0 stands for 256 columns.
  std::string values;
  for (int i = 0; i < 256; ++i) values += "04" "0100000000000000";
  const TConverted wide = Convert("60" "00000000000000", "00" "0100" + values, list);
  // Byte 8 follows the 8 token bytes and holds the column count minus one, so 256 columns gives
  // 0xFF.
  EXPECT_EQ(wide.Bytes[8], 0xFF);
}

TEST(Biff5FormulaConverter, UnconvertibleInputRaisesMessage10) {
  TExternSheetList list;
  struct Case {
    const char* Tokens;
    const char* Extra;
    const char* Text;
  };
  // The last case has a valid array header, but the value type byte 03 cannot be converted.
  const Case cases[] = {
      {"00", "", "Error reading formula, Token Id: 0x00 is not supported"},
      {"1e0100" "37", "", "Error reading formula, Token Id: 0x37 is not supported"},
      {"1e0100" "ff", "", "Error reading formula, Token Id: 0xFF is not supported"},
      {"60" "00000000000000", "01" "0100" "03", "Error reading formula, Token Id: 0x03 is not supported"},
  };
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(XlsMessage([&] { Convert(c.Tokens, c.Extra, list); }, &text), 10) << c.Tokens;
    EXPECT_EQ(text, c.Text);
  }
  // The 3-D forms of the BIFF5 files do not exist in older ones.
  TLegacy biff4;
  biff4.Version = 4;
  EXPECT_EQ(XlsMessage([&] { Convert("3a" "ffff" "0000000000000000" "0000" "0000" "000000", "", list, biff4); }),
            10);
  // A version outside 2..5 where a size depends on it is an internal error.
  TLegacy bad;
  bad.Version = 7;
  // The attribute token 0x19 is where the version check fails here.
  EXPECT_EQ(XlsMessage([&] { Convert("1e0100" "19010000", "", list, bad); }), 0);
  // Truncated tokens and array data raise, never read past the end.
  for (const char* cut : {"1f0000", "2500", "17056162", "190400ff", "3a00"})
    EXPECT_THROW(Convert(cut, "", list), plat::Exception) << cut;
  EXPECT_THROW(Convert("60" "00000000000000", "02" "0100" "01", list), plat::Exception);
  EXPECT_THROW(Convert("60" "00000000000000", "", list), plat::Exception);
}

TEST(Biff5FormulaConverter, WriteToMustFillTheTarget) {
  TExternSheetList list;
  const plat::TBytes source = Hex("1e0100");
  TBiff5FormulaConverter c;
  c.ConvertLegacy(source, 0, false, 5, TDzvEncoding(1252, false), 1, nullptr, &list, 3);
  // The four leading bytes must stay 0xEE, which shows WriteTo writes only from the given offset.
  plat::TBytes header(4 + c.TotalSize(), 0xEE);
  c.WriteTo(header, 4);
  EXPECT_EQ(ToHex(header), "eeeeeeee1e0100");
  plat::TBytes tooBig(8, 0);
  // Three token bytes at offset 4 fill only 7 of the 8 bytes, so message 0 is raised.
  EXPECT_EQ(XlsMessage([&] { c.WriteTo(tooBig, 4); }), 0);
}

namespace {

// On failure the error's Value is the id of the token that could not be converted. On success
// failed is set to -1 and the converted bytes are returned as hex.
std::string Pxl(TNameTestBook& book, const std::string& biff8, int32_t* failed = nullptr) {
  const plat::TBytes source = Hex(biff8);
  TBiff5FormulaConverter c;
  auto error = c.ConvertToPxl(source, 0, book.Refs, book);
  if (failed) *failed = error ? error->Value : -1;
  if (error) return "fails";
  return ToHex(Finish(c).Bytes);
}

}  // namespace

TEST(Biff5FormulaConverter, ToHandheldForm) {
  TNameTestBook book{{u"Sheet1", u"Sheet2", u"Sheet3"}};
  const int32_t local = book.Xti(1, 2);
  const int32_t external = book.Refs.GetExternalExternSheet(u"other.xls", u"S1", u"S1");
  char local3d[64], external3d[64];
  // Here the 3-D reference's column word 0x8002 holds the relative-row flag. In the Pxl form it
  // returns to the row word as 0x8003, with extern index 0xFFFF and the sheet pair taken from the
  // list entry.
  std::snprintf(local3d, sizeof local3d, "3a%02x00" "0300" "0280", local);
  std::snprintf(external3d, sizeof external3d, "3a%02x00" "0300" "0280", external);
  struct Case {
    std::string Biff8, Pxl;
    int32_t Failed;
  };
  // The name tokens are padded back to their legacy sizes with zero bytes. An area whose last row
  // is 0xFFFF, and a row of 0x4000, do not fit 14 bits and fail.
  const Case cases[] = {
      {"44000000c0" "1e0000" "0d" "19020800" "1e0100" "19080300" "1e0200" "19080300" "42030100",
       "4400c000" "1e0000" "0d" "1e0100" "1e0200" "42030100", -1},
      {"250000010000c001c0", "2500c001c00001", -1},
      {"23" "0500" "0000", "23" "0500" + std::string(24, '0'), -1},
      {"39" "0100" "0500" "0000", "39" "ffff" + std::string(16, '0') + "0500" + std::string(24, '0'), -1},
      {local3d, "3a" "ffff" + std::string(16, '0') + "0100" "0200" "038002", -1},
      {"2a" "00000000", "2a" "000000", -1},
      {"17" "0200" "6162", "17" "0200" "6162", -1},
      {"24" "0040" "0000", "fails", 0x24},       // row 16385
      {"25" "0000" "ffff" "0000" "0000", "fails", 0x25},
      {"60" "00000000000000", "fails", 0x60},
      {external3d, "fails", 0x3A},
      {"01" "00000000", "fails", 0x01},
      {"1f0000", "fails", 0x1F},
  };
  for (const Case& c : cases) {
    int32_t failed = 0;
    EXPECT_EQ(Pxl(book, c.Biff8, &failed), c.Pxl) << c.Biff8;
    EXPECT_EQ(failed, c.Failed) << c.Biff8;
  }
}
