#pragma once
// A whole .xls workbook loaded into the model and saved over the streams of
// the file it came from, and the records of a file as the independent record
// walker lists them.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/SaveData.h"

namespace dzv::biff8test {

struct TXlsTestBook {
  TFontWorkbook Api;
  TWorkbook Book{&Api};
  plat::TBytes Source;

  explicit TXlsTestBook(plat::TBytes file) : Source(std::move(file)) {
    Api.Fonts = [this] { return &Book.Globals->Fonts; };
    plat::TMemoryStream stream(Source);
    TOle2File ole(stream);
    ole.OpenStreamByName(u"Workbook");
    Book.LoadFromOle(ole);
  }
  plat::TBytes Save() {
    // The output outlives the compound file, which writes into it until it
    // goes.
    plat::TMemoryStream output;
    plat::TMemoryStream input(Source);
    TOle2File ole(input);
    TSaveData save;
    Book.SaveToOle(ole, output, &save);
    return output.Bytes();
  }
};

// A record of the walker: its substream (BOFs at level 0 counted from 0), id
// and the whole record in hex.
struct TWalkerRecord {
  int32_t Substream = 0;
  int32_t Id = 0;
  std::string Hex;
};

// The fixes the chart records get when a chart is read, applied to records
// (headers included) as another program wrote them: LINEFORMAT's automatic
// colour flag and colour index 77 agree, CHARTFORMAT's reserved bytes are
// zero and its flags keep fVaried only.
inline void ApplyChartLoadFixes(plat::TBytes& records) {
  for (size_t pos = 0; pos + 4 <= records.size();) {
    const int32_t id = records[pos] | records[pos + 1] << 8;
    const size_t size = static_cast<size_t>(records[pos + 2] | records[pos + 3] << 8);
    uint8_t* body = records.data() + pos + 4;
    if (pos + 4 + size > records.size()) break;
    if (id == 0x1007 && size >= 12) {
      if (body[8] & 0x8) {
        body[10] = 77;
        body[11] = 0;
      } else if (body[10] == 77 && body[11] == 0) {
        body[8] |= 0x8;
      }
    } else if (id == 0x1014 && size >= 18) {
      std::fill(body, body + 16, uint8_t{0});
      body[16] &= 0x1;
      body[17] = 0;
    }
    pos += 4 + size;
  }
}

// The same for records given in hexadecimal.
inline std::string ChartRecordHexAsLoaded(const std::string& hex) {
  plat::TBytes bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  ApplyChartLoadFixes(bytes);
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

inline std::vector<TWalkerRecord> WalkerRecords(const fs::path& xls) {
  std::string output;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "record_walker.py")) + " --substreams " +
                              Quote(xls),
                          output));
  std::vector<TWalkerRecord> out;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    TWalkerRecord r;
    std::string id;
    f >> r.Substream >> id >> r.Hex;
    r.Id = std::stoi(id, nullptr, 16);
    out.push_back(std::move(r));
  }
  return out;
}

// What a Python snippet prints about a file that xlrd has opened (with
// formatting information) as b.
inline std::string XlrdPrint(const fs::path& xls, const std::string& script) {
  std::string out;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import sys, xlrd\n"
                          "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n" +
                              script + "\" " + Quote(xls),
                          out));
  return out;
}

}  // namespace dzv::biff8test
