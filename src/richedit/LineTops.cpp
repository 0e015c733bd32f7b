// The balanced tree of line heights (see LineTops.h).
#include "richedit/LineTops.h"

#include <functional>

namespace richedit {

void TLineTops::Clear() {
  nodes_.assign(1, TNode{});
  free_.clear();
  root_ = 0;
  ++version_;
}

uint32_t TLineTops::Priority(TId id) {
  // A treap needs priorities that do not follow the lines: the id mixed
  // through a 32-bit finalizer.
  uint32_t v = id * 0x9E3779B9u;
  v ^= v >> 16;
  v *= 0x85EBCA6Bu;
  v ^= v >> 13;
  v *= 0xC2B2AE35u;
  return v ^ (v >> 16);
}

void TLineTops::Assign(const std::vector<int32_t>& heights) {
  const size_t count = heights.size();
  // Sized to the lines with as much room again, so that the edits after a
  // full pass do not move the whole tree into a new block (whose fresh pages
  // a long document pays for at once): room not used is never touched. Made
  // again only where the lines fill more than two thirds of it or less than
  // a quarter, and then after the old nodes went, so that the two are never
  // held at once.
  const size_t room = 2 * count + 64;
  if (nodes_.capacity() < count + count / 2 + 1 || nodes_.capacity() > 2 * room) {
    std::vector<TNode>().swap(nodes_);
    nodes_.reserve(room);
  }
  nodes_.assign(count + 1, TNode{});
  free_.clear();
  std::vector<TId> ids(count);
  for (size_t i = 0; i < count; ++i) {
    ids[i] = static_cast<TId>(i + 1);
    nodes_[i + 1].height = heights[i];
  }
  root_ = Build(ids.data(), count);
  ++version_;
}

TLineTops::TId TLineTops::NewLine() {
  TId id;
  if (!free_.empty()) {
    id = free_.back();
    free_.pop_back();
  } else {
    id = static_cast<TId>(nodes_.size());
    nodes_.emplace_back();
  }
  nodes_[id] = TNode{};
  return id;
}

void TLineTops::Update(TId n) {
  TNode& x = nodes_[n];
  x.sum = x.height + nodes_[x.left].sum + nodes_[x.right].sum;
  x.count = 1 + nodes_[x.left].count + nodes_[x.right].count;
  if (x.left) nodes_[x.left].parent = n;
  if (x.right) nodes_[x.right].parent = n;
}

void TLineTops::Split(TId t, size_t count, TId& a, TId& b) {
  if (!t) {
    a = b = 0;
    return;
  }
  TNode& x = nodes_[t];
  const size_t leftCount = nodes_[x.left].count;
  if (count <= leftCount) {
    TId l;
    Split(x.left, count, a, l);
    nodes_[t].left = l;
    b = t;
  } else {
    TId r;
    Split(x.right, count - leftCount - 1, r, b);
    nodes_[t].right = r;
    a = t;
  }
  Update(t);
  if (a) nodes_[a].parent = 0;
  if (b) nodes_[b].parent = 0;
}

TLineTops::TId TLineTops::Merge(TId a, TId b) {
  if (!a || !b) return a ? a : b;
  if (Priority(a) >= Priority(b)) {
    nodes_[a].right = Merge(nodes_[a].right, b);
    Update(a);
    return a;
  }
  nodes_[b].left = Merge(a, nodes_[b].left);
  Update(b);
  return b;
}

TLineTops::TId TLineTops::Build(const TId* ids, size_t count) {
  // The Cartesian tree of the priorities: the right spine on a stack.
  std::vector<TId> spine;
  for (size_t i = 0; i < count; ++i) {
    const TId id = ids[i];
    TId last = 0;
    while (!spine.empty() && Priority(spine.back()) < Priority(id)) {
      last = spine.back();
      spine.pop_back();
      Update(last);
    }
    nodes_[id].left = last;
    nodes_[id].right = 0;
    if (!spine.empty()) nodes_[spine.back()].right = id;
    spine.push_back(id);
  }
  if (spine.empty()) return 0;
  const TId root = spine.front();
  while (!spine.empty()) {
    Update(spine.back());
    spine.pop_back();
  }
  nodes_[root].parent = 0;
  return root;
}

void TLineTops::Free(TId t) {
  // Iteratively: a subtree taken out may hold many lines.
  std::vector<TId> todo;
  if (t) todo.push_back(t);
  while (!todo.empty()) {
    const TId n = todo.back();
    todo.pop_back();
    TNode& x = nodes_[n];
    if (x.left) todo.push_back(x.left);
    if (x.right) todo.push_back(x.right);
    x = TNode{};
    free_.push_back(n);
  }
}

void TLineTops::Replace(size_t at, size_t removed, const TId* ids, const int32_t* heights, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    TNode& n = nodes_[ids[i]];
    n.height = heights[i];
    n.parent = 0;
  }
  TId a, rest, gone, c;
  Split(root_, at, a, rest);
  Split(rest, removed, gone, c);
  Free(gone);
  root_ = Merge(Merge(a, Build(ids, count)), c);
  if (root_) nodes_[root_].parent = 0;
  ++version_;
}

void TLineTops::SetHeight(TId id, int32_t height) {
  if (!Holds(id)) return;
  const int32_t delta = height - nodes_[id].height;
  if (delta == 0) return;
  nodes_[id].height = height;
  for (TId n = id; n; n = nodes_[n].parent) nodes_[n].sum += delta;
  ++version_;
}

int32_t TLineTops::Top(TId id) const {
  if (!Holds(id)) return 0;
  if (id == lastId_ && lastVersion_ == version_) return lastTop_;
  int32_t top = nodes_[nodes_[id].left].sum;
  for (TId n = id, p = nodes_[id].parent; p; n = p, p = nodes_[p].parent)
    if (nodes_[p].right == n) top += nodes_[nodes_[p].left].sum + nodes_[p].height;
  lastId_ = id;
  lastTop_ = base_ + top;
  lastVersion_ = version_;
  return lastTop_;
}

size_t TLineTops::FirstEndingBelow(int32_t y) const {
  size_t position = 0;
  int32_t above = base_;  // the top of the subtree looked at
  TId n = root_;
  size_t found = Count();
  while (n) {
    const TNode& x = nodes_[n];
    const int32_t leftBottom = above + nodes_[x.left].sum;
    if (x.left && leftBottom > y) {
      n = x.left;
    } else if (leftBottom + x.height > y) {
      found = position + nodes_[x.left].count;
      break;
    } else {
      position += nodes_[x.left].count + 1;
      above = leftBottom + x.height;
      n = x.right;
    }
  }
  return found;
}

bool TLineTops::Check(const std::vector<TId>& ids, const std::vector<int32_t>& heights) const {
  if (ids.size() != heights.size() || ids.size() != Count()) return false;
  std::vector<TId> order;
  bool ok = true;
  // In order, checking each node's sums, links and priorities on the way.
  std::function<void(TId, TId)> walk = [&](TId n, TId parent) {
    if (!n || !ok) return;
    const TNode& x = nodes_[n];
    if (x.parent != parent) ok = false;
    for (TId child : {x.left, x.right})
      if (child && Priority(child) > Priority(n)) ok = false;
    if (x.sum != x.height + nodes_[x.left].sum + nodes_[x.right].sum ||
        x.count != 1 + nodes_[x.left].count + nodes_[x.right].count)
      ok = false;
    walk(x.left, n);
    order.push_back(n);
    walk(x.right, n);
  };
  walk(root_, 0);
  if (!ok || order != ids) return false;
  int32_t top = base_;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (nodes_[ids[i]].height != heights[i] || Top(ids[i]) != top) return false;
    top += heights[i];
  }
  return Bottom() == top;
}

}  // namespace richedit
