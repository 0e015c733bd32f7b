/*
 * Stores every row's texts back to back in one UTF-16 buffer. ends_ holds each cell's end offset
 * in row-major order, so a cell is the slice between the previous end and its own. Appending drops
 * the first-text order that FindFirst builds when first needed. TTextListModel shows one column of
 * a shared, read-only set of rows in a Qt list.
 */
#include "platform/ui/TextRows.h"

#include <QComboBox>
#include <QListView>

#include <algorithm>
#include <numeric>

#include "platform/ui/QtText.h"

namespace plat {

// A column count of zero becomes 1, so Size() never divides by zero.
TTextRows::TTextRows(size_t columns) : columns_(std::max<size_t>(columns, 1)) {}

void TTextRows::Reserve(size_t rows, size_t chars) {
  ends_.reserve(std::min(rows, MaxRows) * columns_);
  chars_.reserve(std::min(chars, MaxChars));
}

void TTextRows::Append(std::initializer_list<UStringView> texts) {
  size_t add = 0;
  for (UStringView t : texts) add += t.size();
  // The check runs before anything is appended, so a throw leaves the rows unchanged. Offsets are
  // uint32_t, which bounds the characters by MaxChars.
  if (Size() >= MaxRows || chars_.size() + add > MaxChars)
    throw Exception(u"There are more rows than a list can show (" + IntToStr(static_cast<int64_t>(Size())) +
                    u" rows, " + IntToStr(static_cast<int64_t>(chars_.size() + add)) + u" characters).");
  auto it = texts.begin();
  // A missing text still pushes an end equal to the previous one, giving an empty cell, and texts
  // beyond Columns() are ignored. With 3 columns, appending {"ab"} to empty rows gives ends 2, 2,
  // 2.
  for (size_t c = 0; c < columns_; ++c) {
    if (it != texts.end()) chars_.append(*it++);
    ends_.push_back(static_cast<uint32_t>(chars_.size()));
  }
  // Emptying the order makes its size differ from Size(), so the next FindFirst rebuilds it.
  byFirst_.clear();
}

UStringView TTextRows::Text(size_t row, size_t column) const {
  if (column >= columns_ || row >= Size()) return {};
  const size_t at = row * columns_ + column;
  const size_t begin = at == 0 ? 0 : ends_[at - 1];
  return UStringView(chars_).substr(begin, ends_[at] - begin);
}

std::optional<size_t> TTextRows::FindFirst(UStringView text) const {
  const size_t n = Size();
  if (byFirst_.size() != n) {
    byFirst_.resize(n);
    std::iota(byFirst_.begin(), byFirst_.end(), uint32_t{0});
    // Equal texts keep their row order: the first of a run is the first row.
    std::stable_sort(byFirst_.begin(), byFirst_.end(),
                     [this](uint32_t a, uint32_t b) { return Text(a, 0) < Text(b, 0); });
  }
  // Finds the first row in the order whose first text is not less than text. Because the sort was
  // stable, among equal texts this is the lowest row number.
  const auto it = std::lower_bound(byFirst_.begin(), byFirst_.end(), text,
                                   [this](uint32_t row, UStringView t) { return Text(row, 0) < t; });
  if (it == byFirst_.end() || Text(*it, 0) != text) return std::nullopt;
  return *it;
}

size_t TTextRows::Bytes() const {
  return chars_.capacity() * sizeof(char16_t) + ends_.capacity() * sizeof(uint32_t) +
         byFirst_.capacity() * sizeof(uint32_t);
}

TTextListModel::TTextListModel(QObject* parent, size_t column) : QAbstractListModel(parent), column_(column) {}

void TTextListModel::SetRows(std::shared_ptr<const TTextRows> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void TTextListModel::ShowInChooser(QComboBox& combo) {
  combo.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo.setMinimumContentsLength(16);
  combo.setModel(this);
  if (auto* list = qobject_cast<QListView*>(combo.view())) list->setUniformItemSizes(true);
}

int TTextListModel::rowCount(const QModelIndex& parent) const {
  // Capped at MaxRows because Qt counts rows in int.
  return parent.isValid() || !rows_ ? 0 : static_cast<int>(std::min(rows_->Size(), TTextRows::MaxRows));
}

QVariant TTextListModel::data(const QModelIndex& index, int role) const {
  if (!rows_ || !index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
    return {};
  return ToQString(rows_->Text(static_cast<size_t>(index.row()), column_));
}

}  // namespace plat
