#include <gtest/gtest.h>

#include <cstdint>

#include "engine/containers/ContainerTags.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/Hashing.h"

namespace dzv {
namespace {

TEST(XmlTags, LookupsAnswerTheirOwnNamesOnly) {
  EXPECT_EQ(LookupFontProperty(u"b"), xmltag::b);
  EXPECT_EQ(LookupFontProperty(u"vertAlign"), xmltag::vertAlign);
  EXPECT_EQ(LookupFontProperty(u"doubleAccounting"), xmltag::doubleAccounting);
  EXPECT_EQ(LookupFontScheme(u"minor"), xmltag::minor);
  EXPECT_EQ(LookupFontProperty(u"B"), 0);       // case counts
  EXPECT_EQ(LookupFontProperty(u""), 0);
  EXPECT_EQ(LookupFontScheme(u"b"), 0);         // a name of another context
  EXPECT_EQ(LookupFill(u"fgColor"), 0);
  // One name, one token, in every context that has it.
  EXPECT_EQ(LookupFontProperty(u"color"), LookupGradientStop(u"color"));
  EXPECT_EQ(LookupBorderSide(u"color"), xmltag::color);
  EXPECT_EQ(LookupAlternateContent(u"http://schemas.openxmlformats.org/markup-compatibility/2006:Choice"),
            xmltag::mc_Choice);
  EXPECT_EQ(LookupAlternateContent(u"Choice"), 0);
}

// The two code units whose hash is the given one: MurmurHash3 of four
// bytes can be run backwards.
plat::UString TwoUnitsHashingTo(int32_t target) {
  auto unfmix = [](uint32_t h) {
    h ^= h >> 16;
    h *= 0x7ED1B41Du;  // inverse of 0xC2B2AE35
    h ^= (h >> 13) ^ (h >> 26);
    h *= 0xA5CB9243u;  // inverse of 0x85EBCA6B
    h ^= h >> 16;
    return h;
  };
  uint32_t h = unfmix(static_cast<uint32_t>(target)) ^ 4u;
  h = (h - 0xE6546B64u) * 0xCCCCCCCDu;  // inverse of 5
  uint32_t k = (h >> 13) | (h << 19);
  k *= 0x56ED309Bu;  // inverse of 0x1B873593
  k = (k >> 15) | (k << 17);
  k *= 0xDEE13BB1u;  // inverse of 0xCC9E2D51
  return plat::UString{static_cast<char16_t>(k & 0xFFFF), static_cast<char16_t>(k >> 16)};
}

TEST(XmlTags, ANameThatOnlySharesTheHashIsNoName) {
  const plat::UString impostor = TwoUnitsHashingTo(StrSwitchHash(u"b"));
  ASSERT_EQ(StrSwitchHash(impostor), StrSwitchHash(u"b"));
  ASSERT_EQ(impostor.size(), 2u);
  EXPECT_EQ(LookupFontProperty(impostor), 0);
}

TEST(XmlTags, GeneratedFilesAreCurrent) {
  const testing::CommandResult check =
      testing::RunCommand(DVX_TEST_PYTHON " " + std::string(DVX_SOURCE_DIR) + "/scripts/gen-xml-tags --check");
  EXPECT_EQ(check.ExitCode, 0) << check.Output;
}

}  // namespace
}  // namespace dzv
