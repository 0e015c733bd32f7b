#pragma once
// The scrambling of mail passwords kept in the account file: a one-for-one
// substitution of 92 visible ASCII characters (every one from '!' to '~'
// except '"' and '\'). It hides nothing from anyone who can read the file, so
// a password goes to the desktop keyring when one answers, and the account
// file's field is then left empty; the scrambled form is written only when
// there is no keyring, and read to move older passwords on. The substitute
// order comes from Settings.ini when it holds one (a secret), else the
// built-in order. Characters outside the 92 pass through unchanged both ways.

#include <array>

#include "platform/rtl/UString.h"

namespace plat {
class ISecretStore;
}

namespace app {

class TPasswordTables {
 public:
  static constexpr size_t kSize = 92;
  // The plain table, in ASCII order.
  static const char16_t* PlainTable();
  // The built-in substitute order.
  static const char16_t* DefaultSubstituteTable();

  TPasswordTables();
  // Takes a substitute order; false (tables unchanged) unless it holds each
  // of the 92 characters once.
  bool FillPasswordTables(plat::UStringView substitute);

  plat::UString ConvertPassword(plat::UStringView plain) const;
  plat::UString UnConvertPassword(plat::UStringView scrambled) const;

 private:
  std::array<char16_t, 128> forward_{};
  std::array<char16_t, 128> backward_{};
};

// The keyring name of a mail password: kind ("POP" or "SMTP"), account and server.
plat::UString MailPasswordName(plat::UStringView kind, plat::UStringView account, plat::UStringView server);
// A stored mail password as typed: the keyring's when it holds one, else the
// account file's field unscrambled.
plat::UString ReadMailPassword(plat::ISecretStore* keyring, const TPasswordTables& tables, plat::UStringView name,
                               plat::UStringView field);
// What the account file's field keeps for password: nothing when the keyring
// took it, else (no keyring) its scrambled form. Throws plat::Exception when
// the keyring refused it (locked): the file gets no copy.
plat::UString StoreMailPassword(plat::ISecretStore* keyring, const TPasswordTables& tables, plat::UStringView name,
                                plat::UStringView password);

}  // namespace app
