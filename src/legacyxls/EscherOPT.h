#pragma once
// Shape property tables: the properties of one shape (or the drawing
// group's defaults). The engine reads the pictures a table shows (counted
// references into the workbook's picture store) and the shape name, writes
// the pictures' current store positions back on save, and builds the tables
// of the shapes it creates. Every other property stays as bytes.

#include <cstdint>
#include <memory>
#include <vector>

#include "legacyxls/DzvFormats.h"
#include "legacyxls/EscherRecords.h"
#include "platform/rtl/UString.h"

namespace plat {
class TStream;
}

namespace legacyxls {

class TEscherBSERecord;

class TEscherOPTRecord : public TEscherDataRecord {
 public:
  TEscherOPTRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
                   TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
  ~TEscherOPTRecord() override;

  // A picture table: the bytes go to the picture store (shared with an
  // equal picture already there), the name follows the four properties.
  static std::unique_ptr<TEscherOPTRecord> CreateFromDataImg(const plat::TBytes& aPict, TXlsImgTypes aPicType,
                                                             plat::UStringView PicName,
                                                             TEscherDwgGroupCache* aDwgGroupCache,
                                                             TEscherDwgCache* aDwgCache,
                                                             TEscherContainerRecord* aParent);
  static std::unique_ptr<TEscherOPTRecord> GroupCreateFromData(TEscherDwgGroupCache* aDwgGroupCache,
                                                               TEscherDwgCache* aDwgCache,
                                                               TEscherContainerRecord* aParent);
  static std::unique_ptr<TEscherOPTRecord> CreateFromDataNote(TEscherDwgGroupCache* aDwgGroupCache,
                                                              TEscherDwgCache* aDwgCache,
                                                              TEscherContainerRecord* aParent);
  static std::unique_ptr<TEscherOPTRecord> CreateFromDataAutoFilter(TEscherDwgGroupCache* aDwgGroupCache,
                                                                    TEscherDwgCache* aDwgCache,
                                                                    TEscherContainerRecord* aParent);

  const plat::UString& ShapeName() const { return FShapeName; }
  int32_t BlipCount() const { return static_cast<int32_t>(BlipPtr.size()); }
  TEscherBSERecord* Blip(int32_t i) const { return BlipPtr.at(static_cast<size_t>(i)); }

  // Through the shape container holding the table: its anchor (zeros when
  // there is none) and its first row and column.
  int32_t Row() const;
  int32_t Col() const;
  TClientAnchor GetAnchor() const;
  void SetAnchor(const TClientAnchor& aAnchor, IAnchorSheet* sSheet);

  // Single-picture tables only.
  void GetImageFromStream(plat::TStream& Data, TXlsImgTypes& DataType) const;
  void ChangeRef(TEscherBSERecord* aBSE);
  void ReplaceImg(const plat::TBytes& Data, TXlsImgTypes DataType);

  void AfterCreate() override;
  void SaveToStream(TOle2File& DataStream, TBreakList& BreakList) override;
  std::unique_ptr<TEscherRecord> DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t RowOfs, int32_t ColOfs,
                                          IAnchorSheet* dSheet) override;
  LEGACYXLS_ESCHER_RECREATE(TEscherOPTRecord)

 private:
  std::vector<TEscherBSERecord*> BlipPtr;
  std::vector<uint32_t> BlipPos;
  plat::UString FShapeName;
  TEscherSpContainerRecord* FShape = nullptr;

  // The entry for the bytes, inserted or shared, with one reference more;
  // its 0-based position in the store.
  int32_t AddBlip(const plat::TBytes& aPict, TXlsImgTypes aPicType);
  TEscherClientAnchorRecord* Anchor() const;
  void ReleaseBlips();
};

}  // namespace legacyxls
