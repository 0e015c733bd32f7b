/*
 * Implements the spell-check engine. Synchronous checks go through Impl::Spell under dictMutex,
 * which tries the whole word, then its core without outer punctuation, then each piece between
 * inner punctuation. Asynchronous checks move through three queues under queueMutex:
 * AddValidationRequest fills open, EndRequest moves open to pending, the worker thread in Run
 * validates each request into done, and DeliverResults runs the callbacks on its calling thread. A
 * per-group generation, raised by CancelAllRequests, drops results for requests that were
 * cancelled while being checked. Added and ignored words live in Impl, and the user word file is
 * rebuilt after each change.
 */
#include "platform/spell/SpellCheck.h"

#include <hunspell.hxx>
#include <unicode/uchar.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace plat {

namespace {

UString Trimmed(UStringView w) {
  auto blank = [](char16_t c) { return c <= u' ' || c == u'\u00A0'; };
  while (!w.empty() && blank(w.front())) w.remove_prefix(1);
  while (!w.empty() && blank(w.back())) w.remove_suffix(1);
  return UString(w);
}

// A character that belongs to a word: a letter, a digit, a combining mark
// or an apostrophe ("don't").
bool IsWordChar(char32_t c) {
  // Both the ASCII apostrophe and U+2019 count, so "don’t" stays one core instead of splitting
  // into "don" and "t".
  if (c == u'\'' || c == u'\u2019') return true;
  if (u_isalnum(static_cast<UChar32>(c))) return true;
  // Combining marks belong to the word, so a letter followed by a combining accent is not cut
  // apart.
  const int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// A typed word split into the punctuation before it, its core and the
// punctuation after it ("(end)." gives "(", "end", ")."). A word of nothing
// but punctuation has an empty core.
struct WordParts {
  UString lead, core, tail;
};

// Walks forward by code point to the first word character, then backward to the last one. For
// "(end)." first becomes 1 and end becomes 4. A word with no word character ends with first ==
// size, so the core is empty and the lead is the whole word.
WordParts SplitOuterPunctuation(const UString& w) {
  size_t first = 0;
  while (first < w.size()) {
    const char32_t c = CodePointAt(w, first);
    if (IsWordChar(c)) break;
    first += CodeUnitCount(c);
  }
  size_t end = w.size();
  while (end > first) {
    size_t at = end - 1;
    // Steps back over a surrogate pair as one unit so CodePointAt reads the whole supplementary
    // character; at > first keeps the step inside the core.
    if (at > first && IsLowSurrogate(w[at]) && IsHighSurrogate(w[at - 1])) --at;
    if (IsWordChar(CodePointAt(w, at))) break;
    end = at;
  }
  return {w.substr(0, first), w.substr(first, end - first), w.substr(end)};
}

// The pieces of a core between its inner punctuation ("a:b" gives "a" and
// "b"); one piece when it has none.
std::vector<UString> CorePieces(const UString& core) {
  // Starts with one empty piece. A non-word character opens a new piece only when the current one
  // is non-empty, so "a::b" gives "a" and "b" with no empty piece between.
  std::vector<UString> pieces(1);
  for (size_t i = 0; i < core.size();) {
    const char32_t c = CodePointAt(core, i);
    const size_t n = CodeUnitCount(c);
    if (IsWordChar(c)) pieces.back() += core.substr(i, n);
    else if (!pieces.back().empty()) pieces.emplace_back();
    i += n;
  }
  // Drops the empty piece that trailing punctuation leaves, but always keeps at least one piece
  // (empty input gives one empty piece).
  if (pieces.back().empty() && pieces.size() > 1) pieces.pop_back();
  return pieces;
}

// Whether a word holds a digit anywhere ("mp3", "H2O", "v2.1").
bool HasDigit(const UString& w) {
  for (size_t i = 0; i < w.size();) {
    const char32_t c = CodePointAt(w, i);
    // u_isdigit accepts decimal digits of any script, not only ASCII.
    if (u_isdigit(static_cast<UChar32>(c))) return true;
    i += CodeUnitCount(c);
  }
  return false;
}

struct Request {
  // The group and its generation as they were when the request was added; Run compares the
  // generation to decide whether the result is still wanted.
  std::string group;
  uint64_t generation = 0;
  UString word;
  TValidationCallback callback;
  TSpellCheckContext result;
};

}  // namespace

struct TSpellCheck::Impl {
  // The dictionary and word lists; hunspell is not thread-safe.
  mutable std::mutex dictMutex;
  // Null until SetLanguage succeeds; SpellOne then passes only ignored words.
  std::unique_ptr<Hunspell> dict;
  std::string language;
  std::set<UString> ignored;
  std::vector<UString> added;
  // Empty means SaveUserWords writes nothing.
  std::filesystem::path userFile;

  // Requests and results.
  std::mutex queueMutex;
  std::condition_variable wake, idle;
  std::string current;
  bool hasCurrent = false;
  // operator[] creates a missing group at generation 0, both when adding and when checking in Run.
  std::map<std::string, uint64_t> generations;
  std::deque<Request> open;     // added, waiting for EndRequest
  std::deque<Request> pending;  // waiting for the worker
  std::deque<Request> done;     // waiting for delivery
  // busy covers the request the worker checks outside the lock, so WaitIdle and DeliverResults's
  // finished test still see it as unfinished.
  bool busy = false, stopping = false;
  std::function<void()> poster;
  std::thread worker;

  bool SpellOne(const UString& word) const {
    if (ignored.count(word)) return true;
    // Ignored words match exactly before the dictionary is asked; the caller holds dictMutex.
    return dict && dict->spell(ToUtf8(word));
  }

  // A word is checked on its letters: punctuation typed before or after it
  // does not make it wrong, nor does punctuation inside it when every piece
  // between is a word ("a:b"). A word with a digit in it is a name, a
  // version or a formula as it was typed ("file2", "H2O", "A4"): it is not
  // checked at all.
  bool Spell(const UString& word) const {
    // Held across every step so SetLanguage cannot swap the dictionary halfway through one check.
    std::lock_guard lock(dictMutex);
    if (SpellOne(word)) return true;
    const WordParts parts = SplitOuterPunctuation(word);
    if (parts.core.empty() || HasDigit(parts.core)) return true;
    // The size test skips a second lookup when the core is the whole word. For "(end)." the core
    // "end" is checked.
    if (parts.core.size() != word.size() && SpellOne(parts.core)) return true;
    const std::vector<UString> pieces = CorePieces(parts.core);
    // A single piece that already failed is wrong; for "a:b" both "a" and "b" must pass.
    if (pieces.size() < 2) return false;
    for (const UString& piece : pieces)
      if (!SpellOne(piece)) return false;
    return true;
  }

  void Run() {
    std::unique_lock lock(queueMutex);
    for (;;) {
      wake.wait(lock, [&] { return stopping || !pending.empty(); });
      // Stopping wins over pending work: requests still queued are left unvalidated.
      if (stopping) return;
      Request r = std::move(pending.front());
      pending.pop_front();
      busy = true;
      // The lock is released during the check so other threads can add, cancel or deliver
      // meanwhile.
      lock.unlock();
      r.result.Word = r.word;
      r.result.Result = Spell(r.word) ? TWordValidationResult::wvrValidated : TWordValidationResult::wvrNotValidated;
      lock.lock();
      busy = false;
      // If CancelAllRequests ran during the check, the group's generation moved on and the result
      // is discarded.
      if (generations[r.group] == r.generation) done.push_back(std::move(r));
      // Posts when the queue has drained or when this result is the first one waiting, so one
      // DeliverResults run collects a burst of results instead of one post per word.
      const bool tell = pending.empty() || done.size() == 1;
      // Copied under the lock so SetResultPoster may replace it while the copy runs outside the
      // lock.
      std::function<void()> post = poster;
      if (pending.empty()) idle.notify_all();
      if (tell && post) {
        // Unlocked while posting so a poster that calls back into the engine cannot deadlock on
        // queueMutex.
        lock.unlock();
        post();
        lock.lock();
      }
    }
  }

  // The caller holds dictMutex. Added words are written in insertion order, then ignored words in
  // set order with a "!" prefix, the format SetUserWordFile reads back.
  void SaveUserWords() {
    if (userFile.empty()) return;
    std::string text;
    for (const UString& w : added) text += ToUtf8(w) + "\n";
    for (const UString& w : ignored) text += "!" + ToUtf8(w) + "\n";
    WriteFileAtomically(userFile, text.data(), text.size());
  }
};

TSpellCheck::TSpellCheck() : impl_(std::make_unique<Impl>()) {
  // The worker starts at construction and sleeps on wake until EndRequest or StopWorker.
  impl_->worker = std::thread([this] { impl_->Run(); });
}

TSpellCheck::~TSpellCheck() {
  StopWorker();
  // Iterates over a copy, so a notification that calls RemoveFreeNotification does not disturb the
  // loop; null pointers and empty functions are skipped.
  for (std::function<void()>* n : std::vector(freeNotifications_))
    if (n && *n) (*n)();
}

void TSpellCheck::StopWorker() {
  {
    std::lock_guard lock(impl_->queueMutex);
    // Set under the lock so the worker's wait predicate cannot miss it. The join waits for a check
    // or post in progress; a second call finds the thread not joinable.
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  if (impl_->worker.joinable()) impl_->worker.join();
}

std::vector<TSpellLanguage> TSpellCheck::InstalledLanguages(const std::filesystem::path& folder) {
  std::vector<TSpellLanguage> out;
  std::error_code ec;
  // The error_code overloads make a missing or unreadable folder yield an empty list instead of
  // throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const auto& p = entry.path();
    if (p.extension() != ".dic") continue;
    auto aff = p;
    aff.replace_extension(".aff");
    if (!std::filesystem::exists(aff, ec)) continue;
    out.push_back({p.stem().string(), aff, p});
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.Code < b.Code; });
  return out;
}

bool TSpellCheck::SetLanguage(const std::string& code) {
  for (const TSpellLanguage& l : Languages()) {
    if (l.Code != code) continue;
    // Loaded outside dictMutex so a slow load does not block checks; the added words are put into
    // the new dictionary before it replaces the old one.
    auto dict = std::make_unique<Hunspell>(l.Affix.c_str(), l.Dictionary.c_str());
    std::lock_guard lock(impl_->dictMutex);
    for (const UString& w : impl_->added) dict->add(ToUtf8(w));
    impl_->dict = std::move(dict);
    impl_->language = code;
    return true;
  }
  return false;
}

std::string TSpellCheck::Language() const {
  std::lock_guard lock(impl_->dictMutex);
  return impl_->language;
}

void TSpellCheck::SetUserWordFile(std::filesystem::path file) {
  std::lock_guard lock(impl_->dictMutex);
  impl_->userFile = std::move(file);
  // A missing file reads no lines and leaves the lists as they are. Lines are merged into the
  // current lists, not replacing them.
  std::ifstream in(impl_->userFile);
  std::string line;
  while (std::getline(in, line)) {
    // Strips the carriage return of CRLF line endings.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '!') {
      impl_->ignored.insert(FromUtf8(line.substr(1)));
    } else {
      impl_->added.push_back(FromUtf8(line));
      // The line is already UTF-8 and goes to hunspell as read; a dictionary loaded later receives
      // these words through SetLanguage.
      if (impl_->dict) impl_->dict->add(line);
    }
  }
}

void TSpellCheck::AddWord(UStringView word) {
  const UString w = Trimmed(word);
  if (w.empty()) return;
  std::lock_guard lock(impl_->dictMutex);
  // A word already added changes nothing and the file is not rewritten.
  if (std::find(impl_->added.begin(), impl_->added.end(), w) != impl_->added.end()) return;
  impl_->added.push_back(w);
  if (impl_->dict) impl_->dict->add(ToUtf8(w));
  impl_->SaveUserWords();
}

void TSpellCheck::IgnoreWord(UStringView word) {
  const UString w = Trimmed(word);
  if (w.empty()) return;
  std::lock_guard lock(impl_->dictMutex);
  if (impl_->ignored.insert(w).second) impl_->SaveUserWords();
}

bool TSpellCheck::IsIgnored(UStringView word) const {
  std::lock_guard lock(impl_->dictMutex);
  return impl_->ignored.count(UString(word)) != 0;
}

std::vector<UString> TSpellCheck::AddedWords() const {
  std::lock_guard lock(impl_->dictMutex);
  return impl_->added;
}

std::vector<UString> TSpellCheck::IgnoredWords() const {
  std::lock_guard lock(impl_->dictMutex);
  return {impl_->ignored.begin(), impl_->ignored.end()};
}

void TSpellCheck::RemoveWord(UStringView word) {
  const UString w = Trimmed(word);
  std::lock_guard lock(impl_->dictMutex);
  // Only the added list is searched; an ignored word with the same text stays ignored.
  auto it = std::find(impl_->added.begin(), impl_->added.end(), w);
  if (it == impl_->added.end()) return;
  impl_->added.erase(it);
  if (impl_->dict) impl_->dict->remove(ToUtf8(w));
  impl_->SaveUserWords();
}

void TSpellCheck::UnignoreWord(UStringView word) {
  const UString w = Trimmed(word);
  std::lock_guard lock(impl_->dictMutex);
  if (impl_->ignored.erase(w)) impl_->SaveUserWords();
}

TWordValidationResult TSpellCheck::Validate(UStringView word, TWordLocation, TWordValidationOptions) {
  const UString w = Trimmed(word);
  // Location and options are not used; a blank word counts as valid.
  if (w.empty() || impl_->Spell(w)) return TWordValidationResult::wvrValidated;
  return TWordValidationResult::wvrNotValidated;
}

std::vector<UString> TSpellCheck::Suggestions(UStringView word, bool sameCase) {
  const UString w = Trimmed(word);
  std::vector<UString> out;
  if (w.empty()) return out;
  // Suggestions are for the word's letters; the punctuation typed around
  // them is kept around each suggestion.
  const WordParts parts = SplitOuterPunctuation(w);
  if (parts.core.empty()) return out;
  std::vector<std::string> found;
  {
    std::lock_guard lock(impl_->dictMutex);
    if (!impl_->dict) return out;
    found = impl_->dict->suggest(ToUtf8(parts.core));
  }
  const UString& core = parts.core;
  // True only when the first code unit is a cased capital, such as 'T' in "Teh"; digits and
  // uncased letters equal both their upper and lower forms.
  const bool capital =
      sameCase && UpperCase(core.substr(0, 1)) == core.substr(0, 1) && LowerCase(core.substr(0, 1)) != core.substr(0, 1);
  for (const std::string& s : found) {
    if (out.size() == kMaxSuggestions) break;
    UString u = FromUtf8(s);
    // Same case: a word typed with a capital gets its suggestions so too.
    if (capital && !u.empty()) u = UpperCase(u.substr(0, 1)) + u.substr(1);
    u = parts.lead + u + parts.tail;
    // Recapitalising or rewrapping can make two suggestions equal, so duplicates are skipped.
    if (std::find(out.begin(), out.end(), u) == out.end()) out.push_back(std::move(u));
  }
  return out;
}

UString TSpellCheck::FirstSuggestion(UStringView word, bool sameCase) {
  std::vector<UString> s = Suggestions(word, sameCase);
  return s.empty() ? UString() : s.front();
}

void TSpellCheck::BeginRequest(const std::string& group) {
  std::lock_guard lock(impl_->queueMutex);
  // A second BeginRequest without EndRequest switches the group; requests already open keep the
  // group they were stamped with.
  impl_->current = group;
  impl_->hasCurrent = true;
}

void TSpellCheck::AddValidationRequest(UStringView word, TWordValidationOptions, TWordLocation,
                                       TValidationCallback callback) {
  UString w = Trimmed(word);
  std::lock_guard lock(impl_->queueMutex);
  // Checked before the empty-word test, so an empty word still throws when no request is open.
  if (!impl_->hasCurrent) throw Exception(kNoCurrentRequest);
  if (w.empty()) return;
  impl_->open.push_back({impl_->current, impl_->generations[impl_->current], std::move(w), std::move(callback), {}});
}

void TSpellCheck::EndRequest() {
  {
    std::lock_guard lock(impl_->queueMutex);
    impl_->hasCurrent = false;
    // Open requests move to pending in the order they were added; the worker is woken only after
    // the lock is released.
    for (Request& r : impl_->open) impl_->pending.push_back(std::move(r));
    impl_->open.clear();
  }
  impl_->wake.notify_all();
}

void TSpellCheck::CancelAllRequests(const std::string& group) {
  std::lock_guard lock(impl_->queueMutex);
  // Raising the generation also discards the result of a request of this group that the worker is
  // checking now.
  ++impl_->generations[group];
  auto ofGroup = [&](const Request& r) { return r.group == group; };
  for (auto* q : {&impl_->open, &impl_->pending, &impl_->done}) q->erase(std::remove_if(q->begin(), q->end(), ofGroup), q->end());
}

void TSpellCheck::DeliverResults() {
  {
    std::lock_guard lock(impl_->queueMutex);
    // Returning early keeps BeginDelivery and EndDelivery from running when nothing waits.
    if (impl_->done.empty()) return;
  }
  bool finished = false;
  BeginDelivery();
  try {
    for (;;) {
      Request r;
      {
        std::lock_guard lock(impl_->queueMutex);
        if (impl_->done.empty()) break;
        r = std::move(impl_->done.front());
        impl_->done.pop_front();
        // Worked out at each pop, so its last value tells whether this run emptied done while
        // nothing was pending or being checked.
        finished = impl_->done.empty() && impl_->pending.empty() && !impl_->busy;
      }
      // Callbacks run without the lock, so they may add, cancel or deliver requests.
      if (r.callback) r.callback(r.result);
    }
  } catch (...) {
    EndDelivery();
    throw;
  }
  EndDelivery();
  if (finished && OnRequestsProcessed) OnRequestsProcessed();
}

void TSpellCheck::SetResultPoster(std::function<void()> poster) {
  std::lock_guard lock(impl_->queueMutex);
  impl_->poster = std::move(poster);
}

void TSpellCheck::WaitIdle() {
  std::unique_lock lock(impl_->queueMutex);
  // Open requests and undelivered results do not count; only pending and in-flight work is waited
  // for.
  impl_->idle.wait(lock, [&] { return impl_->pending.empty() && !impl_->busy; });
}

}  // namespace plat
