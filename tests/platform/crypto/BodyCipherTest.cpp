#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/crypto/BodyCipher.h"

namespace plat {
namespace {

// A key as a user sets one: 32 characters, used as their bytes.
constexpr std::string_view kKey = "Test-key-0123456789-abcdefghijkl";
static_assert(kKey.size() == 32);

std::string KeyHex(std::string_view key) {
  std::string out;
  char buf[3];
  for (unsigned char c : key) {
    std::snprintf(buf, sizeof buf, "%02x", c);
    out += buf;
  }
  return out;
}

// The plain text as `openssl enc` decrypts the cipher text.
std::string OpenSslDecrypt(const UString& hex) {
  const std::string h = ToUtf8(hex);
  std::string bin;
  for (size_t i = 32; i + 1 < h.size(); i += 2) bin += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  const auto file = std::filesystem::temp_directory_path() / ("dvx-cipher-" + std::to_string(::getpid()));
  std::ofstream(file, std::ios::binary) << bin;
  const std::string command = "openssl enc -d -aes-256-cbc -K " + KeyHex(kKey) + " -iv " +
                              h.substr(0, 32) + " -in '" + file.string() + "'";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  std::filesystem::remove(file);
  return out;
}

TEST(BodyCipher, LengthsAndOpenSslAgrees) {
  const TAESCipher cipher(kKey);
  struct Case {
    UString text;
    size_t hexDigits;
  } cases[] = {
      {u"", 64}, {u"abc", 64}, {u"abcdefghijklmnop", 96}, {u"Grüße, 世界 — 15", 96},
  };
  for (const Case& c : cases) {
    const UString hex = cipher.Encrypt(c.text);
    EXPECT_EQ(hex.size(), c.hexDigits) << ToUtf8(c.text);
    EXPECT_EQ(hex.find_first_not_of(u"0123456789ABCDEF"), UString::npos);
    EXPECT_EQ(OpenSslDecrypt(hex), ToUtf8(c.text));
    EXPECT_EQ(cipher.Decrypt(hex), c.text);
  }
}

TEST(BodyCipher, TwoRunsDiffer) {
  const TAESCipher cipher(kKey);
  const UString a = cipher.Encrypt(u"same text"), b = cipher.Encrypt(u"same text");
  EXPECT_NE(a, b);
  EXPECT_EQ(cipher.Decrypt(a), u"same text");
  EXPECT_EQ(cipher.Decrypt(b), u"same text");
}

TEST(BodyCipher, BadCipherTextIsRefused) {
  const TAESCipher cipher(kKey);
  UString good = cipher.Encrypt(u"hello");
  // "hello" is one block: the IV's last byte is XORed into the last padding
  // byte, so flipping its low bit turns padding 0x0B into 0x0A over bytes
  // that still read 0x0B, which no key can take for valid padding.
  ASSERT_EQ(good.size(), 64u);
  UString wrongPadding = good;
  const char16_t digit = wrongPadding[31];
  const int value = digit <= u'9' ? digit - u'0' : digit - u'A' + 10;
  wrongPadding[31] = u"0123456789ABCDEF"[value ^ 1];
  for (const UString& bad : {UString(u"xyz"), UString(u"ABC"), UString(u"00"), good.substr(0, 62),
                             UString(64, u'G'), wrongPadding}) {
    EXPECT_THROW(cipher.Decrypt(bad), EBodyCipherError) << ToUtf8(bad);
  }
  EXPECT_EQ(TAESCipher("0123456789abcdef0123456789abcdef").Encrypt(u"x").size(), 64u);
  EXPECT_THROW(TAESCipher("short"), EBodyCipherError);
  // Another key does not open the text (or opens it as something else).
  try {
    EXPECT_NE(TAESCipher("0123456789abcdef0123456789abcdef").Decrypt(good), u"hello");
  } catch (const EBodyCipherError&) {
  }
}

// Two copies that share a key read each other's messages; another key does
// not. (The format has no integrity check: a wrong key is found only when
// the padding comes out wrong, or the text is garbage.)
TEST(BodyCipher, CopiesSharingAKeyReadEachOther) {
  const TAESCipher mine(kKey);
  const std::string copied(kKey);  // the key as the other copy has it
  const TAESCipher theirs(copied);
  EXPECT_EQ(theirs.Decrypt(mine.Encrypt(u"meet at noon")), u"meet at noon");
  EXPECT_EQ(mine.Decrypt(theirs.Encrypt(u"Grüße")), u"Grüße");
  EXPECT_FALSE(IsRetiredBodyCipherKey(kKey));
  EXPECT_FALSE(IsRetiredBodyCipherKey(""));
}

}  // namespace
}  // namespace plat
