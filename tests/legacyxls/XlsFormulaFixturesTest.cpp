// The formulas of a LibreOffice workbook and of an xlwt workbook (made by
// tests/data/legacyxls/make_formulas.py): each FORMULA record's tokens read
// as the text LibreOffice itself gives them (formulas.json), and that text,
// parsed and read again, comes back unchanged. Our own token bytes of the
// xlwt fixture's formula texts decompiled by xlrd as xlwt's bytes are.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "FormulaTestKit.h"
#include "Ole2TestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsBoundSheets.h"
#include "legacyxls/XlsFormulaParser.h"
#include "legacyxls/XlsReferences.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace {

using kit::MessageOf;

std::string FormulaFixturePath(const std::string& name) {
  return std::string(DVX_TEST_DATA_DIR) + "/legacyxls/" + name;
}

// formulas.json: {"file": {"row": "text", ...}, ...} as make_formulas.py
// writes it, one entry a line.
std::map<std::string, std::map<int, std::string>> ReadFormulaJson() {
  std::ifstream in(FormulaFixturePath("formulas.json"));
  std::map<std::string, std::map<int, std::string>> r;
  std::string file, line;
  const auto unquote = [](const std::string& s, size_t& p) {
    std::string out;
    for (++p; p < s.size() && s[p] != '"'; ++p) {
      if (s[p] == '\\') ++p;
      out += s[p];
    }
    ++p;
    return out;
  };
  while (std::getline(in, line)) {
    size_t p = line.find('"');
    if (p == std::string::npos) continue;
    const std::string key = unquote(line, p);
    const size_t colon = line.find(": ", p);
    if (colon != std::string::npos && line.compare(colon + 2, 1, "{") == 0) {
      file = key;
      continue;
    }
    p = line.find('"', colon);
    r[file][std::stoi(key)] = unquote(line, p);
  }
  return r;
}

// A workbook's sheets and references, and the token buffers of the FORMULA
// records of its first sheet by row.
struct FormulaBook {
  kit::TestBook Book;
  std::map<int, plat::TBytes> Formulas;
};

void LoadFormulaBook(const std::string& file, FormulaBook& fb) {
  const plat::TBytes bytes = kit::ReadBytes(FormulaFixturePath(file));
  plat::TMemoryStream in(bytes);
  TOle2File ole(in);
  ole.SelectStream(u"Workbook");
  kit::Records records = kit::LoadAllRecords(ole);
  fb.Book.Sheets.clear();
  fb.Book.Refs.Clear();
  fb.Book.Names.clear();
  int eofs = 0;
  for (auto& r : records) {
    if (r->Id == 0x000A && ++eofs == 2) break;
    if (auto* s = dynamic_cast<TBoundSheetRecord*>(r.get())) fb.Book.Sheets.push_back(s->SheetName());
    if (r->Id == 0x0018) {
      // NAME: the name's length at 3, its characters after the option byte at 14.
      const uint8_t length = GetByte(r->Data, 3);
      const bool wide = GetByte(r->Data, 14) & 1;
      plat::UString name;
      for (size_t i = 0; i < length; ++i)
        name += wide ? static_cast<char16_t>(GetWord(r->Data, 15 + 2 * i)) : char16_t{GetByte(r->Data, 15 + i)};
      fb.Book.Names.push_back(name);
    }
    if (dynamic_cast<TSupBookRecord*>(r.get()))
      fb.Book.Refs.AddSupBook(std::unique_ptr<TSupBookRecord>(static_cast<TSupBookRecord*>(r.release())));
    else if (dynamic_cast<TExternNameRecord*>(r.get()))
      fb.Book.Refs.AddExternName(std::unique_ptr<TExternNameRecord>(static_cast<TExternNameRecord*>(r.release())));
    else if (auto* e = dynamic_cast<TExternSheetRecord*>(r.get()))
      fb.Book.Refs.AddExternRef(*e);
    else if (eofs == 1 && r->Id == 0x0006)
      fb.Formulas[GetWord(r->Data, 0)] = plat::TBytes(r->Data.begin() + 20, r->Data.end());
  }
}

// Our texts beside LibreOffice's: LibreOffice leaves sheet names unquoted
// when it can, writes the union operator as "~", the constants TRUE and
// FALSE as calls, an exponent with its "+", whole absolute rows as $3:$5,
// one cell of a sheet range as B1:B1, whole columns of another sheet as
// A:A (a 3-D area reads as two cells here), and the error constant #N/A as
// the call NA().
std::string NormaliseFormula(std::string s) {
  s = std::regex_replace(s, std::regex("#N/A"), "NA()");
  s = std::regex_replace(s, std::regex("!(\\$?[A-Z]+)\\$1:(\\$?[A-Z]+)\\$65536"), "!$1:$2");
  s = std::regex_replace(s, std::regex("'([A-Za-z][A-Za-z0-9_]*(:[A-Za-z][A-Za-z0-9_]*)?)'!"), "$1!");
  s = std::regex_replace(s, std::regex("\\$A(\\$\\d+):\\$IV(\\$\\d+)"), "$1:$2");
  s = std::regex_replace(s, std::regex("(TRUE|FALSE)\\(\\)"), "$1");
  s = std::regex_replace(s, std::regex("~"), ",");
  s = std::regex_replace(s, std::regex("!(\\$?[A-Z]+\\$?[0-9]+):\\1(?![0-9])"), "!$1");
  return std::regex_replace(s, std::regex("E\\+"), "E");
}

void CheckFormulaFile(const std::string& file, const std::map<int, std::string>& texts,
                      const std::set<std::string>& notParsed) {
  FormulaBook fb;
  LoadFormulaBook(file, fb);
  ASSERT_EQ(fb.Formulas.size(), texts.size()) << file;
  for (const auto& [row, expected] : texts) {
    SCOPED_TRACE(file + " row " + std::to_string(row) + " " + expected);
    ASSERT_TRUE(fb.Formulas.count(row));
    const plat::TBytes& tokens = fb.Formulas.at(row);
    std::string ours;
    ASSERT_EQ(MessageOf([&] { ours = plat::ToUtf8(RPNToString(tokens, 2, &fb.Book)); }), "(nothing raised)");
    // LibreOffice reads a missing argument of IF as 0.
    const std::string theirs = expected == "=IF(B1,0,2)" ? "=IF(B1,,2)" : expected;
    EXPECT_EQ(NormaliseFormula(ours), NormaliseFormula(theirs));
    if (notParsed.count(ours)) continue;
    std::string back;
    EXPECT_EQ(MessageOf([&] {
                TParseString p(plat::FromUtf8(ours), &fb.Book, 0);
                p.Parse();
                plat::TBytes buf(static_cast<size_t>(p.TotalSize()));
                p.CopyToPtr(buf, 0);
                back = plat::ToUtf8(RPNToString(buf, 2, &fb.Book));
              }),
              "(nothing raised)");
    EXPECT_EQ(back, ours);
  }
}

// The texts the parser refuses by design: array constants are not written
// and a space is no intersection operator.
const std::set<std::string> kNotParsed = {
    "=SUM({1,2,3})", "=SUM({1,2;3,4})", "=COUNTA({\"a\",\"b\"\"\"})", "=AND({TRUE,FALSE})", "=B1:C2 C1:D3"};

TEST(XlsFormulaFixtures, LibreOfficeWorkbook) {
  const auto json = ReadFormulaJson();
  ASSERT_TRUE(json.count("lo_formulas.xls"));
  EXPECT_GE(json.at("lo_formulas.xls").size(), 60u);
  CheckFormulaFile("lo_formulas.xls", json.at("lo_formulas.xls"), kNotParsed);
}

TEST(XlsFormulaFixtures, XlwtWorkbook) {
  const auto json = ReadFormulaJson();
  ASSERT_TRUE(json.count("xlwt_formulas.xls"));
  CheckFormulaFile("xlwt_formulas.xls", json.at("xlwt_formulas.xls"), kNotParsed);
}

// Every FORMULA record of lo_formulas.xls given our own tokens of the text
// we read from it (array constants and the intersection kept as they
// were): LibreOffice reads the file we wrote with the texts it gave the
// original.
TEST(XlsFormulaFixtures, LibreOfficeReadsOurTokens) {
  const auto json = ReadFormulaJson();
  const std::map<int, std::string>& texts = json.at("lo_formulas.xls");
  FormulaBook fb;
  LoadFormulaBook("lo_formulas.xls", fb);
  const plat::TBytes stream = kit::OurStream(kit::ReadBytes(FormulaFixturePath("lo_formulas.xls")), u"Workbook");
  // The FORMULA records in runs of neighbours, as ReplaceRecords meets them.
  std::vector<plat::TBytes> blocks;
  bool inBlock = false;
  int eofs = 0;
  for (size_t p = 0; p + 4 <= stream.size();) {
    const uint16_t id = GetWord(stream, p), n = GetWord(stream, p + 2);
    const plat::TBytes body(stream.begin() + static_cast<long>(p + 4), stream.begin() + static_cast<long>(p + 4 + n));
    p += 4u + n;
    if (id == 0x000A) ++eofs;
    if (id != 0x0006) {
      inBlock = false;
      continue;
    }
    if (!inBlock) blocks.emplace_back();
    inBlock = true;
    plat::TBytes newBody = body;
    const std::string ours = plat::ToUtf8(RPNToString(plat::TBytes(body.begin() + 20, body.end()), 2, &fb.Book));
    if (eofs == 1 && !kNotParsed.count(ours)) {
      TParseString parser(plat::FromUtf8(ours), &fb.Book, 0);
      parser.Parse();
      newBody.resize(20 + static_cast<size_t>(parser.TotalSize()));
      parser.CopyToPtr(newBody, 20);
    }
    const plat::TBytes r = kit::Rec(0x0006, newBody);
    blocks.back().insert(blocks.back().end(), r.begin(), r.end());
  }
  const plat::TBytes rebuilt =
      kit::ReplaceRecords(stream, [](uint16_t id) { return id == 0x0006; }, [&](int k) { return blocks.at(k); });
  kit::Scratch dir;
  const std::string file = (dir / "ours.xls").string();
  kit::WriteBytes(file, kit::WrapWorkbook(rebuilt));
  {
    std::ofstream py((dir / "texts.py").string());
    py << "import sys, openpyxl\n"
          "for row in openpyxl.load_workbook(sys.argv[1])['Main'].iter_rows(min_col=1, max_col=1):\n"
          "    v = row[0].value\n"
          "    if isinstance(v, str) and v.startswith('='): print('%d\\t%s' % (row[0].row - 1, v))\n";
  }
  const std::string out = (dir / "lo").string();
  std::string log;
  const std::string command = "mkdir -p '" + out + "' && HOME='" + out + "' soffice -env:UserInstallation=file://" +
                              out + "/profile --headless --norestore --convert-to 'xlsx:Calc MS Excel 2007 XML'" +
                              " --outdir '" + out + "' '" + file + "' >/dev/null 2>&1 && " DVX_TEST_PYTHON " '" +
                              (dir / "texts.py").string() + "' '" + out + "/ours.xlsx'";
  ASSERT_EQ(kit::RunCommand(command, log), 0)
      << "soffice (libreoffice-calc-nogui) or python3-openpyxl failed: " << log;
  std::map<int, std::string> theirs;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) theirs[std::stoi(line.substr(0, tab))] = line.substr(tab + 1);
  }
  EXPECT_EQ(theirs.size(), texts.size());
  for (const auto& [row, text] : texts) EXPECT_EQ(theirs[row], text) << "row " << row;
}

// xlrd's decompiler over lines of token bytes (hex), one text a line.
std::vector<std::string> XlrdDecompile(const std::vector<std::string>& hexLines) {
  kit::Scratch dir;
  const std::string path = (dir / "bytes.txt").string();
  {
    std::ofstream out(path);
    for (const std::string& line : hexLines) out << line << "\n";
  }
  std::string out;
  EXPECT_EQ(kit::RunCommand(DVX_TEST_PYTHON " '" + std::string(DVX_TEST_DATA_DIR) +
                                "/formulas/xlwt_formulas.py' decompile '" + path + "'",
                            out),
            0)
      << "xlrd (python3-xlrd) failed: " << out;
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// xlwt's bytes of about 60 formula texts (tests/data/formulas): ours read
// them as the text, and xlrd reads our bytes of the text as it reads xlwt's.
TEST(XlsFormulaFixtures, XlwtBytesAndXlrdDecompiler) {
  std::ifstream in(std::string(DVX_TEST_DATA_DIR) + "/formulas/xlwt_formulas.txt");
  std::vector<std::string> texts, theirs, ours;
  kit::TestBook book;
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string text = "=" + line.substr(0, tab);
    std::string hex;
    for (size_t i = tab + 1; i + 1 < line.size(); i += 2) hex += line.substr(i, 2) + " ";
    SCOPED_TRACE(text);
    EXPECT_EQ(kit::Decode(kit::Hex(hex), &book), text);
    TParseString p(plat::FromUtf8(text), &book, 0);
    EXPECT_EQ(MessageOf([&] { p.Parse(); }), "(nothing raised)");
    std::string own;
    for (uint8_t b : p.ParsedData()) {
      char buf[3];
      std::snprintf(buf, sizeof buf, "%02x", b);
      own += buf;
    }
    texts.push_back(text);
    theirs.push_back(line.substr(tab + 1));
    ours.push_back(own);
  }
  ASSERT_GE(texts.size(), 50u);
  const auto a = XlrdDecompile(theirs), b = XlrdDecompile(ours);
  ASSERT_EQ(a.size(), texts.size());
  ASSERT_EQ(b.size(), texts.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(b[i], a[i]) << texts[i];
    EXPECT_EQ(b[i].find("failed"), std::string::npos) << texts[i];
  }
}

}  // namespace
}  // namespace legacyxls
