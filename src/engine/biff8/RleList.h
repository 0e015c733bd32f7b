#pragma once
// Runs of columns that share one value. A list keeps its runs ordered by
// their first column without overlaps, and after every SetItem two runs that
// touch and carry the same value are one run.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/Exception.h"

namespace dzv {

class TRleItem : public TDudoZovObject {
 public:
  TRleItem(int32_t first, int32_t last) : First(first), Last(last) {}
  int32_t First;
  int32_t Last;  // inclusive
  // The same class with the same payload; the run is not compared.
  virtual bool SameValue(const TRleItem& other) const = 0;
  virtual std::unique_ptr<TRleItem> Clone() const = 0;
};

template <typename T>
class TRleList : public TDudoZovObject {
 public:
  // max is the largest value a run's Last may take.
  explicit TRleList(int32_t max) : max_(max) { items_.reserve(4); }

  int32_t Max() const { return max_; }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  T& Items(int32_t index) const {
    if (index < 0 || index >= Count()) throw plat::ERangeError(u"List index out of bounds");
    return *items_[static_cast<size_t>(index)];
  }
  void Clear() {
    items_.clear();
    ++version_;
  }
  // Changes with every change of the runs made through the list.
  uint64_t Version() const { return version_; }

  // The run holding column, or none. index is then that run's position, or
  // that of the last run starting before column (-1 when there is none); a
  // column outside 0..Max gives none and index 0.
  T* Find(int32_t column, int32_t& index) const {
    if (column < 0 || column > max_) {
      index = 0;
      return nullptr;
    }
    auto it = std::upper_bound(items_.begin(), items_.end(), column,
                               [](int32_t c, const std::unique_ptr<T>& item) { return c < item->First; });
    index = static_cast<int32_t>(it - items_.begin()) - 1;
    if (index >= 0 && items_[static_cast<size_t>(index)]->Last >= column) return items_[static_cast<size_t>(index)].get();
    return nullptr;
  }

  // Puts item over its run, replacing what was there.
  void SetItem(std::unique_ptr<T> item) {
    ++version_;
    if (item->First < 0) item->First = 0;
    if (item->Last > max_) item->Last = max_;
    if (item->First > item->Last) return;
    int32_t index;
    T* c = Find(item->First, index);
    if (index >= 0 && index < Count() && item->First == At(index).Last + 1 && At(index).SameValue(*item)) {
      c = &At(index);
    } else if (index > 0 && index < Count() && item->First == At(index - 1).Last + 1 &&
               At(index - 1).SameValue(*item)) {
      c = &At(index - 1);
      --index;
    }
    int32_t run;
    if (c != nullptr && item->SameValue(*c)) {
      c->Last = std::max(c->Last, item->Last);
      run = index;
    } else {
      if (c != nullptr) CutOut(item->First, item->Last, index);
      run = index + 1;
      items_.insert(items_.begin() + run, std::move(item));
    }
    MergeRight(run);
  }

  // Walks first..last in pieces: a piece inside a run is a copy of that run,
  // a piece in a gap is what create(pieceFirst, pieceLast) gives (none leaves
  // the gap). Each piece goes through modify and then SetItem.
  template <typename Create, typename Modify>
  void ApplyToRange(int32_t first, int32_t last, Create create, Modify modify) {
    first = std::max(first, 0);
    last = std::min(last, max_);
    int32_t col = first;
    while (col <= last) {
      int32_t index;
      T* c = Find(col, index);
      int32_t pieceLast;
      std::unique_ptr<T> piece;
      if (c != nullptr) {
        pieceLast = std::min(c->Last, last);
        piece = CloneItem(*c);
      } else {
        pieceLast = index + 1 < Count() ? std::min(last, At(index + 1).First - 1) : last;
        piece = create(col, pieceLast);
      }
      if (piece) {
        piece->First = col;
        piece->Last = pieceLast;
        modify(*piece);
        SetItem(std::move(piece));
      }
      col = pieceLast + 1;
    }
  }

  void ClearRange(int32_t first, int32_t last) {
    ++version_;
    if (last < first || first > max_) return;
    int32_t index = CutOutAt(first, last);
    size_t i = static_cast<size_t>(index + 1);
    while (i < items_.size() && items_[i]->Last <= last) items_.erase(items_.begin() + static_cast<ptrdiff_t>(i));
    if (i < items_.size() && items_[i]->First <= last) items_[i]->First = last + 1;
  }

  // Columns first..first+count-1 disappear and later columns move left; a
  // run that reaches the end of the sheet keeps reaching it.
  void DeleteRange(int32_t first, int32_t count) {
    ++version_;
    if (count <= 0 || first > max_) return;
    const int32_t last = first + count - 1;
    int32_t index = CutOutAt(first, last);
    size_t i = static_cast<size_t>(index + 1);
    while (i < items_.size()) {
      T& it = *items_[i];
      if (it.Last <= last) {
        items_.erase(items_.begin() + static_cast<ptrdiff_t>(i));
        continue;
      }
      it.First = std::max(it.First - count, first);
      if (it.Last < max_ - 1) it.Last -= count;
      // Two runs that both kept the end of the sheet must not overlap.
      if (i > 0 && static_cast<int32_t>(i) > index + 1 && it.First <= items_[i - 1]->Last) {
        it.First = items_[i - 1]->Last + 1;
        if (it.First > it.Last) {
          items_.erase(items_.begin() + static_cast<ptrdiff_t>(i));
          continue;
        }
      }
      ++i;
    }
    if (index >= 0 && index + 1 < Count() && At(index).Last + 1 == At(index + 1).First &&
        At(index).SameValue(At(index + 1))) {
      At(index).Last = At(index + 1).Last;
      items_.erase(items_.begin() + index + 1);
    }
  }

  // count empty columns appear at first; a run holding first is split there.
  // Runs pushed past Max are cut at Max, and dropped when nothing is left.
  void InsertRange(int32_t first, int32_t count) {
    ++version_;
    if (count <= 0) return;
    int32_t index;
    T* c = Find(first, index);
    if (c != nullptr && c->First < first) {
      std::unique_ptr<T> tail = CloneItem(*c);
      tail->First = first;
      c->Last = first - 1;
      items_.insert(items_.begin() + index + 1, std::move(tail));
    }
    for (size_t i = 0; i < items_.size();) {
      T& it = *items_[i];
      if (it.First >= first) {
        it.First += count;
        it.Last = std::min(it.Last + count, max_);
        if (it.First > it.Last) {
          items_.erase(items_.begin() + static_cast<ptrdiff_t>(i));
          continue;
        }
      }
      ++i;
    }
  }

  void MoveItem(int32_t from, int32_t to) {
    CopyItem(from, to);
    ClearRange(from, from);
  }

  void CopyItem(int32_t from, int32_t to) {
    if (to < 0 || to > max_) return;
    int32_t index;
    if (const T* c = Find(from, index)) {
      std::unique_ptr<T> copy = CloneItem(*c);
      copy->First = copy->Last = to;
      SetItem(std::move(copy));
    } else {
      ClearRange(to, to);
    }
  }

  // Appends a copy of every run of source.
  void CopyFrom(const TRleList& source) {
    ++version_;
    for (const auto& item : source.items_) items_.push_back(CloneItem(*item));
  }

 private:
  T& At(int32_t index) const { return *items_[static_cast<size_t>(index)]; }

  static std::unique_ptr<T> CloneItem(const T& item) {
    std::unique_ptr<TRleItem> copy = item.Clone();
    return std::unique_ptr<T>(static_cast<T*>(copy.release()));
  }

  // Cuts first..last out of the run holding first, if any; the position of
  // the last run before the cut (-1 when there is none).
  int32_t CutOutAt(int32_t first, int32_t last) {
    int32_t index;
    if (Find(first, index) != nullptr) {
      CutOut(first, last, index);
    } else if (first < 0) {
      index = -1;
    }
    return index;
  }

  // Cuts first..last out of the run at index, which holds first.
  void CutOut(int32_t first, int32_t last, int32_t& index) {
    T& c = At(index);
    if (c.First < first) {
      if (c.Last > last) {
        std::unique_ptr<T> tail = CloneItem(c);
        tail->First = last + 1;
        items_.insert(items_.begin() + index + 1, std::move(tail));
      }
      At(index).Last = first - 1;
    } else {
      if (c.Last > last) {
        c.First = last + 1;
      } else {
        items_.erase(items_.begin() + index);
      }
      --index;
    }
  }

  // The runs after the new run at position run give way to it, and one that
  // touches it with the same value joins it.
  void MergeRight(int32_t run) {
    T& r = At(run);
    size_t i = static_cast<size_t>(run + 1);
    while (i < items_.size()) {
      T& it = *items_[i];
      if (it.Last <= r.Last) {
        items_.erase(items_.begin() + static_cast<ptrdiff_t>(i));
        continue;
      }
      if (it.First > r.Last + 1) return;
      if (it.SameValue(r)) {
        r.Last = it.Last;
        items_.erase(items_.begin() + static_cast<ptrdiff_t>(i));
      } else {
        it.First = r.Last + 1;
      }
      return;
    }
  }

  int32_t max_;
  std::vector<std::unique_ptr<T>> items_;
  uint64_t version_ = 0;
};

}  // namespace dzv
