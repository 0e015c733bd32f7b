#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include <cstdlib>

#include "AppTestSupport.h"
#include "app/AppSettings.h"
#include "app/CloudStorage.h"
#include "app/EMailSet.h"
#include "app/LanShare.h"
#include "app/MailPanel.h"
#include "app/PairingCode.h"
#include "app/PasswordTables.h"
#include "platform/net/OAuth.h"

// Passwords and keys: in the desktop keyring when one answers (a private
// session bus with its own gnome-keyring-daemon, started by the test), in the
// 0600 settings files otherwise.

namespace {

using namespace apptest;

constexpr char kPassword[] = "S3cret-Pass";
constexpr char kCipherKey[] = "Test-key-0123456789-abcdefghijkl";

void Type(QLineEdit* box, const char* text) {
  box->setText(QString::fromUtf8(text));
  emit box->editingFinished();
}

// An account saved as earlier builds did: the password scrambled in the
// account file, the body key and the scrambling order in Settings.ini.
// Types the account "Home" of ann@mail.test, with kPassword, into the
// account window (not saved yet).
void TypeAccount(app::TEMailSet1& s) {
  Type(s.AccountName, "Home");
  Type(s.POPServer, "pop.mail.test");
  Type(s.Email, "ann@mail.test");
  s.POPAccount->setText("ann@mail.test");
  s.SMTPAccount->setText("ann@mail.test");
  s.POPPassword->setText(kPassword);
  s.SMTPPassword->setText(kPassword);
}

void MakeOldInstall(const fs::path& home) {
  {
    ScriptDialogs();
    TProgramRun run(Portable(home));
    run.Main().EMSetupBtnClick();
    TypeAccount(*run.Main().EMailSet1);
    run.Main().EMailSet1->SaveBtnClick();
  }
  std::ofstream(home / "Settings.ini", std::ios::app)
      << "[Mail]\nBodyCipherKey=" << kCipherKey << "\n[Passwords]\nScrambleTable="
      << plat::ToUtf8(app::TPasswordTables::DefaultSubstituteTable()) << "\n";
}

TEST(Secrets, WithoutAKeyringTheFilesArePrivateAndOptionsSaysSo) {
  ASSERT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "this test wants no session bus";
  const fs::path home = FreshDir("nokeyring");
  MakeOldInstall(home);
  ScriptDialogs();
  TProgramRun run(Portable(home));
  EXPECT_EQ(run.Main().POP_PASSWORD, plat::FromUtf8(kPassword));
  run.Options().show();
  EXPECT_FALSE(run.Options().SecretsNote->isHidden());
  EXPECT_TRUE(run.Options().SecretsNote->text().contains(QString::fromStdString((home / "Settings.ini").string())));
  // A new key typed in Options is kept in the private file.
  run.Options().EditCipherKey->setText("Another-key-0123456789-abcdefghi");
  run.Options().SaveBtnClick();
  EXPECT_TRUE(run.Options().EditCipherKey->text().isEmpty());
  EXPECT_EQ(Mode(home / "Settings.ini"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Mode(home / "EMailCfg.cds"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_NE(ReadAll(home / "Settings.ini").find("BodyCipherKey=Another-key-0123456789-abcdefghi"), std::string::npos);
  // A key of the wrong length is refused and nothing changes.
  run.Options().EditCipherKey->setText("short");
  EXPECT_THROW(run.Options().SaveBtnClick(), plat::Exception);
  EXPECT_NE(ReadAll(home / "Settings.ini").find("BodyCipherKey=Another-key"), std::string::npos);
}

// What a command run in a keyring session wrote, apart from what the bus and
// the services it starts wrote: they inherit the session's streams, and a
// service activated while the command runs logs in the middle of its output.
struct TKeyringRun {
  std::string Out;  // the command's standard output
  std::string Err;  // its standard error
  std::string Bus;  // the bus's log (and the keyring daemon's, before the command)
  int Status = -1;  // the command's exit status
  bool Passed() const { return Status == 0 && Out.find("[  PASSED  ] 1 test") != std::string::npos; }
};

std::ostream& operator<<(std::ostream& os, const TKeyringRun& r) {
  return os << "exit " << r.Status << "\n--- output\n" << r.Out << "--- errors\n" << r.Err << "--- bus\n" << r.Bus;
}

// Runs command in a private session bus with its own keyring daemon, whose
// keyrings are kept in runtime: unlocked with a throw-away password (which
// makes the login keyring the first time), or started locked, without one.
// No display: a locked keyring cannot ask for its password.
TKeyringRun InKeyringSession(const fs::path& runtime, bool unlocked, const fs::path& home, const std::string& command) {
  const std::string daemon = unlocked ? "printf throwaway | gnome-keyring-daemon --unlock --components=secrets"
                                      : "gnome-keyring-daemon --start --components=secrets";
  const fs::path out = runtime / "command.out", err = runtime / "command.err", bus = runtime / "bus.log";
  const std::string line =
      "cd '" + runtime.string() + "' && env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY HOME='" +
      runtime.string() + "' XDG_DATA_HOME='" + runtime.string() + "' XDG_RUNTIME_DIR='" + runtime.string() +
      "' DVX_KEYRING_HOME='" + home.string() + "' dbus-run-session -- sh -c '" + daemon + "; exec >\"" +
      out.string() + "\" 2>\"" + err.string() + "\"; " + command + "' >'" + bus.string() + "' 2>&1; echo $?";
  for (const fs::path& p : {out, err, bus}) fs::remove(p);
  TKeyringRun r;
  const std::string status = Shell(line);
  r.Status = status.empty() ? -1 : std::atoi(status.c_str());
  r.Out = ReadAll(out);
  r.Err = ReadAll(err);
  r.Bus = ReadAll(bus);
  for (const fs::path& p : {out, err}) fs::remove(p);  // what secret-tool printed
  return r;
}

fs::path KeyringRuntime() {
  const fs::path runtime = FreshDir("keyring-runtime");
  fs::permissions(runtime, fs::perms::owner_all);
  return runtime;
}

// The DISABLED_KeyringChild tests of this program that filter names, for the
// program folder home, in a keyring session (see InKeyringSession).
TKeyringRun RunKeyringChild(const fs::path& runtime, bool unlocked, const fs::path& home, const std::string& filter) {
  return InKeyringSession(runtime, unlocked, home,
                          "exec \"" + fs::read_symlink("/proc/self/exe").string() +
                              "\" --gtest_also_run_disabled_tests --gtest_filter=DISABLED_KeyringChild." + filter);
}

TKeyringRun RunWithAKeyring(const fs::path& home, const std::string& filter) {
  return RunKeyringChild(KeyringRuntime(), true, home, filter);
}

std::string SecretToolLookup(const fs::path& home, const std::string& name) {
  return "secret-tool lookup application dravix profile \"" + home.string() + "\" name " + name;
}

TEST(Secrets, AKeyringTakesThePasswordsAndKeys) {
  const fs::path home = FreshDir("keyring");
  MakeOldInstall(home);
  const TKeyringRun run = RunWithAKeyring(home, "MovesSecretsOutOfTheFiles");
  EXPECT_TRUE(run.Passed()) << run;
}

// A run with a keyring put the pairing code there; a run without one makes
// no new code, writes nothing in clear, leaves Settings.ini as it was and
// says so; only when the user agrees do the secrets go to the file.
TEST(Secrets, AMissingKeyringChangesNothingAndSaysSo) {
  ASSERT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "this test wants no session bus";
  const fs::path home = FreshDir("keyring-gone");
  const TKeyringRun child = RunWithAKeyring(home, "KeepsThePairingCode");
  ASSERT_TRUE(child.Passed()) << child;
  const std::string before = ReadAll(home / "Settings.ini");
  ASSERT_NE(before.find("SecretStore=Keyring"), std::string::npos) << before;
  ASSERT_EQ(before.find("PairingPassword"), std::string::npos) << before;

  plat::TScriptedDialogService& dialogs = ScriptDialogs();  // the question is answered No
  {
    TProgramRun run(Portable(home), 1);
    EXPECT_TRUE(run.Main().LanShare().PairingCode().empty());
    ASSERT_EQ(dialogs.Count(plat::TScriptedDialogService::TShown::Kind::Question), 1u);
    EXPECT_NE(dialogs.Shown[0].text.find(u"keyring"), plat::UString::npos);
    EXPECT_NE(run.Main().Label1->text().indexOf("does not answer"), -1) << run.Main().Label1->text().toStdString();
    run.Options().show();
    EXPECT_FALSE(run.Options().SecretsNote->isHidden());
    EXPECT_TRUE(run.Options().SecretsNote->text().contains("does not answer"));
    // Nor does a typed key go into the file.
    run.Options().EditCipherKey->setText("Another-key-0123456789-abcdefghi");
    EXPECT_THROW(run.Options().SaveBtnClick(), plat::Exception);
  }
  EXPECT_EQ(ReadAll(home / "Settings.ini"), before);

  // Agreeing to keep the secrets in the file makes a new code there.
  dialogs.Shown.clear();
  dialogs.Answers = {true};
  {
    TProgramRun run(Portable(home), 1);
    const plat::UString code = run.Main().LanShare().PairingCode();
    EXPECT_EQ(code.size(), app::kPairingCodeLength);
    const std::string ini = ReadAll(home / "Settings.ini");
    EXPECT_NE(ini.find("PairingPassword=" + plat::ToUtf8(code)), std::string::npos) << ini;
    EXPECT_EQ(ini.find("SecretStore"), std::string::npos) << ini;
    EXPECT_EQ(Mode(home / "Settings.ini"), fs::perms::owner_read | fs::perms::owner_write);
  }
}

// The cloud services' sign-in tokens go to the keyring too: an old token
// file's are moved there, new ones never reach the file.
TEST(Secrets, CloudTokensGoToTheKeyring) {
  const fs::path home = FreshDir("keyring-tokens");
  std::ofstream(home / "tokens.ini") << "[tokens]\nAccessToken=at-old\nRefreshToken=rt-old\nExpiresAt=0\n";
  const TKeyringRun run = RunWithAKeyring(home, "MovesTheCloudTokens");
  EXPECT_TRUE(run.Passed()) << run;
  EXPECT_EQ(ReadAll(home / "tokens.ini").find("at-"), std::string::npos) << ReadAll(home / "tokens.ini");
}

// A keyring daemon that runs but is locked, and cannot ask for its password:
// the code it holds is kept (no new one is made), the status bar says so, and
// no secret goes into any file in its place.
TEST(Secrets, ALockedKeyringKeepsTheCodeAndEverySecretOutOfTheFiles) {
  const fs::path home = FreshDir("keyring-locked"), runtime = KeyringRuntime();
  const TKeyringRun first = RunKeyringChild(runtime, true, home, "KeepsThePairingCode");
  ASSERT_TRUE(first.Passed()) << first;
  // What another client of the unlocked keyring reads as the code: what
  // secret-tool prints, and nothing else.
  const auto storedCode = [&] {
    const TKeyringRun lookup = InKeyringSession(runtime, true, home, SecretToolLookup(home, "Passwords/PairingPassword"));
    EXPECT_EQ(lookup.Status, 0) << lookup;
    return lookup.Out;
  };
  const std::string code = storedCode();
  ASSERT_EQ(code.size(), app::kPairingCodeLength) << code;

  const TKeyringRun locked = RunKeyringChild(runtime, false, home, "KeepsSecretsOutOfTheFilesWhileLocked");
  EXPECT_TRUE(locked.Passed()) << locked;
  // Neither the code nor any of the secrets the locked run was given.
  for (const auto& e : fs::recursive_directory_iterator(home)) {
    if (!e.is_regular_file()) continue;
    const std::string bytes = ReadAll(e.path());
    for (const std::string& secret : {code, std::string(kPassword),
                                      plat::ToUtf8(app::TPasswordTables().ConvertPassword(plat::FromUtf8(kPassword))),
                                      std::string("Locked-app-secret"), std::string("at-locked"),
                                      std::string(kCipherKey)})
      EXPECT_EQ(bytes.find(secret), std::string::npos) << e.path() << " holds " << secret;
    EXPECT_EQ(bytes.find("PairingPassword"), std::string::npos) << e.path();
    EXPECT_EQ(bytes.find("AppSecret"), std::string::npos) << e.path();
  }
  // Unlocked again, the keyring still holds the code it had.
  EXPECT_EQ(storedCode(), code);
}

TEST(DISABLED_KeyringChild, KeepsSecretsOutOfTheFilesWhileLocked) {
  const char* homeText = std::getenv("DVX_KEYRING_HOME");
  ASSERT_NE(homeText, nullptr);
  const fs::path home = homeText;
  plat::TScriptedDialogService& dialogs = ScriptDialogs();
  TProgramRun run(Portable(home), 1);
  EXPECT_TRUE(run.Main().LanShare().PairingCode().empty());
  EXPECT_NE(run.Main().Label1->text().indexOf("is locked"), -1) << run.Main().Label1->text().toStdString();
  EXPECT_TRUE(dialogs.Shown.empty());  // said in the status bar, not asked
  // The locked keyring is found out by reading: another client reads nothing.
  EXPECT_EQ(Shell(SecretToolLookup(home, "Passwords/PairingPassword")), "");

  run.Options().show();
  EXPECT_FALSE(run.Options().SecretsNote->isHidden());
  EXPECT_TRUE(run.Options().SecretsNote->text().contains("is locked"));
  run.Options().EditCipherKey->setText(kCipherKey);
  EXPECT_THROW(run.Options().SaveBtnClick(), plat::Exception);

  // A cloud service's secret: its default is used, not written; its tokens last the run.
  plat::TOAuthSettings s = app::ServiceSettings(home / "Settings.ini", u"PhotoAlbums", u"key", u"Locked-app-secret",
                                                u"8889", home / "tokens.ini");
  EXPECT_EQ(s.Secret, "Locked-app-secret");
  plat::SaveTokens(s, {"at-locked", "rt-locked", 1700000000});

  // A mail account's password is refused, not scrambled into the account file.
  run.Main().EMSetupBtnClick();
  app::TEMailSet1& m = *run.Main().EMailSet1;
  m.AddBtnClick();
  TypeAccount(m);
  try {
    m.SaveBtnClick();
    ADD_FAILURE() << "a password was saved while the keyring is locked";
  } catch (const plat::Exception& e) {
    EXPECT_NE(e.Message().find(u"is locked"), plat::UString::npos) << plat::ToUtf8(e.Message());
  }
}

TEST(DISABLED_KeyringChild, MovesTheCloudTokens) {
  const char* homeText = std::getenv("DVX_KEYRING_HOME");
  ASSERT_NE(homeText, nullptr);
  const fs::path home = homeText;
  plat::TOAuthSettings s = app::ServiceSettings(home / "Settings.ini", u"PhotoAlbums", u"key", u"secret", u"8889",
                                                home / "tokens.ini");
  s.TokenSection = "tokens";
  ASSERT_TRUE(s.TokenStore);
  const auto lookup = [&] {
    return Shell("secret-tool lookup application dravix profile '" + home.string() + "' name Tokens/tokens.ini/tokens");
  };
  EXPECT_EQ(plat::LoadTokens(s).AccessToken, "at-old");
  EXPECT_EQ(ReadAll(home / "tokens.ini").find("at-old"), std::string::npos);
  EXPECT_EQ(lookup(), "at-old\nrt-old\n0");
  plat::SaveTokens(s, {"at-new", "rt-new", 1700000000});
  EXPECT_EQ(ReadAll(home / "tokens.ini").find("at-new"), std::string::npos);
  EXPECT_EQ(lookup(), "at-new\nrt-new\n1700000000");
  const plat::TOAuthTokens back = plat::LoadTokens(s);
  EXPECT_EQ(back.RefreshToken, "rt-new");
  EXPECT_EQ(back.ExpiresAt, 1700000000);
  plat::ClearTokens(s);
  EXPECT_TRUE(plat::LoadTokens(s).Empty());
}

TEST(DISABLED_KeyringChild, KeepsThePairingCode) {
  const char* homeText = std::getenv("DVX_KEYRING_HOME");
  ASSERT_NE(homeText, nullptr);
  const fs::path home = homeText;
  ScriptDialogs();
  TProgramRun run(Portable(home), 1);
  const plat::UString code = run.Main().LanShare().PairingCode();
  ASSERT_EQ(code.size(), app::kPairingCodeLength);
  EXPECT_EQ(Shell("secret-tool lookup application dravix profile '" + home.string() + "' name Passwords/PairingPassword"),
            plat::ToUtf8(code));
}

TEST(DISABLED_KeyringChild, MovesSecretsOutOfTheFiles) {
  const char* homeText = std::getenv("DVX_KEYRING_HOME");
  ASSERT_NE(homeText, nullptr);
  const fs::path home = homeText;
  auto lookup = [&](const std::string& name) {
    return Shell("secret-tool lookup application dravix profile '" + home.string() + "' name '" + name + "'");
  };
  {
    ScriptDialogs();
    TProgramRun run(Portable(home));
    // The old scrambled password still reads.
    EXPECT_EQ(run.Main().POP_PASSWORD, plat::FromUtf8(kPassword));
    app::TAppSettings settings(run.Main().ConfigFile(u"Settings.ini"));
    ASSERT_TRUE(settings.UsesKeyring());
    EXPECT_EQ(app::ReadMailSettings(settings).BodyCipherKey, kCipherKey);
    settings.Save();
    run.Options().show();
    EXPECT_TRUE(run.Options().SecretsNote->isHidden());
    // The next save of the account moves its passwords.
    run.Main().EMSetupBtnClick();
    app::TEMailSet1& s = *run.Main().EMailSet1;
    s.NextBtnClick();
    EXPECT_EQ(s.POPPassword->text().toStdString(), kPassword);
    s.EditBtnClick();
    s.SaveBtnClick();
  }
  const std::string ini = ReadAll(home / "Settings.ini");
  EXPECT_EQ(ini.find("BodyCipherKey"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("ScrambleTable"), std::string::npos) << ini;
  const std::string accounts = ReadAll(home / "EMailCfg.cds");
  const std::string scrambled = plat::ToUtf8(app::TPasswordTables().ConvertPassword(plat::FromUtf8(kPassword)));
  EXPECT_EQ(accounts.find(scrambled), std::string::npos) << accounts;
  EXPECT_EQ(accounts.find(kPassword), std::string::npos) << accounts;
  // The keyring holds them, as another client of it reads them.
  EXPECT_EQ(lookup("Mail/BodyCipherKey"), kCipherKey);
  EXPECT_EQ(lookup("EMail/POP/ann@mail.test@pop.mail.test"), kPassword);
  EXPECT_EQ(lookup("EMail/SMTP/ann@mail.test@smtp.mail.test"), kPassword);

  // After a restart everything comes back from the keyring.
  ScriptDialogs();
  TProgramRun again(Portable(home));
  EXPECT_EQ(again.Main().POP_PASSWORD, plat::FromUtf8(kPassword));
  EXPECT_EQ(again.Main().SMTP_PASSWORD, plat::FromUtf8(kPassword));
}

}  // namespace
