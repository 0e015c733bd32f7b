#pragma once
// Drawing objects of Excel 95 and older workbooks: the plain OBJ record with
// the object's anchor in it, and the IMDATA record after a picture object
// that holds the picture. Loading such a file keeps only the pictures.

#include <cstdint>
#include <memory>

#include "engine/core/ClientAnchor.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/XlsImgType.h"

namespace dzv {

class IWorkbookApi;
class TDrawing;
class TSheet;

// Trace type of an old drawing object, or picture, that a loader leaves out.
inline constexpr int32_t kOldObjectLeftOutTrace = 0x2000;

class TMsObj95 final : public TxBaseRecord {
 public:
  static constexpr int32_t kChart = 5;
  static constexpr int32_t kPicture = 8;

  // Takes over the chain.
  TMsObj95(plat::TBytes body, std::unique_ptr<TContinueRecord>& continueRecord);

  // The object type, -1 for a value outside 0-9 and 11-20 (or a body too
  // short to hold it).
  int32_t GetObjType() const;
  // The anchor of the object; the flags come from bits 0x0004 (moves with
  // its cells) and 0x0002 (sizes with them). A body too short for the
  // anchor is message 4.
  TClientAnchor GetAnchor() const;

  std::unique_ptr<TBaseRecord> ShallowClone() const override;
};

class TImDataRecord final : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x007F;

  // Takes over the chain and the picture object that came before it (none
  // when there was none).
  TImDataRecord(plat::TBytes body, std::unique_ptr<TContinueRecord>& continueRecord,
                std::unique_ptr<TMsObj95> pictureObj);

  const TMsObj95* PictureObj() const { return pictureObj_.get(); }

  // Wmf for a Windows metafile, Png for a bitmap (which GetImageData gives
  // as PNG), Unknown otherwise.
  TXlsImgType GetImageType() const;
  // A bitmap as PNG through the engine's image converter (empty when it
  // cannot decode it), a metafile without its headers, else empty.
  plat::TBytes GetImageData() const;
  // Adds the picture to drawing (the sheet's, sheetIndex 0-based) anchored
  // as its OBJ says. False, with nothing added, when there is no OBJ, the
  // picture cannot be read or the drawing cannot take it.
  bool AddToDrawing(TDrawing& drawing, const TSheet* sheet, int32_t sheetIndex, IWorkbookApi* workbook) const;

  std::unique_ptr<TBaseRecord> ShallowClone() const override;

 private:
  std::unique_ptr<TMsObj95> pictureObj_;
};

// Adds a picture to a sheet's drawing at an anchor (the drawing's AddImage,
// the image properties holding the anchor alone). The drawing records
// install it when their module starts; without it old pictures are left out.
using TAnchoredPictureAdder = void (*)(TDrawing& drawing, IWorkbookApi* workbook, const TSheet* sheet,
                                       int32_t sheetIndex, const plat::TBytes& picture, int32_t imageType,
                                       const TClientAnchor& anchor);
void SetAnchoredPictureAdder(TAnchoredPictureAdder adder);

}  // namespace dzv
