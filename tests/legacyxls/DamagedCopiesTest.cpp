// Damaged copies of LibreOffice, xlwt and engine-made workbooks with
// drawings, comments and names, through the older engine: each copy is
// either refused with a message or opened, saved, and opened again from
// its save with the same sheets. A save the engine's own reader refuses
// would be a file the user cannot open again.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Ole2TestKit.h"
#include "legacyxls/LegacyXlsFile.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsSheet.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace damagedcopiestest {

// The workbook's sheet count, or -1 when the bytes are refused (with the
// message in *refusal).
int32_t OpenAndSave(const plat::TBytes& bytes, plat::TBytes* saved, std::string* refusal = nullptr) {
  TLegacyXlsFile f(nullptr);
  f.Connect();
  try {
    plat::TMemoryStream in(bytes);
    f.LoadFromStream(in);
  } catch (const plat::Exception& e) {
    if (refusal) *refusal = plat::ToUtf8(e.Message());
    return -1;
  }
  const int32_t sheets = f.SheetCount();
  if (saved) {
    plat::TMemoryStream out;
    try {
      f.SaveAsXls(out);
    } catch (const plat::Exception&) {
      // A copy that opens but cannot be written is refused at save, with a
      // message: the user keeps the file as it was.
      saved->clear();
      return sheets;
    }
    *saved = out.Bytes();
  }
  return sheets;
}

// A damaged copy is refused with a message that says what is damaged, or
// opens, and what it saves opens again with the same sheets.
void CheckCopy(const plat::TBytes& copy, const std::string& what, int& opened, int& refused) {
  plat::TBytes saved;
  std::string refusal;
  const int32_t sheets = OpenAndSave(copy, &saved, &refusal);
  if (sheets < 0) {
    ++refused;
    // A refusal says what is damaged, not only that an index ran out.
    EXPECT_NE(refusal.rfind("List index out of bounds", 0), 0u) << what << ": " << refusal;
    return;
  }
  ++opened;
  if (saved.empty()) return;
  refusal.clear();
  EXPECT_EQ(OpenAndSave(saved, nullptr, &refusal), sheets)
      << what << ": the copy opened and saved, but its save does not open: " << refusal;
}

TEST(DamagedCopies, OpenedCopiesSaveIntoFilesTheReaderOpens) {
  const kit::fs::path data(DVX_TEST_DATA_DIR);
  std::vector<kit::fs::path> files;
  for (const char* folder : {"legacyxls", "drawingrecords"})
    for (const auto& e : kit::fs::directory_iterator(data / folder))
      if (e.path().extension() == ".xls") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 15u);
  int opened = 0, refused = 0;
  for (const kit::fs::path& file : files) {
    const plat::TBytes original = kit::ReadBytes(file);
    // Each copy changes one byte past the container's header: 48 offsets
    // spread over the file, each set to 0x00, 0xFF or its value plus 0x41.
    for (int k = 0; k < 48; ++k) {
      const size_t at = 512 + (original.size() - 512) * static_cast<size_t>(k) / 48;
      for (const int how : {0, 1, 2}) {
        plat::TBytes copy = original;
        copy[at] = how == 0 ? 0x00 : how == 1 ? 0xFF : static_cast<uint8_t>(copy[at] + 0x41);
        if (copy == original) continue;
        CheckCopy(copy, file.filename().string() + ": byte " + std::to_string(at) + " changed (" + std::to_string(how) + ")",
                  opened, refused);
      }
    }
  }
  EXPECT_GT(opened, 100);
  EXPECT_GT(refused, 10);
}

// A container whose Workbook stream is the given bytes.
plat::TBytes InContainer(const plat::TBytes& stream) {
  const std::span<const uint8_t> empty = EmptyWorkbook();
  plat::TMemoryStream in(plat::TBytes(empty.begin(), empty.end()));
  TOle2File file(in);
  file.SelectStream(u"Workbook");
  plat::TMemoryStream out;
  file.PrepareForWrite(out, u"Workbook", {});
  file.WriteMem(stream.data(), static_cast<int64_t>(stream.size()));
  file.FinishWrite();
  return out.Bytes();
}

plat::TBytes WorkbookStream(const kit::fs::path& file) {
  plat::TMemoryStream in(kit::ReadBytes(file));
  TOle2File ole(in);
  ole.SelectStream(u"Workbook");
  plat::TBytes bytes(static_cast<size_t>(ole.GetLength()));
  ole.ReadMem(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

// A stream cut short is refused when it is opened, saying how many of its
// sheets it holds, not opened empty to fail when saved.
TEST(DamagedCopies, AStreamCutBeforeItsSheetsIsRefusedAtOpen) {
  const plat::TBytes stream = WorkbookStream(kit::fs::path(DVX_TEST_DATA_DIR) / "legacyxls/xlwt_sheets.xls");
  ASSERT_GT(stream.size(), 100u);
  const size_t firstRecord = 4 + (stream[2] | stream[3] << 8);
  // Where the last sheet's BOF starts.
  size_t lastBof = 0;
  for (size_t pos = 0; pos + 4 <= stream.size(); pos += 4 + (stream[pos + 2] | stream[pos + 3] << 8))
    if ((stream[pos] | stream[pos + 1] << 8) == 0x0809) lastBof = pos;
  struct TCase {
    size_t Length;
    const char* Message;
  } cases[] = {
      {firstRecord, "Error reading Excel records. File invalid: the workbook stream ends before its sheet list"},
      {lastBof, "Error reading Excel records. File invalid: the workbook stream holds 1 of the 2 sheets it lists"},
  };
  for (const TCase& c : cases) {
    std::string refusal;
    EXPECT_EQ(OpenAndSave(InContainer(plat::TBytes(stream.begin(), stream.begin() + c.Length)), nullptr, &refusal), -1)
        << c.Length;
    EXPECT_EQ(refusal, c.Message) << c.Length;
  }
  // The whole stream opens.
  EXPECT_EQ(OpenAndSave(InContainer(stream), nullptr), 2);
}

// What xlrd reads of a file: each sheet's name and first column, or
// "refused".
std::string XlrdColumns(const kit::fs::path& file) {
  std::string out;
  EXPECT_EQ(kit::RunCommand(DVX_TEST_PYTHON " -c \"import sys, xlrd\n"
                            "try:\n"
                            "    b = xlrd.open_workbook(sys.argv[1])\n"
                            "except Exception:\n"
                            "    print('refused')\n"
                            "    sys.exit(0)\n"
                            "print([(s.name, s.col_values(0)) for s in b.sheets()])\" " +
                                kit::Quoted(file),
                            out),
            0)
      << out;
  return out;
}

// Streams cut inside their last sheet (make_cut_streams.py: the stream of
// stream_whole.xls, whose sheet "Two" holds 10, 11 and 12 in A1:A3, cut
// after that sheet's BOF and after its first cell, zeros after the cut):
// xlrd refuses them, and so does the engine, naming the sheet, where it
// opened them with the sheet's cells lost and saved them without a word.
TEST(DamagedCopies, AStreamCutInsideItsLastSheetIsRefusedNamingTheSheet) {
  const kit::fs::path data = kit::fs::path(DVX_TEST_DATA_DIR) / "legacyxls";
  for (const char* cut : {"stream_cut_after_last_bof.xls", "stream_cut_after_first_cell.xls"}) {
    std::string refusal;
    EXPECT_EQ(OpenAndSave(kit::ReadBytes(data / cut), nullptr, &refusal), -1) << cut;
    EXPECT_EQ(refusal, "Error reading Excel records. File invalid (Sheet \"Two\")") << cut;
    EXPECT_EQ(XlrdColumns(data / cut), "refused\n") << cut;
    // Opened by name, as the sheet chooser opens files, the same.
    TLegacyXlsFile f(nullptr);
    f.Connect();
    try {
      f.OpenFile(plat::FromUtf8((data / cut).string()));
      ADD_FAILURE() << cut << " opened";
    } catch (const plat::Exception& e) {
      EXPECT_EQ(plat::ToUtf8(e.Message()), refusal) << cut;
    }
    EXPECT_EQ(f.SheetCount(), 0) << cut;
  }
  // The whole stream opens with every cell, as xlrd reads it.
  EXPECT_EQ(XlrdColumns(data / "stream_whole.xls"), "[('One', [1.5]), ('Two', [10.0, 11.0, 12.0])]\n");
  TLegacyXlsFile f(nullptr);
  f.Connect();
  f.OpenFile(plat::FromUtf8((data / "stream_whole.xls").string()));
  ASSERT_EQ(f.SheetCount(), 2);
  f.SetActiveSheet(2);
  EXPECT_EQ(plat::ToUtf8(f.GetActiveSheetName()), "Two");
  for (int32_t row = 1; row <= 3; ++row) EXPECT_EQ(f.GetCellValue(row, 1), TXlsVariant(9.0 + row)) << row;
  EXPECT_EQ(f.GetCellValue(4, 1), TXlsVariant());
}

// The records of a workbook stream, and the stream they make.
struct TRecord {
  uint16_t Id;
  plat::TBytes Body;
};

std::vector<TRecord> Records(const plat::TBytes& stream) {
  std::vector<TRecord> out;
  for (size_t pos = 0; pos + 4 <= stream.size();) {
    const size_t len = stream[pos + 2] | stream[pos + 3] << 8;
    if (pos + 4 + len > stream.size()) break;
    out.push_back({static_cast<uint16_t>(stream[pos] | stream[pos + 1] << 8),
                   plat::TBytes(stream.begin() + pos + 4, stream.begin() + pos + 4 + len)});
    pos += 4 + len;
  }
  return out;
}

plat::TBytes Stream(const std::vector<TRecord>& records) {
  plat::TBytes out;
  for (const TRecord& r : records) {
    const size_t n = r.Body.size();
    out.insert(out.end(), {static_cast<uint8_t>(r.Id), static_cast<uint8_t>(r.Id >> 8), static_cast<uint8_t>(n),
                           static_cast<uint8_t>(n >> 8)});
    out.insert(out.end(), r.Body.begin(), r.Body.end());
  }
  return out;
}

// The workbooks with drawings whose drawing records are damaged below.
std::vector<kit::fs::path> DrawingFiles() {
  const kit::fs::path data(DVX_TEST_DATA_DIR);
  std::vector<kit::fs::path> files = {data / "drawingrecords/drawings.xls", data / "drawingrecords/many_shapes.xls",
                                      data / "drawingrecords/shapes.xls", data / "legacyxls/lo_comments.xls",
                                      data / "biff8/lo_features.xls"};
  return files;
}

// A shape's client anchor atom whose id is one higher reads as a client
// data atom standing inside its drawing record, with no OBJ of its own. The
// copy opens; its save must open too, which it did not while the writer
// ended a drawing record at every client atom, OBJ or none.
TEST(DamagedCopies, AClientAtomInsideADrawingRecordIsWrittenBackWhereItStood) {
  const uint8_t anchorHeader[8] = {0x00, 0x00, 0x10, 0xF0, 0x12, 0x00, 0x00, 0x00};
  int copies = 0;
  for (const kit::fs::path& file : DrawingFiles()) {
    const std::vector<TRecord> records = Records(WorkbookStream(file));
    int inFile = 0;
    for (size_t i = 0; i < records.size() && inFile < 6; ++i) {
      if (records[i].Id != 0x00EC) continue;
      const plat::TBytes& body = records[i].Body;
      const auto at = std::search(body.begin(), body.end(), std::begin(anchorHeader), std::end(anchorHeader));
      if (at == body.end()) continue;
      std::vector<TRecord> damaged = records;
      damaged[i].Body[static_cast<size_t>(at - body.begin()) + 2] = 0x11;
      plat::TBytes saved;
      std::string refusal;
      const int32_t sheets = OpenAndSave(InContainer(Stream(damaged)), &saved, &refusal);
      ASSERT_GT(sheets, 0) << file.filename().string() << " record " << i << ": " << refusal;
      ASSERT_FALSE(saved.empty()) << file.filename().string() << " record " << i;
      refusal.clear();
      EXPECT_EQ(OpenAndSave(saved, nullptr, &refusal), sheets)
          << file.filename().string() << " record " << i << ": " << refusal;
      ++copies, ++inFile;
    }
  }
  EXPECT_GE(copies, 10);
}

// Damage inside the drawing records (MSODRAWINGGROUP, MSODRAWING, OBJ, TXO
// and their CONTINUE records): bytes changed, runs of bytes set, bodies cut
// and records dropped. Each copy is refused or saves into a file that opens.
TEST(DamagedCopies, CopiesWithDamagedDrawingRecordsSaveIntoFilesTheReaderOpens) {
  int opened = 0, refused = 0;
  for (const kit::fs::path& file : DrawingFiles()) {
    const std::vector<TRecord> records = Records(WorkbookStream(file));
    const std::string name = file.filename().string();
    auto check = [&](const std::vector<TRecord>& damaged, const std::string& what) {
      CheckCopy(InContainer(Stream(damaged)), name + " " + what, opened, refused);
    };
    int drawingRecords = 0;
    for (size_t i = 0; i < records.size() && drawingRecords < 8; ++i) {
      const uint16_t id = records[i].Id;
      const bool afterDrawing = i > 0 && (records[i - 1].Id == 0x00EC || records[i - 1].Id == 0x00EB ||
                                          records[i - 1].Id == 0x01B6);
      if (id != 0x00EB && id != 0x00EC && id != 0x005D && id != 0x01B6 && !(id == 0x003C && afterDrawing)) continue;
      ++drawingRecords;
      const size_t n = records[i].Body.size();
      // Eight offsets over the body, each changed four ways.
      for (size_t k = 0; k < 8 && n > 0; ++k) {
        const size_t at = n * k / 8;
        for (int how = 0; how < 4; ++how) {
          std::vector<TRecord> damaged = records;
          plat::TBytes& body = damaged[i].Body;
          if (how == 0) body[at] = 0x00;
          if (how == 1) body[at] = static_cast<uint8_t>(body[at] + 1);
          if (how == 2) body[at] ^= 0x80;
          if (how == 3) std::fill(body.begin() + at, body.begin() + std::min(n, at + 4), uint8_t{0xFF});
          if (body != records[i].Body)
            check(damaged, "record " + std::to_string(i) + " byte " + std::to_string(at) + " (" + std::to_string(how) + ")");
        }
      }
      for (const size_t cut : {n / 2, n - std::min<size_t>(n, 1)}) {
        if (cut >= n) continue;
        std::vector<TRecord> damaged = records;
        damaged[i].Body.resize(cut);
        check(damaged, "record " + std::to_string(i) + " cut to " + std::to_string(cut));
      }
      std::vector<TRecord> damaged = records;
      damaged.erase(damaged.begin() + static_cast<std::ptrdiff_t>(i));
      check(damaged, "record " + std::to_string(i) + " dropped");
    }
  }
  EXPECT_GT(opened, 50);
  EXPECT_GT(refused, 10);
}

}  // namespace damagedcopiestest
}  // namespace legacyxls
