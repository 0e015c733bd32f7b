#pragma once
// Picture transforms of a blip (recolouring, fixed transparency, and any
// other transform kept as its XML) and the list a blip owns them in.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/DrawingColor.h"
#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

enum class TBlipTransformType : int32_t { Unknown = 0, ColorChange = 1, AlphaModFix = 2 };

class TBlipTransform : public TDudoZovObject {
 public:
  TBlipTransformType GetKind() const { return kind_; }

  virtual std::unique_ptr<TBlipTransform> CreateCopy() const = 0;
  std::unique_ptr<TBlipTransform> Clone() const { return CreateCopy(); }
  // An absent other orders first; then the kinds, then the fields.
  virtual int32_t CompareTo(const TBlipTransform* other) const;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 protected:
  explicit TBlipTransform(TBlipTransformType kind) : kind_(kind) {}

 private:
  TBlipTransformType kind_;
};

// A transform this model does not know, written back as it was read.
class TUnknownBlipTransform final : public TBlipTransform {
 public:
  TUnknownBlipTransform(plat::UString name, plat::UString xml);
  const plat::UString& GetName() const { return name_; }
  const plat::UString& GetXml() const { return xml_; }

  std::unique_ptr<TBlipTransform> CreateCopy() const override;
  int32_t CompareTo(const TBlipTransform* other) const override;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  plat::UString name_, xml_;
};

// "clrChange": ColorFrom is painted as ColorTo.
class TColorChangeBlipTransform final : public TBlipTransform {
 public:
  TColorChangeBlipTransform(const TDrawingColor& colorFrom, const TDrawingColor& colorTo, bool useAlpha);
  const TDrawingColor& GetColorFrom() const { return colorFrom_; }
  const TDrawingColor& GetColorTo() const { return colorTo_; }
  bool GetUseAlpha() const { return useAlpha_; }

  std::unique_ptr<TBlipTransform> CreateCopy() const override;
  int32_t CompareTo(const TBlipTransform* other) const override;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  TDrawingColor colorFrom_, colorTo_;
  bool useAlpha_;
};

// "alphaModFix": the picture's alpha times Amount (1.0 is 100 %).
class TAlphaModFixBlipTransform final : public TBlipTransform {
 public:
  explicit TAlphaModFixBlipTransform(double amount);
  double GetAmount() const { return amount_; }

  std::unique_ptr<TBlipTransform> CreateCopy() const override;
  int32_t CompareTo(const TBlipTransform* other) const override;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  double amount_;
};

// An ordered list of transforms that it owns; an entry may be empty.
class TBlipTransformList : public TDudoZovObject {
 public:
  using TEntries = std::vector<std::unique_ptr<TBlipTransform>>;

  TBlipTransformList() = default;
  // count empty entries.
  explicit TBlipTransformList(int32_t count);
  ~TBlipTransformList() override;

  // Adopts the transforms.
  static std::unique_ptr<TBlipTransformList> CreateFrom(TEntries transforms);
  // Clones every present transform; the caller keeps its own.
  static std::unique_ptr<TBlipTransformList> CreateCopyFrom(std::span<const TBlipTransform* const> transforms);

  // A new list with list's entries and a clone of transform (none gives an
  // empty entry) at the end; list is destroyed with its entries, the caller
  // keeps transform.
  static std::unique_ptr<TBlipTransformList> Add(std::unique_ptr<TBlipTransformList> list,
                                                 const TBlipTransform* transform);
  // A new list that takes over list's entry objects and transform; list is
  // destroyed without them.
  static std::unique_ptr<TBlipTransformList> Add(std::unique_ptr<TBlipTransformList> list,
                                                 std::unique_ptr<TBlipTransform> transform);

  int32_t GetCount() const { return static_cast<int32_t>(entries_.size()); }
  // The entry or none; ERangeError outside 0 .. count-1.
  const TBlipTransform* GetItem(int32_t index) const;
  std::unique_ptr<TBlipTransformList> Clone() const;

  // Absent lists first, then the counts, then entry by entry (an empty entry
  // before a present one).
  static int32_t Compare(const TBlipTransformList* a, const TBlipTransformList* b);
  int32_t CompareTo(const TBlipTransformList* other) const { return Compare(this, other); }
  bool Equals(const TDudoZovObject* other) const override;
  // Depends only on the entries' values.
  int32_t GetHashCode() const override;

 private:
  TEntries entries_;
};

}  // namespace dzv
