#pragma once
// The spell-check engine: hunspell dictionaries as languages, a user word
// file of added and ignored words, synchronous checks, and request groups
// validated on a worker thread whose results are handed back to the thread
// that calls DeliverResults (the UI thread).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/UString.h"

namespace plat {

enum class TWordValidationResult { wvrValidated, wvrNotValidated, wvrAttentionRequired };
enum class TWordLocation { wlStart, wlMiddle, wlEnd };
// Case options; the dictionaries' own capitalisation rules already accept a
// word in capitals or with a capital first letter when its plain form is
// known, so these only travel with the request.
enum TWordValidationOption : uint32_t {
  wlcStartWithCapitalWords = 1,
  wlcCaseInsensitive = 2,
  wlcAllCapitalWords = 4,
};
using TWordValidationOptions = uint32_t;

struct TSpellCheckContext {
  UString Word;
  TWordValidationResult Result = TWordValidationResult::wvrValidated;
};
// Owns whatever the request carries; runs on the delivering thread.
using TValidationCallback = std::function<void(const TSpellCheckContext&)>;

// An installed dictionary: "en_US" with its two files.
struct TSpellLanguage {
  std::string Code;
  std::filesystem::path Affix, Dictionary;
};

inline constexpr const char* kNoCurrentRequest = "Please run Begin Request before run this command";
inline constexpr size_t kMaxSuggestions = 20;

class TSpellCheck {
 public:
  TSpellCheck();
  virtual ~TSpellCheck();
  TSpellCheck(const TSpellCheck&) = delete;
  TSpellCheck& operator=(const TSpellCheck&) = delete;

  // Dictionaries in a folder (default: the system's hunspell folder), by code.
  static std::vector<TSpellLanguage> InstalledLanguages(const std::filesystem::path& folder = "/usr/share/hunspell");
  std::vector<TSpellLanguage> Languages() const { return InstalledLanguages(dictionaryFolder_); }
  void SetDictionaryFolder(std::filesystem::path folder) { dictionaryFolder_ = std::move(folder); }
  // Loads a language; false when it is not installed (the old one stays).
  bool SetLanguage(const std::string& code);
  std::string Language() const;

  // Added and ignored words are kept in this file, one a line; an ignored
  // word starts with "!". The file is read now and rewritten on each change.
  void SetUserWordFile(std::filesystem::path file);
  void AddWord(UStringView word);
  void IgnoreWord(UStringView word);
  bool IsIgnored(UStringView word) const;
  // The settings dialog's lists: added and ignored words, and taking one
  // back (the file is rewritten).
  std::vector<UString> AddedWords() const;
  std::vector<UString> IgnoredWords() const;
  void RemoveWord(UStringView word);
  void UnignoreWord(UStringView word);

  // Told when the engine is destroyed (panels and tool bars that link it).
  void AddFreeNotification(std::function<void()>* onFree) { freeNotifications_.push_back(onFree); }
  void RemoveFreeNotification(std::function<void()>* onFree) { std::erase(freeNotifications_, onFree); }

  TWordValidationResult Validate(UStringView word, TWordLocation location, TWordValidationOptions options);
  std::vector<UString> Suggestions(UStringView word, bool sameCase);
  // The first suggestion, or an empty string.
  UString FirstSuggestion(UStringView word, bool sameCase);

  // Request groups: requests added between BeginRequest and EndRequest are
  // validated after EndRequest, in order.
  void BeginRequest(const std::string& group);
  // The word is trimmed; an empty word is not queued.
  void AddValidationRequest(UStringView word, TWordValidationOptions options, TWordLocation location,
                            TValidationCallback callback);
  void EndRequest();
  // Drops the group's waiting requests and undelivered results.
  void CancelAllRequests(const std::string& group);

  // Runs the callbacks of finished requests on the calling thread; fires
  // OnRequestsProcessed once nothing is left to do.
  void DeliverResults();
  // Called on the worker thread whenever results wait for delivery: the UI
  // layer posts a DeliverResults to its own thread.
  void SetResultPoster(std::function<void()> poster);
  // Blocks until every closed request has been validated (tests, benches).
  void WaitIdle();
  // Ends the worker thread; requests are no longer validated. A subclass
  // whose poster reaches its own members calls this first when it goes.
  void StopWorker();
  std::function<void()> OnRequestsProcessed;

 protected:
  // Around each run of callbacks that DeliverResults makes (not called when
  // nothing waits); OnRequestsProcessed comes after the end.
  virtual void BeginDelivery() {}
  virtual void EndDelivery() {}

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::filesystem::path dictionaryFolder_ = "/usr/share/hunspell";
  std::vector<std::function<void()>*> freeNotifications_;
};

}  // namespace plat
