// The sheet settings records of a BIFF8 sheet: COLINFO, DEFCOLWIDTH, WINDOW2,
// PLV, SCL, PANE, SELECTION, WINDOW1, the page setup records, HEADERFOOTER
// and the page breaks, read from a run of records (16-bit id, 16-bit size,
// body); then everything is written again, each size held against what was
// written, and the header and footer texts turned into HTML.

#include "FuzzInput.h"
#include "FuzzRecordWriter.h"
#include "engine/biff8/ColInfo.h"
#include "engine/biff8/HeaderFooterHtml.h"
#include "engine/biff8/PageBreaks.h"
#include "engine/biff8/PageSetup.h"
#include "engine/biff8/WindowRecords.h"
#include "platform/rtl/Exception.h"

using namespace dzv;

namespace {

// Holds what Read fills in from the records. A later record of a kind kept in a single field or
// pointer replaces the earlier one, and Window1 stays null unless a WINDOW1 record came.
struct TSheetSettings {
  TColInfoList Columns;
  TWindow Window;
  std::unique_ptr<TWindow1Record> Window1;
  TPageSetup Page;
  THPageBreakList RowBreaks;
  TVPageBreakList ColBreaks;
};

// Files one record body by its id. Ids not listed are ignored, and a body the engine refuses
// throws to the caller, which drops only that record.
void Read(TSheetSettings& s, int32_t id, const plat::TBytes& body) {
  switch (id) {
    case TColInfoRecord::kId: s.Columns.AddRecord(TColInfoRecord(id, body, nullptr)); break;
    // 0x0055 is DEFCOLWIDTH, read as one 16-bit value into the column list's default width.
    case 0x0055: s.Columns.DefColWidthChars = ReadUInt16Record(body); break;
    case TWindow2Record::kId: s.Window.Window2 = TWindow2Record::CreateFromBody(id, body); break;
    case TPlvRecord::kId: s.Window.Plv = std::make_unique<TPlvRecord>(id, body); break;
    case TSCLRecord::kId: s.Window.Scl = std::make_unique<TSCLRecord>(id, body); break;
    case TPaneRecord::kId: s.Window.Pane = TPaneRecord::CreateFromBody(id, body); break;
    case TBiff8SelectionRecord::kId: s.Window.Selection->LoadRecord(TBiff8SelectionRecord(id, body)); break;
    case TWindow1Record::kId: s.Window1 = std::make_unique<TWindow1Record>(id, body); break;
    case PageRecordIds::Header: s.Page.HeaderFooter.SetHeader(ReadHeaderText(body)); break;
    case PageRecordIds::Footer: s.Page.HeaderFooter.SetFooter(ReadHeaderText(body)); break;
    case PageRecordIds::HCenter: s.Page.HCenter = ReadBoolRecord(body); break;
    case PageRecordIds::VCenter: s.Page.VCenter = ReadBoolRecord(body); break;
    case PageRecordIds::LeftMargin: s.Page.LeftMargin = ReadDoubleRecord(body); break;
    case PageRecordIds::RightMargin: s.Page.RightMargin = ReadDoubleRecord(body); break;
    case PageRecordIds::TopMargin: s.Page.TopMargin = ReadDoubleRecord(body); break;
    case PageRecordIds::BottomMargin: s.Page.BottomMargin = ReadDoubleRecord(body); break;
    case PageRecordIds::Setup: s.Page.SetSetup(std::make_unique<TSetupRecord>(id, body)); break;
    case PageRecordIds::Pls: s.Page.Pls = std::make_unique<TPlsRecord>(id, body); break;
    case PageRecordIds::PrintSize: s.Page.PrintSize = ReadUInt16Record(body); break;
    case PageRecordIds::HeaderFooter: {
      TViewGuid guid;
      // The HEADERFOOTER body is loaded only when HeaderFooterTarget accepts it; the guid it fills
      // is not used further.
      if (TPageSetup::HeaderFooterTarget(body, guid)) s.Page.LoadHeaderFooter(body);
      break;
    }
    case THPageBreak::kRecordId: s.RowBreaks.LoadRecord(TxBaseRecord(id, body)); break;
    case TVPageBreak::kRecordId: s.ColBreaks.LoadRecord(TxBaseRecord(id, body)); break;
    default: break;
  }
}

// The caller works out the reported size before write runs, so it is what the object announced
// before saving. A write that throws skips the comparison.
template <typename Fn>
void WriteChecked(int64_t reported, Fn write) {
  fuzz::TCountingWriter writer;
  try {
    write(writer);
  } catch (const plat::Exception&) {
    return;  // a value past the xls limits
  }
  fuzz::CheckWritten(writer, reported);
}

void WriteAll(TSheetSettings& s) {
  WriteChecked(s.Columns.TotalSize(), [&](IDataStream& w) { s.Columns.SaveToStream(w, nullptr); });
  WriteChecked(s.Window.TotalSize(nullptr, false), [&](IDataStream& w) { s.Window.SaveToStream(w, nullptr, false); });
  if (s.Window1) WriteChecked(s.Window1->TotalSize(), [&](IDataStream& w) { s.Window1->SaveToStream(w, nullptr, 0); });
  // Page.TotalSize can throw on its own, so it has its own handler; when it throws, nothing is
  // written for the page.
  try {
    const int32_t size = s.Page.TotalSize();
    WriteChecked(size, [&](IDataStream& w) { s.Page.SaveToStream(w, nullptr, TViewGuid{}); });
  } catch (const plat::Exception&) {
  }
  WriteChecked(s.RowBreaks.TotalSize(nullptr), [&](IDataStream& w) { s.RowBreaks.SaveToStream(w, nullptr, nullptr); });
  WriteChecked(s.ColBreaks.TotalSize(nullptr), [&](IDataStream& w) { s.ColBreaks.SaveToStream(w, nullptr, nullptr); });
  // A fixed clock keeps the HTML from depending on when the run happens.
  THeaderFooterHtmlSource source;
  source.Clock = [] { return plat::TDateTime(45000.5); };
  const THeaderAndFooter& hf = s.Page.HeaderFooter;
  // All six texts are converted, including those no record set.
  for (const plat::UString* text : {&hf.DefaultHeader, &hf.DefaultFooter, &hf.EvenHeader, &hf.EvenFooter,
                                    &hf.FirstHeader, &hf.FirstFooter})
    HeaderFooterToHtml(source, *text, u"<img>", nullptr, 1, 3, 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TSheetSettings settings;
  // Records are a little-endian 16-bit id and 16-bit size, then the body. For example, the bytes
  // 55 00 02 00 0A 00 give id 0x0055 with the 2-byte body 0A 00. A size past the end is clipped to
  // what is left, and fewer than four trailing bytes are dropped.
  for (size_t at = 0; at + 4 <= size;) {
    const int32_t id = data[at] | (data[at + 1] << 8);
    const size_t bodySize = std::min<size_t>(data[at + 2] | (data[at + 3] << 8), size - at - 4);
    const plat::TBytes body(data + at + 4, data + at + 4 + bodySize);
    at += 4 + bodySize;
    try {
      Read(settings, id, body);
    } catch (const plat::Exception&) {
    }
  }
  // Writing starts only after every record is read, so each object is saved in its final state.
  WriteAll(settings);
  return 0;
}
