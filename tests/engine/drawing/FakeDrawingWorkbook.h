#pragma once
// A workbook for drawing tests: a theme of its own (the default one unless a
// test replaces it), a black palette, the default font, an active sheet with
// the merged ranges a test lists, and pictures by index.

#include <map>
#include <vector>

#include "engine/core/CellRange.h"
#include "engine/drawing/DrawingWorkbook.h"
#include "engine/drawing/Theme.h"
#include "platform/rtl/Stream.h"

namespace dzv::testing {

class FakeDrawingWorkbook : public IDrawingWorkbook {
 public:
  struct Picture {
    plat::TBytes Bytes;
    TXlsImgType Type = TXlsImgType::Png;
  };

  TThemeRef Theme = TTheme::CreateIntf();
  int32_t ActiveSheet = 1;
  std::vector<TXlsCellRange> MergedRanges;        // 1-based
  std::map<int32_t, Picture> Pictures;            // by 1-based picture index
  std::vector<plat::UString> PicturePathsAsked;   // the object paths GetImage was given

  TUIColor GetColorPalette(int32_t) override { return TUIColor::FromRgb(0, 0, 0); }
  int32_t NearestColorIndex(TUIColor) override { return 1; }
  int32_t GetPaletteColorCount() override { return 56; }
  TDrawingColor GetColorTheme(TThemeColor color) override { return dzv::GetColorTheme(*Theme, color); }
  TThemeFont* GetThemeFont(int32_t kind) override { return dzv::GetThemeFont(*Theme, kind); }
  TThemeRef GetTheme() override { return Theme; }
  TDzvFont GetDefaultFont() override { return TDzvFont::Default(); }
  int32_t GetActiveSheet() override { return ActiveSheet; }
  void GetMergedCell(int32_t row, int32_t col, TXlsCellRange& range) override {
    for (const TXlsCellRange& r : MergedRanges)
      if (r.HasRowCol(row, col)) {
        range = r;
        return;
      }
    range = TXlsCellRange::Create(row, col, row, col);
  }
  IRowColSize* GetRowColSize() override { return nullptr; }
  void GetImage(int32_t index, const plat::UString& objectPath, plat::TStream& stream,
                TXlsImgType& imageType) override {
    PicturePathsAsked.push_back(objectPath);
    const auto it = Pictures.find(index);
    if (it == Pictures.end()) return;
    stream.WriteBytes(it->second.Bytes);
    imageType = it->second.Type;
  }
};

}  // namespace dzv::testing
