#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "engine/core/DataStream.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/XlsMessages.h"
#include "engine/core/XlsTraces.h"
#include "engine/formulas/Biff8FormulaReader.h"
#include "engine/formulas/Biff8FormulaWriter.h"
#include "engine/formulas/DataTableTokens.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/FunctionToken.h"
#include "engine/formulas/TestRecordModel.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/TokenLists.h"
#include "engine/formulas/TokenManipulator.h"
#include "engine/formulas/TokensToText.h"

using namespace dzv;
using namespace dzvtest;

namespace {

plat::TBytes Hex(const std::string& hex) {
  plat::TBytes bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string ToHex(const plat::TBytes& bytes) {
  static const char* const kDigits = "0123456789abcdef";
  std::string r;
  for (uint8_t b : bytes) {
    r += kDigits[b >> 4];
    r += kDigits[b & 15];
  }
  return r;
}

struct Biff8Env {
  TRecordTestWorkbook book;
  TTestRecordModel model{book};
  bool UsesSubtotal = false, UsesAggregate = false;
  int32_t LastLength = 0;  // of the expression last written

  std::unique_ptr<TParsedTokenList> Read(const plat::TBytes& bytes, int32_t length = -1,
                                         std::function<void(TFormulaConvertBiff8ToInternal&)> setup = {}) {
    TFormulaConvertBiff8ToInternal reader;
    reader.Cache = &book.Cache;
    if (setup) setup(reader);
    auto tokens = reader.Convert(&model, 4, 2, bytes, 0, length < 0 ? static_cast<int32_t>(bytes.size()) : length);
    UsesSubtotal = reader.UsesSubtotal;
    UsesAggregate = reader.UsesAggregate;
    return tokens;
  }
  std::string Write(const TParsedTokenList& tokens, int32_t kind = 0) {
    plat::TBytes bytes;
    int32_t length = 0;
    EncodeTokensToBiff8(&model, tokens, kind, bytes, length);
    LastLength = length;
    return ToHex(bytes);
  }
  std::string Text(const TParsedTokenList& tokens) { return plat::ToUtf8(GetFormulaText(tokens, 0, 0, 0, &model)); }
  std::unique_ptr<TParsedTokenList> Parse(const plat::UString& text) {
    TFormulaConvertTextToInternal parser(&book, text, 1);
    parser.Parse();
    return parser.TakeParsedTokens();
  }
};

template <typename E>
int32_t Raised(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    if constexpr (std::is_same_v<E, EDudoZovDirIvevideException>) return e.MessageId;
    else return e.ErrorCode;
  }
  return -1;
}
int32_t XlsError(const std::function<void()>& f) { return Raised<EDudoZovDirIvevideException>(f); }
int32_t CoreError(const std::function<void()>& f) { return Raised<EDudoZovCoreException>(f); }

struct XlwtFormula {
  std::string Text;
  std::string Bytes;
};

std::vector<XlwtFormula> XlwtFormulas() {
  std::ifstream in(std::string(DVX_TEST_DATA_DIR) + "/formulas/xlwt_formulas.txt");
  std::vector<XlwtFormula> r;
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) r.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return r;
}

// The tokens as the calculation sees them: class bits, jumps and the SUM
// attribute (a call of SUM with one argument) left out.
std::string Plain(const TParsedTokenList& tokens) {
  std::string r;
  for (int32_t i = 0; i < tokens.Count(); ++i) {
    const TBaseParsedToken* t = tokens.GetToken(i);
    std::string w;
    if (dynamic_cast<const TAttrGotoToken*>(t) || dynamic_cast<const TAttrOptChooseToken*>(t)) continue;
    if (dynamic_cast<const TAttrSumToken*>(t)) {
      w = "f4/1";
    } else if (const TBaseFunctionToken* f = AsFunctionToken(t)) {
      w = "f" + std::to_string(f->GetFunctionData()->Id) + "/" + std::to_string(f->ArgCount);
    } else if (auto* d = dynamic_cast<const TDataToken*>(t)) {
      w = plat::ToUtf8(d->Value.ToString());
    } else if (auto* ref = dynamic_cast<const TRefToken*>(t)) {
      w = "r" + std::to_string(ref->Row) + "," + std::to_string(ref->Col) + (ref->RowAbsolute ? "$" : "") +
          (ref->ColAbsolute ? "$" : "");
    } else if (auto* a = dynamic_cast<const TAreaToken*>(t)) {
      w = "a" + std::to_string(a->FirstRow) + "," + std::to_string(a->FirstCol) + ":" + std::to_string(a->LastRow) +
          "," + std::to_string(a->LastCol);
    } else {
      w = "#" + std::to_string(t->GetBaseId());
    }
    r += (r.empty() ? "" : " ") + w;
  }
  return r;
}

std::vector<std::string> Decompile(const std::vector<std::string>& hexLines) {
  char path[] = "/tmp/dvx-formula-bytes-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  {
    std::ofstream out(path);
    for (const std::string& line : hexLines) out << line << "\n";
  }
  const std::string command =
      DVX_TEST_PYTHON " " + std::string(DVX_TEST_DATA_DIR) + "/formulas/xlwt_formulas.py decompile " + path;
  std::vector<std::string> lines;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe)) {
      std::string line(buffer);
      while (!line.empty() && line.back() == '\n') line.pop_back();
      lines.push_back(line);
    }
    pclose(pipe);
  }
  close(fd);
  std::remove(path);
  return lines;
}

// Formulas of an independent writer (xlwt): read, re-encoded, compared with
// our own encoding of the text, and our bytes decompiled by xlrd.
TEST(Biff8Formula, AgreesWithXlwtAndXlrd) {
  const auto formulas = XlwtFormulas();
  ASSERT_GE(formulas.size(), 50u);
  std::vector<std::string> theirs, ours;
  for (const XlwtFormula& f : formulas) {
    SCOPED_TRACE(f.Text);
    Biff8Env e;
    auto read = e.Read(Hex(f.Bytes));
    // Numbers from 0.001 down take the exponent form; the last BIFF8 row
    // and column stand for the last ones of the sheet.
    const std::map<std::string, std::string> texts = {{"0.001", "1E-03"}, {"IV65536", "XFD1048576"}};
    EXPECT_EQ(e.Text(*read), "=" + (texts.count(f.Text) ? texts.at(f.Text) : f.Text));
    EXPECT_EQ(e.Write(*read), f.Bytes);
    auto parsed = e.Parse(plat::FromUtf8("=" + f.Text));
    const std::string own = e.Write(*parsed);
    // Class bits differ where the two decide operand classes differently;
    // xlwt adds the jumps of IF and CHOOSE and stores SUM of one argument
    // in IF as an attribute. The calculation sees the same tokens.
    EXPECT_EQ(Plain(*e.Read(Hex(own))), Plain(*read));
    theirs.push_back(f.Bytes);
    ours.push_back(own);
  }
  const auto a = Decompile(theirs), b = Decompile(ours);
  ASSERT_EQ(a.size(), formulas.size());
  ASSERT_EQ(b.size(), formulas.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(b[i], a[i]) << formulas[i].Text;
    EXPECT_EQ(b[i].find("failed"), std::string::npos);
  }
}

TEST(Biff8Formula, JumpsAndAttributes) {
  Biff8Env e;
  // tAttrIf with offset 0 points at the token right after it.
  auto ifZero = e.Read(Hex("1d01" "19020000" "1e0100" "1e0200"));
  ASSERT_EQ(ifZero->Count(), 4);
  EXPECT_EQ(static_cast<const TAttrOptIfToken*>(ifZero->GetToken(1))->JumpTo, 2);
  EXPECT_EQ(e.Write(*ifZero), "1d01190200001e01001e0200");
  // tAttrGoto with offset 0 points one byte past its end.
  auto gotoZero = e.Read(Hex("1e0100" "19080000" "15" "1e0200"));
  EXPECT_EQ(static_cast<const TAttrGotoToken*>(gotoZero->GetToken(1))->JumpTo, 3);
  EXPECT_EQ(e.Write(*gotoZero), "1e0100190800001" "51e0200");
  // tAttrChoose with n = 2: three targets, 10 bytes.
  const std::string choose = "1e0100" "19040200" "0600" "0d00" "1400" "1e0200" "19080a00" "1e0300" "19080300" "42036400";
  auto chosen = e.Read(Hex(choose));
  ASSERT_EQ(chosen->Count(), 7);
  EXPECT_EQ(static_cast<const TAttrOptChooseToken*>(chosen->GetToken(1))->Jumps, (std::vector<int32_t>{2, 4, 6}));
  EXPECT_EQ(e.Write(*chosen), choose);
  EXPECT_EQ(e.Text(*chosen), "=CHOOSE(1,2,3)");
  // Attribute byte 0 reads as a goto; 0x20 is skipped.
  auto zero = e.Read(Hex("1e0100" "19000000" "15"));
  EXPECT_NE(dynamic_cast<const TAttrGotoToken*>(zero->GetToken(1)), nullptr);
  EXPECT_EQ(e.Read(Hex("1e0100" "19200000"))->Count(), 1);
  // Space, volatile and SUM attributes.
  auto spaced = e.Read(Hex("19400102" "1e0100" "19010000" "191000" "00"));
  EXPECT_EQ(e.Text(*spaced), "=SUM(\n\n1)");
  EXPECT_EQ(e.Write(*spaced), "194001021e0100190100001910000" "0");
  // A jump into the middle of a token.
  EXPECT_EQ(XlsError([&] { e.Read(Hex("1e0100" "19080100" "1e0200")); }), 4);
}

TEST(Biff8Formula, FunctionsUnknownAndFuture) {
  Biff8Env e;
  // FuncVar 2000 reads as Unknown2000 and writes back.
  auto unknown = e.Read(Hex("1e0100" "2201d007"));
  EXPECT_EQ(e.Text(*unknown), "=Unknown2000(1)");
  EXPECT_EQ(e.Write(*unknown), "1e01002201d007");
  // IFERROR through its "_xlfn." name: the built-in with one argument fewer.
  e.book.Names.push_back({u"_xlfn.IFERROR", 0, nullptr, true});
  const std::string iferror = "2301000000" "1e0100" "1e0200" "2203ff00";
  auto future = e.Read(Hex(iferror));
  ASSERT_EQ(future->Count(), 3);
  EXPECT_EQ(e.Text(*future), "=IFERROR(1,2)");
  EXPECT_EQ(e.Write(*future), iferror);
  // Without a name list the name index is 0; a list without the name raises core error 52.
  plat::TBytes bytes;
  int32_t length = 0;
  EncodeTokensToBiff8(nullptr, *future, 0, bytes, length);
  EXPECT_EQ(ToHex(bytes), "2300000000" "1e0100" "1e0200" "2203ff00");
  Biff8Env other;
  EXPECT_EQ(CoreError([&] { other.Write(*future); }), 52);
  // The name goes before the first argument, after IF's jump into it.
  auto nested = e.Parse(u"=IF(A1,IFERROR(1/0,2),3)");
  auto back = e.Read(Hex(e.Write(*nested)));
  EXPECT_EQ(e.Text(*back), "=IF(A1,IFERROR(1/0,2),3)");
  // SUBTOTAL and AGGREGATE are noticed.
  e.Read(Hex("1e0900" "1e0100" "22025801"));
  EXPECT_TRUE(e.UsesSubtotal);
  e.book.Names.push_back({u"_xlfn.AGGREGATE", 0, nullptr, true});
  e.Read(Hex("2302000000" "1e0900" "1e0100" "1e0100" "2204ff00"));
  EXPECT_TRUE(e.UsesAggregate);
  // A user-defined call of a name that is no "_xlfn." name stays one.
  e.book.Names.push_back({u"MyMacro", 0, nullptr, true});
  auto udf = e.Read(Hex("2303000000" "1e0100" "2202ff00"));
  EXPECT_EQ(udf->Count(), 3);
  EXPECT_EQ(e.Text(*udf), "=MyMacro(1)");
}

TEST(Biff8Formula, ValuesReferencesAndKinds) {
  Biff8Env e;
  // Boolean byte 2 reads FALSE.
  EXPECT_EQ(e.Text(*e.Read(Hex("1d02"))), "=FALSE");
  // A 2-D reference in a name is written as #N/A; a chart keeps only 3-D references.
  auto ref = e.Parse(u"=A1+Sheet2!B2");
  EXPECT_EQ(e.Write(*ref, FormulaKindName).substr(0, 4), "1c2a");
  EXPECT_EQ(e.Write(*ref, FormulaKindChart).substr(0, 4), "1c2a");
  EXPECT_EQ(e.Write(*ref, FormulaKindChart).substr(4, 2), "5a");
  // An error reference at row 1048575 is written with row 0xFFFF.
  TParsedTokenList refErr(Tokens(MakeToken<TRefToken>(0x2A, 1048575, 16383, false, false)));
  EXPECT_EQ(e.Write(refErr), "2affffffc0");
  TParsedTokenList tooFar(Tokens(MakeToken<TRefToken>(0x24, 70000, 0, false, false)));
  EXPECT_EQ(XlsError([&] { e.Write(tooFar); }), 49);
  // Relative column offsets: 127 cannot be written, -128 can.
  TParsedTokenList far(Tokens(MakeToken<TRefNToken>(0x2C, FormatKindCurrent, 0, 127, false, false)));
  EXPECT_EQ(XlsError([&] { e.Write(far); }), 50);
  TParsedTokenList back(Tokens(MakeToken<TRefNToken>(0x2C, FormatKindCurrent, -1, -128, false, false)));
  EXPECT_EQ(e.Write(back), "2cffff80c0");
  auto readBack = e.Read(Hex("2cffff80c0"));
  EXPECT_EQ(plat::ToUtf8(GetFormulaText(*readBack, 5, 200, 1, &e.model)), "=R[-1]C[-128]");
  // 300 columns are too many for an array constant.
  auto array = std::make_unique<TArrayDataToken>(0x60, FormulaArrayCreate(1, 300));
  TParsedTokenList wide(Tokens(TTokenPtr(array.get())));
  e.book.Cache.AddArrayToken(std::move(array));
  EXPECT_EQ(CoreError([&] { e.Write(wide); }), 103);
  // Texts over 255 characters.
  const plat::UString text(256, u'x');
  TParsedTokenList longText(Tokens(Str(text.c_str())));
  EXPECT_EQ(CoreError([&] { e.Write(longText); }), 166);
  // Arrays with every kind of value, memory areas and their extra data.
  auto arrays = e.Parse(u"={1,\"ab\";TRUE,#N/A}+{2}");
  const std::string arrayBytes = e.Write(*arrays);
  EXPECT_EQ(plat::ToUtf8(GetFormulaText(*e.Read(Hex(arrayBytes), e.LastLength), 0, 0, 0, &e.model)), "={1,\"ab\";TRUE,#N/A}+{2}");
  const std::string mem = "2600000000" "0900" "250000010000000000" "29" "0300" "1e0100" "03";
  const std::string ranges = "0100" "0000" "0100" "0000" "0000";
  auto memory = e.Read(Hex(mem + ranges), 23);
  ASSERT_EQ(memory->Count(), 5);
  const auto* area = static_cast<const TMemAreaToken*>(memory->GetToken(0));
  EXPECT_EQ(area->EndPosition, 2);
  ASSERT_EQ(area->Ranges.size(), 1u);
  EXPECT_EQ(area->Ranges[0].LastRow, 1);
  EXPECT_EQ(static_cast<const TSimpleMemToken*>(memory->GetToken(2))->EndPosition, 4);
  EXPECT_EQ(e.Write(*memory), mem + ranges);
  EXPECT_EQ(e.LastLength, 23);
  EXPECT_EQ(e.Text(*memory), "=$A$1:$A$2+1");
  // Tables, masters, names, 3-D references of this workbook read as 2-D.
  EXPECT_NE(dynamic_cast<const TTableToken*>(e.Read(Hex("0201000200"))->GetToken(0)), nullptr);
  EXPECT_NE(dynamic_cast<const TTableObjToken*>(
                e.Read(Hex("0201000200"), -1, [](auto& r) { r.TableAsObject = true; })->GetToken(0)),
            nullptr);
  e.book.ExternSheets[0] = {u"", u"Sheet1", u"Sheet1"};
  e.book.ExternSheets[5] = {u"Other.xls", u"Data", u"Data"};
  auto local = e.Read(Hex("5a0000010001c0" "5a0500010001c0" "03"), -1, [&](auto& r) { r.SetReferences(&e.model); });
  EXPECT_EQ(local->GetToken(0)->GetId(), 0x44);
  EXPECT_EQ(local->GetToken(1)->GetId(), 0x5A);
  EXPECT_EQ(e.Text(*local), "=B2+'[Other.xls]Data'!B2");
  auto relative = e.Read(Hex("3a0000ffff01c0"), -1, [](auto& r) { r.RelativeRefs = true; });
  EXPECT_EQ(plat::ToUtf8(GetFormulaText(*relative, 3, 3, 1, &e.model)), "=Sheet1!R[-1]C[1]");
}

TEST(Biff8Formula, UnreadableFormulas) {
  Biff8Env e;
  // Message 8 names the cell and the token.
  try {
    e.Read(Hex("1e0100" "18"));
    FAIL();
  } catch (const EDudoZovDirIvevideException& ex) {
    EXPECT_EQ(ex.MessageId, 8);
    EXPECT_EQ(plat::ToUtf8(ex.Message()), "Formula at Row 5, column 3  is not supported. Token Id: 0x18");
  }
  EXPECT_EQ(XlsError([&] { e.Read(Hex("21ff01")); }), 8);  // a function id the table lacks
  // In recovery mode the formula is empty and the trace hears of it.
  e.model.Recovery = true;
  std::vector<std::string> traced;
  DudoZovTrace::SetEnabled(true);
  DudoZovTrace::SetHandler([&](const TDudoZovErrorInfo& info) { traced.push_back(plat::ToUtf8(info.FileName) + "|" + plat::ToUtf8(static_cast<const TRecoveryInvalidFormulaTokens&>(info).CellReference)); });
  EXPECT_EQ(e.Read(Hex("1e0100" "3e"))->Count(), 0);
  DudoZovTrace::SetHandler(nullptr);
  DudoZovTrace::SetEnabled(false);
  EXPECT_EQ(traced, std::vector<std::string>{"The file has an invalid formula.|book.xls"});
  // Three header bytes asking for 256 x 65,536 values: refused before anything is made.
  EXPECT_EQ(XlsError([&] { e.Read(Hex("20" "00000000000000" "ffffff"), 8); }), 4);
  EXPECT_EQ(XlsError([&] { e.Read(Hex("2600000000" "0000" "ffff"), 7); }), 4);
  // Bytes that end inside a token.
  EXPECT_THROW(e.Read(Hex("1e01")), plat::ERangeError);
  EXPECT_THROW(e.Read(Hex("1f000000")), plat::ERangeError);
  EXPECT_THROW(e.Read(Hex("170561")), plat::Exception);
}

// A cell formula with a token the reader does not know is kept: one
// constant of the result it was read with, whose bytes (expression and
// extra data) are written back as they came.
TEST(Biff8Formula, UnreadableCellFormulasAreKept) {
  Biff8Env e;
  struct TCase {
    const char* Bytes;
    int32_t Length;
    TSingleFormulaValue Result;
    const char* Text;
  };
  const TCase cases[] = {
      // A label reference (0x18) inside a memory function, as Excel wrote it.
      {"491500180a00000c8025010003000c000c0023010000000f", 24, TSingleFormulaValue::FromNumber(4321), "=4321"},
      // A fixed call of a function whose count varies (ERROR, from gnumeric).
      {"415400", 3, TSingleFormulaValue::FromError(ErrName), "=#NAME?"},
      // An unknown id after an array constant: its extra data is kept too.
      {"2000000000000000" "3e" "000000" "01000000000000f03f", 9, TSingleFormulaValue::FromString(u"x"), "=\"x\""},
      {"00", 1, TSingleFormulaValue::FromBoolean(true), "=TRUE"},
      {"00", 1, TSingleFormulaValue(), "=\"\""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bytes);
    const plat::TBytes bytes = Hex(c.Bytes);
    const auto tokens = e.Read(bytes, c.Length, [&](TFormulaConvertBiff8ToInternal& r) { r.KeepUnreadableAs = &c.Result; });
    ASSERT_EQ(tokens->Count(), 1);
    EXPECT_EQ(e.Text(*tokens), c.Text);
    EXPECT_EQ(e.Write(*tokens), c.Bytes);
    EXPECT_EQ(e.LastLength, c.Length);
    // Copies keep the bytes; a copy is the same formula.
    const auto copy = tokens->Clone(false, nullptr);
    EXPECT_EQ(e.Write(*copy), c.Bytes);
    EXPECT_TRUE(copy->SameTokens(tokens.get()));
  }
  // Bytes that are damaged rather than unknown still fail.
  const TSingleFormulaValue none;
  EXPECT_THROW(e.Read(Hex("1e01"), -1, [&](TFormulaConvertBiff8ToInternal& r) { r.KeepUnreadableAs = &none; }),
               plat::ERangeError);
}

// The formula of a defined name that cannot be read names the name.
TEST(Biff8Formula, AnUnreadableNameFormulaNamesTheName) {
  Biff8Env e;
  const plat::UString name = u"BottomLine";
  try {
    e.Read(Hex("1e0100" "18"), -1, [&](TFormulaConvertBiff8ToInternal& r) { r.NameText = &name; });
    FAIL();
  } catch (const EDudoZovDirIvevideException& ex) {
    EXPECT_EQ(ex.MessageId, 9);
    EXPECT_EQ(plat::ToUtf8(ex.Message()), "Error in Worksheet name: \"BottomLine\". Token Id: 0x18");
  }
}

class TRecordingStream final : public IDataStream {
 public:
  plat::TBytes Bytes;
  void WriteRecordHeader(uint16_t, uint16_t) override {}
  void WriteRow(int32_t) override {}
  void WriteCol(int32_t) override {}
  void WriteColByte(int32_t) override {}
  void WriteByte(uint8_t v) override { Bytes.push_back(v); }
  void WriteUInt16(uint16_t v) override {
    Bytes.push_back(static_cast<uint8_t>(v));
    Bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  void WriteUInt32(uint32_t) override {}
  void WriteInt32(int32_t) override {}
  void WriteBuffer(const void*, int32_t) override {}
  void WriteBytes(const plat::TBytes& bytes, int32_t count) override {
    Bytes.insert(Bytes.end(), bytes.begin(), bytes.begin() + count);
  }
  void WriteBytesRange(const plat::TBytes&, int32_t, int32_t) override {}
  void WriteRawBytes(const plat::TBytes&, int32_t) override {}
  void WriteRawBytesRange(const plat::TBytes&, int32_t, int32_t) override {}
  int64_t GetPosition() override { return static_cast<int64_t>(Bytes.size()); }
  plat::UString GetFileName() override { return u""; }
  TEncryptionData& GetEncryptionData() override { std::abort(); }
};

TEST(Biff8Formula, ManipulatorFrontDoors) {
  Biff8Env e;
  auto tokens = e.Parse(u"={1,2}+A1");
  // tArray, tRef, tAdd; then columns, rows and two numbers.
  EXPECT_EQ(TTokenManipulator::GetBiff8FormulaSize(*tokens, 0), 8 + 5 + 1 + 3 + 18);
  TRecordingStream stream;
  TTokenManipulator::WriteBiff8Formula(&e.model, stream, 0, true, *tokens);
  EXPECT_EQ(ToHex(stream.Bytes).substr(0, 4), "0e00");
  EXPECT_EQ(stream.Bytes.size(), 2u + 14 + 21);
  bool aggregate = true, subtotal = true;
  auto read = TTokenManipulator::CreateTokensFromBiff8(&e.model, 0, 0, e.book.Cache, false, stream.Bytes, 2, 14,
                                                       aggregate, subtotal);
  EXPECT_EQ(e.Text(*read), "={1,2}+A1");
  EXPECT_FALSE(aggregate || subtotal);
  // A list parsed from more than 1024 characters cannot be written.
  tokens->TextLength = 1025;
  EXPECT_EQ(CoreError([&] { TTokenManipulator::GetBiff8FormulaSize(*tokens, 0); }), 10);
  auto object = TTokenManipulator::CreateObjTokensFromBiff8(&e.model, 0, 0, e.book.Cache, Hex("0201000200"), 0, 5);
  EXPECT_NE(dynamic_cast<const TTableObjToken*>(object->GetToken(0)), nullptr);
}

// Random and mutated bytes end in a clean error or a list that can be
// written out as text and bytes again.
TEST(Biff8Formula, RandomAndMutatedBytes) {
  std::mt19937 random(38);
  std::vector<plat::TBytes> seeds;
  for (const XlwtFormula& f : XlwtFormulas()) seeds.push_back(Hex(f.Bytes));
  int32_t read = 0, refused = 0;
  std::unique_ptr<Biff8Env> e;
  for (int32_t i = 0; i < 100000; ++i) {
    if (i % 5000 == 0) {
      e = std::make_unique<Biff8Env>();
      e->book.ExternSheets[0] = {u"", u"Sheet1", u"Sheet1"};
      e->book.Names.push_back({u"_xlfn.IFERROR", 0, nullptr, true});
    }
    e->model.Recovery = i % 2 == 0;
    plat::TBytes bytes;
    if (i % 2 == 0) {
      bytes.resize(random() % 48);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % 3 == 0 ? random() % 0x40 : random());
    } else {
      bytes = seeds[random() % seeds.size()];
      for (int32_t k = 0, n = 1 + random() % 4; k < n && !bytes.empty(); ++k)
        bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    }
    const int32_t length = bytes.empty() ? 0 : static_cast<int32_t>(random() % (bytes.size() + 1));
    try {
      auto tokens = e->Read(bytes, length);
      ++read;
      e->Text(*tokens);
      e->Write(*tokens);
    } catch (const plat::Exception&) {
      ++refused;
    }
  }
  EXPECT_GT(read, 1000);
  EXPECT_GT(refused, 1000);
}

}  // namespace
