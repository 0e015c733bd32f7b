#include "richedit/RTFEngine.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"
#include "richedit/MarkupText.h"

namespace richedit {

namespace {

constexpr int kMaxPictureSide = 500;

UString ListGroups(int32_t n, const UString& glyph) {
  const UString id = Num(n);
  UString s = u"{\\*\\listtable{\\list\\listtemplateid" + id;
  if (glyph == u"'00") {
    s += u"\\listhybrid{\\listlevel\\levelnfc0\\levelnfcn0\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1"
         u"\\levelspace360\\levelindent0{\\*\\levelmarker \\{decimal\\}.}{\\leveltext\\leveltemplateid1\\'02\\'00.;}"
         u"{\\levelnumbers\\'01;}\\fi-360\\li720\\lin720 }{\\listname ;}\\listid" +
         id + u"}}";
  } else {
    s += u"\\listhybrid{\\listlevel\\levelnfc23\\levelnfcn23\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1"
         u"\\levelspace360\\levelindent0{\\*\\levelmarker \\{check\\}}{\\leveltext\\leveltemplateid" +
         id + u"\\'01\\" + glyph + u";}{\\levelnumbers;}\\fi-360\\li720\\lin720 }{\\listname ;}\\listid" + id + u"}}";
  }
  s += u"{\\*\\listoverridetable{\\listoverride\\listid" + id + u"\\listoverridecount0\\ls" + id + u"}}";
  return s;
}

}  // namespace

void TRTFEngine::Reset() {
  fonts_.clear();
  colors_.clear();
  lists_.clear();
  text_.clear();
  newLine_ = true;
  previousKeyword_ = true;
  startBullet_ = false;
  bulletChar_.clear();
  bulletFont_.clear();
  startTable_ = startRow_ = withBorders_ = false;
  tableAlignment_ = TAlignment::taLeftJustify;
  tableWidth_ = 0;
  currentCol_ = -1;
  columns_.clear();
}

int32_t TRTFEngine::PixelsToTwips(double pixels) { return static_cast<int32_t>(plat::Round(pixels / 96.0 * 1440.0)); }
int32_t TRTFEngine::TwipsToPixels(double twips) { return static_cast<int32_t>(plat::Round(twips * 96.0 / 1440.0)); }

UString TRTFEngine::TextToRTF(UStringView text) {
  UString out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'\\': out += u"\\\\"; break;
      case u'{': out += u"\\{"; break;
      case u'}': out += u"\\}"; break;
      case u'\r': out += u"\\par "; break;
      case u'\n': break;
      default:
        if (c > 255) out += u"\\u" + Num(c) + u"G";
        else out += c;
    }
  }
  return out;
}

void TRTFEngine::Emit(UStringView value, TToken kind) {
  UString v = kind == TToken::Text ? TextToRTF(value) : UString(value);
  if (kind == TToken::Alignment && newLine_) v = u"\\pard" + v;
  if (kind == TToken::Text && previousKeyword_) v = u" " + v;
  text_ += v;
  previousKeyword_ = kind != TToken::Text;
  if (kind != TToken::LineEnd) newLine_ = false;
}

int32_t TRTFEngine::FontIndex(UStringView family) {
  for (size_t i = 0; i < fonts_.size(); ++i)
    if (plat::SameText(fonts_[i], family)) return static_cast<int32_t>(i);
  fonts_.emplace_back(family);
  return static_cast<int32_t>(fonts_.size() - 1);
}

int32_t TRTFEngine::ColorIndex(plat::TAlphaColor c) {
  const uint32_t key = (static_cast<uint32_t>(plat::BlueOf(c)) << 16) | (static_cast<uint32_t>(plat::GreenOf(c)) << 8) |
                       plat::RedOf(c);
  auto it = std::find(colors_.begin(), colors_.end(), key);
  if (it != colors_.end()) return static_cast<int32_t>(it - colors_.begin());
  colors_.push_back(key);
  return static_cast<int32_t>(colors_.size() - 1);
}

void TRTFEngine::AddFontName(UStringView family) { Keyword(u"\\f" + Num(FontIndex(family))); }
void TRTFEngine::AddForeColor(plat::TAlphaColor c) { Keyword(u"\\cf" + Num(ColorIndex(c))); }
void TRTFEngine::AddBackGroundColor(plat::TAlphaColor c) { Keyword(u"\\chshdng0\\chcbpat" + Num(ColorIndex(c))); }
void TRTFEngine::AddHighLightColor(plat::TAlphaColor c) {
  Keyword(c == 0 ? UString(u"\\highlight0") : u"\\highlight" + Num(ColorIndex(c)));
}
void TRTFEngine::AddFontSize(int32_t halfPoints) { Keyword(u"\\fs" + Num(halfPoints)); }
void TRTFEngine::AddIndent(int32_t pixels) { Keyword(u"\\li" + Num(PixelsToTwips(pixels))); }

void TRTFEngine::AddHAlignment(TAlignment a) {
  switch (a) {
    case TAlignment::taLeftJustify: Emit(u"\\ql", TToken::Alignment); break;
    case TAlignment::taRightJustify: Emit(u"\\qr", TToken::Alignment); break;
    case TAlignment::taCenter: Emit(u"\\qc", TToken::Alignment); break;
  }
}

void TRTFEngine::AddHAlignment(plat::TTextAlign a) {
  switch (a) {
    case plat::TTextAlign::Center: Emit(u"\\qc", TToken::Alignment); break;
    case plat::TTextAlign::Leading: Emit(u"\\ql", TToken::Alignment); break;
    case plat::TTextAlign::Trailing: Emit(u"\\qr", TToken::Alignment); break;
  }
}

void TRTFEngine::AddNewLine() {
  Emit(u"\\par", TToken::LineEnd);
  newLine_ = true;
}

void TRTFEngine::AddLine() {
  Emit(u"\\line", TToken::LineEnd);
  newLine_ = true;
}

void TRTFEngine::AddText(UStringView text) { Emit(text, TToken::Text); }

void TRTFEngine::AddHyperLink(UStringView link, UStringView text, const TFont& font, plat::TAlphaColor urlColor) {
  const UString a = Num(FontIndex(font.Family));
  const UString b = Num(ColorIndex(urlColor));
  const UString s = Num(plat::Round(font.Size * 2.0));
  text_ += u"{\\field{\\*\\fldinst {\\rtlch \\af" + a + u"\\afs" + s + u"\\ltrch \\f" + a + u"\\fs" + s +
           u"  HYPERLINK \"" + TextToRTF(link) + u"\" }}{\\fldrslt {\\rtlch \\af" + a + u"\\afs" + s + u" \\ltrch \\f" +
           a + u"\\fs" + s + u"\\ul\\cf" + b + u" " + TextToRTF(text) + u"}}}";
}

UString TRTFEngine::AddBitmap(const plat::TBitmap& bmp, plat::TAlphaColor background) {
  if (bmp.IsEmpty()) return {};
  int w = bmp.Width(), h = bmp.Height();
  if (w > kMaxPictureSide || h > kMaxPictureSide) {
    // Scale both sides so the larger one is 500 pixels.
    const double r = static_cast<double>(kMaxPictureSide) / std::max(w, h);
    w = std::max(1, static_cast<int>(plat::Round(w * r)));
    h = std::max(1, static_cast<int>(plat::Round(h * r)));
  }
  plat::TBitmap work(w, h);
  work.Clear(background);
  {
    QPainter painter(&work.Image());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, w, h), bmp.Image());
  }
  const plat::TBytes png = work.SaveToBytes(plat::TImageFormat::Png);
  UString g = u"{\\sb0\\li0\\sl0\\slmult0 {\\pict\\pngblip\\picw" + Num(plat::Round(w * 25.3)) + u"\\pich" +
              Num(plat::Round(h * 25.3)) + u"\r\n";
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  for (size_t i = 0; i < png.size(); ++i) {
    g += kHex[png[i] >> 4];
    g += kHex[png[i] & 15];
    if (i % 64 == 63 || i + 1 == png.size()) g += u"\r\n";
  }
  g += u"030000000000}}\r\n";
  text_ += g;
  return g;
}

void TRTFEngine::StartBullet(bool number, UStringView fontName, int32_t charNo, plat::TAlphaColor color) {
  if (startBullet_ || fontName.empty()) return;
  bulletFont_ = u"\\f" + Num(FontIndex(fontName));
  const int32_t c = ColorIndex(color);
  static const char16_t* const kGlyphs[] = {u"'BA", u"'B7", u"'AD", u"'7E", u"'2A"};
  if (charNo >= 0 && charNo < 5) bulletChar_ = kGlyphs[charNo];
  if (number) bulletChar_ = u"'00";
  // A glyph number without a glyph (the HTML dialect's lists) takes the
  // bullet; an empty glyph would turn the marker into an escaped backslash.
  if (bulletChar_.empty()) bulletChar_ = u"'B7";
  lists_.push_back(bulletChar_);
  const UString n = Num(static_cast<int64_t>(lists_.size()));
  UString item = u"\\ls" + n + u"\\ilvl0\\cf" + Num(c);
  if (number) item += u"{\\listtext" + bulletFont_ + u" 1.\\tab}";
  else item += u"{\\listtext" + bulletFont_ + u" \\" + bulletChar_ + u"\\tab}";
  Keyword(item);
  startBullet_ = true;
}

void TRTFEngine::NextBullet(bool number, int32_t index) {
  if (!startBullet_) return;
  UString item = u"\\\r\n";
  if (number) item += u"{\\listtext" + bulletFont_ + u" " + Num(index + 1) + u".\\tab}";
  else item += u"{\\listtext" + bulletFont_ + u" \\" + bulletChar_ + u"\\tab}";
  Keyword(item);
}

void TRTFEngine::EndBullet() {
  if (!startBullet_) return;
  Keyword(u"\\par\\pard\\ltrpar");
  startBullet_ = false;
}

UString TRTFEngine::FontTableText() const {
  if (fonts_.empty()) return {};
  UString s = u"{\\fonttbl";
  for (size_t i = 0; i < fonts_.size(); ++i) s += u"{\\f" + Num(static_cast<int64_t>(i)) + u"\\fnil " + fonts_[i] + u";}";
  return s + u"}";
}

UString TRTFEngine::ColorTableText() const {
  if (colors_.empty()) return {};
  UString s = u"{\\colortbl ";
  for (uint32_t k : colors_)
    s += u"\\red" + Num(k & 0xFF) + u"\\green" + Num((k >> 8) & 0xFF) + u"\\blue" + Num((k >> 16) & 0xFF) + u";";
  return s + u"}";
}

UString TRTFEngine::GetText() const {
  UString s = u"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033";
  s += FontTableText();
  s += ColorTableText();
  for (size_t i = 0; i < lists_.size(); ++i) s += ListGroups(static_cast<int32_t>(i + 1), lists_[i]);
  s += u"\\viewkind4\\uc1";
  s += text_;
  s += u"\\par}";
  return s;
}

void TRTFEngine::GetBuffer(UString& buffer, UString& fontTable, UString& colorTable) const {
  buffer = text_;
  fontTable = FontTableText();
  colorTable = ColorTableText();
}

void TRTFEngine::SaveToFile(const std::filesystem::path& fileName) const {
  std::string bytes = plat::ToAnsi(GetText() + u"\r\n");
  try {
    plat::WriteFileAtomically(fileName, bytes.data(), bytes.size());
  } catch (const plat::EWriteError&) {
    throw;  // names the file, the reason and that the old file was kept
  } catch (const plat::Exception&) {
    throw plat::EInOutError(u"Cannot Create " + plat::FromUtf8(fileName.string()));
  }
}

void TRTFEngine::SaveToStream(plat::TStream* stream) const {
  if (!stream) return;
  const UString t = GetText();
  std::string bytes(t.size(), '\0');
  for (size_t i = 0; i < t.size(); ++i) bytes[i] = static_cast<char>(t[i] & 0xFF);
  stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace richedit
