/*
 * Keeps the row-to-pictures index sorted by row so Find can bisect it. Add creates a missing row
 * entry at the spot Find reports before appending to it, and Delete removes one position and
 * renumbers the rest. Positions out of range throw a plat::Exception, "Argument out of range".
 */
#include "legacyxls/XlsRowComments.h"

#include "platform/rtl/Exception.h"

namespace legacyxls {

namespace {
[[noreturn]] void RaiseRowPicturesArgument() {
  throw plat::Exception(std::string_view("Argument out of range"));
}
}  // namespace

int32_t TCommentRowPos::Items(int32_t aPos) const {
  if (aPos < 0 || aPos >= Count()) RaiseRowPicturesArgument();
  return FItems[static_cast<size_t>(aPos)];
}

void TCommentRowPos::Delete(int32_t aPos) {
  if (aPos < 0 || aPos >= Count()) RaiseRowPicturesArgument();
  FItems.erase(FItems.begin() + aPos);
}

bool TRowComments::Find(int32_t aRow, int32_t& Index) const {
  int32_t low = 0, high = static_cast<int32_t>(FItems.size()) - 1;
  bool found = false;
  while (high >= low) {
    const int32_t middle = low + (high - low) / 2;
    if (FItems[static_cast<size_t>(middle)]->Row < aRow) {
      low = middle + 1;
    } else {
      high = middle - 1;
      // On a match high drops below low = middle, so the loop ends with Index on the entry.
      if (FItems[static_cast<size_t>(middle)]->Row == aRow) {
        low = middle;
        found = true;
      }
    }
  }
  Index = low;
  return found;
}

void TRowComments::Add(int32_t aRow, int32_t aPos) {
  int32_t index = 0;
  if (!Find(aRow, index)) {
    auto entry = std::make_unique<TCommentRowPos>();
    entry->Row = aRow;
    FItems.insert(FItems.begin() + index, std::move(entry));
  }
  FItems[static_cast<size_t>(index)]->Add(aPos);
}

const TCommentRowPos& TRowComments::GetItems(int32_t aRow) const {
  int32_t index = 0;
  return Find(aRow, index) ? *FItems[static_cast<size_t>(index)] : FEmptySlot;
}

void TRowComments::Delete(int32_t aRow, int32_t aCol) {
  int32_t index = 0;
  if (!Find(aRow, index)) return;
  TCommentRowPos& entry = *FItems[static_cast<size_t>(index)];
  // Items throws before anything is removed when aCol is out of range.
  const int32_t removed = entry.Items(aCol);
  entry.Delete(aCol);
  // Example: deleting the 5 from [2, 5, 7] leaves [2, 6], and a 6 in any other row becomes 5.
  for (auto& row : FItems)
    for (int32_t& v : row->Values())
      if (v > removed) --v;
}

}  // namespace legacyxls
