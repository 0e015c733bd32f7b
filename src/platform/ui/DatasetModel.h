#pragma once
// A read-only table model over a client dataset: one row per record in the
// dataset's index order, one column per field, headed by the field names.
// Call Reset() after the dataset was opened, closed or changed.

#include <QAbstractTableModel>
#include <vector>

namespace plat {

class TClientDataSet;

class TDatasetModel : public QAbstractTableModel {
 public:
  explicit TDatasetModel(QObject* parent = nullptr);

  void SetDataSet(TClientDataSet* dataSet);
  TClientDataSet* DataSet() const { return dataSet_; }
  void Reset();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  void Snapshot();

  TClientDataSet* dataSet_ = nullptr;
  std::vector<std::vector<QString>> rows_;  // the texts shown, read once per Reset
  std::vector<QString> headers_;
};

}  // namespace plat
