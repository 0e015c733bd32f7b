#pragma once
// The drawing workbooks of the drawing benches, as .xls bytes: LibreOffice's
// 2,000-shape workbook (tests/data/drawingrecords/many_shapes.xls: one sheet
// of 2,000 small pictures showing 40 distinct images), or that sheet with
// copies - 1 copies made by the workbook itself (each copy a drawing of its
// own with new shape ids); the ten-copy one (20,000 shapes) has 400 of its
// pictures given images of their own (the PNG of the test data with a
// numbered tail after its end), so that its drawing group stores 400 more
// pictures. Each file is made once per process.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/biff8/Workbook.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/SaveData.h"
#include "engine/drawingrecords/DrawingCaches.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "platform/rtl/Stream.h"
#include "WorkbookBench.h"

namespace benchsupport {

inline plat::TBytes SaveWorkbook(dzv::TWorkbook& book, const plat::TBytes& template_) {
  // The output outlives the compound file, which writes into it until it
  // goes.
  plat::TMemoryStream output;
  plat::TMemoryStream input(template_);
  dzv::TOle2File target(input);
  dzv::TSaveData save;
  book.SaveToOle(target, output, &save);
  return output.Bytes();
}

inline const plat::TBytes& ManyShapes() {
  static const plat::TBytes bytes =
      plat::ReadFileBytes(DVX_SHARE_DIR "/../../tests/data/drawingrecords/many_shapes.xls");
  return bytes;
}

// The first count pictures of the workbook's sheets show images of their own.
inline void GiveOwnPictures(dzv::TWorkbook& book, int32_t count) {
  const plat::TBytes png = plat::ReadFileBytes(DVX_SHARE_DIR "/../../tests/data/drawingrecords/picture.png");
  int32_t given = 0;
  for (int32_t s = 0; s < book.SheetCount() && given < count; ++s) {
    auto* drawing = dynamic_cast<dzv::TEscherDrawing*>(book.Sheet(s).Drawing.get());
    if (drawing == nullptr || !drawing->Stream().DwgCache().OPTCache) continue;
    dzv::TEscherOPTCache& pictures = *drawing->Stream().DwgCache().OPTCache;
    for (int32_t i = 0; i < pictures.Count() && given < count; ++i, ++given) {
      plat::TBytes own = png;
      for (int32_t shift = 0; shift < 32; shift += 8) own.push_back(static_cast<uint8_t>(given >> shift));
      pictures.Item(i)->ReplaceBlipFromData(own, static_cast<int32_t>(dzv::TXlsImgType::Png));
    }
  }
}

// The file of copies x 2,000 shapes; the one of ten copies with 400 pictures
// of their own.
inline const plat::TBytes& DrawingBenchFile(int copies) {
  static std::map<int, plat::TBytes> made;
  auto it = made.find(copies);
  if (it != made.end()) return it->second;
  TBenchWorkbook api;
  dzv::TWorkbook book(&api);
  LoadWorkbook(book, ManyShapes());
  if (copies > 1) book.InsertSheets(0, nullptr, copies - 1, 0);
  if (copies == 10) GiveOwnPictures(book, 400);
  return made.emplace(copies, SaveWorkbook(book, ManyShapes())).first->second;
}

// The 40 pictures of the drawing records' fixture (length-prefixed PNGs).
inline const std::vector<plat::TBytes>& FortyPictures() {
  static const std::vector<plat::TBytes> pictures = [] {
    std::vector<plat::TBytes> out;
    const plat::TBytes all = plat::ReadFileBytes(DVX_SHARE_DIR "/../../tests/data/drawingrecords/pictures_40.bin");
    size_t at = 0;
    while (at + 4 <= all.size()) {
      const uint32_t size = all[at] | (all[at + 1] << 8) | (all[at + 2] << 16) | (static_cast<uint32_t>(all[at + 3]) << 24);
      at += 4;
      if (size > all.size() - at) break;
      out.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at), all.begin() + static_cast<std::ptrdiff_t>(at + size));
      at += size;
    }
    return out;
  }();
  return pictures;
}

}  // namespace benchsupport
