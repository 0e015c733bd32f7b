#pragma once
// LAN tethering: a manager finds other managers on the network, pairs with
// them by a code that both sides prove without sending it (the one that
// connects first), and carries the streams its application
// profiles send to the profiles of paired managers over a sealed channel. The wire protocol is described in
// platform/net/TetheringProtocol.h.
//
// Everything runs on the thread of the Qt event loop that the manager was
// made on (the UI thread); events are called there, never from inside a
// socket's own notification, so a handler may open a dialog. Sends queue
// the stream on the connection and return at once. The pairing code is
// stretched (PBKDF2) on worker threads, never on that thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/TetheringProtocol.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace plat {

struct TTetheringManagerInfo {
  UString ManagerIdentifier;  // 32 hexadecimal digits
  UString ManagerText;
  UString ConnectionString;   // address:port of its transport
};

struct TTetheringProfileInfo {
  UString ManagerIdentifier;
  UString ProfileIdentifier;
  UString ProfileText;
  UString ProfileGroup;
};

// A stream received for a profile: the sender's description and the bytes,
// positioned at their start.
struct TRemoteResource {
  UString Hint;
  TTetheringProfileInfo From;
  TMemoryStream Stream;
};

// Where and how a manager looks for others. Every value is a setting of the
// program that owns the manager.
struct TTetheringSettings {
  // IPv4 addresses the discovery query goes to; empty: the broadcast address
  // of every IPv4 interface that is up.
  std::vector<std::string> DiscoveryTargets;
  uint16_t DiscoveryPort = 41910;
  int DiscoveryTimeoutMs = 1500;
  // Anyone may answer a discovery, for as many managers as it likes, and a
  // burst of answers may push out the real ones. While it has paired with
  // nobody, a manager asks again: RediscoverFirstMs after a discovery ends,
  // then each time half as long again, up to RediscoverMaxMs, until
  // RediscoverForMs have passed since DiscoverManagers was called (0: it
  // asks once). The transports (address and port) that took its proof and
  // never confirmed it are left out of the lists of that time, whatever id
  // they are announced with; those that were busy are listed again.
  int RediscoverFirstMs = 2000;
  int RediscoverMaxMs = 5000;
  int RediscoverForMs = 60000;
  // The transport listens here (port 0: any free port).
  std::string ListenAddress = "0.0.0.0";
  uint16_t ListenPort = 0;
  // The largest stream received or sent.
  int64_t MaxStreamSize = int64_t{256} << 20;
  // The most bytes held at once for the streams arriving from all peers.
  int64_t MaxTotalStreamBytes = int64_t{256} << 20;
  // A connection that has not paired by then is closed.
  int HandshakeTimeoutMs = 5000;
  // A pairing this manager asked for gives up when the other side has not
  // answered its hello by then (a manager answers at once: the challenge
  // holds no stretched value).
  int AnswerTimeoutMs = 1000;
  // At most this many paired connections at a time.
  int MaxPeers = 32;
  // Connections still pairing have a pool of their own: at most this many
  // from other managers in all, and from any one address.
  // The pairings this manager asks for use the same number: the others wait
  // in turn, and each holds its place only until the other side answered.
  int MaxPending = 16;
  int MaxPendingPerAddress = 4;
  // A connection that sent its proof leaves that pool and waits for the code
  // to be stretched: at most this many wait, one for each address (a newer
  // proof from an address takes the place of its older one), and they are
  // checked fairly, the address that had the fewest checks first.
  int MaxQueuedProofs = 256;
  // Connections from one address that have not paired may hold places in
  // that pool for this long in all (not each) within PendingBudgetWindowMs;
  // past it they are closed and the address is turned away until the window
  // ends. A pairing clears the account.
  int PendingBudgetMs = 3000;
  int PendingBudgetWindowMs = 60000;
  // After this many failed pairings from one address, it is turned away for
  // FailureDelayMs, then twice as long after each further failure (up to
  // MaxFailureDelayMs). A pairing clears the count.
  int FreeFailures = 5;
  int FailureDelayMs = 1000;
  int MaxFailureDelayMs = 3600 * 1000;
};

// A pairing that failed, either way round.
struct TPairingFailure {
  UString ManagerIdentifier;  // empty when the other side never said
  UString Address;            // its IP address
  UString Reason;
  // How long that address is turned away from now on (0: not at all).
  int RetryDelayMs = 0;
};

// Connections turned away or closed before they paired (a full pool, an
// address over its time, one that said nothing in time), counted since the
// manager was enabled.
struct TRefusedConnections {
  int Count = 0;
  UString LastAddress;
  UString LastReason;
};

class TTetheringAppProfile;

class TTetheringManager {
 public:
  TTetheringManager();
  ~TTetheringManager();
  TTetheringManager(const TTetheringManager&) = delete;
  TTetheringManager& operator=(const TTetheringManager&) = delete;

  UString Text;
  // The code a remote manager must prove; a pairing asks
  // OnRequestManagerPassword for it, starting from this value. An empty
  // code pairs with nobody.
  UString Password;
  TTetheringSettings Settings;  // read when the manager is enabled

  // Enabling binds the discovery port and starts the transport; throws
  // plat::Exception when either cannot be had.
  void SetEnabled(bool enabled);
  bool Enabled() const;
  UString Identifier() const;
  // The port the transport listens on (0 while disabled).
  uint16_t TransportPort() const;

  // Sends a discovery query; OnEndManagersDiscovery follows after
  // timeoutMs (the setting's time-out when negative). A discovery that is
  // still running starts again. While nobody is paired, the query is sent
  // again (see RediscoverFirstMs), each time followed by
  // OnEndManagersDiscovery. The list holds the first answer from each
  // address, then the second from each, and so on; it leaves out the
  // managers whose pairing this manager has under way or waiting. An id is
  // proved only by a pairing: answers with one id and different transports
  // are listed apart.
  void DiscoverManagers(int timeoutMs = -1);
  // Connects and pairs; when it has paired, the profile lists are exchanged
  // and OnEndProfilesDiscovery follows. A failed pairing calls
  // OnPairingFailed. Pairings beyond MaxPending at a time wait their turn,
  // those asked for after a later discovery before the others; a manager
  // waiting that answers a later discovery again waits as one asked for
  // after it. Of one discovery's, those whose transport answered an earlier
  // discovery of the search too and those whose transport is new take turns.
  // At most 1024 wait: beyond, one asked for after a later discovery takes
  // the place of the one that would go last, others fail at once.
  void PairManager(const TTetheringManagerInfo& manager);
  void UnPairManager(const TTetheringManagerInfo& manager);
  const std::vector<TTetheringManagerInfo>& PairedManagers() const;
  const std::vector<TTetheringProfileInfo>& RemoteProfiles() const;

  std::function<void(TTetheringManager& sender, const std::vector<TTetheringManagerInfo>& remoteManagers)>
      OnEndManagersDiscovery;
  std::function<void(TTetheringManager& sender, const std::vector<TTetheringProfileInfo>& remoteProfiles)>
      OnEndProfilesDiscovery;
  // The password to prove to (and require of) the remote manager.
  std::function<void(TTetheringManager& sender, const UString& remoteIdentifier, UString& password)>
      OnRequestManagerPassword;
  std::function<void(TTetheringManager& sender, const TPairingFailure& failure)> OnPairingFailed;
  // At most twice a second, when connections were refused since the last call.
  std::function<void(TTetheringManager& sender, const TRefusedConnections& refused)> OnConnectionsRefused;
  std::function<void(TTetheringManager& sender, const UString& remoteIdentifier)> OnRemoteManagerShutdown;

  class Impl;

 private:
  friend class TTetheringAppProfile;
  std::unique_ptr<Impl> impl_;
};

class TTetheringAppProfile {
 public:
  explicit TTetheringAppProfile(TTetheringManager& manager);
  ~TTetheringAppProfile();
  TTetheringAppProfile(const TTetheringAppProfile&) = delete;
  TTetheringAppProfile& operator=(const TTetheringAppProfile&) = delete;

  // Text and group are sent to paired managers while the profile is
  // enabled; a change is sent when Enabled is set again.
  UString Text;
  UString Group;
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }
  UString Identifier() const;

  // Connects to a remote profile of a paired manager with the same group;
  // false when there is no such profile.
  bool Connect(const TTetheringProfileInfo& profile);
  bool IsConnectedTo(const TTetheringProfileInfo& profile) const;
  // Sends the whole stream to a connected profile with a description;
  // false when the profile is not connected or the stream is above the
  // limit.
  bool SendStream(const TTetheringProfileInfo& profile, const UString& description, TStream& stream);

  std::function<void(TTetheringAppProfile& sender, TRemoteResource& resource)> OnResourceReceived;

 private:
  friend class TTetheringManager;
  TTetheringManager& manager_;
  tether::TId id_;
  bool enabled_ = false;
  std::vector<UString> connected_;  // remote profile identifiers
};

}  // namespace plat
