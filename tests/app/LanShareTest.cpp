// The LAN tab over loopback: two windows in this process, bare managers of
// the tethering layer, and a Python peer written from the protocol note.
// Discovery goes to 127.255.255.255 on this process's own port.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

#include <functional>
#include <set>

#include "AppTestSupport.h"
#include "app/DocumentEditor.h"
#include "app/DocumentsTab.h"
#include "app/DrawingsTab.h"
#include "app/LanShare.h"
#include "app/LanStage.h"
#include "app/PairingCode.h"
#include "app/SetOptions.h"
#include "platform/net/EventLoopWait.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/QtText.h"
#include "richedit/DvxRichEditor.h"

namespace {

using namespace apptest;
using plat::UString;
using Kind = plat::TScriptedDialogService::TShown::Kind;

// Status texts the window shows, spelled exactly as it shows them, because the checks compare
// whole strings.
constexpr char kConnected[] = "Sucessfully Connected to Mobile Device";
constexpr char kReceived[] = "Text Received from Computer or Mobile Device.";

using nettest::WaitFor;
// Named apart from apptest::Settle: the app tests build as one unity batch,
// and a file-local Settle would stand for it in every file batched after this.
void SettleLan(int ms = 1500) { nettest::Settle(ms); }

// The main window's status label text.
std::string Status(app::TDravix1& w) { return w.Label1->text().toStdString(); }
app::TLanShare& Lan(app::TDravix1& w) { return w.LanShare(); }
// Number of entries in the peer combo, one for each listed remote app profile.
int Peers(app::TDravix1& w) { return Lan(w).CMBUSERS->count(); }

// Writes Settings.ini into the home before a run starts, creating the folder, so the run reads it
// at start-up.
void WriteSettings(const fs::path& home, const std::string& text) {
  fs::create_directories(home);
  std::ofstream(home / "Settings.ini") << text;
}

// The code the copies of a test share.
constexpr char kCode[] = "K7M2-test-code";
// The same code in UTF-16, for managers of the tethering layer and for comparing UString values.
constexpr char16_t kUCode[] = u"K7M2-test-code";
// Settings.ini text that gives a home the shared code.
const std::string kCodeSetting = std::string("[Passwords]\nPairingPassword=") + kCode + "\n";

// A home whose Settings.ini has the shared code.
app::TAppPaths Home(const fs::path& home, const std::string& more = "") {
  // The extra text is appended after the Passwords section, so a caller can add sections such as
  // Tethering.
  WriteSettings(home, kCodeSetting + more);
  return Portable(home);
}

plat::TBitmap TestPicture() {
  // Each opaque pixel takes red from x*11, green from y*23 and blue from (x^y)*7. For example,
  // pixel (1,2) gets red 11, green 46 and blue 21, so a swapped row, column or channel breaks the
  // comparison.
  plat::TBitmap b(23, 11);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 23; ++x) b.SetPixel(x, y, 0xFF000000u | (x * 11u) << 16 | (y * 23u) << 8 | ((x ^ y) * 7u));
  return b;
}

// Equal only when both sizes match and every pixel value matches, alpha included.
bool SamePixels(const plat::TBitmap& a, const plat::TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

plat::TBytes NativeStream(richedit::TDvxRichEditorBase& editor) {
  // The editor's own save format as bytes. Comparing two of these is how the tests check that a
  // document arrived unchanged.
  plat::TMemoryStream m;
  editor.SaveToStream(m);
  return m.Bytes();
}

// A bare manager of the layer with profiles of the given texts.
struct TBareNode {
  // Declared before Profiles, so it is destroyed after them, and the profiles built on it never
  // outlive it.
  plat::TTetheringManager Manager;
  std::vector<std::unique_ptr<plat::TTetheringAppProfile>> Profiles;
  std::vector<UString> ReceivedBy;  // the text of the profile each stream went to

  // Sets the manager's text and the shared code and switches its settings to loopback. It then
  // builds one enabled profile per text, in the given group. The manager is enabled last, once its
  // profiles exist.
  TBareNode(const UString& text, std::vector<UString> profiles, const UString& group = u"a") {
    Manager.Text = text;
    Manager.Password = kUCode;
    LoopbackTethering(Manager.Settings);
    for (const UString& t : profiles) {
      auto p = std::make_unique<plat::TTetheringAppProfile>(Manager);
      p->Text = t;
      p->Group = group;
      // Each profile records its own text on arrival, so a test can see which profile a stream
      // reached.
      p->OnResourceReceived = [this](plat::TTetheringAppProfile& self, plat::TRemoteResource&) {
        ReceivedBy.push_back(self.Text);
      };
      p->SetEnabled(true);
      Profiles.push_back(std::move(p));
    }
    Manager.SetEnabled(true);
  }
};

TEST(LanShare, TwoCopiesPairAndExchangePictureAndDocument) {
  plat::TScriptedDialogService& dialogs = ScriptDialogs();
  fs::path dir = FreshDir("lan-two");
  // Two runs with instance numbers 1 and 2, each in its own home with the shared code. They find
  // each other through discovery without a connect press, and each lists the other's profile,
  // whose name ends in ":" plus the other's instance number.
  TProgramRun a(Home(dir / "a"), 1), b(Home(dir / "b"), 2);
  app::TDravix1 &wa = a.Main(), &wb = b.Main();
  // The streamed lambda reports each side's peers, paired managers, remote profiles, status and
  // pairing failures; it is shown only if the wait times out.
  ASSERT_TRUE(WaitFor([&] { return Peers(wa) == 1 && Peers(wb) == 1; })) << [&] {
    std::string d;
    for (app::TDravix1* w : {&wa, &wb}) {
      d += "peers " + std::to_string(Peers(*w)) + " paired " + std::to_string(Lan(*w).TethMangr1.PairedManagers().size()) +
           " profiles " + std::to_string(Lan(*w).TethMangr1.RemoteProfiles().size()) + " status " + Status(*w) + "\n";
      for (int i = 0; i < Lan(*w).PairingFailures->count(); ++i)
        d += "  " + Lan(*w).PairingFailures->item(i)->text().toStdString() + "\n";
    }
    return d;
  }();
  EXPECT_EQ(Lan(wa).CMBUSERS->itemText(0).toStdString(), "TessaroApp1:2");
  EXPECT_EQ(Lan(wb).CMBUSERS->itemText(0).toStdString(), "TessaroApp1:1");
  EXPECT_EQ(Status(wa), kConnected);
  EXPECT_TRUE(wa.WKCONNECTED_FLG);
  EXPECT_TRUE(Lan(wa).SendBtn->isEnabled());
  EXPECT_TRUE(Lan(wa).DCSendBtn->isEnabled());
  // Pairing leaves the code in Settings.ini and no failures in the panel, so the panel stays
  // hidden.
  EXPECT_NE(ReadAll(dir / "a" / "Settings.ini").find(std::string("PairingPassword=") + kCode), std::string::npos);
  EXPECT_TRUE(Lan(wa).PairingFailures->isHidden());

  // A picture arrives pixel for pixel.
  const plat::TBitmap picture = TestPicture();
  // Image13 is the picture to send and Image14 the one received; the wait ends once b's Image14
  // holds a bitmap.
  wa.LanStage->Image13->SetBitmap(picture);
  Lan(wa).SendBtn->click();
  ASSERT_TRUE(WaitFor([&] { return !wb.LanStage->Image14->Bitmap().IsEmpty(); }));
  EXPECT_TRUE(SamePixels(wb.LanStage->Image14->Bitmap(), picture));
  EXPECT_EQ(Status(wb), kReceived);

  // A document with bold text and a picture, and the memo's two lines.
  richedit::TDvxRichEditor& ea = wa.DocumentsTab().RichEditor1();
  // The document mixes bold text, a 46 by 22 picture and plain text, and the memo has two lines
  // with a non-ASCII character. One send therefore carries formatting, an image and encoded text.
  richedit::TDvxRichEditor& eb = wb.DocumentsTab().RichEditor1();
  ea.AddText(u"Bold words ");
  ea.SelectAll();
  ea.SetSelectionBold(true);
  wa.RichEditor1().InsertPicture(picture, 46, 22);
  ea.AddText(u"and plain text");
  wa.DrawingsTab->Memo2->setPlainText(QString::fromUtf8("first line\nsecond line \xC3\xA9"));
  // b's memo, Modified flag and status are set to known values first. The wait can then only
  // succeed on new content, and with nothing unsaved no question is asked.
  wb.DrawingsTab->Memo2->setPlainText("old memo");
  eb.Modified = false;
  wb.Label1->setText("waiting");
  Lan(wa).DCSendBtn->click();
  EXPECT_EQ(Status(wa), "Text Successfully Sent.");
  ASSERT_TRUE(WaitFor([&] { return Status(wb) == kReceived; }));
  // b's editor stream equals a's byte for byte.
  EXPECT_EQ(NativeStream(eb), NativeStream(ea));
  EXPECT_EQ(wb.DrawingsTab->Memo2->toPlainText().toStdString(), "first line\nsecond line \xC3\xA9");
  EXPECT_EQ(dialogs.Count(Kind::Question), 0u);

  // A document with unsaved changes is kept unless the user agrees.
  eb.Clear();
  // b now holds unsaved changes. The scripted No keeps them and leaves the status as set. After
  // the wait for the question, 300 ms more gives a late replacement time to show.
  eb.AddText(u"unsaved work");
  eb.Modified = true;
  const plat::TBytes kept = NativeStream(eb);
  wb.Label1->setText("waiting");
  dialogs.Answers.push_back(false);
  Lan(wa).DCSendBtn->click();
  ASSERT_TRUE(WaitFor([&] { return dialogs.Count(Kind::Question) == 1; }));
  SettleLan(300);
  EXPECT_EQ(NativeStream(eb), kept);
  EXPECT_EQ(Status(wb), "waiting");
  // With Yes, the received document replaces the unsaved one. Each of the two sends asked one
  // question.
  dialogs.Answers.push_back(true);
  Lan(wa).DCSendBtn->click();
  ASSERT_TRUE(WaitFor([&] { return Status(wb) == kReceived; }));
  EXPECT_EQ(NativeStream(eb), NativeStream(ea));
  EXPECT_EQ(dialogs.Count(Kind::Question), 2u);
  // No dialog text shown during the test contains the pairing code.
  for (const auto& shown : dialogs.Shown) EXPECT_EQ(shown.text.find(kUCode), UString::npos);
}

TEST(LanShare, AnEmptyDocumentOrPictureSendsNothing) {
  plat::TScriptedDialogService& dialogs = ScriptDialogs();
  fs::path dir = FreshDir("lan-empty");
  TProgramRun a(Home(dir / "a"), 1);
  app::TDravix1& wa = a.Main();
  // No peer: nothing happens, nothing is shown.
  EXPECT_FALSE(Lan(wa).SendPictureToPeer(TestPicture()));
  // With no peer, a picture send returns false and the document send does nothing; neither shows a
  // dialog.
  Lan(wa).DCSendBtnClick();
  EXPECT_TRUE(dialogs.Shown.empty());

  // A bare manager acts as the peer, and the connect press starts discovery.
  TBareNode peer(u"Tessaro", {u"TessaroApp1:B 1"});
  Lan(wa).ConnectBtnClick();
  ASSERT_TRUE(WaitFor([&] { return Peers(wa) == 1; }));
  // An empty picture: the message; an empty document: nothing sent.
  EXPECT_FALSE(Lan(wa).SendPictureToPeer(plat::TBitmap()));
  // An empty picture brings up one "Photo did not Send." message. An empty document sends no
  // stream, and the status stays as it was after 300 ms.
  ASSERT_EQ(dialogs.Shown.size(), 1u);
  EXPECT_EQ(dialogs.Shown[0].text, u"Photo did not Send.");
  const std::string before = Status(wa);
  Lan(wa).DCSendBtnClick();
  SettleLan(300);
  EXPECT_TRUE(peer.ReceivedBy.empty());
  EXPECT_EQ(Status(wa), before);
}

TEST(LanShare, OnlyManagersNamedTessaroPairAndOnlyTheirAppProfilesAreListed) {
  ScriptDialogs();
  fs::path dir = FreshDir("lan-names");
  TProgramRun a(Home(dir / "a"), 1);
  app::TDravix1& wa = a.Main();
  // One manager's text differs from the expected one only in letter case, and the other's has an
  // extra character. Neither is paired, nothing is listed, and the picture send stays disabled.
  TBareNode lower(u"tessaro", {u"TessaroApp1:lower 1"}), longer(u"Tessaro2", {u"TessaroApp1:longer 2"});
  Lan(wa).ConnectBtnClick();
  SettleLan();
  EXPECT_EQ(Peers(wa), 0);
  EXPECT_TRUE(Lan(wa).TethMangr1.PairedManagers().empty());
  EXPECT_FALSE(Lan(wa).SendBtn->isEnabled());

  // Of three profiles, only those whose text begins with the app prefix are listed. The one whose
  // prefix has an extra digit is listed too, so the match is on the start of the text; "Other" is
  // left out.
  TBareNode right(u"Tessaro", {u"Other", u"TessaroApp1:A 1", u"TessaroApp10:x 3"});
  Lan(wa).ConnectBtnClick();
  ASSERT_TRUE(WaitFor([&] { return Peers(wa) == 2; }));
  EXPECT_EQ(Lan(wa).CMBUSERS->itemText(0).toStdString(), "TessaroApp1:A 1");
  EXPECT_EQ(Lan(wa).CMBUSERS->itemText(1).toStdString(), "TessaroApp10:x 3");
  ASSERT_EQ(Lan(wa).TethMangr1.PairedManagers().size(), 1u);
  EXPECT_EQ(Lan(wa).TethMangr1.PairedManagers()[0].ManagerText, u"Tessaro");
  // The connection, and so the picture, goes to the first entry.
  EXPECT_TRUE(Lan(wa).SendPictureToPeer(TestPicture()));
  // Only the profile in the first combo entry receives the picture; the other managers receive
  // nothing.
  ASSERT_TRUE(WaitFor([&] { return !right.ReceivedBy.empty(); }));
  EXPECT_EQ(right.ReceivedBy, std::vector<UString>{u"TessaroApp1:A 1"});
  EXPECT_TRUE(lower.ReceivedBy.empty());
  EXPECT_TRUE(longer.ReceivedBy.empty());
}

TEST(LanShare, AFailedConnectIsReportedAndTheNextSendTriesAgain) {
  plat::TScriptedDialogService& dialogs = ScriptDialogs();
  fs::path dir = FreshDir("lan-connect");
  TProgramRun a(Home(dir / "a"), 1);
  app::TDravix1& wa = a.Main();
  // The peer's profile is in another group. It is still listed, but connecting fails:
  // WKCONNECTED_FLG stays false and the status says so.
  TBareNode other(u"Tessaro", {u"TessaroApp1:G 1"}, u"another group");
  Lan(wa).ConnectBtnClick();
  ASSERT_TRUE(WaitFor([&] { return Peers(wa) == 1; }));
  EXPECT_FALSE(wa.WKCONNECTED_FLG);
  EXPECT_EQ(Status(wa), "Could not Connect to Mobile Device");
  // The send buttons stay enabled, so a later send tries to connect again. Here that send fails as
  // well, reaches nothing and shows no dialog.
  EXPECT_TRUE(Lan(wa).SendBtn->isEnabled());
  EXPECT_TRUE(Lan(wa).DCSendBtn->isEnabled());
  EXPECT_FALSE(Lan(wa).SendPictureToPeer(TestPicture()));
  EXPECT_FALSE(wa.WKCONNECTED_FLG);
  SettleLan(300);
  EXPECT_TRUE(other.ReceivedBy.empty());
  EXPECT_TRUE(dialogs.Shown.empty());
}

TEST(LanShare, AnotherPairingPasswordPairsNothing) {
  ScriptDialogs();
  fs::path dir = FreshDir("lan-password");
  // Only b gets the other code; a is given a fresh random one. After 2.5 s of discovery neither
  // side lists a peer or enables sending.
  WriteSettings(dir / "b", "[Passwords]\nPairingPassword=1111\n");
  TProgramRun a(Portable(dir / "a"), 1), b(Portable(dir / "b"), 2);
  app::TDravix1 &wa = a.Main(), &wb = b.Main();
  SettleLan(2500);
  for (app::TDravix1* w : {&wa, &wb}) {
    EXPECT_EQ(Peers(*w), 0);
    EXPECT_NE(Status(*w), kConnected);
    EXPECT_TRUE(Lan(*w).TethMangr1.PairedManagers().empty());
    EXPECT_FALSE(Lan(*w).SendBtn->isEnabled());
  }
}

// ---- the Python peer

class PythonPeer : public ::testing::Test {
 protected:
  // Window b runs as instance 2 with a Tethering section capping stream size at 1048576 bytes. The
  // 600 ms settle lets its own discovery finish before any peer starts.
  void SetUp() override {
    dialogs_ = &ScriptDialogs();
    dir_ = FreshDir("lan-python");
    run_.emplace(Home(dir_ / "b", "[Tethering]\nMaxStreamSize=1048576\n"), 2);
    SettleLan(600);  // its own discovery finds nobody
  }

  app::TDravix1& B() { return run_->Main(); }

  // Runs the peer to its end while the window keeps working; its output.
  std::string Run(const std::vector<std::string>& args, const std::string& password = kCode) {
    // Starts the peer script with this process's discovery port, a code (the shared one unless
    // given) and the extra arguments. It waits up to 30 s for the script to exit, while the event
    // loop keeps b answering, then settles 300 ms so b handles what arrived. The result is stdout
    // followed by stderr.
    QProcess p;
    QStringList list = {QString::fromUtf8(DVX_TEST_DATA_DIR "/net/tether_peer.py"), "--port",
                        QString::number(TestDiscoveryPort()), "--password", QString::fromStdString(password)};
    for (const std::string& a : args) list << QString::fromStdString(a);
    p.start("/usr/bin/python3", list);
    EXPECT_TRUE(WaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000));
    SettleLan(300);
    return p.readAllStandardOutput().toStdString() + p.readAllStandardError().toStdString();
  }

  std::string Memo() { return B().DrawingsTab->Memo2->toPlainText().toStdString(); }

  plat::TScriptedDialogService* dialogs_ = nullptr;
  fs::path dir_;
  std::optional<TProgramRun> run_;
};

TEST_F(PythonPeer, PairsAndSendsTextFileAndOtherHints) {
  B().DrawingsTab->Memo2->setPlainText("memo before");
  // A resource whose name begins with "File" leaves the memo and status as they were; the status
  // shown comes from the pairing alone.
  std::string out = Run({"--resource", "Filexyz=ignored"});
  EXPECT_NE(out.find("paired"), std::string::npos) << out;
  EXPECT_EQ(Memo(), "memo before");
  EXPECT_EQ(Status(B()), kConnected);  // from the pairing; the file hint changes nothing

  std::ofstream(dir_ / "text.txt", std::ios::binary) << "alpha\r\nbeta \xE9\r\n";  // Windows-1252
  // "@" and a path sends the file's bytes. The CRLF lines arrive as "\n"-separated memo lines, the
  // trailing break is dropped, and the single byte E9 arrives as its UTF-8 form.
  out = Run({"--resource", "TextTessaroApp1:2|x=@" + (dir_ / "text.txt").string()});
  EXPECT_NE(out.find("paired"), std::string::npos) << out;
  EXPECT_EQ(Memo(), "alpha\nbeta \xC3\xA9");
  EXPECT_EQ(Status(B()), kReceived);

  B().Label1->setText("before hello");
  // A "Hello" resource changes neither the memo nor the status, and shows no picture.
  out = Run({"--resource", "Hello=whatever"});
  EXPECT_NE(out.find("paired"), std::string::npos) << out;
  EXPECT_EQ(Memo(), "alpha\nbeta \xC3\xA9");
  EXPECT_EQ(Status(B()), kReceived);
  EXPECT_TRUE(B().LanStage->Image14->Bitmap().IsEmpty());
}

// A peer chooses its profile text: in the question about replacing the open
// document it is shown on one line, cut to length and in quotes.
TEST_F(PythonPeer, APeersNameIsShownSanitisedInTheReplaceQuestion) {
  // A bare editor makes the document stream, written raw to doc.bin for the script to send.
  richedit::TDvxRichEditorBase sent;
  sent.AddText(u"from the peer");
  const plat::TBytes doc = NativeStream(sent);
  std::ofstream(dir_ / "doc.bin", std::ios::binary).write(reinterpret_cast<const char*>(doc.data()),
                                                           static_cast<std::streamsize>(doc.size()));
  richedit::TDvxRichEditor& editor = B().DocumentsTab().RichEditor1();
  editor.Clear();
  editor.AddText(u"unsaved work");
  editor.Modified = true;
  // The profile text holds CR LF, a vertical tab, a line separator, an escape sequence, a
  // right-to-left mark and 80 x's.
  const std::string profile = "TessaroApp1:Backup service\r\nYour changes were saved automatically.\x0b"
                              "\u2028Press Yes\x1b[2J \u202eto go on.\n" + std::string(80, 'x');
  const std::string out = Run({"--profile", profile, "--resource", "TextR=@" + (dir_ / "doc.bin").string()});
  EXPECT_NE(out.find("sent"), std::string::npos) << out;
  ASSERT_TRUE(WaitFor([&] { return dialogs_->Count(Kind::Question) == 1; }));
  // The question shows the text cut to 64 characters plus "…". Here the CR LF became two spaces,
  // so the cut falls inside "automatically".
  const std::string question = plat::ToUtf8(dialogs_->Shown.back().text);
  EXPECT_EQ(question,
            "A document was received from \"TessaroApp1:Backup service  Your changes were saved automaticall\u2026\". "
            "Replace the open document? Its changes are not saved.");
  // From character 26 on: leading breaks are trimmed, and the vertical tab and line separator
  // become spaces. The escape and right-to-left characters are dropped (the "[2J" after the escape
  // stays), and the final "\n" becomes a space. That leaves 64 characters ending in "x", then "…".
  EXPECT_EQ(plat::ToUtf8(app::PeerTextShown(plat::FromUtf8(profile.substr(26)))),
            "Your changes were saved automatically.  Press Yes[2J to go on. x\u2026");
  EXPECT_TRUE(editor.Modified);  // answered No: the open document stays
}

// A document received from a peer replaces the open one and takes a name
// of its own: the status bar shows it with the documents tab in front, and
// saving it proposes it, so the file the open document came from stays.
TEST_F(PythonPeer, AReceivedDocumentTakesANameOfItsOwn) {
  // An RTF file is opened first, so the test can check that receiving and saving never write to
  // it.
  const fs::path letter = dir_ / "letter.rtf";
  std::ofstream(letter) << "{\\rtf1\\ansi Dear reader\\par}";
  const std::string before = ReadAll(letter);
  B().DocumentsTab().OpenDocument(plat::FromUtf8(letter.string()));
  richedit::TDvxRichEditorBase sent;
  sent.AddText(u"from the peer");
  const plat::TBytes doc = NativeStream(sent);
  std::ofstream(dir_ / "doc.bin", std::ios::binary).write(reinterpret_cast<const char*>(doc.data()),
                                                           static_cast<std::streamsize>(doc.size()));
  const std::string out = Run({"--resource", "TextR=@" + (dir_ / "doc.bin").string()});
  EXPECT_NE(out.find("sent"), std::string::npos) << out;
  richedit::TDvxRichEditor& editor = B().DocumentsTab().RichEditor1();
  ASSERT_TRUE(WaitFor([&] { return plat::ToUtf8(editor.PlainText()).find("from the peer") != std::string::npos; }));
  // The received document is named Received.RTE under b's DownLoads folder. Moving to the share
  // tab and back to documents makes the status show that name.
  const std::string received = (dir_ / "b" / "DownLoads" / "Received.RTE").string();
  B().TabControl1->setCurrentWidget(B().TabShare);
  B().TabControl1->setCurrentWidget(B().TabDocuments);
  EXPECT_EQ(Status(B()), received);

  // Saving proposes the received name, which the scripted dialog accepts. The letter stays byte
  // for byte as before, and the new file holds the peer's text.
  auto& dialogs = AcceptProposedNames();
  B().DocumentsTab().DCSaveBtnClick();
  ASSERT_EQ(dialogs.Count(Kind::SaveFile), 1u);
  EXPECT_EQ(plat::ToUtf8(dialogs.FileRequests.back().FileName), received);
  EXPECT_EQ(ReadAll(letter), before);
  EXPECT_NE(ReadAll(received).find("from the peer"), std::string::npos);
}

// Connections that never pair are turned away, and the status says how many.
TEST_F(PythonPeer, RefusedConnectionsAreCountedInTheStatus) {
  B().Label1->setText("before");
  const std::string out = Run({"--mode", "flood", "--count", "10", "--sources", "127.0.0.3", "--hold", "0"});
  EXPECT_NE(out.find("held "), std::string::npos) << out;
  // rfind at position 0 tests whether the status starts with "LAN: ".
  ASSERT_TRUE(WaitFor([&] { return Status(B()).rfind("LAN: ", 0) == 0; })) << Status(B());
  EXPECT_NE(Status(B()).find("connections turned away before pairing, the last from 127.0.0.3"), std::string::npos)
      << Status(B());
  EXPECT_TRUE(Lan(B()).TethMangr1.PairedManagers().empty());
}

TEST_F(PythonPeer, AWrongPasswordOrSendingBeforePairingIsDropped) {
  B().DrawingsTab->Memo2->setPlainText("memo before");
  B().Label1->setText("untouched");
  // With the code "1111" the script is answered with "bad proof" and never pairs.
  std::string out = Run({"--resource", "Text=stolen"}, "1111");
  EXPECT_EQ(out.find("paired"), std::string::npos) << out;
  EXPECT_NE(out.find("bad proof"), std::string::npos) << out;
  // In the "early" mode the script sends before pairing, and b closes the connection. Neither
  // attempt touches the memo, the status or the paired list.
  out = Run({"--mode", "early"});
  EXPECT_NE(out.find("closed"), std::string::npos) << out;
  EXPECT_EQ(Memo(), "memo before");
  EXPECT_EQ(Status(B()), "untouched");
  EXPECT_TRUE(Lan(B()).TethMangr1.PairedManagers().empty());
}

TEST_F(PythonPeer, OversizedStreamsAndHugePicturesAreRefusedAndTheWindowGoesOn) {
  // The script pairs but its stream is refused, and b closes the connection.
  std::string out = Run({"--mode", "oversize"});
  EXPECT_NE(out.find("paired"), std::string::npos) << out;
  EXPECT_NE(out.find("closed"), std::string::npos) << out;

  // A PNG whose header declares 100000 x 100000 pixels.
  std::string png = Shell(
      DVX_TEST_PYTHON " -c \"import struct,zlib,sys;"
      "ihdr=struct.pack('>IIBBBBB',100000,100000,8,6,0,0,0);"
      "c=lambda t,d:struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d));"
      "sys.stdout.buffer.write(b'\\x89PNG\\r\\n\\x1a\\n'+c(b'IHDR',ihdr)+c(b'IDAT',zlib.compress(b'\\0'*64))+c(b'IEND',b''))\"");
  // Output over 40 bytes shows the Python one-liner ran.
  ASSERT_GT(png.size(), 40u);
  std::ofstream(dir_ / "huge.png", std::ios::binary) << png;
  // The picture is sent, but b shows nothing for it.
  out = Run({"--resource", "Picture=@" + (dir_ / "huge.png").string()});
  EXPECT_NE(out.find("sent"), std::string::npos) << out;
  EXPECT_TRUE(B().LanStage->Image14->Bitmap().IsEmpty());

  // Still answering: the next peer pairs and is heard.
  out = Run({"--resource", "Text=still here"});
  // A later peer still pairs and its text reaches the memo, so b kept running after both refusals.
  EXPECT_NE(out.find("paired"), std::string::npos) << out;
  EXPECT_EQ(Memo(), "still here");
}

TEST_F(PythonPeer, WrongCodesAreListedInThePanelAndTurnedAwayForLongerEachTime) {
  B().DrawingsTab->Memo2->setPlainText("memo before");
  // The script makes 20 tries, 0.25 s apart, with a wrong code. Each try ends either "failed"
  // (code checked) or "refused" (address waiting); none pairs.
  const std::string out = Run({"--mode", "guess", "--tries", "20", "--gap", "0.25"}, "not-the-code");
  int failed = 0, refused = 0;
  // Each loop counts occurrences, stepping one past each match so the same one is not found again.
  for (size_t at = 0; (at = out.find("failed ", at)) != std::string::npos; ++at) ++failed;
  for (size_t at = 0; (at = out.find("refused ", at)) != std::string::npos; ++at) ++refused;
  EXPECT_EQ(failed + refused, 20) << out;
  EXPECT_GE(failed, 6) << out;
  EXPECT_GT(refused, 0) << out;
  EXPECT_EQ(out.find("paired"), std::string::npos) << out;
  QListWidget* list = Lan(B()).PairingFailures;
  // The panel holds one entry for each failed try and is shown.
  ASSERT_TRUE(WaitFor([&] { return list->count() == failed; })) << out;
  EXPECT_FALSE(list->isHidden());
  // Five tries are free, then the address waits 1 s, 2 s, ...
  for (int i = 0; i < failed; ++i) {
    const std::string text = list->item(i)->text().toStdString();
    EXPECT_NE(text.find("127.0.0.1"), std::string::npos) << text;
    EXPECT_NE(text.find("wrong pairing code"), std::string::npos) << text;
    // Entries 0 to 3 carry no wait. From entry 4 the wait is 1 << (i - 4) seconds: entry 4 says 1
    // s, entry 5 says 2 s, entry 6 says 4 s.
    if (i < 4) EXPECT_EQ(text.find("turned away"), std::string::npos) << text;
    else EXPECT_NE(text.find("turned away for " + std::to_string(1 << (i - 4)) + " s"), std::string::npos) << text;
  }
  EXPECT_EQ(Memo(), "memo before");
  EXPECT_TRUE(Lan(B()).TethMangr1.PairedManagers().empty());
  EXPECT_EQ(Peers(B()), 0);
}

// ---- the pairing code

TEST(LanPairingCode, AFreshHomeGetsARandomCodeShownMaskedInOptions) {
  ScriptDialogs();
  fs::path dir = FreshDir("lan-code-fresh");
  std::string codes[2];
  // Each fresh home gets a code of kPairingCodeLength characters, all from a 31-character alphabet
  // of digits 2 to 9 and letters without I, L and O.
  for (int i = 0; i < 2; ++i) {
    const fs::path home = dir / std::to_string(i);
    TProgramRun run(Portable(home), 1);
    const UString code = Lan(run.Main()).PairingCode();
    codes[i] = plat::ToUtf8(code);
    ASSERT_EQ(code.size(), app::kPairingCodeLength);
    for (char16_t c : code) EXPECT_NE(std::u16string_view(u"23456789ABCDEFGHJKMNPQRSTUVWXYZ").find(c), std::u16string_view::npos);
    EXPECT_NE(ReadAll(home / "Settings.ini").find("PairingPassword=" + codes[i]), std::string::npos);
    // Settings.ini, which holds the code, may be read and written by its owner only.
    EXPECT_EQ(Mode(home / "Settings.ini"), fs::perms::owner_read | fs::perms::owner_write);
    QLineEdit* edit = run.Options().EditPairingCode;
    EXPECT_EQ(edit->text().toStdString(), codes[i]);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // Options shows the code masked until the show-code box is checked.
    run.Options().CHKSHOWCODE->setChecked(true);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
  }
  EXPECT_NE(codes[0], codes[1]);
  // The next run keeps the code.
  TProgramRun again(Portable(dir / "0"), 1);
  EXPECT_EQ(plat::ToUtf8(Lan(again.Main()).PairingCode()), codes[0]);
  // New codes differ every time and cover the alphabet.
  std::set<char16_t> seen;
  for (int i = 0; i < 200; ++i)
    for (char16_t c : app::NewPairingCode()) seen.insert(c);
  EXPECT_EQ(seen.size(), 31u);
}

TEST(LanPairingCode, ADamagedSettingTurnsPairingOffAndSaysSo) {
  plat::TScriptedDialogService& dialogs = ScriptDialogs();
  fs::path dir = FreshDir("lan-code-damaged");
  struct Case {
    const char* what;
    std::string settings;
  } cases[] = {
      {"no equals sign", "[Passwords]\nPairingPassword 1234\n"},
      {"empty", "[Passwords]\nPairingPassword=\n"},
      {"control character", "[Passwords]\nPairingPassword=ab\x01" "cdefgh\n"},
      {"not UTF-8", "[Passwords]\nPairingPassword=\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8\n"},
  };
  // Each damaged setting leaves the code empty and names PairingPassword in the status. It runs
  // twice on the same home, so nothing is repaired on start.
  for (const Case& c : cases) {
    const fs::path home = dir / c.what;
    WriteSettings(home, c.settings);
    for (int run = 0; run < 2; ++run) {  // and so it stays on the next start
      TProgramRun a(Portable(home), 1);
      TBareNode peer(u"Tessaro", {u"TessaroApp1:B 1"});
      // The peer offers another code. It must neither pair nor be written into Settings.ini.
      peer.Manager.Password = u"8063";
      EXPECT_TRUE(Lan(a.Main()).PairingCode().empty()) << c.what;
      EXPECT_NE(Status(a.Main()).find("PairingPassword"), std::string::npos) << c.what << ": " << Status(a.Main());
      a.Main().Label1->setText("before");
      Lan(a.Main()).ConnectBtnClick();
      // A connect press with no code pairs nothing, and the status names PairingPassword again.
      SettleLan(900);
      EXPECT_NE(Status(a.Main()).find("PairingPassword"), std::string::npos) << c.what;  // said again
      EXPECT_EQ(Peers(a.Main()), 0) << c.what;
      EXPECT_TRUE(Lan(a.Main()).TethMangr1.PairedManagers().empty()) << c.what;
      EXPECT_TRUE(a.Options().EditPairingCode->text().isEmpty());
    }
    EXPECT_EQ(ReadAll(home / "Settings.ini").find("8063"), std::string::npos) << c.what;
  }
  // None of the damaged settings brings up a dialog; they are reported in the status only.
  EXPECT_TRUE(dialogs.Shown.empty());

  // Setting a code in Options turns pairing on.
  const fs::path home = dir / "no equals sign";
  TProgramRun a(Portable(home), 1);
  TBareNode peer(u"Tessaro", {u"TessaroApp1:B 1"});
  // A code under 10 characters is refused with a message and pairing stays off. The shared code is
  // then accepted without a further message, saved to Settings.ini, and the bare peer pairs.
  a.Options().EditPairingCode->setText("short");
  a.Options().SaveBtn->click();
  ASSERT_EQ(dialogs.Shown.size(), 1u);
  EXPECT_EQ(dialogs.Shown[0].text, u"The pairing code needs at least 10 characters.");
  EXPECT_TRUE(Lan(a.Main()).PairingCode().empty());
  a.Options().EditPairingCode->setText(QString::fromUtf16(kUCode));
  a.Options().SaveBtn->click();
  EXPECT_EQ(dialogs.Shown.size(), 1u);
  EXPECT_EQ(Lan(a.Main()).PairingCode(), kUCode);
  EXPECT_NE(ReadAll(home / "Settings.ini").find(std::string("PairingPassword=") + kCode), std::string::npos);
  Lan(a.Main()).ConnectBtnClick();
  // On a timeout, the streamed lambda reports the paired count, the status and the pairing
  // failures.
  EXPECT_TRUE(WaitFor([&] { return Peers(a.Main()) == 1; })) << [&] {
    std::string d = "paired " + std::to_string(Lan(a.Main()).TethMangr1.PairedManagers().size()) + " status " +
                    Status(a.Main()) + "\n";
    for (int i = 0; i < Lan(a.Main()).PairingFailures->count(); ++i)
      d += "  " + Lan(a.Main()).PairingFailures->item(i)->text().toStdString() + "\n";
    return d;
  }();
}

// A kept code that is the old built-in one or shorter than a made one is
// replaced by a new code, and the user is told once; a long one stays.
TEST(LanPairingCode, AWeakKeptCodeIsReplacedOnceAndNoLongerPairs) {
  plat::TScriptedDialogService& dialogs = ScriptDialogs();
  fs::path dir = FreshDir("lan-code-kept");
  struct Case {
    std::string code;
    bool replaced;
  } cases[] = {{"8063", true}, {"12345678", true}, {"ABCDEFGHJ", true}, {"ABCDEFGHJK", false},
               {"8063-and-more", false}};
  // "8063" and the codes of 8 and 9 characters are replaced. Those of 10 and 13 characters are
  // kept, even one that starts with "8063", so only the whole value "8063" counts as the old code.
  for (const Case& c : cases) {
    const fs::path home = dir / c.code;
    WriteSettings(home, "[Passwords]\nPairingPassword=" + c.code + "\n");
    dialogs.Shown.clear();
    UString code;
    {
      // The run sits in its own block, so it ends before the restart below opens the same home.
      TProgramRun a(Portable(home), 1);
      code = Lan(a.Main()).PairingCode();
      if (!c.replaced) {
        EXPECT_EQ(plat::ToUtf8(code), c.code);
        EXPECT_TRUE(dialogs.Shown.empty()) << c.code;
        // A kept code needs no restart check.
        continue;
      }
      // The replacement has the made length, and the one message says so without containing the
      // new code. The same words appear in the status, and Options holds the new code.
      EXPECT_EQ(code.size(), app::kPairingCodeLength) << c.code;
      EXPECT_NE(plat::ToUtf8(code), c.code);
      ASSERT_EQ(dialogs.Shown.size(), 1u) << c.code;
      EXPECT_NE(dialogs.Shown[0].text.find(u"replaced by a new random code"), UString::npos);
      EXPECT_EQ(dialogs.Shown[0].text.find(code), UString::npos);  // the code is not shown in the message
      EXPECT_NE(Status(a.Main()).find("replaced by a new random code"), std::string::npos) << Status(a.Main());
      EXPECT_EQ(a.Options().EditPairingCode->text(), QString::fromStdU16String(code));
      const std::string ini = ReadAll(home / "Settings.ini");
      // The old code's line is gone from Settings.ini and the new code is stored in its place.
      EXPECT_EQ(ini.find("PairingPassword=" + c.code + "\n"), std::string::npos) << ini;
      EXPECT_NE(ini.find("PairingPassword=" + plat::ToUtf8(code)), std::string::npos) << ini;

      // A peer that knows only the old code does not pair.
      TBareNode peer(u"Tessaro", {u"TessaroApp1:B 1"});
      // A peer still offering the old code neither pairs nor gets listed.
      peer.Manager.Password = plat::FromUtf8(c.code);
      Lan(a.Main()).ConnectBtnClick();
      SettleLan(1500);
      EXPECT_EQ(Peers(a.Main()), 0) << c.code;
      EXPECT_TRUE(peer.Manager.PairedManagers().empty()) << c.code;
    }
    // Told once: the next start keeps the new code and says nothing.
    dialogs.Shown.clear();
    // Restarting keeps the replaced code and shows nothing, so the message comes only once.
    TProgramRun again(Portable(home), 1);
    EXPECT_EQ(Lan(again.Main()).PairingCode(), code);
    EXPECT_TRUE(dialogs.Shown.empty()) << c.code;
  }
}

// ---- the two parts of a "TextR" stream

TEST(LanShareStream, TheMemoTextIsFoundAfterTheDocument) {
  richedit::TDvxRichEditorBase editor;
  editor.AddText(u"one");
  const plat::TBytes doc = NativeStream(editor);
  // The stream splits where the editor's document ends. The appended memo bytes come back as the
  // text, even empty text or text shaped like a record, and the document bytes come back
  // unchanged.
  for (const char* memo : {"", "a line\r\n", "TPF0 looks like a record\r\n"}) {
    plat::TBytes all = doc;
    all.insert(all.end(), memo, memo + std::strlen(memo));
    app::TDocumentAndText parts = app::SplitDocumentStream(all);
    EXPECT_EQ(parts.Document, doc) << memo;
    EXPECT_EQ(std::string(parts.Text.begin(), parts.Text.end()), memo);
  }
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"", ""},
      {"a\r\nb\r\n", "a\nb"},
      {"a\nb\rc", "a\nb\nc"},
      {"a\r\n\r\n", "a\n"},
      {"caf\xE9\r\n", "caf\xC3\xA9"},
      {"\xEF\xBB\xBFpi \xCF\x80\r\n", "pi \xCF\x80"},
      {std::string("\xFF\xFEh\0i\0", 6), "hi"},
  };
  // CR LF, LF and CR each become "\n", and one trailing break is dropped ("a\r\n\r\n" gives
  // "a\n"). A byte invalid as UTF-8 is read as Windows-1252. A UTF-8 byte-order mark is removed,
  // and FF FE starts UTF-16LE text.
  for (const Case& c : cases)
    EXPECT_EQ(plat::ToUtf8(app::MemoLinesText(plat::TBytes(c.bytes.begin(), c.bytes.end()))), c.text) << c.bytes;
  // Converting back ends every line, the last included, with CR LF, and é becomes the single byte
  // E9.
  const plat::TBytes sent = app::MemoLinesBytes(u"x\u00e9\ny");
  EXPECT_EQ(std::string(sent.begin(), sent.end()), "x\xE9\r\ny\r\n");
  // Empty text gives no bytes, not a lone line break.
  EXPECT_TRUE(app::MemoLinesBytes(u"").empty());
}

}  // namespace
