#pragma once
// The small records the option slots of the workbook object hand out and
// take: the sheet view, the paper dimensions with the paper size table, and
// the workbook and shared-workbook protection switches.

#include <cstdint>
#include <span>

#include "platform/rtl/UString.h"

namespace dzv {

// 0 normal, 1 page layout, 2 page break preview.
enum TSheetViewType : int32_t { svNormal = 0, svPageLayout = 1, svPageBreakPreview = 2 };

struct TSheetView {
  int32_t ViewType = svNormal;
  bool ShowWhitespace = true;
  bool ShowRuler = true;
  // Percent; 0 when the view has none set.
  int32_t NormalZoom = 0;
  int32_t PageLayoutZoom = 0;
  int32_t PageBreakPreviewZoom = 0;
  friend bool operator==(const TSheetView&, const TSheetView&) = default;
};

struct TWorkbookProtectionOptions {
  bool LockWindows = false;
  bool LockStructure = false;
  friend bool operator==(const TWorkbookProtectionOptions&, const TWorkbookProtectionOptions&) = default;
};

struct TSharedWorkbookProtectionOptions {
  bool SharingWithTrackChanges = false;
  friend bool operator==(const TSharedWorkbookProtectionOptions&,
                         const TSharedWorkbookProtectionOptions&) = default;
};

// A paper's name and size in hundredths of an inch.
struct TPaperDimensions {
  plat::UString PaperName;
  double Width = 0;
  double Height = 0;

  TPaperDimensions() = default;
  TPaperDimensions(plat::UString name, double width, double height)
      : PaperName(std::move(name)), Width(width), Height(height) {}
  void Clear() { *this = TPaperDimensions(); }
  bool IsEmpty() const { return PaperName.empty() && Width == 0 && Height == 0; }
  double WidthInPoints() const { return Width * 72 / 100; }
  double HeightInPoints() const { return Height * 72 / 100; }
};

// The SETUP record's paper size codes with a name and a size; false for a
// code without an entry (then the name of code 0 and no size).
bool FindPaperSize(int32_t code, TPaperDimensions& result);

// The paper a sheet prints on: the table entry of the code, else the paper
// the printer driver data names (a reserved word and a wide DEVMODE), else
// A4 with no name.
TPaperDimensions PaperDimensionsOf(int32_t paperSize, std::span<const uint8_t> driverData);

}  // namespace dzv
