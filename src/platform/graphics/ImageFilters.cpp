/*
 * Implements each picture filter as a TFilter subclass whose Run computes the output pixel by
 * pixel, and keeps a table from names to factories. Apply is the path into Run: it returns an
 * empty picture for empty input, converts the input to ARGB32 and sizes the output to match, so
 * the helpers can read and write scan lines as QRgb. Parameters live in values_, filled from the
 * record's defaults in declared order, and Run reads them by that index through Param.
 */
#include "platform/graphics/ImageFilters.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

#include "platform/rtl/UString.h"

namespace plat {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Clamps to 0..1, then rounds half up: 0.5 gives floor(128.0) = 128.
uint8_t ToByte(double c) {
  c = std::clamp(c, 0.0, 1.0);
  return static_cast<uint8_t>(std::floor(c * 255.0 + 0.5));
}

// Halves go up, negatives included: 2.5 gives 3 and -2.5 gives -2.
int RoundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

using TChannelTable = std::array<uint8_t, 256>;

// Applies a table to R, G and B of every pixel, alpha kept.
void MapChannels(const QImage& in, QImage& out, const TChannelTable& t) {
  // Reads and writes 32-bit pixels by scan line, so in and out must be the same size and 32-bit,
  // as Apply arranges.
  for (int y = 0; y < in.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(in.constScanLine(y));
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < in.width(); ++x) {
      const QRgb p = src[x];
      dst[x] = qRgba(t[qRed(p)], t[qGreen(p)], t[qBlue(p)], qAlpha(p));
    }
  }
}

// Luminance 0..1 of every pixel, row by row.
std::vector<float> Luminance(const QImage& in) {
  // Stored row-major at y × width + x, the same order WriteGrey counts i in.
  std::vector<float> lum(static_cast<size_t>(in.width()) * in.height());
  size_t i = 0;
  for (int y = 0; y < in.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(in.constScanLine(y));
    for (int x = 0; x < in.width(); ++x) {
      const QRgb p = src[x];
      lum[i++] = static_cast<float>((0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p)) / 255.0);
    }
  }
  return lum;
}

// The mean over the (2r+1) x (2r+1) box around every value, edges held:
// two running-sum passes, so the cost does not grow with r.
std::vector<float> BoxMean(const std::vector<float>& v, int w, int h, int r) {
  std::vector<float> tmp(v.size()), out(v.size());
  const float n = static_cast<float>(2 * r + 1);
  for (int y = 0; y < h; ++y) {
    const float* row = &v[static_cast<size_t>(y) * w];
    float* dst = &tmp[static_cast<size_t>(y) * w];
    double sum = 0;
    // Seeds the first window with clamped indices so the edge value repeats: with r = 1 and the
    // row a, b, c, d, the first mean is (a + a + b) / 3.
    for (int k = -r; k <= r; ++k) sum += row[std::clamp(k, 0, w - 1)];
    for (int x = 0; x < w; ++x) {
      dst[x] = static_cast<float>(sum / n);
      // Slides the window one step, adding the value entering on the right and removing the one
      // leaving on the left, both clamped to the row.
      sum += row[std::min(x + r + 1, w - 1)] - row[std::max(x - r, 0)];
    }
  }
  // The vertical pass keeps one running sum per column over the horizontal means, seeded the same
  // way with clamped rows.
  std::vector<double> sums(static_cast<size_t>(w), 0.0);
  for (int k = -r; k <= r; ++k) {
    const float* row = &tmp[static_cast<size_t>(std::clamp(k, 0, h - 1)) * w];
    for (int x = 0; x < w; ++x) sums[x] += row[x];
  }
  for (int y = 0; y < h; ++y) {
    float* dst = &out[static_cast<size_t>(y) * w];
    const float* add = &tmp[static_cast<size_t>(std::min(y + r + 1, h - 1)) * w];
    const float* sub = &tmp[static_cast<size_t>(std::max(y - r, 0)) * w];
    for (int x = 0; x < w; ++x) {
      dst[x] = static_cast<float>(sums[x] / n);
      sums[x] += add[x] - sub[x];
    }
  }
  return out;
}

// Writes grey values (0..1) with the input's alpha.
void WriteGrey(const QImage& in, QImage& out, const std::function<double(size_t, int, int)>& grey) {
  // i advances row-major, matching the indices of the Luminance and BoxMean vectors, so grey(i, x,
  // y) looks up the same pixel.
  size_t i = 0;
  for (int y = 0; y < in.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(in.constScanLine(y));
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < in.width(); ++x, ++i) {
      const uint8_t g = ToByte(grey(i, x, y));
      dst[x] = qRgba(g, g, g, qAlpha(src[x]));
    }
  }
}

TFilterValueRec Value(const char16_t* name, const char16_t* desc, float def, float min, float max) {
  return {name, desc, TFilterValueType::Float, def, min, max};
}

class TContrastFilter : public TFilter {
 public:
  TContrastFilter()
      : TFilter({u"Contrast", u"Changes the brightness and the contrast of the picture.",
                 {Value(u"Brightness", u"Brightness", 0, -1, 1), Value(u"Contrast", u"Contrast", 1.5f, 0, 2)}}) {}
  void Run(const TBitmap& in, TBitmap& out) const override {
    TChannelTable t;
    // Param(0) is brightness and Param(1) is contrast. With the defaults, c = 200 gives ((0.784 -
    // 0.5) × 1.5 + 0.5) × 255 ≈ 236.25, stored as 236.
    for (int c = 0; c < 256; ++c) t[c] = ToByte((c / 255.0 - 0.5) * Param(1) + 0.5 + Param(0));
    MapChannels(in.Image(), out.Image(), t);
  }
};

class THueAdjustFilter : public TFilter {
 public:
  THueAdjustFilter()
      : TFilter({u"HueAdjust", u"Turns the hue of the picture.", {Value(u"Hue", u"Hue", 0, -1, 1)}}) {}
  void Run(const TBitmap& in, TBitmap& out) const override {
    const double a = Param(0) * kPi, cs = std::cos(a), sn = std::sin(a);
    // At hue 0 (cs = 1, sn = 0) the matrix is the identity, and each row sums to 1 at every angle,
    // so greys stay unchanged.
    const double m[9] = {0.213 + cs * 0.787 - sn * 0.213, 0.715 - cs * 0.715 - sn * 0.715, 0.072 - cs * 0.072 + sn * 0.928,
                         0.213 - cs * 0.213 + sn * 0.143, 0.715 + cs * 0.285 + sn * 0.140, 0.072 - cs * 0.072 - sn * 0.283,
                         0.213 - cs * 0.213 - sn * 0.787, 0.715 - cs * 0.715 + sn * 0.715, 0.072 + cs * 0.928 + sn * 0.072};
    const QImage& src = in.Image();
    QImage& dst = out.Image();
    for (int y = 0; y < src.height(); ++y) {
      const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
      QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(y));
      for (int x = 0; x < src.width(); ++x) {
        const double r = qRed(s[x]) / 255.0, g = qGreen(s[x]) / 255.0, b = qBlue(s[x]) / 255.0;
        d[x] = qRgba(ToByte(m[0] * r + m[1] * g + m[2] * b), ToByte(m[3] * r + m[4] * g + m[5] * b),
                     ToByte(m[6] * r + m[7] * g + m[8] * b), qAlpha(s[x]));
      }
    }
  }
};

class TInvertFilter : public TFilter {
 public:
  TInvertFilter() : TFilter({u"Invert", u"Inverts the colours of the picture.", {}}) {}
  void Run(const TBitmap& in, TBitmap& out) const override {
    TChannelTable t;
    for (int c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(255 - c);
    MapChannels(in.Image(), out.Image(), t);
  }
};

class TEmbossFilter : public TFilter {
 public:
  TEmbossFilter()
      : TFilter({u"Emboss", u"Embosses the picture.",
                 {Value(u"Amount", u"Amount", 0.5f, 0, 1), Value(u"Width", u"Width", 3, 1, 10)}}) {}
  void Run(const TBitmap& in, TBitmap& out) const override {
    // n is the rounded Width; a flat area gives 0.5, stored as 128, and an upper-left neighbour
    // brighter than the lower-right one lightens the pixel.
    const int w = in.Width(), h = in.Height(), n = RoundHalfUp(Param(1));
    const std::vector<float> lum = Luminance(in.Image());
    const double a = Param(0);
    // Coordinates are clamped into the picture, so pixels near an edge compare against the nearest
    // border pixel.
    auto at = [&](int x, int y) { return lum[static_cast<size_t>(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)]; };
    WriteGrey(in.Image(), out.Image(),
              [&](size_t, int x, int y) { return 0.5 + 2 * a * (at(x - n, y - n) - at(x + n, y + n)); });
  }
};

class TPaperSketchFilter : public TFilter {
 public:
  TPaperSketchFilter()
      : TFilter({u"PaperSketch", u"Draws the picture as a sketch on paper.", {Value(u"brushSize", u"Brush size", 3, 0.6f, 10)}}) {}
  void Run(const TBitmap& in, TBitmap& out) const override {
    const std::vector<float> lum = Luminance(in.Image());
    // The radius is at least 1, so the smallest brush size 0.6 still averages a 3 by 3 box; flat
    // areas, where L equals B, come out white.
    const std::vector<float> mean = BoxMean(lum, in.Width(), in.Height(), std::max(1, RoundHalfUp(Param(0))));
    WriteGrey(in.Image(), out.Image(), [&](size_t i, int, int) { return 1 + 4.0 * (lum[i] - mean[i]); });
  }
};

class TPencilStrokeFilter : public TFilter {
 public:
  TPencilStrokeFilter()
      : TFilter({u"PencilStroke", u"Draws the picture in pencil strokes.", {Value(u"brushSize", u"Brush size", 5, 1, 19)}}) {}
  void Run(const TBitmap& in, TBitmap& out) const override {
    std::vector<float> lum = Luminance(in.Image());
    std::vector<float> neg(lum.size());
    for (size_t i = 0; i < lum.size(); ++i) neg[i] = 1 - lum[i];
    const std::vector<float> blur = BoxMean(neg, in.Width(), in.Height(), std::max(1, RoundHalfUp(Param(0))));
    WriteGrey(in.Image(), out.Image(),
              [&](size_t i, int, int) { return std::min(1.0, lum[i] / std::max(1.0 / 255, 1.0 - blur[i])); });
  }
};

class TToonFilter : public TFilter {
 public:
  TToonFilter() : TFilter({u"Toon", u"Posterizes the picture.", {Value(u"Levels", u"Levels", 5, 3, 15)}}) {}
  void Run(const TBitmap& in, TBitmap& out) const override {
    const int m = RoundHalfUp(Param(0));
    TChannelTable t;
    // With 5 levels, m - 1 = 4, and c = 100 gives round(1.57) = 2, then 2 / 4 × 255 = 127.5,
    // stored as 128. The default and the range clamp keep m at least 3, so the divisor is never
    // zero.
    for (int c = 0; c < 256; ++c) t[c] = ToByte(static_cast<double>(RoundHalfUp(c / 255.0 * (m - 1))) / (m - 1));
    MapChannels(in.Image(), out.Image(), t);
  }
};

struct TFilterEntry {
  const char16_t* Name;
  std::unique_ptr<TFilter> (*Make)();
};

template <class T>
std::unique_ptr<TFilter> Make() {
  return std::make_unique<T>();
}

// This order is the order FilterNames returns, and lookups match these names, not the name in each
// filter's record.
const TFilterEntry kFilters[] = {
    {u"Contrast", &Make<TContrastFilter>},       {u"HueAdjust", &Make<THueAdjustFilter>},
    {u"Invert", &Make<TInvertFilter>},           {u"Emboss", &Make<TEmbossFilter>},
    {u"PaperSketch", &Make<TPaperSketchFilter>}, {u"PencilStroke", &Make<TPencilStrokeFilter>},
    {u"Toon", &Make<TToonFilter>},
};

// Both sides pass through UpperCase, which makes every name lookup ignore letter case.
bool SameName(UStringView a, UStringView b) { return UpperCase(a) == UpperCase(b); }

}  // namespace

TFilter::TFilter(TFilterRec rec) : rec_(std::move(rec)) {
  // values_[i] pairs with rec_.Values[i], which Param(i) and IndexOf rely on.
  for (const TFilterValueRec& v : rec_.Values) values_.push_back(v.Default);
}

size_t TFilter::IndexOf(UStringView name) const {
  for (size_t i = 0; i < rec_.Values.size(); ++i) {
    if (SameName(rec_.Values[i].Name, name)) return i;
  }
  // Returns the first matching parameter; a name that matches none throws with the filter's name
  // and the requested name in the message.
  throw EFilterException(u"Filter " + rec_.Name + u" has no value \"" + UString(name) + u"\"");
}

void TFilter::SetFilterValuesAsFloat(UStringView name, float value) {
  const size_t i = IndexOf(name);
  const TFilterValueRec& v = rec_.Values[i];
  // NaN resets the parameter to its default; other values are clamped, so Contrast set to 3
  // becomes 2.
  values_[i] = std::isnan(value) ? v.Default : std::clamp(value, v.Min, v.Max);
}

float TFilter::FilterValuesAsFloat(UStringView name) const { return values_[IndexOf(name)]; }

void TFilter::SetFilterValuesAsBitmap(UStringView name, const TBitmap& bitmap) {
  if (!SameName(name, u"Input")) throw EFilterException(u"Filter " + rec_.Name + u" has no picture \"" + UString(name) + u"\"");
  input_ = bitmap;
}

TBitmap TFilter::GetFilterValuesAsBitmap(UStringView name) const {
  if (!SameName(name, u"Output")) throw EFilterException(u"Filter " + rec_.Name + u" has no picture \"" + UString(name) + u"\"");
  // Runs the filter again on every call; nothing is cached.
  return Apply(input_);
}

TBitmap TFilter::Apply(const TBitmap& input) const {
  if (input.IsEmpty()) return TBitmap();
  TBitmap in = input;
  // Run's helpers read scan lines as QRgb, so any other format is converted first.
  if (in.Image().format() != QImage::Format_ARGB32) in.Image() = in.Image().convertToFormat(QImage::Format_ARGB32);
  TBitmap out(in.Width(), in.Height());
  Run(in, out);
  return out;
}

std::unique_ptr<TFilter> TFilterManager::FilterByName(UStringView name) {
  for (const TFilterEntry& e : kFilters) {
    // Each call builds a new filter with default parameters.
    if (SameName(e.Name, name)) return e.Make();
  }
  throw EFilterException(u"Unknown filter \"" + UString(name) + u"\"");
}

// Builds a filter only to copy its record.
TFilterRec TFilterManager::FilterAttr(UStringView name) { return FilterByName(name)->FilterAttr(); }

std::vector<UString> TFilterManager::FilterNames() {
  std::vector<UString> names;
  for (const TFilterEntry& e : kFilters) names.push_back(e.Name);
  return names;
}

}  // namespace plat
