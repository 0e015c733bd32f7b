/*
 * Groups the option buttons of a sheet drawing. Add queues option buttons in two lists, read from
 * a file or copied, and opens a group for each group box, while group 0 always exists for buttons
 * outside every box. Resolve runs at the start of GetGroup and UpdateFromCells, and of
 * SetLinkedCell unless told grouping is done: it first rebuilds the chains of loaded buttons, then
 * places the rest by the box whose anchor contains theirs, relinking their chains. byId_ maps a
 * button's object id to its group, and each group's first button holds the linked cell that
 * UpdateFromCells reads and SetLinkedCell writes.
 */
#include "engine/drawingrecords/RadioButtonCache.h"

#include <algorithm>
#include <cmath>

#include "engine/core/CellValue.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/NumberText.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/ObjSubrecords.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/drawingrecords/TextBoxData.h"
#include "engine/formulas/ParsedTokenList.h"

namespace dzv {

namespace {

// Object types of option buttons and group boxes as GetObjType returns them; TypeOf compares
// against these.
constexpr int32_t kRadioButton = 12;
constexpr int32_t kGroupBox = 19;
// The cell error value that unchecks every button of a group; other errors leave the buttons as
// they are.
constexpr int32_t kErrorNA = 42;

// -1 when the record has no object, so it matches neither kind.
int32_t TypeOf(const TEscherClientDataRecord* record) {
  const TMsObj* obj = record->Obj();
  return obj != nullptr ? obj->GetObjType() : -1;
}

// The anchor of the shape container holding the record; false when the parent is not a shape
// container or has no image anchor.
bool AnchorOf(const TEscherClientDataRecord* record, TClientAnchor& anchor) {
  const auto* sp = dynamic_cast<const TEscherSpContainerRecord*>(record->Parent);
  const auto* a = sp != nullptr ? dynamic_cast<const TEscherImageAnchorRecord*>(sp->ClientAnchor) : nullptr;
  if (a == nullptr) return false;
  anchor = a->GetAnchor();
  return true;
}

template <typename T>
bool EraseLast(std::vector<T*>& list, const T* item) {
  for (size_t i = list.size(); i-- > 0;)
    if (list[i] == item) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  return false;
}

}  // namespace

// Group 0, the buttons outside every box, is made here once; Clear keeps it and Remove skips it,
// so Place can always use groups_[0].
TRadioButtonCache::TRadioButtonCache() { groups_.push_back(std::make_unique<TRadioGroupCache>()); }
TRadioButtonCache::~TRadioButtonCache() = default;

void TRadioButtonCache::Clear() noexcept {
  groups_.erase(groups_.begin() + 1, groups_.end());
  groups_.front()->Box = nullptr;
  groups_.front()->Buttons.clear();
  byId_.clear();
  pendingLoaded_.clear();
  pendingCopied_.clear();
}

// Other object types are ignored. A group box's group starts empty; buttons join it only in
// Resolve.
void TRadioButtonCache::Add(TEscherClientDataRecord* record, bool fromCopy) {
  const int32_t type = TypeOf(record);
  if (type == kRadioButton) {
    (fromCopy ? pendingCopied_ : pendingLoaded_).push_back(record);
  } else if (type == kGroupBox) {
    auto group = std::make_unique<TRadioGroupCache>();
    group->Box = record;
    groups_.push_back(std::move(group));
  }
}

void TRadioButtonCache::Remove(const TEscherClientDataRecord* record) {
  // A button still waiting to be grouped just leaves its queue.
  if (EraseLast(pendingLoaded_, record) || EraseLast(pendingCopied_, record)) return;
  // A removed group box: its buttons lose their id entries and go to the copied queue, so Resolve
  // places them again by position and relinks their chains.
  for (size_t g = groups_.size(); g-- > 1;) {
    if (groups_[g]->Box != record) continue;
    for (TEscherClientDataRecord* b : groups_[g]->Buttons) {
      byId_.erase(b->GetObjId());
      pendingCopied_.push_back(b);
    }
    groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(g));
    return;
  }
  // A grouped button: searched by identity, so that a record whose data is
  // already gone still leaves.
  for (auto& group : groups_) {
    auto& list = group->Buttons;
    if (std::find(list.begin(), list.end(), record) == list.end()) continue;
    auto it = byId_.find(record->GetObjId());
    // The id entry is erased only when it points at this group.
    if (it != byId_.end() && it->second == group.get()) byId_.erase(it);
    list.erase(std::remove(list.begin(), list.end(), record), list.end());
    return;
  }
}

// With keepChain the button's first flag and next id stay as read. Otherwise the button is first
// only in an empty group, the previous last button points to it, and it points back to the first,
// closing the circle. Example: A joins an empty group, so it is first and points to itself; when B
// joins, A points to B and B to A.
void TRadioButtonCache::AddToGroup(TRadioGroupCache& group, TEscherClientDataRecord* button, bool keepChain) {
  const int32_t id = button->GetObjId();
  if (!keepChain) {
    button->SetFirstRadioButton(group.Buttons.empty());
    if (!group.Buttons.empty()) {
      group.Buttons.back()->SetNextRadioId(id);
      // The group's linked cell is the first button's. A group that has
      // one keeps it: a joining button with a cell of its own keeps that
      // (the group does not read it) instead of overwriting the group's.
      TMsObj* first = group.Buttons.front()->Obj();
      const TFmlaObjSubrecord* firstLink =
          first != nullptr && first->Obj ? first->Obj->FindFormula(ObjFt::CblsFmla) : nullptr;
      const bool groupLinked = firstLink != nullptr && firstLink->Formula && !firstLink->Formula->IsEmpty();
      if (TMsObj* obj = button->Obj(); obj != nullptr && !groupLinked) obj->MoveFormulaTo(ObjFt::CblsFmla, first);
    }
  }
  group.Buttons.push_back(button);
  if (!keepChain) button->SetNextRadioId(group.Buttons.front()->GetObjId());
  byId_[id] = &group;
}

// Group boxes are tried in the order they were added, and the first whose anchor contains the
// button's takes it; unanchored buttons and buttons no box takes go to group 0. With emptyOnly
// only an empty group may take the button, and a non-empty group 0 refuses it with false.
bool TRadioButtonCache::Place(TEscherClientDataRecord* button, IWorkbookApi*, bool emptyOnly, bool keepChain) {
  TClientAnchor anchor;
  const bool anchored = AnchorOf(button, anchor);
  for (size_t g = 1; anchored && g < groups_.size(); ++g) {
    TRadioGroupCache& group = *groups_[g];
    if (emptyOnly && !group.Buttons.empty()) continue;
    TClientAnchor box;
    if (!AnchorOf(group.Box, box) || !TClientAnchor::Contains(box, anchor)) continue;
    AddToGroup(group, button, keepChain);
    return true;
  }
  if (emptyOnly && !groups_[0]->Buttons.empty()) return false;
  AddToGroup(*groups_[0], button, keepChain);
  return true;
}

void TRadioButtonCache::Resolve(IWorkbookApi* workbook) {
  if (pendingLoaded_.empty() && pendingCopied_.empty()) return;
  // Buttons read from a file keep their chains: every first button opens a
  // group, and the buttons its chain names follow it as they are.
  std::unordered_map<int32_t, TEscherClientDataRecord*> chained;
  // Loaded buttons that are not first are indexed by object id so that chains can be followed from
  // each first button.
  for (size_t i = pendingLoaded_.size(); i-- > 0;)
    if (!pendingLoaded_[i]->IsFirstRadioButton()) chained[pendingLoaded_[i]->GetObjId()] = pendingLoaded_[i];
  std::vector<TEscherClientDataRecord*> rest;
  for (TEscherClientDataRecord* b : pendingLoaded_)
    if (!b->IsFirstRadioButton() || !Place(b, workbook, true, true)) rest.push_back(b);
  pendingLoaded_.swap(rest);
  // Only groups holding exactly one button, a first button just placed, follow its chain. The walk
  // stops at id 0 or at an id not pending; taken ids are erased, so a chain coming back to its
  // first button stops there.
  for (auto& group : groups_) {
    if (group->Buttons.size() != 1) continue;
    TEscherClientDataRecord* last = group->Buttons.back();
    for (;;) {
      const int32_t next = last->GetNextRadioId();
      auto it = next != 0 ? chained.find(next) : chained.end();
      if (it == chained.end()) break;
      last = it->second;
      chained.erase(it);
      EraseLast(pendingLoaded_, last);
      group->Buttons.push_back(last);
      byId_[next] = group.get();
    }
  }
  // The rest are placed by where they lie.
  std::vector<TEscherClientDataRecord*> all = std::move(pendingLoaded_);
  all.insert(all.end(), pendingCopied_.begin(), pendingCopied_.end());
  pendingLoaded_.clear();
  pendingCopied_.clear();
  // Loaded buttons whose chain did not reach them, and copied ones, join by position with new
  // chain links.
  for (TEscherClientDataRecord* b : all) Place(b, workbook, false, false);
}

bool TRadioButtonCache::GetGroup(const TEscherContainerRecord* shape, IWorkbookApi* workbook,
                                 std::vector<TEscherClientDataRecord*>& buttons) {
  // Grouping first, so that a button added since the last question is found.
  Resolve(workbook);
  const TEscherClientDataRecord* record = FindClientData(shape);
  if (record == nullptr) return false;
  auto it = byId_.find(record->GetObjId());
  if (it == byId_.end()) return false;
  buttons = it->second->Buttons;
  return true;
}

void TRadioButtonCache::UpdateFromCells(IWorkbookApi* workbook, int32_t sheet) {
  Resolve(workbook);
  for (const auto& group : groups_) {
    if (group->Buttons.empty()) continue;
    const TMsObj* first = group->Buttons.front()->Obj();
    if (first == nullptr) continue;
    // Only groups whose first button has a linked cell are updated.
    const TCellAddress address = first->GetCellLinkAddress(workbook);
    if (address.IsNotNull()) SetGroupFromCell(workbook, sheet, address, *group);
  }
}

void TRadioButtonCache::SetGroupFromCell(IWorkbookApi* workbook, int32_t sheet, const TCellAddress& address,
                                         const TRadioGroupCache& group) {
  if (workbook == nullptr) return;
  // sheet is 0-based while the workbook counts sheets from 1; a sheet named in the address
  // replaces it, and an index of 0 or less leaves the group as it is.
  int32_t index = sheet + 1;
  if (!address.Sheet.empty()) index = workbook->GetSheetIndex(address.Sheet);
  if (index <= 0) return;
  TCellValue value;
  ReadCellOnSheet(*workbook, index, address.Row, address.Col, value, nullptr);
  int32_t checked = -1;
  // A formula cell is judged by its result.
  if (value.Kind == TCellValueKind::Formula) value = TCellValue::FromSingleFormulaValue(value.FormulaResult);
  double number = 0;
  bool converts = true;
  switch (value.Kind) {
    case TCellValueKind::Empty: checked = 0; break;
    case TCellValueKind::Error:
      if (static_cast<int32_t>(value.Number) == kErrorNA) checked = 0;
      converts = false;
      break;
    case TCellValueKind::StringValue:
      converts = plat::TryStrToFloat(value.RichString.GetValue(), plat::TFormatSettings(), number);
      break;
    default: number = value.Number; break;
  }
  if (checked < 0 && converts)
    checked = number <= 0 || number >= 2147483647.0 ? 0 : static_cast<int32_t>(std::nearbyint(number));
  if (checked < 0) return;
  for (size_t i = 0; i < group.Buttons.size(); ++i)
    if (TMsObj* obj = group.Buttons[i]->Obj()) obj->SetCheckBoxState(static_cast<int32_t>(i) + 1 == checked ? 1 : 0);
}

// The link goes on the first button of the record's group, where AddToGroup and UpdateFromCells
// look for it; a button in no group gets it itself. resolved true skips the Resolve call.
void TRadioButtonCache::SetLinkedCell(IWorkbookApi* workbook, TEscherClientDataRecord* record, bool resolved,
                                      std::unique_ptr<TParsedTokenList> tokens, const TCellAddress& address) {
  if (!resolved) Resolve(workbook);
  TEscherClientDataRecord* target = record;
  auto it = byId_.find(record->GetObjId());
  if (it != byId_.end() && !it->second->Buttons.empty()) target = it->second->Buttons.front();
  if (TMsObj* obj = target->Obj()) obj->SetCellLink(workbook, address, std::move(tokens));
}

}  // namespace dzv
