#pragma once
// Custom table styles: named sets of up to 28 element formats (whole table,
// header row, stripes...). The API form holds each element's format; the
// stored form, which the xlsx reader fills and the writer writes, refers to
// the workbook's differential formats by index.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/CellFormatParts.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/core/ExcelColor.h"
#include "engine/core/MicroDictionary.h"

namespace dzv {

class TDXFRecordList;

inline constexpr int32_t kTableStyleSectionCount = 28;

// Which parts of a font an element sets: FontStyle governs bold and italic,
// StrikeOut the strike-through bit; either makes the style word count.
struct TTableApplyFont {
  bool Color = false;
  bool FontStyle = false;
  bool StrikeOut = false;
  bool Underline = false;

  int32_t GetHashCode() const;
  bool IsEmpty() const { return !(Color || FontStyle || StrikeOut || Underline); }
  friend bool operator==(const TTableApplyFont&, const TTableApplyFont&) = default;
};

struct TTableApplyFill {
  bool Pattern = false;
  bool FgColor = false;
  bool BgColor = false;

  static TTableApplyFill Create(bool pattern, bool fgColor, bool bgColor) {
    return TTableApplyFill{pattern, fgColor, bgColor};
  }
  void Clear() { *this = TTableApplyFill(); }
  int32_t GetHashCode() const;
  friend bool operator==(const TTableApplyFill&, const TTableApplyFill&) = default;
};

// One flag for each border of an element, left, top, right, bottom, then
// the inner vertical and horizontal ones.
struct TTableApplyBorders {
  bool Left = false;
  bool Top = false;
  bool Right = false;
  bool Bottom = false;
  bool Vertical = false;
  bool Horizontal = false;

  int32_t GetHashCode() const;
  bool IsEmpty() const { return !(Left || Top || Right || Bottom || Vertical || Horizontal); }
  friend bool operator==(const TTableApplyBorders&, const TTableApplyBorders&) = default;
};

struct TTableFont {
  TExcelColor Color;
  uint16_t Style = 0;     // the font style bits: bold 1, italic 2, strike-out 4, super 8, sub 16
  int32_t Underline = 0;  // 0 none .. 4 double accounting
};

struct TTableBorders {
  TDzvOneBorder Left, Top, Right, Bottom, Vertical, Horizontal;
};

// The format of one table element; a part whose flags are all off is not
// part of the element.
class TTableFormat : public TDudoZovObject {
 public:
  TTableApplyFont ApplyFont;
  TTableFont Font;
  TTableApplyFill ApplyFill;
  TDzvFillPattern Fill;
  TTableApplyBorders ApplyBorders;
  TTableBorders Borders;

  bool HasFont() const { return !ApplyFont.IsEmpty(); }
  bool HasBorders() const { return !ApplyBorders.IsEmpty(); }
  std::unique_ptr<TTableFormat> Clone() const;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

class TCustomTableStyleSection : public TDudoZovObject {
 public:
  TCustomTableStyleSection() : Format(std::make_unique<TTableFormat>()) {}
  std::unique_ptr<TTableFormat> Format;
  int32_t StripeSize = 1;

  std::unique_ptr<TCustomTableStyleSection> Clone() const;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

class ICustomTableStyle {
 public:
  virtual ~ICustomTableStyle() = default;
  virtual void InitSection(int32_t index) = 0;
  virtual void ClearSection(int32_t index) = 0;
  virtual std::shared_ptr<ICustomTableStyle> Clone() const = 0;
  virtual plat::UString GetName() const = 0;
  virtual void SetName(plat::UStringView name) = 0;
  virtual bool GetPivot() const = 0;
  virtual void SetPivot(bool value) = 0;
  virtual bool GetTable() const = 0;
  virtual void SetTable(bool value) = 0;
  virtual int32_t SectionCount() const = 0;
  // The section of an element, or null when the slot is empty.
  virtual TCustomTableStyleSection* GetSection(int32_t index) const = 0;
};

class TCustomTableStyle : public TRefCountObject, public ICustomTableStyle {
 public:
  void InitSection(int32_t index) override;
  void ClearSection(int32_t index) override;
  std::shared_ptr<ICustomTableStyle> Clone() const override;
  plat::UString GetName() const override { return name_; }
  void SetName(plat::UStringView name) override { name_ = plat::UString(name); }
  bool GetPivot() const override { return pivot_; }
  void SetPivot(bool value) override { pivot_ = value; }
  bool GetTable() const override { return table_; }
  void SetTable(bool value) override { table_ = value; }
  int32_t SectionCount() const override { return kTableStyleSectionCount; }
  TCustomTableStyleSection* GetSection(int32_t index) const override;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

  // Core error 5 for an index outside 0..27.
  static void CheckSectionIndex(int32_t index);

 private:
  plat::UString name_;
  bool pivot_ = false;
  bool table_ = false;
  std::array<std::unique_ptr<TCustomTableStyleSection>, kTableStyleSectionCount> sections_;
};

struct TXlsxTableStyleElementRecord {
  int32_t Type = 0;
  int32_t Size = 1;
  int32_t DxfId = 0;
};

class TXlsxTableStyleRecord : public TDudoZovObject {
 public:
  plat::UString Name;
  bool Pivot = false;
  bool Table = false;

  // What the xlsx reader finds; a bad type or negative index is ignored and
  // a slot keeps its first element.
  void SetElement(int32_t type, int32_t dxfId, int32_t size);
  const TXlsxTableStyleElementRecord* GetElement(int32_t type) const;
  int32_t Count() const { return count_; }

  std::shared_ptr<ICustomTableStyle> ToTableStyle(const TDXFRecordList& dxfs) const;
  static std::unique_ptr<TXlsxTableStyleRecord> FromTableStyle(const ICustomTableStyle& style, TDXFRecordList& dxfs);
  std::unique_ptr<TXlsxTableStyleRecord> CopyWithName(plat::UStringView name) const;

 private:
  std::array<std::unique_ptr<TXlsxTableStyleElementRecord>, kTableStyleSectionCount> elements_;
  int32_t count_ = 0;
};

// The workbook's stored table styles in file order; names unique ignoring
// case. The one list the styles part, the BIFF8 table style records and the
// workbook API read and write.
class TXlsxTableStyleRecordList : public TDudoZovObject {
 public:
  TXlsxTableStyleRecordList();

  // The styles new tables and pivot tables take; empty when not set.
  plat::UString DefaultTableStyle;
  plat::UString DefaultPivotStyle;
  bool IsEmpty() const { return items_.empty() && DefaultTableStyle.empty() && DefaultPivotStyle.empty(); }

  void Add(std::unique_ptr<TXlsxTableStyleRecord> record);
  const TXlsxTableStyleRecord* TryGetValue(plat::UStringView name) const;
  bool Contains(plat::UStringView name) const { return TryGetValue(name) != nullptr; }
  // Fresh API objects: a change reaches the workbook only through SetStyle.
  std::shared_ptr<ICustomTableStyle> GetStyle(plat::UStringView name, const TDXFRecordList& dxfs) const;
  std::shared_ptr<ICustomTableStyle> GetStyleAt(int32_t index, const TDXFRecordList& dxfs) const;
  void SetStyle(const ICustomTableStyle& style, TDXFRecordList& dxfs);
  void Rename(plat::UStringView oldName, plat::UStringView newName);
  void Delete(plat::UStringView name);
  void DeleteAt(int32_t index);
  // Removes every style; the default names stay.
  void Clear();
  int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
  const TXlsxTableStyleRecord& GetItem(int32_t index) const;
  // The style at index to fill in while a file is read (its name stays).
  TXlsxTableStyleRecord& EditItem(int32_t index);

  // Core error 200 for an empty name, 156 past 255 characters.
  static void CheckName(plat::UStringView name);

 private:
  int32_t IndexOf(plat::UStringView name) const;
  void Reindex();

  std::vector<std::unique_ptr<TXlsxTableStyleRecord>> items_;
  TuDictionary<plat::UString, int32_t> names_;
};

}  // namespace dzv
