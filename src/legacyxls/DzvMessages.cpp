/*
 * Implements the helpers that several parts share. Column letters are built by recursion. A file
 * is looked for as an absolute name, then on the base path, then in the program's folder. A
 * process-wide optional holds the default format settings and falls back to the invariant ones
 * when empty. The date-time text adds the 1904 offset and guards the serial range. A variant
 * becomes text through a visitor.
 */
#include "legacyxls/DzvMessages.h"

#include <cmath>
#include <filesystem>
#include <optional>

#include "legacyxls/XlsMessages.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FloatText.h"

namespace legacyxls {
namespace {

namespace fs = std::filesystem;

// 1462 days lie between the 1900 and the 1904 date systems.
constexpr double kDays1904 = 1462;
constexpr double kFirstDay = -693593;
constexpr double kLastDay = 2958465;

// This function-local static is built on first use. It stays empty until
// SetDefaultLocaleFormatSettings stores a copy.
std::optional<plat::TFormatSettings>& InjectedDefaultSettings() {
  static std::optional<plat::TFormatSettings> settings;
  return settings;
}

bool IsAbsoluteName(plat::UStringView name) {
  if (name.empty()) return false;
  // A leading slash or backslash makes a name absolute. So does an ASCII letter followed by a
  // colon: "C:x" counts as absolute, but "1:x" does not.
  if (name[0] == u'/' || name[0] == u'\\') return true;
  const bool driveLetter = name.size() >= 2 && name[1] == u':' &&
                           ((name[0] >= u'A' && name[0] <= u'Z') || (name[0] >= u'a' && name[0] <= u'z'));
  return driveLetter;
}

bool FileExists(plat::UStringView name) {
  std::error_code ec;
  // The error_code overload gives false instead of throwing when a path is missing or cannot be
  // examined. A directory also gives false.
  return fs::is_regular_file(fs::path(plat::ToUtf8(name)), ec);
}

plat::UString WithTrailingDelimiter(plat::UString path) {
  // The result never ends without a delimiter: "" becomes "/", "dir" becomes "dir/", and "dir\\"
  // is left unchanged.
  if (path.empty() || (path.back() != u'/' && path.back() != u'\\')) path += u'/';
  return path;
}

plat::UString ProgramFolder() {
  std::error_code ec;
  // Reads the /proc/self/exe link. On failure the folder is empty, and WithTrailingDelimiter turns
  // it into "/", so "a.xls" is then looked for as "/a.xls".
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return plat::FromUtf8(exe.parent_path().string());
}

}  // namespace

plat::UString EncodeColumnLetters(int32_t C) {
  // This is base 26 without a zero digit. For example, 28 gives EncodeColumnLetters(1) = "A" plus
  // 65 + 27 % 26 = 'B', which is "AB". Likewise 703 gives "AA" + 'A', which is "AAA".
  if (C <= 26) return plat::UString(1, static_cast<char16_t>(64 + C));
  return EncodeColumnLetters((C - 1) / 26) + static_cast<char16_t>(65 + (C - 1) % 26);
}

plat::UString FindFileOnBasePath(plat::UStringView BasePath, plat::UStringView FileName) {
  // An absolute name is never combined with BasePath or the program folder.
  if (IsAbsoluteName(FileName)) {
    if (FileExists(FileName)) return plat::UString(FileName);
    RaiseXls(msg::ErrCantFindFile, {FileName});
  }
  // A base path made only of blanks is treated as absent, so the program folder is used instead.
  if (!plat::Trim(BasePath).empty()) {
    const plat::UString p = WithTrailingDelimiter(plat::UString(BasePath)) + plat::UString(FileName);
    if (FileExists(p)) return p;
    RaiseXls(msg::ErrCantFindFile, {p});
  }
  const plat::UString p = WithTrailingDelimiter(ProgramFolder()) + plat::UString(FileName);
  if (FileExists(p)) return p;
  // Only FileName is named in the message, not the combined program-folder path.
  RaiseXls(msg::ErrCantFindFile, {FileName});
}

const plat::TFormatSettings& DefaultLocaleFormatSettings() {
  const auto& injected = InjectedDefaultSettings();
  return injected ? *injected : plat::TFormatSettings::Invariant();
}

void SetDefaultLocaleFormatSettings(const plat::TFormatSettings& Settings) { InjectedDefaultSettings() = Settings; }

const plat::TFormatSettings& InvariantFormatSettings() { return plat::TFormatSettings::Invariant(); }

void EnsureAmPmStrings(plat::TFormatSettings& Settings) {
  if (Settings.TimeAMString.empty()) Settings.TimeAMString = u"AM";
  if (Settings.TimePMString.empty()) Settings.TimePMString = u"PM";
}

bool TryParseInvariantFloat(plat::UStringView S, double& Value) {
  // Value is zeroed first so that a failed parse leaves 0. The result goes through v, so Value
  // changes only on success.
  Value = 0;
  double v = 0;
  if (!plat::TryStrToFloat(S, plat::TFormatSettings::Invariant(), v)) return false;
  Value = v;
  return true;
}

plat::UString WideUpperCaseStr(plat::UStringView S) { return plat::UpperCase(S); }

plat::UString FormatExcelDateTime(plat::UStringView Format, bool Dates1904, const plat::TFormatSettings& Settings,
                                  double Value) {
  try {
    // The shift comes before the range check. The check therefore applies to the 1900-based
    // serial: serial 0 in the 1904 system becomes 1462.
    if (Dates1904) Value += kDays1904;
    // 0001-01-01 to 9999-12-31: the days a date-time can name.
    if (!std::isfinite(Value) || Value < kFirstDay || Value >= kLastDay + 1) return u"##";
    return plat::FormatDateTime(Format, Value, Settings);
  } catch (...) {
    return u"##";
  }
}

plat::UString FormatExcelDateTime(plat::UStringView Format, bool Dates1904, double Value) {
  return FormatExcelDateTime(Format, Dates1904, DefaultLocaleFormatSettings(), Value);
}

TXlsCellRange OffsetCellRange(const TXlsCellRange& Src, int32_t dRow, int32_t dCol) {
  TXlsCellRange r = Src;
  r.Top += dRow;
  r.Bottom += dRow;
  r.Left += dCol;
  r.Right += dCol;
  return r;
}

void InitXlsNamedRange(TXlsNamedRange& R) { R = TXlsNamedRange{}; }

plat::UString VariantToText(const TXlsVariant& V) {
  struct Visitor {
    plat::UString operator()(std::monostate) const { return {}; }
    plat::UString operator()(const TXlsNull&) const { return {}; }
    plat::UString operator()(bool b) const { return b ? u"True" : u"False"; }
    plat::UString operator()(int64_t i) const { return plat::IntToStr(i); }
    plat::UString operator()(double d) const {
      // A number gives its general text with 15 significant digits, using the default settings.
      return plat::FormatFloatGeneral(d, 15, DefaultLocaleFormatSettings());
    }
    plat::UString operator()(const plat::UString& s) const { return s; }
    plat::UString operator()(const TXlsDate& d) const {
      // A date is formatted with the "c" format of the default settings.
      return plat::FormatDateTime(u"c", d.Serial, DefaultLocaleFormatSettings());
    }
    plat::UString operator()(const TXlsError&) const {
      throw plat::EConvertError(u"Could not convert variant of type (Error) into type (String)");
    }
  };
  return std::visit(Visitor{}, V);
}

}  // namespace legacyxls
