/*
 * Maps Windows code pages to encoding web names and back, and wraps the platform's code-page
 * converters in an encoding value. The web-name table serves both directions. EncodingWebName
 * binary-searches it by code page. FindEncodingByName scans it by name, falls back to a small
 * alias list, and accepts a name only after probing the platform converter for it. MimeCharsetName
 * overrides three code pages and otherwise uses the web name; TDzvEncoding holds only a code page
 * and a BOM flag and converts through plat::ToCodePage and plat::FromCodePage.
 */
#include "engine/core/Encodings.h"

#include <algorithm>
#include <iterator>

#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

// One row of the name tables. kWebNames must stay sorted by codePage, with one row per page,
// because EncodingWebName finds rows by binary search; a row out of order can make lookups of its
// neighbours return "".
struct WebName {
  uint32_t codePage;
  const char16_t* name;
};

// Sorted by code page.
constexpr WebName kWebNames[] = {
    {37, u"IBM037"},
    {437, u"IBM437"},
    {500, u"IBM500"},
    {708, u"ASMO-708"},
    {720, u"DOS-720"},
    {737, u"ibm737"},
    {775, u"ibm775"},
    {850, u"ibm850"},
    {852, u"ibm852"},
    {855, u"IBM855"},
    {857, u"ibm857"},
    {858, u"IBM00858"},
    {860, u"IBM860"},
    {861, u"ibm861"},
    {862, u"DOS-862"},
    {863, u"IBM863"},
    {864, u"IBM864"},
    {865, u"IBM865"},
    {866, u"cp866"},
    {869, u"ibm869"},
    {870, u"IBM870"},
    {874, u"windows-874"},
    {875, u"cp875"},
    {932, u"shift_jis"},
    {936, u"gb2312"},
    {949, u"ks_c_5601-1987"},
    {950, u"big5"},
    {1026, u"IBM1026"},
    {1047, u"IBM01047"},
    {1140, u"IBM01140"},
    {1141, u"IBM01141"},
    {1142, u"IBM01142"},
    {1143, u"IBM01143"},
    {1144, u"IBM01144"},
    {1145, u"IBM01145"},
    {1146, u"IBM01146"},
    {1147, u"IBM01147"},
    {1148, u"IBM01148"},
    {1149, u"IBM01149"},
    {1200, u"utf-16"},
    {1201, u"utf-16BE"},
    {1250, u"windows-1250"},
    {1251, u"windows-1251"},
    {1252, u"Windows-1252"},
    {1253, u"windows-1253"},
    {1254, u"windows-1254"},
    {1255, u"windows-1255"},
    {1256, u"windows-1256"},
    {1257, u"windows-1257"},
    {1258, u"windows-1258"},
    {1361, u"Johab"},
    {10000, u"macintosh"},
    {10001, u"x-mac-japanese"},
    {10002, u"x-mac-chinesetrad"},
    {10003, u"x-mac-korean"},
    {10004, u"x-mac-arabic"},
    {10005, u"x-mac-hebrew"},
    {10006, u"x-mac-greek"},
    {10007, u"x-mac-cyrillic"},
    {10008, u"x-mac-chinesesimp"},
    {10010, u"x-mac-romanian"},
    {10017, u"x-mac-ukrainian"},
    {10021, u"x-mac-thai"},
    {10029, u"x-mac-ce"},
    {10079, u"x-mac-icelandic"},
    {10081, u"x-mac-turkish"},
    {10082, u"x-mac-croatian"},
    {12000, u"utf-32"},
    {12001, u"utf-32BE"},
    {20000, u"x-Chinese-CNS"},
    {20001, u"x-cp20001"},
    {20002, u"x-Chinese-Eten"},
    {20003, u"x-cp20003"},
    {20004, u"x-cp20004"},
    {20005, u"x-cp20005"},
    {20105, u"x-IA5"},
    {20106, u"x-IA5-German"},
    {20107, u"x-IA5-Swedish"},
    {20108, u"x-IA5-Norwegian"},
    {20127, u"us-ascii"},
    {20261, u"x-cp20261"},
    {20269, u"x-cp20269"},
    {20273, u"IBM273"},
    {20277, u"IBM277"},
    {20278, u"IBM278"},
    {20280, u"IBM280"},
    {20284, u"IBM284"},
    {20285, u"IBM285"},
    {20290, u"IBM290"},
    {20297, u"IBM297"},
    {20420, u"IBM420"},
    {20423, u"IBM423"},
    {20424, u"IBM424"},
    {20833, u"x-EBCDIC-KoreanExtended"},
    {20838, u"IBM-Thai"},
    {20866, u"koi8-r"},
    {20871, u"IBM871"},
    {20880, u"IBM880"},
    {20905, u"IBM905"},
    {20924, u"IBM00924"},
    {20932, u"EUC-JP"},
    {20936, u"x-cp20936"},
    {20949, u"x-cp20949"},
    {21025, u"cp1025"},
    {21866, u"koi8-u"},
    {28591, u"iso-8859-1"},
    {28592, u"iso-8859-2"},
    {28593, u"iso-8859-3"},
    {28594, u"iso-8859-4"},
    {28595, u"iso-8859-5"},
    {28596, u"iso-8859-6"},
    {28597, u"iso-8859-7"},
    {28598, u"iso-8859-8"},
    {28599, u"iso-8859-9"},
    {28603, u"iso-8859-13"},
    {28605, u"iso-8859-15"},
    {29001, u"x-Europa"},
    {38598, u"iso-8859-8-i"},
    {50220, u"iso-2022-jp"},
    {50221, u"csISO2022JP"},
    {50225, u"iso-2022-kr"},
    {50227, u"x-cp50227"},
    {51932, u"euc-jp"},
    {51936, u"EUC-CN"},
    {51949, u"euc-kr"},
    {52936, u"hz-gb-2312"},
    {54936, u"GB18030"},
    {57002, u"x-iscii-de"},
    {57003, u"x-iscii-be"},
    {57004, u"x-iscii-ta"},
    {57005, u"x-iscii-te"},
    {57006, u"x-iscii-as"},
    {57007, u"x-iscii-or"},
    {57008, u"x-iscii-ka"},
    {57009, u"x-iscii-ma"},
    {57010, u"x-iscii-gu"},
    {57011, u"x-iscii-pa"},
    {65000, u"utf-7"},
    {65001, u"utf-8"},
};

}  // namespace

plat::TBytes TDzvEncoding::Preamble() const {
  // The flag only allows a mark: code pages other than 65001, 1200 and 1201 give an empty preamble
  // even when it is set.
  if (!withPreamble_) return {};
  switch (codePage_) {
    // The UTF-8 mark is EF BB BF; 1200 is little-endian UTF-16 (FF FE) and 1201 big-endian (FE
    // FF).
    case 65001: return {0xEF, 0xBB, 0xBF};
    case 1200: return {0xFF, 0xFE};
    case 1201: return {0xFE, 0xFF};
    default: return {};
  }
}

plat::TBytes TDzvEncoding::GetBytes(plat::UStringView text) const {
  // The platform converts to a narrow string in the code page, and its chars are copied one to one
  // into the byte array.
  const std::string s = plat::ToCodePage(text, codePage_);
  return plat::TBytes(s.begin(), s.end());
}

plat::UString TDzvEncoding::GetString(const plat::TBytes& bytes) const {
  // The bytes are viewed as chars without a copy and decoded from the stored code page.
  return plat::FromCodePage(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), codePage_);
}

plat::UString EncodingWebName(uint32_t codePage) {
  // lower_bound finds the first row whose code page is not below the one asked for. For example,
  // 1259 lands on the 1361 row, which does not match, so the result is "".
  const auto it = std::lower_bound(std::begin(kWebNames), std::end(kWebNames), codePage,
                                   [](const WebName& w, uint32_t cp) { return w.codePage < cp; });
  if (it == std::end(kWebNames) || it->codePage != codePage) return u"";
  return it->name;
}

bool FindEncodingByName(plat::UStringView name, uint32_t& codePage) {
  static constexpr WebName kAliases[] = {
      {1200, u"utf-16le"},   {1200, u"unicode"},     {1200, u"ucs-2"},      {1201, u"unicodeFFFE"},
      {12000, u"utf-32le"},  {20127, u"ascii"},      {28591, u"latin1"},    {28591, u"iso_8859-1"},
      {28591, u"iso-latin-1"}, {65001, u"utf8"},     {1252, u"cp1252"},     {1250, u"cp1250"},
      {1251, u"cp1251"},     {936, u"gbk"},          {932, u"sjis"},        {932, u"shift-jis"},
  };
  if (name.empty()) return false;
  uint32_t found = 0;
  // The whole table is scanned without stopping, so the last match wins. "euc-jp" matches both
  // "EUC-JP" (20932) and "euc-jp" (51932) when case is ignored, and gives 51932.
  for (const WebName& w : kWebNames)
    if (plat::SameText(w.name, name)) found = w.codePage;
  // Aliases are tried only when no web name matched; 0 means "not found" because no row has code
  // page 0.
  if (found == 0)
    for (const WebName& w : kAliases)
      if (plat::SameText(w.name, name)) found = w.codePage;
  if (found == 0) return false;
  // A name the machine has no converter for is no encoding here.
  try {
    // A one-character conversion probes for a converter. Any platform exception rejects the name
    // and leaves codePage unchanged.
    plat::ToCodePage(u"<", found);
  } catch (const plat::Exception&) {
    return false;
  }
  codePage = found;
  return true;
}

plat::UString MimeCharsetName(uint32_t codePage) {
  switch (codePage) {
    case 932:
    case 50221: return u"iso-2022-jp";
    case 50225: return u"euc-kr";
    default: return EncodingWebName(codePage);
  }
}

}  // namespace dzv
