// The bidirectional algorithm against the Unicode conformance files of the
// unicode-data package (every case of BidiTest.txt through the class entry,
// the lines of BidiCharacterTest.txt whose characters the class table
// knows) and against ICU's ubidi on generated mixed texts.

#include <gtest/gtest.h>
#include <unicode/ubidi.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/drawing/BidiClass.h"
#include "engine/drawing/BidiReference.h"

namespace dzv {
namespace {

using C = TBidiClass;

// Directory that the conformance files and DerivedAge.txt are read from; each test that opens one
// asserts that it exists and stops there if it does not.
const char* const kUnicodeData = "/usr/share/unicode/";

// getline keeps an empty field between two adjacent separators but adds none after a trailing one,
// so "a;;b" gives "a", "", "b". Fields keep their spaces, which is why callers pass them through
// Words.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, separator)) out.push_back(item);
  return out;
}

// Blank-separated tokens; an empty or all-blank string gives an empty vector.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) out.push_back(word);
  return out;
}

// Expected levels as numbers, -1 for the characters X9 removes ("x").
std::vector<int32_t> ParseLevels(const std::string& text) {
  std::vector<int32_t> out;
  for (const std::string& w : Words(text)) out.push_back(w == "x" ? -1 : std::stoi(w));
  return out;
}

// Character indexes in visual order, left to right; std::stoi throws on any word that is not a
// number.
std::vector<int32_t> ParseOrder(const std::string& text) {
  std::vector<int32_t> out;
  for (const std::string& w : Words(text)) out.push_back(std::stoi(w));
  return out;
}

// Our levels with those of removed characters blanked, and the visual order
// without them, as the files list them.
struct TOutcome {
  std::vector<int32_t> Levels, Order;
};

// The whole text is taken as one line, with a single break at its length. A level is blanked to -1
// only where the expected list has -1 at that index, so a mismatch anywhere else still shows. The
// order drops the indexes whose expected level is -1, because the files leave removed characters
// out of it. Indexes past the end of the expected list are kept, so a length mismatch surfaces.
// Example: expected "1 x 1" with reordering {2, 1, 0} gives Order {2, 0}.
TOutcome Outcome(const BidiReference& bidi, const std::vector<int32_t>& expectedLevels) {
  const std::vector<int32_t> breaks = {bidi.GetTextLength()};
  TOutcome out;
  const std::vector<uint8_t> levels = bidi.GetLevels(breaks);
  for (size_t i = 0; i < levels.size(); ++i)
    out.Levels.push_back(i < expectedLevels.size() && expectedLevels[i] < 0 ? -1 : levels[i]);
  for (int32_t index : bidi.GetReordering(breaks))
    if (static_cast<size_t>(index) >= expectedLevels.size() || expectedLevels[static_cast<size_t>(index)] >= 0)
      out.Order.push_back(index);
  return out;
}

// Uses the files' own notation, so {1, -1, 2} prints as "1 x 2".
std::string Show(const std::vector<int32_t>& values) {
  std::string out;
  for (int32_t v : values) out += (out.empty() ? "" : " ") + (v < 0 ? std::string("x") : std::to_string(v));
  return out;
}

// The names stand in the enumeration order of TBidiClass, so the index of a match is cast straight
// to the class; kBidiClassCount must not exceed the 23 names. An unknown name throws, which ends
// the test.
C ClassNamed(const std::string& name) {
  static const char* const names[] = {"L",  "LRE", "LRO", "R",  "AL", "RLE", "RLO", "PDF", "EN", "ES",  "ET", "AN",
                                      "CS", "NSM", "BN",  "B",  "S",  "WS",  "ON",  "LRI", "RLI", "FSI", "PDI"};
  for (int32_t i = 0; i < kBidiClassCount; ++i)
    if (name == names[i]) return static_cast<C>(i);
  throw std::runtime_error("unknown bidi class " + name);
}

// A @Levels or @Reorder line sets the expectation for every data line after it until the next such
// line. Each data line holds the classes and a hex bitset of the paragraph levels to run them at.
TEST(BidiConformance, EveryCaseOfBidiTestAtEveryListedParagraphLevel) {
  std::ifstream in(std::string(kUnicodeData) + "BidiTest.txt");
  ASSERT_TRUE(in) << "BidiTest.txt of unicode-data is missing";
  std::vector<int32_t> levels, order;
  int64_t cases = 0, failures = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // rfind with position 0 tests for a prefix; substr(8) skips the eight characters of
    // "@Levels:".
    if (line.rfind("@Levels:", 0) == 0) {
      levels = ParseLevels(line.substr(8));
      continue;
    }
    if (line.rfind("@Reorder:", 0) == 0) {
      order = ParseOrder(line.substr(9));
      continue;
    }
    if (line[0] == '@') continue;
    const std::vector<std::string> fields = Split(line, ';');
    ASSERT_EQ(2u, fields.size()) << line;
    std::vector<C> classes;
    for (const std::string& name : Words(fields[0])) classes.push_back(ClassNamed(name));
    // The field is hexadecimal. For example, "5" sets bits 1 and 4, so the case runs at level 2
    // (auto) and at level 1.
    const int32_t bitset = std::stoi(fields[1], nullptr, 16);
    // Bit 1 auto, bit 2 left to right, bit 4 right to left.
    const struct {
      int32_t Bit, Level;
    } levelsOfBits[] = {{1, 2}, {2, 0}, {4, 1}};
    for (const auto& b : levelsOfBits) {
      if ((bitset & b.Bit) == 0) continue;
      ++cases;
      const TOutcome got = Outcome(BidiReference::CreateFromClasses(classes, {}, {}, b.Level), levels);
      if (got.Levels != levels || got.Order != order) {
        // Only the first 20 failures are printed in full; the count still covers all of them.
        if (++failures <= 20)
          ADD_FAILURE() << fields[0] << " at level " << b.Level << ": levels " << Show(got.Levels) << ", expected "
                        << Show(levels) << "; order " << Show(got.Order) << ", expected " << Show(order);
      }
    }
  }
  EXPECT_EQ(0, failures) << "of " << cases << " cases";
  // Keeps a truncated or wrong file from passing with zero failures because few cases ran.
  EXPECT_GT(cases, 700000);
  std::cout << "BidiTest.txt: " << cases << " cases\n";
}

TEST(BidiConformance, BidiCharacterTestLinesOfCharactersUpToUnicode4) {
  // The ages of the Basic Multilingual Plane from DerivedAge.txt.
  std::vector<bool> upTo4(0x10000, false);
  {
    std::ifstream ages(std::string(kUnicodeData) + "DerivedAge.txt");
    ASSERT_TRUE(ages) << "DerivedAge.txt of unicode-data is missing";
    std::string line;
    while (std::getline(ages, line)) {
      // Text after '#' is dropped, and lines left with fewer than two fields are skipped. For
      // example, "0000..001F ; 1.1" gives first 0, last 0x1F and age 1.1.
      line = line.substr(0, line.find('#'));
      const std::vector<std::string> fields = Split(line, ';');
      if (fields.size() < 2) continue;
      const std::string range = Words(fields[0])[0];
      const size_t dots = range.find("..");
      const uint32_t first = std::stoul(range.substr(0, dots), nullptr, 16);
      const uint32_t last = dots == std::string::npos ? first : std::stoul(range.substr(dots + 2), nullptr, 16);
      const std::string age = Words(fields[1])[0];
      const int32_t major = std::stoi(age.substr(0, age.find('.')));
      const int32_t minor = std::stoi(age.substr(age.find('.') + 1));
      // Keeps ages up to 4.0: 4.0 passes, while 4.1 and 5.0 are skipped.
      if (major > 4 || (major == 4 && minor > 0)) continue;
      // Ranges are cut at 0x10000, so characters above the Basic Multilingual Plane stay false.
      for (uint32_t c = first; c <= last && c < 0x10000; ++c) upTo4[c] = true;
    }
  }
  std::ifstream in(std::string(kUnicodeData) + "BidiCharacterTest.txt");
  ASSERT_TRUE(in) << "BidiCharacterTest.txt of unicode-data is missing";
  int64_t lines = 0, ran = 0, failures = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = Split(line, ';');
    ASSERT_EQ(5u, fields.size()) << line;
    ++lines;
    plat::UString text;
    bool known = true;
    for (const std::string& code : Words(fields[0])) {
      const uint32_t c = std::stoul(code, nullptr, 16);
      // A single character above the plane, newer than 4.0, or U+00AD skips the whole line; the
      // text is still built but not used.
      known = known && c < 0x10000 && upTo4[c] && c != 0x00AD;
      text += static_cast<char16_t>(c);
    }
    if (!known) continue;
    ++ran;
    // The fields are the code points, the paragraph direction, the resolved paragraph level, the
    // levels and the order.
    const std::vector<int32_t> levels = ParseLevels(fields[3]), order = ParseOrder(fields[4]);
    // The direction field goes straight in as the paragraph level, with 2 meaning auto, as in the
    // first test.
    const BidiReference bidi = BidiReference::Create(text, std::stoi(fields[1]));
    const TOutcome got = Outcome(bidi, levels);
    if (bidi.GetParagraphEmbeddingLevel() != std::stoi(fields[2]) || got.Levels != levels || got.Order != order) {
      if (++failures <= 20)
        ADD_FAILURE() << fields[0] << " direction " << fields[1] << ": paragraph level "
                      << int(bidi.GetParagraphEmbeddingLevel()) << ", expected " << fields[2] << "; levels "
                      << Show(got.Levels) << ", expected " << Show(levels) << "; order " << Show(got.Order)
                      << ", expected " << Show(order);
    }
  }
  EXPECT_EQ(0, failures) << "of " << ran << " lines";
  // As in the first test, keeps a run that skipped nearly every line from passing.
  EXPECT_GT(ran, 90000);
  std::cout << "BidiCharacterTest.txt: " << ran << " of " << lines << " lines ran\n";
}

// Mixed texts of Hebrew and Arabic letters, Latin, European and
// Arabic-Indic digits, brackets, spaces and punctuation.
plat::UString RandomMixedText(std::mt19937& random) {
  // Built once, on the first call, by the lambda. It takes every third Hebrew letter from U+05D0,
  // the even Arabic-Indic digits, and two combining marks.
  static const plat::UString pool = [] {
    plat::UString p = u"abcdefgXYZ0123456789()[]{}  .,:;!?-+%$/'\"#&*";
    for (char16_t c = 0x05D0; c <= 0x05EA; c += 3) p += c;                                  // Hebrew
    for (char16_t c : {0x0627, 0x0628, 0x062A, 0x062C, 0x0633, 0x0644, 0x0645, 0x0646, 0x064A}) p += c;  // Arabic
    for (char16_t c = 0x0660; c <= 0x0669; c += 2) p += c;  // Arabic-Indic digits
    p += u"\u060C\u061F\u05BC\u0301";                        // Arabic comma and question mark, marks
    return p;
  }();
  // Each character is drawn uniformly from the pool, so an entry that occurs twice, like the
  // space, comes up twice as often.
  std::uniform_int_distribution<size_t> length(1, 40), pick(0, pool.size() - 1);
  plat::UString text;
  for (size_t n = length(random); n > 0; --n) text += pool[pick(random)];
  return text;
}

TEST(BidiConformance, GeneratedMixedTextsAgreeWithIcu) {
  // A fixed seed gives the same texts on every run, so a failure can be reproduced.
  std::mt19937 random(20261213);
  int32_t failures = 0;
  for (int32_t i = 0; i < 2000; ++i) {
    const plat::UString text = RandomMixedText(random);
    const int32_t length = static_cast<int32_t>(text.size());
    // Level 2 becomes UBIDI_DEFAULT_LTR for ICU, the auto level that falls back to left to right;
    // on this side, 2 goes to Create unchanged.
    for (int32_t level : {0, 1, 2}) {
      UErrorCode status = U_ZERO_ERROR;
      // status is passed through every ICU call; each call does nothing once it holds a failure,
      // so the single check after them covers them all.
      UBiDi* icu = ubidi_openSized(length, 0, &status);
      ubidi_setPara(icu, reinterpret_cast<const UChar*>(text.data()), length,
                    level == 2 ? UBIDI_DEFAULT_LTR : static_cast<UBiDiLevel>(level), nullptr, &status);
      std::vector<int32_t> icuLevels, icuOrder(static_cast<size_t>(length));
      const UBiDiLevel* levels = ubidi_getLevels(icu, &status);
      ubidi_getVisualMap(icu, icuOrder.data(), &status);
      const int32_t icuParagraph = ubidi_getParaLevel(icu);
      // On a text with nothing right to left beyond Arabic-Indic digits
      // that touch no neutral, ICU takes a short cut: it calls the text
      // left to right and leaves every level at the paragraph level, where
      // the algorithm gives those digits level 2. The order is the same.
      const bool icuShortCut = ubidi_getDirection(icu) == UBIDI_LTR;
      ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
      // The levels are copied before ubidi_close, because the returned pointer points into the
      // UBiDi object's memory.
      icuLevels.assign(levels, levels + length);
      ubidi_close(icu);

      const BidiReference bidi = BidiReference::Create(text, level);
      const std::vector<int32_t> breaks = {length};
      const std::vector<uint8_t> ours = bidi.GetLevels(breaks);
      // Widened to int32_t so that it compares with icuLevels.
      const std::vector<int32_t> ourLevels(ours.begin(), ours.end());
      // The order and the paragraph level are always compared; the levels only when ICU took no
      // short cut.
      if ((ourLevels != icuLevels && !icuShortCut) || bidi.GetReordering(breaks) != icuOrder ||
          bidi.GetParagraphEmbeddingLevel() != icuParagraph) {
        if (++failures <= 20)
          ADD_FAILURE() << plat::ToUtf8(text) << " at level " << level << ": levels " << Show(ourLevels)
                        << ", ICU " << Show(icuLevels) << "; order " << Show(bidi.GetReordering(breaks)) << ", ICU "
                        << Show(icuOrder);
      }
    }
  }
  EXPECT_EQ(0, failures);
}

}  // namespace
}  // namespace dzv
