// The native document stream: one state record, then a class record and an
// element record per element.
#include <algorithm>
#include <cmath>

#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"
#include "richedit/DvxRichEditorBase.h"

namespace richedit {

namespace {

constexpr std::string_view kStateSaver = "TStateSaver";
constexpr std::string_view kClassSaver = "TElementClassSaver";
constexpr std::string_view kElementSaver = "TElementSaver";

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

bool SameName(std::string_view a, std::string_view b) { return Lower(a) == Lower(b); }

// The property path below a carrier property ("saveelement.text" -> "text"),
// or empty when the name does not start with the carrier's path.
std::string Below(std::string_view name, std::string_view carrierPath) {
  std::string n = Lower(name);
  std::string p = Lower(carrierPath);
  if (n.size() <= p.size() || n.compare(0, p.size(), p) != 0) return {};
  return n.substr(p.size());
}

[[noreturn]] void UnknownProperty(std::string_view name) {
  throw plat::EReadError("Error reading " + std::string(name) + ": Property does not exist");
}

void ReadState(const plat::TStreamComponent& rec, TMemoState& state) {
  if (!SameName(rec.ClassName, kStateSaver)) throw plat::EReadError(plat::kInvalidStreamFormat);
  for (const auto& p : rec.Properties) {
    std::string n = Below(p.Name, "SaveState.");
    if (n.empty() || !state.ReadProperty(n, p.Value)) UnknownProperty(p.Name);
  }
}

// The element a class record and an element record describe, or null when
// the class is not registered or a property cannot be read.
std::unique_ptr<TREElement> MakeElement(const plat::TStreamComponent& classRec,
                                        const plat::TStreamComponent& elementRec) {
  if (!SameName(classRec.ClassName, kClassSaver) || !SameName(elementRec.ClassName, kElementSaver)) return nullptr;
  const plat::TStreamValue* cls = nullptr;
  for (const auto& p : classRec.Properties)
    if (SameName(p.Name, "ElementClass")) cls = &p.Value;
  if (!cls || !cls->IsString()) return nullptr;
  auto e = CreateElementByClassName(plat::ToUtf8(cls->Str));
  if (!e) return nullptr;
  e->WriteAccess = false;
  try {
    for (const auto& p : elementRec.Properties) {
      std::string n = Below(p.Name, "SaveElement.");
      if (n.empty() || !e->ReadProperty(n, p.Value)) return nullptr;
    }
  } catch (const plat::Exception&) {
    return nullptr;
  }
  return e;
}

// Reads the next class record and element record. Returns false when the
// records are damaged or cut short (there is no safe place to resume);
// element is null when the pair is well formed but cannot be used.
bool ReadElementPair(plat::TComponentReader& reader, std::unique_ptr<TREElement>& element) {
  plat::TStreamComponent classRec, elementRec;
  try {
    classRec = reader.ReadRecord();
    elementRec = reader.ReadRecord();
  } catch (const plat::Exception&) {
    return false;
  }
  element = MakeElement(classRec, elementRec);
  return true;
}

// Reads what remains of a stream into memory.
plat::TBytes Remainder(plat::TStream& stream, int64_t& start) {
  start = stream.Position();
  int64_t n = stream.Size() - start;
  plat::TBytes b(static_cast<size_t>(std::max<int64_t>(0, n)));
  if (!b.empty()) stream.ReadBuffer(b.data(), static_cast<int64_t>(b.size()));
  return b;
}

}  // namespace

void TDvxRichEditorBase::WriteElement(plat::TComponentWriter& w, TREElement& e) {
  w.BeginRecord(kClassSaver);
  w.WriteString("ElementClass", plat::FromAscii(e.ClassName()));
  w.EndRecord();
  e.WriteAccess = true;
  w.BeginRecord(kElementSaver);
  TPropertyWriter pw(w, "SaveElement.");
  e.WriteProperties(pw);
  w.EndRecord();
}

void TDvxRichEditorBase::WriteStateRecord(plat::TComponentWriter& w) {
  TMemoState state;
  StoreMemoState(state);
  w.BeginRecord(kStateSaver);
  TPropertyWriter pw(w, "SaveState.");
  state.WriteProperties(pw);
  w.EndRecord();
}

void TDvxRichEditorBase::StoreMemoState(TMemoState& s) {
  s.Version = 1;
  s.Caret = IndexOfElement(Caret.Element);
  s.CaretIndex = Caret.CharIndex;
  s.SelectionFrom = IndexOfElement(Selection.FromElement);
  s.SelectionFromIndex = Selection.FromChar;
  s.SelectionTo = IndexOfElement(Selection.ToElement);
  s.SelectionToIndex = Selection.ToChar;
  s.Top = static_cast<int32_t>(plat::Round(ScrollTop));
  s.Left = static_cast<int32_t>(plat::Round(ScrollLeft));
  s.Author = Author;
  s.Comments = Comments;
  s.Tags = Tags;
  s.ColorC = TMemoState::StoredColor(Color);
  s.DefaultFont = Font;
  s.TextColorC = TMemoState::StoredColor(FontColor);
  s.Producer = TRTEProducer::pFMX;
}

void TDvxRichEditorBase::ApplyMemoState(const TMemoState& s, bool selectionOnly) {
  if (s.Version != 1) return;
  Producer = s.Producer;
  if (selectionOnly) return;
  // Indexes come from the file: an element index outside the list means
  // none, a character index is kept within the element.
  auto clampIndex = [](TREElement* e, int32_t i) {
    if (!e) return i;
    int32_t end = Is<TTextElement>(e) ? e->TextLength() : 1;
    return std::clamp(i, 0, end);
  };
  TREElement* c = ElementAt(s.Caret);
  Caret.Element = c;
  Caret.SetCharIndex(clampIndex(c, s.CaretIndex));
  DoCaretChanged();
  TREElement* f = ElementAt(s.SelectionFrom);
  Selection.SetFromElement(f);
  Selection.SetFromChar(clampIndex(f, s.SelectionFromIndex));
  TREElement* t = ElementAt(s.SelectionTo);
  Selection.SetToElement(t);
  Selection.SetToChar(clampIndex(t, s.SelectionToIndex));
  Author = s.Author;
  Comments = s.Comments;
  LastModifiedBy = s.LastModifiedBy;
  Tags = s.Tags;
  Font = s.DefaultFont;
  FontColor = s.TextColorC;
  Refresh();
  SetScrollLeft(s.Left);
  SetScrollTop(s.Top);
}

void TDvxRichEditorBase::SaveToStream(plat::TStream& stream) {
  TidyElements();
  plat::TComponentWriter w(stream);
  WriteStateRecord(w);
  for (auto& e : context_.Content) WriteElement(w, *e);
}

void TDvxRichEditorBase::SaveToFile(const std::filesystem::path& fileName) {
  plat::TMemoryStream m;
  SaveToStream(m);
  plat::WriteFileAtomically(fileName, m.Bytes());
}

void TDvxRichEditorBase::SaveSelectionToStream(plat::TStream& stream) {
  plat::TComponentWriter w(stream);
  WriteStateRecord(w);
  for (TREElement* e : CollectSelectionElements()) WriteElement(w, *e);
}

void TDvxRichEditorBase::ScaleFontSizes(double factor) {
  for (auto& e : context_.Content) e->Font.Size = static_cast<float>(plat::Round(e->Font.Size * factor));
}

void TDvxRichEditorBase::LoadFromStream(plat::TStream& stream, bool internal) {
  if (stream.Size() == 0) return;
  if (!internal && !CanModify()) return;
  Modified = true;
  int64_t start = 0;
  plat::TBytes data = Remainder(stream, start);
  plat::TComponentReader reader(data);
  bool damaged = false;
  TMemoState state;
  try {
    ReadState(reader.ReadRecord(), state);
  } catch (...) {
    stream.SetPosition(start + static_cast<int64_t>(reader.Position()));
    DoChange();
    throw;
  }
  // A document read into an empty editor has its list marks noted as they
  // come, so that the first question after a load walks nothing.
  const bool fresh = context_.Content.empty();
  if (fresh) listMarks_.At.clear();
  while (!reader.AtEnd()) {
    std::unique_ptr<TREElement> e;
    if (!ReadElementPair(reader, e)) {
      damaged = true;
      break;
    }
    if (!e) continue;
    if (const auto role = e->ListRole();
        fresh && (role == TREElement::TListRole::Item || role == TREElement::TListRole::End))
      listMarks_.At.emplace_back(ElementCount(), e.get());
    context_.Content.push_back(std::move(e));
  }
  listMarks_.Known = fresh;
  listMarks_.Count = context_.Content.size();
  stream.SetPosition(start + static_cast<int64_t>(reader.Position()));
  Relayout();
  ApplyMemoState(state, false);
  if (Producer == TRTEProducer::pVCL) ScaleFontSizes(4.0 / 3.0);
  DoChange();
  if (damaged) throw plat::EReadError(kPartlyLoaded);
}

void TDvxRichEditorBase::LoadFromFile(const std::filesystem::path& fileName) {
  // The file is read before the document is cleared, so a missing or
  // unreadable file leaves the document as it was.
  plat::TBytes bytes = plat::ReadFileBytes(fileName);
  Clear();
  ClearUndoList();
  AppendBytes(std::move(bytes));
}

void TDvxRichEditorBase::ReplaceDocument(TDvxRichEditorBase& source) {
  plat::TMemoryStream m;
  source.SaveToStream(m);
  Clear();
  ClearUndoList();
  AppendBytes(std::move(m.Bytes()));
}

void TDvxRichEditorBase::AppendFile(const std::filesystem::path& fileName) {
  AppendBytes(plat::ReadFileBytes(fileName));
}

void TDvxRichEditorBase::AppendBytes(plat::TBytes bytes) {
  plat::TMemoryStream m(std::move(bytes));
  auto finish = [this] {
    Relayout();
    Refresh();
    PushUndo();
    // The next step is taken from this one and what changes from here: the
    // first key after a load copies what it changed, not the document.
    if (!undoList_.empty()) TrackUndoFrom(undoList_.back());
    SetScrollLeft(0);
    SetScrollTop(0);
  };
  try {
    LoadFromStream(m);
  } catch (const plat::EReadError&) {
    finish();  // what was read stays, and can be undone as one step
    throw;
  }
  finish();
}

void TDvxRichEditorBase::ReadMemoState(plat::TStream& stream) {
  int64_t start = 0;
  plat::TBytes data = Remainder(stream, start);
  plat::TComponentReader reader(data);
  TMemoState state;
  try {
    ReadState(reader.ReadRecord(), state);
  } catch (...) {
    stream.SetPosition(start + static_cast<int64_t>(reader.Position()));
    throw;
  }
  stream.SetPosition(start + static_cast<int64_t>(reader.Position()));
}

void TDvxRichEditorBase::InsertFromStream(plat::TStream& stream, double factor) {
  TREElement* e = Caret.Element;
  int32_t p = ElementCount();
  bool onBullet = false, onBulletEnd = false;
  TBulletElement* owner = nullptr;
  if (e) {
    onBullet = Is<TBulletElement>(e);
    p = IndexOfElement(e);
    // The bullet item that owns E: the nearest bullet at or before it, else
    // after it, in both directions without crossing a list end.
    for (int32_t i = p; i >= 0 && !owner; --i) {
      if (Is<TBulletEnd>(ElementAt(i)) && i != p) break;
      owner = dynamic_cast<TBulletElement*>(ElementAt(i));
    }
    for (int32_t i = p + 1; i < ElementCount() && !owner; ++i) {
      // A list that starts later is not the caret's list.
      if (Is<TBulletEnd>(ElementAt(i)) || Is<TBulletStart>(ElementAt(i))) break;
      owner = dynamic_cast<TBulletElement*>(ElementAt(i));
    }
    if (auto* r = dynamic_cast<TTextElement*>(e)) {
      const int32_t len = static_cast<int32_t>(r->Text.size());
      if (Caret.CharIndex > 0 && Caret.CharIndex < len) {
        auto head = r->Copy();
        head->Text = r->Text.substr(0, static_cast<size_t>(Caret.CharIndex));
        r->Text.erase(0, static_cast<size_t>(Caret.CharIndex));
        context_.Content.insert(context_.Content.begin() + p, std::move(head));
        ForgetListMarks();
        ++p;
      } else if (Caret.CharIndex >= len) {
        ++p;
      }
    } else if (Caret.CharIndex == 1) {
      ++p;
    }
    onBulletEnd = Is<TBulletEnd>(e);
  }

  int64_t start = 0;
  plat::TBytes data = Remainder(stream, start);
  plat::TComponentReader reader(data);
  bool damaged = false, firstBulletSeen = false;
  while (!reader.AtEnd()) {
    std::unique_ptr<TREElement> el;
    if (!ReadElementPair(reader, el)) {
      damaged = true;
      break;
    }
    if (!el) continue;
    if (factor != 1) el->Font.Size = static_cast<float>(plat::Round(factor * el->FontSize()));
    if (owner) {
      if (Is<TBulletStart>(el.get()) || Is<TBulletEnd>(el.get())) {
        lastElement_ = nullptr;
        continue;
      }
      if (Is<TBulletElement>(el.get()) && !firstBulletSeen) {
        firstBulletSeen = true;
        if (onBullet) {
          lastElement_ = nullptr;
          continue;
        }
        if (onBulletEnd) {
          context_.Content.insert(context_.Content.begin() + std::min(p, ElementCount()),
                                  std::make_unique<TLineBreakElement>());
          ++p;
        }
      }
    }
    TREElement* raw = el.get();
    context_.Content.insert(context_.Content.begin() + std::min(p, ElementCount()), std::move(el));
    ForgetListMarks();
    lastElement_ = raw;
    Modified = true;
    if (!reader.AtEnd()) ++p;
  }
  stream.SetPosition(start + static_cast<int64_t>(reader.Position()));
  if (p >= 0 && p < ElementCount()) {
    TREElement* c = ElementAt(p);
    SetCaret(c, c->IndexAtEnd());
  }
  if (owner) UpdateBulletList(owner);
  EnsureCaret();
  Relayout();
  Refresh();
  CaretToSelection();
  DoChange();
  if (damaged) throw plat::EReadError(kPartlyLoaded);
}

void TDvxRichEditorBase::InsertSelectionFromStream(plat::TStream& stream) {
  if (HasSelection()) DeleteSelection();
  int64_t start = 0;
  plat::TBytes data = Remainder(stream, start);
  plat::TComponentReader reader(data);
  TMemoState state;
  ReadState(reader.ReadRecord(), state);
  stream.SetPosition(start + static_cast<int64_t>(reader.Position()));
  ApplyMemoState(state, true);
  InsertFromStream(stream, Producer == TRTEProducer::pFMX ? 0.75 : 1.0);
}

UString TDvxRichEditorBase::ContentAsRTE() {
  plat::TMemoryStream m;
  SaveToStream(m);
  const auto& b = m.Bytes();
  return plat::FromAnsi(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

void TDvxRichEditorBase::SetContentAsRTE(UStringView text) {
  Clear();
  std::string bytes = plat::ToAnsi(text);
  plat::TMemoryStream m(plat::TBytes(bytes.begin(), bytes.end()));
  LoadFromStream(m);
}

}  // namespace richedit
