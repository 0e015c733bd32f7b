#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/spell/SpellCheck.h"

using namespace plat;

namespace {

std::filesystem::path TempFile(const char* name) {
  auto p = std::filesystem::temp_directory_path() / (std::string("dvx_spell_") + std::to_string(::getpid()) + name);
  std::filesystem::remove(p);
  return p;
}

}  // namespace

TEST(SpellEngine, InstalledDictionariesAreLanguages) {
  TSpellCheck s;
  bool found = false;
  for (const auto& l : s.Languages()) found |= l.Code == "en_US";
  EXPECT_TRUE(found);
  EXPECT_FALSE(s.SetLanguage("xx_XX"));
  ASSERT_TRUE(s.SetLanguage("en_US"));
  EXPECT_EQ(s.Language(), "en_US");
}

TEST(SpellEngine, ValidateAndSuggest) {
  TSpellCheck s;
  ASSERT_TRUE(s.SetLanguage("en_US"));
  EXPECT_EQ(s.Validate(u"house", TWordLocation::wlMiddle, 0), TWordValidationResult::wvrValidated);
  EXPECT_EQ(s.Validate(u"  HOUSE ", TWordLocation::wlMiddle, wlcAllCapitalWords), TWordValidationResult::wvrValidated);
  EXPECT_EQ(s.Validate(u"hosue", TWordLocation::wlMiddle, 0), TWordValidationResult::wvrNotValidated);
  const auto suggestions = s.Suggestions(u"hosue", false);
  EXPECT_LE(suggestions.size(), kMaxSuggestions);
  ASSERT_FALSE(suggestions.empty());
  EXPECT_EQ(s.FirstSuggestion(u"hosue", false), suggestions.front());
  EXPECT_TRUE(s.FirstSuggestion(u"", false).empty());
}

TEST(SpellEngine, UserWordFileKeepsAddedAndIgnoredWords) {
  const auto file = TempFile("words.txt");
  {
    TSpellCheck s;
    ASSERT_TRUE(s.SetLanguage("en_US"));
    s.SetUserWordFile(file);
    s.AddWord(u"Dravix");
    s.IgnoreWord(u"qwzx");
    EXPECT_EQ(s.Validate(u"Dravix", TWordLocation::wlMiddle, 0), TWordValidationResult::wvrValidated);
    EXPECT_EQ(s.Validate(u"qwzx", TWordLocation::wlMiddle, 0), TWordValidationResult::wvrValidated);
  }
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "Dravix\n!qwzx\n");
  TSpellCheck again;
  again.SetUserWordFile(file);  // before the language: words are added on load
  ASSERT_TRUE(again.SetLanguage("en_US"));
  EXPECT_EQ(again.Validate(u"Dravix", TWordLocation::wlMiddle, 0), TWordValidationResult::wvrValidated);
  EXPECT_TRUE(again.IsIgnored(u"qwzx"));
  std::filesystem::remove(file);
}

TEST(SpellEngine, RequestGroupsAreValidatedAfterTheirEndAndCancelledByName) {
  TSpellCheck s;
  ASSERT_TRUE(s.SetLanguage("en_US"));
  EXPECT_THROW(s.AddValidationRequest(u"x", 0, TWordLocation::wlMiddle, nullptr), Exception);
  std::vector<std::string> results;
  int processed = 0;
  s.OnRequestsProcessed = [&] { ++processed; };
  auto record = [&](const TSpellCheckContext& c) {
    results.push_back(ToUtf8(c.Word) + (c.Result == TWordValidationResult::wvrValidated ? "+" : "-"));
  };
  s.BeginRequest("a");
  s.AddValidationRequest(u" good ", 0, TWordLocation::wlMiddle, record);
  s.AddValidationRequest(u"   ", 0, TWordLocation::wlMiddle, record);  // not queued
  s.AddValidationRequest(u"baad", 0, TWordLocation::wlMiddle, record);
  s.WaitIdle();
  s.DeliverResults();
  EXPECT_TRUE(results.empty());  // nothing runs before the group ends
  s.EndRequest();
  s.WaitIdle();
  s.DeliverResults();
  EXPECT_EQ(results, (std::vector<std::string>{"good+", "baad-"}));
  EXPECT_EQ(processed, 1);

  results.clear();
  s.BeginRequest("b");
  s.AddValidationRequest(u"dropped", 0, TWordLocation::wlMiddle, record);
  s.EndRequest();
  s.WaitIdle();
  s.CancelAllRequests("b");  // validated but not delivered: dropped too
  s.DeliverResults();
  EXPECT_TRUE(results.empty());
}

TEST(SpellEngine, ThePosterIsCalledFromTheWorker) {
  TSpellCheck s;
  ASSERT_TRUE(s.SetLanguage("en_US"));
  std::atomic<int> posts{0};
  s.SetResultPoster([&] { ++posts; });
  s.BeginRequest("1");
  for (int i = 0; i < 50; ++i) s.AddValidationRequest(u"word", 0, TWordLocation::wlMiddle, nullptr);
  s.EndRequest();
  s.WaitIdle();
  s.StopWorker();
  EXPECT_GE(posts.load(), 1);
}
