// The documents tab's save through the scripted and the real Qt file dialog
// (the names written are the names chosen), the question on closing the
// window with unsaved text, and typed punctuation kept by the correction.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <set>

#include "AppTestSupport.h"
#include "app/CloudPhotos.h"
#include "app/CnvPDF.h"
#include "app/DocumentsTab.h"
#include "app/DrawingsTab.h"
#include "app/LanStage.h"
#include "app/SpreadSheetsTab.h"
#include "platform/ui/QtDialogService.h"
#include "PressAsUser.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/DvxRichEditorSpellCheck.h"
#include "richedit/ListLabels.h"
#include "richedit/RichEditorPDFIO.h"
#include "richedit/RichEditorWidget.h"

namespace {

using namespace apptest;
using plat::TMsgDlgResult;
using Kind = plat::TScriptedDialogService::TShown::Kind;

constexpr const char* kNames[] = {"letter", "letter.rtf", "Letter.PDF"};

std::set<std::string> FilesIn(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// The format a name is saved in: its extension, upper-cased, or without
// one the filter entry (1 to 5) that ended the dialog.
std::string ChosenFormat(const std::string& name, int filter) {
  std::string ext = fs::path(name).extension().string();
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (ext.empty()) ext = std::vector<std::string>{".RTF", ".RTE", ".HTML", ".TXT", ".PDF"}.at(filter - 1);
  return ext;
}

// What the save button writes: the file under the name as chosen, and the
// native twin beside it unless the format is the native one.
std::set<std::string> ExpectedFiles(const std::string& name, int filter) {
  if (ChosenFormat(name, filter) == ".RTE") return {name};
  return {name, fs::path(name).stem().string() + ".RTE"};
}

// The file's first bytes say which format it is in.
std::string FormatOf(const fs::path& file) {
  const std::string bytes = ReadAll(file);
  if (bytes.starts_with("{\\rtf")) return ".RTF";
  if (bytes.starts_with("%PDF-")) return ".PDF";
  if (bytes.find("<html") != std::string::npos || bytes.find("<HTML") != std::string::npos) return ".HTML";
  if (bytes == "Letter text") return ".TXT";
  return ".RTE";
}

void ExpectSaved(const fs::path& dir, const std::string& name, int filter) {
  SCOPED_TRACE(name + " with filter " + std::to_string(filter));
  const std::set<std::string> files = FilesIn(dir);
  for (const std::string& f : files) EXPECT_EQ(f.find_first_of("[]"), std::string::npos) << f;
  EXPECT_EQ(files, ExpectedFiles(name, filter));
  EXPECT_EQ(FormatOf(dir / name), ChosenFormat(name, filter));
}

TEST(DocumentSave, TheScriptedDialogsNameIsWrittenAsChosen) {
  fs::path dir = FreshDir("save-names");
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  w.DocumentsTab().RichEditor1().InsertText(u"Letter text");
  for (int filter = 1; filter <= 5; ++filter) {
    for (const char* name : kNames) {
      const fs::path folder = dir / ("f" + std::to_string(filter) + "-" + name);
      fs::create_directories(folder);
      auto& dialogs = ScriptDialogs();
      dialogs.Paths.push_back(folder / name);
      dialogs.FilterIndexes.push_back(filter);
      w.DocumentsTab().DCSaveBtnClick();
      ExpectSaved(folder, name, filter);
    }
  }
}

// Saving in another format writes the native twin beside the chosen file.
// A twin name taken by a file this document neither came from nor wrote as
// its twin is asked about first: Yes replaces that file, No keeps it byte
// for byte, saves the chosen file only and says so. The document's own
// file and its own twins are replaced without a question.
TEST(DocumentSave, AnotherFileUnderTheTwinNameIsAskedAbout) {
  enum class Before { SavedAsNative, LeftByOthers, OpenedNative, OwnTwin, Converted };
  struct Case {
    const char* name;
    Before before;
    const char* chosen;  // the Save As name, beside twin.RTE
    bool asked;
    bool answer;  // Yes
  } cases[] = {
      {"saved as twin.RTE, then as twin.rtf, No", Before::SavedAsNative, "twin.rtf", true, false},
      {"saved as twin.RTE, then as twin.rtf, Yes", Before::SavedAsNative, "twin.rtf", true, true},
      {"another program's twin.RTE, saved as twin.pdf, No", Before::LeftByOthers, "twin.pdf", true, false},
      {"another program's twin.RTE, saved as twin.htm, Yes", Before::LeftByOthers, "twin.htm", true, true},
      {"another program's twin.RTE, saved as twin.txt, No", Before::LeftByOthers, "twin.txt", true, false},
      {"a converted twin.rtf beside another twin.RTE, saved as twin.rtf, No", Before::Converted, "twin.rtf", true,
       false},
      {"twin.RTE opened, saved as twin.rtf", Before::OpenedNative, "twin.rtf", false, false},
      {"twin.rtf saved twice", Before::OwnTwin, "twin.rtf", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = FreshDir("twin-question");
    TProgramRun run(Portable(dir / "home"));
    app::TDocumentsTab& tab = run.Main().DocumentsTab();
    richedit::TDvxRichEditor& ed = tab.RichEditor1();
    const fs::path twin = dir / "twin.RTE";
    auto save = [&](const fs::path& as, std::optional<bool> answer) -> plat::TScriptedDialogService& {
      auto& dialogs = ScriptDialogs();
      dialogs.Paths.push_back(as);
      if (answer) dialogs.Answers.push_back(*answer);
      EXPECT_TRUE(PressAsUser(tab.DCSaveBtn));
      return dialogs;
    };
    switch (c.before) {
      case Before::SavedAsNative:
        ed.InsertText(u"First text");
        save(twin, std::nullopt);
        break;
      case Before::LeftByOthers: {
        std::ofstream(twin, std::ios::binary) << "another program's file";
        ed.InsertText(u"First text");
        break;
      }
      case Before::OpenedNative: {
        ed.InsertText(u"First text");
        save(twin, std::nullopt);
        auto& dialogs = ScriptDialogs();
        dialogs.Paths.push_back(twin);
        ASSERT_TRUE(PressAsUser(tab.DCOpenBtn));
        break;
      }
      case Before::OwnTwin:
        ed.InsertText(u"First text");
        save(dir / c.chosen, std::nullopt);
        ASSERT_TRUE(fs::exists(twin));
        break;
      case Before::Converted: {
        std::ofstream(twin, std::ios::binary) << "another program's file";
        std::ofstream(dir / "twin.rtf", std::ios::binary) << "{\\rtf1\\ansi First text\\par}";
        tab.LoadConvertedRTF(dir / "twin.rtf");
        break;
      }
    }
    ASSERT_TRUE(fs::exists(twin));
    const std::string kept = ReadAll(twin);
    ed.SelectAll();
    ed.InsertText(u"Second text");
    plat::TScriptedDialogService& dialogs = save(dir / c.chosen, c.answer);
    ASSERT_EQ(dialogs.Count(Kind::Question), c.asked ? 1u : 0u);
    for (const auto& shown : dialogs.Shown) {
      if (shown.kind == Kind::Question) {
        EXPECT_NE(plat::ToUtf8(shown.text).find(twin.string()), std::string::npos) << plat::ToUtf8(shown.text);
      }
    }
    // The chosen file holds the new text whatever the answer.
    ASSERT_TRUE(fs::exists(dir / c.chosen));
    if (fs::path(c.chosen).extension() != ".pdf") {
      EXPECT_NE(ReadAll(dir / c.chosen).find("Second"), std::string::npos);
    }
    EXPECT_FALSE(ed.Modified);
    const bool replaced = !c.asked || c.answer;
    if (replaced) {
      EXPECT_NE(ReadAll(twin), kept);
      EXPECT_NE(ReadAll(twin).find("Second text"), std::string::npos);
      EXPECT_EQ(dialogs.Count(Kind::Message), 0u);
    } else {
      EXPECT_EQ(ReadAll(twin), kept) << "the file under the twin name was written over";
      ASSERT_EQ(dialogs.Count(Kind::Message), 1u) << "the user is not told that the twin was not written";
      EXPECT_NE(plat::ToUtf8(dialogs.Shown.back().text).find("twin.RTE"), std::string::npos);
    }
  }
}

// A twin name that is a symbolic link: the file it points to is never
// written without the user naming it. A link to the file the document was
// opened from is replaced by a file of its own when the user agrees (the
// source keeps every byte); a link to any other file writes that file only
// when the user agrees to a question that names it. A document opened by
// the link itself writes through it, as it would write its own file.
TEST(DocumentSave, ATwinThatIsALinkNeverWritesThroughUnasked) {
  enum class Target { Source, Foreign, OpenedByLink };
  struct Case {
    const char* name;
    Target target;
    bool answer;  // Yes
  } cases[] = {
      {"a link to the opened a.rtf, Yes", Target::Source, true},
      {"a link to the opened a.rtf, No", Target::Source, false},
      {"a link to another program's file, Yes", Target::Foreign, true},
      {"a link to another program's file, No", Target::Foreign, false},
      {"the link the document was opened by", Target::OpenedByLink, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = FreshDir("twin-link");
    TProgramRun run(Portable(dir / "home"));
    app::TDocumentsTab& tab = run.Main().DocumentsTab();
    richedit::TDvxRichEditor& ed = tab.RichEditor1();
    const fs::path source = dir / (c.target == Target::OpenedByLink ? "a.RTE" : "a.rtf");
    const fs::path foreign = dir / "other" / "kept.RTE";
    fs::create_directories(foreign.parent_path());
    if (c.target == Target::OpenedByLink) {
      ed.InsertText(u"First text");
      ed.SaveToFile(source);
      ed.Clear();
    } else {
      std::ofstream(source, std::ios::binary) << "{\\rtf1\\ansi First text\\par}";
    }
    std::ofstream(foreign, std::ios::binary) << "another program's file";
    const fs::path link = dir / "b.RTE";
    fs::create_symlink(c.target == Target::Foreign ? foreign : source, link);
    const fs::path target = fs::canonical(link);
    const std::string sourceBefore = ReadAll(source), targetBefore = ReadAll(target);

    auto& open = ScriptDialogs();
    open.Paths.push_back(c.target == Target::OpenedByLink ? link : source);
    ASSERT_TRUE(PressAsUser(tab.DCOpenBtn));
    ASSERT_NE(ed.PlainText().find(u"First text"), plat::UString::npos);
    ed.SelectAll();
    ed.InsertText(u"Second text");
    auto& dialogs = ScriptDialogs();
    dialogs.Paths.push_back(dir / "b.html");
    dialogs.Answers.push_back(c.answer);
    ASSERT_TRUE(PressAsUser(tab.DCSaveBtn));

    EXPECT_NE(ReadAll(dir / "b.html").find("Second"), std::string::npos);
    EXPECT_FALSE(ed.Modified);
    if (c.target == Target::OpenedByLink) {
      EXPECT_EQ(dialogs.Count(Kind::Question), 0u);
      EXPECT_TRUE(fs::is_symlink(link));
      EXPECT_NE(ReadAll(source).find("Second text"), std::string::npos);
      continue;
    }
    ASSERT_EQ(dialogs.Count(Kind::Question), 1u) << "no question before writing through " << link;
    std::string question;
    for (const auto& shown : dialogs.Shown)
      if (shown.kind == Kind::Question) question = plat::ToUtf8(shown.text);
    // The question names the file that changes on Yes: the link itself, or
    // the file it points to.
    const fs::path changes = c.target == Target::Source ? link : target;
    EXPECT_NE(question.find(changes.string()), std::string::npos) << question;
    if (c.target == Target::Source) {
      EXPECT_NE(question.find(target.string()), std::string::npos) << question;
      EXPECT_EQ(ReadAll(source), sourceBefore) << "the opened document's source was written through its twin";
    }
    if (!c.answer) {
      EXPECT_TRUE(fs::is_symlink(link));
      EXPECT_EQ(ReadAll(target), targetBefore);
      ASSERT_EQ(dialogs.Count(Kind::Message), 1u);
    } else if (c.target == Target::Source) {
      EXPECT_FALSE(fs::is_symlink(link)) << "the link was not replaced";
      EXPECT_NE(ReadAll(link).find("Second text"), std::string::npos);
    } else {
      EXPECT_TRUE(fs::is_symlink(link));
      EXPECT_NE(ReadAll(foreign).find("Second text"), std::string::npos);
    }
  }
}

// Runs the action while a timer drives the Qt file dialog it opens. Any
// modal window still open after that (the dialog itself, or a question it
// asked) is a failure and is closed, so that the test cannot hang.
void WithFileDialog(const std::function<void(QFileDialog&)>& drive, const std::function<void()>& action) {
  int ticks = 0;
  bool driven = false, inDrive = false;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (inDrive) return;  // the drive waits for the dialog itself
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!driven && dialog) {
      driven = inDrive = true;
      drive(*dialog);
      inDrive = false;
      return;
    }
    if (modal && driven) {
      ADD_FAILURE() << "left open: " << modal->metaObject()->className();
      if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
      else modal->close();
      return;
    }
    if (++ticks > 500) timer.stop();  // about five seconds
  });
  timer.start();
  action();
  timer.stop();
  EXPECT_TRUE(driven) << "no file dialog came";
}

// The user picks a filter entry from the dialog's list.
void PickFilter(QFileDialog& dialog, int filter) {
  auto* combo = dialog.findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(combo, nullptr);
  combo->setCurrentIndex(filter - 1);
  emit combo->activated(filter - 1);
}

// The name field, with the focus as when the user types into it (only then
// does typing take back the dialog's preselection of the last file saved).
QLineEdit* NameField(QFileDialog& dialog) {
  auto* field = dialog.findChild<QLineEdit*>("fileNameEdit");
  if (!field) return nullptr;
  QApplication::setActiveWindow(&dialog);
  field->setFocus();
  return field;
}

TEST(DocumentSave, TheQtDialogKeepsTheNameAndMatchesInAnyCase) {
  fs::path dir = FreshDir("save-qt");
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  w.DocumentsTab().RichEditor1().InsertText(u"Letter text");
  App().SetDialogs(std::make_unique<plat::TQtDialogService>());

  // A filter chosen, then a name typed: the name is written as it stands.
  for (int filter = 1; filter <= 5; ++filter) {
    for (const char* name : kNames) {
      const fs::path folder = dir / ("f" + std::to_string(filter) + "-" + name);
      fs::create_directories(folder);
      WithFileDialog(
          [&](QFileDialog& dialog) {
            PickFilter(dialog, filter);
            QLineEdit* field = NameField(dialog);
            ASSERT_NE(field, nullptr);
            field->setText(QString::fromStdString((folder / name).string()));
            QTest::keyClick(field, Qt::Key_Return);
          },
          [&] { w.DocumentsTab().DCSaveBtn->click(); });
      ExpectSaved(folder, name, filter);
    }
  }

  // A name typed, then each filter chosen: the field never shows a pattern,
  // and the name saved has none either.
  const fs::path last = dir / "typed-first";
  fs::create_directories(last);
  WithFileDialog(
      [&](QFileDialog& dialog) {
        QLineEdit* field = NameField(dialog);
        ASSERT_NE(field, nullptr);
        for (const char* typed : {"clean", "export.txt"}) {
          field->setText(QString::fromStdString((last / typed).string()));
          for (int filter = 1; filter <= 5; ++filter) {
            PickFilter(dialog, filter);
            EXPECT_FALSE(field->text().contains('[')) << field->text().toStdString();
          }
        }
        PickFilter(dialog, 4);  // "Text Files": its own extension
        EXPECT_TRUE(field->text().endsWith(".Txt", Qt::CaseInsensitive)) << field->text().toStdString();
        QTest::keyClick(field, Qt::Key_Return);
      },
      [&] { w.DocumentsTab().DCSaveBtn->click(); });
  const std::set<std::string> files = FilesIn(last);
  ASSERT_EQ(files.size(), 2u);
  for (const std::string& f : files) EXPECT_EQ(f.find_first_of("[]"), std::string::npos) << f;
  EXPECT_TRUE(files.count("export.RTE"));

  // The list shows the files of a filter in any letter case.
  fs::path listed = dir / "listed";
  fs::create_directories(listed);
  for (const char* f : {"upper.RTF", "lower.rtf", "mixed.Rtf", "other.txt"}) std::ofstream(listed / f) << "x";
  WithFileDialog(
      [&](QFileDialog& dialog) {
        dialog.setDirectory(QString::fromStdString(listed.string()));
        PickFilter(dialog, 1);
        auto* model = dialog.findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        const QModelIndex root = model->index(QString::fromStdString(listed.string()));
        std::set<std::string> shown;
        for (int attempt = 0; attempt < 200 && shown.size() < 3; ++attempt) {
          QTest::qWait(10);
          shown.clear();
          for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex i = model->index(row, 0, root);
            if (model->flags(i) & Qt::ItemIsEnabled) shown.insert(model->fileName(i).toStdString());
          }
        }
        EXPECT_EQ(shown, (std::set<std::string>{"upper.RTF", "lower.rtf", "mixed.Rtf"}));
        dialog.reject();
      },
      [&] { w.DocumentsTab().DCSaveBtn->click(); });
  ScriptDialogs();
}

// A name typed first, then a filter chosen: an extension that already is
// the filter's, in any letter case, is kept as typed; another one is
// replaced by the filter's.
TEST(DocumentSave, TheQtDialogKeepsATypedExtensionOfTheChosenFilter) {
  fs::path dir = FreshDir("save-typed");
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  w.DocumentsTab().RichEditor1().InsertText(u"Letter text");
  App().SetDialogs(std::make_unique<plat::TQtDialogService>());
  struct Case {
    const char* typed;
    int filter;
    std::set<std::string> written;
  } cases[] = {
      {"doc1.rtf", 1, {"doc1.rtf", "doc1.RTE"}},
      {"doc1.Rtf", 1, {"doc1.Rtf", "doc1.RTE"}},
      {"notes.txt", 4, {"notes.txt", "notes.RTE"}},
      {"page.htm", 3, {"page.htm", "page.RTE"}},
      {"doc1.rtf", 5, {"doc1.Pdf", "doc1.RTE"}},
      {"plain", 1, {"plain", "plain.RTE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " with filter " + std::to_string(c.filter));
    const fs::path folder = dir / ("typed-" + std::to_string(&c - cases));
    fs::create_directories(folder);
    WithFileDialog(
        [&](QFileDialog& dialog) {
          QLineEdit* field = NameField(dialog);
          ASSERT_NE(field, nullptr);
          dialog.setDirectory(QString::fromStdString(folder.string()));
          field->clear();
          QTest::keyClicks(field, QString::fromLatin1(c.typed));
          PickFilter(dialog, c.filter);
          QTest::keyClick(field, Qt::Key_Return);
        },
        [&] { w.DocumentsTab().DCSaveBtn->click(); });
    EXPECT_EQ(FilesIn(folder), c.written);
  }
  ScriptDialogs();
}

// Closing the main window with text typed since the last load or save.
TEST(DocumentClose, UnsavedTextIsOfferedForSavingOnce) {
  struct Case {
    const char* name;
    bool typed;
    std::optional<TMsgDlgResult> answer;  // none: no question expected
    bool saveDialogConfirms;
    bool closes;
    bool fileWritten;
  } cases[] = {
      {"nothing typed", false, std::nullopt, false, true, false},
      {"No closes without saving", true, TMsgDlgResult::mrNo, false, true, false},
      {"Cancel keeps the window", true, TMsgDlgResult::mrCancel, false, false, false},
      {"Yes saves, then closes", true, TMsgDlgResult::mrYes, true, true, true},
      {"Yes, save cancelled: the window stays", true, TMsgDlgResult::mrYes, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = FreshDir("close");
    TProgramRun run(Portable(dir / "home"));
    app::TDravix1& w = run.Main();
    richedit::TDvxRichEditor& ed = w.DocumentsTab().RichEditor1();
    if (c.typed)
      for (char16_t ch : std::u16string(u"unsaved work")) ed.KeyDown(0, ch, {});
    auto& dialogs = ScriptDialogs();
    if (c.answer) dialogs.Choices.push_back(*c.answer);
    if (c.saveDialogConfirms) dialogs.Paths.push_back(dir / "kept.rtf");
    EXPECT_EQ(w.close(), c.closes);
    EXPECT_EQ(w.isVisible(), !c.closes);
    EXPECT_EQ(dialogs.Count(Kind::Question), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(dialogs.Shown.at(0).text, u"Save changes to the document?");
    }
    EXPECT_EQ(fs::exists(dir / "kept.rtf"), c.fileWritten);
    if (c.fileWritten) {
      EXPECT_TRUE(ReadAll(dir / "kept.rtf").starts_with("{\\rtf"));
    }
    if (!c.closes) {
      EXPECT_EQ(plat::ToUtf8(ed.PlainText()), "unsaved work");
      ScriptDialogs().Choices.push_back(TMsgDlgResult::mrNo);  // let the run end
    }
  }

  // Saved through the Save button: closing asks nothing.
  fs::path dir = FreshDir("close-saved");
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  for (char16_t ch : std::u16string(u"saved work")) w.DocumentsTab().RichEditor1().KeyDown(0, ch, {});
  auto& dialogs = ScriptDialogs();
  dialogs.Paths.push_back(dir / "saved.rte");
  w.DocumentsTab().DCSaveBtnClick();
  EXPECT_TRUE(w.close());
  EXPECT_EQ(dialogs.Count(Kind::Question), 0u);
}

// Words typed through the editor's keys with the real dictionary: what the
// user typed around a word stays, a misspelt word becomes the checker's
// first suggestion.
TEST(DocumentTyping, PunctuationTypedWithAWordStays) {
  fs::path dir = FreshDir("typing");
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  if (w.DocumentsTab().RichEditorSpellCheck1().Language() != "en_US") GTEST_SKIP() << "no en_US dictionary";
  const std::string first = plat::ToUtf8(w.DocumentsTab().RichEditorSpellCheck1().FirstSuggestion(u"teh", true));
  ASSERT_FALSE(first.empty());
  struct Case {
    const char16_t* typed;
    std::string expected;
  } cases[] = {
      {u"Test: ", "Test: "},
      {u"a:b ", "a:b "},
      {u"end.", "end."},
      {u"teh ", first + " "},
      {u"See teh: done ", "See " + first + ": done "},
  };
  richedit::TDvxRichEditor& ed = w.DocumentsTab().RichEditor1();
  for (const Case& c : cases) {
    ed.Clear();
    for (char16_t ch : std::u16string(c.typed)) ed.KeyDown(0, ch, {});
    EXPECT_EQ(plat::ToUtf8(ed.PlainText()), c.expected) << plat::ToUtf8(c.typed);
  }
  ed.Modified = false;
}

// Every tab opens a file of its own, text is typed into the document, and
// the window is closed from one of the four tabs with Yes to saving: the
// save proposes the document's own name (or an untitled one in the data
// folder for a new document), whatever the status line shows, and the
// files the other tabs opened stay as they were, byte for byte.
TEST(DocumentClose, TheSaveProposesTheDocumentsOwnNameFromEveryTab) {
  enum class Shown { Documents, Drawings, Sheets, Share };
  struct Case {
    const char* name;
    Shown shown;
    bool documentFromFile;
  } cases[] = {
      {"documents tab, opened document", Shown::Documents, true},
      {"drawings tab, opened document", Shown::Drawings, true},
      {"sheets tab, opened document", Shown::Sheets, true},
      {"share tab, opened document", Shown::Share, true},
      {"documents tab, new document", Shown::Documents, false},
      {"drawings tab, new document", Shown::Drawings, false},
      {"sheets tab, new document", Shown::Sheets, false},
      {"share tab, new document", Shown::Share, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = FreshDir("close-tabs");
    const fs::path home = dir / "home";
    TProgramRun run(Portable(home));
    app::TDravix1& w = run.Main();
    auto& dialogs = AcceptProposedNames();

    const fs::path letter = dir / "docs" / "letter.rtf";
    const fs::path book = dir / "sheets" / "op_palette.xlsx";
    const fs::path picture = dir / "pics" / "out1.png";
    const fs::path photo = dir / "photos" / "beach.png";
    for (const fs::path& p : {letter, book, picture, photo}) fs::create_directories(p.parent_path());
    fs::copy_file(fs::path(DVX_SOURCE_DIR) / "tests" / "data" / "documents" / "op_palette.xlsx", book);
    for (const fs::path& p : {picture, photo}) {
      QImage image(6, 4, QImage::Format_RGB32);
      image.fill(Qt::blue);
      ASSERT_TRUE(image.save(QString::fromStdString(p.string())));
    }
    if (c.documentFromFile) {
      std::ofstream(letter) << "{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\f0 Dear reader\\par}";
      w.DocumentsTab().OpenDocument(plat::FromUtf8(letter.string()));
      ASSERT_FALSE(w.DocumentsTab().RichEditor1().Modified);
    }
    w.TabControl1->setCurrentWidget(w.TabDrawings);
    w.DrawingsTab->OpenPicture(picture);
    w.TabControl1->setCurrentWidget(w.TabSprdShts);
    w.SpreadSheets->OpenGridFile(plat::FromUtf8(book.string()));
    w.TabControl1->setCurrentWidget(w.TabShare);
    dialogs.Paths.push_back(photo);
    w.CloudPhotos->CldOpenBtnClick();
    w.LanStage->Image14->SetBitmap(w.LanStage->Image13->Bitmap());
    w.CloudPhotos->CAddAlbBtnClick();  // writes a.jpg in the data folder, shows it on the status line
    const fs::path album = home / "a.jpg";
    ASSERT_TRUE(fs::exists(album));

    for (char16_t ch : std::u16string(u" unsaved")) w.DocumentsTab().RichEditor1().KeyDown(0, ch, {});
    const std::map<Shown, QWidget*> tabs = {{Shown::Documents, w.TabDocuments},
                                            {Shown::Drawings, w.TabDrawings},
                                            {Shown::Sheets, w.TabSprdShts},
                                            {Shown::Share, w.TabShare}};
    w.TabControl1->setCurrentWidget(tabs.at(c.shown));
    if (c.shown == Shown::Share) w.Label1->setText(QString::fromStdString(album.string()));

    std::map<fs::path, std::string> before;
    for (const fs::path& p : {book, picture, photo, album}) before[p] = ReadAll(p);
    if (c.documentFromFile) before[letter] = ReadAll(letter);

    dialogs.Choices.push_back(TMsgDlgResult::mrYes);
    EXPECT_TRUE(w.close());
    ASSERT_EQ(dialogs.Count(Kind::SaveFile), 1u);
    const fs::path expected = c.documentFromFile ? letter : home / "Untitled.RTE";
    EXPECT_EQ(plat::ToUtf8(dialogs.FileRequests.back().FileName), expected.string());
    for (const auto& [file, bytes] : before) {
      if (file == expected) continue;
      EXPECT_EQ(ReadAll(file), bytes) << file << " was written over";
    }
    // The document went to its own file.
    const std::string saved = ReadAll(expected);
    EXPECT_NE(saved.find("unsaved"), std::string::npos) << expected;
    if (c.documentFromFile) {
      EXPECT_TRUE(saved.starts_with("{\\rtf"));
      EXPECT_NE(saved.find("Dear reader"), std::string::npos);
    }
  }
}

// Keys typed into the document as the keyboard sends them, with the editor
// focused as after a click into it.
void TypeIntoDocument(app::TDravix1& w, const char* text) {
  QWidget* editor = w.RichEditor1().Widget();
  Settle();
  QApplication::setActiveWindow(&w);
  editor->setFocus();
  Settle();
  QTest::keyClicks(editor, QString::fromLatin1(text));
}

// A PDF opened on the documents tab comes in converted: what is on screen
// is the converted document, so saving it when the window closes proposes
// the RTF it was converted to, and the PDF keeps its bytes.
TEST(DocumentClose, AnOpenedPdfIsNeverWrittenOver) {
  ASSERT_TRUE(fs::exists("/usr/bin/pdftohtml")) << "pdftohtml missing (scripts/install-deps installs it)";
  const fs::path dir = FreshDir("close-pdf");
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  const fs::path pdf = dir / "docs" / "conv.pdf";
  fs::create_directories(pdf.parent_path());
  {
    richedit::TDvxRichEditorBase source;
    source.AddText(u"Quarterly figures");
    source.AddLineBreak();
    source.AddText(u"All regions grew.");
    richedit::TDvxRichEditorPDFIO io(&source);
    io.Options().DefaultFont.SetName(u"Arial");
    io.Save(pdf);
  }
  const std::string original = ReadAll(pdf);
  ASSERT_TRUE(original.starts_with("%PDF-"));

  auto& dialogs = AcceptProposedNames();
  dialogs.Paths.push_back(pdf);
  ASSERT_TRUE(PressAsUser(w.DocumentsTab().DCOpenBtn));
  richedit::TDvxRichEditor& ed = w.DocumentsTab().RichEditor1();
  for (int i = 0; i < 1000 && plat::ToUtf8(ed.PlainText()).find("regions") == std::string::npos; ++i) QTest::qWait(10);
  ASSERT_NE(plat::ToUtf8(ed.PlainText()).find("All regions grew."), std::string::npos) << "not converted";
  ASSERT_FALSE(ed.Modified);
  TypeIntoDocument(w, " Checked");
  ASSERT_TRUE(ed.Modified);

  dialogs.Choices.push_back(TMsgDlgResult::mrYes);
  EXPECT_TRUE(w.close());
  ASSERT_EQ(dialogs.Count(Kind::SaveFile), 1u);
  const fs::path converted = dir / "docs" / "conv.RTF";
  EXPECT_EQ(plat::ToUtf8(dialogs.FileRequests.back().FileName), converted.string());
  EXPECT_EQ(ReadAll(pdf), original) << "the PDF was written over";
  const std::string saved = ReadAll(converted);
  EXPECT_TRUE(saved.starts_with("{\\rtf")) << saved.substr(0, 40);
  EXPECT_NE(saved.find("Checked"), std::string::npos);
  EXPECT_NE(saved.find("Quarterly figures"), std::string::npos);
  EXPECT_EQ(saved.find("PDF Header"), std::string::npos);
}

// Clicks the tab of the main window, as a user does.
void ClickTab(app::TDravix1& w, QWidget* page) {
  QTabBar* bar = w.TabControl1->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(w.TabControl1->indexOf(page)).center());
  Settle();
  ASSERT_EQ(w.TabControl1->currentWidget(), page);
}

std::string Bar(app::TDravix1& w) { return w.Label1->text().toStdString(); }

// The status bar shows the file of the tab in front: the document's new
// name after a Save As, whichever tab was in front in between; the LAN
// tab's own file on the LAN tab, never the file of the tab before it.
TEST(DocumentStatus, TheBarShowsTheFileOfTheTabInFront) {
  const fs::path dir = FreshDir("status-bar");
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  const fs::path opened = dir / "doc_paragraphs.rtf", saved = dir / "rt_doc_paragraphs.rtf";
  std::ofstream(opened) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 First paragraph.\\par Second paragraph.\\par}";
  const fs::path picture = dir / "pics" / "out1.png", photo = dir / "photos" / "beach.png";
  for (const fs::path& p : {picture, photo}) {
    fs::create_directories(p.parent_path());
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(QString::fromStdString(p.string())));
  }

  auto& dialogs = ScriptDialogs();
  dialogs.Paths.push_back(opened);
  ASSERT_TRUE(PressAsUser(w.DocumentsTab().DCOpenBtn));
  EXPECT_EQ(Bar(w), opened.string());
  dialogs.Paths.push_back(saved);
  ASSERT_TRUE(PressAsUser(w.DocumentsTab().DCSaveBtn));
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(Bar(w), saved.string());

  struct Visit {
    const char* name;
    QWidget* page;
    std::string shown;  // the bar with the tab in front
  };
  // Before the other tabs opened anything, and after.
  for (bool filesOpened : {false, true}) {
    SCOPED_TRACE(filesOpened ? "every tab has a file" : "only the document has a file");
    if (filesOpened) {
      ClickTab(w, w.TabDrawings);
      w.DrawingsTab->OpenPicture(picture);
      ClickTab(w, w.TabShare);
      dialogs.Paths.push_back(photo);
      ASSERT_TRUE(PressAsUser(w.CloudPhotos->CldOpenBtn));
    }
    const Visit visits[] = {
        {"Drawings/Images", w.TabDrawings, filesOpened ? picture.string() : ""},
        {"LAN / Cloud / EMail", w.TabShare, filesOpened ? photo.string() : ""},
        {"Edit Document", w.TabDocuments, saved.string()},
        {"LAN / Cloud / EMail", w.TabShare, filesOpened ? photo.string() : ""},
        {"Spread Sheets", w.TabSprdShts, ""},
        {"LAN / Cloud / EMail", w.TabShare, filesOpened ? photo.string() : ""},
        {"Edit Document", w.TabDocuments, saved.string()},
    };
    for (const Visit& v : visits) {
      ClickTab(w, v.page);
      EXPECT_EQ(Bar(w), v.shown) << v.name;
    }
  }
  // The next save proposes the name saved under.
  auto& next = ScriptDialogs();
  ASSERT_TRUE(PressAsUser(w.DocumentsTab().DCSaveBtn));
  ASSERT_EQ(next.Count(Kind::SaveFile), 1u);
  EXPECT_EQ(plat::ToUtf8(next.FileRequests.back().FileName), saved.string());
}

}  // namespace

// doc_lists.rtf opened in the documents tab, saved as RTF and opened again:
// every item keeps its level and label (the open made a line break of the
// backslash that ends each saved item, and the levels moved by an item).
TEST(DocumentSave, ListsSavedAsRtfOpenWithTheirLevels) {
  const fs::path dir = FreshDir("lists-save-as");
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  const fs::path opened = dir / "doc_lists.rtf", saved = dir / "rt_doc_lists.rtf";
  fs::copy_file(fs::path(DVX_TEST_DATA_DIR) / "richedit" / "documents" / "doc_lists.rtf", opened);
  auto& dialogs = ScriptDialogs();
  auto items = [&] {
    richedit::TDvxRichEditor& ed = w.DocumentsTab().RichEditor1();
    std::vector<richedit::TREElement*> elements;
    for (const auto& e : ed.Elements()) elements.push_back(e.get());
    const std::vector<int32_t> levels = richedit::ListItemLevels(elements);
    std::vector<std::string> out;
    for (size_t k = 0; k + 1 < elements.size(); ++k)
      if (const auto* b = dynamic_cast<const richedit::TBulletElement*>(elements[k]))
        out.push_back(std::to_string(levels[k]) + " " + plat::ToUtf8(richedit::BulletLabelText(*b)) + " " +
                      plat::ToUtf8(elements[k + 1]->Text));
    return out;
  };
  dialogs.Paths.push_back(opened);
  ASSERT_TRUE(PressAsUser(w.DocumentsTab().DCOpenBtn));
  const std::vector<std::string> shown = items();
  ASSERT_GE(shown.size(), 20u);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    dialogs.Paths.push_back(saved);
    ASSERT_TRUE(PressAsUser(w.DocumentsTab().DCSaveBtn));
    ASSERT_TRUE(fs::exists(saved));
    dialogs.Paths.push_back(saved);
    ASSERT_TRUE(PressAsUser(w.DocumentsTab().DCOpenBtn));
    EXPECT_EQ(items(), shown);
  }
}
