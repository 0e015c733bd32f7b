#pragma once
// A spatial index of cell rectangles: a leaf holds up to ten rectangles;
// past that its bounds are rounded out to an aligned square whose side is a
// power of two, and every rectangle that lies wholly in one quadrant goes
// down into that quadrant. Find gives the rectangles that may hold a cell
// and the quadrant around it in which every cell has the same candidates.
//
// T derives from TExcelRange; the tree owns its items.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/biff8/RangeValuesList.h"

namespace dzv {

template <typename T>
class TQuadTree {
 public:
  static constexpr size_t kLeafCapacity = 10;

  void Clear() { root_.reset(); }
  bool IsEmpty() const { return !root_; }

  void Add(std::unique_ptr<T> item) {
    const TExcelRange r = *item;
    if (!root_) {
      root_ = std::make_unique<TNode>();
      root_->Bounds = r;
      root_->Items.push_back(std::move(item));
      return;
    }
    if (root_->IsLeaf()) {
      // An unsplit root grows with its rectangles.
      TExcelRange& b = root_->Bounds;
      b = TExcelRange::Create(std::min(b.FirstRow, r.FirstRow), std::max(b.LastRow, r.LastRow),
                              std::min(b.FirstCol, r.FirstCol), std::max(b.LastCol, r.LastCol));
      root_->Items.push_back(std::move(item));
      if (root_->Items.size() >= kLeafCapacity) Split(*root_, true);
      return;
    }
    // A split root is an aligned square: doubling it keeps it a quadrant of
    // the new root, so no level ever straddles a middle line.
    while (!root_->Bounds.Contains(r)) {
      const TExcelRange& b = root_->Bounds;
      const int64_t side = static_cast<int64_t>(b.LastRow) - b.FirstRow + 1;
      const int64_t twice = side * 2;
      auto grown = std::make_unique<TNode>();
      // Rows and columns are not negative, so the squares reach the
      // origin and then grow past any rectangle.
      grown->Bounds = Square(FloorTo(b.FirstRow, twice), FloorTo(b.FirstCol, twice), twice);
      grown->Split = true;
      const int q = grown->QuadrantOf(b);
      grown->Children[static_cast<size_t>(q)] = std::move(root_);
      root_ = std::move(grown);
    }
    Insert(*root_, std::move(item));
  }

  // The rectangles on the path to the cell and the quadrant reached; false
  // when the cell lies outside the index.
  bool Find(int32_t row, int32_t col, std::vector<const T*>& found, TExcelRange& quadrant) const {
    found.clear();
    if (!root_ || !root_->Bounds.Contains(row, col)) return false;
    const TNode* node = root_.get();
    for (;;) {
      for (const auto& item : node->Items) found.push_back(item.get());
      if (node->IsLeaf()) {
        quadrant = node->Bounds;
        return true;
      }
      const int q = node->QuadrantOfCell(row, col);
      const TNode* child = node->Children[static_cast<size_t>(q)].get();
      if (!child) {
        quadrant = node->QuadrantBounds(q);
        return true;
      }
      node = child;
    }
  }

 private:
  struct TNode {
    TExcelRange Bounds;
    bool Split = false;
    std::vector<std::unique_ptr<T>> Items;
    std::array<std::unique_ptr<TNode>, 4> Children;

    bool IsLeaf() const { return !Split; }
    int64_t Side() const { return static_cast<int64_t>(Bounds.LastRow) - Bounds.FirstRow + 1; }
    int32_t MidRow() const { return static_cast<int32_t>(Bounds.FirstRow + Side() / 2); }
    int32_t MidCol() const { return static_cast<int32_t>(Bounds.FirstCol + Side() / 2); }
    int QuadrantOfCell(int32_t row, int32_t col) const { return (row >= MidRow() ? 2 : 0) + (col >= MidCol() ? 1 : 0); }
    // -1 when the rectangle straddles a middle line.
    int QuadrantOf(const TExcelRange& r) const {
      if (Side() < 2) return -1;
      const int a = QuadrantOfCell(r.FirstRow, r.FirstCol);
      return a == QuadrantOfCell(r.LastRow, r.LastCol) ? a : -1;
    }
    TExcelRange QuadrantBounds(int q) const {
      const int64_t half = Side() / 2;
      return Square(Bounds.FirstRow + (q >= 2 ? half : 0), Bounds.FirstCol + (q % 2 ? half : 0), half);
    }
  };

  static int64_t FloorTo(int64_t v, int64_t step) {
    const int64_t q = v >= 0 ? v / step : -((-v + step - 1) / step);
    return q * step;
  }
  static TExcelRange Square(int64_t row0, int64_t col0, int64_t side) {
    return TExcelRange::Create(static_cast<int32_t>(row0), static_cast<int32_t>(row0 + side - 1),
                               static_cast<int32_t>(col0), static_cast<int32_t>(col0 + side - 1));
  }

  // Rounds a full leaf out to an aligned square and pushes its rectangles down.
  void Split(TNode& node, bool roundOut) {
    if (roundOut) {
      const TExcelRange b = node.Bounds;
      const int64_t extent = std::max<int64_t>(static_cast<int64_t>(b.LastRow) - b.FirstRow + 1,
                                               static_cast<int64_t>(b.LastCol) - b.FirstCol + 1);
      int64_t side = 1;
      while (side <= extent) side *= 2;
      for (;;) {
        const TExcelRange sq = Square(FloorTo(b.FirstRow, side), FloorTo(b.FirstCol, side), side);
        if (sq.Contains(b)) {
          node.Bounds = sq;
          break;
        }
        side *= 2;
      }
    }
    if (node.Side() < 2) return;  // a single cell cannot be divided
    node.Split = true;
    std::vector<std::unique_ptr<T>> items = std::move(node.Items);
    node.Items.clear();
    for (auto& item : items) Insert(node, std::move(item));
  }

  void Insert(TNode& node, std::unique_ptr<T> item) {
    TNode* at = &node;
    for (;;) {
      if (at->IsLeaf()) {
        at->Items.push_back(std::move(item));
        if (at->Items.size() >= kLeafCapacity) Split(*at, false);
        return;
      }
      const int q = at->QuadrantOf(*item);
      if (q < 0) {
        at->Items.push_back(std::move(item));
        return;
      }
      auto& child = at->Children[static_cast<size_t>(q)];
      if (!child) {
        child = std::make_unique<TNode>();
        child->Bounds = at->QuadrantBounds(q);
      }
      at = child.get();
    }
  }

  std::unique_ptr<TNode> root_;
};

}  // namespace dzv
