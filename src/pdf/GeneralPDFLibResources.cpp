// The document writer's fonts, its header, footer and page number, and its
// hooks into the drawing library.
#include <algorithm>

#include "pdf/FontObjects.h"
#include "pdf/GeneralPDFLib.h"
#include "pdf/GraphicsLibIntf.h"
#include "pdf/ResourceObjects.h"
#include "platform/fonts/SystemFonts.h"

namespace pdf {

using plat::UString;

// Entries are family names that ResolveFontName checks against the installed fonts in this order.
std::vector<UString> TDvxGeneralPDFLib::DefaultFontFallBackList() { return {u"DejaVu Sans", u"WenQuanYi Micro Hei"}; }

// Worked case: "X" is not installed and the list is the default. If DejaVu Sans resolves, that
// installed name is returned. If neither entry resolves, "WenQuanYi Micro Hei" (the last entry) is
// returned unresolved. With an empty list, "X" comes back.
UString TDvxGeneralPDFLib::ResolveFontName(const UString& face) const {
  UString installed = plat::ResolveInstalledFamily(face);
  if (!installed.empty()) return installed;
  for (const UString& entry : FFontFallBackList) {
    installed = plat::ResolveInstalledFamily(entry);
    if (!installed.empty()) return installed;
  }
  return FFontFallBackList.empty() ? face : FFontFallBackList.back();
}

TDvxGeneralPDFLibFont* TDvxGeneralPDFLib::FindFont(const UString& name, bool unicode) const {
  for (TDvxGeneralPDFLibFont* f : FFontList)
    if (!f->IsInactive() && f->Name == name && f->Unicode == unicode) return f;
  return nullptr;
}

void TDvxGeneralPDFLib::SetLibraryFontName(const UString& name) {
  // The flag is raised before the call and cleared on both the normal and the exception path, so a
  // failed setter cannot leave UpdateFont blocked.
  FBlockFontUpdate = true;
  try {
    FPDFGraphicsLib->GetFont().SetName(name);
  } catch (...) {
    FBlockFontUpdate = false;
    throw;
  }
  FBlockFontUpdate = false;
}

namespace {
// Removes only U+0020, not other whitespace. Used to compare a face with FOutput->FontBase.
UString WithoutBlanks(const UString& s) {
  UString r;
  for (char16_t c : s)
    if (c != u' ') r += c;
  return r;
}
}  // namespace

TDvxGeneralPDFLibFont* TDvxGeneralPDFLib::ObtainFont(const UString& face, TFontStyles style, float size, bool unicode,
                                                     bool createUnicode) {
  // The PDF name combines face and style, so each style of a face is a separate font object.
  UString pdfName = PDFFontName(face, style);
  TDvxGeneralPDFLibFont* font = FindFont(pdfName, unicode);
  if (!font) {
    font = FXRefObjects.AddObject(std::make_unique<TDvxGeneralPDFLibFont>(this, pdfName, face, style, size));
    FFontList.push_back(font);
    // A new font is Unicode only when both flags are set, so UpdateFont, which passes
    // createUnicode false, always creates simple fonts.
    font->Unicode = unicode && createUnicode;
    // Metrics, widths and units per em are read once, when the font is created.
    TDvxGeneralPDFLibFontMetrics m = font->Initializer.GetFontMetrics();
    font->Ascent = m.Ascent;
    font->CapHeight = m.CapHeight;
    font->ItalicAngle = m.ItalicAngle;
    font->Descent = m.Descent;
    font->BoxLeft = m.BoxLeft;
    font->BoxTop = m.BoxTop;
    font->BoxRight = m.BoxRight;
    font->BoxBottom = m.BoxBottom;
    font->TrueType = m.TrueType;
    font->Initializer.SetIsFixedWidth(m.Fixed);
    font->Initializer.InitializeCharWidths();
    font->UnitsPerEm = font->Initializer.GetUnitsPerEm();
    // This brace-wrapped marker is what the output writer receives as FontRefName, and fallback
    // entries carry it too.
    font->RefNameOriginal = "{PDFPAGEFONTTEXTREFERENCE" + font->RefNameNotEscaped() + "}";
  }
  // The parts are added lazily, even for a font that already exists. A font whose Unicode flag was
  // turned on later gets its Unicode and descendant objects on the next call.
  if (!font->FontDescriptor)
    font->FontDescriptor = FXRefObjects.AddObject(std::make_unique<TDvxGeneralPDFLibFontDescriptor>(this, font));
  if (font->Unicode && !font->FontUnicode)
    font->FontUnicode = FXRefObjects.AddObject(std::make_unique<TDvxGeneralPDFLibFontUnicode>(this, font));
  if (font->Unicode && !font->FontDescendant)
    font->FontDescendant = FXRefObjects.AddObject(std::make_unique<TDvxGeneralPDFLibFontDescendant>(this, font));
  // Type0 fonts are always embedded; EmbedFonts decides for simple fonts.
  if ((FEmbedFonts || font->Unicode) && font->TrueType && font->Initializer.HasFontFile() && !font->FontFile)
    font->FontFile = FXRefObjects.AddObject(std::make_unique<TDvxGeneralPDFLibFontFile>(this, font));
  return font;
}

void TDvxGeneralPDFLib::UpdateFont(bool AUnicode) {
  // Does nothing while blocked, without a drawing library, or before a document has started.
  if (FBlockFontUpdate || !FPDFGraphicsLib || !FDocumentStarted) return;
  TDvxPDFGraphicsLibFont& libFont = FPDFGraphicsLib->GetFont();
  UString face = ResolveFontName(libFont.Name());
  // The resolved name is written back through SetLibraryFontName, so this change does not call
  // UpdateFont again.
  if (face != libFont.Name()) SetLibraryFontName(face);

  TDvxGeneralPDFLibFont* font = nullptr;
  // Shortcut: the same blank-free face and style as the writer's current simple font, with no
  // Unicode requested, reuses that font by its PDF name instead of calling ObtainFont.
  if (WithoutBlanks(face) == FOutput->FontBase && libFont.Style() == FOutput->FontStyle && !AUnicode &&
      !FOutput->FontUnicode)
    font = FindFont(FOutput->FontName, false);
  if (!font) font = ObtainFont(face, libFont.Style(), libFont.Size(), AUnicode, false);

  FActiveFont = font;
  // The page records each font it uses once, for its resource list.
  if (FActivePage) TDvxGeneralPDFLibPage::AddUnique(FActivePage->Fonts, font);
  TDvxPDFGraphicsLibOutputWriter& out = *FOutput;
  out.FontRefName = plat::FromUtf8(font->RefNameOriginal);
  out.FontSize = libFont.Size();
  // Leading is set equal to the font size.
  out.FontLeading = libFont.Size();
  out.FontColor = libFont.Color();
  out.FontStyle = libFont.Style();
  out.FontName = font->Name;
  out.FontBase = WithoutBlanks(face);
  out.FontWordSpacing = 0;
  out.FontCharSpacing = 0;
  out.FontUnicode = font->Unicode;
  out.FontEmbedding = FEmbedFonts;
  out.FontUsedCharArray = &font->Initializer.GetUsedCharArray();
  out.FontShaper = &font->Initializer;
  out.FontCapHeight = font->CapHeight;
  out.FontUnitsPerEm = static_cast<int32_t>(font->UnitsPerEm);
  // Fallbacks belong to the previous text; SelectUnicodeFont refills them through
  // AddFallbackFonts.
  out.FontFallbacks.clear();
  // Widths are recopied when the font changes, or when one table is empty and the other is not,
  // for example when the font's widths were still empty at the last copy.
  if (FOutputFont != font || out.FontCharWidths.empty() != font->Initializer.GetCharWidths().empty()) {
    out.FontCharWidths = font->Initializer.GetCharWidths();
    out.FontCharArray = font->Initializer.GetCharArray();
    FOutputFont = font;
  }
}

// Collects the text's code points, skipping those below 32. Walks the fall-back list until the
// active font has a glyph for each of them, then makes sure a Unicode font is active and adds
// per-character fallback fonts.
void TDvxGeneralPDFLib::SelectUnicodeFont(const UString& text) {
  if (!FPDFGraphicsLib || !FActiveFont) return;
  std::u32string chars;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = plat::CodePointAt(text, i);
    i += plat::CodeUnitCount(c);
    if (c >= 32) chars.push_back(c);
  }
  auto covers = [&](TDvxGeneralPDFLibFont* f) {
    return std::all_of(chars.begin(), chars.end(),
                       [&](char32_t c) { return f->Initializer.GlyphOf(c) >= 0; });
  };
  auto switchTo = [&](const UString& face) {
    // A font that has not been used for any character yet is marked inactive, so FindFont and
    // SubsetFonts skip it.
    if (FActiveFont && FActiveFont->Initializer.GetUsedCharArray().empty()) {
      FActiveFont->SetInactive(true);
      FActiveFont = nullptr;
    }
    SetLibraryFontName(face);
    UpdateFont(true);
  };
  for (const UString& entry : FFontFallBackList) {
    // For "A€", a font lacking a glyph for € fails covers, so the next fall-back entry is tried.
    if (FActiveFont && covers(FActiveFont)) break;
    switchTo(ResolveFontName(entry));
  }
  if (!FActiveFont) return;
  // Requests the same face again as Unicode. If UpdateFont still returns a simple font, that font
  // is flagged Unicode in place and updated again, so the writer sees FontUnicode true.
  if (!FActiveFont->Unicode) {
    UString face = FActiveFont->Base;
    if (FActiveFont->Initializer.GetUsedCharArray().empty()) {
      FActiveFont->SetInactive(true);
      FActiveFont = nullptr;
    }
    SetLibraryFontName(ResolveFontName(face));
    UpdateFont(true);
    if (FActiveFont && !FActiveFont->Unicode) {
      FActiveFont->Unicode = true;
      UpdateFont(true);
    }
  }
  if (FActiveFont) AddFallbackFonts(chars);
}

void TDvxGeneralPDFLib::AddFallbackFonts(const std::u32string& chars) {
  // Characters the chosen face lacks come, one by one, from a face that
  // fontconfig finds for them; what no face holds stays with the chosen one.
  TDvxPDFGraphicsLibFont& libFont = FPDFGraphicsLib->GetFont();
  std::vector<TDvxGeneralPDFLibFont*> fonts;
  for (char32_t c : chars) {
    // Characters the chosen font or an already chosen fallback covers are skipped, so each
    // fallback font is added at most once.
    if (FActiveFont->Initializer.GlyphOf(c) >= 0) continue;
    if (std::any_of(fonts.begin(), fonts.end(),
                    [&](TDvxGeneralPDFLibFont* f) { return f->Initializer.GlyphOf(c) >= 0; }))
      continue;
    auto cached = FCharFaces.find(c);
    if (cached == FCharFaces.end())
      cached = FCharFaces.emplace(c, plat::FindFamilyCovering(std::u32string(1, c), FActiveFont->Base)).first;
    // An empty cached face means no face was found; the character stays with the chosen font.
    if (cached->second.empty()) continue;
    TDvxGeneralPDFLibFont* font = ObtainFont(cached->second, libFont.Style(), libFont.Size(), true, true);
    // Also skipped when the face found resolves to the active font or still has no glyph for the
    // character.
    if (font == FActiveFont || font->Initializer.GlyphOf(c) < 0) continue;
    fonts.push_back(font);
  }
  FOutput->FontFallbacks.clear();
  for (TDvxGeneralPDFLibFont* font : fonts) {
    if (FActivePage) TDvxGeneralPDFLibPage::AddUnique(FActivePage->Fonts, font);
    // The writer gets the fallback's marker and pointers into its initializer's tables, so
    // characters drawn later are recorded in that font.
    FOutput->FontFallbacks.push_back({plat::FromUtf8(font->RefNameOriginal), &font->Initializer.GetCharArray(),
                                      &font->Initializer.GetCharWidths(), &font->Initializer.GetUsedCharArray(),
                                      &font->Initializer});
  }
}

void TDvxGeneralPDFLib::SubsetFonts() {
  // Only active fonts that have a font-file object are initialised for embedding.
  for (TDvxGeneralPDFLibFont* f : FFontList)
    if (!f->IsInactive() && f->FontFile) f->Initializer.InitializeFontFile();
}

void TDvxGeneralPDFLib::InitializeDrawingLibrary() {
  if (!FPDFInitializationLib) return;
  FPDFInitializationLib->SetOutput(FOutput.get());
  // With the default 612 x 792 media box, the drawing library gets a page width of 612 and a
  // height of 792.
  FPDFInitializationLib->SetPageWidth(FMediaBox.Right - FMediaBox.Left);
  FPDFInitializationLib->SetPageHeight(FMediaBox.Bottom - FMediaBox.Top);
  FPDFInitializationLib->InitializeAppearance();
}

TDvxBitmapContainer* TDvxGeneralPDFLib::GetBitmapContainer() const {
  return FPDFGraphicsLib ? FPDFGraphicsLib->GetBitmapContainer() : nullptr;
}

void TDvxGeneralPDFLib::SetBitmapContainer(TDvxBitmapContainer* v) {
  if (FPDFGraphicsLib) FPDFGraphicsLib->SetBitmapContainer(v);
}

// ---- header, footer, page number ----

namespace {
bool LooksLikeHtml(const UString& text) {
  // Matches "</", "/>" or "<br>" in any case. For example, "a<br>b" uppercases to "A<BR>B" and is
  // drawn as HTML, while "a<b" is drawn as plain text.
  return text.find(u"</") != UString::npos || text.find(u"/>") != UString::npos ||
         plat::UpperCase(text).find(u"<BR>") != UString::npos;
}

// The page number text: the format with %d (or %s) replaced by the number.
UString FormatPageNumber(const UString& format, int32_t number) {
  UString result;
  for (size_t i = 0; i < format.size(); ++i) {
    // A "%" as the last character is copied literally. For "Page %d of %%" with 3, the result is
    // "Page 3 of %".
    if (format[i] == u'%' && i + 1 < format.size()) {
      char16_t k = format[i + 1];
      if (k == u'd' || k == u's' || k == u'u') {
        result += plat::IntToStr(number);
        ++i;
        continue;
      }
      if (k == u'%') {
        result += u'%';
        ++i;
        continue;
      }
    }
    result += format[i];
  }
  return result;
}
}  // namespace

void TDvxGeneralPDFLib::DrawHeader() { DrawBand(TBand::Header); }
void TDvxGeneralPDFLib::DrawFooter() { DrawBand(TBand::Footer); }
void TDvxGeneralPDFLib::DrawPageNumber() { DrawBand(TBand::PageNumber); }

// The drawing library's alignment and font are saved, replaced by the band's, and restored at the
// end, also when a hook sets draw to false.
void TDvxGeneralPDFLib::DrawBand(TBand band) {
  if (!FPDFGraphicsLib || !FActivePage) return;
  if (band == TBand::PageNumber && FPageNumber == TDvxPDFLibPageNumber::pnNone) return;
  int32_t index = FActivePage->PageNumber;
  UString text;
  plat::TRectF rect;
  TDvxGraphicsTextAlign align;
  const TDvxPDFGraphicsLibFont* font;
  switch (band) {
    case TBand::Header:
      text = FHeader, rect = GetHeaderRect(), align = FHeaderAlignment, font = &FHeaderFont;
      break;
    case TBand::Footer:
      text = FFooter, rect = GetFooterRect(), align = FFooterAlignment, font = &FFooterFont;
      break;
    default:
      text = FormatPageNumber(FPageNumberFormat, index + 1), rect = GetPageNumberRect(), align = FPageNumberAlignment,
      font = &FPageNumberFont;
  }
  IDvxCustomPDFGraphicsLib& g = *FPDFGraphicsLib;
  TDvxGraphicsTextAlign savedAlign = g.GetAlignment();
  TDvxPDFGraphicsLibFont savedFont;
  savedFont.Assign(g.GetFont());
  g.SetAlignment(align);
  g.SetFont(*font);

  bool draw = true;
  switch (band) {
    case TBand::Header:
      DoBeforeDrawHeader(index, text, rect, draw);
      break;
    case TBand::Footer:
      DoBeforeDrawFooter(index, text, rect, draw);
      break;
    default:
      DoBeforeDrawPageNumber(index, text, rect, draw);
  }
  if (draw) {
    bool html = LooksLikeHtml(text);
    // The first call's returned rectangle gives the text height used for centring. With rect Top
    // 0, Bottom 30 and height 12, top = 0 + (30 - 12) / 2 = 9, and the text is drawn in 9..21.
    plat::TRectF measured = html ? g.DrawHTMLText(text, rect, false, 1, true) : g.DrawText(text, rect, true);
    float h = measured.Bottom - measured.Top;
    float top = rect.Top + (rect.Bottom - rect.Top - h) / 2;
    plat::TRectF d{rect.Left, top, rect.Right, top + h};
    if (html)
      g.DrawHTMLText(text, d, false, 1, false);
    else
      g.DrawText(text, d, false);
    switch (band) {
      case TBand::Header:
        // The after-hooks get the band rectangle, not the centred one the text was drawn in.
        DoAfterDrawHeader(index, text, rect);
        break;
      case TBand::Footer:
        DoAfterDrawFooter(index, text, rect);
        break;
      default:
        DoAfterDrawPageNumber(index, text, rect);
    }
  }
  g.SetAlignment(savedAlign);
  g.SetFont(savedFont);
}

// ---- images, gradients, links ----

void TDvxGeneralPDFLib::HookResourceEvents() {
  FOutput->OnNotifyBitmap = [this](const void*, const plat::TBitmap& bitmap, TDvxPDFGraphicsLibImageType type,
                                   float quality, TAlphaColor background, UString& reference) {
    // With no active page or an empty bitmap, reference is left as it was.
    if (!FActivePage || bitmap.IsEmpty()) return;
    TDvxGeneralPDFLibBitmap* image = nullptr;
    // An identical image already registered (same bitmap, quality and background) is reused by a
    // linear scan over all objects, so it is stored once and only added to this page's XObjects.
    for (size_t i = 0; i < FXRefObjects.Count() && !image; ++i) {
      auto* candidate = dynamic_cast<TDvxGeneralPDFLibBitmap*>(FXRefObjects.Object(i));
      if (candidate && candidate->SameImage(bitmap, quality, background)) image = candidate;
    }
    if (!image) {
      image =
          FXRefObjects.AddObject(std::make_unique<TDvxGeneralPDFLibBitmap>(this, bitmap, type, quality, background));
      image->RefNameOriginal = "{PDFPAGEBITMAPOBJECTREFERENCE" + image->RefNameNotEscaped() + "}";
    }
    TDvxGeneralPDFLibPage::AddUnique(FActivePage->XObjects, image);
    reference = plat::FromUtf8(image->RefNameOriginal);
  };
  FOutput->OnNotifyShading = [this](const void*, TAlphaColor from, TAlphaColor to,
                                    TDvxGraphicsFillOrientation orientation, UString& reference) {
    if (!FActivePage) return;
    // Each notification builds a new gradient, function, sub-functions and pattern; nothing is
    // reused between calls.
    auto* gradient = FXRefObjects.AddObject(std::make_unique<TDvxGeneralPDFLibLinearGradient>(this, orientation));
    auto* function = FXRefObjects.AddObject(std::make_unique<TDvxGeneralPDFLibShadingFunction>(this));
    gradient->Function = function;
    for (int i = 0; i < 2; ++i)
      function->SubFunctions.push_back(
          FXRefObjects.AddObject(std::make_unique<TDvxGeneralPDFLibShadingSubFunction>(this, from, to)));
    auto* pattern = FXRefObjects.AddObject(std::make_unique<TDvxGeneralPDFLibPattern>(this));
    pattern->Shading = gradient;
    pattern->RefNameOriginal = "{PDFPAGESHADINGOBJECTREFERENCE" + pattern->RefNameNotEscaped() + "}";
    TDvxGeneralPDFLibPage::AddUnique(FActivePage->Patterns, pattern);
    // Kept so the next OnNotifyShadingRect can set this gradient's rectangle.
    FActiveShading = gradient;
    reference = plat::FromUtf8(pattern->RefNameOriginal);
  };
  FOutput->OnNotifyShadingRect = [this](const void*, const plat::TRectF& rect) {
    // Ignored when no page is active or no shading has been created yet.
    if (FActivePage && FActiveShading) FActiveShading->Rect = rect;
  };
  FOutput->OnNotifyURL = [this](const void*, const plat::TRectF& rect, const UString& url) {
    // Only web and mail links become actions; other schemes are not linked.
    if (!FActivePage || URIActionString(url).empty()) return;
    // Each notification adds a new link annotation, even for a URL and rectangle seen before.
    auto* link = FXRefObjects.AddObject(std::make_unique<TDvxGeneralPDFLibURL>(this));
    link->URL = url;
    link->Rect = rect;
    TDvxGeneralPDFLibPage::AddUnique(FActivePage->Annotations, link);
  };
}

}  // namespace pdf
