#pragma once
// A table model over a client dataset: one row per record in the dataset's
// view (index order, filter applied), one column per field, headed by the
// field names. Call Reset() after the dataset was opened, closed or changed
// elsewhere. An editable model writes an edited cell into its record and
// posts it; reading the rows never moves the dataset's cursor.

#include <QAbstractTableModel>
#include <functional>
#include <vector>

namespace plat {

class TClientDataSet;

class TDatasetModel : public QAbstractTableModel {
 public:
  explicit TDatasetModel(QObject* parent = nullptr);

  void SetDataSet(TClientDataSet* dataSet);
  TClientDataSet* DataSet() const { return dataSet_; }
  void Reset();
  void SetEditable(bool editable) { editable_ = editable; }

  // Runs after a cell was written into the dataset.
  std::function<void()> OnDataChanged;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 private:
  void Snapshot();

  TClientDataSet* dataSet_ = nullptr;
  std::vector<std::vector<QString>> rows_;  // the texts shown, read once per Reset
  std::vector<QString> headers_;
  bool editable_ = false;
};

}  // namespace plat
