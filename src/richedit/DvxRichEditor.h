#pragma once
// The editor control: lays the flat element list out into lines, paints it
// through an off-screen buffer, places the caret and turns points into
// document positions. Text is measured through a plat::ITextMeasurer, so the
// same layout runs on real fonts and on a deterministic measurer.
//
// A layout pass writes the positions back into the elements (Place, XYE,
// LH, TH), each relative to the line that holds it, and keeps the lines'
// heights in a tree (TLineTops) that gives their tops; hit testing reads
// what the last pass wrote (ElementXY).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextMeasurer.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/LineTops.h"
#include "richedit/ScrollingControl.h"

namespace richedit {

struct TElementExtent {
  int32_t Width = 0, Height = 0, Raise = 0, Drop = 0;
};

// One line as a measuring pass sees it.
struct TLineResult {
  TAlignment Alignment = TAlignment::taLeftJustify;
  int32_t Width = 0;  // from the control's left edge, left offset included
  int32_t Height = 0;
  int32_t NextIndex = 0;  // element that starts the next line
  int32_t NextWords = 0;  // words of it already placed
  int32_t Descent = 0, Drop = 0, Raise = 0;
  bool operator==(const TLineResult&) const = default;
};

enum class TPageSize { psA4, psA5, psA6, psLetter, psLegal };

// Windows virtual-key codes the control acts on.
namespace vk {
inline constexpr uint16_t Back = 8, Tab = 9, Return = 13, Space = 32, Prior = 33, Next = 34, End = 35, Home = 36,
                          Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46, ProcessKey = 229;
}  // namespace vk

// The modifier and mouse-button state that comes with an input event.
struct TShiftState {
  bool Shift = false, Ctrl = false, Alt = false, Left = false, Double = false;
};

// The editor's shift mode: 0 none of the rules below, 1 Shift without Ctrl,
// 2 Ctrl without Shift and Alt, 3 Shift with Ctrl.
int32_t ShiftMode(const TShiftState& s);

enum class TEditorCursor { crIBeam, crDefault, crHandPoint, crSizeNWSE, crSizeNESW };
enum class TImageResizeCorner { irTopLeft, irTopRight, irBottomLeft, irBottomRight };

// A tool bar that follows the editor's selection.
class IDvxRichEditorToolBar {
 public:
  virtual ~IDvxRichEditorToolBar() = default;
  virtual void UpdateState() = 0;
};

// One item of the built-in context menu; Tag is its number.
struct TEditorMenuItem {
  int32_t Tag = 0;
  UString Caption;
  UString Icon;    // resource name of its icon, empty for none
  int32_t Parent = -1;  // tag of the sub-menu that holds it
  bool Visible = true, Enabled = true;
};

class TDvxRichEditor;
using TDrawGraphicEvent =
    std::function<void(TDvxRichEditor& sender, plat::TCanvas& canvas, UStringView id, const plat::TRectF& rect)>;

// The words layout cuts a display text into: each runs up to and including
// the next space; what follows the last space is the last word.
std::vector<UStringView> SplitLayoutWords(UStringView text);

// The editor's rounding to whole pixels: halves to even.
int32_t RoundInt(double v);

class TDvxRichEditor : public TDvxRichEditorBase {
 public:
  // Without a measurer, text is measured on the installed fonts.
  explicit TDvxRichEditor(plat::ITextMeasurer* measurer = nullptr);
  ~TDvxRichEditor() override;

  // ---- the control
  TCustomScrollingControl& Scroller() { return scroller_; }
  const TCustomScrollingControl& Scroller() const { return scroller_; }
  void SetSize(float width, float height);
  float GetClientWidth() { return scroller_.GetClientWidth(); }
  float GetClientHeight() { return scroller_.GetClientHeight(); }
  bool ReadOnly() const { return scroller_.ReadOnly(); }
  bool Focused = false;
  bool AlwaysFocus = false;
  bool HasCaretFocus() const { return Focused || AlwaysFocus; }
  float AbsoluteOpacity = 1;
  float SceneScale = 1;  // display scale of the buffer

  // ---- layout
  // Painting starts at the first visible line of the last full layout pass
  // when the document has not changed since, and hit testing at the line
  // before the point. Off, every paint walks the lines from the first one
  // and hit testing the elements from the first (the two give the same
  // result; a debug aid).
  static inline bool UseLineIndex = true;
  // Every paint that starts from the index also walks from the first line
  // and aborts when the two start elsewhere (DVX_VERIFY_LINE_INDEX=1).
  static inline bool VerifyLineIndex = std::getenv("DVX_VERIFY_LINE_INDEX") != nullptr;
  // After an edit the layout starts from the changed paragraph. Off, every
  // pass lays out every line; DVX_VERIFY_LAYOUT=1 runs both after every
  // pass and aborts when they differ (debug aids).
  static inline bool UseIncrementalLayout = true;
  static inline bool VerifyLayout = std::getenv("DVX_VERIFY_LAYOUT") != nullptr;
  // Layout passes that reused the last one.
  int32_t IncrementalPasses() const { return incrementalPasses_; }
  int32_t ContentHeight();
  int32_t LineCount() const;
  void ScrollToCaret() override;
  void ScrollToBegin();
  void ScrollToEnd();
  void SetPageWidth(int32_t width);
  void SetPageHeight(int32_t height) { PageHeight = height; }
  void SetPageSize(TPageSize size);
  void SetLineSpacing(int32_t spacing);
  virtual void RefreshAll();
  void RepaintWhole() override;
  void SetScrollLeft(double x) override;
  void SetScrollTop(double y) override;
  void KeepCaretVisible(UStringView typed) override;
  void KeepBreakVisible() override;
  void UpdateScrollRange() override;
  int32_t LeftOffset() const { return PageMargin.Horizontal + 2; }
  int32_t TopOffset() const { return PageMargin.Vertical + 2; }
  int32_t AvailableWidth();
  double DPIratio() const { return dpiRatio_; }

  // ---- painting
  // Paints the control onto `canvas` (the control's own surface): the
  // document through the buffer, then the caret.
  void Paint(plat::TCanvas& canvas);
  void Refresh() override;
  // One phase of the caret's blink (the control's 500 ms timer): the next
  // paint shows the buffer again without layout, with or without the caret.
  void BlinkCaret();
  std::function<void()> OnRepaint;
  TGraphicSelection GraphicSelection;
  std::map<UString, plat::TBitmap> BitmapContainer;
  std::map<UString, plat::TBitmap> Emoticons;
  TDrawGraphicEvent OnDrawGraphic;
  TCaret DragCaret;
  // Style colours of the component pack: edit fill and stroke, selection
  // fill (a gradient's first point when it has one) and the text colour.
  void ResetToDefaultStyle() { FontColor = 0xFF000000u; }
  void ApplyStyleColors(const plat::TBrush& editFill, const plat::TStrokeBrush& editStroke,
                        plat::TAlphaColor selectionFill, plat::TAlphaColor textColor);

  // ---- hit testing
  // Where the last layout or paint put the element (its Place, with the top
  // of its line), in document coordinates.
  plat::TPoint ElementXY(const TREElement* e) const {
    const TElementPlace& p = e->Place;
    const uint32_t line = p.Line();
    return {p.X, line ? tops_.Top(line) : p.Y};
  }
  bool XYToElement(int32_t x, int32_t y, TREElement*& el);
  void XYToCaret(int32_t x, int32_t y, bool testSelection, bool& isSelected);
  void XYToCaret(float x, float y, bool testSelection, bool& isSelected);
  int32_t XYToChar(int32_t x, int32_t y, TREElement* el, int32_t& cx, int32_t& cy);
  UString XYToWord(int32_t x, int32_t y, TREElement* el);
  UString XYToWord(int32_t x, int32_t y);
  // The word under a control point (""  over anything but text).
  UString WordAtXY(int32_t x, int32_t y) { return WordAtXY(x, y, false); }
  UString SelectWordAtXY(int32_t x, int32_t y) { return WordAtXY(x, y, true); }
  // Moves one end of the selection to a control point (a touch handle):
  // the start with leftSel, else the end; x, y receive that end's point.
  virtual void UpdateSelectionPoint(bool leftSel, int32_t& x, int32_t& y);
  bool IsEmoticon(UStringView name) const override { return Emoticons.count(UString(name)) != 0; }
  TSize EmoticonSize(UStringView name) const override;

  // ---- input: the hosting widget forwards its events here
  inline static const UString Version = u"1.2.25.0";
  bool AllowSelect = true;
  TEditorCursor Cursor = TEditorCursor::crIBeam;
  // Key down; false when the control ignored the key (read-only).
  bool KeyDown(uint16_t key, char16_t ch, const TShiftState& shift);
  void KeyUp();
  // Tab with WantTab inserts a tab; true when the key was taken.
  bool DialogKey(uint16_t key);
  void HandleKey(uint16_t key, int32_t mode);
  // Mouse positions are control coordinates.
  void MouseDown(const TShiftState& shift, float x, float y);
  void MouseMove(const TShiftState& shift, float x, float y);
  void MouseUp(float x, float y);
  void MouseWheel(int32_t delta);
  void DoubleTap();
  void LongTap(float x, float y);
  void FocusIn();
  void FocusOut();
  void SetReadOnly(bool v);
  bool MouseIsDown() const { return mouseDown_; }
  TImageResizeCorner ImageResizeCorner() const { return resizeCorner_; }

  // The caret blink timer; the widget runs it while Enabled.
  bool CaretTimerEnabled() const { return caretTimer_; }
  std::function<void(bool enabled)> OnCaretTimer;
  void CaretTimerTick() { BlinkCaret(); }

  // Hyperlinks: the assigned event gets every address unchanged; without
  // one, web and mail addresses are opened on the desktop.
  std::function<void(const UString& url)> OnClickHyperlink;
  virtual void DoClickHyperlink(const UString& url, const UString& text);

  // Tool bars refreshed on every selection change; not owned.
  void AddToolBar(IDvxRichEditorToolBar* toolBar);
  void RemoveToolBar(IDvxRichEditorToolBar* toolBar);
  // Refreshes every registered tool bar (each selection change does, and
  // each key, menu command or composition that changed the document).
  void UpdateToolBars();

  // The built-in context menu.
  const std::vector<TEditorMenuItem>& ContextMenuItems() const { return menu_; }
  void ContextMenuPopup();
  void ContextMenuClick(int32_t tag);
  // The menu's Clear: the document emptied as an edit of the user's, which
  // Undo takes back and which leaves the document modified (loading a
  // file clears with Clear, which starts afresh).
  void ClearDocument();

  // Clipboard operations; their least form moves plain text.
  virtual void CopyToClipboard();
  virtual void CutToClipboard();
  virtual void PasteFromClipboard();
  virtual bool ClipboardHasContent();
  virtual void CopySelectionToClipboard(UStringView text);
  virtual void CopyBitmapToClipboard(const plat::TBitmap& bitmap);

  // Input-method composition: start, update with the composed text (empty
  // ends it), commit of the final text; the caret rectangle for the
  // candidate window, in control coordinates.
  void ImeStart();
  void ImeUpdate(UStringView composition);
  void ImeCommit(UStringView text);
  bool ImeComposing() const { return imeActive_; }
  plat::TRect ImeCaretRect();

  // ---- measuring and drawing hooks
  TElementExtent MeasureElement(const TREElement* element, UStringView text);
  int32_t TextDescent();
  TSize MeasureBullet(const TBulletElement* bullet, UStringView text) override;
  TSize GetPictureSize(const TREElement* element) const;
  int32_t CharIndexAtOffset(const TREElement* element, UStringView text, int32_t offset);
  int32_t GetTextWidth(UStringView text, int32_t count);
  int32_t GetLineHeight(const TREElement* element);
  void MeasureNamedPicture(TNamedPictureElement* element) const;
  void DrawCaret(plat::TCanvas& canvas);
  void DrawDragCaret(plat::TCanvas& canvas);
  void PaintBackground(plat::TCanvas& canvas);
  void PaintMargins(plat::TCanvas& canvas);
  void DrawGraphicHandles(plat::TCanvas& canvas, plat::TRectF rect);
  void DrawBreakSelection(plat::TCanvas& canvas, int32_t x, TREElement* element, int32_t y);
  // The font measuring uses now (the measuring canvas's font).
  const plat::TFont& MeasureFont() const { return measureFont_; }
  plat::ITextMeasurer& TextMeasurer() const { return *Measurer(); }

 protected:
  // With y = -1 the pass only measures; else it places the line's elements
  // at y, or on the line `lineId` of the line tops when that is not 0 (a
  // line of the last layout pass, or one that pass is making).
  TLineResult MeasureLine(int32_t startX, int32_t y, int32_t index, int32_t wordsConsumed, int32_t availableWidth,
                          TLineTops::TId lineId = 0);
  // Walks a measured line again: positions, caret and (with a canvas) drawing.
  // lineX and lineTop are control coordinates; lineId as for MeasureLine.
  void PaintLine(plat::TCanvas* canvas, int32_t lineX, const TLineResult& line, int32_t index,
                 int32_t wordsConsumed, int32_t lineTop, TLineTops::TId lineId = 0);
  plat::TPoint CalcContentSize(bool visibleOnly);
  int32_t LocateCaretLine();
  // Walks lines [from, to] of the current layout, a line more on either
  // side and the whole of every element on them, as a paint without a
  // canvas walks them: their elements get the positions, ends and heights
  // hit testing reads, and the caret its point when it stands there. False,
  // walking nothing, when the layout is not current or the line index is off.
  bool WalkLayoutLines(size_t from, size_t to);
  // The lines about the control's y, before hit testing there.
  bool WalkLinesAt(int32_t y);
  // The caret's lines, which give it its point and line height.
  bool WalkCaretLines();
  int32_t LineX(const TLineResult& line, int32_t availableWidth) const;
  virtual void PlaceCaret(TREElement* element, int32_t x, int32_t y, int32_t lineHeight, int32_t descent,
                          int32_t baseline, UStringView text, int32_t count, bool focus);
  void DrawElement(plat::TCanvas& canvas, TREElement* element, bool continues, int32_t charOffset,
                   UStringView text, const TLineResult& line, int32_t rightLimit, int32_t lineTop, int32_t& x);
  // The paint pass's line loop: every line measured, the visible ones (all
  // when clipping is off) positioned and, with a canvas, drawn.
  void RunLines(plat::TCanvas* canvas);
  // One line of a walk: measured at y, which places its elements, then,
  // unless clipped out of view, positioned and (with a canvas) drawn.
  TLineResult WalkLine(plat::TCanvas* canvas, int32_t y, int32_t index, int32_t words, TLineTops::TId lineId,
                       bool clipped);
  void BeginBufferPaint();
  void EndBufferPaint(plat::TCanvas& canvas);
  std::unique_ptr<plat::TBitmap> CreateBitmap() const { return std::make_unique<plat::TBitmap>(); }

  // One line of the last layout pass: where it starts, and its id in the
  // line tops, which give its top.
  struct TLineEntry {
    int32_t index = 0, words = 0;
    TLineTops::TId id = 0;
    TLineResult line;
  };
  int32_t TopOf(const TLineEntry& l) const { return tops_.Top(l.id); }
  // The ordinals of the first and the last line of the current layout that
  // hold element i (the line its start is on, and those its words go on
  // to); false when no line starts at or before it.
  static bool LinesOfElement(const std::vector<TLineEntry>& lines, int32_t i, size_t& first, size_t& last);
  // The ids and heights of lines, as the line tops take them.
  static void IdsAndHeights(const std::vector<TLineEntry>& lines, std::vector<TLineTops::TId>& ids,
                            std::vector<int32_t>& heights);
  // The id of the line of the current layout that starts at element index
  // with words placed, as the ordinal-th line of a walk from `lines`'
  // first; 0 when the layout is not current or the walk went elsewhere.
  static TLineTops::TId LineIdAt(const std::vector<TLineEntry>* lines, size_t ordinal, int32_t index,
                                 int32_t words) {
    if (!lines || ordinal >= lines->size()) return 0;
    const TLineEntry& l = (*lines)[ordinal];
    return l.index == index && l.words == words ? l.id : 0;
  }
  // The lines' heights in line order, giving their tops.
  TLineTops tops_;
  // Every line's top and the tree against a walk over the lines (the
  // debug switch VerifyLayout).
  void VerifyLineTops() const;
  // What layout saw of one element: the element (by serial, as an address
  // may be a new element's by now) and a digest of everything of it that
  // lines depend on, folded into one word (a record holds one for every
  // element, and an edit moves those after it); and where the pass put it.
  struct TLayoutKey {
    uint64_t value = 0;
    bool operator==(const TLayoutKey&) const = default;
  };
  static TLayoutKey LayoutKeyOf(const TREElement* e);
  // The capacity a full pass gives the records it keeps of n elements or
  // lines: as much again for what edits put in, so that a paste moves the
  // records within their block, touching only the memory of what it adds,
  // and never copies them whole into a new block (whose fresh pages a long
  // document pays for at once). Capacity not used is never touched, so it
  // costs address space, not memory.
  static size_t LayoutRoom(size_t n) { return 2 * n + 64; }
  // Gives a record of n items that room, where it has less than half of n
  // to spare.
  template <class T>
  static void KeepLayoutRoom(std::vector<T>& record, size_t n) {
    if (record.capacity() < n + n / 2) record.reserve(LayoutRoom(n));
  }
  // Lays out every line; returns the bottom and the widest line.
  void FullLayout(int32_t available, int32_t& bottom, int32_t& widest);
  // Lays out from the paragraph of the first changed element to the first
  // line that starts as one did before, and moves the rest; false when the
  // last pass cannot be reused (then nothing was changed).
  bool IncrementalLayout(int32_t available, int32_t& bottom, int32_t& widest);
  void RecordLayout(int32_t available);
  // Lays out every line after an incremental pass and aborts where the two
  // differ (the debug switch VerifyLayout).
  void VerifyIncrementalLayout(int32_t available, int32_t bottom, int32_t widest);
  // Places every line's elements as a paint does and aborts where an
  // element starts left of the end of the one before it on its line (the
  // debug switch VerifyLayout); the elements keep what they held.
  void VerifyRunPositions(int32_t available);
  // Set while VerifyRunPositions places lines: the caret and the record of
  // painted elements stay as they are.
  bool checkingRuns_ = false;
  static uint64_t LayoutDigest(const TREElement* e);
  bool LayoutIsCurrent() const override;
  // The changed run of a reporting edit, [d, newN - s) now: the run it put
  // elements into or took them from, and what differs from the record near
  // that run and near the caret. False when the report cannot be used.
  bool ReportedChangedRun(size_t& d, size_t& s);
  // The widest line of the last pass and how many lines are that wide.
  int32_t widest_ = 0, widestCount_ = 0;
  void CountWidest();
  std::vector<TLayoutKey> layoutKeys_;
  std::vector<TElementPlace> layoutXY_;
  // Left by an incremental pass for the record: the digests and positions of
  // every element, of which only the elements of the lines laid out again,
  // [relaidFrom_, relaidTo_), may have changed in the pass (tab widths).
  std::vector<TLayoutKey> passKeys_;
  std::vector<TElementPlace> passXY_;
  int32_t relaidFrom_ = 0, relaidTo_ = 0;
  // The element ranges painting has measured or placed since the last
  // record (positions, ends and heights the next pass must reset), as
  // indices of that record; unknown when painting ran on a changed document.
  void NoteTouched(int32_t from, int32_t to);
  std::vector<std::pair<int32_t, int32_t>> touched_;
  bool touchedUnknown_ = true;
  // The measuring font each line ended with (pooled, see PooledFont).
  std::vector<const plat::TFont*> lineEndFonts_;
  int32_t layoutAvailable_ = -1, layoutTop_ = -1, layoutLeft_ = -1, layoutClient_ = -1, layoutTab_ = -1;
  double layoutDpi_ = 0;
  TFont layoutFont_;
  int32_t incrementalPasses_ = 0;
  // The lines of the last full layout pass, while the document, the width
  // and the offsets are as that pass saw them (else empty).
  const std::vector<TLineEntry>* CurrentLines() const;
  void VerifyFirstVisibleLine(int32_t index, int32_t words, int32_t y);
  std::vector<TLineEntry> lines_;
  int32_t linesModification_ = -1, linesElements_ = -1, linesAvailable_ = -1, linesTop_ = -1;

  int32_t textWidth_ = 0;  // widest line plus the left offset, from the last size pass
  bool clip_ = true;
  // The change after which a key last placed the caret from its lines.
  int32_t caretWalkedModification_ = -1;
  bool caretUpdate_ = false;
  bool doCaret_ = true;

 private:
  class EditorScroller : public TCustomScrollingControl {
   public:
    explicit EditorScroller(TDvxRichEditor& editor) : editor_(editor) {}
    void Repaint() override {
      editor_.SyncClientArea();
      editor_.Refresh();
    }

   private:
    TDvxRichEditor& editor_;
  };

  // What layout needs of one element, measured once and kept while the
  // element's text, font and baseline stay as they were: the font's sample
  // height, raise, drop and descent, and for a run its words' lengths and
  // widths. The same numbers MeasureElement and TextDescent give. A run's
  // text is known by its length and digest, not held again: every element
  // of a long document has metrics.
  // A measured font and its sample height and descent, held once for all
  // elements measured in it (see PooledMetrics).
  struct TFontMetrics {
    const plat::TFont* font = nullptr;  // pooled, see PooledFont
    int32_t height = 0, descent = 0;
  };
  struct TElementMetrics {
    uint64_t textDigest = 0;
    // The element's font as measured (ToPlatFont of it) with its heights:
    // an element keeps one pointer where it kept the font and four numbers.
    const TFontMetrics* measured = nullptr;
    // Each word's start in the display text, and after the last word one
    // entry more whose start is the text's length; then the words' widths
    // (and a 0 after them): one block of the size it needs, as every
    // element of a long document has one. The starts in 16 bits where all
    // of them fit (nearly always), else 32; the widths in 8 bits where all
    // fit (the words of running text at the usual sizes), else 16 or 32.
    std::unique_ptr<unsigned char[]> words;
    uint32_t pass = 0;  // the layout pass that last found them valid
    int32_t textLength = 0;
    int32_t wordEntries = 0;  // words and the entry after them; 0 for no text
    uint8_t baseline = 0;     // a TTextBaseLine
    bool mergeField = false;
    uint8_t startBytes = 2, widthBytes = 1;
    const plat::TFont* measureFont() const { return measured ? measured->font : nullptr; }
    int32_t height() const { return measured ? measured->height : 0; }
    int32_t descent() const { return measured ? measured->descent : 0; }
    // A quarter of the height above a superscript, below a subscript.
    int32_t raise() const {
      return baseline == static_cast<uint8_t>(TTextBaseLine::tbSuperScript) ? QuarterOf(height()) : 0;
    }
    int32_t drop() const {
      return baseline == static_cast<uint8_t>(TTextBaseLine::tbSubscript) ? QuarterOf(height()) : 0;
    }
    static int32_t QuarterOf(int32_t height);
    int32_t WordCount() const { return wordEntries == 0 ? 0 : wordEntries - 1; }
    int32_t WordStart(int32_t k) const { return ReadWord(words.get(), static_cast<size_t>(k), startBytes); }
    int32_t WordWidth(int32_t k) const {
      const size_t widths = static_cast<size_t>(wordEntries) * startBytes;
      return ReadWord(words.get() + widths, static_cast<size_t>(k), widthBytes);
    }
    int32_t WordLength(int32_t k) const { return WordStart(k + 1) - WordStart(k); }
    // The k-th value of 1, 2 or 4 bytes.
    static int32_t ReadWord(const unsigned char* values, size_t k, uint8_t bytes) {
      if (bytes == 1) return values[k];
      if (bytes == 2) {
        uint16_t v;
        std::memcpy(&v, values + k * sizeof v, sizeof v);
        return v;
      }
      int32_t v;
      std::memcpy(&v, values + k * sizeof v, sizeof v);
      return v;
    }
  };
  const TElementMetrics& MetricsOf(const TREElement* element);
  // The metrics of elements that are all gone are dropped at once, not
  // held beside those of the elements that take their place.
  void AllElementsGone() override { metrics_.clear(); }
  // And those of an element that goes: an Undo puts copies in place of the
  // elements it replaces, whose metrics no pass would ask for again.
  void ElementGone(const TREElement* e) override { metrics_.erase(e->Serial()); }
  // A layout pass, for as long as it lives: the elements cannot change
  // during it, so each one's metrics are validated against its text once a
  // pass, not at every line. It drops the metrics of elements that are gone,
  // now and then. Passes started inside a pass are part of it.
  class LayoutPass {
   public:
    explicit LayoutPass(TDvxRichEditor& editor);
    ~LayoutPass();
    LayoutPass(const LayoutPass&) = delete;
    LayoutPass& operator=(const LayoutPass&) = delete;

   private:
    TDvxRichEditor& editor_;
    bool outermost_;
  };
  void SetCanvasFont(const TREElement* element);
  int32_t SampleHeight();  // of the measuring font, through the one-font cache
  TREElement* NearestTextElement(int32_t index) const;
  int32_t IndentOf(const TREElement* e) const;
  // The element whose indent a line starting at index takes: a list's end
  // has none of its own, the paragraph after it decides.
  TREElement* LineIndentElement(int32_t index) const;
  void SyncClientArea();
  void MarkPaintSelection();
  void DrawTextElement(plat::TCanvas& canvas, TTextElement* e, int32_t charOffset, UStringView text,
                       const TLineResult& line, int32_t rightLimit, int32_t lineTop, int32_t& x);
  void DrawBullet(plat::TCanvas& canvas, TBulletElement* e, const TLineResult& line, int32_t lineTop, int32_t x);
  void DrawGraphic(plat::TCanvas& canvas, TCustomGraphicElement* e, int32_t lineTop, int32_t x);
  plat::TRectF TextRect(const TREElement* e, int32_t x, const TLineResult& line, int32_t rightLimit,
                        int32_t lineTop);
  const TREElement* CaretFontSource() const;
  UString WordAtXY(int32_t x, int32_t y, bool select);

  std::unordered_map<uint64_t, TElementMetrics> metrics_;  // by element serial
  // The one copy of a measured font that metrics point to: fonts are few,
  // elements many. Kept as long as the control.
  const plat::TFont* PooledFont(const plat::TFont& font);
  std::unordered_multimap<size_t, std::unique_ptr<const plat::TFont>> fontPool_;  // by hash
  const plat::TFont* lastPooled_ = nullptr;
  // The one record of a measured font with these heights.
  const TFontMetrics* PooledMetrics(const plat::TFont& font, int32_t height, int32_t descent);
  std::unordered_multimap<size_t, std::unique_ptr<const TFontMetrics>> metricsPool_;  // by hash of the font
  const TFontMetrics* lastMetrics_ = nullptr;
  uint32_t layoutPass_ = 1;
  bool inLayoutPass_ = false;
  TElementMetrics defaultMetrics_;
  EditorScroller scroller_;
  plat::TFont measureFont_;
  plat::TFont cacheFont_{u"", 1, {}};
  int32_t cacheHeight_ = 0;
  double dpiRatio_ = 1.0;
  std::unique_ptr<plat::TBitmap> buffer_;
  std::unique_ptr<plat::TCanvas> bufferCanvas_;
  // The selection in document order while painting.
  TREElement* paintFrom_ = nullptr;
  TREElement* paintTo_ = nullptr;
  int32_t paintFromChar_ = 0, paintToChar_ = 0;
  bool selectionShown_ = false;
  uint32_t selectionMark_ = 0;
  // Whether the last MarkPaintSelection marked the element as selected.
  bool MarkedSelected(const TREElement* e) const { return e->Selected && e->SelectionMark() == selectionMark_; }
  // Where the selection starts and ends in a marked element; -1 where it
  // runs on past the element's start or end.
  int32_t SelFromOf(const TREElement* e) const { return e == paintFrom_ ? paintFromChar_ : -1; }
  int32_t SelToOf(const TREElement* e) const { return e == paintTo_ ? paintToChar_ : -1; }
  bool caretPlaced_ = false;
  int32_t paintElementIndex_ = 0;
  // input state
  void DoSelectionChanged() override;
  // An edit lays out and then reports the change: the line list of that
  // layout stays current.
  void DoChange() override;
  void SetCaretTimer(bool on);
  void BuildContextMenu();
  TEditorMenuItem* MenuItem(int32_t tag);
  void FollowLink(TREElement* e);
  void KeepCaretOnScreenAfter(bool right);
  void RestoreComposedWord();
  std::vector<IDvxRichEditorToolBar*> toolBars_;
  // Around one user command (a key, a menu item, composed text): when the
  // command changed the document, the tool bars follow once at its end
  // (Undo made possible, a style switched on with no selection to move).
  class TToolBarRefresh {
   public:
    explicit TToolBarRefresh(TDvxRichEditor& editor) : editor_(editor), modification_(editor.modificationCount_) {}
    ~TToolBarRefresh();
    TToolBarRefresh(const TToolBarRefresh&) = delete;
    TToolBarRefresh& operator=(const TToolBarRefresh&) = delete;

   private:
    TDvxRichEditor& editor_;
    int32_t modification_;
  };
  std::vector<TEditorMenuItem> menu_;
  bool mouseDown_ = false;
  bool mouseFollow_ = false;
  bool doImageResize_ = false;
  TImageResizeCorner resizeCorner_ = TImageResizeCorner::irBottomRight;
  plat::TPointF downPos_;
  bool caretTimer_ = false;
  TEditorCursor origCursor_ = TEditorCursor::crIBeam;
  bool hasOrigCursor_ = false;
  bool imeActive_ = false;
  TREElement* imeElement_ = nullptr;
  int32_t imeStartIndex_ = 0;
  int32_t imeLength_ = 0;
  bool imeSnapshotTaken_ = false;
};

}  // namespace richedit
