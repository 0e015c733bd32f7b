#pragma once
// The font, alignment, background, colour and rotation of a chart text, and
// the options of single legend entries.

#include <cstdint>
#include <memory>

#include "engine/charts/ChartFillOptions.h"
#include "engine/charts/OwningIntDictionary.h"
#include "engine/core/CellAlignment.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/drawing/ThemeFont.h"

namespace dzv {

// The BIFF8 codes; 0 when never set.
enum class TBackgroundMode : int32_t { Unset = 0, Transparent = 1, Opaque = 2 };

// Chart text takes the horizontal alignments left, center, right and
// justify, the vertical ones top, center, bottom and justify. A new object
// is all zero: a nameless font of scale 0, no fill, alignment and mode 0.
class TChartTextOptions : public TDudoZovObject {
 public:
  TDzvChartFont Font{0, TDzvFont::Init()};
  THDzvAlignment HAlign = THDzvAlignment::General;
  TVDzvAlignment VAlign = TVDzvAlignment::Top;
  TBackgroundMode BackgroundMode = TBackgroundMode::Unset;
  // As BIFF8 stores it: 0 to 90 degrees counter-clockwise, 91 to 180
  // clockwise by the value - 90, 255 letters stacked.
  int32_t Rotation = 0;

  TChartTextOptions() = default;
  // Copies the text fill.
  TChartTextOptions(const TChartTextOptions& other);
  TChartTextOptions& operator=(const TChartTextOptions&) = delete;

  // A solid fill in the text colour, owned; none for the automatic colour.
  TChartFillOptions* GetTextFill() const { return textFill_.get(); }
  // Frees the fill it replaces.
  void SetTextFill(std::unique_ptr<TChartFillOptions> value) { textFill_ = std::move(value); }

  std::unique_ptr<TChartTextOptions> Clone() const;

 private:
  std::unique_ptr<TChartFillOptions> textFill_;
};

class TLegendEntryOptions : public TDudoZovObject {
 public:
  // The entry is removed from the legend.
  bool Deleted = false;

  TLegendEntryOptions() = default;
  TLegendEntryOptions(bool deleted, std::unique_ptr<TChartTextOptions> textOptions)
      : Deleted(deleted), textOptions_(std::move(textOptions)) {}
  TLegendEntryOptions(const TLegendEntryOptions& other);
  TLegendEntryOptions& operator=(const TLegendEntryOptions&) = delete;

  // Owned; none when the legend's text options apply.
  TChartTextOptions* GetTextOptions() const { return textOptions_.get(); }
  // Frees the options it replaces.
  void SetTextOptions(std::unique_ptr<TChartTextOptions> value) { textOptions_ = std::move(value); }

  std::unique_ptr<TLegendEntryOptions> Clone() const;

 private:
  std::unique_ptr<TChartTextOptions> textOptions_;
};

// The options of legend entries by entry index (a signed 16-bit value
// widened). Owns its entries; an entry that is replaced is freed.
class TLegendOptionsList : public TDudoZovObject, public TOwningIntDictionary<TLegendEntryOptions> {
 public:
  // None is ignored.
  void SetEntry(int32_t key, std::unique_ptr<TLegendEntryOptions> entry) { Store(key, std::move(entry)); }
  // The entry itself, or none.
  TLegendEntryOptions* GetEntry(int32_t key) const { return Find(key); }

  std::unique_ptr<TLegendOptionsList> Clone() const;
};

}  // namespace dzv
