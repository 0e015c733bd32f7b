#pragma once
// Small records passed between the drawing model, the readers and writers
// and the workbook API: picture crops, header picture sizes and custom XML
// parts.

#include <cstdint>
#include <vector>

#include "engine/core/Identifiers.h"
#include "platform/rtl/UString.h"

namespace dzv {

struct TCropArea {
  int32_t CropFromTop = 0, CropFromBottom = 0, CropFromLeft = 0, CropFromRight = 0;

  static TCropArea Empty() { return TCropArea(); }
  static TCropArea Create(int32_t top, int32_t bottom, int32_t left, int32_t right) {
    return TCropArea{top, bottom, left, right};
  }
  void SetNull() { *this = TCropArea{-1, -1, -1, -1}; }
  bool IsNull() const { return CropFromTop < 0 && CropFromBottom < 0 && CropFromLeft < 0 && CropFromRight < 0; }
  friend bool operator==(const TCropArea&, const TCropArea&) = default;
  bool Equals(const TCropArea& o) const { return *this == o; }
};

struct THeaderOrFooterAnchor {
  int64_t Width = 0, Height = 0;

  static THeaderOrFooterAnchor Create(int64_t width, int64_t height) { return THeaderOrFooterAnchor{width, height}; }
  THeaderOrFooterAnchor Copy() const { return *this; }
  bool IsEmpty() const { return Width == 0 && Height == 0; }
  bool HasSize() const { return !IsEmpty(); }
  bool Equals(const THeaderOrFooterAnchor& o) const {
    if (IsEmpty() || o.IsEmpty()) return IsEmpty() == o.IsEmpty();
    return Width == o.Width && Height == o.Height;
  }
  // The length the BIFF8 client-anchor record of a header picture declares.
  static constexpr int32_t RecordLength() { return 8; }
};

class TCustomXmlPart {
 public:
  TGUID ItemId;
  plat::UString Xml;

  static TCustomXmlPart Create(const TGUID& itemId, plat::UString xml, const std::vector<plat::UString>& schemas) {
    TCustomXmlPart p;
    p.ItemId = itemId;
    p.Xml = std::move(xml);
    p.schemas_ = schemas;
    return p;
  }
  // Copies: changing the result leaves the record as it was.
  std::vector<plat::UString> GetSchemas() const { return schemas_; }
  void SetSchemas(const std::vector<plat::UString>& schemas) { schemas_ = schemas; }

 private:
  std::vector<plat::UString> schemas_;
};

}  // namespace dzv
