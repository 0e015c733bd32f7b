#pragma once
// The HTML-like markup engine: parses b, i, u, s, sub, sup, font, p, li, a,
// img, hr and br into items and lays them out on PDF pages with word
// wrapping, alignment, indents, hanging bullets, background colours, links,
// pictures and paging.

#include <memory>
#include <vector>

#include "pdf/CoreLibBase.h"
#include "pdf/PDFLibIntf.h"
#include "platform/graphics/Bitmap.h"

namespace pdf {

class TDvxBitmapContainer;

// One item of parsed markup: a text run, a line break (or rule) or a picture.
struct TDvxPDFGraphicsLibHTMLLine {
  TAlphaColor TextColor = 0xFF000000;
  int32_t FontSize = -1;
  TFontStyles FontStyle;
  bool LineBreak = false;
  plat::TBitmap Bitmap;
  bool HasImage = false;
  plat::UString FontName;
  bool IsUrl = false;
  plat::UString Text, URL;
  TAlphaColor BackgroundColor = 0;
  float BitmapHeight = 0, BitmapWidth = 0;
  bool Superscript = false, Subscript = false;
  TDvxGraphicsTextAlign TextAlign = TDvxGraphicsTextAlign::gtaLeading;
  float Offset = 0;
  bool Bullet = false;
  TAlphaColor LineColor = 0;
  bool IsLine = false;
  float TabStop = 0;  // above 0: a tab that moves to the next multiple of this width

  // Back to the initial state (LineColor and IsLine stay).
  void Reset();
};
using TDvxPDFGraphicsLibHTMLLines = std::vector<std::unique_ptr<TDvxPDFGraphicsLibHTMLLine>>;

struct TDvxPDFGraphicsLibHTMLEngine {
  // Pictures come from the container; with AAllowFiles also from "file://"
  // sources.
  static TDvxPDFGraphicsLibHTMLLines ParseHTML(const plat::UString& AHTML, const TDvxBitmapContainer* ABitmapContainer,
                                               bool AAllowFiles = false);
  static plat::TRectF DrawHTMLText(IDvxCustomPDFLib* APDFLib, const plat::UString& Text, const plat::TRectF& Rect,
                                   const TDvxBitmapContainer* ABitmapContainer, bool Paging, float AScale,
                                   bool Calculate, bool AAllowFiles = false);
  static plat::TRectF DrawHTMLText(IDvxCustomPDFLib* APDFLib, const plat::UString& Text, plat::TPointF Point,
                                   const TDvxBitmapContainer* ABitmapContainer, float AScale, bool Calculate,
                                   bool AAllowFiles = false);
};

// Decodes the named entities of the markup in one pass, left to right.
plat::UString DecodeHTMLEntities(plat::UStringView text);

}  // namespace pdf
