// The OBJ records of workbooks LibreOffice wrote, against the independent
// walker (tests/data/drawingrecords/obj_walker.py): every record is written
// back byte for byte, apart from the bytes writers set on their own, and
// the linked cells and list ranges read as the walker decodes them.

#include <gtest/gtest.h>

#include <sstream>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/drawingrecords/ObjTestSupport.h"

namespace dzv::obj_test {
namespace {

using biff8test::DataPath;
using biff8test::Quote;
using biff8test::RunCommand;

// The walker's masks on a body we wrote: list data's cbFContinued and a
// list box's page.
void Mask(const TObjRecord& record, TBytes& body) {
  int32_t offset = 0;
  const int32_t ot = record.FindRaw(ObjFt::Cmo) ? record.GetObjectType() : -1;
  for (const auto& s : record.Subrecords) {
    if (s->GetId() == ObjFt::LbsData) body[offset + 2] = body[offset + 3] = 0;
    if (s->GetId() == ObjFt::Sbs && ot == 18 && dynamic_cast<TxObjSubrecord*>(s.get()))
      body[offset + 16] = body[offset + 17] = 0;
    offset += s->TotalSize();
  }
}

std::string Listing(const std::filesystem::path& file, int32_t& count) {
  biff8test::TOpenedXls xls(plat::ReadFileBytes(file));
  TFakeWorkbook book;
  std::string out;
  count = 0;
  xls.Loader->ReadHeader();
  while (!xls.Loader->AtStreamEnd()) {
    std::unique_ptr<TxBaseRecord> r = xls.Loader->ReadRawRecord();
    if (r->Id != TObjRecord::kId) continue;
    ++count;
    std::unique_ptr<TObjRecord> obj = TObjRecord::Create(r->Continue, nullptr, nullptr, r->Data);
    TBytes written = WriteObj(*obj);
    Mask(*obj, written);
    out += "obj " + std::to_string(obj->GetObjectType()) + " " + std::to_string(obj->GetObjectId()) + " " +
           ToHex(written) + "\n";
    for (const auto& s : obj->Subrecords) {
      const auto* f = dynamic_cast<const TFmlaObjSubrecord*>(s.get());
      if (f == nullptr || f->Ft == ObjFt::PictFmla) continue;
      const std::string text = RangeText(f->GetRange(&book));
      if (text.empty()) continue;
      char kind[8];
      std::snprintf(kind, sizeof kind, "%x", f->Ft);
      out += std::string("ref ") + kind + " " + text + "\n";
    }
  }
  return out;
}

std::string Walker(const std::filesystem::path& file) {
  std::string out;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("drawingrecords", "obj_walker.py")) + " " +
                              Quote(file),
                          out));
  // Drop the sheet numbers: "obj SHEET OT ..." -> "obj OT ...".
  std::istringstream in(out);
  std::string line, result;
  while (std::getline(in, line)) {
    if (line.rfind("obj ", 0) == 0) line = "obj " + line.substr(line.find(' ', 4) + 1);
    result += line + "\n";
  }
  return result;
}

class ObjFixture : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(ObjFixture, EveryObjRecordIsWrittenBackAndItsReferencesRead) {
  const auto [folder, name] = GetParam();
  const std::filesystem::path file = DataPath(folder, name);
  int32_t count = 0;
  const std::string ours = Listing(file, count);
  EXPECT_GT(count, 0);
  EXPECT_EQ(Walker(file), ours);
}

INSTANTIATE_TEST_SUITE_P(LibreOffice, ObjFixture,
                         ::testing::Values(std::make_pair("drawingrecords", "controls.xls"),
                                           std::make_pair("drawingrecords", "drawings.xls"),
                                           std::make_pair("drawingrecords", "many_shapes.xls"),
                                           std::make_pair("biff8", "lo_features.xls"),
                                           std::make_pair("biff8", "lo_workbook.xls"),
                                           std::make_pair("ole2", "embedded.xls")),
                         [](const auto& info) {
                           std::string n = info.param.second;
                           return n.substr(0, n.find('.'));
                         });

TEST(ObjFixture, ControlsReadAsLibreOfficeWroteThem) {
  biff8test::TOpenedXls xls(plat::ReadFileBytes(DataPath("drawingrecords", "controls.xls")));
  std::vector<std::unique_ptr<TObjRecord>> objs;
  xls.Loader->ReadHeader();
  while (!xls.Loader->AtStreamEnd()) {
    std::unique_ptr<TxBaseRecord> r = xls.Loader->ReadRawRecord();
    if (r->Id == TObjRecord::kId) objs.push_back(TObjRecord::Create(r->Continue, nullptr, nullptr, r->Data));
  }
  ASSERT_EQ(5u, objs.size());
  EXPECT_EQ(11, objs[0]->GetObjectType());
  // The second ftCbls stands where the check box data belongs; the first
  // one answers, so the state reads as the missing data's.
  EXPECT_EQ(2, objs[0]->GetCheckBoxState());
  EXPECT_EQ(18, objs[3]->GetObjectType());
  EXPECT_EQ(17, objs[4]->GetObjectType());
  const TxObjSubrecord* sbs = objs[4]->FindRaw(ObjFt::Sbs);
  ASSERT_NE(nullptr, sbs);
  EXPECT_EQ(0, sbs->GetWord(10));
  EXPECT_EQ(10, sbs->GetWord(12));
}

}  // namespace
}  // namespace dzv::obj_test
