/*
 * Resolves a file XF index through the XF map to a style or cell XF, then to its font's character
 * set, and caches the answer per XF. Lookup and Store hold a single charset-encoding pair.
 */
#include "engine/biff8/FontCodepageCache.h"

#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/Biff8XFMap.h"
#include "engine/core/FontRecord.h"
#include "engine/core/XFRecord.h"
#include "engine/core/XFRecordList.h"

namespace dzv {

int32_t TFontCodepageCache::CharsetOfXF(int32_t xfIndex) {
  // The table is sized on first use to the map's count at that moment.
  if (!tableMade_) {
    charsets_.assign(static_cast<size_t>(xfMap_.Count()), 0);
    tableMade_ = true;
  }
  if (xfIndex < 0 || static_cast<size_t>(xfIndex) >= charsets_.size()) return 0;
  int16_t& slot = charsets_[static_cast<size_t>(xfIndex)];
  if (slot != 0) return slot - 1;
  int32_t index = 0;
  bool isStyle = false;
  int32_t charset = 0;
  if (xfMap_.GetXF(xfIndex, index, isStyle)) {
    const TXFRecordList& list = isStyle ? globals_.StyleXFs : globals_.CellXFs;
    if (index >= 0 && index < list.Count()) {
      if (const TFontRecord* font = globals_.Fonts.GetFontRecord(list[index]->FontIndex)) charset = font->CharSet;
    }
  }
  // The charset is stored plus one, so a known charset 0 reads as 1 and is not looked up again;
  // failed lookups are cached as charset 0 too.
  slot = static_cast<int16_t>(charset + 1);
  return charset;
}

const TDzvEncoding* TFontCodepageCache::Lookup(int32_t charset) const {
  return charset == lastCharset_ ? lastEncoding_.get() : nullptr;
}

void TFontCodepageCache::Store(int32_t charset, const TDzvEncoding& encoding) {
  lastCharset_ = charset;
  lastEncoding_ = std::make_unique<TDzvEncoding>(encoding);
}

}  // namespace dzv
