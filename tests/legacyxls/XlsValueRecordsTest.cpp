// Value cells: the RK codec against its table and against xlrd's decoder,
// MULRK and MULBLANK split into cells and joined back by the row writer,
// BOOLERR values and the failures of writing values.

#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <random>
#include <sstream>

#include "Ole2TestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsValueRecords.h"

namespace legacyxls {
namespace {

using kit::MessageOf;
using kit::Rec;

// Each case gives a double, whether it has an RK form, and the 32-bit RK value expected when it
// does.
TEST(XlsValueRecords, RkEncodingTable) {
  struct Case {
    double x;
    bool rk;
    uint32_t value;
  } cases[] = {
      {0, true, 0x00000000},          {1, true, 0x3FF00000},          {2.5, true, 0x40040000},
      {-536870912, true, 0xC1C00000}, {536870912, true, 0x41C00000},  {123456789, true, 0x1D6F3456},
      {-123456789, true, 0xE290CBAE}, {536870911, true, 0x7FFFFFFE},  {1.23, true, 0x405EC001},
      {0.07, false, 0},               {3.14159, false, 0},            {-1, true, 0xBFF00000},
      {1e300, false, 0},              {0.5, true, 0x3FE00000},        {-5368709.12, true, 0xC1C00001},
  };
  for (const Case& c : cases) {
    uint32_t rk = 0;
    // EncodeRK and IsRK must agree on every case, including those with no form, such as 0.07 and
    // 1e300.
    EXPECT_EQ(EncodeRK(c.x, rk), c.rk) << c.x;
    EXPECT_EQ(IsRK(c.x), c.rk) << c.x;
    if (c.rk) {
      EXPECT_EQ(rk, c.value) << c.x;
      // A value that encodes must decode to exactly the same double.
      EXPECT_EQ(DecodeRK(rk), c.x) << c.x;
    }
  }
  // 0x1EF has both low flag bits set: the integer 123 sits above the two flag bits and is divided
  // by 100, giving 1.23, the value that encodes to 0x405EC001 in the table.
  EXPECT_EQ(DecodeRK(0x1EF), 1.23);
  EXPECT_EQ(DecodeRK(0xFFFFFFFE), -1);
}

// xlrd.sheet.unpack_RK decodes our RK values, of the table and of 100,000
// random doubles that have an RK form, into the doubles we decode; those
// made to have a form come back exactly.
TEST(XlsValueRecords, RkValuesDecodeAsXlrdDecodesThem) {
  // A fixed seed makes the 100,000 random doubles the same on every run.
  std::mt19937_64 random(20261214);
  std::vector<uint32_t> values;
  std::vector<double> made;
  auto add = [&](double x, bool exact) {
    uint32_t rk = 0;
    if (!EncodeRK(x, rk)) return false;
    values.push_back(rk);
    // NaN in made marks a value that is only compared bit for bit with xlrd, not with the double
    // it came from.
    made.push_back(exact ? x : std::nan(""));
    return true;
  };
  for (double x : {0.0, 1.0, 2.5, -536870912.0, 536870912.0, 123456789.0, -123456789.0, 536870911.0, 1.23})
    add(x, true);
  // 100009 is the nine table values plus 100,000 random values that were accepted.
  while (values.size() < 100009) {
    const uint64_t r = random();
    switch (r % 4) {
      // r >> 2 is non-negative, so the remainder stays in 0 to 536870911, inside the integer
      // form's range.
      case 0: add(static_cast<double>(static_cast<int64_t>(r >> 2) % 536870912), true); break;
      case 1: add(static_cast<double>(static_cast<int64_t>(r >> 2) % 536870912) / 100, true); break;
      // Clearing the low 34 bits leaves only the upper 30 bits of the double, the part an RK float
      // form keeps.
      case 2: add(std::bit_cast<double>((r >> 2) & ~uint64_t{0x3FFFFFFFF}), true); break;
      default: add(std::bit_cast<double>(r), false);  // rarely has a form
    }
  }
  kit::Scratch dir;
  const std::string in = (dir / "rk.txt").string(), out = (dir / "doubles.txt").string();
  {
    std::ofstream f(in);
    for (uint32_t v : values) f << std::hex << v << "\n";
  }
  std::string log;
  // The tool reads one hex RK per line and writes one line per value; a non-zero exit fails the
  // test and prints its log.
  ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " '" DVX_TEST_DATA_DIR "/biff8/xlrd_tool.py' rk '" + in + "' '" + out + "'",
                            log),
            0)
      << log;
  std::ifstream f(out);
  size_t i = 0, exact = 0;
  for (std::string line; std::getline(f, line); ++i) {
    ASSERT_LT(i, values.size());
    // Each line is the 64-bit pattern of xlrd's double in hex.
    const double theirs = std::bit_cast<double>(std::stoull(line, nullptr, 16));
    const double ours = DecodeRK(values[i]);
    // NaN payloads may differ between decoders, so here only NaN-ness has to match.
    if (std::isnan(ours)) {
      EXPECT_TRUE(std::isnan(theirs)) << i;
      continue;
    }
    EXPECT_EQ(std::bit_cast<uint64_t>(theirs), std::bit_cast<uint64_t>(ours)) << std::hex << values[i];
    if (!std::isnan(made[i])) {
      EXPECT_EQ(ours, made[i]) << std::hex << values[i];
      ++exact;
    }
  }
  EXPECT_EQ(i, values.size());
  // The fourth kind of draw seldom gets a form, so most accepted values come from the exact kinds.
  EXPECT_GT(exact, 70000u);
}

TEST(XlsValueRecords, MulRecordsSplitIntoCells) {
  // MULRK: row 3, first column 4, three (XF, RK) entries, last column 6.
  plat::TBytes body{3, 0, 4, 0};
  for (uint32_t k = 0; k < 3; ++k) {
    // Adding k << 20 raises the exponent by one per entry: 0x3FF00000, 0x40000000 and 0x40100000
    // decode to 1, 2 and 4.
    const uint32_t rk = 0x3FF00000 + (k << 20);
    // Each entry is six bytes: the XF word, then the RK, low byte first.
    body.insert(body.end(), {uint8_t(20 + k), 0, uint8_t(rk), uint8_t(rk >> 8), uint8_t(rk >> 16), uint8_t(rk >> 24)});
  }
  // The last column, 6, is the first column 4 plus two more entries.
  body.insert(body.end(), {6, 0});
  kit::Records r =
      kit::LoadStream(kit::Cat({Rec(0x00BD, body), Rec(0x00BE, {1, 0, 9, 0, 15, 0, 16, 0, 17, 0, 11, 0})}));
  auto* mulrk = dynamic_cast<TMulRKRecord*>(r.at(0).get());
  auto* mulblank = dynamic_cast<TMulBlankRecord*>(r.at(1).get());
  ASSERT_TRUE(mulrk && mulblank);
  std::vector<std::unique_ptr<TCellRecord>> cells;
  while (!mulrk->Eof()) cells.push_back(mulrk->ExtractOneRecord());
  ASSERT_EQ(cells.size(), 3u);
  const double expected[] = {1, 2, 4};
  for (size_t k = 0; k < 3; ++k) {
    ASSERT_NE(dynamic_cast<TRKRecord*>(cells[k].get()), nullptr);
    EXPECT_EQ(cells[k]->Row(), 3);
    EXPECT_EQ(cells[k]->Column(), 4 + k);
    EXPECT_EQ(cells[k]->XF(), 20 + k);
    EXPECT_EQ(std::get<double>(cells[k]->GetValue()), expected[k]);
  }
  cells.clear();
  while (!mulblank->Eof()) cells.push_back(mulblank->ExtractOneRecord());
  ASSERT_EQ(cells.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    ASSERT_NE(dynamic_cast<TBlankRecord*>(cells[k].get()), nullptr);
    EXPECT_EQ(cells[k]->Row(), 1);
    EXPECT_EQ(cells[k]->Column(), 9 + k);
    EXPECT_EQ(cells[k]->XF(), 15 + k);
    // A split blank holds only row, column and XF, two bytes each.
    EXPECT_EQ(cells[k]->DataSize(), 6);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(cells[k]->GetValue()));
  }
  // Bodies that hold no whole entry give no cells, and half an entry none either.
  for (size_t n : {4u, 6u, 9u}) {
    TMulRKRecord short_(0x00BD, plat::TBytes(body.begin(), body.begin() + static_cast<long>(n)));
    EXPECT_TRUE(short_.Eof()) << n;
  }
  // Seven bytes are enough here for one cell to come out.
  TMulBlankRecord one(0x00BE, {0, 0, 0, 0, 15, 0, 0});
  EXPECT_FALSE(one.Eof());
  one.ExtractOneRecord();
  EXPECT_TRUE(one.Eof());
}

TEST(XlsValueRecords, RowWriterJoinsNeighbours) {
  TCellRecordList row;
  for (int32_t col : {2, 3, 5}) {
    auto c = TRKRecord::CreateFromData(7, col, 15);
    c->SetValue(double(col));
    row.Add(std::move(c));
  }
  for (int32_t col : {8, 9, 10}) row.Add(TBlankRecord::CreateFromData(7, col, 20 + col));
  // Column 12 is not next to column 10, so it stays a single BLANK.
  row.Add(TBlankRecord::CreateFromData(7, 12, 21));
  // 0.07 has no RK form, so this cell is written as a NUMBER.
  auto n = TNumberRecord::CreateFromData(7, 13, 15);
  n->SetValue(0.07);
  row.Add(std::move(n));
  row.Sort();
  // MULRK for columns 2 and 3 is 4 + 2×6 + 2 = 18 bytes plus a 4-byte header, 22; the RK is 14,
  // the MULBLANK 4 + 3×2 + 2 + 4 = 16, the BLANK 10 and the NUMBER 18.
  EXPECT_EQ(row.GetTotalSize(), 22 + 14 + 16 + 10 + 18);
  const plat::TBytes out = kit::SaveWith([&](TOle2File& f) { row.SaveToStream(f); });
  ASSERT_EQ(static_cast<int64_t>(out.size()), row.GetTotalSize());
  kit::Records back = kit::LoadStream(out);
  ASSERT_EQ(back.size(), 6u);  // and the EOF the reader makes up at the end
  EXPECT_EQ(back[5]->Id, 0x000A);
  EXPECT_EQ(back[0]->Id, 0x00BD);
  EXPECT_EQ(back[0]->DataSize(), 18);
  // Offset 16 of the 18-byte body is the trailing last-column word.
  EXPECT_EQ(GetWord(back[0]->Data, 16), 3);  // last column
  EXPECT_EQ(back[1]->Id, 0x027E);
  EXPECT_EQ(back[1]->DataSize(), 10);
  EXPECT_EQ(back[2]->Id, 0x00BE);
  // The three blanks joined: row 7, columns 8 to 10 with XFs 28, 29 and 30.
  EXPECT_EQ(back[2]->Data, (plat::TBytes{7, 0, 8, 0, 28, 0, 29, 0, 30, 0, 10, 0}));
  EXPECT_EQ(back[3]->Id, 0x0201);
  EXPECT_EQ(back[4]->Id, 0x0203);
  EXPECT_EQ(std::get<double>(static_cast<TCellRecord*>(back[4].get())->GetValue()), 0.07);

  // The joined records split back into the cells that were written.
  auto* mulrk = dynamic_cast<TMulRKRecord*>(back[0].get());
  ASSERT_NE(mulrk, nullptr);
  std::vector<double> values;
  while (!mulrk->Eof()) values.push_back(std::get<double>(mulrk->ExtractOneRecord()->GetValue()));
  EXPECT_EQ(values, (std::vector<double>{2, 3}));

  // A range that ends inside a run cuts it there.
  const TXlsCellRange range{0, 0, 8, 100};
  // The total counts the MULRK, the RK and a single 10-byte record for the run's first cell at
  // column 8; the rest of the run is not counted.
  EXPECT_EQ(row.TotalRangeSize(range, false), 22 + 14 + 10);
}

TEST(XlsValueRecords, BoolErrValues) {
  auto b = TBoolErrRecord::CreateFromData(0, 0, 15);
  EXPECT_EQ(b->GetValue(), TXlsVariant(false));
  b->SetValue(true);
  EXPECT_EQ(b->GetValue(), TXlsVariant(true));
  // Code 99 is not a known error code and reads as #NULL!.
  const std::pair<uint8_t, std::u16string> errors[] = {{0, u"#NULL!"},  {7, u"#DIV/0!"}, {15, u"#VALUE!"},
                                                       {23, u"#REF!"},  {29, u"#NAME?"}, {36, u"#NUM!"},
                                                       {42, u"#N/A"},   {99, u"#NULL!"}};
  for (const auto& [code, text] : errors) {
    // Byte 6 holds the error code and byte 7 the flag 1 that marks the value as an error.
    TBoolErrRecord r(0x0205, {0, 0, 0, 0, 15, 0, code, 1});
    EXPECT_EQ(r.GetValue(), TXlsVariant(plat::UString(text))) << int(code);
  }
  b->SetValue(plat::UString(u"#N/A"));
  EXPECT_EQ(GetByte(b->Data, 6), 42);
  EXPECT_EQ(GetByte(b->Data, 7), 1);
  b->SetValue(TXlsError{7});
  EXPECT_EQ(b->GetValue(), TXlsVariant(plat::UString(u"#DIV/0!")));
  // The text is matched with its case, so "#n/a" is refused and the earlier code 7 stays.
  EXPECT_EQ(MessageOf([&] { b->SetValue(plat::UString(u"#n/a")); }), "Invalid cell error code: \"#n/a\"");
  EXPECT_EQ(GetByte(b->Data, 6), 7);  // the value byte is left alone
  EXPECT_EQ(MessageOf([&] { b->SetValue(TXlsNull{}); }), "Invalid cell value: \"\"");
  EXPECT_EQ(MessageOf([&] { b->SetValue(2.5); }), "Invalid cell value: \"2.5\"");
  // A short body fails as the engine's message, never past its end.
  TBoolErrRecord shortBody(0x0205, {0, 0, 0, 0, 15, 0});
  EXPECT_EQ(MessageOf([&] { shortBody.GetValue(); }), "Error reading Excel records. File invalid");
}

TEST(XlsValueRecords, NumberAndRkValues) {
  auto n = TNumberRecord::CreateFromData(1, 2, 15);
  // 14 bytes: six for row, column and XF, then an eight-byte double.
  EXPECT_EQ(n->DataSize(), 14);
  EXPECT_EQ(n->GetValue(), TXlsVariant(0.0));
  n->SetValue(int64_t{-7});
  EXPECT_EQ(n->GetValue(), TXlsVariant(-7.0));
  // Integers and dates are both stored as plain doubles.
  n->SetValue(TXlsDate{45000.5});
  EXPECT_EQ(n->GetValue(), TXlsVariant(45000.5));
  EXPECT_EQ(MessageOf([&] { n->SetValue(plat::UString(u"abc")); }), "Invalid cell value: \"abc\"");

  auto rk = TRKRecord::CreateFromData(1, 3, 15);
  rk->SetValue(1.23);
  EXPECT_EQ(GetCardinal(rk->Data, 6), 0x405EC001u);
  // A double with no RK form is refused and the stored RK keeps its previous value.
  EXPECT_EQ(MessageOf([&] { rk->SetValue(3.14159); }), "Invalid cell value: \"3.14159\"");
  EXPECT_EQ(GetCardinal(rk->Data, 6), 0x405EC001u);  // unchanged

  auto blank = TBlankRecord::CreateFromData(1, 4, 15);
  // A blank has no value bytes, so setting a value leaves its six bytes as they were.
  blank->SetValue(5.0);
  EXPECT_EQ(blank->Data, (plat::TBytes{1, 0, 4, 0, 15, 0}));

  // Loaded records keep their kind and copy as their class.
  kit::Records r = kit::LoadStream(kit::Cat({Rec(0x027E, {0, 0, 0, 0, 15, 0, 0xEF, 1, 0, 0}),
                                             Rec(0x0203, {0, 0, 1, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F})}));
  // The RK bytes EF 01 00 00 are 0x1EF, read as 1.23; the NUMBER's last two bytes make the double
  // 1.0.
  EXPECT_EQ(std::get<double>(static_cast<TCellRecord*>(r.at(0).get())->GetValue()), 1.23);
  EXPECT_EQ(std::get<double>(static_cast<TCellRecord*>(r.at(1).get())->GetValue()), 1.0);
  // A copy of the loaded RK cell is still a TRKRecord.
  EXPECT_NE(dynamic_cast<TRKRecord*>(TBaseRecord::CopyTo(r[0].get()).get()), nullptr);
}

}  // namespace
}  // namespace legacyxls
