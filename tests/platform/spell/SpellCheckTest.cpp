#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/spell/SpellCheck.h"
#include "support/Shell.h"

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

// Punctuation typed with a word: the word is judged on its letters, as
// hunspell's own checker (hunspell -a) judges the same text with the same
// dictionary.
TEST(SpellEngine, PunctuationAroundAndInsideAWordIsJudgedOnTheLetters) {
  TSpellCheck s;
  ASSERT_TRUE(s.SetLanguage("en_US"));
  struct Case {
    const char16_t* word;
    bool correct;
  } cases[] = {
      {u"Test:", true}, {u"a:b", true},    {u"end.", true},   {u"(end).", true}, {u"\"quoted\"", true},
      {u"don't", true}, {u"...", true},    {u"teh", false},   {u"teh:", false},  {u"hosue,", false},
      {u"a:bxq", false}, {u"house!?", true}, {u"caf\u00E9;", false},
  };
  std::string lines;
  // "^" makes hunspell check the rest of the line as text, whatever it starts with.
  for (const Case& c : cases) lines += "^" + ToUtf8(c.word) + "\n";
  const auto input = TempFile("oracle.txt");
  std::ofstream(input) << lines;
  // One block of result lines per input line, each ended by an empty line;
  // a line starting with '&' or '#' is a misspelt piece.
  const std::string out = testsupport::Shell("hunspell -a -d en_US -i utf-8 < " + input.string());
  std::filesystem::remove(input);
  std::istringstream in(out);
  std::string line;
  std::getline(in, line);  // the banner
  std::vector<bool> oracle(1, true);
  while (std::getline(in, line)) {
    if (line.empty()) oracle.push_back(true);
    else if (line[0] == '&' || line[0] == '#') oracle.back() = false;
  }
  ASSERT_GE(oracle.size(), std::size(cases)) << out;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const bool ours =
        s.Validate(c.word, TWordLocation::wlMiddle, wlcStartWithCapitalWords | wlcCaseInsensitive) ==
        TWordValidationResult::wvrValidated;
    EXPECT_EQ(ours, c.correct) << ToUtf8(c.word);
    EXPECT_EQ(oracle[i], c.correct) << "hunspell -a on " << ToUtf8(c.word);
  }

  // A suggestion keeps the punctuation typed around the word.
  const UString bare = s.FirstSuggestion(u"teh", false);
  ASSERT_FALSE(bare.empty());
  EXPECT_EQ(s.FirstSuggestion(u"teh:", false), bare + u":");
  EXPECT_EQ(s.FirstSuggestion(u"(Teh).", true), u"(" + s.FirstSuggestion(u"Teh", true) + u").");
  EXPECT_TRUE(s.FirstSuggestion(u"?!", false).empty());
}

// A word with a digit in it is a name, a version or a formula: accepted as
// typed, though the dictionary knows it not (hunspell suggests "file" for
// "file2"), while a word of letters alone is still checked.
TEST(SpellEngine, AWordWithADigitIsAcceptedAsTyped) {
  TSpellCheck s;
  ASSERT_TRUE(s.SetLanguage("en_US"));
  struct Case {
    const char16_t* word;
    bool correct;
  } cases[] = {
      {u"file2", true}, {u"item3", true},  {u"mp3", true},  {u"v2", true},    {u"H2O", true},
      {u"A4", true},    {u"(A4).", true},  {u"2nd", true},  {u"v2.1", true},
      {u"teh", false},  {u"Dravix", false}, {u"teh:", false},
  };
  for (const Case& c : cases) {
    const bool ours = s.Validate(c.word, TWordLocation::wlMiddle, wlcStartWithCapitalWords | wlcCaseInsensitive) ==
                      TWordValidationResult::wvrValidated;
    EXPECT_EQ(ours, c.correct) << ToUtf8(c.word);
  }
}
