#include "platform/net/tethering/TetheringManager.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "platform/rtl/Exception.h"

#include <openssl/crypto.h>

namespace plat {

using namespace tether;

namespace {

// Answers kept from one discovery, and pairings waiting their turn.
constexpr size_t kMaxFoundManagers = 1024;
// Codes stretched at once.
constexpr int kStretchThreads = 2;
// Connections the system may hold for the transport before they are taken:
// room for a flood of them, so that a peer's connection is not dropped
// (and retried only a second later) while the flood is turned away.
constexpr int kListenBacklog = 1024;
// Connections taken from the system on each turn of the event loop.
constexpr int kAcceptBatch = 64;
constexpr qint64 kSocketReadBuffer = 256 * 1024;
// The system's buffer for discovery answers: room for as many as are kept
// from one discovery (the system counts a datagram of up to kMaxDatagram
// bytes as about twice that, and gives twice the room asked for), so that a
// burst of answers does not push out the one that matters before they are
// read. The system may allow less.
constexpr int kDiscoveryReceiveBuffer = static_cast<int>(kMaxFoundManagers * (kMaxDatagram + 256));
// Managers remembered, in one search, for having taken a proof and never
// confirmed it.
constexpr size_t kMaxUnconfirmed = 4 * kMaxFoundManagers;
// Datagrams read on one turn of the event loop: the rest wait for the next
// turn, so that a flood of them leaves the loop's timers and other sockets
// their turn.
constexpr int kDatagramBatch = 256;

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
  enum class TState { AwaitHello, AwaitChallenge, AwaitProof, AwaitConfirm, Paired };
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
  // Its pairing took the place of a link to the same manager that the other
  // side closed: when it does not pair, that manager is gone.
  bool ReplacesLink = false;
  UString RemoteText;
  UString ConnectionString;
  std::string Address;    // the other side's IP address
  std::chrono::steady_clock::time_point Since = std::chrono::steady_clock::now();
  bool ProofReceived = false;  // a responder that was sent a proof
  std::chrono::steady_clock::time_point ProofAt{};
  bool Stretched = false;  // the code was stretched for it: a pairing attempt
  bool Deriving = false;  // the code is (or waits to be) stretched; frames wait
  bool ProofSent = false;  // an initiator that sent its proof
  uint64_t Serial = 0;    // names the connection to work done on another thread
  TTranscript Transcript;
  TKey Key{};
  std::unique_ptr<TSealer> Out, In;  // once paired
};

class TTetheringManager::Impl : public QObject {
 public:
  explicit Impl(TTetheringManager& owner) : owner_(owner), id_(RandomId()) {
    stretcher_.setMaxThreadCount(kStretchThreads);
  }
  ~Impl() override {
    for (auto& p : peers_) p->Closed = true;
    // What a stretch still posts is dropped with this object's events.
    stretcher_.waitForDone();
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
  // The answers of the discovery under way. Each answer costs the same
  // whatever the list holds: anyone may send them as fast as they like.
  struct TFound {
    TTetheringManagerInfo Info;
    size_t Address = 0;  // in answerAddresses_
    bool Dropped = false;  // made room for another address's answer
  };
  std::vector<TFound> found_;
  size_t foundKept_ = 0;
  std::unordered_set<UString> foundKeys_;  // id and connection string of each answer seen
  struct TAnswerAddress {
    std::string Address;
    std::vector<size_t> Kept;  // its answers kept, in found_, in the order they came
    size_t InBucket = 0;       // its place in answerBuckets_[Kept.size()]
  };
  std::vector<TAnswerAddress> answerAddresses_;
  std::unordered_map<std::string, size_t> answerAddressIndex_;
  // The addresses by the number of their answers kept, and the largest such number.
  std::vector<std::vector<size_t>> answerBuckets_;
  size_t mostAnswers_ = 0;
  bool answersDue_ = false;  // a read of the answers left waiting is posted
  bool queriesDue_ = false;
  // A search: a discovery started by DiscoverManagers, asked again while
  // nobody is paired.
  QTimer* rediscoverTimer_ = nullptr;
  std::chrono::steady_clock::time_point searchStart_{};
  int rediscoverDelayMs_ = 0;
  // The transports (address:port) that took this manager's proof in this
  // search and never confirmed it: not tried again in it. Not the id they
  // announced: anyone may answer with another manager's id, and only a
  // pairing proves one.
  std::set<UString> unconfirmed_;
  // The transports whose answers were kept in this search (at most
  // kMaxUnconfirmed), with the discovery that first kept one.
  std::unordered_map<UString, uint64_t> answered_;
  std::vector<TTetheringManagerInfo> paired_;
  std::vector<TTetheringProfileInfo> remoteProfiles_;
  std::vector<std::unique_ptr<TPeer>> peers_;
  std::vector<TTetheringAppProfile*> profiles_;
  struct TInbound {
    UString Manager, From, To;
  };
  std::vector<TInbound> inbound_;  // remote profiles that connected to ours
  // Failed pairings by address, and until when the address is turned away.
  struct TAttempts {
    int Failures = 0;
    std::chrono::steady_clock::time_point Until{};
    // Time its closed connections spent unpaired in the current window.
    int64_t PendingMs = 0;
    // Its proofs checked (each a stretch of the code) in the current window.
    int Stretches = 0;
    std::chrono::steady_clock::time_point WindowStart{};
  };
  std::map<std::string, TAttempts> attempts_;
  int64_t heldResources_ = 0;  // received streams not yet handed to their profile
  // Stretches codes (PBKDF2, tens of milliseconds each) off the event loop's thread.
  QThreadPool stretcher_;
  // Stretches waiting for a thread, and how many run.
  struct TStretch {
    uint64_t Serial = 0;
    bool Initiator = false;
    std::string Address;
    std::string Code;
    TSalt Salt{};
    TNonce InitiatorNonce{};
    uint64_t Order = 0;
    std::function<void(TPeer&)> Then;
  };
  std::vector<TStretch> stretches_;
  int stretching_ = 0;
  uint64_t nextOrder_ = 0;
  // Whether the stretch started last was for a pairing this manager asked for.
  bool lastStretchOwn_ = false;
  // Pairings asked for, waiting their turn: those asked for after a later
  // discovery first, in the order asked.
  struct TWaiting {
    TTetheringManagerInfo Info;
    uint64_t Round = 0;  // the discovery after which it was asked for
    // Its transport answered an earlier discovery of the search too.
    bool Again = false;
  };
  std::deque<TWaiting> toPair_;
  uint64_t round_ = 0;  // discoveries started
  // Whether the pairing started last was one of a transport that answered again.
  bool lastPairAgain_ = false;
  // The managers waiting in toPair_ or being paired by a connection this
  // manager opened, by their id and connection string together (CandidateKey).
  std::set<UString> underway_;
  uint64_t nextSerial_ = 0;
  QTimer* sweepTimer_ = nullptr;  // runs while connections from others are pairing
  TRefusedConnections refused_;
  bool refusedReportDue_ = false;
  bool acceptDue_ = false;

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
    server->setListenBacklogSize(kListenBacklog);
    if (!query->bind(QHostAddress::AnyIPv4, 0) || listenAt.isNull() || !server->listen(listenAt, settings_.ListenPort)) {
      UString why = FromUtf8(server->errorString().toStdString());
      delete listener;
      delete query;
      delete server;
      throw Exception(u"Cannot start the LAN transport: " + why);
    }
    query->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kDiscoveryReceiveBuffer);
    listener_ = listener;
    query_ = query;
    server_ = server;
    server_->setMaxPendingConnections(kAcceptBatch);
    connect(listener_, &QUdpSocket::readyRead, this, [this] { ReadQueries(); });
    connect(query_, &QUdpSocket::readyRead, this, [this] { ReadAnswers(); });
    // Taken on the next turn of the loop, not inside the server's own
    // notification: that one goes on accepting while the system has more,
    // and a flood that reconnects as fast as it is turned away would keep
    // it (and the window) busy for good. Left waiting, at most
    // kAcceptBatch are accepted for each turn.
    connect(server_, &QTcpServer::newConnection, this, [this] {
      if (acceptDue_) return;
      acceptDue_ = true;
      Post([this] {
        acceptDue_ = false;
        Accept();
      });
    });
    discoveryTimer_ = new QTimer(this);
    discoveryTimer_->setSingleShot(true);
    connect(discoveryTimer_, &QTimer::timeout, this, [this] { EndDiscovery(); });
    rediscoverTimer_ = new QTimer(this);
    rediscoverTimer_->setSingleShot(true);
    connect(rediscoverTimer_, &QTimer::timeout, this, [this] {
      if (enabled_ && paired_.empty()) Discover(-1, false);
    });
    sweepTimer_ = new QTimer(this);
    sweepTimer_->setInterval(200);
    connect(sweepTimer_, &QTimer::timeout, this, [this] { Sweep(); });
    refused_ = {};
    enabled_ = true;
  }

  void Disable() {
    enabled_ = false;
    discovering_ = false;
    for (auto& p : peers_) Close(*p);
    paired_.clear();
    remoteProfiles_.clear();
    inbound_.clear();
    attempts_.clear();
    toPair_.clear();
    underway_.clear();
    unconfirmed_.clear();
    answered_.clear();
    ClearAnswers();
    for (TStretch& st : stretches_) OPENSSL_cleanse(st.Code.data(), st.Code.size());
    stretches_.clear();
    for (TTetheringAppProfile* p : profiles_) p->connected_.clear();
    delete listener_;
    delete query_;
    delete server_;
    delete discoveryTimer_;
    delete rediscoverTimer_;
    delete sweepTimer_;
    listener_ = query_ = nullptr;
    server_ = nullptr;
    discoveryTimer_ = nullptr;
    rediscoverTimer_ = nullptr;
    sweepTimer_ = nullptr;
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

  // A discovery; a new search unless it is one the search asks again.
  void Discover(int timeoutMs, bool newSearch) {
    if (!enabled_) throw EInvalidOperation(std::string_view("The tethering manager is not enabled"));
    if (newSearch) {
      searchStart_ = std::chrono::steady_clock::now();
      rediscoverDelayMs_ = std::max(settings_.RediscoverFirstMs, 1);
      unconfirmed_.clear();
      answered_.clear();
    }
    rediscoverTimer_->stop();
    ++round_;
    ClearAnswers();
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
    ReadAnswers();  // those that came since the last turn (a batch of them)
    discovering_ = false;
    // Anyone may answer for as many managers as it likes: the list takes the
    // first answer from each address, then the second from each, and so on,
    // so that the pairings asked for in list order reach every address soon.
    std::vector<size_t> seen(answerAddresses_.size(), 0);
    std::vector<std::pair<size_t, size_t>> order;  // (answers from its address before it, where it came)
    order.reserve(foundKept_);
    for (size_t i = 0; i < found_.size(); ++i)
      if (!found_[i].Dropped) order.emplace_back(seen[found_[i].Address]++, i);
    std::sort(order.begin(), order.end());
    std::vector<TTetheringManagerInfo> list;
    list.reserve(order.size());
    for (const auto& [rank, at] : order) list.push_back(std::move(found_[at].Info));
    ClearAnswers();
    if (paired_.empty() && settings_.RediscoverForMs > 0) {
      const auto asked = std::chrono::steady_clock::now() - searchStart_;
      if (asked + std::chrono::milliseconds(rediscoverDelayMs_) <= std::chrono::milliseconds(settings_.RediscoverForMs)) {
        rediscoverTimer_->start(rediscoverDelayMs_);
        rediscoverDelayMs_ = std::min(rediscoverDelayMs_ * 3 / 2, std::max(settings_.RediscoverMaxMs, 1));
      }
    }
    if (owner_.OnEndManagersDiscovery) Guard([&] { owner_.OnEndManagersDiscovery(owner_, list); });
  }

  void ClearAnswers() {
    found_.clear();
    foundKept_ = 0;
    foundKeys_.clear();
    answerAddresses_.clear();
    answerAddressIndex_.clear();
    answerBuckets_.clear();
    mostAnswers_ = 0;
  }

  // What a search tells candidates apart by: the id a manager announced and
  // where it said it listens. Two answers with one id and different
  // transports are two candidates until a pairing proves which holds the id.
  static UString CandidateKey(UStringView id, UStringView connectionString) {
    UString key(id);
    key += u'@';
    key += connectionString;
    return key;
  }
  static UString CandidateKey(const TTetheringManagerInfo& m) {
    return CandidateKey(m.ManagerIdentifier, m.ConnectionString);
  }

  // Reads the datagrams that wait on a socket, at most kDatagramBatch on this
  // turn of the loop and the rest on the next (due keeps that read posted
  // once). It reads until a read finds none, never stopping at a mere look:
  // the socket's notice that datagrams wait can come on a turn after a read
  // that took them all, and Qt gives no further notice for that socket until
  // a read is tried, so a notice answered with a look alone would leave the
  // socket unread for good.
  template <typename Read, typename Take>
  void ReadDatagrams(QUdpSocket* socket, bool& due, Read readLater, Take take) {
    for (int n = 0; n < kDatagramBatch; ++n) {
      QNetworkDatagram d = socket->receiveDatagram(kMaxDatagram + 1);
      if (!d.isValid()) return;  // none left
      take(d);
    }
    if (due) return;
    due = true;
    Post([this, &due, readLater] {
      due = false;
      if (enabled_) readLater();
    });
  }

  void ReadQueries() {
    if (!listener_) return;
    ReadDatagrams(listener_, queriesDue_, [this] { ReadQueries(); }, [this](const QNetworkDatagram& d) {
      auto q = DecodeDatagram(AsBytes(d.data()));
      if (!q || q->Kind != TDatagramKind::Query || q->ManagerId == id_ || q->Version != kProtocolVersion) return;
      TDiscoveryDatagram a;
      a.Kind = TDatagramKind::Answer;
      a.ManagerId = id_;
      a.Text = owner_.Text;
      a.TcpPort = server_->serverPort();
      std::string bytes;
      try {
        bytes = EncodeDatagram(a);
      } catch (const Exception&) {
        return;  // a text too long to announce
      }
      listener_->writeDatagram(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), d.senderAddress(),
                               static_cast<quint16>(d.senderPort()));
    });
  }

  void ReadAnswers() {
    if (!query_) return;
    ReadDatagrams(query_, answersDue_, [this] { ReadAnswers(); }, [this](const QNetworkDatagram& d) {
      if (!discovering_) return;
      auto a = DecodeDatagram(AsBytes(d.data()));
      if (!a || a->Kind != TDatagramKind::Answer || a->ManagerId == id_ || a->Version != kProtocolVersion) return;
      const std::string address = AddressText(d.senderAddress());
      TTetheringManagerInfo info{IdUText(a->ManagerId), a->Text,
                                 FromUtf8(address + ":" + std::to_string(a->TcpPort))};
      UString key = CandidateKey(info);
      if (foundKeys_.contains(key) || Unconfirmed(info)) return;
      // Managers whose pairing is under way take no place: asking for them
      // again would change nothing. One still waiting its turn is moved to
      // this discovery's.
      if (underway_.contains(key)) {
        AnsweredAgain(info);
        foundKeys_.insert(std::move(key));
        return;
      }
      UString transport = info.ConnectionString;
      if (KeepAnswer(std::move(info), address)) {
        if (answered_.size() < kMaxUnconfirmed) answered_.try_emplace(std::move(transport), round_);
        foundKeys_.insert(std::move(key));
      }
    });
  }

  // Keeps an answer; false when the list is full. With the list full, the
  // first answer from another address takes the place of the last one kept
  // from an address that answered for the most managers. Only addresses with
  // an answer kept are counted: all of this stays within a few times the
  // list's size, however many answer.
  bool KeepAnswer(TTetheringManagerInfo info, const std::string& address) {
    auto it = answerAddressIndex_.find(address);
    if (foundKept_ >= kMaxFoundManagers) {
      if ((it != answerAddressIndex_.end() && !answerAddresses_[it->second].Kept.empty()) || mostAnswers_ < 2)
        return false;
      TAnswerAddress& crowded = answerAddresses_[answerBuckets_[mostAnswers_].back()];
      found_[crowded.Kept.back()].Dropped = true;
      crowded.Kept.pop_back();
      --foundKept_;
      MoveToBucket(crowded, mostAnswers_);
    }
    if (it == answerAddressIndex_.end()) {
      it = answerAddressIndex_.emplace(address, answerAddresses_.size()).first;
      answerAddresses_.push_back({address, {}, 0});
    }
    if (found_.size() >= 2 * kMaxFoundManagers) CompactAnswers();
    TAnswerAddress& from = answerAddresses_[it->second];
    found_.push_back({std::move(info), it->second, false});
    from.Kept.push_back(found_.size() - 1);
    ++foundKept_;
    MoveToBucket(from, from.Kept.size() - 1);
    return true;
  }

  // Moves an address from the bucket of count answers (its number before
  // one was added or taken) to that of its answers kept now.
  void MoveToBucket(TAnswerAddress& a, size_t count) {
    const size_t now = a.Kept.size();
    const size_t self = static_cast<size_t>(&a - answerAddresses_.data());
    if (count > 0) {
      std::vector<size_t>& old = answerBuckets_[count];
      const size_t last = old.back();
      old[a.InBucket] = last;
      answerAddresses_[last].InBucket = a.InBucket;
      old.pop_back();
    }
    if (now > 0) {
      if (answerBuckets_.size() <= now) answerBuckets_.resize(now + 1);
      a.InBucket = answerBuckets_[now].size();
      answerBuckets_[now].push_back(self);
    }
    mostAnswers_ = std::max(mostAnswers_, now);
    while (mostAnswers_ > 0 && answerBuckets_[mostAnswers_].empty()) --mostAnswers_;
  }

  // Drops the answers that made room for others, once they are as many as
  // those kept.
  void CompactAnswers() {
    std::vector<TFound> kept;
    kept.reserve(foundKept_ + 1);
    for (TAnswerAddress& a : answerAddresses_) a.Kept.clear();
    for (TFound& f : found_) {
      if (f.Dropped) continue;
      answerAddresses_[f.Address].Kept.push_back(kept.size());
      kept.push_back(std::move(f));
    }
    found_ = std::move(kept);
  }

  bool Unconfirmed(const TTetheringManagerInfo& m) const { return unconfirmed_.contains(m.ConnectionString); }

  // ---- connections

  TPeer& AddPeer(QTcpSocket* socket, bool initiator) {
    auto peer = std::make_unique<TPeer>();
    TPeer& p = *peer;
    p.Socket = socket;
    p.Initiator = initiator;
    p.State = initiator ? TPeer::TState::AwaitChallenge : TPeer::TState::AwaitHello;
    p.OwnNonce = RandomNonce();
    p.Serial = ++nextSerial_;
    p.Reader.Admit = [this, &p](size_t length) { return Admit(p, length); };
    socket->setParent(this);
    // Qt's own buffer takes no more than this before the reader has it: a
    // stream arriving faster than the loop turns is held once, in the reader.
    socket->setReadBufferSize(kSocketReadBuffer);
    p.Timer = new QTimer(socket);
    p.Timer->setSingleShot(true);
    connect(p.Timer, &QTimer::timeout, socket, [this, &p] {
      if (p.Initiator || p.Stretched) Fail(p, u"no answer in time");
      else Refuse(p, p.ProofReceived ? u"its proof waited too long" : u"did not pair in time");
    });
    // A pairing asked for waits a short time for the answer, then the rest.
    p.Timer->start(initiator ? settings_.AnswerTimeoutMs : settings_.HandshakeTimeoutMs);
    connect(socket, &QTcpSocket::readyRead, socket, [this, &p] { Read(p); });
    connect(socket, &QTcpSocket::disconnected, socket, [this, &p] { Lost(p); });
    connect(socket, &QTcpSocket::errorOccurred, socket, [this, &p] { Lost(p); });
    peers_.push_back(std::move(peer));
    return p;
  }

  // Whether a connection holds a place in the pool of pairings: one from
  // another manager until its proof came (then it waits for a stretch), one
  // this manager opened until it sent its proof (the stretches this manager
  // has to do stay few, so none waits for long behind the others).
  static bool HoldsPlace(const TPeer& p) {
    if (p.Closed) return false;
    if (p.Initiator) return !p.ProofSent;
    return p.State != TPeer::TState::Paired && !p.ProofReceived;
  }

  size_t PendingCount(bool initiator, const std::string* address = nullptr) const {
    return static_cast<size_t>(std::count_if(peers_.begin(), peers_.end(), [&](const auto& p) {
      return HoldsPlace(*p) && p->Initiator == initiator && (!address || p->Address == *address);
    }));
  }

  size_t PairedCount() const {
    return static_cast<size_t>(std::count_if(
        peers_.begin(), peers_.end(), [](const auto& p) { return !p->Closed && p->State == TPeer::TState::Paired; }));
  }

  // The bytes held for incoming frames and streams by all connections.
  int64_t Held(const TPeer* except) const {
    int64_t held = heldResources_;
    for (const auto& p : peers_)
      if (!p->Closed && p.get() != except) held += static_cast<int64_t>(p->Reader.Held());
    return held;
  }

  bool Admit(const TPeer& p, size_t length) {
    return Held(&p) + static_cast<int64_t>(length) <=
           std::max<int64_t>(settings_.MaxTotalStreamBytes, 0) + static_cast<int64_t>(kFrameOverhead + 4);
  }

  bool TurnedAway(const std::string& address) const {
    auto it = attempts_.find(address);
    return it != attempts_.end() && std::chrono::steady_clock::now() < it->second.Until;
  }

  // Counts a failed pairing from an address; the time it is now turned away.
  int ChargeFailure(const std::string& address) {
    TAttempts& a = Account(address, std::chrono::steady_clock::now());
    ++a.Failures;
    if (a.Failures < settings_.FreeFailures) return 0;
    const int doublings = std::min(a.Failures - settings_.FreeFailures, 30);
    const int64_t delay =
        std::min<int64_t>(int64_t{std::max(settings_.FailureDelayMs, 0)} << doublings, settings_.MaxFailureDelayMs);
    a.Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
    return static_cast<int>(delay);
  }

  // The window of an address's account of unpaired time, started anew
  // when it has passed.
  TAttempts& Account(const std::string& address, std::chrono::steady_clock::time_point now) {
    if (attempts_.size() >= 4096 && !attempts_.contains(address))
      std::erase_if(attempts_, [&](const auto& a) {
        return now >= a.second.Until &&
               now - a.second.WindowStart >= std::chrono::milliseconds(settings_.PendingBudgetWindowMs);
      });
    TAttempts& a = attempts_[address];
    if (now - a.WindowStart >= std::chrono::milliseconds(settings_.PendingBudgetWindowMs)) {
      a.WindowStart = now;
      a.PendingMs = 0;
      a.Stretches = 0;
    }
    return a;
  }

  static int64_t Age(const TPeer& p, std::chrono::steady_clock::time_point now) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - p.Since).count();
  }

  // The time connections from an address have held places unpaired in its
  // window: the closed ones, and the open ones so far.
  int64_t SpentMs(const std::string& address, std::chrono::steady_clock::time_point now) {
    auto it = attempts_.find(address);
    int64_t spent = 0;
    if (it != attempts_.end() &&
        now - it->second.WindowStart < std::chrono::milliseconds(settings_.PendingBudgetWindowMs))
      spent = it->second.PendingMs;
    for (const auto& p : peers_)
      if (HoldsPlace(*p) && !p->Initiator && p->Address == address) spent += Age(*p, now);
    return spent;
  }

  // A full pool makes room for a newcomer: a connection that has said
  // nothing yet goes first, then one whose address has held places longer
  // than the newcomer's. Connections that sent a proof have left the pool.
  bool MakeRoomFor(const std::string& address) {
    const auto now = std::chrono::steady_clock::now();
    const int64_t newcomer = SpentMs(address, now);
    TPeer* victim = nullptr;
    bool victimSilent = false;
    int64_t victimSpent = -1;
    for (auto& p : peers_) {
      if (!HoldsPlace(*p) || p->Initiator) continue;
      const bool silent = p->State == TPeer::TState::AwaitHello;
      const int64_t spent = SpentMs(p->Address, now);
      if (!victim || (silent && !victimSilent) || (silent == victimSilent && spent > victimSpent)) {
        victim = p.get();
        victimSilent = silent;
        victimSpent = spent;
      }
    }
    if (!victim || (!victimSilent && victimSpent <= newcomer)) return false;
    Refuse(*victim, u"made room for another connection");
    return true;
  }

  // Closes the connections of addresses that held places unpaired for
  // longer than their time, and turns those addresses away until their
  // window ends.
  void Sweep() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::string> over;
    bool any = false;
    for (const auto& p : peers_) {
      if (!HoldsPlace(*p) || p->Initiator) continue;
      any = true;
      if (std::find(over.begin(), over.end(), p->Address) == over.end() &&
          SpentMs(p->Address, now) > settings_.PendingBudgetMs)
        over.push_back(p->Address);
    }
    if (!any && sweepTimer_) sweepTimer_->stop();
    for (const std::string& address : over) {
      for (auto& p : peers_)
        if (HoldsPlace(*p) && !p->Initiator && p->Address == address)
          Refuse(*p, u"held connections without pairing for too long");
      TAttempts& a = Account(address, now);
      a.Until = std::max(a.Until, a.WindowStart + std::chrono::milliseconds(settings_.PendingBudgetWindowMs));
    }
  }

  // Counts a connection turned away (socket given) or closed before it
  // paired (peer given); reported at most twice a second.
  void CountRefused(const std::string& address, UStringView reason) {
    ++refused_.Count;
    refused_.LastAddress = FromUtf8(address);
    refused_.LastReason = UString(reason);
    if (refusedReportDue_) return;
    refusedReportDue_ = true;
    QTimer::singleShot(500, this, [this] {
      refusedReportDue_ = false;
      const TRefusedConnections report = refused_;
      if (owner_.OnConnectionsRefused) Guard([&] { owner_.OnConnectionsRefused(owner_, report); });
    });
  }

  void Refuse(TPeer& p, UStringView reason) {
    if (p.Closed) return;
    const std::string address = p.Address;
    Close(p);
    CountRefused(address, reason);
  }

  void Accept() {
    while (server_ && server_->hasPendingConnections()) {
      QTcpSocket* socket = server_->nextPendingConnection();
      const std::string address = AddressText(socket->peerAddress());
      // Connections that have not paired take no paired peer's place: they
      // have a small pool of their own, a share of it for each address.
      const char16_t* refused = nullptr;
      if (TurnedAway(address)) refused = u"address turned away for a time";
      else if (PendingCount(false, &address) >= static_cast<size_t>(std::max(1, settings_.MaxPendingPerAddress)))
        refused = u"too many connections from one address";
      else if (PendingCount(false) >= static_cast<size_t>(std::max(1, settings_.MaxPending)) && !MakeRoomFor(address))
        refused = u"no room for another connection";
      if (refused) {
        socket->abort();
        socket->deleteLater();
        CountRefused(address, refused);
        continue;
      }
      TPeer& p = AddPeer(socket, false);
      p.Address = address;
      p.ConnectionString = FromUtf8(address + ":" + std::to_string(socket->peerPort()));
      if (sweepTimer_ && !sweepTimer_->isActive()) sweepTimer_->start();
    }
  }

  TPeer* LinkOf(UStringView managerId) {
    // Compared as bytes: this runs for every pairing asked for, over every connection.
    const std::optional<TId> id = IdFromText(ToUtf8(managerId));
    if (!id) return nullptr;
    for (auto& p : peers_)
      if (!p->Closed && p->State == TPeer::TState::Paired && p->RemoteId == *id) return p.get();
    return nullptr;
  }

  void Pair(const TTetheringManagerInfo& info) {
    if (!enabled_) throw EInvalidOperation(std::string_view("The tethering manager is not enabled"));
    if (LinkOf(info.ManagerIdentifier)) {
      std::vector<TTetheringProfileInfo> list = remoteProfiles_;
      Post([this, list] { EndProfiles(list); });
      return;
    }
    const UString key = CandidateKey(info);
    if (underway_.contains(key)) return;  // already pairing, or waiting its turn
    if (toPair_.size() >= kMaxFoundManagers) {
      // The one that would be tried last makes room when an earlier
      // discovery found it: a burst of answers leaves no older ones to wait
      // for good in the place of those found now.
      const bool room = toPair_.back().Round < round_;
      const TTetheringManagerInfo out = room ? toPair_.back().Info : info;
      if (room) {
        toPair_.pop_back();
        underway_.erase(CandidateKey(out));
      }
      TPairingFailure f{out.ManagerIdentifier, u"", u"too many pairings waiting", 0};
      Post([this, f] { ReportFailure(f); });
      if (!room) return;
    }
    // Anyone can answer a discovery, as many managers as it likes: the
    // pairings go a few at a time, each given a short time to answer, so
    // answers that lead nowhere hold up the others for that time only. Those
    // found by a later discovery go before the ones left from earlier ones:
    // a real manager whose answer a burst pushed out the first time does not
    // wait behind that burst when it is found again. Within a discovery,
    // transports that answered before take turns with new ones (TakeWaiting).
    const auto seen = answered_.find(info.ConnectionString);
    Wait({info, round_, seen != answered_.end() && seen->second < round_});
    underway_.insert(key);
    StartPairings();
  }

  // Queues a pairing behind the others of its discovery.
  void Wait(TWaiting w) {
    auto at = std::partition_point(toPair_.begin(), toPair_.end(), [&](const TWaiting& o) { return o.Round >= w.Round; });
    toPair_.insert(at, std::move(w));
  }

  // A manager waiting for its pairing answered this discovery too. Each
  // discovery's answers go before the older ones waiting, and a rogue can
  // answer each from transports it never used before: the manager's older
  // place would wait behind all of them. It takes a place in this discovery.
  void AnsweredAgain(const TTetheringManagerInfo& m) {
    auto it = std::find_if(toPair_.begin(), toPair_.end(), [&](const TWaiting& w) {
      return w.Info.ConnectionString == m.ConnectionString && w.Info.ManagerIdentifier == m.ManagerIdentifier;
    });
    if (it == toPair_.end() || it->Round >= round_) return;
    TWaiting w = std::move(*it);
    toPair_.erase(it);
    w.Round = round_;
    w.Again = true;
    Wait(std::move(w));
  }

  void StartPairings() {
    while (enabled_ && !toPair_.empty() &&
           PendingCount(true) < static_cast<size_t>(std::max(1, settings_.MaxPending))) {
      const TTetheringManagerInfo info = TakeWaiting();
      if (!LinkOf(info.ManagerIdentifier) && Open(info)) continue;
      underway_.erase(CandidateKey(info));
    }
  }

  // The next pairing to start, of the latest discovery that has any
  // waiting. Of those, the transports that answered an earlier discovery of
  // the search too and those answering for the first time take turns: a
  // rogue that answers from new transports each time keeps no manager
  // found before waiting behind them, and one whose older answers wait again
  // keeps no manager found now waiting behind those. Each in the order asked.
  TTetheringManagerInfo TakeWaiting() {
    const uint64_t round = toPair_.front().Round;
    auto again = toPair_.end(), first = toPair_.end();
    for (auto it = toPair_.begin(); it != toPair_.end() && it->Round == round; ++it) {
      auto& slot = it->Again ? again : first;
      if (slot == toPair_.end()) slot = it;
      if (again != toPair_.end() && first != toPair_.end()) break;
    }
    const bool takeAgain = again != toPair_.end() && (first == toPair_.end() || !lastPairAgain_);
    lastPairAgain_ = takeAgain;
    const auto at = takeAgain ? again : first;
    TTetheringManagerInfo info = std::move(at->Info);
    toPair_.erase(at);
    return info;
  }

  // Connects to pair with a manager; false when it cannot be tried.
  bool Open(const TTetheringManagerInfo& info) {
    const std::string where = ToUtf8(info.ConnectionString);
    const size_t colon = where.rfind(':');
    int port = 0;
    if (colon != std::string::npos) port = std::atoi(where.c_str() + colon + 1);
    QHostAddress address(QString::fromStdString(where.substr(0, colon == std::string::npos ? 0 : colon)));
    if (address.isNull() || port <= 0 || port > 65535 || PairedCount() >= static_cast<size_t>(settings_.MaxPeers)) {
      TPairingFailure f{info.ManagerIdentifier, FromUtf8(AddressText(address)), u"cannot connect", 0};
      Post([this, f] { ReportFailure(f); });
      return false;
    }
    auto* socket = new QTcpSocket(this);
    TPeer& p = AddPeer(socket, true);
    p.Address = AddressText(address);
    p.ExpectedId = info.ManagerIdentifier;
    p.ConnectionString = info.ConnectionString;
    connect(socket, &QTcpSocket::connected, socket, [this, &p] { Send(p, EncodeHello(TMessageType::Hello, OwnHello(p))); });
    socket->connectToHost(address, static_cast<quint16>(port));
    return true;
  }

  void UnPair(const TTetheringManagerInfo& info) {
    const UString id = info.ManagerIdentifier;  // info may be an entry of paired_
    std::erase_if(toPair_, [&](const auto& w) { return w.Info.ManagerIdentifier == id; });
    const UString prefix = CandidateKey(id, u"");
    std::erase_if(underway_, [&](const UString& key) { return key.starts_with(prefix); });
    for (auto& p : peers_)
      if (!p->Closed && ((p->RemoteIdKnown && IdUText(p->RemoteId) == id) || p->ExpectedId == id)) {
        p->ReplacesLink = false;  // asked for: no news of a manager gone
        Close(*p);
      }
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

  // A message of a paired connection, sealed; tail follows head.
  void SendSealed(TPeer& p, std::span<const uint8_t> head, std::span<const uint8_t> tail = {}) {
    if (p.Closed || !p.Out) return;
    // Sealed into a byte array the socket keeps as it is, not into a copy of its own.
    QByteArray frame;
    p.Out->Seal(head, tail, frame);
    p.Socket->write(frame);
  }

  void Read(TPeer& p) {
    // While the code is stretched the bytes stay with the socket, whose
    // buffer is bounded: nothing a side sends then is needed before.
    if (p.Closed || p.Deriving) return;
    try {
      p.Reader.Feed(AsBytes(p.Socket->readAll()));
      std::span<uint8_t> frame;
      while (!p.Closed && !p.Deriving && p.Reader.Next(frame)) Handle(p, frame);
    } catch (const Exception& e) {
      Fail(p, e.Message());
    } catch (...) {
      Fail(p, u"broken connection");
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

  TPeer* PeerBySerial(uint64_t serial) {
    auto it = std::find_if(peers_.begin(), peers_.end(), [&](const auto& q) { return q->Serial == serial; });
    return it != peers_.end() && !(*it)->Closed ? it->get() : nullptr;
  }

  // The proofs of an address checked in its current window.
  int Served(const std::string& address) const {
    auto it = attempts_.find(address);
    if (it == attempts_.end() || std::chrono::steady_clock::now() - it->second.WindowStart >=
                                     std::chrono::milliseconds(settings_.PendingBudgetWindowMs))
      return 0;
    return it->second.Stretches;
  }

  // Takes a waiting stretch out of the queue and closes its connection.
  void DropStretch(size_t at, UStringView reason) {
    TStretch st = std::move(stretches_[at]);
    stretches_.erase(stretches_.begin() + static_cast<ptrdiff_t>(at));
    OPENSSL_cleanse(st.Code.data(), st.Code.size());
    if (TPeer* q = PeerBySerial(st.Serial)) Refuse(*q, reason);
  }

  // Stretches the code into p's key on a worker thread, then goes on with
  // then on this thread; frames that arrive meanwhile wait for it. A proof
  // from another manager waits in a queue that holds one for each address
  // and is bounded: anyone can send proofs faster than codes are stretched.
  void DeriveKey(TPeer& p, std::string code, std::function<void(TPeer&)> then) {
    p.Deriving = true;
    if (!p.Initiator) {
      for (size_t i = 0; i < stretches_.size(); ++i)
        if (!stretches_[i].Initiator && stretches_[i].Address == p.Address) {
          DropStretch(i, u"another proof came from its address");
          break;
        }
      const auto waiting = static_cast<size_t>(
          std::count_if(stretches_.begin(), stretches_.end(), [](const TStretch& st) { return !st.Initiator; }));
      if (waiting >= static_cast<size_t>(std::max(1, settings_.MaxQueuedProofs))) {
        // The proof of the address that had the most checks makes room,
        // when that is more than this one's address had.
        size_t most = 0;
        int mostServed = -1;
        for (size_t i = 0; i < stretches_.size(); ++i)
          if (!stretches_[i].Initiator && Served(stretches_[i].Address) > mostServed) {
            most = i;
            mostServed = Served(stretches_[i].Address);
          }
        if (mostServed <= Served(p.Address)) {
          OPENSSL_cleanse(code.data(), code.size());
          Refuse(p, u"too many proofs waiting");
          return;
        }
        DropStretch(most, u"made room for another proof");
      }
    }
    stretches_.push_back(
        {p.Serial, p.Initiator, p.Address, std::move(code), p.Transcript.Salt, p.Transcript.InitiatorNonce,
         ++nextOrder_, std::move(then)});
    RunStretches();
  }

  // Starts waiting stretches while threads are free. The pairings this
  // manager asked for and the proofs of others take turns when both wait:
  // a manager that asks for many pairings (a burst of answers makes it) must
  // still check a real peer's proof before that peer stops waiting for the
  // confirmation, and proofs sent by anyone must not hold up its own
  // pairings. Its own go in the order asked; of the others', the proof of
  // the address that had the fewest checks (the oldest of those) goes first,
  // so that no address's proofs keep another's waiting.
  void RunStretches() {
    while (stretching_ < kStretchThreads && !stretches_.empty()) {
      bool own = false, others = false;
      for (const TStretch& st : stretches_) (st.Initiator ? own : others) = true;
      const bool takeOwn = own && (!others || !lastStretchOwn_);
      auto rank = [this](const TStretch& st) { return std::tuple(st.Initiator ? 0 : Served(st.Address), st.Order); };
      size_t next = stretches_.size();
      for (size_t i = 0; i < stretches_.size(); ++i)
        if (stretches_[i].Initiator == takeOwn && (next == stretches_.size() || rank(stretches_[i]) < rank(stretches_[next])))
          next = i;
      lastStretchOwn_ = takeOwn;
      TStretch st = std::move(stretches_[next]);
      stretches_.erase(stretches_.begin() + static_cast<ptrdiff_t>(next));
      TPeer* p = PeerBySerial(st.Serial);
      if (!p) {
        OPENSSL_cleanse(st.Code.data(), st.Code.size());
        continue;
      }
      p->Stretched = true;
      if (!st.Initiator) ++Account(st.Address, std::chrono::steady_clock::now()).Stretches;
      ++stretching_;
      stretcher_.start([this, st = std::move(st)]() mutable {
        TKey key{};
        bool ok = true;
        try {
          key = PairingKey(st.Code, st.Salt, st.InitiatorNonce);
        } catch (...) {
          ok = false;
        }
        OPENSSL_cleanse(st.Code.data(), st.Code.size());
        QMetaObject::invokeMethod(
            this,
            [this, serial = st.Serial, key, ok, then = std::move(st.Then)]() mutable {
              --stretching_;
              if (TPeer* q = PeerBySerial(serial)) {
                q->Deriving = false;
                q->Key = key;
                try {
                  if (!ok) throw Exception(std::string_view("the pairing code could not be stretched"));
                  then(*q);
                } catch (const Exception& e) {
                  Fail(*q, e.Message());
                }
                if (!q->Closed) Read(*q);  // the frames that waited
              }
              key.fill(0);
              RunStretches();
            },
            Qt::QueuedConnection);
      });
    }
  }

  void Handle(TPeer& p, std::span<uint8_t> frame) {
    using S = TPeer::TState;
    if (p.State == S::Paired) {
      const std::span<const uint8_t> message = p.In->Open(frame);
      const TMessageType type = FrameType(message);
      if (type == TMessageType::Profiles) TakeProfiles(p, DecodeProfiles(message));
      else if (type == TMessageType::Connect) TakeConnect(p, DecodeConnect(message));
      else if (type == TMessageType::Resource) TakeResource(p, message);
      return;
    }
    const TMessageType type = FrameType(frame);
    switch (p.State) {
      case S::AwaitHello: {
        // Public values only: nothing derived from the code goes to a side
        // that has not proved it.
        if (type != TMessageType::Hello) throw EProtocolError(std::string_view("hello expected"));
        TakeHello(p, DecodeHello(frame));
        if (PasswordFor(p).empty()) throw EProtocolError(std::string_view("no pairing code set"));
        p.Transcript = {p.RemoteNonce, p.OwnNonce, p.RemoteId, id_, RandomSalt()};
        THello challenge = OwnHello(p);
        challenge.Salt = p.Transcript.Salt;
        Send(p, EncodeHello(TMessageType::Challenge, challenge));
        p.State = S::AwaitProof;
        return;
      }
      case S::AwaitChallenge: {
        // The initiator proves first, bound to the responder's fresh nonce and salt.
        if (type != TMessageType::Challenge) throw EProtocolError(std::string_view("challenge expected"));
        const THello challenge = DecodeHello(frame);
        TakeHello(p, challenge);
        const std::string code = ToUtf8(PasswordFor(p));
        if (code.empty()) throw EProtocolError(std::string_view("no pairing code set"));
        p.Transcript = {p.OwnNonce, p.RemoteNonce, id_, p.RemoteId, challenge.Salt};
        p.State = S::AwaitConfirm;
        // Answered: the rest of the pairing has the whole time. Once the
        // proof is sent, the next pairing waiting takes this one's place.
        p.Timer->start(settings_.HandshakeTimeoutMs);
        DeriveKey(p, code, [this](TPeer& q) {
          Send(q, EncodeProof(PairingProof(true, q.Key, q.Transcript)));
          q.ProofSent = true;
          q.Timer->start(settings_.HandshakeTimeoutMs);
          Post([this] { StartPairings(); });
        });
        return;
      }
      case S::AwaitProof: {
        if (type != TMessageType::Proof) throw EProtocolError(std::string_view("proof expected"));
        const TMac proof = DecodeProof(frame);
        p.ProofReceived = true;
        p.ProofAt = std::chrono::steady_clock::now();
        // The initiator waits HandshakeTimeoutMs for the confirmation from
        // when it sent its proof: the check may take as long, less a margin
        // for the way back.
        p.Timer->start(ConfirmWithinMs());
        const std::string code = ToUtf8(PasswordFor(p));
        if (code.empty()) throw EProtocolError(std::string_view("no pairing code set"));
        DeriveKey(p, code, [this, proof](TPeer& q) {
          if (!SameMac(proof, PairingProof(true, q.Key, q.Transcript)))
            throw EProtocolError(std::string_view("wrong pairing code"));
          // Past its time the other side may have given up: a confirmation
          // now could pair this side alone. The proof was right: the address
          // is not charged a failure.
          if (std::chrono::steady_clock::now() - q.ProofAt >= std::chrono::milliseconds(ConfirmWithinMs())) {
            Refuse(q, u"its proof waited too long");
            return;
          }
          Send(q, EncodeProof(PairingProof(false, q.Key, q.Transcript), TMessageType::Confirm));
          Paired(q);
        });
        return;
      }
      case S::AwaitConfirm: {
        if (type != TMessageType::Confirm) throw EProtocolError(std::string_view("confirmation expected"));
        if (!SameMac(DecodeProof(frame, TMessageType::Confirm), PairingProof(false, p.Key, p.Transcript)))
          throw EProtocolError(std::string_view("wrong pairing code"));
        Paired(p);
        return;
      }
      case S::Paired:
        return;
    }
  }

  // How long after a proof came it may still be confirmed.
  int ConfirmWithinMs() const { return std::max(1, settings_.HandshakeTimeoutMs - settings_.HandshakeTimeoutMs / 5); }

  // The id of the manager that opened a connection.
  const TId& OpenerOf(const TPeer& p) const { return p.Initiator ? id_ : p.RemoteId; }

  void Paired(TPeer& p) {
    p.Timer->stop();
    const TChannelKeys keys = ChannelKeys(p.Key, p.Transcript);
    p.Out = std::make_unique<TSealer>(p.Initiator ? keys.InitiatorToResponder : keys.ResponderToInitiator);
    p.In = std::make_unique<TSealer>(p.Initiator ? keys.ResponderToInitiator : keys.InitiatorToResponder);
    p.Key.fill(0);
    p.Reader.SetLimit(static_cast<size_t>(settings_.MaxStreamSize) + kFrameOverhead);
    if (p.Initiator) underway_.erase(CandidateKey(p.ExpectedId, p.ConnectionString));
    if (!p.Initiator) attempts_.erase(p.Address);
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
    if (PairedCount() >= static_cast<size_t>(settings_.MaxPeers)) {
      Close(p);
      return;
    }
    p.State = TPeer::TState::Paired;
    if (std::none_of(paired_.begin(), paired_.end(), [&](const auto& m) { return m.ManagerIdentifier == remote; }))
      paired_.push_back({remote, p.RemoteText, p.ConnectionString});
    SendSealed(p, ProfilesMessage());
  }

  std::vector<uint8_t> ProfilesMessage() const {
    std::vector<TProfileEntry> list;
    for (TTetheringAppProfile* profile : profiles_)
      if (profile->enabled_ && list.size() < kMaxProfiles) list.push_back({profile->id_, profile->Text, profile->Group});
    return EncodeProfiles(list);
  }

  void SendProfilesToAll() {
    for (auto& p : peers_)
      if (!p->Closed && p->State == TPeer::TState::Paired) SendSealed(*p, ProfilesMessage());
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
    resource->Stream.Bytes() = p.Reader.Take(data);
    const auto size = static_cast<int64_t>(data.size());
    heldResources_ += size;
    Post([this, to, resource, size] {
      heldResources_ -= size;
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

  void ReportFailure(const TPairingFailure& f) {
    if (owner_.OnPairingFailed) Guard([&] { owner_.OnPairingFailed(owner_, f); });
  }

  // A handshake that went wrong, or a peer that broke the protocol.
  void Fail(TPeer& p, UStringView reason = u"connection closed") {
    if (p.Closed) return;
    if (p.State == TPeer::TState::Paired) {
      Lost(p);
      return;
    }
    TPairingFailure f;
    f.ManagerIdentifier = !p.ExpectedId.empty() ? p.ExpectedId : p.RemoteIdKnown ? IdUText(p.RemoteId) : UString();
    f.Address = FromUtf8(p.Address);
    f.Reason = UString(reason);
    // A connection whose proof was never checked is closed quietly; one
    // whose proof cost a stretch of the code counts against its address.
    const bool attempt = p.Initiator || p.Stretched;
    if (!p.Initiator && p.Stretched) f.RetryDelayMs = ChargeFailure(p.Address);
    // The transport that took the proof and never confirmed it is not tried
    // again in this search, whatever id it is announced with; one that was
    // busy (turned the connection away, did not answer in time) is, when the
    // search asks again. The id it said it had proves nothing: another
    // manager's id, answered from elsewhere, must not keep that manager out.
    if (p.Initiator && p.ProofSent && unconfirmed_.size() < kMaxUnconfirmed) unconfirmed_.insert(p.ConnectionString);
    Close(p);
    if (attempt) Post([this, f] { ReportFailure(f); });
  }

  // The connection closed or failed.
  void Lost(TPeer& p) {
    if (p.Closed) return;
    if (p.State != TPeer::TState::Paired) {
      Fail(p, u"the other side closed the connection");
      return;
    }
    const UString manager = IdUText(p.RemoteId);
    Close(p);
    if (LinkOf(manager)) return;  // another connection carries the pairing
    // Two managers that paired both ways at once keep one connection (see
    // Paired): the other side may have closed this one for the connection
    // this manager opened, whose confirmation is still on its way. The
    // manager is gone only when that one does not pair.
    for (auto& q : peers_)
      if (!q->Closed && q->Initiator && q->ProofSent && q->State == TPeer::TState::AwaitConfirm &&
          q->RemoteId == p.RemoteId) {
        q->ReplacesLink = true;
        return;
      }
    Gone(manager);
  }

  void Gone(const UString& manager) {
    Forget(manager);
    Post([this, manager] {
      if (owner_.OnRemoteManagerShutdown) Guard([&] { owner_.OnRemoteManagerShutdown(owner_, manager); });
    });
  }

  void Close(TPeer& p) {
    if (p.Closed) return;
    // The time an unpaired connection held its place counts against its
    // address (not the time its proof waited).
    if (!p.Initiator && p.State != TPeer::TState::Paired && !p.Address.empty()) {
      const auto now = std::chrono::steady_clock::now();
      Account(p.Address, now).PendingMs += Age(p, p.ProofReceived ? p.ProofAt : now);
    }
    if (p.Initiator && HoldsPlace(p)) Post([this] { StartPairings(); });
    if (p.Initiator && p.State != TPeer::TState::Paired) underway_.erase(CandidateKey(p.ExpectedId, p.ConnectionString));
    // A proof that waits for a stretch waits no more.
    std::erase_if(stretches_, [&](TStretch& st) {
      if (st.Serial != p.Serial) return false;
      OPENSSL_cleanse(st.Code.data(), st.Code.size());
      return true;
    });
    p.Closed = true;
    QTcpSocket* socket = p.Socket;
    socket->disconnect(this);
    QObject::disconnect(socket, nullptr, socket, nullptr);
    p.Timer->stop();
    socket->abort();
    socket->deleteLater();
    TPeer* raw = &p;
    Post([this, raw] { std::erase_if(peers_, [raw](const auto& q) { return q.get() == raw; }); });
    if (p.ReplacesLink && p.State != TPeer::TState::Paired && enabled_) {
      const UString manager = IdUText(p.RemoteId);
      if (!LinkOf(manager)) Gone(manager);
    }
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
void TTetheringManager::DiscoverManagers(int timeoutMs) { impl_->Discover(timeoutMs, true); }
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
  m.SendSealed(*link, EncodeConnect(id_, *to));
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
  std::vector<uint8_t> head;
  try {
    head = EncodeResourceHead(h, static_cast<size_t>(size));
  } catch (const EProtocolError&) {
    return false;  // a description too long to send
  }
  // The whole stream goes, from its first byte; its position is kept.
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
    m.SendSealed(*link, head, std::span(memory->Memory(), static_cast<size_t>(size)));
  } else {
    TBytes data(static_cast<size_t>(size));
    const int64_t keep = stream.Position();
    stream.SetPosition(0);
    if (size > 0) stream.ReadBuffer(data.data(), size);
    stream.SetPosition(keep);
    m.SendSealed(*link, head, data);
  }
  return true;
}

}  // namespace plat
