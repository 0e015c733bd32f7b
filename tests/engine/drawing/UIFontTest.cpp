// Font creation through the graphics factory: events, the substitution
// trace and measuring with the machine's fonts (fonts-liberation pinned).

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/DudoZovTrace.h"
#include "engine/core/UIFont.h"
#include "engine/drawing/SystemFontFactory.h"
#include "platform/rtl/Exception.h"

using namespace dzv;

namespace {

struct TraceRecord {
  int32_t type;
  plat::UString message, requested, actual;
};

// Installs the system factory and collects trace records; removes the
// handlers it set when the test ends.
class UIFontTest : public ::testing::Test {
 protected:
  std::vector<TraceRecord> records;
  void SetUp() override {
    InstallSystemGraphicsFactory();
    DudoZovTrace::SetEnabled(true);
  }
  void Listen() {
    DudoZovTrace::SetHandler([this](const TDudoZovErrorInfo& info) {
      const auto* f = dynamic_cast<const TPdfFontNotFoundError*>(&info);
      records.push_back({info.ErrorType, info.FileName, f ? f->RequestedFont : u"", f ? f->ActualFont : u""});
    });
  }
  void TearDown() override {
    DudoZovTrace::SetHandler(nullptr);
    DudoZovTrace::SetEnabled(true);
    SetFontCreatingHandler(nullptr);
    SetFontCreatedHandler(nullptr);
  }
};

}  // namespace

TEST_F(UIFontTest, NoFactoryInstalledRaises) {
  SetGraphicsFactory(nullptr);
  EXPECT_THROW(GetGraphicsFactory(), plat::Exception);
  EXPECT_THROW(CreateUIFont(u"Arial", 0, 10, true), plat::Exception);
}

TEST_F(UIFontTest, SubstitutedFamilyIsTracedOnlyWithAListener) {
  auto quiet = CreateUIFont(u"Arial", 0, 10, true);
  EXPECT_EQ(quiet->GetFamilyName(), u"Liberation Sans");
  EXPECT_TRUE(records.empty());

  Listen();
  auto font = CreateUIFont(u"Arial", UifBold, 11, true);
  EXPECT_EQ(font->RequestedName, u"Arial");
  EXPECT_EQ(font->GetStyle(), UifBold);
  EXPECT_EQ(font->GetSizeInPoints(), 11);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].type, 768);
  EXPECT_EQ(records[0].requested, u"Arial");
  EXPECT_EQ(records[0].actual, u"Liberation Sans");
  EXPECT_EQ(records[0].message, u"Can't find font \"Arial\". We will use font \"Liberation Sans\" as a substitute font.");

  // The installed family itself, in any case, is no substitution.
  CreateUIFont(u"liberation sans", 0, 10, true);
  EXPECT_EQ(records.size(), 1u);

  // A face nobody has falls back to fontconfig's default family.
  auto fallback = CreateUIFont(u"No Such Face 1234", 0, 10, true);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_FALSE(records[1].actual.empty());
  EXPECT_EQ(records[1].actual, fallback->GetFamilyName());

  DudoZovTrace::SetEnabled(false);
  CreateUIFont(u"Times New Roman", 0, 10, true);
  EXPECT_EQ(records.size(), 2u);
}

TEST_F(UIFontTest, CreatingHandlerChangesTheRequest) {
  Listen();
  SetFontCreatingHandler([](TFontCreatingEventArgs& a) {
    if (a.Name == u"Courier New") a.Name = u"Liberation Mono";
    a.Size = 14;
  });
  auto font = CreateUIFont(u"Courier New", 0, 10, true);
  EXPECT_EQ(font->GetFamilyName(), u"Liberation Mono");
  EXPECT_EQ(font->GetSizeInPoints(), 14);
  EXPECT_TRUE(records.empty());
  // Without events the handler is not asked.
  auto plain = CreateUIFont(u"Courier New", 0, 10, false);
  EXPECT_EQ(plain->GetSizeInPoints(), 10);
  EXPECT_EQ(records.size(), 1u);
}

TEST_F(UIFontTest, CreatedHandlerAsksForAnotherFontOnce) {
  int calls = 0;
  SetFontCreatedHandler([&](TFontCreatedEventArgs& a) {
    ++calls;
    EXPECT_EQ(a.RequestedName, u"Arial");
    EXPECT_EQ(a.Name, u"Liberation Sans");
    a.Name = u"Liberation Serif";
    a.Style = UifItalic;
  });
  auto font = CreateUIFont(u"Arial", 0, 10, true);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(font->GetFamilyName(), u"Liberation Serif");
  EXPECT_EQ(font->GetStyle(), UifItalic);

  // A handler that leaves everything keeps the first font.
  SetFontCreatedHandler([&](TFontCreatedEventArgs& a) { EXPECT_FALSE(a.FontCreatedChanged()); });
  EXPECT_EQ(CreateUIFont(u"Arial", 0, 10, true)->GetFamilyName(), u"Liberation Sans");
}

TEST_F(UIFontTest, MeasuresWithTheFontsMetrics) {
  // Liberation Sans: 2048 units per em, "0" advances 1139, " " 569,
  // ascender 1854, descender 434.
  auto font = CreateUIFont(u"Arial", 0, 10, false);
  EXPECT_NEAR(font->GetTextWidth(u"0", 96), 1139.0 / 2048 * 10 * 96 / 72, 1e-9);
  EXPECT_NEAR(font->GetTextWidth(u"00 ", 72), (2 * 1139.0 + 569) / 2048 * 10, 1e-9);
  EXPECT_NEAR(font->GetLineHeight(75), (1854.0 + 434) / 2048 * 10 * 75 / 72, 1e-9);
  EXPECT_EQ(font->GetTextWidth(u"", 96), 0);
}

TEST_F(UIFontTest, PlainFontAlwaysComesBack) {
  std::vector<plat::UString> asked;
  SetFontCreatingHandler([&](TFontCreatingEventArgs& a) { asked.push_back(a.Name); });
  auto font = CreateUIFontPlain(u"Arial", 0, 10);
  EXPECT_EQ(font->GetFamilyName(), u"Liberation Sans");
  EXPECT_EQ(asked, (std::vector<plat::UString>{u"Arial"}));
}
