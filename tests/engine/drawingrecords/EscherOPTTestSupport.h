#pragma once
// Helpers of the property table tests: tables built by hand, a workbook
// with a palette of its own, and a blip store to hold pictures.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/biff8/PaletteRecord.h"
#include "engine/core/DzvFont.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawingrecords/BlipEntry.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/EscherTestSupport.h"

namespace dzv::escher_test {

// (word, op) entries followed by complex data.
inline TBytes OptTable(std::initializer_list<std::pair<uint16_t, uint32_t>> entries, const TBytes& complex = {}) {
  TBytes b;
  for (const auto& [w, op] : entries) {
    Put16(b, w);
    Put32(b, op);
  }
  b.insert(b.end(), complex.begin(), complex.end());
  return b;
}

// Bytes of the hexadecimal text the table listing prints ("-": none).
inline TBytes FromHex(const std::string& hex) {
  TBytes b;
  if (hex == "-") return b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

// A table decoded as a record of n entries over data.
inline std::unique_ptr<TEscherOPTRecord> DecodeOpt(int32_t n, const TBytes& data,
                                                   TEscherDwgGroupCache* groupCache = nullptr,
                                                   TEscherDwgCache* dwgCache = nullptr) {
  auto r = std::make_unique<TEscherOPTRecord>(
      TEscherRecordHeader::Make(3, n, kEscherOPTId, static_cast<int64_t>(data.size())), groupCache, dwgCache,
      nullptr);
  r->LoadFromBytes(data);
  return r;
}

// A workbook whose palette starts as the default one.
class TPaletteWorkbook : public IWorkbookApi, public IColorWorkbook {
 public:
  TPaletteWorkbook() {
    for (int32_t i = 0; i < 56; ++i) palette_[static_cast<size_t>(i)] = TPaletteRecord::Default().GetColor(i);
  }
  void SetEntry(int32_t index1, TUIColor c) { palette_[static_cast<size_t>(index1 - 1)] = c; }

  TDzvFont GetFont(int32_t) override { return TDzvFont(); }
  int32_t AddFont(const TDzvFont&) override { return 0; }
  TUIColor GetColorPalette(int32_t index) override { return palette_[static_cast<size_t>(index - 1)]; }
  int32_t NearestColorIndex(TUIColor) override { return 1; }
  int32_t GetPaletteColorCount() override { return 56; }
  TDrawingColor GetColorTheme(TThemeColor) override { return TDrawingColor::FromRgb(0, 0, 0); }

 private:
  std::array<TUIColor, 56> palette_{};
};

// A workbook's drawing group with an empty blip store.
struct TStoreGroup {
  explicit TStoreGroup(IWorkbookApi* workbook = nullptr) {
    GroupCache.Workbook = workbook;
    Store = std::make_unique<TEscherBStoreRecord>(TEscherRecordHeader::Make(0xF, 0, kEscherBStoreId, 0), &GroupCache,
                                                  nullptr, nullptr);
  }
  ~TStoreGroup() {
    // The tables go before the store they point into.
    Tables.clear();
    Store.reset();
  }
  TEscherOPTRecord* NewTable() {
    Tables.push_back(std::make_unique<TEscherOPTRecord>(&GroupCache, &DwgCache, nullptr));
    return Tables.back().get();
  }
  TEscherBSERecord* Entry(int32_t i) { return static_cast<TEscherBSERecord*>(Store->ContainedRecords[i]); }

  TEscherDwgGroupCache GroupCache;
  TEscherDwgCache DwgCache;
  std::unique_ptr<TEscherBStoreRecord> Store;
  std::vector<std::unique_ptr<TEscherOPTRecord>> Tables;
};

inline uint32_t ArgbOf(const TDrawingColor& c, IWorkbookApi* workbook = nullptr) {
  return c.ToColor(ColorWorkbookOf(workbook)).ToArgb();
}

}  // namespace dzv::escher_test
