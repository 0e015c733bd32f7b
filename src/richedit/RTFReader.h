#pragma once
// The RTF reader: parses RTF bytes into a flat list of formatted runs that
// the editor replays into its document. The tokenizer keeps the character
// state of every group: it is saved at "{" and restored at "}".
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/AlphaColor.h"
#include "platform/rtl/UString.h"
#include "richedit/Font.h"
#include "richedit/REElement.h"

namespace plat {
class TBitmap;
}

namespace richedit {

// Whether a picture's bytes are worth decoding: the size a codec reads from
// the header (before any pixel is decoded) is within 16 megapixels, or the
// codec tells only by decoding.
bool DecodableSize(const std::string& bytes);

enum class TDvxRTFBaseLine { bNormal, bSubScript, bSuperScript };
enum class TDvxRTFBulletType { rbtNone, rbtStart, rbtItem, rbtEnd };

struct TDvxRTFColor {
  int32_t ID = 0;
  plat::TAlphaColor Color = 0xFF000000u;
  bool Auto = false;  // the empty entry: the default colour
};

struct TDvxRTFFont {
  int32_t ID = 0;  // the N of \fN
  UString Name;
  int32_t CodePage = 0;
};

struct TDvxRTFElement {
  TAlignment Alignment = TAlignment::taLeftJustify;
  TDvxRTFBaseLine BaseLine = TDvxRTFBaseLine::bNormal;
  UString Text;  // a single CR is a line break
  plat::TAlphaColor BkColor = 0;
  plat::TAlphaColor Color = 0;
  UString FontName;
  int32_t FontSize = -1;  // points; -1 leaves the editor's
  TFontStyles FontStyle = TFontStyles::None;
  std::shared_ptr<const plat::TBitmap> Bitmap;
  int32_t Indent = 0;  // twips
  TDvxRTFBulletType BulletType = TDvxRTFBulletType::rbtNone;
  bool Tab = false;
  UString URL;
  int32_t PicWidth = 0, PicHeight = 0;
  int32_t FontCharset = 0;
  int32_t ListLevel = 0;  // of a list item: its nesting level (\ilvl), 0 = outermost
};

class TDvxRTFDocument {
 public:
  // Parses the root group of the RTF bytes. Damaged input never reads out
  // of bounds: unbalanced braces end at the end of the data, groups nested
  // too deeply are skipped.
  void Parse(std::string_view rtf);

  std::vector<TDvxRTFElement> ElementTable;
  std::vector<TDvxRTFFont> FontTable;
  std::vector<TDvxRTFColor> ColorTable;

  static int32_t CharsetToCodePage(int32_t charset);
  // A picture from its \pict attributes and bytes, or null when the kind is
  // not read or the bytes cannot be decoded. Metafiles are read for the
  // device-independent bitmap they hold, bounded by the bytes present.
  static std::shared_ptr<const plat::TBitmap> DecodeMetafileBitmap(std::string_view bytes);
};

}  // namespace richedit
