/*
 * Binds line edits, memos, combo boxes and labels to named fields of a client dataset's current
 * record. It also builds a button row that moves over the records and changes them. Refresh copies
 * field texts into the controls. Signals, or a focus-out filter for memos, call WriteBack, which
 * copies a changed text into the field. The refreshing_ flag stops the writes that Refresh's own
 * control changes would trigger. The navigator writes all bindings before it acts and refreshes
 * them after, and each handler runs inside the application's exception guard.
 */
#include "platform/ui/DataControls.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include "platform/data/ClientDataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/QtText.h"

namespace plat {

namespace {

// Unlike RunGuarded, this runs the handler only when an application object exists.
void Guarded(const std::function<void()>& handler) {
  if (auto* application = TApplication::Instance()) application->Guarded(handler);
}

// A record being edited counts as current even at Eof. Otherwise the cursor must stand on a
// record.
bool HasCurrentRecord(const TClientDataSet& ds) { return ds.Active() && (ds.Editing() || !ds.Eof()); }

}  // namespace

// ---- field bindings ----

TFieldBindings::TFieldBindings(TClientDataSet& dataSet, QObject* parent) : QObject(parent), dataSet_(dataSet) {}

void TFieldBindings::Add(QWidget* control, TKind kind, UStringView field) {
  bindings_.push_back({control, kind, UString(field)});
}

void TFieldBindings::BindEdit(QLineEdit* edit, UStringView field) {
  Add(edit, TKind::Edit, field);
  connect(edit, &QLineEdit::editingFinished, this, [this, edit] { Guarded([this, edit] { WriteBack(edit); }); });
}

void TFieldBindings::BindMemo(QPlainTextEdit* memo, UStringView field) {
  Add(memo, TKind::Memo, field);
  // A plain-text edit has no signal for finishing an edit, so leaving it is caught by the
  // focus-out event filter.
  memo->installEventFilter(this);
}

void TFieldBindings::BindCombo(QComboBox* combo, UStringView field) {
  Add(combo, TKind::Combo, field);
  connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] {
    // Refresh's setCurrentIndex also emits this signal, and writing then would store the text
    // being shown back into the field.
    if (!refreshing_) Guarded([this, combo] { WriteBack(combo); });
  });
}

void TFieldBindings::BindLabel(QLabel* label, UStringView field) { Add(label, TKind::Label, field); }

bool TFieldBindings::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (auto* widget = qobject_cast<QWidget*>(watched)) Guarded([this, widget] { WriteBack(widget); });
  }
  // The event is only watched and never consumed, so the memo still gets its focus-out.
  return QObject::eventFilter(watched, event);
}

const TFieldBindings::TBinding* TFieldBindings::Find(QWidget* control) const {
  for (const TBinding& b : bindings_)
    if (b.control == control) return &b;
  return nullptr;
}

UString TFieldBindings::ControlText(const TBinding& b) const {
  switch (b.kind) {
    case TKind::Edit: return FromQString(static_cast<QLineEdit*>(b.control)->text());
    case TKind::Memo: return FromQString(static_cast<QPlainTextEdit*>(b.control)->toPlainText());
    case TKind::Combo: return FromQString(static_cast<QComboBox*>(b.control)->currentText());
    case TKind::Label: break;
  }
  return UString();
}

void TFieldBindings::Refresh() {
  refreshing_ = true;
  const bool has = HasCurrentRecord(dataSet_);
  for (const TBinding& b : bindings_) {
    const QString text = has ? ToQString(dataSet_.AsString(dataSet_.FieldIndex(b.field))) : QString();
    switch (b.kind) {
      case TKind::Edit: static_cast<QLineEdit*>(b.control)->setText(text); break;
      case TKind::Memo: static_cast<QPlainTextEdit*>(b.control)->setPlainText(text); break;
      case TKind::Combo: {
        auto* combo = static_cast<QComboBox*>(b.control);
        // findText gives -1 when the field's text is not an item, and index -1 clears the
        // selection. For example, a field "Red" with "Red" as item 2 selects item 2.
        combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
        break;
      }
      case TKind::Label: static_cast<QLabel*>(b.control)->setText(text); break;
    }
  }
  refreshing_ = false;
}

void TFieldBindings::WriteBack(QWidget* control) {
  const TBinding* b = Find(control);
  // Labels are display only. Without a current record there is nowhere to write.
  if (!b || b->kind == TKind::Label || refreshing_ || !HasCurrentRecord(dataSet_)) return;
  const int32_t field = dataSet_.FieldIndex(b->field);
  // Thrown out of a signal handler, this reaches the application's guard and is shown as a
  // message.
  if (field < 0) throw EDatabaseError(u"Field '" + b->field + u"' not found");
  const UString text = ControlText(*b);
  // Comparing first keeps an unchanged control from putting the record into edit state.
  if (text == dataSet_.AsString(field)) return;
  // A combo box with nothing selected leaves its field alone.
  if (b->kind == TKind::Combo && static_cast<QComboBox*>(control)->currentIndex() < 0) return;
  dataSet_.Edit();
  // An empty text is stored as a null value, not as an empty string.
  dataSet_.SetValue(field, text.empty() ? TFieldValue{} : TFieldValue{text});
}

void TFieldBindings::WriteAll() {
  for (const TBinding& b : bindings_) WriteBack(b.control);
}

void DetachControls(QWidget& window, TFieldBindings*& bindings) {
  // Signals are blocked before the bindings are deleted, and the caller's pointer is cleared so
  // that it cannot be used afterwards.
  for (QWidget* child : window.findChildren<QWidget*>()) child->blockSignals(true);
  delete bindings;
  bindings = nullptr;
}

// ---- navigator ----

TRecordNavigator::TRecordNavigator(TClientDataSet& dataSet, TFieldBindings* bindings, QWidget* parent)
    : QWidget(parent), dataSet_(dataSet), bindings_(bindings) {
  // The entries follow the order of TNavigateButton, so index i labels the button for that value.
  static const char* const kGlyphs[] = {"|<", "<", ">", ">|", "-", "Edit", "Post", "Cancel", "Refresh"};
  static const char* const kHints[] = {"First record", "Prior record", "Next record", "Last record", "Delete record",
                                       "Edit record",  "Post edit",    "Cancel edit", "Refresh data"};
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  for (size_t i = 0; i < buttons_.size(); ++i) {
    auto* button = new QToolButton(this);
    button->setText(kGlyphs[i]);
    button->setToolTip(kHints[i]);
    layout->addWidget(button);
    buttons_[i] = button;
    const auto which = static_cast<TNavigateButton>(i);
    // Each button carries its own enum value, so one Click serves all nine.
    connect(button, &QToolButton::clicked, this, [this, which] { Guarded([this, which] { Click(which); }); });
  }
}

void TRecordNavigator::Click(TNavigateButton button) {
  if (!dataSet_.Active()) return;
  // Pending texts are written into the current record before the cursor moves. Cancel discards
  // them and Refresh only shows the record again, so neither writes.
  if (bindings_ && button != TNavigateButton::nbCancel && button != TNavigateButton::nbRefresh) bindings_->WriteAll();
  switch (button) {
    case TNavigateButton::nbFirst: dataSet_.First(); break;
    case TNavigateButton::nbPrior: dataSet_.Prior(); break;
    // Moving past the last record lands back on it, so a current record remains.
    case TNavigateButton::nbNext: dataSet_.Next(); if (dataSet_.Eof()) dataSet_.Last(); break;
    case TNavigateButton::nbLast: dataSet_.Last(); break;
    case TNavigateButton::nbDelete:
      if (!HasCurrentRecord(dataSet_)) break;
      // The answer comes from the dialog service, so a scripted service can answer it in tests.
      if (TApplication::Instance()->Dialogs().AskYesNo(u"Delete record?", TMsgDlgType::mtConfirmation)) {
        dataSet_.Delete();
        if (dataSet_.Eof()) dataSet_.Last();
      }
      break;
    case TNavigateButton::nbEdit:
      // At Eof there is no record to edit.
      if (!dataSet_.Eof()) dataSet_.Edit();
      break;
    case TNavigateButton::nbPost: dataSet_.Post(); break;
    case TNavigateButton::nbCancel: dataSet_.Cancel(); if (dataSet_.Eof()) dataSet_.Last(); break;
    case TNavigateButton::nbRefresh: break;
  }
  // The controls show the record the action left current, including after Cancel and Refresh.
  if (bindings_) bindings_->Refresh();
  if (OnChange) OnChange();
}

}  // namespace plat
