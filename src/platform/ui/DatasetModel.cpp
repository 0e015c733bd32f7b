/*
 * Shows a client dataset as a Qt table by copying every field of every record in the view into
 * strings. Reset takes this copy again and tells attached views that all rows changed. Editing a
 * cell moves the dataset's cursor to that record, writes and posts the value, and then copies
 * everything again.
 */
#include "platform/ui/DatasetModel.h"

#include "platform/data/ClientDataSet.h"
#include "platform/ui/QtText.h"

namespace plat {

namespace {

// A value of any other kind, such as a null, shows as an empty cell.
QString Text(const TFieldValue& v) {
  if (const auto* s = std::get_if<UString>(&v)) return ToQString(*s);
  if (const auto* i = std::get_if<int64_t>(&v)) return QString::number(*i);
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
  if (const auto* d = std::get_if<TDateTime>(&v)) return ToQString(FormatDateTime(u"c", *d));
  return {};
}

}  // namespace

TDatasetModel::TDatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

void TDatasetModel::SetDataSet(TClientDataSet* dataSet) {
  dataSet_ = dataSet;
  Reset();
}

void TDatasetModel::Reset() {
  // The reset notifications make attached views drop their indexes before the rows are replaced.
  beginResetModel();
  Snapshot();
  endResetModel();
}

void TDatasetModel::Snapshot() {
  rows_.clear();
  headers_.clear();
  if (!dataSet_ || !dataSet_->Active()) return;
  for (const TFieldDef& f : dataSet_->FieldDefs()) headers_.push_back(ToQString(f.Name));
  const size_t count = static_cast<size_t>(dataSet_->RecordCount());
  rows_.reserve(count);
  for (size_t r = 0; r < count; ++r) {
    // Records are read by position in the view, so the cursor stays where it is.
    const TDataRow& values = dataSet_->RecordInView(r);
    std::vector<QString> row;
    row.reserve(headers_.size());
    for (size_t f = 0; f < headers_.size(); ++f) row.push_back(Text(values[f]));
    rows_.push_back(std::move(row));
  }
}

int TDatasetModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TDatasetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant TDatasetModel::data(const QModelIndex& index, int role) const {
  if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid() || index.row() >= rowCount() ||
      index.column() >= columnCount()) {
    return {};
  }
  return rows_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
}

QVariant TDatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) {
    return section >= 0 && section < columnCount() ? QVariant(headers_[static_cast<size_t>(section)]) : QVariant();
  }
  // Rows are numbered from 1; section 0 is headed 1.
  return section + 1;
}

Qt::ItemFlags TDatasetModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // Auto-increment fields are never editable, even in an editable model.
  if (editable_ && index.isValid() && dataSet_ && dataSet_->Active() &&
      dataSet_->FieldDefs()[static_cast<size_t>(index.column())].DataType != TFieldType::ftAutoInc)
    f |= Qt::ItemIsEditable;
  return f;
}

bool TDatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  // Record numbers start at 1, so row 0 is record 1. A record that cannot be reached refuses the
  // edit.
  if (!dataSet_->SetRecNo(index.row() + 1)) return false;
  const QString text = value.toString();
  // An empty cell is null; a value that does not fit its field is refused
  // and the record stays as it was.
  try {
    dataSet_->Edit();
    dataSet_->SetValue(index.column(), text.isEmpty() ? TFieldValue{} : TFieldValue{FromQString(text)});
    dataSet_->Post();
  } catch (const Exception&) {
    dataSet_->Cancel();
    return false;
  }
  // Everything is copied again after the post, because the post may change where the edited record
  // falls in the view's order or filter.
  Reset();
  if (OnDataChanged) OnDataChanged();
  return true;
}

}  // namespace plat
