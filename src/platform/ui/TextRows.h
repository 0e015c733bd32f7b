#pragma once
// Rows of texts held end to end in one buffer, a few bytes a row beside the
// characters, for views that show many rows: a tree's roots, a chooser's
// items. Built once, then read; views share one set and ask for the texts of
// the rows they draw (TTextListModel below, TTree in Tree.h).

#include <QAbstractListModel>

class QComboBox;

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/UString.h"

namespace plat {

class TTextRows {
 public:
  explicit TTextRows(size_t columns);

  // Room for rows and chars characters in all, so that appending them takes
  // no more.
  void Reserve(size_t rows, size_t chars);
  // Appends a row of Columns() texts (fewer are empty). Throws Exception
  // when the rows would pass what a view can show (MaxRows rows, MaxChars
  // characters).
  void Append(std::initializer_list<UStringView> texts);

  size_t Size() const { return ends_.size() / columns_; }
  size_t Columns() const { return columns_; }
  UStringView Text(size_t row, size_t column) const;
  // The first row whose first text is text; nullopt when none.
  std::optional<size_t> FindFirst(UStringView text) const;
  // Bytes held (the rows' order by first text counts once it was made).
  size_t Bytes() const;

  static constexpr size_t MaxRows = 0x7fffffff;  // a view's rows are counted in int
  static constexpr size_t MaxChars = 0xffffffff;

 private:
  size_t columns_;
  std::u16string chars_;
  std::vector<uint32_t> ends_;            // where each text ends in chars_, row by row
  mutable std::vector<uint32_t> byFirst_;  // rows by first text, made at the first FindFirst
};

// A list model over one column of shared rows (a chooser's items).
// ShowInChooser sets it on a combo box whose list is sized by its first row,
// not by measuring every row.
class TTextListModel : public QAbstractListModel {
 public:
  explicit TTextListModel(QObject* parent = nullptr, size_t column = 0);
  void SetRows(std::shared_ptr<const TTextRows> rows);
  const std::shared_ptr<const TTextRows>& Rows() const { return rows_; }
  void ShowInChooser(QComboBox& combo);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::shared_ptr<const TTextRows> rows_;
  size_t column_;
};

}  // namespace plat
