/*
 * A three-column tree view whose top-level rows come from a shared TTextRows and whose children
 * are added one by one under those roots. TModel gives roots to the view a batch at a time through
 * canFetchMore and fetchMore, or up to a given row through Reveal. Children's texts live in the
 * model's own TTextRows, and their tags and icons live in children_, grouped per root in
 * childrenOf_. An index's internal id holds its level: 0 for a root, the root's row plus one for a
 * child, so parent() needs no lookup. BeginUpdate and EndUpdate nest a batch that replaces per-row
 * insert signals with one model reset.
 */
#include "platform/ui/Tree.h"

#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>

#include <unordered_map>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/ui/Application.h"
#include "platform/ui/QtText.h"
#include "platform/ui/TextRows.h"

namespace plat {

namespace {

constexpr int kTagRole = Qt::UserRole + 1;
// kNoIcon marks a row drawn without an icon. kNotLookedUp marks a root whose icon callback has not
// run yet.
constexpr int32_t kNoIcon = -1, kNotLookedUp = -2;
// Roots are given to the view this many at a time, as it scrolls to the last
// one given: the view keeps a record of every row it was given.
constexpr int kRootsAtATime = 1024;

}  // namespace

// Roots are the rows of the shared texts, given to the view as it asks for
// more (fetchMore) or as a root is asked for by the program; a root's index
// carries 0, a node under it the root's row + 1.
class TTree::TModel : public QAbstractItemModel {
 public:
  TModel(TTree& tree, QObject* parent) : QAbstractItemModel(parent), tree_(tree) {}

  void SetRoots(std::shared_ptr<const TTextRows> rows, int rootTag, TRootIcon icon) {
    // Inside a batch, BeginBatch has already begun a reset, so only the outermost reset is
    // signalled.
    if (!batching_) beginResetModel();
    roots_ = std::move(rows);
    // The view starts with at most kRootsAtATime roots: 5000 roots start with 1024 given.
    given_ = std::min(Total(), kRootsAtATime);
    rootTag_ = rootTag;
    rootIcon_ = std::move(icon);
    // Swapping with an empty vector releases the memory, which clear would keep.
    std::vector<int32_t>().swap(rootIcons_);
    std::vector<TChild>().swap(children_);
    childTexts_ = TTextRows(3);
    std::unordered_map<uint32_t, std::vector<uint32_t>>().swap(childrenOf_);
    icons_.clear();
    iconOf_.clear();
    if (!batching_) endResetModel();
  }

  TTreeNode Add(const TTreeNode& root, const std::array<UString, 3>& texts, int tag, const TBitmap* icon) {
    // Children hang only under roots of this model. A child index or an index from another model
    // yields an invalid node.
    if (!root.isValid() || root.model() != this || root.internalId() != 0) return {};
    const uint32_t r = static_cast<uint32_t>(root.row());
    // The root must be given to the view before a row is inserted under it, or index() for the
    // parent would be invalid.
    Reveal(root.row());
    std::vector<uint32_t>& under = childrenOf_[r];
    const int row = static_cast<int>(under.size());
    const TTreeNode parent = index(root.row(), 0);
    if (!batching_) beginInsertRows(parent, row, row);
    // The child's texts row in childTexts_ and its record in children_ share one position, which
    // data() relies on.
    childTexts_.Append({texts[0], texts[1], texts[2]});
    children_.push_back({tag, icon ? IconIndex(*icon) : kNoIcon});
    under.push_back(static_cast<uint32_t>(children_.size() - 1));
    if (!batching_) endInsertRows();
    return index(row, 0, parent);
  }

  void BeginBatch() {
    // Only the first of nested BeginBatch calls begins the reset, and only the matching last
    // EndBatch ends it. An extra EndBatch is ignored.
    if (batching_++ == 0) beginResetModel();
  }
  void EndBatch() {
    if (batching_ > 0 && --batching_ == 0) endResetModel();
  }

  TTreeNode FindRoot(UStringView text) {
    if (!roots_) return {};
    const std::optional<size_t> row = roots_->FindFirst(text);
    // Rows past Total() cannot be shown. Root then reveals every root up to the found one.
    if (!row || *row >= static_cast<size_t>(Total())) return {};
    return Root(static_cast<int>(*row));
  }

  // Every root; the view was given RootRows() of them.
  int Total() const { return roots_ ? static_cast<int>(std::min(roots_->Size(), TTextRows::MaxRows)) : 0; }
  int RootRows() const { return given_; }
  int NodeCount() const { return Total() + static_cast<int>(children_.size()); }
  TTreeNode Root(int row) {
    if (row < 0 || row >= Total()) return {};
    Reveal(row);
    return index(row, 0);
  }
  // The view is given the roots up to row.
  void Reveal(int row) {
    if (row < given_) return;
    // All roots from given_ to row are announced in one insert. With given_ 1024 and row 3000,
    // rows 1024 to 3000 are inserted and given_ becomes 3001.
    if (!batching_) beginInsertRows({}, given_, row);
    given_ = row + 1;
    if (!batching_) endInsertRows();
  }

  bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && given_ < Total(); }
  void fetchMore(const QModelIndex& parent) override {
    // Gives at most kRootsAtATime more roots, clamped to the last one.
    if (canFetchMore(parent)) Reveal(std::min(Total(), given_ + kRootsAtATime) - 1);
  }
  const std::unordered_map<uint32_t, std::vector<uint32_t>>& ChildrenOf() const { return childrenOf_; }

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override {
    if (row < 0 || column < 0 || column > 2) return {};
    // Roots past given_ get no index, so the view never sees rows it was not told of.
    if (!parent.isValid()) return row < RootRows() ? createIndex(row, column, quintptr{0}) : QModelIndex();
    if (parent.internalId() != 0 || parent.column() != 0) return {};
    const auto* under = Under(parent.row());
    if (!under || row >= static_cast<int>(under->size())) return {};
    // The id is root row plus one, keeping 0 for roots; parent() and Child subtract the one back.
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
  }

  QModelIndex parent(const QModelIndex& child) const override {
    if (!child.isValid() || child.internalId() == 0) return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr{0});
  }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    if (!parent.isValid()) return RootRows();
    if (parent.internalId() != 0 || parent.column() != 0) return 0;
    const auto* under = Under(parent.row());
    return under ? static_cast<int>(under->size()) : 0;
  }

  int columnCount(const QModelIndex& = QModelIndex()) const override { return 3; }

  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override { return rowCount(parent) > 0; }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only two levels exist, so a child is marked as never having children.
    if (index.internalId() != 0) f |= Qt::ItemNeverHasChildren;
    return f;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const bool root = index.internalId() == 0;
    const TChild* child = root ? nullptr : Child(index);
    if (!root && !child) return {};
    switch (role) {
      case Qt::DisplayRole:
        // A child's texts are found at the position of its record in children_, which matches its
        // row in childTexts_.
        return root ? ToQString(roots_->Text(static_cast<size_t>(index.row()), static_cast<size_t>(index.column())))
                    : ToQString(childTexts_.Text(static_cast<size_t>(child - children_.data()),
                                                 static_cast<size_t>(index.column())));
      case Qt::DecorationRole: {
        if (index.column() != 0) return {};
        // Roots share one callback, looked up lazily per row. Children carry an index fixed when
        // added.
        const int32_t i = root ? RootIcon(static_cast<size_t>(index.row())) : child->icon;
        return i >= 0 ? QVariant(icons_[static_cast<size_t>(i)]) : QVariant();
      }
      // The color is read from the tree on every paint, which is why SetTextColor only has to
      // repaint.
      case Qt::ForegroundRole: return QColor::fromRgba(tree_.TextColor());
      // A fixed height matches the uniform row heights set on the view; width zero leaves widths
      // to the columns.
      case Qt::SizeHintRole: return QSize(0, rowHeight_);
      case kTagRole: return root ? rootTag_ : child->tag;
      default: return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2) return {};
    return headers_[static_cast<size_t>(section)];
  }

  std::array<QString, 3> headers_;
  int rowHeight_ = 0;

 private:
  struct TChild {  // its texts are the row of the same number in childTexts_
    int tag;
    int32_t icon;
  };

  const std::vector<uint32_t>* Under(int root) const {
    const auto it = childrenOf_.find(static_cast<uint32_t>(root));
    return it == childrenOf_.end() ? nullptr : &it->second;
  }

  const TChild* Child(const QModelIndex& index) const {
    const auto* under = Under(static_cast<int>(index.internalId() - 1));
    if (!under || index.row() >= static_cast<int>(under->size())) return nullptr;
    return &children_[(*under)[static_cast<size_t>(index.row())]];
  }

  int32_t IconIndex(const TBitmap& bitmap) const {
    // Bitmaps with the same image cache key share one QIcon in icons_.
    const qint64 key = bitmap.Image().cacheKey();
    if (auto it = iconOf_.find(key); it != iconOf_.end()) return it->second;
    icons_.push_back(QIcon(QPixmap::fromImage(bitmap.Image())));
    const auto i = static_cast<int32_t>(icons_.size() - 1);
    iconOf_.emplace(key, i);
    return i;
  }

  // Looked up the first time the root is drawn.
  int32_t RootIcon(size_t row) const {
    if (!rootIcon_) return kNoIcon;
    // Filled on the first icon request, with one entry for every root.
    if (rootIcons_.empty()) rootIcons_.assign(roots_->Size(), kNotLookedUp);
    int32_t& i = rootIcons_[row];
    if (i == kNotLookedUp) {
      // Set before the callback runs, so a callback that throws leaves kNoIcon and is not called
      // again for that root.
      i = kNoIcon;
      try {
        if (const TBitmap* bitmap = rootIcon_(*roots_, row)) i = IconIndex(*bitmap);
      } catch (const std::exception&) {
        // An icon that cannot be read is not drawn; the root is.
      }
    }
    return i;
  }

  TTree& tree_;
  std::shared_ptr<const TTextRows> roots_;
  int rootTag_ = 0;
  TRootIcon rootIcon_;
  mutable std::vector<int32_t> rootIcons_;
  std::vector<TChild> children_;
  TTextRows childTexts_{3};
  std::unordered_map<uint32_t, std::vector<uint32_t>> childrenOf_;  // by root row: indices into children_
  mutable std::vector<QIcon> icons_;
  mutable std::unordered_map<qint64, int32_t> iconOf_;
  int batching_ = 0;
  int given_ = 0;  // roots the view was given
};

TTree::TTree(const std::array<TColumn, 3>& columns, QWidget* parent)
    : QTreeView(parent), model_(new TModel(*this, this)) {
  for (size_t i = 0; i < 3; ++i) model_->headers_[i] = ToQString(columns[i].Header);
  setModel(model_);
  // Column headers and widths come from the three column descriptions, in order.
  for (int i = 0; i < 3; ++i) setColumnWidth(i, columns[static_cast<size_t>(i)].Width);
  setIconSize(QSize(32, 32));
  // Every row as tall as one with an icon: the view then places a row by
  // its number, without measuring the rows before it (a tree of a million
  // roots, entries under roots far down).
  model_->rowHeight_ = std::max(iconSize().height(), fontMetrics().height()) + 2;
  setUniformRowHeights(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    // A double-click makes the clicked node current before OnDblClick runs.
    if (index.isValid()) setCurrentIndex(index);
    if (OnDblClick) RunGuarded(OnDblClick);
  });
}

TTree::~TTree() = default;

void TTree::SetRoots(std::shared_ptr<const TTextRows> rows, int rootTag, TRootIcon icon) {
  model_->SetRoots(std::move(rows), rootTag, std::move(icon));
}

void TTree::Clear() { model_->SetRoots(nullptr, 0, {}); }

TTreeNode TTree::AddNode(const TTreeNode& root, const std::array<UString, 3>& texts, int tag, const TBitmap* icon) {
  return model_->Add(root, texts, tag, icon);
}

TTreeNode TTree::FindRoot(UStringView text) const { return model_->FindRoot(text); }

// Read through column 0, so any cell of a row gives the row's tag.
int TTree::Tag(const TTreeNode& node) { return node.isValid() ? node.siblingAtColumn(0).data(kTagRole).toInt() : 0; }

UString TTree::Text(const TTreeNode& node, int column) {
  return node.isValid() ? FromQString(node.siblingAtColumn(column).data().toString()) : UString();
}

QIcon TTree::Icon(const TTreeNode& node) {
  // Icons are answered only on column 0, hence the sibling.
  return node.isValid() ? node.siblingAtColumn(0).data(Qt::DecorationRole).value<QIcon>() : QIcon();
}

int TTree::ChildCount(const TTreeNode& node) {
  // Counted on column 0 because rowCount gives 0 for any other column.
  return node.isValid() ? node.model()->rowCount(node.siblingAtColumn(0)) : 0;
}

TTreeNode TTree::Child(const TTreeNode& node, int index) {
  return node.isValid() ? node.model()->index(index, 0, node.siblingAtColumn(0)) : TTreeNode();
}

// Counts every root, including those not yet given to the view.
int TTree::RootCount() const { return model_->Total(); }

TTreeNode TTree::Root(int index) const { return model_->Root(index); }

int TTree::NodeCount() const { return model_->NodeCount(); }

void TTree::SetTextColor(TAlphaColor color) {
  if (color == textColor_) return;
  textColor_ = color;
  viewport()->update();
}

void TTree::BeginUpdate() {
  // Painting pauses while the model batches. EndUpdate ends the batch first, so the view repaints
  // only after the reset.
  setUpdatesEnabled(false);
  model_->BeginBatch();
}

void TTree::EndUpdate() {
  model_->EndBatch();
  setUpdatesEnabled(true);
}

void TTree::ExpandAll() {
  // Each root with children is expanded. Root reveals it first, so expanding a root far down also
  // gives the view every root before it.
  for (const auto& [root, under] : model_->ChildrenOf())
    if (!under.empty()) expand(model_->Root(static_cast<int>(root)));
}

void TTree::keyPressEvent(QKeyEvent* event) {
  if (OnKeyDown) {
    const int key = event->key();
    // The handler sees only the key code and runs before the view's own key handling.
    RunGuarded([this, key] { OnKeyDown(key); });
  }
  QTreeView::keyPressEvent(event);
}

}  // namespace plat
