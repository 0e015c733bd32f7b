#pragma once
// What structured references resolve against: a table (list object) of a
// sheet with its name, cells, style, header and totals rows and columns.
// The xlsx table reader fills definitions; the workbook hands them out by
// name.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/CellRange.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IFormulaWorkbook;

struct TTableColumnDefinition {
  plat::UString Name;
  int32_t Id = -1;  // positive; 0 or less is no column
  friend bool operator==(const TTableColumnDefinition&, const TTableColumnDefinition&) = default;
};

struct TTableStyle {
  plat::UString Name;
  bool ShowColumnStripes = false;
  bool ShowFirstColumn = false;
  bool ShowLastColumn = false;
  bool ShowRowStripes = false;
  friend bool operator==(const TTableStyle&, const TTableStyle&) = default;
  int32_t GetHashCode() const;
};

class ITableDefinition {
 public:
  virtual ~ITableDefinition() = default;
  virtual void AddColumn(const TTableColumnDefinition& column) = 0;
  virtual void ClearColumns() = 0;
  // A missing id gives an empty name and id -1. With a workbook and a
  // header row the name is the text of the column's header cell on sheet.
  virtual TTableColumnDefinition GetColumnById(int32_t id, IFormulaWorkbook* workbook, int32_t sheet) const = 0;
  // Core error 5 ("columnPosition") outside 0 .. ColumnCount - 1.
  virtual TTableColumnDefinition GetColumn(int32_t index) const = 0;
  // The 0-based sheet column of a column id, or -1.
  virtual int32_t GetSheetColumnOfId(int32_t id) const = 0;
  // Ignoring case; with a workbook and a header row the header cells are
  // compared instead of the stored names. Not found: empty name, id -1.
  virtual TTableColumnDefinition FindColumnByName(const plat::UString& name, IFormulaWorkbook* workbook,
                                                  int32_t sheet) const = 0;
  virtual plat::UString GetName() const = 0;
  virtual void SetName(const plat::UString& name) = 0;
  // 0-based, header and totals rows included.
  virtual TXlsCellRange GetRange() const = 0;
  virtual void SetRange(const TXlsCellRange& range) = 0;
  virtual plat::UString GetComment() const = 0;
  virtual void SetComment(const plat::UString& comment) = 0;
  virtual TTableStyle GetStyle() const = 0;
  virtual void SetStyle(const TTableStyle& style) = 0;
  virtual bool GetHasHeaderRow() const = 0;
  virtual void SetHasHeaderRow(bool value) = 0;
  virtual bool GetHasTotalsRow() const = 0;
  virtual void SetHasTotalsRow(bool value) = 0;
  virtual bool GetHasAutoFilter() const = 0;
  virtual void SetHasAutoFilter(bool value) = 0;
  virtual int32_t ColumnCount() const = 0;
};

class TTableDefinition final : public ITableDefinition {
 public:
  // A new empty definition.
  static std::shared_ptr<ITableDefinition> Create() { return std::make_shared<TTableDefinition>(); }

  void AddColumn(const TTableColumnDefinition& column) override;
  void ClearColumns() override;
  TTableColumnDefinition GetColumnById(int32_t id, IFormulaWorkbook* workbook, int32_t sheet) const override;
  TTableColumnDefinition GetColumn(int32_t index) const override;
  int32_t GetSheetColumnOfId(int32_t id) const override;
  TTableColumnDefinition FindColumnByName(const plat::UString& name, IFormulaWorkbook* workbook,
                                          int32_t sheet) const override;
  plat::UString GetName() const override { return name_; }
  void SetName(const plat::UString& name) override { name_ = name; }
  TXlsCellRange GetRange() const override { return range_; }
  void SetRange(const TXlsCellRange& range) override { range_ = range; }
  plat::UString GetComment() const override { return comment_; }
  void SetComment(const plat::UString& comment) override { comment_ = comment; }
  TTableStyle GetStyle() const override { return style_; }
  void SetStyle(const TTableStyle& style) override { style_ = style; }
  bool GetHasHeaderRow() const override { return hasHeaderRow_; }
  void SetHasHeaderRow(bool value) override { hasHeaderRow_ = value; }
  bool GetHasTotalsRow() const override { return hasTotalsRow_; }
  void SetHasTotalsRow(bool value) override { hasTotalsRow_ = value; }
  bool GetHasAutoFilter() const override { return hasAutoFilter_; }
  void SetHasAutoFilter(bool value) override { hasAutoFilter_ = value; }
  int32_t ColumnCount() const override { return static_cast<int32_t>(columns_.size()); }

  bool Equals(const TTableDefinition& other) const;
  int32_t GetHashCode() const;

 private:
  // The text of a header cell, when the workbook can tell it.
  bool HeaderText(IFormulaWorkbook* workbook, int32_t sheet, int32_t index, plat::UString& text) const;

  plat::UString name_;
  TXlsCellRange range_;
  plat::UString comment_;
  TTableStyle style_;
  bool hasHeaderRow_ = true;
  bool hasTotalsRow_ = false;
  bool hasAutoFilter_ = false;
  std::vector<TTableColumnDefinition> columns_;
  std::unordered_map<int32_t, int32_t> indexOfId_;
};

}  // namespace dzv
