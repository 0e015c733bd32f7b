#include "platform/net/tethering/TetheringManager.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/Exception.h"

namespace plat {

using namespace tether;

namespace {

constexpr size_t kMaxFoundManagers = 256;

UString IdUText(const TId& id) { return FromUtf8(IdText(id)); }

std::span<const uint8_t> AsBytes(const QByteArray& b) {
  return {reinterpret_cast<const uint8_t*>(b.constData()), static_cast<size_t>(b.size())};
}

QByteArray ToQBytes(const std::vector<uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

// An IPv4 address as dotted text (an IPv4-mapped IPv6 address unwrapped).
std::string AddressText(const QHostAddress& a) {
  bool ok = false;
  quint32 v4 = a.toIPv4Address(&ok);
  return ok ? QHostAddress(v4).toString().toStdString() : a.toString().toStdString();
}

template <typename F>
void Guard(F&& f) {
  // Events are the program's code; nothing they throw may cross the event loop.
  try {
    f();
  } catch (...) {
  }
}

}  // namespace

struct TPeer {
  enum class TState { AwaitHello, AwaitChallenge, AwaitInitiatorProof, AwaitResponderProof, Paired };
  QTcpSocket* Socket = nullptr;
  QTimer* Timer = nullptr;
  bool Initiator = false;
  bool Closed = false;
  TState State = TState::AwaitHello;
  TFrameReader Reader{kHandshakeFrameLimit};
  TNonce OwnNonce{};
  TNonce RemoteNonce{};
  TId RemoteId{};
  bool RemoteIdKnown = false;
  UString ExpectedId;  // the manager a pairing was asked for
  UString RemoteText;
  UString ConnectionString;
};

class TTetheringManager::Impl : public QObject {
 public:
  explicit Impl(TTetheringManager& owner) : owner_(owner), id_(RandomId()) {}
  ~Impl() override {
    for (auto& p : peers_) p->Closed = true;
  }

  TTetheringManager& owner_;
  TId id_;
  bool enabled_ = false;
  TTetheringSettings settings_;
  QUdpSocket* listener_ = nullptr;  // the shared discovery port
  QUdpSocket* query_ = nullptr;     // queries out, answers in
  QTcpServer* server_ = nullptr;
  QTimer* discoveryTimer_ = nullptr;
  bool discovering_ = false;
  std::vector<TTetheringManagerInfo> found_;
  std::vector<TTetheringManagerInfo> paired_;
  std::vector<TTetheringProfileInfo> remoteProfiles_;
  std::vector<std::unique_ptr<TPeer>> peers_;
  std::vector<TTetheringAppProfile*> profiles_;
  struct TInbound {
    UString Manager, From, To;
  };
  std::vector<TInbound> inbound_;  // remote profiles that connected to ours

  // ---- life cycle

  void Enable() {
    settings_ = owner_.Settings;
    auto* listener = new QUdpSocket(this);
    if (!listener->bind(QHostAddress::AnyIPv4, settings_.DiscoveryPort,
                        QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
      UString why = FromUtf8(listener->errorString().toStdString());
      delete listener;
      throw Exception(u"Cannot listen for LAN discovery: " + why);
    }
    auto* query = new QUdpSocket(this);
    auto* server = new QTcpServer(this);
    QHostAddress listenAt(QString::fromStdString(settings_.ListenAddress));
    if (!query->bind(QHostAddress::AnyIPv4, 0) || listenAt.isNull() || !server->listen(listenAt, settings_.ListenPort)) {
      UString why = FromUtf8(server->errorString().toStdString());
      delete listener;
      delete query;
      delete server;
      throw Exception(u"Cannot start the LAN transport: " + why);
    }
    listener_ = listener;
    query_ = query;
    server_ = server;
    server_->setMaxPendingConnections(settings_.MaxPeers);
    connect(listener_, &QUdpSocket::readyRead, this, [this] { ReadQueries(); });
    connect(query_, &QUdpSocket::readyRead, this, [this] { ReadAnswers(); });
    connect(server_, &QTcpServer::newConnection, this, [this] { Accept(); });
    discoveryTimer_ = new QTimer(this);
    discoveryTimer_->setSingleShot(true);
    connect(discoveryTimer_, &QTimer::timeout, this, [this] { EndDiscovery(); });
    enabled_ = true;
  }

  void Disable() {
    enabled_ = false;
    discovering_ = false;
    for (auto& p : peers_) Close(*p);
    paired_.clear();
    remoteProfiles_.clear();
    inbound_.clear();
    for (TTetheringAppProfile* p : profiles_) p->connected_.clear();
    delete listener_;
    delete query_;
    delete server_;
    delete discoveryTimer_;
    listener_ = query_ = nullptr;
    server_ = nullptr;
    discoveryTimer_ = nullptr;
  }

  // Runs f on the next turn of the event loop, unless the manager is gone.
  template <typename F>
  void Post(F f) {
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
  }

  // ---- discovery

  std::vector<QHostAddress> Targets() const {
    std::vector<QHostAddress> out;
    if (!settings_.DiscoveryTargets.empty()) {
      for (const std::string& t : settings_.DiscoveryTargets) {
        QHostAddress a(QString::fromStdString(t));
        if (!a.isNull() && a.protocol() == QAbstractSocket::IPv4Protocol) out.push_back(a);
      }
      return out;
    }
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
      auto f = i.flags();
      if (!(f & QNetworkInterface::IsUp) || !(f & QNetworkInterface::IsRunning) ||
          !(f & QNetworkInterface::CanBroadcast) || (f & QNetworkInterface::IsLoopBack))
        continue;
      for (const QNetworkAddressEntry& e : i.addressEntries())
        if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.broadcast().isNull())
          out.push_back(e.broadcast());
    }
    return out;
  }

  void Discover(int timeoutMs) {
    if (!enabled_) throw EInvalidOperation(std::string_view("The tethering manager is not enabled"));
    found_.clear();
    discovering_ = true;
    TDiscoveryDatagram q;
    q.Kind = TDatagramKind::Query;
    q.ManagerId = id_;
    const std::string bytes = EncodeDatagram(q);
    const QByteArray datagram(bytes.data(), static_cast<qsizetype>(bytes.size()));
    for (const QHostAddress& target : Targets()) query_->writeDatagram(datagram, target, settings_.DiscoveryPort);
    discoveryTimer_->start(timeoutMs < 0 ? settings_.DiscoveryTimeoutMs : timeoutMs);
  }

  void EndDiscovery() {
    discovering_ = false;
    std::vector<TTetheringManagerInfo> list = found_;
    if (owner_.OnEndManagersDiscovery) Guard([&] { owner_.OnEndManagersDiscovery(owner_, list); });
  }

  void ReadQueries() {
    while (listener_ && listener_->hasPendingDatagrams()) {
      QNetworkDatagram d = listener_->receiveDatagram(kMaxDatagram + 1);
      auto q = DecodeDatagram(AsBytes(d.data()));
      if (!q || q->Kind != TDatagramKind::Query || q->ManagerId == id_ || q->Version != kProtocolVersion) continue;
      TDiscoveryDatagram a;
      a.Kind = TDatagramKind::Answer;
      a.ManagerId = id_;
      a.Text = owner_.Text;
      a.TcpPort = server_->serverPort();
      std::string bytes;
      try {
        bytes = EncodeDatagram(a);
      } catch (const Exception&) {
        continue;  // a text too long to announce
      }
      listener_->writeDatagram(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), d.senderAddress(),
                               static_cast<quint16>(d.senderPort()));
    }
  }

  void ReadAnswers() {
    while (query_ && query_->hasPendingDatagrams()) {
      QNetworkDatagram d = query_->receiveDatagram(kMaxDatagram + 1);
      if (!discovering_) continue;
      auto a = DecodeDatagram(AsBytes(d.data()));
      if (!a || a->Kind != TDatagramKind::Answer || a->ManagerId == id_ || a->Version != kProtocolVersion) continue;
      UString id = IdUText(a->ManagerId);
      if (found_.size() >= kMaxFoundManagers ||
          std::any_of(found_.begin(), found_.end(), [&](const auto& m) { return m.ManagerIdentifier == id; }))
        continue;
      found_.push_back({id, a->Text, FromUtf8(AddressText(d.senderAddress()) + ":" + std::to_string(a->TcpPort))});
    }
  }

  // ---- connections

  TPeer& AddPeer(QTcpSocket* socket, bool initiator) {
    auto peer = std::make_unique<TPeer>();
    TPeer& p = *peer;
    p.Socket = socket;
    p.Initiator = initiator;
    p.State = initiator ? TPeer::TState::AwaitChallenge : TPeer::TState::AwaitHello;
    p.OwnNonce = RandomNonce();
    socket->setParent(this);
    p.Timer = new QTimer(socket);
    p.Timer->setSingleShot(true);
    connect(p.Timer, &QTimer::timeout, socket, [this, &p] { Fail(p); });
    p.Timer->start(settings_.HandshakeTimeoutMs);
    connect(socket, &QTcpSocket::readyRead, socket, [this, &p] { Read(p); });
    connect(socket, &QTcpSocket::disconnected, socket, [this, &p] { Lost(p); });
    connect(socket, &QTcpSocket::errorOccurred, socket, [this, &p] { Lost(p); });
    peers_.push_back(std::move(peer));
    return p;
  }

  size_t OpenPeers() const {
    return static_cast<size_t>(std::count_if(peers_.begin(), peers_.end(), [](const auto& p) { return !p->Closed; }));
  }

  void Accept() {
    while (server_ && server_->hasPendingConnections()) {
      QTcpSocket* socket = server_->nextPendingConnection();
      if (OpenPeers() >= static_cast<size_t>(std::max(1, settings_.MaxPeers))) {
        socket->abort();
        socket->deleteLater();
        continue;
      }
      TPeer& p = AddPeer(socket, false);
      p.ConnectionString = FromUtf8(AddressText(socket->peerAddress()) + ":" + std::to_string(socket->peerPort()));
    }
  }

  TPeer* LinkOf(UStringView managerId) {
    for (auto& p : peers_)
      if (!p->Closed && p->State == TPeer::TState::Paired && IdUText(p->RemoteId) == managerId) return p.get();
    return nullptr;
  }

  void Pair(const TTetheringManagerInfo& info) {
    if (!enabled_) throw EInvalidOperation(std::string_view("The tethering manager is not enabled"));
    if (LinkOf(info.ManagerIdentifier)) {
      std::vector<TTetheringProfileInfo> list = remoteProfiles_;
      Post([this, list] { EndProfiles(list); });
      return;
    }
    for (auto& p : peers_)
      if (!p->Closed && p->Initiator && p->ExpectedId == info.ManagerIdentifier) return;  // already pairing
    const std::string where = ToUtf8(info.ConnectionString);
    const size_t colon = where.rfind(':');
    int port = 0;
    if (colon != std::string::npos) port = std::atoi(where.c_str() + colon + 1);
    QHostAddress address(QString::fromStdString(where.substr(0, colon == std::string::npos ? 0 : colon)));
    if (address.isNull() || port <= 0 || port > 65535 || OpenPeers() >= static_cast<size_t>(settings_.MaxPeers)) {
      UString id = info.ManagerIdentifier;
      Post([this, id] { ReportFailure(id); });
      return;
    }
    auto* socket = new QTcpSocket(this);
    TPeer& p = AddPeer(socket, true);
    p.ExpectedId = info.ManagerIdentifier;
    p.ConnectionString = info.ConnectionString;
    connect(socket, &QTcpSocket::connected, socket, [this, &p] { Send(p, EncodeHello(TMessageType::Hello, OwnHello(p))); });
    socket->connectToHost(address, static_cast<quint16>(port));
  }

  void UnPair(const TTetheringManagerInfo& info) {
    const UString id = info.ManagerIdentifier;  // info may be an entry of paired_
    for (auto& p : peers_)
      if (!p->Closed && ((p->RemoteIdKnown && IdUText(p->RemoteId) == id) || p->ExpectedId == id)) Close(*p);
    Forget(id);
  }

  THello OwnHello(const TPeer& p) const {
    THello h;
    h.ManagerId = id_;
    h.Text = owner_.Text;
    h.Nonce = p.OwnNonce;
    return h;
  }

  void Send(TPeer& p, const std::vector<uint8_t>& frame) {
    if (p.Closed) return;
    p.Socket->write(ToQBytes(frame));
  }

  void Read(TPeer& p) {
    if (p.Closed) return;
    try {
      p.Reader.Feed(AsBytes(p.Socket->readAll()));
      std::span<const uint8_t> frame;
      while (!p.Closed && p.Reader.Next(frame)) Handle(p, frame);
    } catch (...) {
      Fail(p);
    }
  }

  UString PasswordFor(const TPeer& p) {
    UString password = owner_.Password;
    if (owner_.OnRequestManagerPassword) owner_.OnRequestManagerPassword(owner_, IdUText(p.RemoteId), password);
    return password;
  }

  void TakeHello(TPeer& p, const THello& h) {
    if (h.Version != kProtocolVersion || h.ManagerId == id_) throw EProtocolError(std::string_view("refused"));
    if (!p.ExpectedId.empty() && IdUText(h.ManagerId) != p.ExpectedId)
      throw EProtocolError(std::string_view("another manager answered"));
    p.RemoteId = h.ManagerId;
    p.RemoteIdKnown = true;
    p.RemoteText = h.Text;
    p.RemoteNonce = h.Nonce;
  }

  void Handle(TPeer& p, std::span<const uint8_t> frame) {
    using S = TPeer::TState;
    const TMessageType type = FrameType(frame);
    switch (p.State) {
      case S::AwaitHello: {
        if (type != TMessageType::Hello) throw EProtocolError(std::string_view("hello expected"));
        TakeHello(p, DecodeHello(frame));
        Send(p, EncodeHello(TMessageType::Challenge, OwnHello(p)));
        p.State = S::AwaitInitiatorProof;
        return;
      }
      case S::AwaitChallenge: {
        if (type != TMessageType::Challenge) throw EProtocolError(std::string_view("challenge expected"));
        TakeHello(p, DecodeHello(frame));
        const std::string password = ToUtf8(PasswordFor(p));
        if (password.empty()) throw EProtocolError(std::string_view("no pairing password"));
        Send(p, EncodeProof(TMessageType::InitiatorProof,
                            PairingProof(true, password, p.OwnNonce, p.RemoteNonce, id_, p.RemoteId)));
        p.State = S::AwaitResponderProof;
        return;
      }
      case S::AwaitInitiatorProof: {
        if (type != TMessageType::InitiatorProof) throw EProtocolError(std::string_view("proof expected"));
        const TMac mac = DecodeProof(frame);
        const std::string password = ToUtf8(PasswordFor(p));
        if (password.empty() ||
            !SameMac(mac, PairingProof(true, password, p.RemoteNonce, p.OwnNonce, p.RemoteId, id_)))
          throw EProtocolError(std::string_view("wrong pairing password"));
        Send(p, EncodeProof(TMessageType::ResponderProof,
                            PairingProof(false, password, p.RemoteNonce, p.OwnNonce, p.RemoteId, id_)));
        Paired(p);
        return;
      }
      case S::AwaitResponderProof: {
        if (type != TMessageType::ResponderProof) throw EProtocolError(std::string_view("proof expected"));
        const TMac mac = DecodeProof(frame);
        const std::string password = ToUtf8(PasswordFor(p));
        if (!SameMac(mac, PairingProof(false, password, p.OwnNonce, p.RemoteNonce, id_, p.RemoteId)))
          throw EProtocolError(std::string_view("wrong pairing password"));
        Paired(p);
        return;
      }
      case S::Paired:
        if (type == TMessageType::Profiles) TakeProfiles(p, DecodeProfiles(frame));
        else if (type == TMessageType::Connect) TakeConnect(p, DecodeConnect(frame));
        else if (type == TMessageType::Resource) TakeResource(p, frame);
        return;
    }
  }

  // The id of the manager that opened a connection.
  const TId& OpenerOf(const TPeer& p) const { return p.Initiator ? id_ : p.RemoteId; }

  void Paired(TPeer& p) {
    p.Timer->stop();
    p.Reader.SetLimit(static_cast<size_t>(settings_.MaxStreamSize) + kFrameOverhead);
    const UString remote = IdUText(p.RemoteId);
    // Two managers that paired with each other at once keep the connection
    // that the one with the lower id opened; both sides choose the same one.
    if (TPeer* other = LinkOf(remote)) {
      if (OpenerOf(*other) <= OpenerOf(p)) {
        Close(p);
        return;
      }
      Close(*other);
    }
    p.State = TPeer::TState::Paired;
    if (std::none_of(paired_.begin(), paired_.end(), [&](const auto& m) { return m.ManagerIdentifier == remote; }))
      paired_.push_back({remote, p.RemoteText, p.ConnectionString});
    Send(p, ProfilesFrame());
  }

  std::vector<uint8_t> ProfilesFrame() const {
    std::vector<TProfileEntry> list;
    for (TTetheringAppProfile* profile : profiles_)
      if (profile->enabled_ && list.size() < kMaxProfiles) list.push_back({profile->id_, profile->Text, profile->Group});
    return EncodeProfiles(list);
  }

  void SendProfilesToAll() {
    for (auto& p : peers_)
      if (!p->Closed && p->State == TPeer::TState::Paired) Send(*p, ProfilesFrame());
  }

  void TakeProfiles(TPeer& p, const std::vector<TProfileEntry>& list) {
    const UString manager = IdUText(p.RemoteId);
    std::erase_if(remoteProfiles_, [&](const auto& r) { return r.ManagerIdentifier == manager; });
    for (const TProfileEntry& e : list) remoteProfiles_.push_back({manager, IdUText(e.Id), e.Text, e.Group});
    DropStaleConnections();
    std::vector<TTetheringProfileInfo> copy = remoteProfiles_;
    Post([this, copy] { EndProfiles(copy); });
  }

  void EndProfiles(const std::vector<TTetheringProfileInfo>& list) {
    if (owner_.OnEndProfilesDiscovery) Guard([&] { owner_.OnEndProfilesDiscovery(owner_, list); });
  }

  const TTetheringProfileInfo* RemoteProfile(UStringView manager, UStringView profile) const {
    for (const auto& r : remoteProfiles_)
      if (r.ManagerIdentifier == manager && r.ProfileIdentifier == profile) return &r;
    return nullptr;
  }

  TTetheringAppProfile* LocalProfile(UStringView id) const {
    for (TTetheringAppProfile* p : profiles_)
      if (p->enabled_ && IdUText(p->id_) == id) return p;
    return nullptr;
  }

  void TakeConnect(TPeer& p, const std::pair<TId, TId>& ids) {
    const UString manager = IdUText(p.RemoteId), from = IdUText(ids.first), to = IdUText(ids.second);
    const TTetheringProfileInfo* remote = RemoteProfile(manager, from);
    TTetheringAppProfile* local = LocalProfile(to);
    if (!remote || !local || remote->ProfileGroup != local->Group) return;
    if (!Connected(manager, from, to)) inbound_.push_back({manager, from, to});
  }

  bool Connected(UStringView manager, UStringView from, UStringView to) const {
    return std::any_of(inbound_.begin(), inbound_.end(),
                       [&](const TInbound& c) { return c.Manager == manager && c.From == from && c.To == to; });
  }

  void TakeResource(TPeer& p, std::span<const uint8_t> frame) {
    std::span<const uint8_t> data;
    TResourceHeader h = DecodeResource(frame, data);
    const UString manager = IdUText(p.RemoteId), from = IdUText(h.From), to = IdUText(h.To);
    const TTetheringProfileInfo* remote = RemoteProfile(manager, from);
    if (!remote || !LocalProfile(to) || !Connected(manager, from, to)) return;
    if (static_cast<int64_t>(data.size()) > settings_.MaxStreamSize) throw EProtocolError(std::string_view("too large"));
    auto resource = std::make_shared<TRemoteResource>();
    resource->Hint = h.Hint;
    resource->From = *remote;
    resource->Stream.Bytes().assign(data.begin(), data.end());
    Post([this, to, resource] {
      TTetheringAppProfile* local = LocalProfile(to);
      if (local && local->OnResourceReceived) Guard([&] { local->OnResourceReceived(*local, *resource); });
    });
  }

  void DropStaleConnections() {
    std::erase_if(inbound_, [&](const TInbound& c) { return !RemoteProfile(c.Manager, c.From) || !LocalProfile(c.To); });
    for (TTetheringAppProfile* profile : profiles_)
      std::erase_if(profile->connected_, [&](const UString& id) {
        return std::none_of(remoteProfiles_.begin(), remoteProfiles_.end(),
                            [&](const auto& r) { return r.ProfileIdentifier == id; });
      });
  }

  // A paired manager is gone: its profiles and connections go too.
  void Forget(const UString& manager) {
    std::erase_if(paired_, [&](const auto& m) { return m.ManagerIdentifier == manager; });
    std::erase_if(remoteProfiles_, [&](const auto& r) { return r.ManagerIdentifier == manager; });
    DropStaleConnections();
  }

  void ReportFailure(const UString& id) {
    if (owner_.OnPairingFailed) Guard([&] { owner_.OnPairingFailed(owner_, id); });
  }

  // A handshake that went wrong, or a peer that broke the protocol.
  void Fail(TPeer& p) {
    if (p.Closed) return;
    if (p.State == TPeer::TState::Paired) {
      Lost(p);
      return;
    }
    UString id = !p.ExpectedId.empty() ? p.ExpectedId : p.RemoteIdKnown ? IdUText(p.RemoteId) : UString();
    Close(p);
    Post([this, id] { ReportFailure(id); });
  }

  // The connection closed or failed.
  void Lost(TPeer& p) {
    if (p.Closed) return;
    if (p.State != TPeer::TState::Paired) {
      Fail(p);
      return;
    }
    const UString manager = IdUText(p.RemoteId);
    Close(p);
    if (LinkOf(manager)) return;  // another connection carries the pairing
    Forget(manager);
    Post([this, manager] {
      if (owner_.OnRemoteManagerShutdown) Guard([&] { owner_.OnRemoteManagerShutdown(owner_, manager); });
    });
  }

  void Close(TPeer& p) {
    if (p.Closed) return;
    p.Closed = true;
    QTcpSocket* socket = p.Socket;
    socket->disconnect(this);
    QObject::disconnect(socket, nullptr, socket, nullptr);
    p.Timer->stop();
    socket->abort();
    socket->deleteLater();
    TPeer* raw = &p;
    Post([this, raw] { std::erase_if(peers_, [raw](const auto& q) { return q.get() == raw; }); });
  }
};

// ---- manager

TTetheringManager::TTetheringManager() : impl_(std::make_unique<Impl>(*this)) {}

TTetheringManager::~TTetheringManager() {
  if (impl_->enabled_) impl_->Disable();
}

void TTetheringManager::SetEnabled(bool enabled) {
  if (enabled == impl_->enabled_) return;
  if (enabled) impl_->Enable();
  else impl_->Disable();
}

bool TTetheringManager::Enabled() const { return impl_->enabled_; }
UString TTetheringManager::Identifier() const { return IdUText(impl_->id_); }
uint16_t TTetheringManager::TransportPort() const { return impl_->server_ ? impl_->server_->serverPort() : 0; }
void TTetheringManager::DiscoverManagers(int timeoutMs) { impl_->Discover(timeoutMs); }
void TTetheringManager::PairManager(const TTetheringManagerInfo& manager) { impl_->Pair(manager); }
void TTetheringManager::UnPairManager(const TTetheringManagerInfo& manager) { impl_->UnPair(manager); }
const std::vector<TTetheringManagerInfo>& TTetheringManager::PairedManagers() const { return impl_->paired_; }
const std::vector<TTetheringProfileInfo>& TTetheringManager::RemoteProfiles() const { return impl_->remoteProfiles_; }

// ---- profile

TTetheringAppProfile::TTetheringAppProfile(TTetheringManager& manager) : manager_(manager), id_(RandomId()) {
  manager_.impl_->profiles_.push_back(this);
}

TTetheringAppProfile::~TTetheringAppProfile() { std::erase(manager_.impl_->profiles_, this); }

UString TTetheringAppProfile::Identifier() const { return IdUText(id_); }

void TTetheringAppProfile::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) connected_.clear();
  manager_.impl_->SendProfilesToAll();
}

bool TTetheringAppProfile::Connect(const TTetheringProfileInfo& profile) {
  auto& m = *manager_.impl_;
  TPeer* link = m.LinkOf(profile.ManagerIdentifier);
  const TTetheringProfileInfo* remote = m.RemoteProfile(profile.ManagerIdentifier, profile.ProfileIdentifier);
  if (!enabled_ || !link || !remote || remote->ProfileGroup != Group) return false;
  const std::optional<TId> to = IdFromText(ToUtf8(profile.ProfileIdentifier));
  if (!to) return false;
  m.Send(*link, EncodeConnect(id_, *to));
  if (!IsConnectedTo(profile)) connected_.push_back(profile.ProfileIdentifier);
  return true;
}

bool TTetheringAppProfile::IsConnectedTo(const TTetheringProfileInfo& profile) const {
  return std::find(connected_.begin(), connected_.end(), profile.ProfileIdentifier) != connected_.end();
}

bool TTetheringAppProfile::SendStream(const TTetheringProfileInfo& profile, const UString& description,
                                      TStream& stream) {
  auto& m = *manager_.impl_;
  TPeer* link = m.LinkOf(profile.ManagerIdentifier);
  if (!enabled_ || !link || !IsConnectedTo(profile)) return false;
  const int64_t size = stream.Size();
  if (size > m.settings_.MaxStreamSize) return false;
  const TTetheringProfileInfo* remote = m.RemoteProfile(profile.ManagerIdentifier, profile.ProfileIdentifier);
  const std::optional<TId> to = IdFromText(ToUtf8(profile.ProfileIdentifier));
  if (!remote || !to) return false;
  TResourceHeader h;
  h.From = id_;
  h.To = *to;
  h.Hint = description;
  std::vector<uint8_t> start;
  try {
    start = EncodeResourceStart(h, static_cast<size_t>(size));
  } catch (const EProtocolError&) {
    return false;  // a description too long to send
  }
  // The whole stream goes, from its first byte; its position is kept.
  m.Send(*link, start);
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
    link->Socket->write(reinterpret_cast<const char*>(memory->Memory()), size);
  } else {
    TBytes data(static_cast<size_t>(size));
    const int64_t keep = stream.Position();
    stream.SetPosition(0);
    if (size > 0) stream.ReadBuffer(data.data(), size);
    stream.SetPosition(keep);
    link->Socket->write(reinterpret_cast<const char*>(data.data()), size);
  }
  return true;
}

}  // namespace plat
