#pragma once
// Cut, Copy and Paste as Qt actions for menus and tool buttons. An action
// works on its Control, or without one on the editor widget that has the
// focus; Update enables it as the editor's state allows.
#include <QAction>
#include <QPointer>

namespace richedit {

class TDvxRichEditor;
class TRichEditorWidget;

class TDvxRichEditorAction : public QAction {
 public:
  TDvxRichEditorAction(const QString& caption, int imageIndex, QObject* parent = nullptr);

  // The widget acted on; null follows the focus. Cleared when the widget is
  // destroyed.
  TRichEditorWidget* Control() const { return control_; }
  void SetControl(TRichEditorWidget* control) { control_ = control; }
  int ImageIndex() const { return imageIndex_; }

  // The editor the action works on now, or null: the control (or the
  // focused editor widget) when it has the focus or always keeps it.
  TDvxRichEditor* Target() const;
  // Enables the action for its target (disabled without one).
  void Update();

 protected:
  virtual bool UpdateTarget(TDvxRichEditor& editor) = 0;  // enabled?
  virtual void ExecuteTarget(TDvxRichEditor& editor) = 0;

 private:
  QPointer<TRichEditorWidget> control_;
  int imageIndex_;
};

class TDvxRichEditorCut : public TDvxRichEditorAction {
 public:
  explicit TDvxRichEditorCut(QObject* parent = nullptr);

 protected:
  bool UpdateTarget(TDvxRichEditor& editor) override;
  void ExecuteTarget(TDvxRichEditor& editor) override;
};

class TDvxRichEditorCopy : public TDvxRichEditorAction {
 public:
  explicit TDvxRichEditorCopy(QObject* parent = nullptr);

 protected:
  bool UpdateTarget(TDvxRichEditor& editor) override;
  void ExecuteTarget(TDvxRichEditor& editor) override;
};

class TDvxRichEditorPaste : public TDvxRichEditorAction {
 public:
  explicit TDvxRichEditorPaste(QObject* parent = nullptr);

 protected:
  bool UpdateTarget(TDvxRichEditor& editor) override;
  void ExecuteTarget(TDvxRichEditor& editor) override;
};

}  // namespace richedit
