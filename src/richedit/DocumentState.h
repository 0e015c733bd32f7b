#pragma once
// The small value classes that travel with a document: the document-state
// record of the native stream, caret, selection, page margin, the document
// context (live document or undo snapshot), graphic selection marks and the
// auto-correct lists.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/AlphaColor.h"
#include "platform/graphics/Geometry.h"
#include "platform/rtl/UString.h"
#include "richedit/Font.h"
#include "richedit/REElement.h"

namespace richedit {

using TNotifyEvent = std::function<void()>;

// Stores a value and fires the event only when the value changes.
template <typename T>
void SetAndNotify(T& field, T value, const TNotifyEvent& onChange) {
  if (field == value) return;
  field = value;
  if (onChange) onChange();
}

enum class TRTEProducer { pVCL, pFMX };

// The document-level record written first in a native stream.
class TMemoState {
 public:
  void WriteProperties(TPropertyWriter& w) const;
  bool ReadProperty(std::string_view lowerName, const plat::TStreamValue& v);
  int32_t FontSize() const;

  UString Author;
  TRTEProducer Producer = TRTEProducer::pFMX;
  UString Comments;
  TFont DefaultFont;
  uint32_t TextColorC = 0;
  uint32_t ColorC = 0;
  UString LastModifiedBy;
  int32_t Caret = -1;
  int32_t CaretIndex = 0;
  int32_t SelectionFrom = -1, SelectionFromIndex = -1;
  int32_t SelectionTo = -1, SelectionToIndex = -1;
  int32_t Version = 0;
  UString Tags;
  int32_t Top = 0, Left = 0;

  // Both colours store 0 as 0 and force alpha FF on any other value.
  static uint32_t StoredColor(uint32_t v) { return v == 0 ? 0 : (v | 0xFF000000u); }
};

class TCaret {
 public:
  void SetCharIndex(int32_t v) { SetAndNotify(CharIndex, v, OnChange); }
  // Copies Color, EOL, XY, LH, Element and CharIndex without an event.
  void Assign(const TCaret& s) {
    Color = s.Color;
    EOL = s.EOL;
    XY = s.XY;
    LH = s.LH;
    Element = s.Element;
    CharIndex = s.CharIndex;
  }

  TREElement* Element = nullptr;
  int32_t CharIndex = -1;
  plat::TPoint XY;
  int32_t LH = 0, Descent = 0, BaseLine = 0;
  bool EOL = false, NextLine = false;
  plat::TAlphaColor Color = 0xFF000000u;
  TNotifyEvent OnChange;
};

class TSelection {
 public:
  void SetFromElement(TREElement* e) { SetAndNotify(FromElement, e, OnChange); }
  void SetToElement(TREElement* e) { SetAndNotify(ToElement, e, OnChange); }
  void SetFromChar(int32_t v) { SetAndNotify(FromChar, v, OnChange); }
  void SetToChar(int32_t v) { SetAndNotify(ToChar, v, OnChange); }
  // Copies the two elements and indexes without an event.
  void Assign(const TSelection& s) {
    FromElement = s.FromElement;
    ToElement = s.ToElement;
    FromChar = s.FromChar;
    ToChar = s.ToChar;
  }

  TREElement* FromElement = nullptr;
  TREElement* ToElement = nullptr;
  int32_t FromChar = -1, ToChar = -1;
  plat::TPoint FromXY, ToXY;
  TNotifyEvent OnChange;
};

class TPageMargin {
 public:
  void SetColor(plat::TAlphaColor v) { SetAndNotify(Color, v, OnChange); }
  void SetHorizontal(int32_t v) { SetAndNotify(Horizontal, v, OnChange); }
  void SetVertical(int32_t v) { SetAndNotify(Vertical, v, OnChange); }
  void Assign(const TPageMargin& s) {
    Color = s.Color;
    Horizontal = s.Horizontal;
    Vertical = s.Vertical;
  }
  plat::TAlphaColor Color = 0xFF808080u;
  int32_t Horizontal = 0, Vertical = 0;
  TNotifyEvent OnChange;
};

using TElementList = std::vector<std::unique_ptr<TREElement>>;

// One document state: the live document or an undo snapshot.
class TContext {
 public:
  TContext() = default;
  TContext(const TContext&) = delete;
  TContext& operator=(const TContext&) = delete;

  // Same number of elements, pairwise Equal in formatting and in their
  // letters (so an undo that only took back typing can be redone).
  bool Equal(const TContext& other) const;
  void Clear();

  TElementList Content;
  plat::TRect ClientRect;
  TCaret Caret;
  TSelection Selection;
};

// One undo step: the document as it stood, held as unchangeable copies of
// its elements in runs. A step shares the copies, and whole runs of them,
// with the steps before it wherever the document did not change, so a step
// costs what changed, not the document's length. Caret and selection are
// kept as element positions.
class TUndoStep {
 public:
  using TRun = std::vector<TKeptElement>;
  std::vector<std::shared_ptr<const TRun>> Runs;
  size_t Count = 0;
  int32_t CaretAt = -1, CaretChar = -1;
  int32_t FromAt = -1, FromChar = -1;
  int32_t ToAt = -1, ToChar = -1;

  // Whether bringing the step back leaves the document as it is: the same
  // number of elements, each in the state its copy holds.
  bool Equal(const TContext& document) const;
  // The same between two steps: a run or a copy both share is not compared.
  bool Equal(const TUndoStep& other) const;
  // How many copies at the start of the two steps hold alike, and at their
  // end (at most `most`), each passing a run both share whole: after an
  // edit a step shares all but the runs about it with the step before.
  size_t SameHead(const TUndoStep& other) const;
  size_t SameTail(const TUndoStep& other, size_t most) const;
  // Whether the element is its kept copy in everything the document shows
  // and saves of it (indents, fonts and letters alike; not what the layout
  // measures, such as a list item's numbering width, which it measures
  // again, nor the list column an element was last given, which numbering
  // its list sets afresh and nothing draws).
  static bool Holds(const TREElement& kept, const TREElement& element);
  // Whether two stretches of elements, [aFrom, aTo) of `a` and [bFrom, bTo)
  // of `b` (element at an index, and how many there are), which stand
  // among the same elements, look and save alike: neighbouring runs of one
  // look are one run, a list start followed by an item takes its indent
  // from the item, and a line break that ends the document (or that only list
  // ends follow to its end) draws nothing.
  using TElementAt = std::function<const TREElement*(size_t)>;
  static bool LooksAlike(const TElementAt& a, size_t aCount, size_t aFrom, size_t aTo, const TElementAt& b,
                         size_t bCount, size_t bFrom, size_t bTo);
};

enum class TGraphicSelectionStyle { gsRect, gsCircle };

struct TGraphicSelection {
  TGraphicSelectionStyle Style = TGraphicSelectionStyle::gsRect;
  plat::TAlphaColor Color = 0xFFFFFFFFu;
  plat::TAlphaColor BorderColor = 0xFF808080u;
};

struct TRichEditorAutoReplace {
  std::vector<UString> OldValue;
  std::vector<UString> NewValue;
  bool Active = true;
};

struct TRichEditorAutoCorrect : TRichEditorAutoReplace {
  bool CaseSensitive = true;
};

}  // namespace richedit
