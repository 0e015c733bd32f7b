#include "app/PairingCode.h"

#include <openssl/rand.h>

#include <fstream>
#include <sstream>

#include "app/AppSettings.h"
#include "platform/rtl/CaseMapping.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"

namespace app {

namespace {

constexpr char kAlphabet[] = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";  // 31 characters

const plat::UString& DamagedMessage() {
  static const plat::UString text =
      u"LAN pairing is off: the setting PairingPassword in the [Passwords] section of Settings.ini is empty or "
      u"damaged. Set a pairing code in Options.";
  return text;
}

// A line of the [Passwords] section that names the setting but was not read
// as it (no "=", say): the setting is there, only damaged.
bool HasUnreadSettingLine(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  const plat::UString text = plat::FromUtf8(ss.str());
  bool inSection = false;
  for (const plat::UString& raw : plat::SplitString(text, u'\n')) {
    const plat::UString line = plat::Trim(raw);
    if (line.empty() || line[0] == u';' || line[0] == u'#') continue;
    if (line.front() == u'[' && line.back() == u']') {
      inSection = plat::SameTextAscii(plat::Trim(plat::UStringView(line).substr(1, line.size() - 2)), kPasswordsSection);
      continue;
    }
    const std::u16string_view key = kPairingPasswordKey;
    if (inSection && line.size() >= key.size() && plat::SameTextAscii(plat::UStringView(line).substr(0, key.size()), key))
      return true;
  }
  return false;
}

}  // namespace

plat::UString NewPairingCode() {
  unsigned char bytes[kPairingCodeLength * 2];
  plat::UString code;
  // Bytes above the largest multiple of the alphabet's size are dropped, so
  // every character is equally likely.
  constexpr unsigned kSize = sizeof kAlphabet - 1;
  constexpr unsigned kLimit = 256 / kSize * kSize;
  while (code.size() < kPairingCodeLength) {
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw plat::Exception(std::string_view("no random bytes available"));
    for (unsigned char b : bytes)
      if (b < kLimit && code.size() < kPairingCodeLength) code += static_cast<char16_t>(kAlphabet[b % kSize]);
  }
  return code;
}

plat::UString PairingCodeFault(plat::UStringView code) {
  if (plat::Trim(code).size() != code.size()) return u"The pairing code may not begin or end with a blank.";
  if (code.size() < kMinPairingCodeLength)
    return u"The pairing code needs at least " + plat::IntToStr(static_cast<int>(kMinPairingCodeLength)) + u" characters.";
  for (char16_t c : code)
    if (c < 0x20 || c == 0x7F || c == 0xFFFD) return u"The pairing code may hold only printable characters.";
  return {};
}

bool KeepDamagedPairingCode(plat::TMemIniFile& ini) {
  if (ini.ValueExists(kPasswordsSection, kPairingPasswordKey) || !HasUnreadSettingLine(ini.FileName())) return false;
  ini.WriteString(kPasswordsSection, kPairingPasswordKey, u"");
  return true;
}

namespace {

// A code that cannot be what the user meant turns pairing off.
bool IsDamagedCode(plat::UStringView code) {
  if (code.empty()) return true;
  for (char16_t c : code)
    if (c < 0x20 || c == 0x7F || c == 0xFFFD) return true;
  return false;
}

// The code earlier versions had built in, and every code shorter than a
// made one: guessed in minutes by anyone who can see one pairing.
bool IsWeakCode(plat::UStringView code) { return code == u"8063" || code.size() < kPairingCodeLength; }

const plat::UString& ReplacedMessage() {
  static const plat::UString text =
      u"The LAN pairing code was the old built-in code or shorter than " +
      plat::IntToStr(static_cast<int>(kPairingCodeLength)) +
      u" characters, which anyone could guess: it was replaced by a new random code. Other computers pair with "
      u"this one again once they have the new code (Options, Styles tab).";
  return text;
}

}  // namespace

TPairingCode ReadPairingCode(const std::filesystem::path& settingsFile) {
  // The settings object keeps a damaged line as an empty value.
  TAppSettings settings(settingsFile);
  const bool inFile = settings.InFile(kPasswordsSection, kPairingPasswordKey);
  // The code is in a keyring that does not answer: no new code, no copy in
  // the file, the file not even rewritten.
  if (settings.KeyringMissing() && !inFile) {
    TPairingCode off;
    off.Problem = KeyringMissingMessage() + u" LAN pairing is off until then.";
    off.KeyringMissing = true;
    return off;
  }
  // A damaged code in the file stays there, and pairing stays off: it is
  // never moved to the keyring nor replaced by a new code.
  if (inFile && IsDamagedCode(settings.Value(kPasswordsSection, kPairingPasswordKey, u""))) {
    settings.Save();
    return {{}, DamagedMessage(), {}, false, false};
  }
  // A keyring that is locked keeps the code it holds: none is made, none
  // goes into the file, and pairing is off until it is unlocked.
  const auto locked = [] {
    TPairingCode off;
    off.Problem = KeyringLockedMessage() + u" LAN pairing is off until then.";
    off.KeyringLocked = true;
    return off;
  };
  // From the keyring, or moved there from the file; without a keyring, the file's.
  plat::UString code = settings.Secret(kPasswordsSection, kPairingPasswordKey, u"");
  if (code.empty() && settings.KeyringLocked()) return locked();
  plat::UString notice;
  try {
    if (code.empty() && !inFile) {
      code = NewPairingCode();
      settings.SetSecret(kPasswordsSection, kPairingPasswordKey, code);
    } else if (!IsDamagedCode(code) && IsWeakCode(code)) {
      code = NewPairingCode();
      settings.SetSecret(kPasswordsSection, kPairingPasswordKey, code);
      notice = ReplacedMessage();
    }
  } catch (const plat::Exception&) {
    if (settings.KeyringLocked()) return locked();
    throw;
  }
  settings.Save();
  if (IsDamagedCode(code)) return {{}, DamagedMessage(), {}, false, false};
  return {code, {}, notice, false, false};
}

void UseFileStoreForSecrets(const std::filesystem::path& settingsFile) {
  TAppSettings settings(settingsFile);
  settings.UseFileStore();
  settings.Save();
}

void StorePairingCode(const std::filesystem::path& settingsFile, plat::UStringView code) {
  TAppSettings settings(settingsFile);
  settings.SetSecret(kPasswordsSection, kPairingPasswordKey, code);
  settings.Save();
}

}  // namespace app
