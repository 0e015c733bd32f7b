#pragma once
// The style lists of a theme's format scheme (fills, lines, effects and
// background fills that shapes and charts pick by index) and the default
// styles that stand in for an index a list does not hold.

#include <cstdint>
#include <memory>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/MicroCollections.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IFillStyle;
class ILineStyle;
class IEffectProperties;
class TDrawingColor;
using TFillStyleRef = std::shared_ptr<IFillStyle>;
using TLineStyleRef = std::shared_ptr<ILineStyle>;
using TEffectPropertiesRef = std::shared_ptr<IEffectProperties>;

// An ordered list of shared styles; an entry added as absent stays absent.
// Index arguments outside 0 to Count - 1 raise the list index error.
template <class TRef>
class TStyleRefList : public TDudoZovObject {
 public:
  int32_t Add(TRef style) { return items_.Add(std::move(style)); }
  int32_t GetCount() const { return items_.Count(); }
  const TRef& GetItem(int32_t index) const { return items_.GetItem(index); }
  void Clear() { items_.Clear(); }

 protected:
  // Appends a CloneIntf of each entry to target.
  void CloneInto(TStyleRefList& target) const {
    for (int32_t i = 0; i < GetCount(); ++i) target.Add(GetItem(i) ? GetItem(i)->CloneIntf() : nullptr);
  }

 private:
  TFList<TRef> items_;
};

class TFillStyleList final : public TStyleRefList<TFillStyleRef> {
 public:
  std::unique_ptr<TFillStyleList> Clone() const;
  // The entry with the theme placeholder colour replaced by color.
  TFillStyleRef GetFillWithColor(int32_t index, const TDrawingColor& color) const;
  // Fewer than four entries, each of the first three absent or equal to the
  // default (background) fill style of its index.
  bool IsDefault(bool background) const;
};

class TLineStyleList final : public TStyleRefList<TLineStyleRef> {
 public:
  std::unique_ptr<TLineStyleList> Clone() const;
  // The entry's fill with the theme placeholder colour replaced by color.
  TFillStyleRef GetFillWithColor(int32_t index, const TDrawingColor& color) const;
};

// An effect style of a theme: its effects and its 3-D scene and shape, kept
// as XML. No effect style equals another, not even itself.
class TEffectStyle final : public TDudoZovObject {
 public:
  TEffectPropertiesRef Effects;  // may be absent
  plat::UString Scene3DXml;     // "scene3d", empty when absent
  plat::UString Shape3DXml;     // "sp3d", empty when absent

  std::unique_ptr<TEffectStyle> Clone() const;
  // Gives the style empty effects when it has none.
  void EnsureEffects();
  bool Equals(const TDudoZovObject* /*other*/) const override { return false; }
  int32_t GetHashCode() const override;
};

// Owns its styles.
class TEffectStyleList final : public TDudoZovObject {
 public:
  int32_t Add(std::unique_ptr<TEffectStyle> style) { return items_.Add(std::move(style)); }
  int32_t GetCount() const { return items_.Count(); }
  TEffectStyle* GetItem(int32_t index) const { return items_.GetItem(index); }
  // None for an empty list.
  TEffectStyle* GetLast() const { return GetCount() ? GetItem(GetCount() - 1) : nullptr; }
  void Clear() { items_.Clear(); }
  std::unique_ptr<TEffectStyleList> Clone() const;

 private:
  TFVList<TEffectStyle> items_;
};

// The default styles of the built-in Office theme, all in the theme
// placeholder colour; no fill (and for lines a no-fill line of width 0)
// beyond index 2.
TFillStyleRef DefaultFillStyle(int32_t index);
TFillStyleRef DefaultBackgroundFillStyle(int32_t index);
TLineStyleRef DefaultLineStyle(int32_t index);

}  // namespace dzv
