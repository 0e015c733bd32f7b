// Object data of shapes: the OBJ records of new objects, flags and form
// control settings, linked cells and input ranges, copies.

#include <gtest/gtest.h>

#include <deque>

#include "engine/biff8/BofEofRecords.h"
#include "engine/biff8/RecordLoader.h"
#include "engine/biff8/Sheet.h"
#include "engine/containers/EncryptionData.h"
#include "engine/containers/FutureStorage.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/ObjTestSupport.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/DataTableTokens.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv::obj_test {
namespace {

// Returns the MessageId of an EDudoZovDirIvevideException thrown by f, or -1 if f returns
// normally. Exceptions of any other type propagate to the test.
int32_t XlsMessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EDudoZovDirIvevideException& e) {
    return e.MessageId;
  }
  return -1;
}

// A loader that hands out queued records; the header names the next one
// (an EOF when the queue is empty).
class TQueueLoader final : public TBaseRecordLoader {
 public:
  // The base gets null collaborators and a zero. Next() is called at once so that the header
  // already names the EOF id while the queue is empty.
  TQueueLoader() : TBaseRecordLoader(nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr) {
    Next();
  }
  std::deque<std::unique_ptr<TxBaseRecord>> Queue;
  // Pushing changes the front only when the queue was empty. Calling Next() covers that case.
  void Push(std::unique_ptr<TxBaseRecord> r) {
    Queue.push_back(std::move(r));
    Next();
  }
  bool IsBiff8() const override { return true; }
  // Loading into a record list is not used by these tests, so these overrides do nothing.
  void LoadRecord(TRCX&, int32_t) override {}
  void LoadRawRecord(TBaseRecordList<TBaseRecord>&, int32_t&) override {}
  // Skipping means taking the front record and discarding it.
  void SkipRecord() override { ReadRawRecord(); }
  void ReadHeader() override {}
  // Chart, OBJ and TXO loading all just hand out the next queued record.
  std::unique_ptr<TxBaseRecord> LoadChartRecord(TRCX&) override { return ReadRawRecord(); }
  std::unique_ptr<TxBaseRecord> LoadObjOrTxo() override { return ReadRawRecord(); }
  std::unique_ptr<TBOFRecord> ReadBOF() override { return nullptr; }
  bool Eof() override { return Queue.empty(); }
  // Returns null on an empty queue. After each pop, Next() makes the header name the new front,
  // which is how the record being loaded sees what follows it.
  std::unique_ptr<TxBaseRecord> ReadRawRecord() override {
    if (Queue.empty()) return nullptr;
    std::unique_ptr<TxBaseRecord> r = std::move(Queue.front());
    Queue.pop_front();
    Next();
    return r;
  }

 private:
  // Writes the id into the first two header bytes, low byte first.
  void Next() {
    const int32_t id = Queue.empty() ? 0x000A : Queue.front()->Id;
    header_[0] = static_cast<uint8_t>(id);
    header_[1] = static_cast<uint8_t>(id >> 8);
  }
};

TEST(MsObj, LoadingTakesThePictureDataAndWantsTheChart) {
  const TBytes pictureBody = ObjTemplateBody(TObjTemplate::Picture);
  TQueueLoader loader;
  // Body fields: cf 9, env 1, a 4-byte length, then four data bytes. Loading takes this record as
  // PictureData.
  loader.Push(std::make_unique<TxBaseRecord>(0x007F, FromHex("0900 0100 0400 0000 abcd ef01")));
  // Loading stops here: the loader is left on this 0x00EC record, as checked below.
  loader.Push(std::make_unique<TxBaseRecord>(0x00EC, FromHex("0f00")));
  auto record = std::make_unique<TxBaseRecord>(0x005D, pictureBody);
  // One 2-byte CONTINUE is attached to the OBJ itself.
  record->AddContinue(std::make_unique<TContinueRecord>(0x003C, FromHex("0102")));
  TMsObj picture;
  picture.LoadFromStream(loader, nullptr, std::move(record));
  ASSERT_NE(nullptr, picture.PictureData);
  EXPECT_NE(nullptr, picture.Continue);
  EXPECT_EQ(0x00EC, loader.RecordId());
  TCollectingStream out;
  picture.SaveToStream(out, nullptr);
  EXPECT_EQ(static_cast<size_t>(picture.TotalSize()), out.Bytes.size());
  // The OBJ is written as its 4-byte header plus its body, and the 0x007F record as 4 plus its
  // 12-byte body. No bytes are written for the 2-byte CONTINUE.
  EXPECT_EQ(4 + pictureBody.size() + 4 + 12, out.Bytes.size());
  // The CONTINUE records are kept, not written.
  EXPECT_EQ(0x7F, out.Bytes[4 + pictureBody.size()]);

  // A chart object whose chart substream does not follow.
  TQueueLoader noChart;
  // Only a 0x00EC record is queued, so a chart object finds nothing that it accepts after it.
  noChart.Push(std::make_unique<TxBaseRecord>(0x00EC, FromHex("0f00")));
  TMsObj chart;
  EXPECT_EQ(XlsMsg::ErrExcelInvalid, XlsMessageOf([&] {
              chart.LoadFromStream(noChart, nullptr,
                                   std::make_unique<TxBaseRecord>(0x005D, ObjTemplateBody(TObjTemplate::Chart)));
            }));
  // A damaged body ends in an engine error.
  TMsObj damaged;
  // The body's first sub-record header announces 0x12 bytes that are not there.
  EXPECT_THROW(damaged.LoadFromStream(noChart, nullptr, std::make_unique<TxBaseRecord>(0x005D, FromHex("15001200"))),
               plat::Exception);
}

TEST(ObjTemplates, EveryTemplateReadsAndWritesBackUnchanged) {
  // Each template must read and write back to the same hex, and every template carries object id
  // 1.
  for (int32_t i = 0; i < kObjTemplateCount; ++i) {
    const TBytes& body = ObjTemplateBody(static_cast<TObjTemplate>(i));
    std::unique_ptr<TObjRecord> r = ReadObj(body);
    EXPECT_EQ(ToHex(body), ToHex(WriteObj(*r))) << i;
    EXPECT_EQ(1, r->GetObjectId()) << i;
  }
}

TEST(ObjTemplates, NewObjectsTakeTheNextIdsAndTheirFlags) {
  int32_t counter = 3;
  // The counter is incremented before it is used: starting from 3, the ids are 4 and then 5, and
  // the counter is left at the last id given out.
  EXPECT_EQ(4, TMsObj::CreateImage(counter, nullptr)->GetId());
  EXPECT_EQ(5, TMsObj::CreateImage(counter, nullptr)->GetId());
  EXPECT_EQ(5, counter);

  std::unique_ptr<TMsObj> box = TMsObj::CreateCheckBox(counter, nullptr);
  EXPECT_EQ(0x0011, box->GetCmoFlags());
  EXPECT_TRUE(box->IsLocked());
  EXPECT_TRUE(box->IsPrinted());

  TObjectProperties props;
  props.Lock = false;
  props.Disabled = true;
  props.AutoFill = true;
  props.AutoLine = false;
  // Starting from the default 0x0011, these four properties give 0x0090.
  EXPECT_EQ(0x0090, TMsObj::CreateCheckBox(counter, &props)->GetCmoFlags());
  // Fill and line flags only when the builder asks for them.
  EXPECT_EQ(0x2010, TMsObj::CreateShape(counter, &props, true)->GetCmoFlags() & 0x6011);
  EXPECT_EQ(0x6010, TMsObj::CreateShape(counter, &props, false)->GetCmoFlags() & 0x6011);
  // Automatic picture size follows the properties where there is ftPioGrbit.
  props.AutoPict = false;
  std::unique_ptr<TMsObj> picture = TMsObj::CreateImage(counter, &props);
  // With AutoPict false, picture flag 0x0001 is cleared.
  EXPECT_FALSE(picture->Obj->GetPictureFlag(0x0001));
}

TEST(ObjTemplates, CommentsAndListsAreBuiltAsTheFormatWantsThem) {
  int32_t counter = 0;
  std::unique_ptr<TMsObj> note = TMsObj::CreateComment(counter, nullptr, true);
  const TxObjSubrecord* nts = note->Obj->FindRaw(ObjFt::Nts);
  ASSERT_NE(nullptr, nts);
  // Only the first 20 bytes of the raw sub-record are compared. Anything after them is not
  // checked.
  EXPECT_EQ("0d0016000012238c6c508b4da8c57b64ffa8c5a3", ToHex(TBytes(nts->Bytes.begin(), nts->Bytes.begin() + 20)));

  std::unique_ptr<TMsObj> list = TMsObj::CreateListBox(counter, nullptr);
  // The list box ends with its list data, and no separate ftEnd sub-record is kept.
  EXPECT_EQ(ObjFt::LbsData, list->Obj->Subrecords.back()->GetId());
  EXPECT_EQ(nullptr, list->Obj->FindSubrecord(ObjFt::End));
  const TBytes written = WriteObj(*list->Obj);
  // The word two bytes into the list data is 8220 minus the list data's offset. Here the list data
  // starts at 46, so the word is 8174.
  EXPECT_EQ(8220 - 46, written[48] | written[49] << 8);
  EXPECT_TRUE(list->IsFormControl());

  std::unique_ptr<TMsObj> arrow = TMsObj::CreateAutoFilter(counter);
  EXPECT_TRUE(arrow->IsAutoFilter());
  EXPECT_FALSE(arrow->IsFormControl());
  EXPECT_TRUE(TMsObj::CreateComboBox(counter, nullptr)->IsFormControl());
}

TEST(MsObj, FormControlSettings) {
  int32_t counter = 0;
  std::unique_ptr<TMsObj> box = TMsObj::CreateCheckBox(counter, nullptr);
  // A new check box starts at state 0. SetCheckBoxState returns true only when the state actually
  // changes.
  EXPECT_EQ(0, box->GetCheckBoxState());
  EXPECT_TRUE(box->SetCheckBoxState(1));
  EXPECT_FALSE(box->SetCheckBoxState(1));
  // A check box has no scroll settings, so the result is empty.
  EXPECT_TRUE(box->GetSpinProperties().IsEmpty());

  std::unique_ptr<TMsObj> radio = TMsObj::CreateRadioButton(counter, nullptr);
  radio->SetFirstRadioButton(true);
  radio->SetNextRadioButtonId(9);
  EXPECT_TRUE(radio->IsFirstRadioButton());
  EXPECT_EQ(9, radio->GetNextRadioButtonId());

  // A list box keeps its range when given spin settings; a scroll bar takes them.
  TSpinProperties spin = TSpinProperties::CreateDefault();
  spin.Min = 5;
  spin.Max = 50;
  spin.Incr = 2;
  spin.Page = 7;
  std::unique_ptr<TMsObj> list = TMsObj::CreateListBox(counter, nullptr);
  // The list box stores Page 7 but leaves Max at 0.
  list->SetSpinProperties(spin);
  EXPECT_EQ(0, list->GetSpinProperties().Max);
  EXPECT_EQ(7, list->GetSpinProperties().Page);
  std::unique_ptr<TMsObj> scroll = TMsObj::CreateScrollBar(counter, nullptr);
  scroll->SetSpinProperties(spin);
  EXPECT_EQ(50, scroll->GetSpinProperties().Max);
  // 80 is stored even though Max is 50. Passing true to GetScrollValue limits the value to Max and
  // returns 50, while false returns the stored 80.
  scroll->SetScrollValue(80);
  EXPECT_EQ(80, scroll->GetScrollValue(false, 0));
  EXPECT_EQ(50, scroll->GetScrollValue(true, 0));

  // List settings, and a copy keeps the selection the API set.
  list->SetSelectionType(2);
  list->SetSelectedIndex(3);
  list->SetSelection({true, false, true});
  EXPECT_EQ(2, list->GetSelectionType());
  EXPECT_EQ(3, list->GetSelectedIndex());
  // CopyTo with null still carries over the selection set through the API.
  std::unique_ptr<TMsObj> copy = list->CopyTo(nullptr);
  EXPECT_EQ((std::vector<bool>{true, false, true}), copy->GetSelection());
  std::unique_ptr<TMsObj> combo = TMsObj::CreateComboBox(counter, nullptr);
  TComboBoxProperties lines;
  lines.DropLines = 12;
  combo->SetComboBoxProperties(&lines);
  EXPECT_EQ(12, combo->GetComboBoxProperties()->DropLines);

  TMsObj empty;
  // An object without an OBJ record reports type -1, automatic picture size, and check box state
  // 2. It cannot be saved.
  EXPECT_EQ(-1, empty.GetObjType());
  EXPECT_TRUE(empty.IsAutoPict());
  EXPECT_EQ(2, empty.GetCheckBoxState());
  TCollectingStream out;
  EXPECT_EQ(XlsMsg::ErrExcelInvalid, XlsMessageOf([&] { empty.SaveToStream(out, nullptr); }));
}

TEST(MsObj, PrintedAnswersFalseForAPrintableSlicer) {
  int32_t counter = 0;
  std::unique_ptr<TMsObj> shape = TMsObj::CreateShape(counter, nullptr, false);
  EXPECT_TRUE(shape->IsPrinted());
  // Attaching an extension of kind 2 with slicer XML turns IsPrinted to false, even though the
  // shape itself is printed.
  shape->Extension = std::make_unique<TXlsxObjectExtension>(2, u"<sle:slicer/>");
  EXPECT_FALSE(shape->IsPrinted());
}

TEST(MsObj, LinkedCellsAndInputRanges) {
  TFakeWorkbook book;
  int32_t counter = 0;
  std::unique_ptr<TMsObj> box = TMsObj::CreateCheckBox(counter, nullptr);
  // Arguments are row then column, 1-based here: row 1, column 3 gives C1. The two flags make both
  // parts absolute.
  box->SetCellLink(&book, TCellAddress::CreateAbs(1, 3, true, true), nullptr);
  EXPECT_EQ("$C$1", RangeText({box->GetCellLinkAddress(&book), box->GetCellLinkAddress(&book)}));
  TSheetInfo info;
  // The range spans rows 0 and 1 across all columns, and the link moves two rows down, from $C$1
  // to $C$3.
  box->ArrangeInsertRowsAndCols(TXlsCellRange::Create(0, 0, 1, 16383), 1, info, 0);
  EXPECT_EQ("$C$3", RangeText({box->GetCellLinkAddress(&book), box->GetCellLinkAddress(&book)}));
  // Row 4, column 2 on Sheet2, both relative, gives Sheet2!B4.
  box->SetCellLink(&book, TCellAddress::CreateSheet(u"Sheet2", 4, 2, false, false), nullptr);
  EXPECT_EQ("Sheet2!B4", RangeText({box->GetCellLinkAddress(&book), box->GetCellLinkAddress(&book)}));
  // The first flag is for the row and the second for the column. Here only the column is absolute,
  // so the result is $D7.
  box->SetCellLink(&book, TCellAddress::CreateAbs(7, 4, false, true), nullptr);
  EXPECT_EQ(u"=$D7", box->GetCellLink(nullptr));
  // Without a macro formula, GetMacro returns an empty string.
  EXPECT_EQ(u"", box->GetMacro(nullptr));
  // An empty address removes the link.
  box->SetCellLink(&book, TCellAddress(), nullptr);
  EXPECT_EQ(nullptr, box->Obj->FindSubrecord(ObjFt::CblsFmla));

  std::unique_ptr<TMsObj> list = TMsObj::CreateListBox(counter, nullptr);
  // Rows 1 to 3 of column 5, all absolute, give $E$1:$E$3.
  list->SetInputRange(&book, {TCellAddress::CreateAbs(1, 5, true, true), TCellAddress::CreateAbs(3, 5, true, true)},
                      false, nullptr);
  EXPECT_EQ("$E$1:$E$3", RangeText(list->GetInputRange(&book)));
  EXPECT_EQ(u"=$E$1:$E$3", list->GetInputRangeText(nullptr));
  // Ends on two different sheets are refused with message 87.
  EXPECT_EQ(87, XlsMessageOf([&] {
              list->SetInputRange(&book,
                                  {TCellAddress::CreateSheet(u"Sheet1", 1, 1, false, false),
                                   TCellAddress::CreateSheet(u"Sheet2", 5, 2, false, false)},
                                  false, nullptr);
            }));
  // The linked cell of a list is its scroll bar formula.
  list->SetCellLink(&book, TCellAddress::Create(4, 3), nullptr);
  EXPECT_NE(nullptr, list->Obj->FindFormula(ObjFt::SbsFmla));
  // The list, now holding a scroll bar formula, must write, read and write again to the same
  // bytes.
  const TBytes written = WriteObj(*list->Obj);
  EXPECT_EQ(ToHex(written), ToHex(WriteObj(*ReadObj(written))));
}

TEST(MsObj, TheLinkedCellOfAnActiveXControlIsItsControlFormula) {
  TFakeWorkbook book;
  int32_t counter = 0;
  auto parts = std::make_unique<TPartsAndRelationships>();
  std::unique_ptr<TMsObj> control =
      TMsObj::CreateActiveX(counter, nullptr, u"Forms.CheckBox.1", parts.get(), nullptr, nullptr);
  EXPECT_TRUE(control->IsActiveX());
  EXPECT_TRUE(control->IsControl());
  // For an ActiveX control, the link goes into the picture formula: a single table token, with one
  // linked-cell token.
  control->SetCellLink(&book, TCellAddress::CreateAbs(2, 2, true, true), nullptr);
  TPicFmlaObjSubrecord* pic = control->Obj->FindPicFormula();
  EXPECT_TRUE(pic->Formula->IsSingleTableToken());
  EXPECT_EQ(1, pic->GetLinkedCellTokens()->Count());
  EXPECT_EQ("$B$2", RangeText({control->GetCellLinkAddress(&book), control->GetCellLinkAddress(&book)}));
  EXPECT_EQ(u"=$B$2", control->GetCellLink(nullptr));
  // With its relationships it copies.
  EXPECT_TRUE(control->CopyTo(nullptr)->IsActiveX());
}

TEST(MsObj, CopiesOfPicturesChartsAndEmbeddedObjects) {
  int32_t counter = 0;
  // Mended: a linked picture has no storage to lose and copies.
  std::vector<TTokenPtr> tokens;
  // Arguments are first row 0, first column 0, last row 3, last column 2, all absolute, giving
  // A1:C4 once read back.
  tokens.push_back(MakeToken<TAreaToken>(0x25, 0, 0, 3, 2, true, true, true, true));
  std::unique_ptr<TMsObj> linked = TMsObj::CreateLinkedPicture(
      counter, nullptr, std::make_unique<TObjFormula>(std::make_unique<TParsedTokenList>(std::move(tokens))));
  EXPECT_TRUE(linked->IsLinkedPicture());
  std::unique_ptr<TMsObj> linkedCopy = linked->CopyTo(nullptr);
  EXPECT_TRUE(linkedCopy->IsLinkedPicture());
  TFakeWorkbook book;
  EXPECT_EQ("$A$1:$C$4", RangeText(linkedCopy->Obj->FindPicFormula()->GetRange(&book)));

  // An OLE object without package relationships keeps message 27.
  TObjectProperties props;
  props.OleProgId = u"Package";
  // The OLE object is built with null relationship arguments. Copying it fails with message 27.
  std::unique_ptr<TMsObj> ole = TMsObj::CreateOleObject(counter, &props, nullptr, nullptr, nullptr);
  EXPECT_EQ(u"Package", ole->OleProgId);
  EXPECT_EQ(27, XlsMessageOf([&] { ole->CopyTo(nullptr); }));

  // A copied chart object owns a chart of its own.
  std::unique_ptr<TMsObj> chart =
      TMsObj::CreateChart(counter, nullptr, true, std::make_unique<TDzvChart>(nullptr, true));
  // The copy's chart is a different object from the source's, and the copy reports object type 5.
  std::unique_ptr<TMsObj> chartCopy = chart->CopyTo(nullptr);
  ASSERT_NE(nullptr, chartCopy->GetChart());
  EXPECT_NE(chart->GetChart(), chartCopy->GetChart());
  EXPECT_EQ(5, chartCopy->GetObjType());
}

}  // namespace
}  // namespace dzv::obj_test
