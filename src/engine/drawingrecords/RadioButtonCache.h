#pragma once
// Option-button groups of a sheet drawing: the buttons inside each group
// box, and the buttons outside every box. Each button names the next one of
// its group (a circular chain) and the first one carries the group's linked
// cell. Buttons are grouped lazily, on the first question after they came.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/CellAddress.h"

namespace dzv {

class IWorkbookApi;
class TEscherClientDataRecord;
class TEscherContainerRecord;
class TParsedTokenList;

struct TRadioGroupCache {
  // The group box, none for the buttons outside every box.
  TEscherClientDataRecord* Box = nullptr;
  std::vector<TEscherClientDataRecord*> Buttons;
};

class TRadioButtonCache {
 public:
  TRadioButtonCache();
  ~TRadioButtonCache();
  // Back to the state of a new cache, without allocating.
  void Clear() noexcept;

  // An option button waits to be grouped; a group box opens a group.
  void Add(TEscherClientDataRecord* record, bool fromCopy);
  // A removed group box sends its buttons back to be placed again.
  void Remove(const TEscherClientDataRecord* record);
  void Resolve(IWorkbookApi* workbook);
  // The group of the shape's option button; false when it has none.
  bool GetGroup(const TEscherContainerRecord* shape, IWorkbookApi* workbook,
                std::vector<TEscherClientDataRecord*>& buttons);
  // Checks the button of every group that its linked cell names.
  void UpdateFromCells(IWorkbookApi* workbook, int32_t sheet);
  // Links the group of record (or record alone) to a cell.
  void SetLinkedCell(IWorkbookApi* workbook, TEscherClientDataRecord* record, bool resolved,
                     std::unique_ptr<TParsedTokenList> tokens, const TCellAddress& address);

  int32_t GroupCount() const { return static_cast<int32_t>(groups_.size()); }
  const TRadioGroupCache& Group(int32_t index) const { return *groups_.at(static_cast<size_t>(index)); }

 private:
  std::vector<std::unique_ptr<TRadioGroupCache>> groups_;
  std::unordered_map<int32_t, TRadioGroupCache*> byId_;
  std::vector<TEscherClientDataRecord*> pendingLoaded_;
  std::vector<TEscherClientDataRecord*> pendingCopied_;

  bool Place(TEscherClientDataRecord* button, IWorkbookApi* workbook, bool emptyOnly, bool keepChain);
  void AddToGroup(TRadioGroupCache& group, TEscherClientDataRecord* button, bool keepChain);
  void SetGroupFromCell(IWorkbookApi* workbook, int32_t sheet, const TCellAddress& address,
                        const TRadioGroupCache& group);
};

}  // namespace dzv
