#pragma once
// The tops of the laid-out lines: every line's height in a balanced tree
// (a treap) in line order, each subtree holding the sum of its heights, so
// that a line's top is found, a height changed, or a run of lines replaced
// with every later line moved, in O(log n) and not line by line. Elements
// keep their place relative to the line that holds them: an edit that makes
// a line taller moves every later element without touching it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace richedit {

class TLineTops {
 public:
  // Known by an id that stays the line's while it is in the tree; 0 is no
  // line. The id of a line taken out may be given to a new one.
  using TId = uint32_t;

  void Clear();
  // The top of the first line.
  void SetBase(int32_t base) {
    base_ = base;
    ++version_;
  }
  int32_t Base() const { return base_; }
  size_t Count() const { return root_ ? nodes_[root_].count : 0; }
  // Below the last line.
  int32_t Bottom() const { return base_ + (root_ ? nodes_[root_].sum : 0); }

  // Lines of the given heights in place of all lines, with the ids 1 to
  // count in line order (the ids a pass from the first line gives them).
  void Assign(const std::vector<int32_t>& heights);
  // A line not yet in the tree, for a pass to place elements on before it
  // knows where the line goes.
  TId NewLine();
  // Takes lines [at, at + removed) out (their ids become free) and puts the
  // lines `ids` (from NewLine, not in the tree) there with `heights`.
  void Replace(size_t at, size_t removed, const TId* ids, const int32_t* heights, size_t count);
  void SetHeight(TId id, int32_t height);
  int32_t Height(TId id) const { return Holds(id) ? nodes_[id].height : 0; }
  // The line's top; 0 for an id that is no line in the tree.
  int32_t Top(TId id) const;
  bool Holds(TId id) const { return id != 0 && id < nodes_.size() && nodes_[id].count != 0; }
  // The first line whose bottom lies below y (top + height > y), or Count().
  size_t FirstEndingBelow(int32_t y) const;

  // Whether every subtree's sums, counts and links are as its lines make
  // them, the priorities in heap order, and the lines in order the `ids` with
  // `heights`: the debug check of the layout verifier.
  bool Check(const std::vector<TId>& ids, const std::vector<int32_t>& heights) const;

 private:
  // Six words a line: a long document has hundreds of thousands of lines.
  // The priority is a hash of the id, the count 0 for a line not in the tree.
  struct TNode {
    TId left = 0, right = 0, parent = 0;
    int32_t height = 0, sum = 0;
    uint32_t count = 0;
  };
  static uint32_t Priority(TId id);
  void Update(TId n);
  // The first `count` lines of subtree t in a, the rest in b.
  void Split(TId t, size_t count, TId& a, TId& b);
  TId Merge(TId a, TId b);
  // A treap of the given nodes in order, in linear time.
  TId Build(const TId* ids, size_t count);
  void Free(TId t);

  std::vector<TNode> nodes_{1};  // [0] stands for no node
  std::vector<TId> free_;
  TId root_ = 0;
  int32_t base_ = 0;
  // The last line looked up: hit testing asks for the elements of one line
  // one after the other.
  mutable TId lastId_ = 0;
  mutable int32_t lastTop_ = 0;
  mutable uint64_t lastVersion_ = 0;
  uint64_t version_ = 1;
};

}  // namespace richedit
