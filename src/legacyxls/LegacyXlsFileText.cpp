// The file object's text entry: a text typed into a cell becomes a number
// (percent, scientific and currency texts with a matching number format),
// a Boolean, a date with the date pattern, or stays text. The recognisers
// read a format settings record; SetCellString gives them the default
// locale's.

#include <cmath>
#include <vector>

#include "legacyxls/DzvMessages.h"
#include "legacyxls/LegacyXlsFile.h"
#include "legacyxls/XlsFormatRecords.h"
#include "legacyxls/XlsWorkbook.h"
#include "platform/rtl/CaseMapping.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FloatText.h"

namespace legacyxls {

namespace legacyxlsfiletext {

// The built-in number formats a recognised number takes.
constexpr int32_t kPercentFormat = 9;
constexpr int32_t kPercentDecimalsFormat = 10;
constexpr int32_t kScientificFormat = 11;

plat::UString UpperAsciiLetters(plat::UStringView s) {
  plat::UString r(s);
  for (char16_t& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return r;
}

bool IsWholeNumberText(plat::UStringView s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// A date on day 0 is taken only when the text is not two or three whole
// numbers separated by "." (1.2 and 1.2.3 are refused, 1.x and 0 taken).
bool PassesDayZeroCheck(plat::UStringView text, double value) {
  if (std::trunc(value) != 0) return true;
  std::vector<plat::UStringView> parts;
  for (size_t start = 0;;) {
    const size_t dot = text.find(u'.', start);
    parts.push_back(text.substr(start, dot == plat::UStringView::npos ? plat::UStringView::npos : dot - start));
    if (dot == plat::UStringView::npos) break;
    start = dot + 1;
  }
  if (parts.size() < 2 || !IsWholeNumberText(parts[0]) || !IsWholeNumberText(parts[1])) return true;
  return parts.size() > 2 && !IsWholeNumberText(parts[2]);
}

// The positive and negative currency patterns of the settings around the
// number picture N.
plat::UString CurrencyFormat(const plat::TFormatSettings& s, const plat::UString& N) {
  const plat::UString& C = s.CurrencyString;
  plat::UString f;
  switch (s.CurrencyFormat) {
    case 1: f = N + C; break;
    case 2: f = C + u"\\ " + N; break;
    case 3: f = N + u"\\ " + C; break;
    default: f = C + N; break;
  }
  switch (s.NegCurrFormat) {
    case 1: return f + u";[Red]-" + C + N;
    case 2: return f + u";[Red]" + C + u"-" + N;
    case 3: return f + u";[Red]" + C + N + u"-";
    case 4: return f + u"_);[Red]\\(" + N + C + u"\\)";
    case 5: return f + u";[Red]-" + N + C;
    case 6: return f + u";[Red]" + N + u"-" + C;
    case 7: return f + u";[Red]" + N + C + u"-";
    case 8: return f + u";[Red]-" + N + u"\\ " + C;
    case 9: return f + u";[Red]-" + C + u"\\ " + N;
    case 10: return f + u";[Red]" + N + u"\\ " + C + u"-";
    case 11: return f + u";[Red]" + C + u"\\ " + N + u"-";
    case 12: return f + u";[Red]" + C + u"\\ -" + N;
    case 13: return f + u";[Red]" + N + u"-\\ " + C;
    case 14: return f + u"_);[Red]\\(" + C + u"\\ " + N + u"\\)";
    case 15: return f + u"_);[Red]\\(" + N + u"\\ " + C + u"\\)";
    default: return f + u"_);[Red]\\(" + C + N + u"\\)";
  }
}

// The typed text entered into one cell of a worksheet (rows and columns
// 0-based). Fm, when given, is the format every value gets.
class TextEntry {
 public:
  TextEntry(TLegacyXlsFile& file, TWorkSheet& sheet, int32_t row, int32_t col, const TDzvFormat* fm)
      : file_(file), sheet_(sheet), row_(row), col_(col), fm_(fm) {}

  void Enter(const plat::UString& Text, const plat::UString& DateFormat, const plat::UString& TimeFormat) {
    const plat::TFormatSettings& settings = DefaultLocaleFormatSettings();
    // Without blanks and control characters at either end.
    const plat::UString T = plat::Trim(Text);
    if (EnterNumber(T, settings)) return;
    const plat::UString upper = UpperAsciiLetters(T);
    if (upper == msg::FalseText || upper == msg::TrueText) return Store(upper == msg::TrueText, fm_);
    double date = 0;
    plat::UString dateFormat;
    bool hasTime = false, hasDate = false;
    if (TLegacyXlsFile::RecognizeDateText(T, date, dateFormat, &settings, TimeFormat, DateFormat, hasTime,
                                          hasDate)) {
      TDzvFormat F = StartFormat();
      F.Format = dateFormat;
      // As a date, so a workbook in the 1904 date system stores the same
      // day.
      return Store(TXlsDate{date}, &F);
    }
    Store(Text, fm_);
  }

 private:
  // A number, stored with the format its decorations call for. Any failure
  // on the way leaves the text to the other readings.
  bool EnterNumber(const plat::UString& T, const plat::TFormatSettings& settings) {
    plat::UString S = T;
    bool hasExp = false, isPercent = false, isCurrency = false;
    TLegacyXlsFile::DetectNumberDecorations(S, hasExp, isPercent, isCurrency, settings);
    const plat::UString N = TLegacyXlsFile::RemoveThousandSeparators(S, settings);
    double V = 0;
    if (!plat::TryStrToFloat(N, settings, V)) return false;
    try {
      if (isPercent) V /= 100;
      TDzvFormat F = StartFormat();
      const size_t point = S.find(settings.DecimalSeparator);
      const bool hasDecimals = point != plat::UString::npos && point >= 1;
      TLegacyXlsFile::ApplyRecognizedNumberFormat(settings, hasDecimals, isCurrency, isPercent, hasExp, F);
      Store(V, &F);
      return true;
    } catch (const plat::Exception&) {
      return false;
    }
  }

  // Fm, else the format of the cell's own XF (XF 0's for a cell without one).
  TDzvFormat StartFormat() const {
    if (fm_) return *fm_;
    return file_.GetFormatList(sheet_.Cells().CellList().GetValue(row_, col_).XF);
  }

  // With F's XF (an equal one reused), or keeping the cell's XF without F.
  void Store(const TXlsVariant& value, const TDzvFormat* F) {
    TXlsCellValue v;
    v.Value = value;
    v.XF = F ? file_.AddFormat(*F) : -1;
    sheet_.Cells().CellList().SetValueX2(row_, col_, v, {}, file_.GetOptions1904Dates());
    file_.SetIsFileModified(true);
  }

  TLegacyXlsFile& file_;
  TWorkSheet& sheet_;
  int32_t row_, col_;
  const TDzvFormat* fm_;
};

}  // namespace legacyxlsfiletext

void TLegacyXlsFile::SetCellString(int32_t aRow, int32_t aCol, const plat::UString& Text,
                                   const plat::UString& DateFormat, const plat::UString& TimeFormat) {
  if (TWorkSheet* w = ActiveWorkSheet())
    legacyxlsfiletext::TextEntry(*this, *w, aRow - 1, aCol - 1, nullptr).Enter(Text, DateFormat, TimeFormat);
}

void TLegacyXlsFile::SetCellString(int32_t aRow, int32_t aCol, const plat::UString& Text, const TDzvFormat& Fm,
                                   const plat::UString& DateFormat, const plat::UString& TimeFormat) {
  if (TWorkSheet* w = ActiveWorkSheet())
    legacyxlsfiletext::TextEntry(*this, *w, aRow - 1, aCol - 1, &Fm).Enter(Text, DateFormat, TimeFormat);
}

void TLegacyXlsFile::DetectNumberDecorations(plat::UString& S, bool& HasExp, bool& IsPercent, bool& IsCurrency,
                                             const plat::TFormatSettings& Settings) {
  HasExp = IsPercent = IsCurrency = false;
  const size_t e = S.find_first_of(u"eE");
  HasExp = e != plat::UString::npos && e >= 1;
  if (!S.empty() && S.front() == u'%') {
    S.erase(0, 1);
    IsPercent = true;
    return;
  }
  if (S.size() >= 2 && S.back() == u'%') {
    S.pop_back();
    IsPercent = true;
    return;
  }
  // An empty symbol would stand at the start of every text and make every
  // number a currency amount.
  const plat::UString& C = Settings.CurrencyString;
  if (C.empty() || S.empty()) return;
  if (plat::UStringView(S).starts_with(C)) {
    S.erase(0, C.size());
    IsCurrency = true;
  } else if (plat::UStringView(S).ends_with(C)) {
    S.erase(S.size() - C.size());
    IsCurrency = true;
  }
}

plat::UString TLegacyXlsFile::RemoveThousandSeparators(plat::UStringView S, const plat::TFormatSettings& Settings) {
  const char16_t D = Settings.DecimalSeparator, G = Settings.ThousandSeparator;
  const size_t P = S.find(D);
  const plat::UStringView I = S.substr(0, P);
  if (P != plat::UStringView::npos && S.find(G, P) != plat::UStringView::npos) return plat::UString(S);
  if (!S.empty() && S.front() == G) return plat::UString(S);
  // Counted from the right of the whole part: a separator (or the sign)
  // before every group of three digits.
  for (size_t k = 4; k <= I.size(); k += 4) {
    const char16_t c = I[I.size() - k];
    if (c != G && c != u'-') return plat::UString(S);
  }
  plat::UString r;
  r.reserve(S.size());
  for (char16_t c : S)
    if (c != G) r += c;
  return r;
}

void TLegacyXlsFile::ApplyRecognizedNumberFormat(const plat::TFormatSettings& Settings, bool HasDecimals,
                                                 bool IsCurrency, bool IsPercent, bool HasExp, TDzvFormat& Fmt) {
  if (HasExp) {
    Fmt.Format = GetBuiltInFormat(legacyxlsfiletext::kScientificFormat, Settings);
  } else if (IsPercent) {
    Fmt.Format = GetBuiltInFormat(
        HasDecimals ? legacyxlsfiletext::kPercentDecimalsFormat : legacyxlsfiletext::kPercentFormat, Settings);
  } else if (IsCurrency) {
    plat::UString N = u"###,###";
    if (HasDecimals) N += u"." + plat::UString(Settings.CurrencyDecimals, u'0');
    Fmt.Format = legacyxlsfiletext::CurrencyFormat(Settings, N);
  }
}

bool TLegacyXlsFile::RecognizeDateText(plat::UStringView Text, double& Value, plat::UString& FormatText,
                                       const plat::TFormatSettings* Settings, plat::UStringView TimeFormat,
                                       plat::UStringView DateFormat, bool& HasTime, bool& HasDate) {
  const plat::TFormatSettings& s = Settings ? *Settings : DefaultLocaleFormatSettings();
  const plat::UString DF(DateFormat.empty() ? plat::UStringView(s.ShortDateFormat) : DateFormat);
  const plat::UString TF =
      ReplaceOutsideQuotes(TimeFormat.empty() ? plat::UStringView(s.ShortTimeFormat) : TimeFormat, u"AMPM", u"AM/PM");
  FormatText.clear();
  bool result = plat::TryStrToDate(Text, Value, s) && legacyxlsfiletext::PassesDayZeroCheck(Text, Value);
  HasDate = Text.find_first_of(plat::UString(u"./-") + s.DateSeparator) != plat::UStringView::npos &&
            std::trunc(Value) > 0;
  HasTime = Text.find_first_of(plat::UString(u":") + s.TimeSeparator) != plat::UStringView::npos;
  if (!HasDate && !HasTime) result = false;
  if (HasDate) FormatText = DF;
  if (HasTime) {
    if (!FormatText.empty()) FormatText += u' ';
    FormatText += TF;
  }
  return result;
}

plat::UString TLegacyXlsFile::ReplaceOutsideQuotes(plat::UStringView Source, plat::UStringView Pattern,
                                                   plat::UStringView Replacement) {
  const plat::UString source = plat::UpperCaseKeepLength(Source);
  const plat::UString pattern = plat::UpperCaseKeepLength(Pattern);
  plat::UString r;
  bool quoted = false;
  for (size_t i = 0; i < Source.size();) {
    if (Source[i] == u'"') {
      quoted = !quoted;
      r += Source[i++];
    } else if (!quoted && !pattern.empty() && plat::UStringView(source).substr(i).starts_with(pattern)) {
      r += Replacement;
      i += pattern.size();
    } else {
      r += Source[i++];
    }
  }
  return r;
}

}  // namespace legacyxls
