#pragma once
// Helpers of the cell storage tests: a workbook that answers fonts, bodies
// of cell records, and the python tools over files of a temporary folder.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/DzvFont.h"
#include "engine/core/FontRecord.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/core/WorkbookApi.h"

namespace dzv::biff8test {

using dzv::testing::CoreErrorOf;
using dzv::testing::XlsMessageOf;

// Font i is a font of size i points; AddFont gives back the size. Given
// the font list of a workbook, its fonts instead, as the workbook object
// answers them.
class TFontWorkbook : public IWorkbookApi {
 public:
  std::function<TFontRecordList*()> Fonts;
  TDzvFont GetFont(int32_t index) override {
    if (Fonts) return Fonts()->GetFont(index);
    TDzvFont f = TDzvFont::Init();
    f.Size20 = index * 20;
    return f;
  }
  int32_t AddFont(const TDzvFont& font) override {
    if (Fonts) return Fonts()->AddOrFindFont(font);
    return font.Size20 / 20;
  }
};

inline void PutUInt16(plat::TBytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutUInt32(plat::TBytes& b, uint32_t v) {
  PutUInt16(b, v & 0xFFFF);
  PutUInt16(b, v >> 16);
}
inline uint16_t GetUInt16At(const plat::TBytes& b, size_t pos) {
  return static_cast<uint16_t>(b.at(pos) | (b.at(pos + 1) << 8));
}
inline uint32_t GetUInt32At(const plat::TBytes& b, size_t pos) {
  return GetUInt16At(b, pos) | (static_cast<uint32_t>(GetUInt16At(b, pos + 2)) << 16);
}

// The 6-byte row, column and XF header of a cell body.
inline plat::TBytes CellHeader(uint16_t row, uint16_t col, uint16_t xf) {
  plat::TBytes b;
  PutUInt16(b, row);
  PutUInt16(b, col);
  PutUInt16(b, xf);
  return b;
}

// Texts as the python tools write them: the hex of their UTF-16LE bytes.
inline std::vector<plat::UString> ReadHexStrings(const fs::path& file) {
  std::vector<plat::UString> out;
  const plat::TBytes bytes = plat::ReadFileBytes(file);
  std::string text(bytes.begin(), bytes.end());
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find('\n', pos);
    const std::string line = text.substr(pos, end - pos);
    plat::UString s;
    for (size_t i = 0; i + 4 <= line.size(); i += 4) {
      const int lo = std::stoi(line.substr(i, 2), nullptr, 16);
      const int hi = std::stoi(line.substr(i + 2, 2), nullptr, 16);
      s.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    out.push_back(s);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return out;
}

// Runs xlrd_tool.py with a command and two files.
inline void RunXlrdTool(const std::string& command, const fs::path& in, const fs::path& out) {
  std::string output;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "xlrd_tool.py")) + " " + command + " " +
                              Quote(in) + " " + Quote(out) + " 2>&1",
                          output))
      << output;
}

}  // namespace dzv::biff8test
