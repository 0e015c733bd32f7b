/*
 * Reads pictures stored as IMDATA records, together with the old OBJ records that carry their
 * anchors. TMsObj95 takes the object type and the cell anchor from an OBJ body. TImDataRecord
 * finds the image format in its own header and joins its body with its continue chain to get the
 * image bytes. A metafile comes out as it is stored, and a bitmap is converted to PNG.
 * AddToDrawing hands the picture and anchor to a callback registered process-wide through
 * SetAnchoredPictureAdder; until one is registered, no picture is added.
 */
#include "engine/biff8/ImDataRecords.h"

#include <atomic>

#include "engine/biff8/Biff8Shared.h"
#include "engine/biff8/SheetDrawings.h"
#include "engine/containers/Pictures.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {
// The last anchor field starts at offset 24 and is two bytes long, so an anchor needs a 26-byte
// body.
constexpr int32_t kAnchorEnd = 26;
constexpr int32_t kImDataHeader = 8;
constexpr int32_t kMetafileHeader = 8;
constexpr int32_t kCfMetafile = 2;
constexpr int32_t kCfBitmap = 9;
constexpr int32_t kEnvWindows = 1;

// Atomic, so the adder can be registered and read from different threads.
std::atomic<TAnchoredPictureAdder> anchoredPictureAdder{nullptr};

std::unique_ptr<TContinueRecord> CloneChain(const TContinueRecord* chain) {
  std::unique_ptr<TContinueRecord> none;
  if (chain == nullptr) return none;
  std::unique_ptr<TBaseRecord> copy = chain->Clone(nullptr);
  return std::unique_ptr<TContinueRecord>(static_cast<TContinueRecord*>(copy.release()));
}

// The body from from on, then the bodies of the chain.
plat::TBytes Joined(const TxBaseRecord& record, size_t from) {
  plat::TBytes out;
  // When from lies past the record's own body, only the continue bodies are joined. For example, a
  // metafile skips 16 bytes: the IMDATA header plus the metafile header.
  if (from < record.Data.size()) out.assign(record.Data.begin() + static_cast<std::ptrdiff_t>(from), record.Data.end());
  for (const TContinueRecord* c = record.Continue.get(); c != nullptr; c = c->Continue.get())
    out.insert(out.end(), c->Data.begin(), c->Data.end());
  return out;
}
}  // namespace

TMsObj95::TMsObj95(plat::TBytes body, std::unique_ptr<TContinueRecord>& continueRecord)
    : TxBaseRecord(kObjId, std::move(body), continueRecord) {}

int32_t TMsObj95::GetObjType() const {
  if (DataSize() < 6) return -1;
  const int32_t type = GetUInt16(4);
  // The type is read at offset 4. A body shorter than 6 bytes, a type of 10, or a type above 20
  // gives -1.
  return (type >= 0 && type <= 9) || (type >= 11 && type <= 20) ? type : -1;
}

TClientAnchor TMsObj95::GetAnchor() const {
  if (DataSize() < kAnchorEnd) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  const int32_t grbit = GetUInt16(8);
  TClientAnchor anchor;
  // When bit 0x0004 is clear, the picture neither moves nor resizes. When it is set, bit 0x0002
  // chooses between move-and-resize and move only.
  if ((grbit & 0x0004) == 0)
    anchor.AnchorFlags = kAnchorDontMoveDontResize;
  else
    anchor.AnchorFlags = (grbit & 0x0002) != 0 ? kAnchorMoveAndResize : kAnchorMoveDontResize;
  anchor.Col1 = GetUInt16(10);
  anchor.Dx1 = GetUInt16(12);
  anchor.Row1 = GetUInt16(14);
  anchor.Dy1 = GetUInt16(16);
  anchor.Col2 = GetUInt16(18);
  anchor.Dx2 = GetUInt16(20);
  anchor.Row2 = GetUInt16(22);
  anchor.Dy2 = GetUInt16(24);
  return anchor;
}

std::unique_ptr<TBaseRecord> TMsObj95::ShallowClone() const {
  std::unique_ptr<TContinueRecord> chain = CloneChain(Continue.get());
  return std::make_unique<TMsObj95>(Data, chain);
}

TImDataRecord::TImDataRecord(plat::TBytes body, std::unique_ptr<TContinueRecord>& continueRecord,
                             std::unique_ptr<TMsObj95> pictureObj)
    : TxBaseRecord(kId, std::move(body), continueRecord), pictureObj_(std::move(pictureObj)) {}

TXlsImgType TImDataRecord::GetImageType() const {
  if (DataSize() < 4) return TXlsImgType::Unknown;
  // A metafile counts only with environment 1. A bitmap counts whatever its environment.
  const int32_t cf = GetUInt16(0), env = GetUInt16(2);
  if (cf == kCfMetafile && env == kEnvWindows) return TXlsImgType::Wmf;
  if (cf == kCfBitmap) return TXlsImgType::Png;
  return TXlsImgType::Unknown;
}

plat::TBytes TImDataRecord::GetImageData() const {
  switch (GetImageType()) {
    case TXlsImgType::Wmf:
      return Joined(*this, kImDataHeader + kMetafileHeader);
    case TXlsImgType::Png: {
      // The bitmap is a DIB without its file header; the file header put
      // before it points at the pixels after the colour table.
      const plat::TBytes dib = Joined(*this, kImDataHeader);
      // A DIB that fails to convert, or converts to some other type, gives an empty result rather
      // than an error.
      try {
        TXlsImgType written = TXlsImgType::Unknown;
        plat::TBytes png;
        ConvertImage(DibToBmp(dib, 0), TXlsImgType::Png, written, png);
        if (written == TXlsImgType::Png) return png;
      } catch (const plat::Exception&) {
      }
      return {};
    }
    default:
      return {};
  }
}

bool TImDataRecord::AddToDrawing(TDrawing& drawing, const TSheet* sheet, int32_t sheetIndex,
                                 IWorkbookApi* workbook) const {
  // Each check that fails returns false, and false always means nothing was added to the drawing.
  if (!pictureObj_ || pictureObj_->GetObjType() != TMsObj95::kPicture) return false;
  const TXlsImgType type = GetImageType();
  if (type == TXlsImgType::Unknown) return false;
  const plat::TBytes picture = GetImageData();
  if (picture.empty()) return false;
  const TAnchoredPictureAdder add = anchoredPictureAdder.load();
  if (add == nullptr) return false;
  try {
    add(drawing, workbook, sheet, sheetIndex, picture, static_cast<int32_t>(type), pictureObj_->GetAnchor());
  } catch (const plat::Exception&) {
    // A picture that does not decode or an anchor off the sheet: the
    // rest of the file still loads.
    return false;
  }
  return true;
}

void SetAnchoredPictureAdder(TAnchoredPictureAdder adder) { anchoredPictureAdder.store(adder); }

std::unique_ptr<TBaseRecord> TImDataRecord::ShallowClone() const {
  std::unique_ptr<TContinueRecord> chain = CloneChain(Continue.get());
  std::unique_ptr<TMsObj95> obj;
  // The attached object is cloned too, so the copy keeps its own anchor source.
  if (pictureObj_) obj.reset(static_cast<TMsObj95*>(pictureObj_->ShallowClone().release()));
  return std::make_unique<TImDataRecord>(Data, chain, std::move(obj));
}

}  // namespace dzv
