/*
 * Wraps Cut, Copy and Paste as QActions whose trigger runs the subclass's ExecuteTarget on the
 * editor Target picks, and whose enabled state Update takes from UpdateTarget, disabled when there
 * is no target. Target uses the set control, else the focused widget if it is a TRichEditorWidget,
 * and gives its editor only while that widget has focus or the editor has caret focus. Update
 * reruns whenever the clipboard's data changes, so Paste follows the clipboard.
 */
#include "richedit/EditorActions.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>

#include "richedit/DvxRichEditor.h"
#include "richedit/RichEditorWidget.h"

namespace richedit {

namespace {

const char* const kIcons[] = {":/richedit/DvxRECUT.png", ":/richedit/DvxRECOPY.png", ":/richedit/DvxREPASTE.png"};

// Either a text range or a selected object counts, so Cut and Copy enable for both.
bool SomethingSelected(TDvxRichEditor& e) { return e.HasSelection() || e.Selected != nullptr; }

}  // namespace

TDvxRichEditorAction::TDvxRichEditorAction(const QString& caption, int imageIndex, QObject* parent)
    : QAction(caption, parent), imageIndex_(imageIndex) {
  // Indexes 0, 1 and 2 pick the cut, copy and paste icons; any other index leaves the action
  // without an icon.
  if (imageIndex >= 0 && imageIndex < 3) setIcon(QIcon(kIcons[imageIndex]));
  connect(this, &QAction::triggered, this, [this] {
    if (TDvxRichEditor* editor = Target()) {
      try {
        ExecuteTarget(*editor);
      } catch (const std::exception&) {
        // A damaged clipboard leaves the document as it was.
      }
    }
  });
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(app->clipboard(), &QClipboard::dataChanged, this, [this] { Update(); });
}

TDvxRichEditor* TDvxRichEditorAction::Target() const {
  TRichEditorWidget* w = control_;
  if (!w) w = dynamic_cast<TRichEditorWidget*>(QApplication::focusWidget());
  if (!w) return nullptr;
  TDvxRichEditor& e = w->Editor();
  return (w->hasFocus() || e.HasCaretFocus()) ? &e : nullptr;
}

void TDvxRichEditorAction::Update() {
  TDvxRichEditor* editor = Target();
  setEnabled(editor && UpdateTarget(*editor));
}

TDvxRichEditorCut::TDvxRichEditorCut(QObject* parent) : TDvxRichEditorAction(QStringLiteral("Cut"), 0, parent) {}
bool TDvxRichEditorCut::UpdateTarget(TDvxRichEditor& e) { return SomethingSelected(e) && !e.ReadOnly(); }
void TDvxRichEditorCut::ExecuteTarget(TDvxRichEditor& e) { e.CutToClipboard(); }

TDvxRichEditorCopy::TDvxRichEditorCopy(QObject* parent) : TDvxRichEditorAction(QStringLiteral("Copy"), 1, parent) {}
bool TDvxRichEditorCopy::UpdateTarget(TDvxRichEditor& e) { return SomethingSelected(e); }
void TDvxRichEditorCopy::ExecuteTarget(TDvxRichEditor& e) { e.CopySelectionToClipboard(e.SelectedText()); }

TDvxRichEditorPaste::TDvxRichEditorPaste(QObject* parent)
    : TDvxRichEditorAction(QStringLiteral("Paste"), 2, parent) {}
bool TDvxRichEditorPaste::UpdateTarget(TDvxRichEditor& e) { return e.ClipboardHasContent() && !e.ReadOnly(); }
void TDvxRichEditorPaste::ExecuteTarget(TDvxRichEditor& e) { e.PasteFromClipboard(); }

}  // namespace richedit
