#pragma once
// The editor control on a Qt scroll area: Qt's events go to the control,
// the control paints through a canvas on the viewport, and its scroll bars
// drive Qt's.
#include <cstdint>
#include <memory>

#include <QAbstractScrollArea>

class QMenu;
class QTimer;

namespace plat {
class ITextMeasurer;
}

namespace richedit {

class TDvxRichEditor;
class TDvxRichEditorCut;
class TDvxRichEditorCopy;
class TDvxRichEditorPaste;
struct TShiftState;

// The Windows virtual-key code of a Qt key; 0 for keys the editor ignores.
uint16_t VirtualKeyFromQt(int qtKey);
// Shift, Ctrl (Command) and Alt of Qt's modifiers.
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers);

class TRichEditorWidget : public QAbstractScrollArea {
 public:
  // Without a measurer, text is measured on the installed fonts.
  explicit TRichEditorWidget(QWidget* parent = nullptr, plat::ITextMeasurer* measurer = nullptr);
  ~TRichEditorWidget() override;

  TDvxRichEditor& Editor() { return *editor_; }
  // The context menu as it would pop up now; the caller owns it.
  std::unique_ptr<QMenu> CreateContextMenu();
  QTimer& CaretTimer() { return *caretTimer_; }
  // The control's own Cut, Copy and Paste actions, bound to it.
  TDvxRichEditorCut& CutAction() { return *cut_; }
  TDvxRichEditorCopy& CopyAction() { return *copy_; }
  TDvxRichEditorPaste& PasteAction() { return *paste_; }

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;

 private:
  void SyncScrollBars();
  void ApplyCursor();
  bool GestureEvent(QEvent* e);
  // Whether the idle window should keep a copy for the first undo step
  // (never in a window that cannot be edited).
  bool WantsBaseStep() const;
  // Whether it should prepare the next undo step (the same).
  bool WantsPreparedStep() const;

  plat::ITextMeasurer* measurer_;
  std::unique_ptr<TDvxRichEditor> editor_;
  QTimer* caretTimer_;
  // Keeps a copy of the document for the first undo step once the window
  // is idle (see TDvxRichEditorBase::LacksBaseStep), or prepares the next
  // step (WantsPreparedStep).
  QTimer* baseStepTimer_;
  TDvxRichEditorCut* cut_;
  TDvxRichEditorCopy* copy_;
  TDvxRichEditorPaste* paste_;
  bool syncing_ = false;
  qint64 lastTapMs_ = -1;
};

}  // namespace richedit
