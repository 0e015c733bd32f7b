#pragma once
// A whole .xls workbook loaded into the model and saved over the streams of
// the file it came from, and the records of a file as the independent record
// walker lists them.

#include <gtest/gtest.h>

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

inline std::vector<TWalkerRecord> WalkerRecords(const fs::path& xls) {
  std::string output;
  EXPECT_EQ(0, RunCommand("/usr/bin/python3 " + Quote(DataPath("biff8", "record_walker.py")) + " --substreams " +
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
  EXPECT_EQ(0, RunCommand("/usr/bin/python3 -c \"import sys, xlrd\n"
                          "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n" +
                              script + "\" " + Quote(xls),
                          out));
  return out;
}

}  // namespace dzv::biff8test
