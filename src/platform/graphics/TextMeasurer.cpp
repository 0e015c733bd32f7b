/*
 * Provides two measurers behind ITextMeasurer: a fixed one that computes extents arithmetically
 * and logs each text, and a Qt one that memoises each font-and-text pair. The Qt measurer converts
 * the font with ToQFont, measures on a 1x1 image carrying 96 DPI, and widens the height when a
 * fall-back family is needed. Its constructor creates the QGuiApplication through
 * EnsureGuiApplication before Impl exists, because fonts need it.
 */
#include "platform/graphics/TextMeasurer.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QRawFont>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <unordered_map>

#include "platform/graphics/QtBridge.h"

namespace plat {

TSizeF TFixedTextMeasurer::TextExtent(const TFont& font, UStringView text) {
  Measured.emplace_back(text);
  // With Advance 10 and ratio 1.5, "abc" at Size 12 measures 30 by 18.
  return {Advance * static_cast<float>(text.size()), font.Size * LineHeightRatio};
}

size_t TFixedTextMeasurer::TimesMeasured(UStringView text) const {
  return static_cast<size_t>(std::count(Measured.begin(), Measured.end(), text));
}

void EnsureGuiApplication() {
  if (QGuiApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // argc and argv are static because QGuiApplication keeps referring to them, and the application
  // itself lives until the process exits.
  static int argc = 1;
  static char name[] = "dravix";
  static char* argv[] = {name, nullptr};
  static QGuiApplication application(argc, argv);
}

namespace qt {

namespace {

// The installed family that fontconfig substitutes for `family` (Arial gives
// Liberation Sans). Qt only applies such aliases to a font's sole family, so
// the name is resolved before the fall-back family is put behind it.
QString InstalledFamily(UStringView family) {
  // Keyed by the requested name, so each family costs one QFontInfo lookup per process.
  static std::unordered_map<UString, QString> resolved;
  auto it = resolved.find(UString(family));
  if (it != resolved.end()) return it->second;
  QString name = QFontInfo(QFont(ToQString(family))).family();
  resolved.emplace(UString(family), name);
  return name;
}

}  // namespace

QFont ToQFont(const TFont& font) {
  const bool symbol = font.Family == kSymbolFamily;
  QFont f;
  f.setFamilies({InstalledFamily(symbol ? UStringView(kSymbolStandInFamily) : UStringView(font.Family)),
                 ToQString(kCjkFallbackFamily)});
  // Size 16 pixels becomes 12 points; a size of 0 or below becomes 8 pixels, which is 6 points.
  const double pixels = font.Size > 0 ? font.Size : 8.0;
  f.setPointSizeF(pixels * 72.0 / 96.0);
  f.setBold(font.Style.Contains(TFontStyle::fsBold));
  f.setItalic(font.Style.Contains(TFontStyle::fsItalic));
  f.setUnderline(font.Style.Contains(TFontStyle::fsUnderline));
  f.setStrikeOut(font.Style.Contains(TFontStyle::fsStrikeOut));
  return f;
}

}  // namespace qt

namespace {

// Equality is field-wise, so the same text in another size or style is measured separately.
struct MeasureKey {
  TFont font;
  UString text;
  friend bool operator==(const MeasureKey&, const MeasureKey&) = default;
};

struct MeasureKeyHash {
  size_t operator()(const MeasureKey& k) const {
    size_t h = std::hash<UString>()(k.text);
    h = h * 31 + std::hash<UString>()(k.font.Family);
    h = h * 31 + std::hash<float>()(k.font.Size);
    return h * 31 + k.font.Style.Bits();
  }
};

// Beyond this many distinct texts the memo starts again, so memory stays
// bounded however much text passes through.
constexpr size_t kMemoLimit = 200000;

}  // namespace

struct TQtTextMeasurer::Impl {
  // A 1x1 image is enough as the paint device, because only its DPI matters for the metrics.
  QImage device{1, 1, QImage::Format_ARGB32};
  std::unordered_map<MeasureKey, TSizeF, MeasureKeyHash> memo;

  Impl() {
    device.setDotsPerMeterX(qt::kDotsPerMeter96Dpi);
    device.setDotsPerMeterY(qt::kDotsPerMeter96Dpi);
  }

  TSizeF Measure(const TFont& font, UStringView text) {
    const QFont qfont = qt::ToQFont(font);
    const QString s = qt::ToQString(SymbolStandInText(font, text));
    QFontMetricsF metrics(qfont, &device);
    double height = metrics.ascent() + metrics.descent();
    // A character the first family lacks is drawn by a fall-back font, whose
    // line is then the taller one.
    QFont primary = qfont;
    // The raw font is built from the first family alone, so supportsCharacter tests that family
    // only.
    primary.setFamilies({qfont.families().front()});
    const QRawFont raw = QRawFont::fromFont(primary);
    for (char32_t c : s.toUcs4()) {
      // Code points at or below 0x20 are not checked. One missing character is enough to take the
      // fall-back's height, so the loop stops there.
      if (c > 0x20 && !raw.supportsCharacter(c)) {
        QFont fallback = qfont;
        fallback.setFamilies({qt::ToQString(kCjkFallbackFamily)});
        QFontMetricsF fm(fallback, &device);
        height = std::max(height, fm.ascent() + fm.descent());
        break;
      }
    }
    return {static_cast<float>(metrics.horizontalAdvance(s)), static_cast<float>(height)};
  }
};

TQtTextMeasurer::TQtTextMeasurer() {
  EnsureGuiApplication();
  impl_ = std::make_unique<Impl>();
}

TQtTextMeasurer::~TQtTextMeasurer() = default;

TSizeF TQtTextMeasurer::TextExtent(const TFont& font, UStringView text) {
  MeasureKey key{font, UString(text)};
  if (auto it = impl_->memo.find(key); it != impl_->memo.end()) return it->second;
  // A full memo is cleared whole rather than pruned, and the new result is then stored.
  if (impl_->memo.size() >= kMemoLimit) impl_->memo.clear();
  TSizeF size = impl_->Measure(font, text);
  impl_->memo.emplace(std::move(key), size);
  return size;
}

ITextMeasurer& DefaultTextMeasurer() {
  // A function-local static, built on first use; building it also creates the QGuiApplication.
  static TQtTextMeasurer measurer;
  return measurer;
}

}  // namespace plat
