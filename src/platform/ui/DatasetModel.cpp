#include "platform/ui/DatasetModel.h"

#include "platform/data/ClientDataSet.h"
#include "platform/ui/QtText.h"

namespace plat {

TDatasetModel::TDatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

void TDatasetModel::SetDataSet(TClientDataSet* dataSet) {
  dataSet_ = dataSet;
  Reset();
}

void TDatasetModel::Reset() {
  beginResetModel();
  Snapshot();
  endResetModel();
}

void TDatasetModel::Snapshot() {
  rows_.clear();
  headers_.clear();
  if (!dataSet_ || !dataSet_->Active()) return;
  for (const TFieldDef& f : dataSet_->FieldDefs()) headers_.push_back(ToQString(f.Name));
  const int32_t fields = static_cast<int32_t>(dataSet_->FieldDefs().size());
  for (dataSet_->First(); !dataSet_->Eof(); dataSet_->Next()) {
    std::vector<QString> row;
    row.reserve(static_cast<size_t>(fields));
    for (int32_t f = 0; f < fields; ++f) row.push_back(ToQString(dataSet_->AsString(f)));
    rows_.push_back(std::move(row));
  }
  dataSet_->First();
}

int TDatasetModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TDatasetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant TDatasetModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
    return {};
  }
  return rows_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
}

QVariant TDatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) {
    return section >= 0 && section < columnCount() ? QVariant(headers_[static_cast<size_t>(section)]) : QVariant();
  }
  return section + 1;
}

}  // namespace plat
