#pragma once
// Controls bound to the fields of a client dataset's current record, and a
// record navigator. A bound box writes its text into its field when it is
// left, a combo box as soon as its selection changes; writing puts the
// record in edit state first. An empty text is a null value. Refresh()
// shows the current record again after the cursor moved.

#include <QObject>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

#include "platform/rtl/UString.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace plat {

class TClientDataSet;

class TFieldBindings : public QObject {
 public:
  explicit TFieldBindings(TClientDataSet& dataSet, QObject* parent = nullptr);

  void BindEdit(QLineEdit* edit, UStringView field);
  void BindMemo(QPlainTextEdit* memo, UStringView field);
  void BindCombo(QComboBox* combo, UStringView field);
  // Shows the field; never writes it.
  void BindLabel(QLabel* label, UStringView field);

  // Fills every control from the current record (empty without one).
  void Refresh();
  // Writes the control's text into its field when it differs (what leaving
  // the control does). Throws EDatabaseError when the text does not fit.
  void WriteBack(QWidget* control);
  // Writes every control that differs from its field.
  void WriteAll();

  TClientDataSet& DataSet() const { return dataSet_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class TKind { Edit, Memo, Combo, Label };
  struct TBinding {
    QWidget* control;
    TKind kind;
    UString field;
  };
  const TBinding* Find(QWidget* control) const;
  UString ControlText(const TBinding& b) const;
  void Add(QWidget* control, TKind kind, UStringView field);

  TClientDataSet& dataSet_;
  std::vector<TBinding> bindings_;
  bool refreshing_ = false;
};

// For a window's destructor: silences the window's controls and deletes its
// bindings, so that controls destroyed after the window's data write nothing.
void DetachControls(QWidget& window, TFieldBindings*& bindings);

enum class TNavigateButton { nbFirst, nbPrior, nbNext, nbLast, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };

// A row of buttons moving over and changing the dataset's records. With
// bindings, the controls' texts are written before a button acts (Cancel
// drops them) and the controls show the current record after it.
class TRecordNavigator : public QWidget {
 public:
  TRecordNavigator(TClientDataSet& dataSet, TFieldBindings* bindings, QWidget* parent = nullptr);

  // Runs the button's action; Delete asks first through the dialog service.
  void Click(TNavigateButton button);
  QToolButton* Button(TNavigateButton button) const { return buttons_[static_cast<size_t>(button)]; }
  // After every action.
  std::function<void()> OnChange;

 private:
  TClientDataSet& dataSet_;
  TFieldBindings* bindings_;
  std::array<QToolButton*, 9> buttons_{};
};

}  // namespace plat
