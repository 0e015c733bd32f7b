#pragma once
// Protection settings a workbook exposes: the open password with its event,
// sheet protection options and protected ranges.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/CellRange.h"
#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

// What protection asks of its workbook.
class IProtectionWorkbook {
 public:
  virtual ~IProtectionWorkbook() = default;
  virtual bool GetReadOnlyRecommended() = 0;
  virtual bool HasWorkbookProtection() = 0;
  virtual bool HasSharedWorkbookProtection() = 0;
};

class TOnPasswordEventArgs : public EventArgs {
 public:
  explicit TOnPasswordEventArgs(IProtectionWorkbook* workbook) : Workbook(workbook) {}
  IProtectionWorkbook* Workbook;
  plat::UString Password;  // filled in by the handler
};

class TProtection : public TDudoZovObject {
 public:
  explicit TProtection(IProtectionWorkbook* workbook) : workbook_(workbook) {}
  plat::UString OpenPassword;
  std::function<void(TOnPasswordEventArgs&)> OnPassword;
  // The xls encryption written with an open password: 0 XOR obfuscation,
  // 1 RC4, 2 RC4 with CryptoAPI keys.
  int32_t EncryptionType = 1;
  // The AES key size of a written xlsx: 0 128 bits, 1 192, 2 256.
  int32_t KeySizeCode = 0;

  const plat::UString& GetOpenPassword() const { return OpenPassword; }
  bool HasPasswordHandler() const { return static_cast<bool>(OnPassword); }
  void DoPassword(TOnPasswordEventArgs& args) const {
    if (OnPassword) OnPassword(args);
  }
  bool GetReadOnlyRecommended() const { return workbook_ && workbook_->GetReadOnlyRecommended(); }
  bool HasWorkbookPassword() const { return workbook_ && workbook_->HasWorkbookProtection(); }
  bool HasSharedWorkbookPassword() const { return workbook_ && workbook_->HasSharedWorkbookProtection(); }
  IProtectionWorkbook* GetWorkbook() const { return workbook_; }

 private:
  IProtectionWorkbook* workbook_;
};

struct TSheetProtectionOptions {
  bool Flags[16] = {};
  void Clear() { *this = TSheetProtectionOptions(); }
  bool IsEmpty() const {
    for (bool f : Flags)
      if (f) return false;
    return true;
  }
};

struct TProtectedRange {
  plat::UString Password;  // plain text; empty once a hash is set
  std::vector<TXlsCellRange> Ranges;
  plat::UString Name;
  plat::UString PasswordHash;
  plat::UString FurtherText;
  plat::UString SecurityDescriptor;
  plat::TBytes SecurityDescriptorBytes;

  void Clear() { *this = TProtectedRange(); }
  static void Copy(const TProtectedRange& source, TProtectedRange& destination) { destination = source; }
  // Core error 169 for a missing element.
  void SetRanges(const std::vector<const TXlsCellRange*>& ranges);
  void SetRanges(const std::vector<TXlsCellRange>& ranges) { Ranges = ranges; }
  void SetPasswordHash(plat::UString hash) {
    PasswordHash = std::move(hash);
    Password.clear();
  }
  friend bool operator==(const TProtectedRange&, const TProtectedRange&) = default;
};

}  // namespace dzv
