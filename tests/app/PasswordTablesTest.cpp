/*
 * Tests the character substitution that TPasswordTables applies to stored passwords.
 * ConvertPassword replaces characters of the plain table and passes all others through, and
 * UnConvertPassword undoes it. FillPasswordTables accepts a new substitute table only if it holds
 * each plain-table character exactly once. A running program uses the built-in default unless the
 * Passwords section of Settings.ini names a table, and it reports an invalid one in a dialog.
 */
#include "app/PasswordTables.h"

#include <gtest/gtest.h>

#include <fstream>

#include "AppTestSupport.h"

using app::TPasswordTables;
using plat::UString;

TEST(PasswordTables, EveryPasswordComesBackAsTyped) {
  TPasswordTables t;
  // The inputs cover the empty string, a space, non-ASCII text, a quote and a backslash, and a
  // character outside the basic plane that is stored as a surrogate pair.
  for (const char16_t* p : {u"", u"Secret123!", u"pa ss é€", u"a\"b\\c", u"𝄞x"}) {
    UString stored = t.ConvertPassword(p);
    EXPECT_EQ(t.UnConvertPassword(stored), p);
  }
  // Characters outside the table pass through unchanged; table characters do not.
  EXPECT_EQ(t.ConvertPassword(u" é€"), u" é€");
  EXPECT_NE(t.ConvertPassword(u"pass"), u"pass");
}

TEST(PasswordTables, TheSubstitutionIsAPermutationThatKeepsCase) {
  TPasswordTables t;
  UString plain = TPasswordTables::PlainTable();
  UString scrambled = t.ConvertPassword(plain);
  UString sorted = scrambled;
  // If the sorted output equals the plain table, the mapping is one-to-one onto that same set;
  // this only works if the plain table is itself in sorted order.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, plain);  // never a character outside the set
  EXPECT_NE(t.ConvertPassword(u"A"), t.ConvertPassword(u"a"));
}

TEST(PasswordTables, ATableMustHoldEachCharacterOnce) {
  TPasswordTables t;
  UString before = t.ConvertPassword(u"abc");
  UString bad = TPasswordTables::DefaultSubstituteTable();
  // Copying the second character over the first keeps the length, but one character now appears
  // twice and another is missing.
  bad[0] = bad[1];
  EXPECT_FALSE(t.FillPasswordTables(bad));
  EXPECT_FALSE(t.FillPasswordTables(u"short"));
  // A rejected table leaves the substitution that was already in effect.
  EXPECT_EQ(t.ConvertPassword(u"abc"), before);
  UString reversed = TPasswordTables::PlainTable();
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_TRUE(t.FillPasswordTables(reversed));
  // With the table reversed, the first and last plain characters map to each other, so "!~" comes
  // back swapped.
  EXPECT_EQ(t.ConvertPassword(u"!~"), u"~!");
}

TEST(PasswordTables, TheTableIsASettingWithTheBuiltInDefault) {
  using namespace apptest;
  plat::TScriptedDialogService& dialogs = ScriptDialogs();
  fs::path home = FreshDir("secret");
  {
    TProgramRun run(Portable(home));
    EXPECT_EQ(run.Main().Passwords.ConvertPassword(u"!"), UString(1, TPasswordTables::DefaultSubstituteTable()[0]));
  }
  std::string ini = ReadAll(home / "Settings.ini");
  EXPECT_EQ(ini.find("ScrambleTable="), std::string::npos);  // written only by older installs
  // The settings file ends up readable and writable by its owner alone.
  EXPECT_EQ(Mode(home / "Settings.ini"), fs::perms::owner_read | fs::perms::owner_write);

  UString reversed = TPasswordTables::PlainTable();
  std::reverse(reversed.begin(), reversed.end());
  std::ofstream(home / "Settings.ini") << "[Passwords]\nScrambleTable=" << plat::ToUtf8(reversed) << "\n";
  {
    TProgramRun run(Portable(home));
    EXPECT_EQ(run.Main().Passwords.ConvertPassword(u"!"), u"~");
  }
  std::ofstream(home / "Settings.ini") << "[Passwords]\nScrambleTable=abc\n";
  TProgramRun run(Portable(home));
  // The invalid table produces exactly one dialog.
  ASSERT_EQ(dialogs.Shown.size(), 1u);
  EXPECT_NE(dialogs.Shown[0].text.find(u"the password table is not valid"), UString::npos);
  EXPECT_EQ(dialogs.Shown[0].text.find(u"abc"), UString::npos);  // never shown
}
