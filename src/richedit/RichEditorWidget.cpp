/*
 * Hosts the editor in a Qt scroll area. Qt key, mouse, gesture, wheel, focus and input-method
 * events become editor calls, and painting goes through a canvas over the viewport. The editor's
 * own scroll bars have zero thickness and are mirrored onto Qt's; syncing_ keeps the two
 * directions from feeding each other. One timer blinks the caret when the editor asks for it. The
 * other runs after paints to build pending undo steps in slices. Exceptions from keys, menu
 * commands and input methods are caught so that they do not leave the event handlers.
 */
#include "richedit/RichEditorWidget.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QFocusEvent>
#include <QGestureEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTapAndHoldGesture>
#include <QTapGesture>
#include <QTimer>
#include <QWheelEvent>

#include "platform/graphics/Canvas.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/EditorActions.h"

// The icon resource lives in a static library; it is registered by hand.
static void InitEditorIcons() { Q_INIT_RESOURCE(icons); }

namespace richedit {

namespace {

constexpr int kBlinkMs = 500;

QString ToQ(UStringView s) {
  // Reinterprets the UTF-16 code units in place, with no conversion, so surrogate pairs pass
  // through as they are.
  return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

UString FromQ(const QString& s) {
  return UString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

Qt::CursorShape ShapeOf(TEditorCursor c) {
  switch (c) {
    case TEditorCursor::crIBeam: return Qt::IBeamCursor;
    case TEditorCursor::crHandPoint: return Qt::PointingHandCursor;
    case TEditorCursor::crSizeNWSE: return Qt::SizeFDiagCursor;
    case TEditorCursor::crSizeNESW: return Qt::SizeBDiagCursor;
    case TEditorCursor::crDefault: break;
  }
  return Qt::ArrowCursor;
}

TShiftState MouseShift(const QMouseEvent* e, bool isDouble) {
  TShiftState s = ShiftStateFromQt(e->modifiers());
  // Left is also set while the button is held during a move, so drags reach the editor as
  // left-button moves.
  s.Left = e->button() == Qt::LeftButton || (e->buttons() & Qt::LeftButton);
  s.Double = isDouble;
  return s;
}

}  // namespace

uint16_t VirtualKeyFromQt(int qtKey) {
  struct Entry {
    int qt;
    uint16_t vk;
  };
  static constexpr Entry kTable[] = {
      {Qt::Key_Backspace, vk::Back}, {Qt::Key_Tab, vk::Tab},          {Qt::Key_Return, vk::Return},
      {Qt::Key_Enter, vk::Return},   {Qt::Key_Space, vk::Space},      {Qt::Key_PageUp, vk::Prior},
      {Qt::Key_PageDown, vk::Next},  {Qt::Key_End, vk::End},          {Qt::Key_Home, vk::Home},
      {Qt::Key_Left, vk::Left},      {Qt::Key_Up, vk::Up},            {Qt::Key_Right, vk::Right},
      {Qt::Key_Down, vk::Down},      {Qt::Key_Insert, vk::Insert},    {Qt::Key_Delete, vk::Delete},
  };
  // Keys not in the table map A–Z by offset (Key_C gives 'C'). Everything else gives 0, which
  // keyPressEvent treats as no key.
  for (const Entry& e : kTable)
    if (e.qt == qtKey) return e.vk;
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<uint16_t>('A' + (qtKey - Qt::Key_A));
  return 0;
}

TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers) {
  TShiftState s;
  s.Shift = modifiers.testFlag(Qt::ShiftModifier);
  s.Ctrl = modifiers.testFlag(Qt::ControlModifier);
  s.Alt = modifiers.testFlag(Qt::AltModifier);
  return s;
}

TRichEditorWidget::TRichEditorWidget(QWidget* parent, plat::ITextMeasurer* measurer)
    : QAbstractScrollArea(parent),
      measurer_(measurer),
      editor_(std::make_unique<TDvxRichEditor>(measurer)),
      caretTimer_(new QTimer(this)),
      baseStepTimer_(new QTimer(this)) {
  InitEditorIcons();
  cut_ = new TDvxRichEditorCut(this);
  copy_ = new TDvxRichEditorCopy(this);
  paste_ = new TDvxRichEditorPaste(this);
  // The actions have this widget as their parent and are each bound to this control.
  for (TDvxRichEditorAction* a : std::initializer_list<TDvxRichEditorAction*>{cut_, copy_, paste_})
    a->SetControl(this);
  // Qt draws the scroll bars; the control's own take no room.
  editor_->Scroller().VerticalScrollBar()->Thickness = 0;
  editor_->Scroller().HorizontalScrollBar()->Thickness = 0;
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->grabGesture(Qt::TapAndHoldGesture);
  viewport()->grabGesture(Qt::TapGesture);
  resize(400, 300);

  caretTimer_->setInterval(kBlinkMs);
  connect(caretTimer_, &QTimer::timeout, this, [this] { editor_->CaretTimerTick(); });
  // The editor starts and stops the blink timer through this callback; each tick calls
  // CaretTimerTick.
  editor_->OnCaretTimer = [this](bool on) { on ? caretTimer_->start() : caretTimer_->stop(); };
  // The first edit after a load that kept no undo step would copy the whole
  // document for its step; the copy is taken before, when nothing waits, a
  // slice at a time so that no frame and no key waits for all of it.
  baseStepTimer_->setSingleShot(true);
  baseStepTimer_->setInterval(0);
  // So is the step the next edit would take after a command or a key that
  // changed much (a list numbered again), once a caret key, an Undo or a
  // command armed it: whole.
  connect(baseStepTimer_, &QTimer::timeout, this, [this] {
    // A wanted base step comes before a prepared step; the prepared step is built only when no
    // base step is wanted.
    if (WantsBaseStep()) {
      // While KeepBaseStepFor returns false, the single-shot timer is started again, so the work
      // goes on in later turns of the event loop.
      if (!editor_->KeepBaseStepFor(TDvxRichEditor::BaseStepSliceMs)) baseStepTimer_->start();
    } else if (WantsPreparedStep()) {
      editor_->PrepareUndoStep();
    }
  });
  // Each repaint request first copies the editor's scroll state to Qt's bars and then schedules a
  // viewport paint.
  editor_->OnRepaint = [this] {
    SyncScrollBars();
    viewport()->update();
  };
  editor_->SetSize(static_cast<float>(viewport()->width()), static_cast<float>(viewport()->height()));
}

TRichEditorWidget::~TRichEditorWidget() {
  // The callbacks capture this. They are cleared so that the editor, which is destroyed after this
  // body, cannot call into the widget.
  editor_->OnRepaint = nullptr;
  editor_->OnCaretTimer = nullptr;
}

void TRichEditorWidget::SyncScrollBars() {
  // The guard keeps setValue below from running scrollContentsBy, which would write the values
  // back into the editor in the middle of the sync.
  if (syncing_) return;
  syncing_ = true;
  auto sync = [](QScrollBar* q, const TScrollBar* bar) {
    const int page = static_cast<int>(bar->ViewportSize);
    // The Qt range is the scrollable distance, clamped at 0, and a hidden bar gets 0. Example: Max
    // 1000 and a viewport of 300 give 0..700 with a page step of 300.
    q->setRange(0, bar->Visible ? std::max(0, static_cast<int>(bar->Max - bar->ViewportSize)) : 0);
    q->setPageStep(std::max(1, page));
    q->setSingleStep(static_cast<int>(bar->SmallChange));
    q->setValue(static_cast<int>(bar->Value()));
  };
  sync(verticalScrollBar(), editor_->Scroller().VerticalScrollBar());
  sync(horizontalScrollBar(), editor_->Scroller().HorizontalScrollBar());
  syncing_ = false;
}

void TRichEditorWidget::scrollContentsBy(int, int) {
  // Scrolling caused by SyncScrollBars is ignored; only scrolling from Qt's bars moves the editor.
  if (syncing_) return;
  syncing_ = true;
  editor_->SetScrollLeft(horizontalScrollBar()->value());
  editor_->SetScrollTop(verticalScrollBar()->value());
  syncing_ = false;
  viewport()->update();
}

bool TRichEditorWidget::WantsBaseStep() const { return !editor_->ReadOnly() && editor_->LacksBaseStep(); }
bool TRichEditorWidget::WantsPreparedStep() const { return !editor_->ReadOnly() && editor_->WantsPreparedStep(); }

void TRichEditorWidget::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  plat::TCanvas canvas(painter, measurer_);
  editor_->Paint(canvas);
  // Each paint re-arms the zero-interval timer while undo work is pending, so that work runs after
  // the frame is drawn.
  if (WantsBaseStep() || WantsPreparedStep()) baseStepTimer_->start();
}

void TRichEditorWidget::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  editor_->SetSize(static_cast<float>(viewport()->width()), static_cast<float>(viewport()->height()));
  editor_->Refresh();
}

bool TRichEditorWidget::event(QEvent* e) {
  // A plain Tab is offered to the editor here, before the base class handles it. If DialogKey does
  // not take it, it goes on to Qt's default handling.
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab &&
      static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
    if (editor_->DialogKey(vk::Tab)) {
      e->accept();
      return true;
    }
  }
  if (e->type() == QEvent::Gesture && GestureEvent(e)) return true;
  return QAbstractScrollArea::event(e);
}

bool TRichEditorWidget::GestureEvent(QEvent* e) {
  auto* ge = static_cast<QGestureEvent*>(e);
  if (auto* hold = static_cast<QTapAndHoldGesture*>(ge->gesture(Qt::TapAndHoldGesture));
      hold && hold->state() == Qt::GestureFinished) {
    setFocus();
    // The gesture position is global and is mapped into viewport coordinates for the editor.
    const QPointF p = viewport()->mapFromGlobal(hold->position());
    editor_->LongTap(static_cast<float>(p.x()), static_cast<float>(p.y()));
    ge->accept(hold);
    return true;
  }
  if (auto* tap = static_cast<QTapGesture*>(ge->gesture(Qt::TapGesture)); tap && tap->state() == Qt::GestureFinished) {
    // Two taps within the double-click time are a double tap.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A lastTapMs_ of -1 means no first tap is waiting. After a double tap it is reset, so a third
    // tap starts a new pair. Example: taps at 0 and 300 ms with a 400 ms interval make a double
    // tap.
    if (lastTapMs_ >= 0 && now - lastTapMs_ <= QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
      editor_->DoubleTap();
      lastTapMs_ = -1;
    } else {
      lastTapMs_ = now;
    }
    ge->accept(tap);
    return true;
  }
  return false;
}

void TRichEditorWidget::keyPressEvent(QKeyEvent* e) {
  const uint16_t key = VirtualKeyFromQt(e->key());
  const QString text = e->text();
  char16_t ch = 0;
  // With Ctrl held the text is a control character on every platform;
  // only the key counts.
  if (text.size() == 1 && text.at(0).isPrint() && !e->modifiers().testFlag(Qt::ControlModifier))
    ch = text.at(0).unicode();
  // Keys with no mapped code and no printable text go to the base class unaccepted.
  if (key == 0 && ch == 0) {
    QAbstractScrollArea::keyPressEvent(e);
    return;
  }
  try {
    editor_->KeyDown(key, ch, ShiftStateFromQt(e->modifiers()));
  } catch (const std::exception&) {
    // The edit stops; the document stays as the failed step left it.
  }
  e->accept();
}

void TRichEditorWidget::keyReleaseEvent(QKeyEvent* e) {
  editor_->KeyUp();
  QAbstractScrollArea::keyReleaseEvent(e);
}

void TRichEditorWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    editor_->MouseDown(MouseShift(e, false), static_cast<float>(e->position().x()),
                       static_cast<float>(e->position().y()));
    // The cursor shape is read back from the editor after each press and move.
    ApplyCursor();
  }
  e->accept();
}

void TRichEditorWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  // A double click reaches the editor as another MouseDown with Double set.
  if (e->button() == Qt::LeftButton)
    editor_->MouseDown(MouseShift(e, true), static_cast<float>(e->position().x()),
                       static_cast<float>(e->position().y()));
  e->accept();
}

void TRichEditorWidget::mouseMoveEvent(QMouseEvent* e) {
  editor_->MouseMove(MouseShift(e, false), static_cast<float>(e->position().x()),
                     static_cast<float>(e->position().y()));
  ApplyCursor();
  e->accept();
}

void TRichEditorWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton)
    editor_->MouseUp(static_cast<float>(e->position().x()), static_cast<float>(e->position().y()));
  e->accept();
}

void TRichEditorWidget::wheelEvent(QWheelEvent* e) {
  // Only vertical wheel movement is passed on, as the raw angle delta.
  if (e->angleDelta().y() != 0) editor_->MouseWheel(e->angleDelta().y());
  e->accept();
}

void TRichEditorWidget::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  editor_->FocusIn();
}

void TRichEditorWidget::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  editor_->FocusOut();
}

void TRichEditorWidget::ApplyCursor() { viewport()->setCursor(ShapeOf(editor_->Cursor)); }

std::unique_ptr<QMenu> TRichEditorWidget::CreateContextMenu() {
  // The editor prepares its popup before its item list is read.
  editor_->ContextMenuPopup();
  auto menu = std::make_unique<QMenu>(this);
  QMenu* align = nullptr;
  // An item with Parent >= 0 goes into the submenu made most recently. If none has been made yet,
  // the item is dropped. The item tagged 6 creates that submenu.
  for (const TEditorMenuItem& item : editor_->ContextMenuItems()) {
    if (!item.Visible) continue;
    QMenu* target = item.Parent >= 0 ? align : menu.get();
    if (!target) continue;
    if (item.Caption == u"-") {
      target->addSeparator();
      continue;
    }
    if (item.Tag == 6) {
      align = target->addMenu(ToQ(item.Caption));
      continue;
    }
    QAction* action = target->addAction(ToQ(item.Caption));
    // Icons load from the registered resource as :/richedit/<name>.png.
    if (!item.Icon.empty()) action->setIcon(QIcon(QStringLiteral(":/richedit/") + ToQ(item.Icon) + ".png"));
    action->setEnabled(item.Enabled);
    const int32_t tag = item.Tag;
    // The tag is captured by value, and the click hands it to the editor.
    connect(action, &QAction::triggered, this, [this, tag] {
      try {
        editor_->ContextMenuClick(tag);
      } catch (const std::exception&) {
      }
    });
  }
  return menu;
}

void TRichEditorWidget::contextMenuEvent(QContextMenuEvent* e) {
  std::unique_ptr<QMenu> menu = CreateContextMenu();
  // exec returns when the menu closes; the unique_ptr then deletes the menu.
  menu->exec(e->globalPos());
}

void TRichEditorWidget::inputMethodEvent(QInputMethodEvent* e) {
  try {
    const UString commit = FromQ(e->commitString());
    const UString preedit = FromQ(e->preeditString());
    // Text is committed when there is any, or, while composing, when the preedit has become empty,
    // which ends the composition. A new preedit then updates it.
    if (!commit.empty() || (editor_->ImeComposing() && preedit.empty())) editor_->ImeCommit(commit);
    if (!preedit.empty()) editor_->ImeUpdate(preedit);
  } catch (const std::exception&) {
  }
  e->accept();
}

QVariant TRichEditorWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return !editor_->ReadOnly();
    case Qt::ImCursorRectangle: {
      const plat::TRect r = editor_->ImeCaretRect();
      const QPoint offset = viewport()->pos();
      // The editor's caret rectangle is moved by the viewport's offset into widget coordinates.
      return QRect(r.Left + offset.x(), r.Top + offset.y(), r.Width(), r.Height());
    }
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace richedit
