#pragma once
// The rich-text editor's document engine: the live element list with its
// caret and selection, insertion, deletion, undo by document snapshots
// (sharing what did not change) and the native stream. The visual control
// derives from it and fills the layout and painting hooks.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/graphics/AlphaColor.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"
#include "richedit/DocumentState.h"
#include "richedit/Font.h"
#include "richedit/REElement.h"
#include "richedit/RTFEngine.h"

namespace plat {
class ITextMeasurer;
class TBitmap;
class TComponentWriter;
}

namespace richedit {

// The text every line height, descent and caret height is measured on.
inline constexpr char16_t kSampleText[] = u"\u3042gh";

enum class TURLAuto { uAuto, uOff };
enum class TSelectionType { stDefault, stWord, stLine, stSingle };
enum class TCaretPos { cpBeginDoc, cpEndDoc };
enum class TTextEncoding { Ansi, UTF8, UTF16LE };
// How the HTML writer hands out pictures: PNG files beside the page, inline
// data addresses, content ids (collected in HTMLImageList), nothing, or
// file names without writing the files.
enum class THTMLImageGeneration { igFile, igInline, igID, igNone, igReference };

// (var AWord, var Error) of the word-correction events.
using TCorrectWordEvent = std::function<void(plat::UString& word, bool& error)>;
using TEnterWordEvent = std::function<void(const plat::UString& word)>;
// (Sender, MergeName, var MergeValue, var DoMerge) of the merge-field handler.
class TDvxRichEditorBase;
using TMergeFieldEvent =
    std::function<void(TDvxRichEditorBase& sender, const plat::UString& mergeName, plat::UString& mergeValue,
                       bool& doMerge)>;

// One line "name=value" of a merge list; a line may carry a picture, which
// merging puts before the field's value.
struct TMergeLine {
  plat::UString Text;
  TPictureData Picture;
};
using TMergeList = std::vector<TMergeLine>;

// The word around a position: its text, how many of its characters stand
// before the position, and where it starts and ends.
struct TWordAtPosition {
  plat::UString Word;
  int32_t Count = 0;
  TREElement* StartElement = nullptr;
  int32_t StartIndex = 0;
  TREElement* EndElement = nullptr;
  int32_t EndIndex = 0;
};
enum class TURLOpen { uoCtrl, uoAlt, uoClick, uoNone };
enum class TErrorSelection { esFirst, esNext, esPrevious, esLast, esUndo };

// Told when an editor it links to is destroyed (the IO components).
class IEditorFreeNotification {
 public:
  virtual void EditorRemoved(TDvxRichEditorBase* editor) = 0;

 protected:
  ~IEditorFreeNotification() = default;
};

class TDvxRichEditorToolBar;

class TDvxRichEditorBase {
  // The tool bars report their edits through DoChange.
  friend class TDvxRichEditorToolBar;

 public:
  TDvxRichEditorBase();
  virtual ~TDvxRichEditorBase();
  TDvxRichEditorBase(const TDvxRichEditorBase&) = delete;
  TDvxRichEditorBase& operator=(const TDvxRichEditorBase&) = delete;
  // Copies the display settings of another editor (colours, page size, tab
  // size, bullet spacing), nothing of its document.
  virtual void Assign(const TDvxRichEditorBase& source);

  // ---- document and list primitives
  TContext& Context() { return context_; }
  const TElementList& Elements() const { return context_.Content; }
  int32_t IndexOfElement(const TREElement* e) const;
  int32_t ElementCount() const { return static_cast<int32_t>(context_.Content.size()); }
  TREElement* ElementAt(int32_t i) const;
  TREElement* FirstElement() const { return ElementAt(0); }
  TREElement* LastElement() const { return ElementCount() ? ElementAt(ElementCount() - 1) : nullptr; }
  TREElement* NextElement(const TREElement* e) const;
  TREElement* PreviousElement(const TREElement* e) const;
  bool IsEmpty() const { return context_.Content.empty(); }
  TREElement* AppendElement(std::unique_ptr<TREElement> e);
  TREElement* InsertElementAt(int32_t index, std::unique_ptr<TREElement> e);
  // Puts a run of elements in place at once (one move of what follows them).
  void InsertElementsAt(int32_t index, std::vector<std::unique_ptr<TREElement>> elements);
  // Puts each element in before the one its index names (indices into the
  // list as it stands, ascending; the list's length puts one at the end),
  // in one move of the elements after the first place: the document, the
  // undo record and the edit report end as InsertElementAt on each in turn
  // leaves them.
  using TPlacedElement = std::pair<int32_t, std::unique_ptr<TREElement>>;
  void InsertElementsBefore(std::vector<TPlacedElement> elements);
  TREElement* InsertElementAfter(const TREElement* after, std::unique_ptr<TREElement> e);
  TREElement* InsertElementBefore(const TREElement* before, std::unique_ptr<TREElement> e);
  void EnsureCaret();
  bool HasSelection() const;
  // Orders the selection so that its start comes first in the list.
  void NormalizeSelection();
  void CaretToSelection();
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();

  // ---- appending
  TREElement* AddText(UStringView value);
  TREElement* AddText(UStringView value, plat::TAlphaColor color);
  TREElement* AddText(UStringView value, TAlignment alignment);
  TREElement* AddText(UStringView value, plat::TAlphaColor color, plat::TAlphaColor bkColor);
  TREElement* AddText(UStringView value, const TFont& font);
  TREElement* AddText(UStringView value, int32_t fontSize, UStringView fontName, TFontStyles style,
                      TAlignment alignment = TAlignment::taLeftJustify);
  TREElement* AddHyperlink(UStringView value, UStringView url);
  TREElement* AddLine(plat::TAlphaColor color, int32_t width, TPenStyle style);
  TREElement* AddLineBreak();
  TREElement* AddTab();
  TREElement* AddBullet(TBulletType type);
  TREElement* AddImage(const std::filesystem::path& fileName, int32_t width = 0, int32_t height = 0);
  TREElement* AddImage(const plat::TBitmap& picture, int32_t width = 0, int32_t height = 0);
  TREElement* AddGraphic(int32_t width, int32_t height, UStringView id);
  TREElement* AddNamedPicture(int32_t width, int32_t height, UStringView name);
  TREElement* AddEmoticonPicture(int32_t width, int32_t height, UStringView name);
  void AddMultiLineText(UStringView value);
  // A blank element of the class of prototype, at the end, with the font of
  // the element before it; no caret move and no change notification.
  TREElement* AddElementOfClass(const TREElement& prototype);

  // ---- inserting at the caret
  TREElement* InsertText(UStringView value);
  TREElement* InsertText(int32_t index, UStringView value);
  TREElement* InsertMultiLineText(UStringView value);
  TREElement* InsertLineBreak();
  TREElement* InsertTab();
  TREElement* InsertTab(int32_t index);
  TREElement* InsertImage(const std::filesystem::path& fileName, int32_t width, int32_t height);
  TREElement* InsertImage(const plat::TBitmap& picture, int32_t width, int32_t height);
  TREElement* InsertImage(plat::TStream& stream);
  TREElement* InsertGraphic(UStringView id, int32_t width, int32_t height);
  TREElement* InsertNamedPicture(UStringView name, int32_t width, int32_t height);
  TREElement* InsertEmoticonPicture(UStringView name, int32_t width, int32_t height);
  // Puts one element at the caret; returns it (null when nothing was put).
  TREElement* InsertElementAtCaret(std::unique_ptr<TREElement> e);

  // ---- deleting
  int32_t RemoveElement(TREElement* e);
  // Takes out elements of the document, given in document order, in one
  // move of the elements after the first: the document, the caret, the
  // selection and the undo record end as RemoveElement on each in turn
  // leaves them.
  void RemoveElements(const std::vector<TREElement*>& elements);
  void DeleteCaretElement() { DeleteCaretElementEx(true); }
  void DeleteCaretElementEx(bool backspace);
  void DeleteChar() { DeleteCharAt(true); }
  void DeleteCharAt(bool backspace);
  virtual void DeleteSelection();
  void DeleteSelected();
  void TidyElements();
  virtual void Clear();

  // ---- undo
  bool CanUndo() const;
  bool CanRedo() const;
  void Undo();
  void Redo();
  void ResetUndoRedo() { ClearUndoList(); }
  int32_t UndoIndex() const { return undoIndex_; }
  int32_t UndoCount() const { return static_cast<int32_t>(undoList_.size()); }
  // Arms the pending snapshot (creation and caret-movement keys do this).
  void ArmUndo() { undoArmed_ = true; }
  // Whether undo steps share the copies of unchanged elements with the
  // steps before them (on), or copy the whole document each time (off: for
  // benchmarks that measure one way against the other).
  static inline bool ShareUndoCopies = true;
  // A debug switch: every undo step taken from the changes noted since the
  // step before is checked against the document, element by element.
  static inline bool VerifyUndoSteps = std::getenv("DVX_VERIFY_UNDO") != nullptr;
  // A debug hook: called with each step Undo or Redo passes over because
  // it differs from the document only in what nothing shows or saves (a
  // check can make the step's document with StepDocumentTo and compare).
  static inline std::function<void(const TDvxRichEditorBase&, const TUndoStep&)> StepPassedOver;
  // The document a step holds, into another editor (cleared first), with
  // this editor's fonts, colours and the settings its saves follow.
  void StepDocumentTo(const TUndoStep& step, TDvxRichEditorBase& target) const;
  // Keeps a copy of the document as it stands, outside the undo list, for
  // the next step to be taken from it and what changed since: a load that
  // leaves the undo list empty calls it, so that the first key after the
  // load copies what the key changed, not the whole document.
  void KeepBaseStep();
  // Whether the next step would have to copy the whole document: the undo
  // list is empty and no copy is kept (after a stream load or a reset),
  // outside any edit. A window calls KeepBaseStep then, once it is idle.
  // The same in slices, for a window that takes it while idle: copies the
  // elements from where the last call stopped, until about budgetMs have
  // passed, and keeps the step once the last element is copied. Returns
  // whether it is done (the step kept, or none wanted). A change between
  // two calls starts it again; the copies made stay with their elements
  // and are checked against them then.
  bool KeepBaseStepFor(double budgetMs);
  // The same in slices of a fixed number of copies, so that a slice ends
  // at the same point on every run (for tests).
  bool KeepBaseStepOf(size_t elements);
  // The budget a window gives each idle slice: well under a frame.
  static constexpr double BaseStepSliceMs = 6;
  // Whether the next edit would take its undo step from many changed
  // elements (a command over much of the document, a long list numbered
  // again) and that step is not prepared: a window prepares it once idle,
  // so that the key after a caret key, an Undo or a command that armed it
  // does not wait for it.
  bool WantsPreparedStep() const;
  // Takes the step the next edit would take, now, and keeps it for that
  // edit while the document stays as it is (the caret and the selection
  // are noted when it is pushed).
  void PrepareUndoStep();
  // Changed elements from which a window prepares the next step (a step of
  // fewer takes well under a millisecond; tests prepare every step).
  static inline size_t PreparedStepFrom = 1024;
  bool LacksBaseStep() const {
    return keepsUndo_ && ShareUndoCopies && undoList_.empty() && !undoTrack_.Base && trackedEdits_ == 0 &&
           updateCount_ == 0 && !context_.Content.empty();
  }
  // How many undo steps the editors of this process have taken so far.
  static int64_t UndoStepsTaken() { return undoStepsTaken_; }
  // An editor that a load or an import builds its result in, and that no
  // one undoes anything in: it takes no undo steps at all.
  void KeepNoUndo() {
    keepsUndo_ = false;
    ClearUndoList();
  }

  void AddFreeNotification(IEditorFreeNotification* n) { freeNotifications_.push_back(n); }
  void RemoveFreeNotification(IEditorFreeNotification* n) { std::erase(freeNotifications_, n); }

  // Puts a copy of this document, with its caret, selection and the
  // settings its writers read, into an empty editor.
  void CopyDocumentTo(TDvxRichEditorBase& target);

  // ---- native stream
  void SaveToStream(plat::TStream& stream);
  void SaveToFile(const std::filesystem::path& fileName);
  void SaveSelectionToStream(plat::TStream& stream);
  // Appends the stream's elements. A record that is damaged or cut short
  // ends the load with EReadError kPartlyLoaded; what was read stays.
  void LoadFromStream(plat::TStream& stream, bool internal = false);
  void LoadFromFile(const std::filesystem::path& fileName);
  void AppendFile(const std::filesystem::path& fileName);
  // Puts the document of another editor (a scratch one that a load filled)
  // in place of this one's, as loading a file does: the undo list starts
  // again and the view goes to the top.
  void ReplaceDocument(TDvxRichEditorBase& source);
  // An empty editor with this one's font, colours and measurer, for a load
  // to build in before ReplaceDocument.
  void PrepareScratchEditor(TDvxRichEditorBase& scratch) const { PrepareScratch(scratch); }
  void InsertFromStream(plat::TStream& stream, double factor);
  void InsertSelectionFromStream(plat::TStream& stream);
  void ReadMemoState(plat::TStream& stream);
  // The native stream as text, one character per byte (Windows-1252).
  UString ContentAsRTE();
  void SetContentAsRTE(UStringView text);

  // ---- caret and selection
  void SelectionToCaret();
  void ClearCaret();
  void ClearSelection();
  void UnSelect();
  bool HasTextSelection() const { return HasSelection(); }
  void SelectAll();
  void SelectElement(TREElement* e);
  void SelectText(int32_t fromChar, int32_t length);
  // What an element counts in document character offsets.
  static int32_t OffsetCount(const TREElement* e);
  int32_t GetSelStart(const TSelection& s) const;
  int32_t GetSelLength(const TSelection& s) const;
  int32_t SelStart() const { return GetSelStart(Selection); }
  int32_t SelLength() const { return GetSelLength(Selection); }
  void SetSelStart(int32_t v);
  void SetSelLength(int32_t v);
  void SetCaret(TCaretPos pos);
  void SetCaret(int32_t charPos);
  UString SelectedText();
  void GotoLineBegin();
  void GotoLineEnd();
  void GotoTextBegin();
  void GotoTextEnd();
  // Scrolls the view so that the caret's line is at its top (the control
  // lays the document out for it).
  virtual void ScrollToCaret() {}
  UString WordAtCaret();
  UString SelectWordAtCaret();
  void GetWordAndIndexAtCaret(UString& value, int32_t& index, bool spaceOnly);
  void UpdateWordAndIndexAtCaret(UStringView value, int32_t index, bool spaceOnly);
  void ReplaceWordAtCaret(TREElement* e, int32_t index, UStringView word);
  TWordAtPosition WordAtPosition(TREElement* e, int32_t index, bool select, bool spaceOnly);
  bool IsSelectionForward() const;
  // The selection with its ends in document order.
  TSelection OrderedSelection() const;
  void AppendLineBreak();
  // Where painting last put the selection's ends and the caret.
  virtual plat::TPoint GetSelectionFromXY() const { return Selection.FromXY; }
  virtual plat::TPoint GetSelectionToXY() const { return Selection.ToXY; }
  virtual plat::TPoint GetCaretXY() const { return Caret.XY; }
  virtual int32_t GetCaretHeight() const { return Caret.LH; }
  void ShowSelection() {}
  void ShowTree() {}
  // Repaints the whole document once when it changed since the last call.
  virtual void RepaintIfModified();
  // Repositions the touch selection handles; the control fills it.
  virtual void UpdateSelectionPoints() {}
  static bool IsDelimiter(char16_t c);
  virtual bool IsWordSeparator(char16_t c) const;
  static int32_t FirstDelimiterPos(UStringView s);
  static int32_t LastDelimiterPos(UStringView s);

  // ---- caret motions and Backspace
  // One position right or left; true when the caret moved. With
  // updateSelection the selection collapses onto the caret.
  bool CaretRight(bool updateSelection);
  bool CaretLeft(bool updateSelection);
  void CaretWordRight(bool updateSelection);
  void CaretWordLeft(bool updateSelection);
  // The motions above that move the selection's end and keep its anchor.
  void SelectRight();
  void SelectLeft();
  void SelectWordRight();
  void SelectWordLeft();
  virtual void BackspaceChar();
  bool UndoArmed() const { return undoArmed_; }

  // ---- typing
  void InsertChar(char16_t ch) { InsertChar(UStringView(&ch, 1)); }
  virtual void InsertChar(UStringView value);
  TREElement* BreakParagraph(bool keepAlignment = false, int32_t bulletIndent = 0, bool noWordCheck = false);
  TREElement* BreakBulletParagraph(TBulletType type, int32_t bulletIndent);
  void AutoCorrectWord();
  void NotifyEnterWord();
  TCorrectWordEvent OnCorrectWord;
  TCorrectWordEvent FOnAutoCorrectWord;
  TEnterWordEvent OnEnterWord;

  // ---- selection formatting
  void SetSelectionBold(bool on);
  void SetSelectionItalic(bool on);
  void SetSelectionUnderline(bool on);
  void SetSelectionStrikeOut(bool on);
  void SetSelectionSubscript(bool on);
  void SetSelectionSuperscript(bool on);
  void SetSelectionColor(plat::TAlphaColor color);
  void SetSelectionBkColor(plat::TAlphaColor color);
  void SetSelectionFontName(UStringView name);
  void SetSelectionFontSize(int32_t size);
  void SetSelectionFontCharset(int32_t charset);
  void SetSelectionUppercase(bool on);
  void SetSelectionLowercase(bool on);
  void SetSelectionNoCase(bool on);
  void SetSelectionHyperlink(UStringView url);
  void SetSelectionError(bool on);
  // SetSelectionError without an undo step: spelling marks from a check.
  void MarkSelectionError(bool on);
  void SetSelectionAttribute(bool error);
  void SetSelectionHighlight();
  void SetSelectionHint(UStringView hint);
  void SetSelectionLine(bool on);
  void SetSelectionAttribute(TAlignment alignment);
  void SetSelectionAttribute(const TFont& font, plat::TAlphaColor color, plat::TAlphaColor bkColor = 0);
  void SetSelectionAttribute(UStringView fontName, int32_t fontSize, TFontStyles style, plat::TAlphaColor color,
                             plat::TAlphaColor bkColor = 0);
  bool IsSelectionBold() const { return QueryStyle(TFontStyles::fsBold); }
  bool IsSelectionItalic() const { return QueryStyle(TFontStyles::fsItalic); }
  bool IsSelectionUnderline() const { return QueryStyle(TFontStyles::fsUnderline); }
  bool IsSelectionStrikeOut() const { return QueryStyle(TFontStyles::fsStrikeOut); }
  bool IsSelectionSubscript() const;
  bool IsSelectionSuperscript() const;
  bool IsSelectionUppercase() const;
  bool IsSelectionLowercase() const;
  bool IsSelectionError() const;
  bool IsSelectionLeft() const { return QueryAlignment() == TAlignment::taLeftJustify; }
  bool IsSelectionRight() const { return QueryAlignment() == TAlignment::taRightJustify; }
  bool IsSelectionCenter() const { return QueryAlignment() == TAlignment::taCenter; }
  plat::TAlphaColor GetSelectionTextColor() const;
  plat::TAlphaColor GetSelectionBkColor() const;
  UString GetSelectionFontName() const;
  int32_t GetSelectionFontSize() const;
  int32_t GetSelectionIndent() const;

  // ---- bullets and indentation
  void SetSelectionBullets(TBulletType type) { SetSelectionBullets(type, Font.Family); }
  void SetSelectionBullets(TBulletType type, UStringView fontName);
  void RemoveSelectionBullets();
  TBulletElement* InsertBullet(TBulletType type);
  TBulletType GetSelectionBullet() const;
  bool IsCaretInBulletList(TBulletType& type, int32_t& index, int32_t& indent) const {
    return FindCaretBullet(&type, &index, &indent);
  }
  void SetSelectionIndent(int32_t delta);
  bool CanUnindent();

  // ---- plain text
  UString PlainText() const;
  UString ContentAsPlainText() const { return PlainText(); }
  UString Text();
  // Windows-1252 bytes, no byte-order mark and no line end added; a text
  // with characters outside Windows-1252 is written as UTF-8 with its BOM.
  void SaveToText(const std::filesystem::path& fileName);
  void SaveToText(const std::filesystem::path& fileName, TTextEncoding encoding);
  void LoadFromTextFile(const std::filesystem::path& fileName);
  void LoadFromTextFile(const std::filesystem::path& fileName, TTextEncoding encoding);

  // ---- RTF
  UString ContentAsRTF() { return BuildRTF(false); }
  UString SelectionAsRTF() { return BuildRTF(true); }
  TRTFEngine& RTFEngine() { return rtfEngine_; }
  // Imports RTF text (8-bit, one character per byte) at the caret.
  void InsertAsRTF(UStringView rtf);

  // ---- find, replace and highlight
  // A match may run over adjacent runs but never over any other element; a
  // found match becomes the selection with the caret at its start.
  bool Find(UStringView text, bool matchCase);
  bool FindFirst(UStringView text, bool matchCase);
  bool FindNext();
  bool Replace(UStringView text, UStringView replacement, bool matchCase);
  bool ReplaceFirst(UStringView text, UStringView replacement, bool matchCase);
  bool ReplaceNext();
  bool ReplaceAll(UStringView text, UStringView replacement, bool matchCase);
  bool Highlight(UStringView text, bool matchCase);
  void UnHighlight();

  // Whether a word is a web or mail address, which typing and inserting
  // turn into a link.
  virtual bool IsURLText(UStringView text) const;

  // ---- merge fields
  // Turns the selection into one field named mergeName.
  void SetSelectionMergeField(UStringView mergeName);
  // Appends the name of every field in document order, repeats included.
  void GetMergeFields(std::vector<UString>& list) const;
  // Replaces every field by its value (names compared without letter case)
  // or by what the merge-field handler gives; keeps the document before.
  void Merge(const TMergeList& namesAndValues);
  // Brings back the document as it was before the last Merge.
  void UnMerge();
  bool IsMerged() const { return FIsMerged; }

  // ---- spelling marks
  // The document's words one by one; CheckWord holds the range of the word
  // last handed out. An empty word ends the walk.
  UString CheckFirstWord();
  UString CheckNextWord();
  const TSelection& CheckWord() const { return FWord; }
  // Space ; . , : ! ? " and - end words; everything else belongs to one.
  static bool IsSpellDelimiter(char16_t c);
  int32_t ErrorCount() const;
  void ClearErrors();
  // Walks to a marked run and selects it (the selection is cleared when
  // there is none in that direction).
  void SelectError(TErrorSelection which);
  TREElement* CurrentError() const { return FCurrErr; }
  void IgnoreSelectedError(UStringView errorWord);
  void IgnoreAllErrors(UStringView errorWord);
  void CorrectSelectedError(UStringView newWord);
  void CorrectAllErrors(UStringView errorWord, UStringView newWord);
  // Marks the characters [selStart, selStart + selLength) as misspelt, as
  // setting SelStart and SelLength, marking the selection without an undo
  // step and clearing the selection do, and tells the selection's change
  // once. False, and nothing marked, when the range does not lie in the
  // document. Each search starts at the previous mark while nothing else
  // changed the document, so marks in document order walk it once.
  bool MarkErrorAt(int32_t selStart, int32_t selLength);
  // ---- HTML
  // The document as one HTML string with page framing; pictures go to
  // imgPath as prefix + "image<n>.PNG" (see HTMLImages).
  UString ContentAsHTML(UStringView imgPath, UStringView imagePrefix = u"");
  // The same without the HTML and BODY framing.
  UString ContentAsPlainHTML(UStringView imgPath, UStringView imagePrefix = u"");
  UString SelectionAsHTML();
  THTMLImageGeneration HTMLImages = THTMLImageGeneration::igFile;
  std::vector<TPictureData> HTMLImageList;
  // Reads HTML at the caret, all of it in order, as one undo step. Pictures
  // are loaded only from files inside pictureFolder (none when it is
  // empty); the others, and every picture address that is not a file, go to
  // OnImageNotFound. Named bitmaps of the container become graphics.
  virtual void InsertHTMLText(UStringView html, const std::map<UString, plat::TBitmap>* container = nullptr,
                              const std::filesystem::path& pictureFolder = {});
  std::function<void(const UString& source)> OnImageNotFound;

  // ---- selection collection
  // Cuts the runs at the selection ends and lists the selected elements in
  // document order (see TSelectionType for an empty selection).
  std::vector<TREElement*> CollectSelectionElements(TSelectionType type);
  std::vector<TREElement*> CollectSelectionElements() { return CollectSelectionElements(SelectionType); }
  const std::vector<TREElement*>& SelectionElements() const { return selectionElements_; }
  TSelectionType SelectionType = TSelectionType::stWord;

  // ---- list numbering (bullets)
  void UpdateBulletList(TREElement* x);
  // What a numbering changed: the elements whose state changed, and of
  // them those the layout measures differently (a label's width, an
  // indent), one run each.
  struct TListChanges {
    int32_t From, To, MeasuredFrom, MeasuredTo;
    void Note(int32_t i, bool measured);
  };
  // Gives the item at i the number n and its label's width (returned).
  int32_t NumberItem(int32_t i, int32_t n, TListChanges& changes);
  // Numbers and measures the items of the list [s, e) (its start to its
  // end) and sets its label column.
  void NumberList(int32_t s, int32_t e, TListChanges& changes);
  // Numbers the list that holds element xi from the item before xi's item
  // (from) on, where that item and those before it are as the list's last
  // numbering left them and the label column stays; false where that is
  // not known, the list having then to be numbered whole.
  bool NumberListOnFrom(int32_t xi, TListChanges& changes, int32_t& from);
  // Aborts where the numbering NumberListOnFrom gave from numberedFrom on
  // differs from the whole list numbered again (VerifyListMarks); the list
  // is left as that numbering left it.
  void VerifyNumberingFrom(int32_t xi, int32_t numberedFrom);
  // The list start or end at or after from that ends the list there, -1
  // for none.
  int32_t ListEndAfter(int32_t from) const;
  // The width of a list item's label as UpdateBulletList gives it.
  int32_t LabelWidth(const TBulletElement& b);
  void RepairListBreaks(TREElement* x);
  // After a list was made of paragraphs: a list open where it starts ends
  // before it, and the items of one open where it ends become a list of
  // their own after it; each is numbered again.
  void CloseListsAround(TREElement* start, TREElement* end);
  // Numbers the items from `from` to the next list mark, which stand in no
  // list (after a list's end, or at the document's start).
  void NumberItemsOutsideLists(int32_t from);
  // The elements whose lists an edit of the lists at the caret and the
  // selection can change: the first, and how many follow the last.
  struct TListSpan {
    int32_t From = 0, FromEnd = 0;
  };
  TListSpan ListSpanAround() const { return WidenedListSpan(CaretSpan()); }
  // The caret and the selection alone: the first element they stand on,
  // and how many follow the last (From -1 without either).
  TListSpan CaretSpan() const;
  // A span taken in to the lists it touches: from the list mark before it
  // (an item's list from the mark before its first item) to the list end
  // after it, and the element after that.
  TListSpan WidenedListSpan(TListSpan span) const;
  // Numbers every list (and items outside lists) in the span again.
  void RenumberListsIn(const TListSpan& span);
  // Whether the caret stands in a list item, with that item's bullet type,
  // number and indent (any result pointer may be null).
  bool FindCaretBullet(TBulletType* type, int32_t* index, int32_t* indent) const;
  // Every answer above is also found by walking back through the elements,
  // and a difference aborts (DVX_VERIFY_LAYOUT=1; a debug aid).
  static inline bool VerifyListMarks = std::getenv("DVX_VERIFY_LAYOUT") != nullptr;

  // ---- state
  TCaret Caret;
  TSelection Selection;
  TREElement* Selected = nullptr;
  TREElement* LastAdded() const { return lastElement_; }
  bool Modified = false;
  int32_t ModificationCount() const { return modificationCount_; }

  TFont Font;  // the editor font
  plat::TAlphaColor FontColor = 0xFF000000u;
  plat::TAlphaColor Color = 0xFFFFFFFFu;  // background
  TAlignment CurrentAlignment = TAlignment::taLeftJustify;
  TTextBaseLine CurrentBaseline = TTextBaseLine::tbRegular;
  bool TypingAttributesChanged = false;
  plat::TAlphaColor LastRTFColor = 0;
  TRTEProducer Producer = TRTEProducer::pFMX;

  UString Author, Comments, Tags, LastModifiedBy;
  bool AllowFormatShortCuts = true;
  plat::TAlphaColor HighlightColor = 0xFFFFFF00u, HighlightTextColor = 0xFF000000u;
  plat::TAlphaColor SelectionColor = 0xFF0000FFu, SelectionTextColor = 0xFFFFFFFFu;
  int32_t LineSpacing = 0;
  TURLAuto URLAuto = TURLAuto::uAuto;
  plat::TAlphaColor URLColor = 0xFF0000FFu;
  bool URLUnderline = true;
  TURLOpen URLOpen = TURLOpen::uoCtrl;
  TPageMargin PageMargin;
  int32_t PageWidth = 0, PageHeight = 0;
  bool SpaceAsNbsp = true;
  int32_t TabSize = 100;
  bool WantTab = false;
  int32_t BulletSpacing = 0;
  // The visible client area (pictures inserted at the caret fit into it)
  // and the scroll position.
  int32_t ClientWidth = 0, ClientHeight = 0;
  double ScrollLeft = 0, ScrollTop = 0;
  TRichEditorAutoCorrect AutoCorrect;

  TNotifyEvent OnChange, OnModified, OnCaretChanged, OnSelectionChanged, OnToolBarUpdate;

  // Where widths are measured (bullet columns, fitting); may be null.
  void SetMeasurer(plat::ITextMeasurer* m) { measurer_ = m; }
  plat::ITextMeasurer* Measurer() const { return measurer_; }

 protected:
  // The text's extent in whole pixels (halves to even); needs a measurer.
  TSize MeasureText(const TFont& font, UStringView text) const;

  // Overridable hooks.
  virtual bool CanModify();
  virtual void DoChange();
  virtual void DoCaretChanged();
  virtual void DoSelectionChanged();
  // Asks the merge-field handler for the value of a field.
  virtual void DoMergeField(const UString& mergeName, UString& mergeValue, bool& doMerge);
  TMergeFieldEvent FOnMergeField;
  // A repaint of every line, not only the visible ones.
  virtual void RepaintWhole() { Refresh(); }
  virtual void UpdateScrollRange() {}
  virtual void Refresh() {}
  // The view's scroll position; the control moves its scroll bars.
  virtual void SetScrollLeft(double x) { ScrollLeft = x; }
  virtual void SetScrollTop(double y) { ScrollTop = y; }
  // After typing `typed`: scrolls so that the caret, as the last paint
  // placed it, stays in view. After a paragraph break: scrolls down a line
  // when the caret stood near the bottom of the view.
  virtual void KeepCaretVisible(UStringView /*typed*/) {}
  virtual void KeepBreakVisible() {}
  virtual TSize MeasureBullet(const TBulletElement* bullet, UStringView text);
  // The one-character glyph of the glyph bullet types, U+0000 otherwise.
  static UString BulletGlyph(TBulletType t);

  void Relayout() {
    if (updateCount_ == 0) UpdateScrollRange();
  }
  void SetCaret(TREElement* e, int32_t index);
  void PushUndo();
  // Pushes a snapshot when armed, and disarms.
  void PushUndoIfArmed();
  // Brings back the step at the undo index. copiesStand: every element's
  // undo copy is known to stand for it (a step was just taken).
  void RestoreSnapshot(bool copiesStand = false);
  // Whether every element's undo copy stands for it, by the changes noted.
  bool UndoCopiesStand() const;
  void ClearUndoList();
  void CopyContext(TContext& target);
  void StoreMemoState(TMemoState& state);
  void ApplyMemoState(const TMemoState& state, bool selectionOnly);
  // Turns element ownership over to the caller.
  std::unique_ptr<TREElement> TakeElement(const TREElement* e);
  // The same for `count` elements from index `from`, in one move of the
  // list (a large selection's elements one by one moved the rest each time).
  std::vector<std::unique_ptr<TREElement>> TakeElements(int32_t from, int32_t count);
  // A run made at the caret with the editor's settings for new text.
  std::unique_ptr<TTextElement> NewRun(UStringView text);
  void WriteElement(plat::TComponentWriter& w, TREElement& e);
  void WriteStateRecord(plat::TComponentWriter& w);
  // Loads a native stream held in memory after the document, then records
  // the result as an undo snapshot.
  void AppendBytes(plat::TBytes bytes);
  void ScaleFontSizes(double factor);
  std::unique_ptr<TPictureElement> PictureAtCaret();

  // With the caret strictly inside a word, selects that word.
  void SelectWordInsideCaret();
  // Whether a name is an emoticon of the control, and its bitmap's size.
  virtual bool IsEmoticon(UStringView) const { return false; }
  virtual TSize EmoticonSize(UStringView) const { return {}; }
  // After a deletion in a run that carried the spelling mark: asks the
  // correction handlers and clears the mark unless one keeps it.
  void CorrectAfterDelete(TTextElement* run);
  // A caret without element goes to the document's start; true when it did.
  bool CaretToFirstWhenMissing();
  // Moves the selection's end to the caret, keeping its anchor.
  template <class Motion>
  void ExtendSelection(Motion motion);
  bool QueryStyle(TFontStyles style) const;
  void SetSelectionStyle(TFontStyles style, bool on);
  void SetSelectionBaseline(TTextBaseLine baseline);
  // A bullet for a new list in the editor's default font.
  std::unique_ptr<TBulletElement> DefaultBullet(TBulletType type);
  TAlignment QueryAlignment() const;
  TREElement* NearestTextElement() const;
  TREElement* FormattingSource(TREElement* e) const;
  // Positions around a word being corrected, as document offsets counted
  // from the element before the word (from the start without one): the
  // word's start and the caret.
  struct TWordOffsets {
    TREElement* Anchor = nullptr;
    int32_t Start = 0, Caret = 0;
  };
  TWordOffsets WordOffsets(const TWordAtPosition& word) const;
  void PlaceCaretAtWordOffset(const TWordOffsets& from, int32_t offset);
  bool ReplaceEmoticonBeforeCaret(bool typedSpace);
  TREElement* InsertParagraphBreak(bool addBullet, TBulletType type, bool noWordCheck, bool keepAlignment,
                                   int32_t bulletIndent);
  void RemoveBullets();
  void ChangeBulletType(TBulletType type);
  // Whether the selection lies inside the list that holds the caret.
  bool SelectionInCaretList() const;
  // Takes the items the selection touches out of their list, one by one,
  // as RemoveBullets takes the caret's item without a selection.
  void RemoveSelectedItems();
  TBulletElement* FirstListBullet(TREElement* x) const;
  std::unique_ptr<TBulletElement> NewBullet(TBulletType type, const TREElement& like, UStringView fontName,
                                            int32_t indent);
  enum class TSnapshot { None, BeforeCollecting, BeforeApplying, AfterCollecting, Twice };
  // Collects the selection and applies onElement to every collected element,
  // or onDefaults when nothing (or only one line break) was collected.
  void ApplyToSelection(TSelectionType type, TSnapshot snapshot, const std::function<void()>& onDefaults,
                        const std::function<void(TREElement&)>& onElement);
  // A format command changed elements of the document: it counts as an
  // edit, as typing does (the document is modified, and listeners told).
  void FormatChanged() {
    Modified = true;
    DoChange();
  }
  static UString ElementPlainText(const TREElement& e);
  void LinkifyRuns();

  UString BuildRTF(bool selectionOnly);
  // One search from an element, skipping characters of the text that
  // starts there; with replace the match is replaced.
  bool FindStep(TREElement* start, int32_t skip, bool replace, bool matchCase, UStringView replacement,
                UStringView text);
  // Find and Replace: from the caret, or from the start after a failure or
  // with the caret at the document's end.
  bool FindFromCaret(bool replace, bool matchCase, UStringView replacement, UStringView text);
  void ReplaceMatch(UStringView replacement);

  // The word walk and the selected error point into the list: an element
  // that goes takes them with it.
  void ForgetElement(const TREElement* e);
  void ForgetAllElements();
  // Every element of the list went at once (an undo step restored, the
  // document cleared): what the control keeps per element may go too.
  virtual void AllElementsGone() {}
  // One element left the list (taken out, or replaced by an undo step's
  // copy): what the control keeps for it goes.
  virtual void ElementGone(const TREElement* /*e*/) {}
  TSelection FWord;
  bool wordWalkLost_ = false;
  // Where the last MarkErrorAt found its word: an element, its index and
  // its first character's offset, valid while the document is as that mark
  // left it.
  struct TMarkCursor {
    const TREElement* element = nullptr;
    int32_t index = 0, offset = 0, modification = -1;
  } markCursor_;
  TREElement* FCurrErr = nullptr;
  TContext FMergeContext;
  bool FIsMerged = false;
  UString FFindText, FReplaceText;
  bool FFindMatchCase = false;
  bool FLastResult = false;
  // An empty editor for an import to build in before it goes in at the
  // caret: this editor's font, colours and measurer.
  void PrepareScratch(TDvxRichEditorBase& scratch) const;
  // Clears target and gives it this editor's fonts, colours and the
  // settings its saves follow.
  void PrepareCopy(TDvxRichEditorBase& target) const;
  UString BuildHTML(bool selectionOnly, bool framed, UStringView imgPath, UStringView imagePrefix);

  TContext context_;
  std::vector<TREElement*> selectionElements_;
  TRTFEngine rtfEngine_;
  TREElement* lastElement_ = nullptr;
  int32_t updateCount_ = 0;
  // What the edits since the last layout changed, for a layout that starts
  // from there instead of comparing every element: the run of the list,
  // [From, To) in indices of now, that elements were put into or taken out
  // of, and the caret's neighbourhood. Known only while a reporting edit
  // runs (typing, a paragraph break) that began on a current layout; an
  // edit step that may reach further (deleting a selection, renumbering a
  // list) makes it unknown, and so does leaving the edit.
  struct TEditReport {
    bool Known = false;
    bool Wide = false;         // a step of this edit reached further
    int32_t From = 0, To = 0;  // From > To: nothing put in or taken out
    int32_t Delta = 0;         // elements put in less elements taken out
    int32_t CaretAtStart = -1; // where the caret stood, moved with the list
  };
  // Runs one reporting edit; nested ones belong to the outermost.
  class TReportedEdit {
   public:
    explicit TReportedEdit(TDvxRichEditorBase& editor);
    ~TReportedEdit();
    TReportedEdit(const TReportedEdit&) = delete;
    TReportedEdit& operator=(const TReportedEdit&) = delete;

   private:
    TDvxRichEditorBase& editor_;
  };
  // Whether the layout of the document as it stands is current, so that a
  // reporting edit may start from it; the base has no layout.
  virtual bool LayoutIsCurrent() const { return false; }
  // The layout took stock of the document: nothing is changed since.
  void RestartEditReport();
  void ReportInsertedAt(int32_t index);
  void ReportRemovedAt(int32_t index);
  // Elements [from, to) were changed in place (a list's indents or
  // numbers, two elements swapped): the undo record and the layout take
  // them in, however far from the caret they are.
  void ReportChangedIn(int32_t from, int32_t to);
  void ReportWideChange() {
    editReport_.Known = false;
    editReport_.Wide = true;
    LoseUndoTracking();
  }
  TEditReport editReport_;
  int32_t reportingEdits_ = 0;
  // Where the marks that decide whether an element stands in a list are
  // (each item's bullet and each list end), in list order with the element
  // at each place, so that asking needs no walk back through a long
  // document. The element primitives keep it current; any other change of
  // the list forgets it, and it is made afresh (one pass over the list)
  // when asked again, as also when the element count or an element at a
  // kept place does not match.
  struct TListMarks {
    bool Known = false;
    size_t Count = 0;  // the element count it stands for
    std::vector<std::pair<int32_t, const TREElement*>> At;
  };
  mutable TListMarks listMarks_;
  // Label widths measured, each under a digest of its measurer, font, kind
  // and text (0 for none), in slots the digest picks; made when a label is
  // first measured.
  std::vector<std::pair<uint64_t, int32_t>> labelWidths_;
  // Set while the lists about an edit are numbered again: labels kept from
  // a file are then counted by level too (TLevelCount); a file's own are
  // shown as it wrote them.
  bool countKeptLabels_ = false;
  // count elements were put in at index (already in the list).
  void ListMarksInserted(int32_t index, int32_t count);
  // count elements were taken out at index (already gone from the list).
  void ListMarksRemoved(int32_t index, int32_t count);
  // Elements were put in at the ascending places (indices into the list as
  // it is now), or taken out at them (indices into the list as it was): one
  // pass over the kept marks.
  void ListMarksInsertedAt(const std::vector<int32_t>& places);
  // An element about to go: the selection's ends and the caret on it move
  // to the element before it or after it (true where the caret moved; the
  // caller tells of it).
  bool MoveEndsOff(const TREElement* e, TREElement* before, TREElement* next);
  // The element after one taken out (now at `at`) takes the indent of the
  // one before it, unless it is a list's start or end.
  void TakeIndentOfBefore(TREElement* next, const TREElement* before, int32_t at);
  void ListMarksRemovedAt(const std::vector<int32_t>& places);
  // Swaps the list end at i with the element after it, which decides no
  // list (Delete at a list's end takes the next paragraph's first run in).
  void SwapListEndOn(int32_t i);
  void ForgetListMarks() {
    listMarks_.Known = false;
    ++listShape_;
  }
  // Counts the edits that may have put in or taken out a list's start, end
  // or item (any whose elements are not known): while it stands, every list
  // holds the items it held, and numbers that were fresh stay so.
  uint64_t listShape_ = 0;
  // The place in listMarks_.At of the last mark at or before index (-1 for
  // none), made current first.
  int32_t ListMarkAtOrBefore(int32_t index) const;
  // Where IndexOfElement found elements lately, the latest first: edits
  // work near a few places, so a search starts near them instead of at the
  // first element.
  mutable std::array<size_t, 4> indexHints_{};
  // Elements it had to walk far for, each with where it found it last (a
  // hint only: the element may have gone since), the latest first.
  mutable std::array<std::pair<const TREElement*, size_t>, 8> farFound_{};
  // A place where an element was found or put, as the first hint.
  void NoteIndexHint(size_t at) const;
  int32_t modificationCount_ = 0;
  int32_t repaintedModification_ = 0;
  std::vector<std::shared_ptr<const TUndoStep>> undoList_;
  // What changed since the newest undo step, so that the next step compares
  // and copies only that and takes the rest from the step before: runs of
  // the list, [From, To) in indices of now, in order and apart, each with
  // the number of elements put in less those taken out there. Edits that
  // keep it (typing, Enter, Delete, Backspace, a paste: see TTrackedEdit)
  // change elements only in these runs and near the caret; any other
  // change loses it, and the next step compares every element.
  struct TUndoChange {
    int32_t From = 0, To = 0, Delta = 0;
  };
  struct TUndoTracking {
    bool Valid = false;
    // The step the runs are counted from: the newest of the list, the one
    // an Undo or Redo brought back (which the next step may cut off the
    // list), or the one a load kept of the document it read.
    std::shared_ptr<const TUndoStep> Base;
    std::vector<TUndoChange> Changes;
  } undoTrack_;
  // Runs one edit that keeps the record above; nested ones belong to the
  // outermost. The elements near the caret where it starts and where it
  // ends count as changed.
  class TTrackedEdit {
   public:
    explicit TTrackedEdit(TDvxRichEditorBase& editor);
    ~TTrackedEdit();
    TTrackedEdit(const TTrackedEdit&) = delete;
    TTrackedEdit& operator=(const TTrackedEdit&) = delete;

   private:
    TDvxRichEditorBase& editor_;
    const TREElement* caretAtStart_ = nullptr;
  };
  int32_t trackedEdits_ = 0;
  // An element at index was put in (+1), taken out (-1) or changed in
  // place (0).
  void NoteUndoChange(int32_t index, int32_t delta);
  // The elements within a few places of e count as changed.
  void NoteUndoChangeNear(const TREElement* e);
  // Tells of a change that the undo record follows already (a paragraph
  // break, an Undo): the next step is still taken from the changes.
  void DoFollowedChange() {
    ++trackedEdits_;
    DoChange();
    --trackedEdits_;
  }
  void LoseUndoTracking() {
    undoTrack_.Valid = false;
    undoTrack_.Base.reset();
    baseBuild_ = {};
    preparedStep_ = {};
  }
  // The changes are followed from the step given, which holds the document
  // as it stands, copy for copy.
  void TrackUndoFrom(std::shared_ptr<const TUndoStep> base) {
    undoTrack_.Valid = ShareUndoCopies && base;
    undoTrack_.Changes.clear();
    undoTrack_.Base = std::move(base);
    preparedStep_ = {};
  }
  // After a step is taken: the changes are followed from it within an edit
  // that notes them (those about the caret taken as made), else not.
  void TrackUndoFromNewestStep();
  // Fills a step from the newest one and the changes noted since; false
  // (and the step left empty) when they do not add up.
  bool FillTrackedStep(TUndoStep& step);
  // The step PrepareUndoStep took, with the number of changes and of
  // elements it was taken at: a change noted since drops it. The edit that
  // takes it names the elements it may have changed already, [CheckFrom,
  // CheckTo): those about the caret where it started.
  struct TPreparedStep {
    std::unique_ptr<TUndoStep> Step;
    int32_t Modifications = 0;
    size_t Count = 0;
    int32_t CheckFrom = 0, CheckTo = 0;
  } preparedStep_;
  // Whether the prepared step was taken of the document as it stands (no
  // change and no element put in or taken out since).
  bool PreparedStepStands() const;
  // Moves the prepared step into step, when it still holds the document.
  bool TakePreparedStep(TUndoStep& step);
  // Notes the caret and the selection in a step filled from the changes.
  void NoteStepCaret(TUndoStep& step) const;
  // A debug check (VerifyUndoSteps): the step holds each element's own
  // copy, in the element's state, and no more; else the process ends.
  void VerifyStepHoldsDocument(const TUndoStep& step) const;
  // Each element's copy in list order while a step is taken (kept for its
  // capacity: a long document would fault its pages in at every step).
  std::vector<const TREElement*> undoScratch_;
  // The unchangeable copy that steps keep of an element: elements without
  // text that stand alike (the paragraph ends of a document, the marks of
  // a list) share one, found among the last few made; any other element
  // has its own.
  TKeptElement UndoCopyOf(const TREElement& e);
  std::array<TKeptElement, 8> textlessCopies_;
  size_t textlessNext_ = 0;
  // The step KeepBaseStepFor takes in slices, as far as it has come: the
  // runs made, the copies of the run it makes, the next element, and the
  // number of elements and of changes it started from. A change ends it.
  struct TBaseBuild {
    std::shared_ptr<TUndoStep> Step;
    TUndoStep::TRun Pending;
    size_t Next = 0;
    size_t Count = 0;
    int32_t Modifications = 0;
  } baseBuild_;
  // Notes in step where e, at index at, holds the caret or an end of the
  // selection.
  void NoteCaretAt(TUndoStep& step, const TREElement& e, int32_t at) const;
  // A slice of the copy KeepBaseStepFor takes, until sliceEnds answers
  // true for the number of elements copied in it.
  bool KeepBaseStepUntil(const std::function<bool(size_t)>& sliceEnds);
  // Whether the document is the step as it was taken.
  bool StepIsDocument(const TUndoStep& step) const;
  // Whether bringing the step back would change nothing the document shows
  // or saves: it is the document, or differs from it in a few elements only
  // in what no line draws and no save writes (see TUndoStep::LooksAlike).
  // Undo, Redo and CanUndo pass over such a step.
  bool StepShowsAsDocument(const TUndoStep& step) const;
  // Tells StepPassedOver of the step at the index, where it is not the
  // document itself.
  void NotePassedOver(int32_t index) const;
  // CanUndo's last answer, for the document and index it was given for:
  // the tool bars ask at every caret move. Taking or restoring a step
  // forgets it.
  struct TCanUndoAnswer {
    bool Known = false;
    int32_t Modifications = 0;
    int32_t Index = 0;
    bool Answer = false;
  };
  mutable TCanUndoAnswer canUndo_;
  int32_t undoIndex_ = -1;
  bool undoArmed_ = true;
  bool keepsUndo_ = true;
  static inline int64_t undoStepsTaken_ = 0;
  bool suspendChange_ = false;
  plat::ITextMeasurer* measurer_ = nullptr;
  std::vector<IEditorFreeNotification*> freeNotifications_;
};

inline constexpr const char* kPartlyLoaded = "The document was only partly loaded: the stream is damaged";

}  // namespace richedit
