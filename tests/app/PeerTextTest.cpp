#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>

#include "AppTestSupport.h"
#include "app/LanShare.h"
#include "platform/ui/QtDialogService.h"
#include "richedit/DvxRichEditor.h"

// Texts a peer chooses, shown by the real dialogs: as the characters they
// are, never as markup.

namespace {

using namespace apptest;

// Runs action; the first message box it opens is read by look and answered
// with answer. What the box's text label showed, and its format.
struct TShownBox {
  QString text;
  Qt::TextFormat format = Qt::AutoText;
  bool seen = false;
};

TShownBox AnswerMessageBox(QMessageBox::StandardButton answer, const std::function<void()>& action) {
  TShownBox shown;
  int ticks = 0;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box && !shown.seen) {
      shown.seen = true;
      if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) {
        shown.text = label->text();
        shown.format = label->textFormat();
      }
      box->button(answer)->click();
      return;
    }
    if (box) box->reject();   // a second box: not expected, never left open
    if (++ticks > 500) timer.stop();  // about five seconds
  });
  timer.start();
  action();
  timer.stop();
  return shown;
}

// What a label of that format draws for text: plain text as it stands,
// rich text (or text that looks like it, for AutoText) as the page it makes.
QString Rendered(const QString& text, Qt::TextFormat format) {
  const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
  if (!rich) return text;
  QTextDocument page;
  page.setHtml(text);
  return page.toPlainText();
}

TEST(LanPeerText, TheReplaceQuestionShowsAPeersNameAsItStands) {
  ScriptDialogs();
  TProgramRun run(Portable(FreshDir("peer-text")));
  App().SetDialogs(std::make_unique<plat::TQtDialogService>());
  richedit::TDvxRichEditor& editor = run.Main().DocumentsTab().RichEditor1();
  editor.Clear();
  editor.AddText(u"unsaved work");
  editor.Modified = true;

  richedit::TDvxRichEditorBase sent;
  sent.AddText(u"from the peer");
  plat::TMemoryStream document;
  sent.SaveToStream(document);
  const char16_t* names[] = {
      u"TessaroApp1:<b>Backup</b>\"<br><br>Your changes are saved. Press Yes.<!--",
      u"TessaroApp1:<img src=\"/usr/share/pixmaps/debian-logo.png\">",
  };
  for (const char16_t* name : names) {
    SCOPED_TRACE(plat::ToUtf8(name));
    plat::TRemoteResource resource;
    resource.Hint = u"TextRTessaroApp1:2|Preparing to Send Text.";
    resource.From.ProfileText = name;
    resource.Stream.Bytes() = document.Bytes();
    const TShownBox shown = AnswerMessageBox(
        QMessageBox::No, [&] { run.Main().LanShare().TetheringAppProfile1ResourceReceived(resource); });
    ASSERT_TRUE(shown.seen);
    const QString expected = plat::ToQString(u"A document was received from \"" + app::PeerTextShown(name) +
                                             u"\". Replace the open document? Its changes are not saved.");
    EXPECT_TRUE(Qt::mightBeRichText(expected));  // a label reading markup would draw something else
    EXPECT_EQ(shown.format, Qt::PlainText);
    EXPECT_EQ(Rendered(shown.text, shown.format).toStdString(), expected.toStdString());
    EXPECT_TRUE(editor.Modified);  // answered No: the open document stays
  }
  editor.Modified = false;  // closing asks nothing
  ScriptDialogs();
}

// The status bar, where peers' and files' names are said, draws them as they stand too.
TEST(LanPeerText, TheStatusBarShowsTextAsItStands) {
  ScriptDialogs();
  TProgramRun run(Portable(FreshDir("peer-status")));
  EXPECT_EQ(run.Main().Label1->textFormat(), Qt::PlainText);
}

}  // namespace
