#pragma once
// The spell-check engine's own windows on Qt: the settings dialog (language,
// added and ignored words), the language dialog, and the correction panel
// that shows a misspelt word with its suggestions and the buttons to change,
// ignore or add it and to walk to the next or previous error.
#include <functional>

#include <QDialog>
#include <QWidget>

#include "platform/rtl/UString.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace plat {
class TSpellCheck;
}

namespace richedit {

// Keeps a link to an engine and clears it when the engine goes.
class TSpellCheckLink {
 public:
  TSpellCheckLink();
  ~TSpellCheckLink();
  TSpellCheckLink(const TSpellCheckLink&) = delete;
  TSpellCheckLink& operator=(const TSpellCheckLink&) = delete;
  plat::TSpellCheck* Get() const { return engine_; }
  void Set(plat::TSpellCheck* engine);

 private:
  plat::TSpellCheck* engine_ = nullptr;
  std::function<void()> onFree_;
};

class TDvxSpellCheckConfigDialog : public QDialog {
 public:
  explicit TDvxSpellCheckConfigDialog(QWidget* parent = nullptr);
  plat::TSpellCheck* SpellCheck() const { return engine_.Get(); }
  // Links the engine and fills the dialog from it.
  void SetSpellCheck(plat::TSpellCheck* engine);
  // Gives the dialog's language and word lists to the engine (OK does it).
  void Apply();
  void accept() override;

  QComboBox* LanguageBox() const { return language_; }
  QListWidget* AddedList() const { return added_; }
  QListWidget* IgnoredList() const { return ignored_; }

 private:
  TSpellCheckLink engine_;
  QComboBox* language_;
  QListWidget *added_, *ignored_;
};

class TDvxSpellCheckLanguageSelectDialog : public QDialog {
 public:
  explicit TDvxSpellCheckLanguageSelectDialog(QWidget* parent = nullptr);
  plat::TSpellCheck* SpellCheck() const { return engine_.Get(); }
  void SetSpellCheck(plat::TSpellCheck* engine);
  // Loads the selected language (OK does it).
  void accept() override;
  QListWidget* Languages() const { return list_; }

 private:
  TSpellCheckLink engine_;
  QListWidget* list_;
};

using TSpellWordEvent = std::function<void(const plat::UString& word)>;
using TSpellCorrectEvent = std::function<void(const plat::UString& word, const plat::UString& correction)>;

class TDvxSpellCheckCorrectPanel : public QWidget {
 public:
  explicit TDvxSpellCheckCorrectPanel(QWidget* parent = nullptr);
  plat::TSpellCheck* SpellCheck() const { return engine_.Get(); }
  void SetSpellCheck(plat::TSpellCheck* engine) { engine_.Set(engine); }

  // Shows the current error word, its suggestions and the first of them as
  // the correction.
  void Refresh();
  plat::UString ErrorWord() const { return word_; }
  plat::UString Correction() const;

  // The steps; each fires its event. Correcting, ignoring and adding move
  // on to the next error.
  virtual void NextError();
  virtual void PreviousError();
  virtual plat::UString GetErrorWord();
  virtual void Correct(const plat::UString& word, const plat::UString& correction);
  virtual void CorrectAll(const plat::UString& word, const plat::UString& correction);
  virtual void Ignore(const plat::UString& word);
  virtual void IgnoreAll(const plat::UString& word);
  virtual void Add(const plat::UString& word);

  std::function<void()> OnNextError, OnPreviousError;
  TSpellCorrectEvent OnCorrect, OnCorrectAll;
  TSpellWordEvent OnIgnore, OnIgnoreAll, OnAdd;

  QLineEdit* CorrectionEdit() const { return correction_; }
  QListWidget* SuggestionList() const { return suggestions_; }
  QPushButton* IgnoreButton() const { return ignore_; }
  QPushButton* IgnoreAllButton() const { return ignoreAll_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* ChangeButton() const { return change_; }
  QPushButton* ChangeAllButton() const { return changeAll_; }
  QPushButton* NextButton() const { return next_; }
  QPushButton* PreviousButton() const { return previous_; }

 private:
  TSpellCheckLink engine_;
  plat::UString word_;
  QLineEdit *wordShown_, *correction_;
  QListWidget* suggestions_;
  QPushButton *ignore_, *ignoreAll_, *add_, *change_, *changeAll_, *next_, *previous_;
};

}  // namespace richedit
