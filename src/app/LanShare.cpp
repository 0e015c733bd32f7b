/*
 * Runs the LAN exchange tab: it finds peers whose manager text and profile prefix match this
 * program's, pairs with them using the stored pairing code, lists their profiles, and sends and
 * receives pictures and documents. Start reads the pairing code and the [Tethering] settings and
 * enables the manager, then FindLanPeers unpairs every peer and starts discovery. The manager's
 * callbacks carry the flow on. When manager discovery ends, matching managers are paired; when
 * profile discovery ends, FillLanPeerList fills CMBUSERS and listed_ in step and connects to the
 * first peer. Received resources are routed by the start of their hint: File, Picture or Text.
 */
#include "app/LanShare.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLabel>

#include <cstring>

#include "app/AppSettings.h"
#include "app/DocumentEditor.h"
#include "app/DocumentsTab.h"
#include "app/DrawingsTab.h"
#include "app/LanStage.h"
#include "app/MainWindow.h"
#include "app/PairingCode.h"
#include "app/SetOptions.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/QtText.h"
#include "richedit/DvxRichEditor.h"

namespace app {

using plat::UString;
using plat::UStringView;

namespace {

// Peers are paired only when their manager text equals kManagerText, and listed only when their
// profile text starts with kProfilePrefix.
constexpr char16_t kManagerText[] = u"Tessaro";
constexpr char16_t kProfilePrefix[] = u"TessaroApp1";
constexpr char16_t kProfileGroup[] = u"a";
constexpr char16_t kTetheringSection[] = u"Tethering";
// The failure list keeps at most this many lines, dropping the oldest first.
constexpr int kMaxListedFailures = 100;

QPushButton* Button(const char* name, const char* caption, const char* hint, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setToolTip(hint);
  return b;
}

// The settings of the LAN exchange, each written with its default the first
// time it is read.
plat::TTetheringSettings ReadSettings(TAppSettings& ini) {
  plat::TTetheringSettings s;
  // Reads key as text with def as its default, trims it and parses it. Text that does not parse,
  // or lies outside min..max, gives def, so a DiscoveryTimeout of 50 becomes the built-in default.
  auto number = [&](UStringView key, int64_t def, int64_t min, int64_t max) {
    int64_t v = def;
    if (!plat::TryStrToInt64(plat::Trim(ini.Value(kTetheringSection, key, plat::FromUtf8(std::to_string(def)))), v) ||
        v < min || v > max)
      v = def;
    return v;
  };
  s.DiscoveryPort = static_cast<uint16_t>(number(u"DiscoveryPort", s.DiscoveryPort, 1, 65535));
  s.DiscoveryTimeoutMs = static_cast<int>(number(u"DiscoveryTimeout", s.DiscoveryTimeoutMs, 100, 60000));
  s.MaxStreamSize = number(u"MaxStreamSize", s.MaxStreamSize, 1024, int64_t{1} << 30);
  s.MaxTotalStreamBytes = number(u"MaxTotalStreamSize", s.MaxTotalStreamBytes, 1024, int64_t{4} << 30);
  s.ListenAddress = plat::ToUtf8(plat::Trim(ini.Value(kTetheringSection, u"ListenAddress", u"0.0.0.0")));
  // Addresses separated by commas; empty: every IPv4 interface's broadcast address.
  const std::string targets = plat::ToUtf8(ini.Value(kTetheringSection, u"DiscoveryTargets", u""));
  // Splits on commas, trims spaces and skips empty pieces, so " A, ,B" gives A and B. The loop
  // runs while at <= size so that the piece after the last comma is read too.
  size_t at = 0;
  while (at <= targets.size()) {
    size_t comma = targets.find(',', at);
    if (comma == std::string::npos) comma = targets.size();
    std::string t = targets.substr(at, comma - at);
    t.erase(0, t.find_first_not_of(' '));
    t.erase(t.find_last_not_of(' ') + 1);
    if (!t.empty()) s.DiscoveryTargets.push_back(t);
    at = comma + 1;
  }
  return s;
}

// A prefix longer than the text never matches, because substr then returns the whole, shorter
// text.
bool StartsWith(UStringView text, UStringView prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

// ---- the two parts of a "TextR" stream

TDocumentAndText SplitDocumentStream(const plat::TBytes& stream) {
  // The document is the state record and the element records; the memo's
  // text starts where no further "TPF0" record stands.
  plat::TComponentReader reader(stream);
  size_t end = 0;
  try {
    while (!reader.AtEnd()) {
      const size_t at = reader.Position();
      // Each record must start with the four marker bytes. The first place without them, or with
      // fewer than four bytes left, ends the document.
      if (stream.size() - at < 4 || std::memcmp(stream.data() + at, "TPF0", 4) != 0) break;
      reader.ReadRecord();
      // end moves only past whole records, so two good records followed by memo text split exactly
      // after the second record.
      end = reader.Position();
    }
  } catch (const plat::Exception&) {
    // A damaged record: the document ends before it (and its loader reports
    // the damage when the document is read).
  }
  TDocumentAndText parts;
  parts.Document.assign(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(end));
  parts.Text.assign(stream.begin() + static_cast<std::ptrdiff_t>(end), stream.end());
  return parts;
}

// Writes each line of text in the ANSI encoding followed by CR LF, the last line included: "a\nb"
// gives "a\r\nb\r\n". Empty text gives no bytes.
plat::TBytes MemoLinesBytes(UStringView text) {
  std::string out;
  if (!text.empty()) {
    size_t at = 0;
    while (true) {
      size_t nl = text.find(u'\n', at);
      out += plat::ToAnsi(text.substr(at, nl == UStringView::npos ? UStringView::npos : nl - at));
      out += "\r\n";
      if (nl == UStringView::npos) break;
      at = nl + 1;
    }
  }
  return plat::TBytes(out.begin(), out.end());
}

UString MemoLinesText(const plat::TBytes& bytes) {
  std::string_view b(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  UString text;
  // A UTF-8 byte-order mark, or a UTF-16 one in either byte order, picks the decoding; anything
  // else is read as ANSI.
  if (b.starts_with("\xEF\xBB\xBF")) {
    text = plat::FromUtf8(b.substr(3));
  } else if (b.starts_with("\xFF\xFE") || b.starts_with("\xFE\xFF")) {
    const bool little = b[0] == '\xFF';
    // Each two bytes make one UTF-16 unit; an odd last byte is dropped.
    for (size_t i = 2; i + 1 < b.size(); i += 2) {
      const auto lo = static_cast<uint8_t>(b[little ? i : i + 1]), hi = static_cast<uint8_t>(b[little ? i + 1 : i]);
      text += static_cast<char16_t>(lo | hi << 8);
    }
  } else {
    text = plat::FromAnsi(b);
  }
  UString lines;
  // CR LF, a lone CR and a lone LF each become one '\n', and a break at the very end is dropped.
  // So "a\r\nb\r\n" gives "a\nb", and MemoLinesBytes' output comes back as its input.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      if (i + 1 < text.size()) lines += u'\n';
    } else {
      lines += text[i];
    }
  }
  return lines;
}

// ---- what peers send, shown

UString PeerTextShown(UStringView text) {
  UString out;
  for (char16_t c : text) {
    // Line and paragraph breaks and tabs become spaces so that a peer's name stays on one line.
    if (c == u'\r' || c == u'\n' || c == u'\t' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 ||
        c == 0x2029) {
      out += u' ';
      continue;
    }
    // Other control characters, the bidirectional marks and overrides, and U+FEFF are dropped, so
    // the shown text cannot reorder what stands around it.
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool direction = c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
                           (c >= 0x2066 && c <= 0x2069);
    if (!control && !direction && c != 0xFEFF) out += c;
  }
  out = plat::Trim(out);
  // Longer text is cut to kMaxPeerTextShown units plus an ellipsis. If the cut would split a
  // surrogate pair, its high half is cut too.
  if (out.size() > kMaxPeerTextShown) {
    size_t cut = kMaxPeerTextShown;
    if (out[cut - 1] >= 0xD800 && out[cut - 1] <= 0xDBFF) --cut;  // not half a character
    out = out.substr(0, cut) + u"\u2026";
  }
  return out;
}

// ---- the tab

TLanShare::TLanShare(TDravix1& main, QWidget* shareTab, QWidget* documentsTab) : main_(main) {
  // The user chooser and its buttons sit in a row above a failure list, which stays hidden until
  // the first failed pairing.
  LanToolBar = new QWidget(shareTab);
  LanToolBar->setObjectName("LanToolBar");
  auto* column = new QVBoxLayout(LanToolBar);
  column->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout();
  column->addLayout(bar);
  PairingFailures = new QListWidget(LanToolBar);
  PairingFailures->setObjectName("PairingFailures");
  PairingFailures->setToolTip("Pairings that failed");
  PairingFailures->setMaximumHeight(90);
  PairingFailures->hide();
  column->addWidget(PairingFailures);
  CMBUSERS = new QComboBox(LanToolBar);
  CMBUSERS->setObjectName("CMBUSERS");
  CMBUSERS->setMinimumWidth(220);
  ConnectBtn = Button("ConnectBtn", "Connect", "Look for other computers and devices on the LAN", LanToolBar);
  SendBtn = Button("SendBtn", "Send", "Send Data to selected User", LanToolBar);
  SendBtn->setEnabled(false);
  LANHelpBtn = Button("LANHelpBtn", "Help", "Help on sharing on the LAN", LanToolBar);
  bar->addWidget(new QLabel("Users:", LanToolBar));
  bar->addWidget(CMBUSERS);
  bar->addWidget(ConnectBtn);
  bar->addWidget(SendBtn);
  bar->addWidget(LANHelpBtn);
  bar->addStretch(1);
  // DCSendBtn sits on the documents tab but is enabled and disabled together with SendBtn.
  DCSendBtn = Button("DCSendBtn", "Send", "Send Document to other PC or Device on the LAN", documentsTab);
  DCSendBtn->setEnabled(false);

  plat::ConnectGuarded(ConnectBtn, &QPushButton::clicked, ConnectBtn, [this] { ConnectBtnClick(); });
  plat::ConnectGuarded(SendBtn, &QPushButton::clicked, SendBtn, [this] { SendBtnClick(); });
  plat::ConnectGuarded(LANHelpBtn, &QPushButton::clicked, LANHelpBtn, [this] { LANHelpBtnClick(); });
  plat::ConnectGuarded(DCSendBtn, &QPushButton::clicked, DCSendBtn, [this] { DCSendBtnClick(); });

  // The layer calls these on the UI thread, outside any socket notification.
  TethMangr1.Text = kManagerText;
  TethMangr1.OnEndManagersDiscovery = [this](plat::TTetheringManager&,
                                              const std::vector<plat::TTetheringManagerInfo>& list) {
    plat::RunGuarded([&] { TethMangr1EndManagersDiscovery(list); });
  };
  TethMangr1.OnEndProfilesDiscovery = [this](plat::TTetheringManager&,
                                              const std::vector<plat::TTetheringProfileInfo>&) {
    plat::RunGuarded([this] { TethMangr1EndProfilesDiscovery(); });
  };
  // Answered directly with the current pairing code.
  TethMangr1.OnRequestManagerPassword = [this](plat::TTetheringManager&, const UString&, UString& password) {
    TethMangr1RequestManagerPassword(password);
  };
  TethMangr1.OnPairingFailed = [this](plat::TTetheringManager&, const plat::TPairingFailure& failure) {
    plat::RunGuarded([&] { TethMangr1PairingFailed(failure); });
  };
  TethMangr1.OnConnectionsRefused = [this](plat::TTetheringManager&, const plat::TRefusedConnections& refused) {
    plat::RunGuarded([&] { TethMangr1ConnectionsRefused(refused); });
  };
  TetheringAppProfile1.Text = u"TessaroApp1";
  TetheringAppProfile1.Group = kProfileGroup;
  TetheringAppProfile1.OnResourceReceived = [this](plat::TTetheringAppProfile&, plat::TRemoteResource& resource) {
    plat::RunGuarded([&] { TetheringAppProfile1ResourceReceived(resource); });
  };
}

TLanShare::~TLanShare() {
  // The callbacks are cleared first, so nothing the manager or profile reports while the members
  // are destroyed reaches this object.
  TethMangr1.OnEndManagersDiscovery = nullptr;
  TethMangr1.OnEndProfilesDiscovery = nullptr;
  TethMangr1.OnPairingFailed = nullptr;
  TethMangr1.OnConnectionsRefused = nullptr;
  TetheringAppProfile1.OnResourceReceived = nullptr;
}

void TLanShare::Start(const UString& profileSuffix, const std::function<void(plat::TTetheringSettings&)>& adjust) {
  // The code first: a damaged line of it is still in the file.
  TPairingCode code = ReadPairingCode(main_.ConfigFile(u"Settings.ini"));
  // Only when the keyring is missing and the user agrees are the secrets moved to Settings.ini and
  // the code read again from there.
  if (code.KeyringMissing &&
      plat::TApplication::Instance()->Dialogs().AskYesNo(
          code.Problem +
              u"\n\nKeep the passwords, keys and pairing code in Settings.ini (readable only by you) from now on "
              u"instead? Those in the keyring are then not used, and a new pairing code is made.",
          plat::TMsgDlgType::mtWarning)) {
    UseFileStoreForSecrets(main_.ConfigFile(u"Settings.ini"));
    code = ReadPairingCode(main_.ConfigFile(u"Settings.ini"));
  }
  pairingPassword_ = code.Code;
  pairingProblem_ = code.Problem;
  // SetOptions1 may not exist yet; when it does, its pairing-code box shows the code.
  if (SetOptions1) SetOptions1->EditPairingCode->setText(plat::ToQString(pairingPassword_));
  if (!code.Notice.empty()) {
    SetStatus(code.Notice);
    plat::TApplication::Instance()->Dialogs().ShowMessage(code.Notice);
  }
  TAppSettings ini(main_.ConfigFile(u"Settings.ini"));
  // Reading writes any missing settings with their defaults and Save keeps them. adjust changes
  // the settings only afterwards, so Save does not write its changes.
  TethMangr1.Settings = ReadSettings(ini);
  ini.Save();
  if (adjust) adjust(TethMangr1.Settings);
  TethMangr1.Password = pairingPassword_;
  // Each profile is named kProfilePrefix, ':' and profileSuffix, which is the form FillLanPeerList
  // filters on.
  TetheringAppProfile1.Text = UString(kProfilePrefix) + u":" + profileSuffix;
  TetheringAppProfile1.SetEnabled(true);
  try {
    TethMangr1.SetEnabled(true);
  } catch (const plat::Exception& e) {
    // The program works on without the LAN exchange.
    SetStatus(e.Message());
    return;
  }
  // Discovery starts only once the manager is enabled; any pairing problem then replaces the
  // status.
  FindLanPeers();
  if (!pairingProblem_.empty()) SetStatus(pairingProblem_);
}

UString TLanShare::SetPairingCode(UStringView code) {
  // Returns the fault text for a refused code, or empty once the code is stored and given to the
  // manager.
  UString fault = PairingCodeFault(code);
  if (!fault.empty()) return fault;
  StorePairingCode(main_.ConfigFile(u"Settings.ini"), code);
  pairingPassword_ = UString(code);
  // With the problem cleared, Start no longer shows it in the status.
  pairingProblem_.clear();
  TethMangr1.Password = pairingPassword_;
  return {};
}

void TLanShare::SetStatus(UStringView text) { main_.Label1->setText(plat::ToQString(text)); }
UString TLanShare::StatusText() const { return plat::FromQString(main_.Label1->text()); }

// ---- handlers

void TLanShare::ConnectBtnClick() { FindLanPeers(); }

void TLanShare::SendBtnClick() { SendPictureToPeer(main_.LanStage->Image13->Bitmap()); }

void TLanShare::DCSendBtnClick() {
  auto& editor = main_.DocumentsTab().RichEditor1();
  // While the editor is shown, an empty document is not sent; while it is hidden, the document is
  // sent whatever it holds.
  if (!main_.RichEditor1().Widget()->isHidden()) {
    if (!editor.PlainText().empty()) SendDocumentToPeer(u"R");
  } else {
    SendDocumentToPeer(u"R");
  }
}

void TLanShare::LANHelpBtnClick() { main_.ShowHelp(u"sharing_photos_on_LAN.htm"); }

void TLanShare::TethMangr1EndManagersDiscovery(const std::vector<plat::TTetheringManagerInfo>& remoteManagers) {
  if (pairingPassword_.empty()) {  // pairing is off until a code is set
    SetStatus(pairingProblem_);
    return;
  }
  // Only managers carrying this program's manager text are paired.
  for (const auto& m : remoteManagers)
    if (m.ManagerText == kManagerText) TethMangr1.PairManager(m);
}

void TLanShare::TethMangr1EndProfilesDiscovery() { FillLanPeerList(); }

void TLanShare::TethMangr1RequestManagerPassword(UString& password) { password = pairingPassword_; }

void TLanShare::TethMangr1PairingFailed(const plat::TPairingFailure& failure) {
  UString text = u"Pairing failed with " + (failure.Address.empty() ? UString(u"a peer") : failure.Address) + u": " +
                 failure.Reason;
  // The delay is rounded up to whole seconds, so 1500 ms shows as 2 s.
  if (failure.RetryDelayMs > 0)
    text += u"; turned away for " + plat::IntToStr((failure.RetryDelayMs + 999) / 1000) + u" s";
  PairingFailures->addItem(plat::ToQString(text));
  while (PairingFailures->count() > kMaxListedFailures) delete PairingFailures->takeItem(0);
  PairingFailures->scrollToBottom();
  PairingFailures->show();
}

void TLanShare::TethMangr1ConnectionsRefused(const plat::TRefusedConnections& refused) {
  // A Count of 1 reads "1 connection"; any other count reads "connections".
  SetStatus(u"LAN: " + plat::IntToStr(refused.Count) +
            (refused.Count == 1 ? UString(u" connection") : UString(u" connections")) +
            u" turned away before pairing, the last from " + refused.LastAddress + u" (" + refused.LastReason + u").");
}

// ---- operations

void TLanShare::FindLanPeers() {
  CMBUSERS->clear();
  listed_.clear();
  std::vector<plat::TTetheringManagerInfo> paired = TethMangr1.PairedManagers();
  // Every paired manager is unpaired, last first, before discovery starts again.
  for (auto it = paired.rbegin(); it != paired.rend(); ++it) TethMangr1.UnPairManager(*it);
  if (TethMangr1.Enabled()) TethMangr1.DiscoverManagers();
}

void TLanShare::FillLanPeerList() {
  CMBUSERS->clear();
  listed_.clear();
  SendBtn->setEnabled(false);
  DCSendBtn->setEnabled(false);
  for (const auto& p : TethMangr1.RemoteProfiles())
    if (StartsWith(p.ProfileText, kProfilePrefix)) {
      listed_.push_back(p);
      CMBUSERS->addItem(plat::ToQString(PeerTextShown(p.ProfileText)));
    }
  if (listed_.empty()) return;
  CMBUSERS->setCurrentIndex(0);
  // The first peer is connected at once, and WKCONNECTED_FLG records the result.
  main_.WKCONNECTED_FLG = TetheringAppProfile1.Connect(listed_[0]);
  // The buttons stay enabled after a failed connect: the next send tries again.
  SendBtn->setEnabled(true);
  DCSendBtn->setEnabled(true);
  SetStatus(main_.WKCONNECTED_FLG ? u"Sucessfully Connected to Mobile Device" : u"Could not Connect to Mobile Device");
}

const plat::TTetheringProfileInfo& TLanShare::SelectedPeer() {
  // Needs listed_ to be non-empty, which each caller checks; with no current item, the first
  // becomes current.
  if (CMBUSERS->currentIndex() < 0) CMBUSERS->setCurrentIndex(0);
  return listed_[static_cast<size_t>(CMBUSERS->currentIndex())];
}

void TLanShare::ConnectSelected() {
  // Connects only while WKCONNECTED_FLG is false, so a connection already made is kept.
  if (!main_.WKCONNECTED_FLG) main_.WKCONNECTED_FLG = TetheringAppProfile1.Connect(SelectedPeer());
}

bool TLanShare::SendPictureToPeer(const plat::TBitmap& picture) {
  if (listed_.empty()) return false;
  // A copy of the selected entry is used for the whole send.
  const plat::TTetheringProfileInfo peer = SelectedPeer();
  // An empty picture is not sent, and the user is told.
  if (picture.IsEmpty()) {
    plat::TApplication::Instance()->Dialogs().ShowMessage(u"Photo did not Send.");
    return false;
  }
  ConnectSelected();
  plat::TMemoryStream stream;
  picture.SaveToStream(stream, plat::TImageFormat::Png);
  // The hint is "Picture", then the peer's profile text, "|" and the current status; the result of
  // SendStream is returned.
  return TetheringAppProfile1.SendStream(peer, u"Picture" + peer.ProfileText + u"|" + StatusText(), stream);
}

void TLanShare::SendDocumentToPeer(UStringView kind) {
  if (listed_.empty()) return;
  const plat::TTetheringProfileInfo peer = SelectedPeer();
  ConnectSelected();
  plat::TMemoryStream stream;
  // The stream holds the saved document followed by the memo's lines. The hint starts with "Text"
  // and kind, so "R" makes "TextR", which the receiver splits with SplitDocumentStream.
  main_.DocumentsTab().RichEditor1().SaveToStream(stream);
  const plat::TBytes text = MemoLinesBytes(plat::FromQString(main_.DrawingsTab->Memo2->toPlainText()));
  if (!text.empty()) stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  SetStatus(u"Preparing to Send Text.");
  TetheringAppProfile1.SendStream(peer, u"Text" + UString(kind) + peer.ProfileText + u"|" + u"Preparing to Send Text.",
                                  stream);
  SetStatus(u"Text Successfully Sent.");
}

// ---- receiving

void TLanShare::TetheringAppProfile1ResourceReceived(plat::TRemoteResource& resource) {
  const UString& hint = resource.Hint;
  // Hints starting with "File" are ignored.
  if (StartsWith(hint, u"File")) return;
  if (StartsWith(hint, u"Picture")) {
    // A picture that fails to load is dropped without a message, and the status below is still
    // set.
    try {
      // Pictures that declare too many pixels are refused before decoding.
      plat::TBitmap picture;
      picture.LoadFromStream(resource.Stream);
      main_.LanStage->Image14->SetBitmap(picture);
    } catch (...) {
    }
  }
  // A "TextR" stream becomes the document only while the editor is shown. Otherwise, like any
  // other "Text" hint, the whole stream goes to the memo.
  const bool document = StartsWith(hint, u"TextR") && !main_.RichEditor1().Widget()->isHidden();
  if (document) {
    ReceiveDocument(resource);
    return;
  }
  if (StartsWith(hint, u"Text")) main_.DrawingsTab->Memo2->setPlainText(plat::ToQString(MemoLinesText(resource.Stream.Bytes())));
  SetStatus(u"Text Received from Computer or Mobile Device.");
}

void TLanShare::ReceiveDocument(plat::TRemoteResource& resource) {
  richedit::TDvxRichEditor& editor = main_.DocumentsTab().RichEditor1();
  const TDocumentAndText parts = SplitDocumentStream(resource.Stream.Bytes());
  // The document is read aside, so a stream that does not load leaves the
  // open one as it was.
  richedit::TDvxRichEditorBase scratch;
  editor.PrepareScratchEditor(scratch);
  try {
    plat::TMemoryStream document(parts.Document);
    // A stream with no document records is treated as an unreadable format.
    if (parts.Document.empty()) throw plat::EReadError(plat::kInvalidStreamFormat);
    scratch.LoadFromStream(document);
  } catch (const plat::Exception&) {
    SetStatus(u"Text Not Received from Device.");
    return;
  }
  // Unsaved changes are replaced only if the user agrees; the prompt names the sender by its
  // cleaned profile text.
  if (editor.Modified &&
      !plat::TApplication::Instance()->Dialogs().AskYesNo(
          u"A document was received from \"" + PeerTextShown(resource.From.ProfileText) +
              u"\". Replace the open document? Its changes are not saved.",
          plat::TMsgDlgType::mtConfirmation))
    return;
  // The open document changes only after a successful load and the user's consent; then the tab is
  // told and the memo gets the text part.
  editor.ReplaceDocument(scratch);
  main_.DocumentsTab().DocumentReceived();
  main_.DrawingsTab->Memo2->setPlainText(plat::ToQString(MemoLinesText(parts.Text)));
  SetStatus(u"Text Received from Computer or Mobile Device.");
}

}  // namespace app
