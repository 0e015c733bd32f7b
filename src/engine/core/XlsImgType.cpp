/*
 * Picks a picture format from a file name by lower-casing the text from its last dot and matching
 * it whole against a fixed table, with Png for anything unmatched.
 */
#include "engine/core/XlsImgType.h"

namespace dzv {

TXlsImgType ImageTypeFromExtension(plat::UStringView fileName) {
  const size_t dot = fileName.find_last_of(u'.');
  const size_t slash = fileName.find_last_of(u"/\\");
  // A dot before the last slash or backslash belongs to a folder, so "pics.v2/logo" has no
  // extension and gives Png.
  if (dot == plat::UStringView::npos || (slash != plat::UStringView::npos && slash > dot)) return TXlsImgType::Png;
  const plat::UString ext = plat::LowerCase(plat::UString(fileName.substr(dot)));
  struct Entry {
    const char16_t* ext;
    TXlsImgType type;
  };
  static constexpr Entry kTable[] = {{u".emf", TXlsImgType::Emf},  {u".wmf", TXlsImgType::Wmf},
                                     {u".jpeg", TXlsImgType::Jpeg}, {u".png", TXlsImgType::Png},
                                     {u".bmp", TXlsImgType::Bmp},  {u".pict", TXlsImgType::Pict},
                                     {u".tiff", TXlsImgType::Tiff}, {u".gif", TXlsImgType::Gif}};
  for (const Entry& e : kTable)
    if (ext == e.ext) return e.type;
  return TXlsImgType::Png;
}

}  // namespace dzv
