/*
 * Builds the spell-check windows from Qt widgets and passes what the user does to an engine held
 * through TSpellCheckLink, whose pointer goes null when the engine is freed. The settings dialog
 * is filled from the engine by SetSpellCheck and writes back only on OK, through Apply; the
 * language dialog does the same with one list. The correction panel keeps the current word in
 * word_. Each of its buttons runs a step that fires an event. Correcting, ignoring and adding then
 * call NextError, which ends in Refresh, where the suggestions are rebuilt.
 */
#include "richedit/SpellCheckDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/spell/SpellCheck.h"
#include "platform/ui/Application.h"
#include "platform/ui/QtText.h"

namespace richedit {

namespace {

// The box is a child of the dialog, so the dialog owns it. OK and Cancel go through accept and
// reject, so an overriding accept runs.
QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

QStringList Texts(const std::vector<plat::UString>& words) {
  QStringList out;
  for (const plat::UString& w : words) out << plat::ToQString(w);
  return out;
}

// A list with a button that takes its selected word out.
QWidget* ListWithRemove(QWidget* parent, const QString& title, QListWidget*& list) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(title, box));
  list = new QListWidget(box);
  layout->addWidget(list);
  auto* remove = new QPushButton(QStringLiteral("Remove"), box);
  // The pointer is copied because the lambda outlives this call and list is only a reference.
  // Deleting a QListWidgetItem takes it out of its list; with no current item the delete is of
  // null and does nothing.
  QListWidget* l = list;
  QObject::connect(remove, &QPushButton::clicked, box, [l] { delete l->currentItem(); });
  layout->addWidget(remove);
  return box;
}

}  // namespace

// The engine is given the address of onFree_, and that callback nulls engine_ when the engine is
// freed.
TSpellCheckLink::TSpellCheckLink() : onFree_([this] { engine_ = nullptr; }) {}

// Unregisters, so the engine no longer holds the address of this link's callback.
TSpellCheckLink::~TSpellCheckLink() { Set(nullptr); }

void TSpellCheckLink::Set(plat::TSpellCheck* engine) {
  // The same engine again returns here, so the notification is never registered twice.
  if (engine == engine_) return;
  if (engine_) engine_->RemoveFreeNotification(&onFree_);
  engine_ = engine;
  if (engine_) engine_->AddFreeNotification(&onFree_);
}

// ------------------------------------------------------------ settings

TDvxSpellCheckConfigDialog::TDvxSpellCheckConfigDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Spell check settings"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Language"), this));
  language_ = new QComboBox(this);
  row->addWidget(language_, 1);
  layout->addLayout(row);
  auto* lists = new QHBoxLayout;
  // ListWithRemove sets added_ and ignored_ through its reference parameter.
  lists->addWidget(ListWithRemove(this, QStringLiteral("Added words"), added_));
  lists->addWidget(ListWithRemove(this, QStringLiteral("Ignored words"), ignored_));
  layout->addLayout(lists);
  layout->addWidget(OkCancel(this));
}

void TDvxSpellCheckConfigDialog::SetSpellCheck(plat::TSpellCheck* engine) {
  engine_.Set(engine);
  // The widgets are cleared before the null test, so a null engine leaves the dialog empty.
  language_->clear();
  added_->clear();
  ignored_->clear();
  if (!engine) return;
  for (const plat::TSpellLanguage& l : engine->Languages()) language_->addItem(QString::fromStdString(l.Code));
  language_->setCurrentText(QString::fromStdString(engine->Language()));
  added_->addItems(Texts(engine->AddedWords()));
  ignored_->addItems(Texts(engine->IgnoredWords()));
}

void TDvxSpellCheckConfigDialog::Apply() {
  plat::TSpellCheck* engine = engine_.Get();
  if (!engine) return;
  const std::string code = language_->currentText().toStdString();
  // An empty choice, or the language already in use, leaves the engine alone.
  if (!code.empty() && code != engine->Language()) engine->SetLanguage(code);
  auto kept = [](QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  };
  const QStringList added = kept(added_), ignored = kept(ignored_);
  // The lists can only lose words here, so Apply only takes words out. If the engine has the added
  // words foo and bar and only foo is left in the list, bar is removed. Ignored words are
  // unignored the same way. Words are compared as QString.
  for (const plat::UString& w : engine->AddedWords())
    if (!added.contains(plat::ToQString(w))) engine->RemoveWord(w);
  for (const plat::UString& w : engine->IgnoredWords())
    if (!ignored.contains(plat::ToQString(w))) engine->UnignoreWord(w);
}

void TDvxSpellCheckConfigDialog::accept() {
  // Apply runs before the dialog closes; Cancel goes to reject and changes nothing.
  Apply();
  QDialog::accept();
}

// ------------------------------------------------------------ language

TDvxSpellCheckLanguageSelectDialog::TDvxSpellCheckLanguageSelectDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Language"));
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  layout->addWidget(list_);
  layout->addWidget(OkCancel(this));
}

void TDvxSpellCheckLanguageSelectDialog::SetSpellCheck(plat::TSpellCheck* engine) {
  engine_.Set(engine);
  list_->clear();
  if (!engine) return;
  const std::string current = engine->Language();
  for (const plat::TSpellLanguage& l : engine->Languages()) {
    list_->addItem(QString::fromStdString(l.Code));
    // If no code matches the current language, this loop makes no row current.
    if (l.Code == current) list_->setCurrentRow(list_->count() - 1);
  }
}

void TDvxSpellCheckLanguageSelectDialog::accept() {
  // The language changes only with an engine and a current row; the dialog closes either way.
  if (plat::TSpellCheck* engine = engine_.Get(); engine && list_->currentItem())
    engine->SetLanguage(list_->currentItem()->text().toStdString());
  QDialog::accept();
}

// ------------------------------------------------------------ correction panel

TDvxSpellCheckCorrectPanel::TDvxSpellCheckCorrectPanel(QWidget* parent) : QWidget(parent) {
  auto* layout = new QGridLayout(this);
  wordShown_ = new QLineEdit(this);
  wordShown_->setReadOnly(true);
  correction_ = new QLineEdit(this);
  suggestions_ = new QListWidget(this);
  layout->addWidget(new QLabel(QStringLiteral("Not in dictionary"), this), 0, 0);
  layout->addWidget(wordShown_, 1, 0);
  layout->addWidget(new QLabel(QStringLiteral("Change to"), this), 2, 0);
  layout->addWidget(correction_, 3, 0);
  layout->addWidget(suggestions_, 4, 0, 4, 1);
  connect(suggestions_, &QListWidget::currentTextChanged, this, [this](const QString& s) {
    // Clearing the list emits an empty text, which is skipped so that it does not wipe the
    // correction.
    if (!s.isEmpty()) correction_->setText(s);
  });
  auto button = [&](const char* caption, int row, int column, std::function<void()> step) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    connect(b, &QPushButton::clicked, this, [step = std::move(step)] { plat::RunGuarded(step); });
    layout->addWidget(b, row, column);
    return b;
  };
  // The steps read word_ and the correction edit when clicked, not when the panel is built.
  ignore_ = button("&Ignore", 0, 1, [this] { Ignore(word_); });
  ignoreAll_ = button("I&gnore all", 1, 1, [this] { IgnoreAll(word_); });
  add_ = button("&Add", 2, 1, [this] { Add(word_); });
  change_ = button("&Change", 3, 1, [this] { Correct(word_, Correction()); });
  changeAll_ = button("C&hange all", 4, 1, [this] { CorrectAll(word_, Correction()); });
  next_ = button("&Next", 5, 1, [this] { NextError(); });
  previous_ = button("&Previous", 6, 1, [this] { PreviousError(); });
}

plat::UString TDvxSpellCheckCorrectPanel::Correction() const { return plat::FromQString(correction_->text()); }

void TDvxSpellCheckCorrectPanel::Refresh() {
  // The base GetErrorWord returns word_ itself, so only an override gives Refresh a new word.
  word_ = GetErrorWord();
  wordShown_->setText(plat::ToQString(word_));
  suggestions_->clear();
  correction_->clear();
  plat::TSpellCheck* engine = engine_.Get();
  // Without an engine or a word, the suggestions and the correction stay empty.
  if (!engine || word_.empty()) return;
  const std::vector<plat::UString> found = engine->Suggestions(word_, true);
  suggestions_->addItems(Texts(found));
  if (!found.empty()) {
    // The first suggestion becomes both current and the correction, so Change applies it unless
    // the user picks or types another.
    suggestions_->setCurrentRow(0);
    correction_->setText(plat::ToQString(found.front()));
  }
}

plat::UString TDvxSpellCheckCorrectPanel::GetErrorWord() { return word_; }

void TDvxSpellCheckCorrectPanel::NextError() {
  if (OnNextError) OnNextError();
  // The event runs first so that Refresh shows the word the handler moved to.
  Refresh();
}

void TDvxSpellCheckCorrectPanel::PreviousError() {
  if (OnPreviousError) OnPreviousError();
  Refresh();
}

void TDvxSpellCheckCorrectPanel::Correct(const plat::UString& word, const plat::UString& correction) {
  if (OnCorrect) OnCorrect(word, correction);
  // Through NextError, OnNextError fires after OnCorrect.
  NextError();
}

void TDvxSpellCheckCorrectPanel::CorrectAll(const plat::UString& word, const plat::UString& correction) {
  if (OnCorrectAll) OnCorrectAll(word, correction);
  NextError();
}

void TDvxSpellCheckCorrectPanel::Ignore(const plat::UString& word) {
  if (plat::TSpellCheck* engine = engine_.Get()) engine->IgnoreWord(word);
  if (OnIgnore) OnIgnore(word);
  NextError();
}

void TDvxSpellCheckCorrectPanel::IgnoreAll(const plat::UString& word) {
  // Ignore and IgnoreAll both call IgnoreWord on the engine; they differ only in the event they
  // fire.
  if (plat::TSpellCheck* engine = engine_.Get()) engine->IgnoreWord(word);
  if (OnIgnoreAll) OnIgnoreAll(word);
  NextError();
}

void TDvxSpellCheckCorrectPanel::Add(const plat::UString& word) {
  // The engine takes the word before OnAdd fires, then the panel moves on.
  if (plat::TSpellCheck* engine = engine_.Get()) engine->AddWord(word);
  if (OnAdd) OnAdd(word);
  NextError();
}

}  // namespace richedit
