// Fonts through the engine's graphics binding: font events, the
// substitution trace, metrics against the font's own tables read by an
// independent Python reader, private fonts (fonts-liberation pinned).

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/GraphicsFactory.h"
#include "engine/core/TestHelpers.h"
#include "engine/drawing/SystemGraphicsFactory.h"
#include "platform/fonts/SystemFonts.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

using namespace dzv;

namespace {

// One trace event as the handler copies it out: the error type, the message taken from the event's
// FileName field, and the requested and actual family, which stay empty unless the event is a
// TPdfFontNotFoundError.
struct TraceRecord {
  int32_t type;
  plat::UString message, requested, actual;
};

// The engine binding, counting the fonts it is asked for.
class CountingFactory : public TSystemGraphicsFactory {
 public:
  // Keeps a reference to the caller's counter, so the counter must outlive the factory. SetUp
  // passes the fixture's own member, and TearDown installs the system factory again.
  explicit CountingFactory(int& count) : count_(count) {}
  // The counter goes up before the base binding is asked, so every request counts, including a
  // second build made after a created handler changes the font.
  std::unique_ptr<TUIFont> CreateFont(const plat::UString& name, TUIFontStyle style, double size) override {
    ++count_;
    return TSystemGraphicsFactory::CreateFont(name, style, size);
  }

 private:
  int& count_;
};

class UIFontTest : public ::testing::Test {
 protected:
  std::vector<TraceRecord> records;
  int created = 0;
  // Every test starts with the counting factory and tracing switched on. Records stay empty until
  // the test calls Listen, so a test can first check behaviour when no handler is set.
  void SetUp() override {
    SetGraphicsFactory(std::make_unique<CountingFactory>(created));
    DudoZovTrace::SetEnabled(true);
  }
  void Listen() {
    // The lambda captures this, so TearDown clears it. Font names are read only when the event's
    // dynamic type is a font-not-found error; other events get empty names.
    DudoZovTrace::SetHandler([this](const TDudoZovErrorInfo& info) {
      const auto* f = dynamic_cast<const TPdfFontNotFoundError*>(&info);
      records.push_back({info.ErrorType, info.FileName, f ? f->RequestedFont : u"", f ? f->ActualFont : u""});
    });
  }
  // Resets every global these tests change: the trace handler, both font event handlers and the
  // factory. Without this, lambdas that capture a finished test's locals by reference could still
  // be called later.
  void TearDown() override {
    DudoZovTrace::SetHandler(nullptr);
    SetFontCreatingHandler(nullptr);
    SetFontCreatedHandler(nullptr);
    InstallSystemGraphicsFactory();
  }
};

// Looks up the installed Liberation Sans file once and keeps it for the rest of the run. The
// lookup result is dereferenced with no check, so these tests rely on the family being present.
const plat::TFontFaceLocation& LiberationSans() {
  static const plat::TFontFaceLocation where = *plat::LocateFontFace(u"Liberation Sans", false, false);
  return where;
}

}  // namespace

// The quiet Arial request adds no record, and after Listen a single request adds exactly one.
// Tracing therefore reaches only a handler that is already set, and earlier events are not
// delivered later.
TEST_F(UIFontTest, SubstitutedFamilyIsTracedOnlyWithAListener) {
  auto quiet = TUIFont::Create(u"Arial", TUIFontStyle::Regular, 10);
  EXPECT_EQ(quiet->GetName(), u"Liberation Sans");
  EXPECT_TRUE(records.empty());

  Listen();
  auto font = TUIFont::Create(u"Arial", TUIFontStyle::Bold, 11);
  EXPECT_EQ(font->RequestedName, u"Arial");
  EXPECT_TRUE(font->IsBold());
  EXPECT_FALSE(font->IsItalic());
  EXPECT_EQ(font->GetSizeInPoints(), 11);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].type, 768);
  EXPECT_EQ(records[0].requested, u"Arial");
  EXPECT_EQ(records[0].actual, u"Liberation Sans");
  // The message names both the requested family and its substitute.
  EXPECT_EQ(records[0].message, u"Can't find font \"Arial\". We will use font \"Liberation Sans\" as a substitute font.");

  // The installed family itself, in any case and with blanks, is no substitution.
  TUIFont::Create(u" liberation sans ", TUIFontStyle::Regular, 10);
  // The count stays at one. Leading and trailing blanks and a difference in letter case from the
  // installed name do not count as a substitution.
  EXPECT_EQ(records.size(), 1u);

  // An unknown face gets fontconfig's substitute, traced once.
  auto fallback = TUIFont::Create(u"No Such Face 1234", TUIFontStyle::Regular, 10);
  // The family that fontconfig picks is not fixed. The test only checks that it is non-empty and
  // that it matches the traced actual family.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_FALSE(fallback->GetName().empty());
  EXPECT_EQ(records[1].actual, fallback->GetName());
  EXPECT_EQ(records[1].requested, u"No Such Face 1234");
}

// The creating handler runs before the lookup and may rewrite the name and size. Here it maps to
// an installed family, so nothing is traced, and RequestedName reports the rewritten name rather
// than the caller's.
TEST_F(UIFontTest, CreatingHandlerChangesTheRequest) {
  Listen();
  SetFontCreatingHandler([](TFontCreatingEventArgs& a) {
    if (a.Name == u"Courier New") a.Name = u"Liberation Mono";
    a.Size = 14;
  });
  auto font = TUIFont::Create(u"Courier New", TUIFontStyle::Regular, 10);
  EXPECT_EQ(font->GetName(), u"Liberation Mono");
  EXPECT_EQ(font->RequestedName, u"Liberation Mono");
  EXPECT_EQ(font->GetSizeInPoints(), 14);
  EXPECT_TRUE(records.empty());
  // ToString reflects the values after the handler's changes, and a whole size prints without
  // decimals.
  EXPECT_EQ(font->ToString(), u"Name: \"Liberation Mono\", Size: 14");
}

// A created handler that only reads sees the requested and resolved names and reports no change.
// In that case the factory is asked for exactly one font.
TEST_F(UIFontTest, CreatedHandlerThatOnlyReadsMakesOneFont) {
  int events = 0;
  SetFontCreatedHandler([&](TFontCreatedEventArgs& a) {
    ++events;
    EXPECT_EQ(a.RequestedName, u"Arial");
    EXPECT_EQ(a.Name, u"Liberation Sans");
    EXPECT_FALSE(a.Changed());
  });
  auto font = TUIFont::Create(u"Arial", TUIFontStyle::Regular, 10);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(created, 1);
}

// Changing the size in the created handler makes a second build (created reaches 2). Neither
// handler runs again for that build, and the italic style carries over to it.
TEST_F(UIFontTest, CreatedHandlerThatChangesTheSizeMakesASecondFontWithoutEvents) {
  int creating = 0, events = 0;
  SetFontCreatingHandler([&](TFontCreatingEventArgs&) { ++creating; });
  SetFontCreatedHandler([&](TFontCreatedEventArgs& a) {
    ++events;
    a.Size = 20;
  });
  auto font = TUIFont::Create(u"Arial", TUIFontStyle::Italic, 10);
  EXPECT_EQ(created, 2);
  EXPECT_EQ(creating, 1);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(font->GetSizeInPoints(), 20);
  EXPECT_TRUE(font->IsItalic());
}

// CreateFallback still calls the creating handler with the requested name. Yet created stays 0, so
// the fallback is not built through the installed factory, and Arial still resolves to Liberation
// Sans.
TEST_F(UIFontTest, FallbackFontRaisesCreatingAndAlwaysComesBack) {
  std::vector<plat::UString> asked;
  SetFontCreatingHandler([&](TFontCreatingEventArgs& a) { asked.push_back(a.Name); });
  auto font = TUIFont::CreateFallback(u"Arial", TUIFontStyle::Regular, 10);
  EXPECT_EQ(font->GetName(), u"Liberation Sans");
  EXPECT_EQ(font->RequestedName, u"Arial");
  EXPECT_EQ(asked, (std::vector<plat::UString>{u"Arial"}));
  EXPECT_EQ(created, 0);
}

// The Python reader prints five numbers in font units, in this order: units per em, ascender,
// descender, line gap and the summed advances of "Hello".
TEST_F(UIFontTest, MetricsEqualTheFontTables) {
  // units per em, hhea ascender, descender, line gap, advances of "Hello".
  std::istringstream facts(dzvtest::RunTool(DVX_TEST_PYTHON " " DVX_SOURCE_DIR "/tests/pdf/tools/fontfacts.py '" +
                                            LiberationSans().File.string() + "' 0 --metrics Hello"));
  double upem, ascender, descender, gap, hello;
  facts >> upem >> ascender >> descender >> gap >> hello;
  // If the tool fails or prints fewer than five numbers, the stream goes bad and the test stops
  // here.
  ASSERT_TRUE(facts) << "font reader gave no metrics";

  auto font = TUIFont::Create(u"Arial", TUIFontStyle::Regular, 10);
  ASSERT_EQ(font->GetName(), u"Liberation Sans");
  // Height is (ascender − descender + gap) / upem × size, scaled by dpi/72. For example, 2048,
  // 1800, −400 and 0 give 2200/2048 × 10 ≈ 10.74 pt, which is ≈ 14.32 px at 96 dpi.
  EXPECT_NEAR(font->GetHeight(96), (ascender - descender + gap) / upem * 10 * 96 / 72, 0.01);
  // The table's descender is negative, hence the sign flip. Descent and line gap come out in
  // points, with no dpi factor.
  EXPECT_NEAR(font->GetDescent(), -descender / upem * 10, 0.01);
  EXPECT_NEAR(font->GetLineGap(), gap / upem * 10, 0.01);
  // With no argument MeasureString scales by 96/72. Passing {72} gives points directly, and an
  // empty string measures 0.
  EXPECT_NEAR(font->MeasureString(u"Hello"), hello / upem * 10 * 96 / 72, 0.01);
  EXPECT_NEAR(font->MeasureString(u"Hello", {72}), hello / upem * 10, 0.01);
  EXPECT_EQ(font->MeasureString(u""), 0);
  EXPECT_EQ(font->GetExtraValue(1), 0);
  // GetFontData returns the exact bytes of the file on disk.
  EXPECT_EQ(font->GetFontData(), plat::ReadFileBytes(LiberationSans().File));
}

// The collection holds a real font at index 0 and ten bytes of text at index 1. Index 0 measures
// the same as the system font within 1e-9. Index 1 throws plat::Exception, and index 2, past the
// end, throws ERangeError.
TEST_F(UIFontTest, FontsFromAPrivateCollection) {
  TUIFontCollection collection;
  collection.AddMemoryFont(plat::ReadFileBytes(LiberationSans().File));
  collection.AddMemoryFont({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
  auto font = GetGraphicsFactory().CreateFontFromCollection(collection, TUIFontStyle::Regular, 0, 12);
  EXPECT_EQ(font->GetName(), u"Liberation Sans");
  EXPECT_NEAR(font->MeasureString(u"Hello", {72}),
              TUIFont::Create(u"Liberation Sans", TUIFontStyle::Regular, 12)->MeasureString(u"Hello", {72}), 1e-9);
  EXPECT_EQ(font->GetFontData(), collection.FontBytes(0));
  EXPECT_THROW(GetGraphicsFactory().CreateFontFromCollection(collection, TUIFontStyle::Regular, 1, 12),
               plat::Exception);
  EXPECT_THROW(GetGraphicsFactory().CreateFontFromCollection(collection, TUIFontStyle::Regular, 2, 12),
               plat::ERangeError);
}

// The engine binding offers no pens, image attributes or images; each raises EDudoZovException.
// The message quotes the factory operation, CreatePen for TUIPen::Create.
TEST_F(UIFontTest, DrawingSurfacesRaiseNamingTheOperationAndTheBinding) {
  try {
    TUIPen::Create(TUIColor::FromRgb(1, 2, 3), 1);
    FAIL() << "no exception";
  } catch (const EDudoZovException& e) {
    EXPECT_EQ(e.Message(), u"\"CreatePen\" is not available in the engine graphics binding.");
  }
  EXPECT_THROW(TUIImageAttributes::Create(), EDudoZovException);
  EXPECT_THROW(GetGraphicsFactory().CreateImage(1, 1, 96, 96, TUIPixelFormat::Argb32), EDudoZovException);
}
