// Measuring hooks of the editor control: text, bullets, pictures, character
// positions and line heights, all through the control's text measurer.

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/rtl/Math.h"
#include "richedit/DvxRichEditor.h"

namespace richedit {

// Metrics for one element live in metrics_ under its Serial(), and a null element uses
// defaultMetrics_. Inside a layout pass, a slot already stamped with the current pass and holding
// a height is returned with no checks. Otherwise the slot is checked against the font, the
// baseline and, for text, the length, hash and merge flag, and it is measured again when any of
// these differ.
const TDvxRichEditor::TElementMetrics& TDvxRichEditor::MetricsOf(const TREElement* element) {
  TElementMetrics* m = &defaultMetrics_;
  const TFont& font = element ? element->Font : Font;
  const bool text = Is<TTextElement>(element);
  if (element) m = &metrics_[element->Serial()];
  if (element && inLayoutPass_ && m->pass == layoutPass_ && m->height() > 0) return *m;
  // A slot with no height counts as never measured, so it always fails this check.
  const bool valid = m->height() > 0 && m->measureFont() && IsPlatFontOf(*m->measureFont(), font) &&
                     (!element || m->baseline == static_cast<uint8_t>(element->Baseline)) &&
                     (!text || (m->textLength == static_cast<int32_t>(element->Text.size()) &&
                                m->textDigest == std::hash<UStringView>{}(element->Text) &&
                                m->mergeField == !element->MergeRef().empty()));
  // The slot is stamped even when it is still valid, so later calls in the same pass take the
  // shortcut at the top.
  m->pass = layoutPass_;
  if (valid) return *m;
  // MeasureElement sets measureFont_ through SetCanvasFont. PooledMetrics and the word widths
  // below both read measureFont_, so this call has to come first.
  const TElementExtent sample = MeasureElement(element, kSampleText);
  m->measured = PooledMetrics(measureFont_, sample.Height, TextDescent());
  m->baseline = static_cast<uint8_t>(element ? element->Baseline : TTextBaseLine::tbRegular);
  // Any old word table is dropped, so an element that is no longer text keeps no stale table.
  m->words.reset();
  m->wordEntries = 0;
  if (text) {
    m->textLength = static_cast<int32_t>(element->Text.size());
    m->textDigest = std::hash<UStringView>{}(element->Text);
    m->mergeField = !element->MergeRef().empty();
    const UString display = element->DisplayText();
    const std::vector<UStringView> words = SplitLayoutWords(display);
    // There is one entry more than there are words. It holds the end offset with width 0, so word
    // k spans starts[k] up to starts[k+1]. For example, words of 3 and 2 chars give starts {0,3,5}
    // and widths {w0,w1,0}.
    const size_t entries = words.size() + 1;
    std::vector<int32_t> starts, widths;
    starts.reserve(entries);
    widths.reserve(entries);
    int32_t start = 0;
    for (UStringView word : words) {
      starts.push_back(start);
      widths.push_back(RoundInt(Measurer()->TextExtent(measureFont_, word).Width));
      start += static_cast<int32_t>(word.size());
    }
    starts.push_back(start);
    widths.push_back(0);
    // The fewest bytes that hold every value (none is negative but a
    // measurer's odd width, kept in full).
    auto bytesFor = [](const std::vector<int32_t>& values, bool oneByte) -> uint8_t {
      // For example, widths with a top of 200 fit in 1 byte and a top of 300 needs 2. Any negative
      // value, or any value over 65535, needs 4.
      const auto [low, high] = std::minmax_element(values.begin(), values.end());
      if (*low < 0 || *high > 0xFFFF) return 4;
      return oneByte && *high <= 0xFF ? 1 : 2;
    };
    // Starts are never packed into one byte, so {0,3,5} still takes 2 bytes each.
    m->startBytes = bytesFor(starts, false);
    m->widthBytes = bytesFor(widths, true);
    // The block holds all the starts first (entries × startBytes), then all the widths. It is left
    // uninitialised because put writes every byte of it.
    m->words = std::make_unique_for_overwrite<unsigned char[]>(entries * (m->startBytes + m->widthBytes));
    // Two-byte values are cut to uint16, which bytesFor has ensured they fit. Both sizes are
    // stored in host byte order by memcpy.
    auto put = [](unsigned char* to, const std::vector<int32_t>& values, uint8_t bytes) {
      for (size_t k = 0; k < values.size(); ++k) {
        if (bytes == 1) {
          to[k] = static_cast<unsigned char>(values[k]);
        } else if (bytes == 2) {
          const auto v = static_cast<uint16_t>(values[k]);
          std::memcpy(to + k * bytes, &v, bytes);
        } else {
          std::memcpy(to + k * bytes, &values[k], bytes);
        }
      }
    };
    put(m->words.get(), starts, m->startBytes);
    put(m->words.get() + entries * m->startBytes, widths, m->widthBytes);
    // The entry count is set last, after the table is fully written.
    m->wordEntries = static_cast<int32_t>(entries);
  }
  return *m;
}

// Equal fonts are interned to one shared pointer. A single-entry cache (lastPooled_) is tried
// first. After that comes the multimap bucket keyed by family hash XOR size hash, where collisions
// are settled by comparing the fonts.
const plat::TFont* TDvxRichEditor::PooledFont(const plat::TFont& font) {
  if (lastPooled_ && *lastPooled_ == font) return lastPooled_;
  const size_t hash = std::hash<UString>{}(font.Family) ^ std::hash<float>{}(font.Size);
  const auto [from, to] = fontPool_.equal_range(hash);
  for (auto it = from; it != to; ++it)
    if (*it->second == font) return lastPooled_ = it->second.get();
  auto pooled = std::make_unique<const plat::TFont>(font);
  lastPooled_ = pooled.get();
  fontPool_.emplace(hash, std::move(pooled));
  return lastPooled_;
}

// This interns (font, height, descent) triples the same way PooledFont interns fonts, and the
// stored font pointer itself comes from PooledFont.
const TDvxRichEditor::TFontMetrics* TDvxRichEditor::PooledMetrics(const plat::TFont& font, int32_t height,
                                                                  int32_t descent) {
  auto same = [&](const TFontMetrics& m) { return m.height == height && m.descent == descent && *m.font == font; };
  if (lastMetrics_ && same(*lastMetrics_)) return lastMetrics_;
  const size_t hash = std::hash<UString>{}(font.Family) ^ std::hash<float>{}(font.Size);
  const auto [from, to] = metricsPool_.equal_range(hash);
  for (auto it = from; it != to; ++it)
    if (same(*it->second)) return lastMetrics_ = it->second.get();
  auto pooled = std::make_unique<const TFontMetrics>(TFontMetrics{PooledFont(font), height, descent});
  lastMetrics_ = pooled.get();
  metricsPool_.emplace(hash, std::move(pooled));
  return lastMetrics_;
}

// For example, a height of 20 gives 5.
int32_t TDvxRichEditor::TElementMetrics::QuarterOf(int32_t height) { return RoundInt(height / 4.0); }

// Only the outermost LayoutPass sets inLayoutPass_ and bumps the pass number. Nested ones change
// nothing, and their destructors leave the flag alone.
TDvxRichEditor::LayoutPass::LayoutPass(TDvxRichEditor& editor)
    : editor_(editor), outermost_(!editor.inLayoutPass_) {
  if (!outermost_) return;
  editor_.inLayoutPass_ = true;
  // A pass number that comes round again must not find metrics it
  // validated long ago.
  if (++editor_.layoutPass_ == 0) {
    editor_.metrics_.clear();
    // The pass number 0 is skipped after the number wraps, so the numbering starts again at 1.
    editor_.layoutPass_ = 1;
  }
  // This bounds the cache. With 100 elements, it is cleared once it holds more than 264 slots.
  if (editor_.metrics_.size() > 2 * static_cast<size_t>(editor_.ElementCount()) + 64) editor_.metrics_.clear();
}

TDvxRichEditor::LayoutPass::~LayoutPass() {
  if (outermost_) editor_.inLayoutPass_ = false;
}

void TDvxRichEditor::SetCanvasFont(const TREElement* element) {
  // A null element measures in the control's own Font.
  measureFont_ = ToPlatFont(element ? element->Font : Font);
}

// This is a one-font cache: the sample is measured again only when measureFont_ differs from the
// font last measured.
int32_t TDvxRichEditor::SampleHeight() {
  if (!(measureFont_ == cacheFont_)) {
    cacheHeight_ = RoundInt(Measurer()->TextExtent(measureFont_, kSampleText).Height);
    cacheFont_ = measureFont_;
  }
  return cacheHeight_;
}

// The width comes from the given text, but the height is the sample's, so every run in one font
// shares a height. A superscript raises by a quarter of that height and a subscript drops by a
// quarter, so a height of 20 gives 5.
TElementExtent TDvxRichEditor::MeasureElement(const TREElement* element, UStringView text) {
  SetCanvasFont(element);
  TElementExtent extent;
  extent.Width = RoundInt(Measurer()->TextExtent(measureFont_, text).Width);
  extent.Height = SampleHeight();
  if (element && element->Baseline == TTextBaseLine::tbSuperScript) extent.Raise = RoundInt(extent.Height / 4.0);
  if (element && element->Baseline == TTextBaseLine::tbSubscript) extent.Drop = RoundInt(extent.Height / 4.0);
  return extent;
}

int32_t TDvxRichEditor::TextDescent() {
  // A sixth of the sample height, which the cache already holds for the
  // measuring font.
  return RoundInt(SampleHeight() / 6.0);
}

// Measures in the symbol family, with empty text measured as the sample. It leaves measureFont_
// set to that symbol font, so the next SampleHeight measures again.
TSize TDvxRichEditor::MeasureBullet(const TBulletElement* bullet, UStringView text) {
  TFont font = bullet ? bullet->Font : Font;
  font.Family = plat::kSymbolFamily;
  measureFont_ = ToPlatFont(font);
  const plat::TSizeF size = Measurer()->TextExtent(measureFont_, text.empty() ? UStringView(kSampleText) : text);
  TSize result{RoundInt(size.Width), RoundInt(size.Height)};
  if (bullet) result.Width += bullet->Spacing;
  return result;
}

// A non-picture element gives 0×0. The stored picture size is used when both sides are positive,
// otherwise the bitmap's own size, and the result is scaled by dpiRatio_. For example, 100×50 at
// 1.5 gives 150×75.
TSize TDvxRichEditor::GetPictureSize(const TREElement* element) const {
  const auto* picture = dynamic_cast<const TPictureElement*>(element);
  if (!picture) return {};
  int32_t w = picture->PictureWidth(), h = picture->PictureHeight();
  if (w <= 0 || h <= 0) {
    const plat::TBitmap& b = picture->Picture();
    w = b.IsEmpty() ? 0 : b.Width();
    h = b.IsEmpty() ? 0 : b.Height();
  }
  return {RoundInt(w * dpiRatio_), RoundInt(h * dpiRatio_)};
}

int32_t TDvxRichEditor::CharIndexAtOffset(const TREElement* element, UStringView text, int32_t offset) {
  // An offset of 1 or less, or any non-text element, maps to index 0.
  if (offset <= 1 || !Is<TTextElement>(element)) return 0;
  SetCanvasFont(element);
  // The boundary nearest to the offset: before character p while the offset
  // lies left of that character's middle.
  for (size_t p = 1; p <= text.size(); ++p) {
    const float upTo = Measurer()->TextExtent(measureFont_, text.substr(0, p)).Width;
    const float own = Measurer()->TextExtent(measureFont_, text.substr(p - 1, 1)).Width;
    // For example, with "ab" where each char is 10 wide and offset 12: at p=1, 10−5 < 12. At p=2,
    // 20−5 = 15 ≥ 12, so the result is 1. An offset past the end gives text.size().
    if (upTo - own / 2 >= static_cast<float>(offset)) return static_cast<int32_t>(p - 1);
  }
  return static_cast<int32_t>(text.size());
}

int32_t TDvxRichEditor::GetTextWidth(UStringView text, int32_t count) {
  // A text caret element sets its own font, and any other caret element resets to the control's
  // Font. With no caret element, measureFont_ stays as last set.
  if (Caret.Element) SetCanvasFont(Is<TTextElement>(Caret.Element) ? Caret.Element : nullptr);
  // For example, a count of 10 on "abc" becomes 3, and a negative count becomes 0.
  count = std::clamp<int32_t>(count, 0, static_cast<int32_t>(text.size()));
  return RoundInt(Measurer()->TextExtent(measureFont_, text.substr(0, static_cast<size_t>(count))).Width);
}

int32_t TDvxRichEditor::GetLineHeight(const TREElement* element) {
  // This measures directly, leaving measureFont_ and the sample-height cache untouched.
  return RoundInt(Measurer()->TextExtent(ToPlatFont(element ? element->Font : Font), kSampleText).Height);
}

void TDvxRichEditor::MeasureNamedPicture(TNamedPictureElement* element) const {
  if (!element) return;
  // Emoticons are looked up in Emoticons and other named pictures in BitmapContainer. A name not
  // found gives a size of 0×0.
  const auto& container = Is<TEmoticonPictureElement>(element) ? Emoticons : BitmapContainer;
  auto it = container.find(element->Name);
  if (it != container.end()) {
    element->Width = it->second.Width();
    element->Height = it->second.Height();
  } else {
    element->Width = 0;
    element->Height = 0;
  }
}

}  // namespace richedit
