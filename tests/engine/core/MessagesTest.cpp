/*
 * Checks the engine's numbered messages and labels, the exceptions that carry them, the {n}
 * placeholder formatter with its specifiers and argument kinds, and the tables that map formula
 * error and token codes to their texts. Float arguments follow the thread's format settings, which
 * the tests swap with TThreadFormatSettingsScope.
 */
#include <gtest/gtest.h>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/FormatSettings.h"
#include "engine/core/TestHelpers.h"

namespace dzv {
namespace {

TEST(Messages, CoreErrorCarriesCodeAndText) {
  try {
    // The argument fills message 3's placeholder and the number is kept as ErrorCode; FAIL runs
    // only if nothing is thrown.
    DzvRaiseCoreError(3, {int32_t(70000)});
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 3);
    EXPECT_EQ(e.Message(), u"Invalid row index: \"70000\"");
  }
  EXPECT_EQ(DzvGetMessage(2), u"There is no open file.");
  // Without arguments the {n} placeholders stay in the text.
  EXPECT_EQ(DzvGetMessage(5), u"Invalid value for parameter \"{0}\": {1} is not on the range {2} - {3}");
  EXPECT_EQ(DzvGetMessage(5, {u"Row", int32_t(0), int32_t(1), int32_t(1048576)}),
            u"Invalid value for parameter \"Row\": 0 is not on the range 1 - 1048576");
  EXPECT_EQ(DzvGetMessage(101, {int32_t(12)}), u"End of stream reached with 12 bytes left to read");
  // Only the first 46 characters are compared.
  EXPECT_EQ(DzvGetMessage(207, {u"{1,}"}).substr(0, 46), u"Invalid array member in the formula \"{1,}\". Ar");
  EXPECT_EQ(DzvGetLabel(2), u"AM");
  EXPECT_EQ(DzvGetLabel(0), u"Custom");
  try {
    // The core-exception handler comes first, so a condition-format error caught there fails the
    // test.
    DzvRaiseCondFmtError(12);
    FAIL();
  } catch (const EDudoZovCoreException&) {
    FAIL() << "condition-format checks raise the plain engine exception";
  } catch (const EDudoZovException& e) {
    EXPECT_EQ(e.Message(), u"A color scale must have at least 2 values.");
  }
}

// Hex pads to the given width but never cuts (0x1234 as X2 stays 1234), and -1 shows its 32 bits
// as FFFFFFFF. Booleans ignore the specifier. An opening brace without a usable index is dropped
// and the rest written as it stands ({1} with one argument gives 1}), except at the very end of
// the text. Leading zeros in an index are skipped, and an empty TVarRec writes nothing.
TEST(Messages, Placeholders) {
  struct Case {
    const char16_t* text;
    std::vector<TVarRec> args;
    const char16_t* expected;
  } cases[] = {
      {u"[{0:X4}]", {int32_t(255)}, u"[00FF]"},
      {u"[{0:x}]", {int32_t(255)}, u"[ff]"},
      {u"[{0:D}]", {int32_t(255)}, u"[255]"},
      {u"{0:X}", {int32_t(-1)}, u"FFFFFFFF"},
      {u"{0:X2}", {int32_t(0x1234)}, u"1234"},
      {u"{0:X4} {0}", {true}, u"TRUE TRUE"},
      {u"{0}", {false}, u"FALSE"},
      {u"{1}", {int32_t(5)}, u"1}"},
      {u"{x}", {int32_t(5)}, u"x}"},
      {u"{{0}", {int32_t(5)}, u"5"},
      {u"a{0", {int32_t(5)}, u"a0"},
      {u"ends with {", {int32_t(5)}, u"ends with {"},
      {u"{0} and {1}", {u'c', int64_t(1) << 40}, u"c and 1099511627776"},
      {u"{0:0.00}", {2.0 / 3}, u"0.67"},
      {u"{0}", {TVarRec()}, u""},
      {u"{0000000000000000000001}", {int32_t(1), int32_t(2)}, u"2"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatMessageArgs(c.text, c.args), c.expected) << plat::ToUtf8(c.text);
}

TEST(Messages, FloatArgumentsFollowTheSettings) {
  const std::vector<TVarRec> args{1.5};
  // The scope sets a comma decimal separator for this thread; the invariant formatter keeps the
  // point.
  TThreadFormatSettingsScope scope(dzvtest::CommaDecimalSettings());
  EXPECT_EQ(FormatMessageArgs(u"{0}", args), u"1,5");
  EXPECT_EQ(FormatMessageArgsInvariant(u"{0}", args), u"1.5");
}

TEST(Messages, ObjectArgumentsShowTheClassName) {
  struct TSampleRecord : TDudoZovObject {};
  TSampleRecord r;
  const std::vector<TVarRec> args{static_cast<const TDudoZovObject*>(&r)};
  // The name shown is the local struct's own, not its base's.
  EXPECT_EQ(FormatMessageArgs(u"<{0}>", args), u"<TSampleRecord>");
}

TEST(Messages, FormulaErrors) {
  // Without raising, #n/a is accepted as #N/A; with raising on it throws code 105, though #N/A
  // itself is accepted.
  EXPECT_EQ(FormulaErrorFromText(u"#n/a", false), 42);
  try {
    FormulaErrorFromText(u"#n/a", true);
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 105);
    EXPECT_EQ(e.Message(), u"Invalid error code: \"#n/a\".");
  }
  const std::pair<int32_t, const char16_t*> texts[] = {{0, u"#NULL!"}, {7, u"#DIV/0!"}, {15, u"#VALUE!"},
                                                       {23, u"#REF!"}, {29, u"#NAME?"},  {36, u"#NUM!"},
                                                       {42, u"#N/A"},  {43, u"#GETTING_DATA"}};
  // Each listed code round-trips through its text. The codes -1 and 44 show #N/A, while 1, which
  // lies between listed codes, shows nothing and is no error code.
  for (auto [code, text] : texts) {
    EXPECT_TRUE(IsFormulaErrorCode(code));
    EXPECT_EQ(FormulaErrorText(code), text);
    EXPECT_EQ(FormulaErrorFromText(text, true), code);
  }
  EXPECT_EQ(FormulaErrorText(-1), u"#N/A");
  EXPECT_EQ(FormulaErrorText(44), u"#N/A");
  EXPECT_EQ(FormulaErrorText(1), u"");
  EXPECT_FALSE(IsFormulaErrorCode(1));
}

TEST(Messages, FormulaTokens) {
  EXPECT_EQ(FormulaTokenText(1), u"TRUE");
  EXPECT_EQ(FormulaTokenText(8), u" ");
  EXPECT_EQ(FormulaTokenText(34), u"<>");
  EXPECT_EQ(FormulaTokenChar(30), u'<');
  EXPECT_EQ(FormulaTokenText(38), u"]");
  // Index 38 is the last token; 39 and -1 raise plat::ERangeError.
  EXPECT_THROW(FormulaTokenText(39), plat::ERangeError);
  EXPECT_THROW(FormulaTokenChar(-1), plat::ERangeError);
}

}  // namespace
}  // namespace dzv
