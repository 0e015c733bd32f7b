// OBJ and TXO client data: comment text stored and read over CONTINUE
// records (split when long, refused past 32,767 characters), the OBJ
// templates of new shapes, drawing bytes in CONTINUE records after a client
// record, chart substreams and IMDATA kept with their OBJ, the sub-record
// scan bounded by its record, copies and object ids, and the comments of a
// real workbook against xlrd.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "EscherTestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/DrawingRecordStream.h"
#include "legacyxls/EscherClientData.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsChart.h"
#include "platform/rtl/UString.h"

namespace legacyxls {
namespace {

using kit::Cat;
using kit::Esc;
using kit::Rec;

// The workbooks used by these tests live in the drawingrecords folder of the test data directory.
kit::fs::path ClientDrawings(const std::string& name) {
  return kit::fs::path(DVX_TEST_DATA_DIR) / "drawingrecords" / name;
}

// (id, body) of the TXO record and its chain.
std::vector<std::pair<uint16_t, plat::TBytes>> Chain(const TBaseRecord* r) {
  // Follows Continue() from the TXO until it returns null, so the result is the TXO first and then
  // its CONTINUE records in file order.
  std::vector<std::pair<uint16_t, plat::TBytes>> out;
  for (; r; r = r->Continue()) out.emplace_back(r->Id, r->Data);
  return out;
}

TEST(EscherClientData, TextIsStoredAsTextAndRunsContinues) {
  struct Case {
    const char* name;
    plat::UString text;
    std::vector<size_t> sizes;  // CONTINUE bodies: text parts, then runs
    // This is the first byte of each text CONTINUE: 0 for 8-bit characters, 1 for UTF-16. U+00E9
    // still fits in 8 bits, so the longest text uses 0.
    uint8_t flag;
  } cases[] = {
      {"five 8-bit characters", u"Hello", {6, 16}, 0},
      {"a character above 255", u"Hell\u03A9", {11, 16}, 1},
      {"8-bit over one record", plat::UString(10000, u'x'), {8224, 1778, 16}, 0},
      {"16-bit over one record", plat::UString(5000, u'\u4E2D'), {8223, 1779, 16}, 1},
      {"the longest text", plat::UString(32767, u'\u00E9'), {8224, 8224, 8224, 8099, 16}, 0},
  };
  // Each CONTINUE holds at most 8224 bytes including its flag byte. So 10000 8-bit characters
  // split 8223 + 1777, 5000 UTF-16 characters split 4111 (8222 bytes) + 889 (1778 bytes), and
  // 32767 characters split into three parts of 8223 and one of 8098.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto txo = TTXO::CreateFromData();
    txo->SetValue(c.text);
    const auto chain = Chain(txo->TxoRecord());
    ASSERT_EQ(chain.size(), c.sizes.size() + 1);
    EXPECT_EQ(chain[0].first, 0x01B6);
    // The TXO keeps the length in characters at offset 10 and the run bytes, always 16 here, at
    // offset 12.
    EXPECT_EQ(GetWord(chain[0].second, 10), c.text.size());
    EXPECT_EQ(GetWord(chain[0].second, 12), 16);
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      EXPECT_EQ(chain[i + 1].first, 0x003C);
      EXPECT_EQ(chain[i + 1].second.size(), c.sizes[i]) << i;
      // The flag is checked on the text parts only, because the last CONTINUE holds the runs.
      if (i + 1 < c.sizes.size()) {
        EXPECT_EQ(chain[i + 1].second[0], c.flag) << i;
      }
    }
    // The runs record is 16 zero bytes except for the text length at offset 8.
    plat::TBytes runs(16, 0);
    SetWord(runs, 8, static_cast<uint16_t>(c.text.size()));
    EXPECT_EQ(chain.back().second, runs);
    EXPECT_EQ(txo->Value(), c.text);
  }
  // The TXO is static so that the record pointer the lambda returns stays valid after it. Its
  // first CONTINUE is the flag 00 followed by the ASCII bytes of Hello.
  EXPECT_EQ(kit::Hex(Chain([] {
                       static auto t = TTXO::CreateFromData();
                       t->SetValue(u"Hello");
                       return t->TxoRecord();
                     }())[1].second.data(), 6),
            "0048656c6c6f");
}

TEST(EscherClientData, EmptyAndTooLongTexts) {
  auto txo = TTXO::CreateFromData();
  txo->SetValue(u"Something");
  // Clearing a text drops the whole CONTINUE chain, the runs included, and zeroes both lengths.
  txo->SetValue(u"");
  EXPECT_EQ(txo->TxoRecord()->Continue(), nullptr);
  EXPECT_EQ(GetWord(txo->TxoRecord()->Data, 10), 0);
  EXPECT_EQ(GetWord(txo->TxoRecord()->Data, 12), 0);
  EXPECT_EQ(txo->Value(), u"");
  txo->SetValue(u"Kept");
  // One character over the limit throws and leaves the previous text in place.
  EXPECT_EQ(kit::MessageOf([&] { txo->SetValue(plat::UString(32768, u'a')); }),
            "A comment or text box holds at most 32,767 characters");
  EXPECT_EQ(txo->Value(), u"Kept");
}

TEST(EscherClientData, ObjTemplates) {
  uint16_t maxId = 6;
  // Each template takes the next id and raises maxId, so 6 becomes 7, then 8, then 9.
  auto img = TMsObj::CreateEmptyImg(maxId);
  auto note = TMsObj::CreateEmptyNote(maxId);
  auto filter = TMsObj::CreateEmptyAutoFilter(maxId);
  EXPECT_EQ(maxId, 9);
  // Each OBJ starts with a 0x15 sub-record of length 0x12 whose next two words are the object type
  // and id. That is type 8 with id 7 here, 0x19 with id 8 for the note, and 0x14 with id 9 for the
  // filter.
  EXPECT_EQ(kit::Hex(img->ObjRecordData()->Data.data(), img->ObjRecordData()->Data.size()),
            "1500120008000700116000000000000000000000000007000200ffff08000200010000000000");
  EXPECT_EQ(kit::Hex(note->ObjRecordData()->Data.data(), note->ObjRecordData()->Data.size()),
            "150012001900080011400000000000000000000000000d001600"
            "0012238c6c508b4da8c57b64ffa8c5a3000010000000"
            "00000000");
  EXPECT_EQ(kit::Hex(filter->ObjRecordData()->Data.data(), filter->ObjRecordData()->Data.size()),
            "150012001400090001210000000000000000000000000c001400000000000000000064000100"
            "0a00000010000100" "1300ee1f" "0000000004000103000002000800" "6c00" "00000000");
  EXPECT_EQ(img->GetId(), 7);
  EXPECT_EQ(note->ObjType(), 0x19);
  EXPECT_FALSE(img->IsAutoFilter());
  EXPECT_FALSE(note->IsAutoFilter());
  EXPECT_TRUE(filter->IsAutoFilter());
}

// A sheet drawing: one shape whose client atom (type aClientType) ends the
// first MSODRAWING, then aClient (its OBJ or TXO and whatever follows), and
// aTail more drawing bytes inside the patriarch after the shape.
struct OneShape {
  plat::TBytes Stream;
  plat::TBytes Tail;
  OneShape(uint16_t aClientType, const plat::TBytes& aClient, const plat::TBytes& aTail, bool tailInDrawing = true) {
    const plat::TBytes sp = Esc(0x0002, 0xF00A, plat::TBytes{0x01, 0x04, 0, 0, 0, 0x0A, 0, 0});
    const plat::TBytes shape = Esc(0x000F, 0xF004, Cat({sp, Esc(0x0000, aClientType, {})}));
    // The tail sits last inside the patriarch (0xF003), which sits within the drawing (0xF002).
    const plat::TBytes all = Esc(0x000F, 0xF002, Esc(0x000F, 0xF003, Cat({shape, aTail})));
    // The whole drawing is built first so that the container lengths include the tail. head is the
    // part up to and including the client atom, which goes into the first MSODRAWING, followed by
    // the client records.
    const size_t head = all.size() - aTail.size();
    Stream = Cat({Rec(0x00EC, plat::TBytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(head))), aClient});
    // When tailInDrawing is false, the tail is left out here and the caller must carry it, for
    // instance in a CONTINUE after its client records.
    if (tailInDrawing && !aTail.empty()) Stream = Cat({Stream, Rec(0x00EC, aTail)});
    Tail = aTail;
  }
};

plat::TBytes TxoBody(uint16_t textLen, uint16_t runBytes) {
  plat::TBytes txo(18);
  // 0x0212 is written as the TXO's first word. Offsets 10 and 12 match where SetValue puts the
  // text length and the run bytes.
  SetWord(txo, 0, 0x0212);
  SetWord(txo, 10, textLen);
  SetWord(txo, 12, runBytes);
  return txo;
}

TEST(EscherClientData, TextOverTwoContinuesReadsAsOneText) {
  plat::TBytes runs(16, 0);
  // The runs carry the text length, 5, at offset 8, as SetValue writes them.
  SetWord(runs, 8, 5);
  // "ab" in 8 bits, then "c\u4E2D\u03A9" in UTF-16.
  const OneShape s(0xF00D,
                   Cat({Rec(0x01B6, TxoBody(5, 16)), Rec(0x003C, {0, 'a', 'b'}),
                        Rec(0x003C, {1, 'c', 0, 0x2D, 0x4E, 0xA9, 0x03}), Rec(0x003C, runs)}),
                   {});
  TEscherTree tree(nullptr, true);
  ASSERT_EQ(kit::LoadTree(s.Stream, tree), "");
  // The text box is the first item in the cache's Obj list, since the shape has only one client
  // atom.
  auto* box = dynamic_cast<TEscherClientTextBoxRecord*>(tree.Cache().Obj->Items(0));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Value(), u"abc\u4E2D\u03A9");
  // Nothing follows the runs, so no drawing bytes are left over.
  EXPECT_EQ(box->ClientData()->RemainingData, nullptr);
  // Reading and then writing gives back the exact input, the mixed 8-bit and UTF-16 parts
  // included.
  EXPECT_EQ(kit::SaveTree(tree), s.Stream);
}

// Drawing bytes in CONTINUE records after a client record's own data are
// read into the tree and written back as drawing records.
TEST(EscherClientData, DrawingBytesAfterClientRecords) {
  // The tail is a second shape container, which is why each loaded tree counts two shapes.
  const plat::TBytes tail = Esc(0x000F, 0xF004, Esc(0x0002, 0xF00A, plat::TBytes{0x02, 0x04, 0, 0, 0, 0x0A, 0, 0}));
  struct Case {
    const char* name;
    uint16_t clientType;
    plat::TBytes client;
  } cases[] = {
      {"TXO without text", 0xF00D, Cat({Rec(0x01B6, TxoBody(0, 0)), Rec(0x003C, tail)})},
      {"TXO with text and runs", 0xF00D,
       Cat({Rec(0x01B6, TxoBody(2, 16)), Rec(0x003C, {0, 'h', 'i'}), Rec(0x003C, plat::TBytes(16, 0)),
            Rec(0x003C, tail)})},
      {"OBJ", 0xF011,
       Cat({Rec(0x005D, [] {
              uint16_t id = 0;
              return TMsObj::CreateEmptyImg(id)->ObjRecordData()->Data;
            }()),
            Rec(0x003C, tail)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With tailInDrawing false, the tail travels only in the CONTINUE after the client records.
    const OneShape s(c.clientType, c.client, tail, false);
    TEscherTree tree(nullptr, true);
    ASSERT_EQ(kit::LoadTree(s.Stream, tree), "");
    EXPECT_TRUE(tree.Root()->Loaded());
    EXPECT_EQ(tree.Cache().Shape->Count(), 2);
    auto* atom = tree.Cache().Obj->Items(0);
    ASSERT_NE(atom->ClientData(), nullptr);
    ASSERT_NE(atom->ClientData()->RemainingData, nullptr);
    // The bytes after the client data are kept whole as RemainingData.
    EXPECT_EQ(atom->ClientData()->RemainingData->Data, tail);
    // Written back: the client record alone, then the rest as MSODRAWING.
    const plat::TBytes ours = kit::SaveTree(tree);
    const auto sizes = kit::RecordSizes(ours);
    ASSERT_GE(sizes.size(), 2u);
    // On save, the tail comes out as its own MSODRAWING (0x00EC) instead of a CONTINUE, so the
    // output differs from the input. Loading and saving that output again must then be stable.
    EXPECT_EQ(sizes.back(), std::make_pair(uint16_t{0x00EC}, tail.size()));
    // TotalSize must agree with the number of bytes actually written.
    EXPECT_EQ(tree.TotalSize(), static_cast<int64_t>(ours.size()));
    TEscherTree again(nullptr, true);
    ASSERT_EQ(kit::LoadTree(ours, again), "");
    EXPECT_EQ(kit::SaveTree(again), ours);
  }
}

TEST(EscherClientData, ListDataLengthDoesNotReadPastItsRecord) {
  uint16_t id = 3;
  // id becomes 4 for the filter, which is why the tree's MaxObjId reads 4 after loading.
  const plat::TBytes obj = TMsObj::CreateEmptyAutoFilter(id)->ObjRecordData()->Data;
  const OneShape s(0xF011, Rec(0x005D, obj), {});
  TEscherTree tree(nullptr, true);
  ASSERT_EQ(kit::LoadTree(s.Stream, tree), "");
  auto* data = dynamic_cast<TMsObj*>(tree.Cache().Obj->Items(0)->ClientData());
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->IsAutoFilter());
  // The scan of the filter's sub-records stops at the end of the OBJ record, so it finds no
  // picture formula and takes no bytes past the record.
  EXPECT_FALSE(data->HasPictFmla);
  EXPECT_EQ(data->RemainingData, nullptr);
  EXPECT_EQ(tree.Cache().MaxObjId, 4);
  EXPECT_EQ(kit::SaveTree(tree), s.Stream);
}

plat::TBytes ChartObj() {
  // The 26 bytes are a 0x15 sub-record with length 18, object type 5 and id 2, followed by 4 zero
  // bytes for the end sub-record.
  plat::TBytes obj(26, 0);
  SetWord(obj, 0, 0x0015);
  SetWord(obj, 2, 18);
  SetWord(obj, 4, 5);
  SetWord(obj, 6, 2);
  return obj;  // ftCmo of a chart, then ftEnd
}

TEST(EscherClientData, ChartSubstreamAndImDataStayWithTheirObj) {
  // The substream is BOF, four chart records, then EOF; the four middle records are what
  // ChartRecords counts.
  const plat::TBytes chart = Cat({Rec(0x0809, kit::BofBody()), Rec(0x1002, plat::TBytes(16, 1)),
                                  Rec(0x1033, {}), Rec(0x1051, plat::TBytes(8, 0)), Rec(0x1034, {}),
                                  Rec(0x000A, {})});
  const OneShape withChart(0xF011, Cat({Rec(0x005D, ChartObj()), chart}), {});
  TEscherTree tree(nullptr, true);
  ASSERT_EQ(kit::LoadTree(withChart.Stream, tree), "");
  auto* obj = dynamic_cast<TMsObj*>(tree.Cache().Obj->Items(0)->ClientData());
  ASSERT_NE(obj, nullptr);
  ASSERT_NE(obj->Chart(), nullptr);
  EXPECT_EQ(obj->Chart()->ChartRecords().Count(), 4);
  EXPECT_EQ(obj->Chart()->ChartRecords().AICache.size(), 1u);
  // The chart substream is written back right after its OBJ, byte for byte.
  EXPECT_EQ(kit::SaveTree(tree), withChart.Stream);
  // A chart substream may not hold another BOF.
  const OneShape nested(0xF011,
                        Cat({Rec(0x005D, ChartObj()), Rec(0x0809, kit::BofBody()), Rec(0x0809, kit::BofBody()),
                             Rec(0x000A, {}), Rec(0x000A, {})}),
                        {});
  TEscherTree nestedTree(nullptr, true);
  // A second BOF inside the substream fails the whole load with the invalid-file error.
  EXPECT_EQ(kit::LoadTree(nested.Stream, nestedTree), "Error reading Excel records. File invalid");

  plat::TBytes picture = ChartObj();
  // Object type 8, the type of the image template, lets an IMDATA record (0x007F) follow and be
  // kept with the OBJ.
  SetWord(picture, 4, 8);
  const OneShape withImData(0xF011, Cat({Rec(0x005D, picture), Rec(0x007F, plat::TBytes(40, 7))}), {});
  TEscherTree tree2(nullptr, true);
  ASSERT_EQ(kit::LoadTree(withImData.Stream, tree2), "");
  auto* obj2 = dynamic_cast<TMsObj*>(tree2.Cache().Obj->Items(0)->ClientData());
  ASSERT_NE(obj2, nullptr);
  ASSERT_NE(obj2->ImData(), nullptr);
  EXPECT_EQ(kit::SaveTree(tree2), withImData.Stream);

  // A chart OBJ without its substream.
  const OneShape noBof(0xF011, Cat({Rec(0x005D, ChartObj()), Rec(0x1002, plat::TBytes(16, 1))}), {});
  TEscherTree tree3(nullptr, true);
  EXPECT_EQ(kit::LoadTree(noBof.Stream, tree3), "Error reading Excel records. File invalid");
}

TEST(EscherClientData, CopiesTakeNewIdsInTheSameDrawing) {
  uint16_t id = 0;
  // Starting from 0, the template OBJ gets id 1.
  const OneShape s(0xF011, Rec(0x005D, TMsObj::CreateEmptyImg(id)->ObjRecordData()->Data), {});
  TEscherTree tree(nullptr, true);
  ASSERT_EQ(kit::LoadTree(s.Stream, tree), "");
  kit::CountingShapeIds ids;
  tree.Cache().Dg = &ids;
  auto* atom = tree.Cache().Obj->Items(0);
  EXPECT_EQ(atom->ObjId(), 1);
  kit::FixedSheet sheet;
  // CopyDwg within the same drawing takes MaxObjId + 1 as the copy's id and raises MaxObjId to
  // match.
  auto* copy = dynamic_cast<TEscherClientDataRecord*>(atom->CopyDwg(2, 0, &sheet));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ObjId(), 2);
  EXPECT_EQ(tree.Cache().MaxObjId, 2);
  // Into another drawing the id stays.
  TEscherTree other(nullptr, true);
  ASSERT_EQ(kit::LoadTree(s.Stream, other), "");
  // CopyTo into a different tree's cache keeps the original id, 1.
  auto moved = TEscherRecord::CopyTo(atom, &other.Cache(), 0, 0, &sheet);
  EXPECT_EQ(static_cast<TEscherClientDataRecord*>(moved.get())->ObjId(), 1);

  // An embedded OLE object is not copied.
  plat::TBytes ole = TMsObj::CreateEmptyImg(id)->ObjRecordData()->Data;
  // Six bytes go in before the final 4-byte end sub-record: a sub-record of id 9 and length 2,
  // which the load then reports as a picture formula.
  ole.insert(ole.end() - 4, {0x09, 0x00, 0x02, 0x00, 0x00, 0x00});
  const OneShape withOle(0xF011, Rec(0x005D, ole), {});
  TEscherTree tree2(nullptr, true);
  ASSERT_EQ(kit::LoadTree(withOle.Stream, tree2), "");
  auto* oleObj = dynamic_cast<TMsObj*>(tree2.Cache().Obj->Items(0)->ClientData());
  ASSERT_NE(oleObj, nullptr);
  EXPECT_TRUE(oleObj->HasPictFmla);
  // With a picture formula present, the OBJ refuses to be copied.
  EXPECT_EQ(kit::MessageOf([&] { oleObj->CopyTo(); }), "Can't copy OLE objects embedded on a sheet");
}

// The comments of a real workbook read as xlrd reads them.
TEST(EscherClientData, CommentTextsAsXlrdReadsThem) {
  for (const char* file : {"drawings.xls"}) {
    SCOPED_TRACE(file);
    std::string expected;
    // xlrd writes each note text followed by a newline, encoded as UTF-8.
    ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " -c \"import sys, xlrd\n"
                              "b = xlrd.open_workbook(sys.argv[1])\n"
                              "for s in b.sheets():\n"
                              "  for k in sorted(s.cell_note_map, key=lambda k: s.cell_note_map[k].text):\n"
                              "    sys.stdout.buffer.write((s.cell_note_map[k].text + '\\n').encode('utf-8'))\" '" +
                                  ClientDrawings(file).string() + "'",
                              expected),
              0);
    TDrawingRecordStream book;
    kit::LoadDrawingBook(ClientDrawings(file), book);
    std::vector<std::string> texts;
    for (TEscherTree* sheet : book.Sheets)
      for (int32_t i = 0; i < sheet->Cache().Obj->Count(); ++i)
        if (auto* box = dynamic_cast<TEscherClientTextBoxRecord*>(sheet->Cache().Obj->Items(i))) {
          // Comments only: the shape's OBJ is of type 0x19.
          const TMsObj* obj = nullptr;
          // The first client data atom among the text box's siblings gives the shape's OBJ.
          for (int32_t j = 0; j < box->FParent->FContainedRecords.Count(); ++j) {
            auto* atom = dynamic_cast<TEscherClientDataRecord*>(box->FParent->FContainedRecords.Items(j));
            if (atom && !obj) obj = dynamic_cast<const TMsObj*>(atom->ClientData());
          }
          if (obj && obj->ObjType() == 0x19) texts.push_back(plat::ToUtf8(box->Value()));
        }
    // Both lists are sorted and joined the same way, so only the set of texts is compared, not
    // their order.
    std::sort(texts.begin(), texts.end());
    std::string got;
    for (const auto& t : texts) got += t + "\n";
    std::vector<std::string> want;
    std::istringstream in(expected);
    for (std::string l; std::getline(in, l);) want.push_back(l);
    std::sort(want.begin(), want.end());
    std::string wanted;
    for (const auto& t : want) wanted += t + "\n";
    EXPECT_EQ(got, wanted);
    // drawings.xls holds exactly two comments.
    EXPECT_EQ(texts.size(), 2u);
  }
}

}  // namespace
}  // namespace legacyxls
