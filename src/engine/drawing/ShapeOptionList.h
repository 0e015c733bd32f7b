#pragma once
// The drawing properties of an autoshape as the drawing model keeps them:
// a dictionary from property id (the legacy drawing numbering, 0 to 1551)
// to a number or a block of bytes, with getters and setters that know how
// each id is stored (16.16 fixed point, integer, one bit of a Boolean group,
// text, bytes, picture, hyperlink) and drop a value equal to its default.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/MicroDictionary.h"
#include "engine/drawing/DrawingHyperlink.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IDrawingWorkbook;

using TShapeOption = int32_t;

// The name of a property id as messages show it; empty for an id without
// one.
plat::UString ShapeOptionName(TShapeOption option);

enum class TShapeOptionType : int32_t {
  FixedPoint = 0, SignedInteger = 1, UnsignedInteger = 2, Hyperlink = 3, Boolean = 4, String = 5, Complex = 6,
  Blip = 7, Unknown = 8
};
// How a property id is stored; Unknown for ids the table does not list.
TShapeOptionType ShapeOptionTypeOf(TShapeOption option);
// The holder of a Boolean property (the last id of its group) and its bit;
// any other id is its own holder with bit 0.
void ShapeOptionHolder(TShapeOption option, TShapeOption& holder, int32_t& bit);

enum class TShapeOptionValueType : int32_t { Empty = 0, Number = 1, ByteArray = 2, ImageByteArray = 3 };

struct TShapeOptionValue {
  TShapeOptionValueType Kind = TShapeOptionValueType::Empty;
  int64_t Number = 0;
  // Shared between copies, never changed after creation.
  std::shared_ptr<const plat::TBytes> Bytes;
  // A number that is a picture's index in the workbook's picture store.
  bool IsPictureIndex = false;

  static TShapeOptionValue Empty() { return {}; }
  static TShapeOptionValue FromNumber(int64_t n);
  static TShapeOptionValue FromPictureIndex(bool isPictureIndex, int64_t n);
  static TShapeOptionValue FromBytes(plat::TBytes bytes, bool isImage);
  // Kind, number, the shared bytes and the picture index flag.
  TShapeOptionValue Copy() const;

  bool IsEmpty() const { return Kind == TShapeOptionValueType::Empty; }
  bool HasValue() const { return !IsEmpty(); }
  bool IsNumber() const { return Kind == TShapeOptionValueType::Number; }
  bool IsByteArray() const { return Kind == TShapeOptionValueType::ByteArray; }
  bool IsImageByteArray() const { return Kind == TShapeOptionValueType::ImageByteArray; }
  // The bytes of a byte value; empty for other kinds.
  plat::TBytes GetBytes() const;
  // Core error 192 unless the value is a number.
  int64_t AsNumber() const;
  // The hyperlink of HLINK body bytes (after the cell range); core error
  // 192 unless the value is a byte array.
  TDrawingHyperlink AsHyperLink() const;
  // Numbers by value; byte values only when they share their bytes.
  bool Equals(const TShapeOptionValue& o) const;
};

class IShapeOptionList;
using TShapeOptionListRef = std::shared_ptr<IShapeOptionList>;

class IShapeOptionList : public TRefCountObject {
 public:
  // The getters return the default when the option is absent or of another
  // kind.
  virtual void SetValue(TShapeOption option, const TShapeOptionValue& value) = 0;
  virtual TShapeOptionValue GetValue(TShapeOption option) const = 0;
  virtual std::vector<TShapeOption> GetKeys() const = 0;
  virtual int64_t GetNumber(TShapeOption option, int64_t defaultValue) const = 0;
  // GetNumber's low 32 bits as a signed number.
  virtual int64_t GetNumber32(TShapeOption option, int64_t defaultValue) const = 0;
  // A value equal to the default removes the option.
  virtual void SetNumber(TShapeOption option, int64_t value, int64_t defaultValue) = 0;
  virtual int32_t GetInt(TShapeOption option, int32_t defaultValue) const = 0;
  virtual uint32_t GetCardinal(TShapeOption option, uint32_t defaultValue) const = 0;
  virtual double GetFixed(TShapeOption option, double defaultValue) const = 0;
  // A value equal to the default removes the option. NaN, infinities and
  // values whose whole part reaches 2^47 (no 64-bit 16.16 number) raise
  // EOverflow and store nothing.
  virtual void SetFixed(TShapeOption option, double value, double defaultValue) = 0;
  // Flag bit (0 to 15) of a holder: the default unless its use bit (bit +
  // 16) is set.
  virtual bool GetBoolBit(TShapeOption holder, bool defaultValue, int32_t bit) const = 0;
  // Sets the use bit and sets or clears the flag bit.
  virtual void SetBoolBit(TShapeOption holder, bool value, int32_t bit) = 0;
  virtual bool GetBool(TShapeOption option, bool defaultValue) const = 0;
  virtual void SetBool(TShapeOption option, bool value) = 0;
  virtual plat::UString GetString(TShapeOption option, const plat::UString& defaultValue) const = 0;
  // An empty text removes the option.
  virtual void SetString(TShapeOption option, const plat::UString& text) = 0;
  // The bytes of a byte array (not of a picture); empty otherwise.
  virtual plat::TBytes GetBytes(TShapeOption option) const = 0;
  // No bytes removes the option.
  virtual void SetBytes(TShapeOption option, plat::TBytes bytes, bool isImage) = 0;
  virtual void SetHyperlink(const TDrawingHyperlink& hyperlink) = 0;
  // The list's hyperlink for pihlShape when it has one, else the option's
  // bytes decoded, else the default.
  virtual TDrawingHyperlink GetHyperlink(TShapeOption option, const TDrawingHyperlink& defaultValue) const = 0;
  virtual void SetExtraData(const plat::TBytes* bytes) = 0;
  virtual plat::TBytes GetExtraData() const = 0;
  // Every option (bytes shared), the extra data and the hyperlink.
  virtual TShapeOptionListRef Clone() const = 0;
  // The picture of an option: the bytes of a byte array, or for a picture
  // index above 0 the workbook's picture of that index for the object path;
  // empty otherwise.
  virtual plat::TBytes GetPictureBytes(IDrawingWorkbook* workbook, const plat::UString& objectPath,
                                       TShapeOption option) const = 0;

  // Setters that first check the option's storage type and raise core error
  // 196 naming the option for any other type. Fixed-point options take the
  // value as SetFixed with default 0, integer options truncated toward zero.
  virtual void SetValueChecked(TShapeOption option, double value) = 0;
  virtual void SetBoolChecked(TShapeOption option, bool value) = 0;
  virtual void SetHyperlinkChecked(TShapeOption option, const TDrawingHyperlink& hyperlink) = 0;
  virtual void SetStringChecked(TShapeOption option, const plat::UString& text) = 0;
  virtual void SetPictureChecked(TShapeOption option, plat::TBytes bytes) = 0;
  virtual void SetComplexChecked(TShapeOption option, plat::TBytes bytes) = 0;
};

class TShapeOptionList final : public IShapeOptionList {
 public:
  static TShapeOptionListRef CreateIntf() { return std::make_shared<TShapeOptionList>(); }

  void SetValue(TShapeOption option, const TShapeOptionValue& value) override { options_.SetItem(option, value); }
  TShapeOptionValue GetValue(TShapeOption option) const override;
  std::vector<TShapeOption> GetKeys() const override;
  int64_t GetNumber(TShapeOption option, int64_t defaultValue) const override;
  int64_t GetNumber32(TShapeOption option, int64_t defaultValue) const override;
  void SetNumber(TShapeOption option, int64_t value, int64_t defaultValue) override;
  int32_t GetInt(TShapeOption option, int32_t defaultValue) const override;
  uint32_t GetCardinal(TShapeOption option, uint32_t defaultValue) const override;
  double GetFixed(TShapeOption option, double defaultValue) const override;
  void SetFixed(TShapeOption option, double value, double defaultValue) override;
  bool GetBoolBit(TShapeOption holder, bool defaultValue, int32_t bit) const override;
  void SetBoolBit(TShapeOption holder, bool value, int32_t bit) override;
  bool GetBool(TShapeOption option, bool defaultValue) const override;
  void SetBool(TShapeOption option, bool value) override;
  plat::UString GetString(TShapeOption option, const plat::UString& defaultValue) const override;
  void SetString(TShapeOption option, const plat::UString& text) override;
  plat::TBytes GetBytes(TShapeOption option) const override;
  void SetBytes(TShapeOption option, plat::TBytes bytes, bool isImage) override;
  void SetHyperlink(const TDrawingHyperlink& hyperlink) override { hyperlink_ = hyperlink; }
  TDrawingHyperlink GetHyperlink(TShapeOption option, const TDrawingHyperlink& defaultValue) const override;
  void SetExtraData(const plat::TBytes* bytes) override;
  plat::TBytes GetExtraData() const override { return extraData_ ? *extraData_ : plat::TBytes(); }
  TShapeOptionListRef Clone() const override;
  plat::TBytes GetPictureBytes(IDrawingWorkbook* workbook, const plat::UString& objectPath,
                               TShapeOption option) const override;
  void SetValueChecked(TShapeOption option, double value) override;
  void SetBoolChecked(TShapeOption option, bool value) override;
  void SetHyperlinkChecked(TShapeOption option, const TDrawingHyperlink& hyperlink) override;
  void SetStringChecked(TShapeOption option, const plat::UString& text) override;
  void SetPictureChecked(TShapeOption option, plat::TBytes bytes) override;
  void SetComplexChecked(TShapeOption option, plat::TBytes bytes) override;

  // The same options with equal values, equal hyperlinks and extra data.
  // Lists are equal by value but hash by identity: no container is keyed
  // by a list.
  bool Equals(const TDudoZovObject* other) const override;

 private:
  const TShapeOptionValue* Find(TShapeOption option) const { return options_.Find(option); }

  TDrawingHyperlink hyperlink_;
  std::unique_ptr<plat::TBytes> extraData_;
  // Keys enumerate in the dictionary's slot order.
  TuDictionary<TShapeOption, TShapeOptionValue> options_;
};

}  // namespace dzv
