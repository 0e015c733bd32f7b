#pragma once
// LAN sharing on the "LAN / Cloud / EMail" tab: the tethering manager
// "Tessaro" pairs with the other running copies it finds, the peer list
// `CMBUSERS` holds their application profiles, and the staged picture
// (`Image13`) or the current document with the memo's text goes to the
// selected one. Received pictures land in `Image14`, documents in the
// editor (after asking when the open one has unsaved changes), text in
// `Memo2`. The pairing code (random for each install, shown and changed in
// the options window), discovery targets, port and time-out and the stream
// limits are settings in Settings.ini. Failed pairings are listed under the
// tool bar.

#include <functional>
#include <memory>
#include <vector>

#include "platform/net/tethering/TetheringManager.h"
#include "platform/rtl/UString.h"

class QComboBox;
class QListWidget;
class QPushButton;
class QWidget;

namespace plat {
class TBitmap;
}

namespace app {

class TDravix1;

// What a "TextR" stream carries: the document's native stream and, after
// it, the memo's lines.
struct TDocumentAndText {
  plat::TBytes Document;
  plat::TBytes Text;
};
// Cuts a "TextR" stream where the records of the native stream end.
TDocumentAndText SplitDocumentStream(const plat::TBytes& stream);
// Lines as a string list writes them: each followed by CR LF, in Windows-1252.
plat::TBytes MemoLinesBytes(plat::UStringView text);
// Text read as a string list reads it: a byte-order mark chooses UTF-8 or
// UTF-16, otherwise Windows-1252; CR LF, LF or CR end a line, and a line
// break at the end adds no empty line. The lines are joined with LF.
plat::UString MemoLinesText(const plat::TBytes& bytes);

// Text a peer chose (its profile text) made fit to show: line breaks and
// tabs become blanks, other control and direction-changing characters are
// dropped, and what is longer than kMaxPeerTextShown characters is cut with
// an ellipsis. Callers show it in quotes.
inline constexpr size_t kMaxPeerTextShown = 64;
plat::UString PeerTextShown(plat::UStringView text);

class TLanShare {
 public:
  TLanShare(TDravix1& main, QWidget* shareTab, QWidget* documentsTab);
  ~TLanShare();
  TLanShare(const TLanShare&) = delete;
  TLanShare& operator=(const TLanShare&) = delete;

  plat::TTetheringManager TethMangr1;
  plat::TTetheringAppProfile TetheringAppProfile1{TethMangr1};

  QWidget* LanToolBar = nullptr;  // the tool bar on the LAN tab, with the failures under it
  QListWidget* PairingFailures = nullptr;  // hidden until a pairing fails
  QComboBox* CMBUSERS = nullptr;
  QPushButton *ConnectBtn = nullptr, *SendBtn = nullptr, *LANHelpBtn = nullptr;
  QPushButton* DCSendBtn = nullptr;  // on the documents tab

  // At start-up: the profile text "TessaroApp1:" + suffix, the settings, the
  // profile and the manager enabled, then FindLanPeers. adjust, when set,
  // changes the settings after they are read (tests keep to loopback).
  void Start(const plat::UString& profileSuffix, const std::function<void(plat::TTetheringSettings&)>& adjust = {});

  void ConnectBtnClick();
  void SendBtnClick();
  void DCSendBtnClick();
  void LANHelpBtnClick();
  void TethMangr1EndManagersDiscovery(const std::vector<plat::TTetheringManagerInfo>& remoteManagers);
  void TethMangr1EndProfilesDiscovery();
  void TethMangr1RequestManagerPassword(plat::UString& password);
  void TethMangr1PairingFailed(const plat::TPairingFailure& failure);
  // Connections turned away before they paired are counted in the status text.
  void TethMangr1ConnectionsRefused(const plat::TRefusedConnections& refused);

  // The pairing code in use; empty while pairing is off.
  const plat::UString& PairingCode() const { return pairingPassword_; }
  // Stores a new code (checked first: a fault message is returned and
  // nothing changes) and pairs with it from now on.
  plat::UString SetPairingCode(plat::UStringView code);
  void TetheringAppProfile1ResourceReceived(plat::TRemoteResource& resource);

  void FindLanPeers();
  void FillLanPeerList();
  bool SendPictureToPeer(const plat::TBitmap& picture);
  void SendDocumentToPeer(plat::UStringView kind);

 private:
  void SetStatus(plat::UStringView text);
  plat::UString StatusText() const;
  // The profile of the selected entry, selecting entry 0 when none is.
  const plat::TTetheringProfileInfo& SelectedPeer();
  void ConnectSelected();
  void ReceiveDocument(plat::TRemoteResource& resource);

  TDravix1& main_;
  plat::UString pairingPassword_;
  plat::UString pairingProblem_;  // why pairing is off, when it is
  std::vector<plat::TTetheringProfileInfo> listed_;  // the profile of each CMBUSERS entry
};

}  // namespace app
