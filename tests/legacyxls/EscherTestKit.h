#pragma once
// What the drawing record tests share: a workbook's records loaded with its
// drawing group and sheet drawings as trees, written back; trees loaded from
// a bare BIFF8 record stream; the BIFF8 records of written bytes; shapes built
// in code on a sheet of fixed sizes.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Ole2TestKit.h"
#include "legacyxls/DrawingRecordStream.h"
#include "legacyxls/DzvFormats.h"
#include "legacyxls/EscherAnchor.h"
#include "legacyxls/EscherRecords.h"
#include "legacyxls/XlsBaseRecords.h"

namespace legacyxls::kit {

// The records of a workbook's stream with its drawings as trees, and the
// stream they write.
void LoadDrawingBook(const fs::path& file, TDrawingRecordStream& book);
plat::TBytes SaveDrawingBook(const TDrawingRecordStream& book);

// A tree loaded from a bare stream of BIFF8 records whose first record
// starts the drawing; the error text when loading fails, else "".
std::string LoadTree(const plat::TBytes& stream, TEscherTree& tree);
// The tree's records as written.
plat::TBytes SaveTree(const TEscherTree& tree);
// (id, body size) of every record of a stream.
std::vector<std::pair<uint16_t, size_t>> RecordSizes(const plat::TBytes& stream);

// One Escher record: header and body.
plat::TBytes Esc(uint16_t pre, uint16_t id, const plat::TBytes& body);

// Lower-case hexadecimal of n bytes.
std::string Hex(const uint8_t* p, size_t n);

// Columns 100 wide and rows 20 high, unless set otherwise.
class FixedSheet : public IAnchorSheet {
 public:
  std::vector<int32_t> Widths, Heights;
  int32_t GetColWidth(int32_t aCol, bool) override {
    return aCol < static_cast<int32_t>(Widths.size()) ? Widths[static_cast<size_t>(aCol)] : 100;
  }
  int32_t GetRowHeight(int32_t aRow, bool) override {
    return aRow < static_cast<int32_t>(Heights.size()) ? Heights[static_cast<size_t>(aRow)] : 20;
  }
};

// Shape ids handed out from 2000 on.
class CountingShapeIds : public IEscherShapeIds {
 public:
  uint32_t Next = 2000;
  int32_t Shapes = 0;
  uint32_t IncMaxShapeId() override {
    ++Shapes;
    return Next++;
  }
  void DecShapeCount() override { --Shapes; }
};

// A sheet drawing built in code: root, patriarch group with its own shape.
struct BuiltDrawing {
  explicit BuiltDrawing(TEscherDwgGroupCache* group = nullptr);
  TEscherTree Tree;
  CountingShapeIds Ids;
  TEscherContainerRecord* Patriarch();
  // A shape container under the patriarch: shape record, anchor, client data.
  TEscherSpContainerRecord* AddShape(uint32_t aShapeId, const TClientAnchor& aAnchor, IAnchorSheet* sSheet);
  // The container's sizes follow its children.
  void Finish();
};

// A fixture of the drawing record tests' data folder.
inline fs::path Drawings(const std::string& name) { return fs::path(DVX_TEST_DATA_DIR) / "drawingrecords" / name; }

// A picture's placement: rows and columns of its corners, and its name.
inline TImageProperties ImageProps(int32_t row1, int32_t col1, int32_t row2, int32_t col2,
                                   const char16_t* name = u"pic") {
  TImageProperties p;
  p.Row1 = row1;
  p.Col1 = col1;
  p.Row2 = row2;
  p.Col2 = col2;
  p.FileName = name;
  return p;
}

}  // namespace legacyxls::kit
