#include "engine/biff8/Sheet.h"

namespace dzv {

TSheet::TSheet(TWorkbookGlobals* globals, bool isMacroSheet)
    : Globals(globals),
      Cells(std::make_unique<TCellList>(globals, isMacroSheet, nullptr, &ColInfo)),
      Drawing(globals ? &globals->DrawingGroup : nullptr, 0x00EC, 0),
      HeaderImages(globals ? &globals->HeaderImageGroup : nullptr, 0x0866, 14) {
  // The used area takes in the merged areas (right column inclusive there).
  Cells->WidenDimensions = [this](int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
    TXlsCellRange used = TXlsCellRange::Create(top, left, bottom, right + 1);
    MergedCells.ExtendBounds(used);
    left = used.Left;
    top = used.Top;
    right = used.Right - 1;
    bottom = used.Bottom;
  };
}

TSheet::~TSheet() = default;

TCustomView* TSheet::FindCustomView(const TViewGuid& guid) const {
  for (const auto& v : CustomViews)
    if (v->Begin && v->Begin->GetGuid() == guid) return v.get();
  return nullptr;
}

}  // namespace dzv
