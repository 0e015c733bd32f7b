/*
 * Keeps two 128-entry lookup tables indexed by character code: forward maps each of the 92 plain
 * characters to its substitute, and backward maps it back. An entry of zero means the character is
 * not among the 92, so Map leaves it as it is. The mail password functions prefer the keyring. The
 * tables are used only when the keyring holds nothing or there is no keyring at all.
 */
#include "app/PasswordTables.h"

#include "app/AppSettings.h"
#include "platform/crypto/SecretStore.h"
#include "platform/rtl/Exception.h"

namespace app {

namespace {

constexpr char16_t kPlain[] = u"!#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`abcdefghijklmnopqrstuvwxyz{|}~";
constexpr char16_t kSubstitute[] =
    u".lKqX}C9!F64aA#R@2<|bkzw$,pxZ[E1Y/Md:h;cV]j8Ho~uOS>B70=)IDNQysW^_vP`T-LfGi3r(J*%&gm5et?{n'U+";
// The sizes count the terminating null, so each table must hold exactly 92 characters plus that
// null.
static_assert(sizeof(kPlain) / sizeof(char16_t) == TPasswordTables::kSize + 1);
static_assert(sizeof(kSubstitute) / sizeof(char16_t) == TPasswordTables::kSize + 1);

plat::UString Map(plat::UStringView text, const std::array<char16_t, 128>& table) {
  plat::UString out(text);
  for (char16_t& c : out)
    if (c < table.size() && table[c] != 0) c = table[c];
  return out;
}

}  // namespace

const char16_t* TPasswordTables::PlainTable() { return kPlain; }
const char16_t* TPasswordTables::DefaultSubstituteTable() { return kSubstitute; }

// The built-in order always passes the checks, so the result is not tested here.
TPasswordTables::TPasswordTables() { FillPasswordTables(kSubstitute); }

bool TPasswordTables::FillPasswordTables(plat::UStringView substitute) {
  if (substitute.size() != kSize) return false;
  std::array<char16_t, 128> forward{}, backward{};
  for (size_t i = 0; i < kSize; ++i) {
    char16_t from = kPlain[i], to = substitute[i];
    // A substitute is rejected if it lies above 127, is not one of the plain characters, or was
    // already taken. The last check works because backward entries start at zero and no plain
    // character is zero.
    if (to >= backward.size() || plat::UStringView(kPlain).find(to) == plat::UStringView::npos || backward[to] != 0) return false;
    forward[from] = to;
    backward[to] = from;
  }
  // The members are assigned only after all 92 pairs have passed, so a rejected order leaves the
  // earlier tables in force.
  forward_ = forward;
  backward_ = backward;
  return true;
}

plat::UString TPasswordTables::ConvertPassword(plat::UStringView plain) const { return Map(plain, forward_); }

plat::UString TPasswordTables::UnConvertPassword(plat::UStringView scrambled) const { return Map(scrambled, backward_); }

plat::UString MailPasswordName(plat::UStringView kind, plat::UStringView account, plat::UStringView server) {
  return u"EMail/" + plat::UString(kind) + u"/" + plat::UString(account) + u"@" + plat::UString(server);
}

plat::UString ReadMailPassword(plat::ISecretStore* keyring, const TPasswordTables& tables, plat::UStringView name,
                               plat::UStringView field) {
  if (keyring) {
    // A keyring entry wins even when the file field also holds a scrambled password.
    if (std::optional<plat::UString> stored = keyring->Lookup(name)) return *stored;
  }
  return tables.UnConvertPassword(field);
}

plat::UString StoreMailPassword(plat::ISecretStore* keyring, const TPasswordTables& tables, plat::UStringView name,
                                plat::UStringView password) {
  if (keyring) {
    // An empty password removes the keyring entry, and the file field stays empty.
    if (password.empty()) {
      keyring->Remove(name);
      return {};
    }
    if (keyring->Store(name, password)) return {};
    // A locked keyring: the password is not kept in the file instead.
    throw plat::Exception(KeyringLockedMessage());
  }
  // Only without a keyring does the password reach the file, and then only in scrambled form.
  return tables.ConvertPassword(password);
}

}  // namespace app
