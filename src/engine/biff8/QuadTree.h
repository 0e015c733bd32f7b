#pragma once
// A region quadtree over cell rectangles: which rectangles touch a cell or
// lie inside a block. A leaf holds up to ten items; the tenth rounds its
// bounds out to an aligned square whose side is a power of two and pushes
// every item that lies wholly in one quadrant down into it, while items that
// straddle a split line stay with the node. An item outside the root wraps
// the root in a larger aligned square. Aligned squares never move, so items
// never move between siblings.
//
// T derives from TExcelRange, whose four bounds are all the tree reads. The
// tree is an index: the owning list keeps the items and rebuilds the tree
// after it changed; with ownsObjects the tree frees its items itself, from
// a list of its own, so that an item whose adding failed half way (memory
// ran out) goes with the others.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/biff8/RangeValuesList.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

template <typename T>
class TQuadTree {
 public:
  static constexpr int32_t BucketSize = 10;

  explicit TQuadTree(bool ownsObjects = false) : ownsObjects_(ownsObjects) {}
  ~TQuadTree() { Clear(); }
  TQuadTree(const TQuadTree&) = delete;
  TQuadTree& operator=(const TQuadTree&) = delete;

  bool OwnsObjects() const { return ownsObjects_; }
  bool IsEmpty() const { return !root_; }

  // Frees every node, and the items too when the tree owns them.
  void Clear() {
    root_.reset();
    owned_.clear();
  }

  // Stores the item, not a copy.
  void Add(T* item) {
    if (ownsObjects_) return Add(std::unique_ptr<T>(item));
    Insert(item);
  }
  // For a tree that owns its items.
  void Add(std::unique_ptr<T> item) {
    T* added = item.get();
    if (ownsObjects_)
      owned_.push_back(std::move(item));
    else
      item.release();
    Insert(added);
  }

  // Calls action for every item that touches the rectangle, or with
  // onlyContained lies inside it; each item once.
  template <typename F>
  void ForEachInRange(int32_t top, int32_t left, int32_t bottom, int32_t right, bool onlyContained,
                      F&& action) const {
    if (root_) Visit(*root_, top, left, bottom, right, onlyContained, action);
  }

  // The candidates for a cell (to be tested against it by the caller) and
  // the range around it whose cells all have the same candidates; false,
  // with nothing, for an empty tree or a cell outside it.
  bool FindCell(int32_t row, int32_t col, std::vector<T*>& candidates, TExcelRange& spatialRange) const {
    candidates.clear();
    if (!root_ || row < root_->Top || row > root_->Bottom || col < root_->Left || col > root_->Right) return false;
    spatialRange.SetBounds(root_->Top, root_->Bottom, root_->Left, root_->Right);
    const TNode* node = root_.get();
    while (node) {
      candidates.insert(candidates.end(), node->OwnList.begin(), node->OwnList.end());
      if (node->Bucket) {
        candidates.insert(candidates.end(), node->Bucket->begin(), node->Bucket->begin() + node->BucketCount);
        break;
      }
      const int32_t rowMid = node->RowMid(), colMid = node->ColMid();
      int q = 0;
      if (row > rowMid) {
        spatialRange.FirstRow = rowMid + 1;
        q += 2;
      } else {
        spatialRange.LastRow = rowMid;
      }
      if (col > colMid) {
        spatialRange.FirstCol = colMid + 1;
        q += 1;
      } else {
        spatialRange.LastCol = colMid;
      }
      node = node->Children[static_cast<size_t>(q)].get();
    }
    return true;
  }

  // The root's bounds (for tests); false for an empty tree.
  bool RootBounds(TExcelRange& bounds, bool& isLeaf, int32_t& ownCount) const {
    if (!root_) return false;
    bounds.SetBounds(root_->Top, root_->Bottom, root_->Left, root_->Right);
    isLeaf = root_->Bucket != nullptr;
    ownCount = static_cast<int32_t>(root_->OwnList.size());
    return true;
  }

 private:
  // Children: top-left, top-right, bottom-left, bottom-right.
  struct TNode {
    int32_t Top = 0, Left = 0, Bottom = 0, Right = 0;
    std::vector<T*> OwnList;
    std::unique_ptr<std::array<T*, BucketSize>> Bucket;  // leaves only
    int32_t BucketCount = 0;
    std::array<std::unique_ptr<TNode>, 4> Children;

    int32_t RowMid() const { return static_cast<int32_t>((int64_t{Top} + Bottom + 1) / 2 - 1); }
    int32_t ColMid() const { return static_cast<int32_t>((int64_t{Left} + Right + 1) / 2 - 1); }
    bool CanSplit() const { return Top != Bottom && Left != Right; }
    bool Holds(const TExcelRange& r) const {
      return r.FirstRow >= Top && r.LastRow <= Bottom && r.FirstCol >= Left && r.LastCol <= Right;
    }
    void Own(T* item) {
      if (OwnList.empty()) OwnList.reserve(4);
      OwnList.push_back(item);
    }
    void QuadrantBounds(int q, int32_t& top, int32_t& left, int32_t& bottom, int32_t& right) const {
      const int32_t rowMid = RowMid(), colMid = ColMid();
      top = q >= 2 ? rowMid + 1 : Top;
      bottom = q >= 2 ? Bottom : rowMid;
      left = q % 2 ? colMid + 1 : Left;
      right = q % 2 ? Right : colMid;
    }
    // Bounds rounded out to an aligned square whose side is a power of two.
    void Square() {
      const int64_t side = std::max(int64_t{Bottom} - Top, int64_t{Right} - Left) + 1;
      int64_t p = 1;
      while (p < side) p *= 2;
      int64_t rowEnd = 0, colEnd = 0;
      for (;;) {
        rowEnd = (Top / p) * p + p - 1;
        colEnd = (Left / p) * p + p - 1;
        if (rowEnd >= Bottom && colEnd >= Right) break;
        p *= 2;
      }
      Bottom = static_cast<int32_t>(rowEnd);
      Right = static_cast<int32_t>(colEnd);
      Top = static_cast<int32_t>(rowEnd - p + 1);
      Left = static_cast<int32_t>(colEnd - p + 1);
    }
  };

  void Insert(T* item) {
    if (!root_) {
      root_ = std::make_unique<TNode>();
      root_->Top = item->FirstRow;
      root_->Left = item->FirstCol;
      root_->Bottom = item->LastRow;
      root_->Right = item->LastCol;
      root_->Bucket = std::make_unique<std::array<T*, BucketSize>>();
      (*root_->Bucket)[0] = item;
      root_->BucketCount = 1;
      return;
    }
    root_ = NodeAdd(std::move(root_), item);
  }

  static std::unique_ptr<TNode> NewLeaf(int32_t top, int32_t left, int32_t bottom, int32_t right, T* item) {
    auto leaf = std::make_unique<TNode>();
    leaf->Top = top;
    leaf->Left = left;
    leaf->Bottom = bottom;
    leaf->Right = right;
    leaf->Bucket = std::make_unique<std::array<T*, BucketSize>>();
    (*leaf->Bucket)[0] = item;
    leaf->BucketCount = 1;
    return leaf;
  }

  // Adds to the node; the result is the node or a new parent over it.
  std::unique_ptr<TNode> NodeAdd(std::unique_ptr<TNode> node, T* item) {
    if (node->Bucket) {
      (*node->Bucket)[static_cast<size_t>(node->BucketCount++)] = item;
      node->Top = std::min(node->Top, item->FirstRow);
      node->Left = std::min(node->Left, item->FirstCol);
      node->Bottom = std::max(node->Bottom, item->LastRow);
      node->Right = std::max(node->Right, item->LastCol);
      if (node->BucketCount == BucketSize) {
        node->Square();
        auto bucket = std::move(node->Bucket);
        node->BucketCount = 0;
        for (T* held : *bucket) Place(*node, held);
      }
      return node;
    }
    if (!node->Holds(*item)) return Grow(std::move(node), item);
    Place(*node, item);
    return node;
  }

  void Place(TNode& node, T* item) {
    if (!node.CanSplit()) {
      node.Own(item);
      return;
    }
    const int32_t rowMid = node.RowMid(), colMid = node.ColMid();
    int q;
    if (item->LastCol <= colMid)
      q = 0;
    else if (item->FirstCol > colMid)
      q = 1;
    else {
      node.Own(item);
      return;
    }
    if (item->LastRow <= rowMid) {
    } else if (item->FirstRow > rowMid) {
      q += 2;
    } else {
      node.Own(item);
      return;
    }
    auto& slot = node.Children[static_cast<size_t>(q)];
    if (!slot) {
      int32_t t, l, b, r;
      node.QuadrantBounds(q, t, l, b, r);
      slot = NewLeaf(t, l, b, r, item);
    } else if (slot->Holds(*item)) {
      slot = NodeAdd(std::move(slot), item);
    } else {
      slot = Grow(std::move(slot), item);
    }
  }

  // A new parent over node, holding item in its own list.
  std::unique_ptr<TNode> Grow(std::unique_ptr<TNode> node, T* item) {
    auto parent = std::make_unique<TNode>();
    parent->Top = std::min(node->Top, item->FirstRow);
    parent->Left = std::min(node->Left, item->FirstCol);
    parent->Bottom = std::max(node->Bottom, item->LastRow);
    parent->Right = std::max(node->Right, item->LastCol);
    parent->Square();
    parent->Own(item);
    const int32_t rowMid = parent->RowMid(), colMid = parent->ColMid();
    int q;
    if (node->Bottom <= rowMid)
      q = 0;
    else if (node->Top > rowMid)
      q = 2;
    else
      DzvRaiseXlsError(XlsMsg::InternalError);
    if (node->Right <= colMid)
      q += 0;
    else if (node->Left > colMid)
      q += 1;
    else
      DzvRaiseXlsError(XlsMsg::InternalError);
    parent->Children[static_cast<size_t>(q)] = std::move(node);
    return parent;
  }

  template <typename F>
  static void Visit(const TNode& node, int32_t top, int32_t left, int32_t bottom, int32_t right, bool onlyContained,
                    F& action) {
    if (node.Top > bottom || node.Bottom < top || node.Left > right || node.Right < left) return;
    for (T* item : node.OwnList)
      if (item->MatchesRect(top, left, bottom, right, onlyContained)) action(item);
    if (node.Bucket) {
      for (int32_t i = 0; i < node.BucketCount; ++i) {
        T* item = (*node.Bucket)[static_cast<size_t>(i)];
        if (item->MatchesRect(top, left, bottom, right, onlyContained)) action(item);
      }
      return;
    }
    for (const auto& child : node.Children)
      if (child) Visit(*child, top, left, bottom, right, onlyContained, action);
  }

  bool ownsObjects_;
  std::unique_ptr<TNode> root_;
  std::vector<std::unique_ptr<T>> owned_;  // with ownsObjects_
};

}  // namespace dzv
