// The proofing tool bar, the correction panel on an editor and the engine's
// settings and language dialogs, driven as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/rtl/Exception.h"
#include "platform/ui/ScriptedDialogs.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/DvxRichEditorProofing.h"
#include "richedit/EditorTestSupport.h"

namespace richedit::test {
namespace {

namespace fs = std::filesystem;
using Kind = plat::TScriptedDialogService::TShown::Kind;

std::vector<std::string> MarkedWords(const TDvxRichEditorBase& ed) {
  std::vector<std::string> out;
  for (const auto& e : ed.Elements())
    if (auto* r = dynamic_cast<const TTextElement*>(e.get()); r && r->Error) out.push_back(plat::ToUtf8(r->Text));
  return out;
}

// Runs `act` on the modal dialog of type D that the next exec shows.
template <class D>
void WhenShown(std::function<void(D&)> act) {
  QTimer::singleShot(0, [act] {
    auto* d = dynamic_cast<D*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    act(*d);
  });
}

class Proofing : public ::testing::Test {
 protected:
  Proofing() : ed(&measurer) {
    bar.SetDialogs(&dialogs);
    // One file per test and process: ctest runs the tests side by side.
    words = fs::path(::testing::TempDir()) /
            ("dvx_proofing_words_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "_" + std::to_string(::getpid()) + ".txt");
    fs::remove(words);
    spell.SetUserWordFile(words);
  }
  ~Proofing() override { fs::remove(words); }

  // Checks the document through the bar and waits for every mark.
  void Check() {
    bar.SpellCheckButton()->trigger();
    spell.WaitIdle();
    spell.DeliverResults();
  }

  FakeMeasurer measurer;
  TDvxRichEditor ed;
  TDvxRichEditorSpellCheck spell;
  TDvxRichEditorProofingToolBar bar;
  plat::TScriptedDialogService dialogs;
  fs::path words;
};

TEST_F(Proofing, ButtonsWithoutEditorOrEngineReportWhatIsMissing) {
  bar.SpellCheckButton()->trigger();
  ASSERT_EQ(dialogs.Count(Kind::Message), 1u);
  EXPECT_EQ(plat::ToUtf8(dialogs.Shown.back().text), kNoRichEditorControl);
  bar.SetRichEditor(&ed);
  EXPECT_THROW(bar.DoSpellCheck(), plat::Exception);
  bar.SpellCheckButton()->trigger();
  EXPECT_EQ(plat::ToUtf8(dialogs.Shown.back().text), kNoSpellCheckEngine);
  bar.SettingsButton()->trigger();
  EXPECT_EQ(plat::ToUtf8(dialogs.Shown.back().text), kNoSpellCheckEngine);
  bar.LanguageButton()->trigger();
  EXPECT_EQ(dialogs.Count(Kind::Message), 4u);
  // An engine that goes is unlinked.
  {
    TDvxRichEditorSpellCheck temporary;
    bar.SetSpellCheck(&temporary);
    EXPECT_EQ(bar.SpellCheck(), &temporary);
  }
  EXPECT_EQ(bar.SpellCheck(), nullptr);
}

TEST_F(Proofing, CheckMarksAndCancelClearsEveryMark) {
  ed.AddText(u"A quick brwn fox jumpd over the lazzy dog.");
  spell.SetRichEditor(&ed);
  bar.SetRichEditor(&ed);
  bar.SetSpellCheck(&spell);
  Check();
  EXPECT_EQ(MarkedWords(ed), (std::vector<std::string>{"brwn", "jumpd", "lazzy"}));
  bool cancelled = false;
  bar.OnCancel = [&] { cancelled = true; };
  bar.CancelButton()->trigger();  // the event replaces the action
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(ed.ErrorCount(), 3);
  bar.OnCancel = nullptr;
  bar.CancelButton()->trigger();
  EXPECT_EQ(ed.ErrorCount(), 0);
  bar.SetOptions(kAllProofingToolBarOptions & ~ptoSettings);
  EXPECT_FALSE(bar.SettingsButton()->isVisible());
  EXPECT_TRUE(bar.LanguageButton()->isVisible() || !bar.isVisible());
}

TEST_F(Proofing, PanelWalksCorrectsIgnoresAndAdds) {
  ed.AddText(u"Ther was a dragn and a dragn and a wizzard in the hils.");
  spell.SetRichEditor(&ed);
  bar.SetRichEditor(&ed);
  bar.SetSpellCheck(&spell);
  Check();
  ASSERT_EQ(MarkedWords(ed), (std::vector<std::string>{"Ther", "dragn", "dragn", "wizzard", "hils"}));
  TDvxRichEditorSpellCheckPanel panel;
  panel.SetSpellCheck(&spell);
  panel.SetRichEditor(&ed);
  std::vector<std::string> fired;
  panel.OnNextError = [&] { fired.push_back("next"); };
  panel.OnCorrect = [&](const plat::UString& w, const plat::UString& c) {
    fired.push_back("correct " + plat::ToUtf8(w) + ">" + plat::ToUtf8(c));
  };
  panel.NextError();
  EXPECT_EQ(plat::ToUtf8(panel.ErrorWord()), "Ther");
  EXPECT_GT(panel.SuggestionList()->count(), 0);
  EXPECT_EQ(panel.CorrectionEdit()->text(), panel.SuggestionList()->item(0)->text());
  // Change with a typed correction: the word is replaced, the panel moves on.
  panel.CorrectionEdit()->setText("There");
  panel.ChangeButton()->click();
  EXPECT_EQ(plat::ToUtf8(ed.PlainText()).substr(0, 10), "There was ");
  EXPECT_EQ(plat::ToUtf8(panel.ErrorWord()), "dragn");
  EXPECT_EQ(fired, (std::vector<std::string>{"next", "correct Ther>There", "next"}));
  // Change all replaces every run of the word.
  panel.CorrectionEdit()->setText("dragon");
  panel.ChangeAllButton()->click();
  EXPECT_EQ(MarkedWords(ed), (std::vector<std::string>{"wizzard", "hils"}));
  EXPECT_NE(plat::ToUtf8(ed.PlainText()).find("a dragon and a dragon and"), std::string::npos);
  // Ignore all clears the word's marks and the engine ignores it from now on.
  EXPECT_EQ(plat::ToUtf8(panel.ErrorWord()), "wizzard");
  panel.IgnoreAllButton()->click();
  EXPECT_EQ(MarkedWords(ed), (std::vector<std::string>{"hils"}));
  EXPECT_TRUE(spell.IsIgnored(u"wizzard"));
  // Add puts the word into the user's words.
  EXPECT_EQ(plat::ToUtf8(panel.ErrorWord()), "hils");
  panel.AddButton()->click();
  const auto added = spell.AddedWords();
  EXPECT_EQ(added, std::vector<plat::UString>{u"hils"});
  EXPECT_EQ(spell.Validate(u"hils", plat::TWordLocation::wlMiddle, 0), plat::TWordValidationResult::wvrValidated);
  // An editor that goes is unlinked.
  {
    TDvxRichEditor temporary(&measurer);
    panel.SetRichEditor(&temporary);
  }
  EXPECT_EQ(panel.RichEditor(), nullptr);
  panel.NextError();  // no editor: only the panel's own step
}

TEST_F(Proofing, SettingsAndLanguageDialogsChangeTheEngine) {
  // A dictionary folder with en_US and a second language made of its files.
  const fs::path folder = fs::path(::testing::TempDir()) / ("dvx_proofing_dicts_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const char* code : {"en_US", "xx_TEST"}) {
    fs::copy_file("/usr/share/hunspell/en_US.aff", folder / (std::string(code) + ".aff"));
    fs::copy_file("/usr/share/hunspell/en_US.dic", folder / (std::string(code) + ".dic"));
  }
  spell.SetDictionaryFolder(folder);
  ASSERT_TRUE(spell.SetLanguage("en_US"));
  spell.AddWord(u"Dravix");
  spell.AddWord(u"Zorble");
  spell.IgnoreWord(u"qwzx");
  bar.SetSpellCheck(&spell);

  WhenShown<TDvxSpellCheckLanguageSelectDialog>([](TDvxSpellCheckLanguageSelectDialog& d) {
    ASSERT_EQ(d.Languages()->count(), 2);
    EXPECT_EQ(d.Languages()->currentItem()->text(), "en_US");
    d.Languages()->setCurrentRow(1);
    d.accept();
  });
  bar.LanguageButton()->trigger();
  EXPECT_EQ(spell.Language(), "xx_TEST");

  WhenShown<TDvxSpellCheckConfigDialog>([](TDvxSpellCheckConfigDialog& d) {
    EXPECT_EQ(d.LanguageBox()->currentText(), "xx_TEST");
    ASSERT_EQ(d.AddedList()->count(), 2);
    delete d.AddedList()->findItems("Zorble", Qt::MatchExactly).front();
    d.IgnoredList()->clear();
    d.LanguageBox()->setCurrentText("en_US");
    d.accept();
  });
  bar.SettingsButton()->trigger();
  EXPECT_EQ(spell.Language(), "en_US");
  EXPECT_EQ(spell.AddedWords(), std::vector<plat::UString>{u"Dravix"});
  EXPECT_TRUE(spell.IgnoredWords().empty());
  EXPECT_NE(spell.Validate(u"Zorble", plat::TWordLocation::wlMiddle, 0), plat::TWordValidationResult::wvrValidated);

  // Cancel changes nothing.
  WhenShown<TDvxSpellCheckConfigDialog>([](TDvxSpellCheckConfigDialog& d) {
    d.AddedList()->clear();
    d.reject();
  });
  bar.SettingsButton()->trigger();
  EXPECT_EQ(spell.AddedWords(), std::vector<plat::UString>{u"Dravix"});
  fs::remove_all(folder);
}

}  // namespace
}  // namespace richedit::test
