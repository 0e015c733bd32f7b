/*
 * Converts mail between raw MIME bytes and TMailMessage. Reading splits the header block from the
 * body, decodes encoded words and address lists, then walks the MIME tree recursively. Top-level
 * text becomes Body, nested text becomes text parts, and named or non-text leaves and UU-encoded
 * blocks become attachments. One counter shared across the walk caps the number of parts. Writing
 * emits a fresh Date and Message-ID, then either one quoted-printable text body or a
 * multipart/mixed body with the text first and each attachment in base64.
 */
#include "platform/net/MailMessage.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <span>

#include "platform/rtl/Base64.h"
#include "platform/net/NetSupport.h"

namespace plat {

namespace {

// Multiparts nested deeper than this are left out. A message of more parts
// than the cap is refused whole, never read short, and the writer writes no
// more than it.
constexpr int kMaxDepth = 32;
constexpr size_t kMaxParts = 10000;

[[noreturn]] void RaiseTooManyParts() {
  throw EMailMessageError("The message has more than " + std::to_string(kMaxParts) + " parts");
}

// Line-end characters count as space, so TrimView also strips CR and LF.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The next line of `rest` without its line end; `rest` moves past it.
std::string_view NextLine(std::string_view& rest) {
  // Without a line feed, the whole rest is the line and rest becomes empty. "a\r\nb" yields "a"
  // and leaves "b". A trailing CR is dropped, so CRLF and bare LF endings read alike.
  const size_t lf = rest.find('\n');
  std::string_view line = rest.substr(0, lf);
  rest = lf == std::string_view::npos ? std::string_view{} : rest.substr(lf + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

struct Header {
  std::string name;  // lower case
  std::string value;
};

// body is a view into the bytes given to ReadEntity, so those bytes must outlive the Entity.
struct Entity {
  std::vector<Header> headers;
  std::string_view body;

  // Returns the first header of that name; names must be passed in lower case to match.
  const std::string* Find(std::string_view name) const {
    for (const Header& h : headers)
      if (h.name == name) return &h.value;
    return nullptr;
  }
};

// Header lines run up to the first empty line, and everything after it is the body; input without
// an empty line has headers only. A line starting with space or tab continues the previous header
// and is appended with its leading whitespace. Such a line before any header, and any line without
// a colon, is ignored.
Entity ReadEntity(std::string_view raw) {
  Entity e;
  std::string_view rest = raw;
  while (!rest.empty()) {
    std::string_view line = NextLine(rest);
    if (line.empty()) {
      e.body = rest;
      return e;
    }
    if ((line.front() == ' ' || line.front() == '\t')) {
      if (!e.headers.empty()) e.headers.back().value.append(line);
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    e.headers.push_back({Lower(TrimView(line.substr(0, colon))), std::string(TrimView(line.substr(colon + 1)))});
  }
  return e;
}

int HexValue(char c) { return HexDigitValue(static_cast<unsigned char>(c)); }

// Characters outside the alphabet, such as line ends, are skipped, and the first "=" ends the
// input. Each character adds six bits to acc, and a byte comes out whenever eight are ready.
// "TWE=" gives 19, 22 and 4; their 18 bits yield "M" and "a", and the two left over are dropped.
std::string DecodeBase64Lenient(std::string_view s) {
  static const auto table = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    return t;
  }();
  std::string out;
  out.reserve(s.size() / 4 * 3);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : s) {
    if (c == '=') break;
    const int v = table[static_cast<unsigned char>(c)];
    if (v < 0) continue;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

// In header mode "_" stands for a space. "=41" becomes the byte 0x41. An "=" before a line end is
// a soft break and vanishes together with that line end. An "=" followed by anything else is kept
// as it stands.
std::string DecodeQuotedPrintable(std::string_view s, bool header) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (header && c == '_') {
      out += ' ';
    } else if (c == '=') {
      if (i + 2 < s.size() + 0 && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
        out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
        i += 2;
      } else if (i + 1 < s.size() && (s[i + 1] == '\n' || s[i + 1] == '\r')) {
        // A soft line break: "=" CR LF or "=" LF.
        ++i;
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      } else if (i + 1 == s.size()) {
        // A soft break at the very end.
      } else {
        out += c;
      }
    } else {
      out += c;
    }
  }
  return out;
}

// Maps a charset name, in any case, to the number FromCodePage takes; empty and unrecognized names
// give 65001. The Windows and ISO families are computed: "windows-1252" gives 1250 + 2 = 1252, and
// "iso-8859-5" gives 28590 + 5 = 28595.
uint32_t CodePageOf(std::string_view charset) {
  const std::string c = Lower(TrimView(charset));
  if (c.empty() || c == "utf-8" || c == "utf8") return 65001;
  if (c == "us-ascii" || c == "ascii" || c == "iso-8859-1" || c == "latin1" || c == "iso8859-1") return 28591;
  if (c.starts_with("windows-125") && c.size() == 12 && std::isdigit(static_cast<unsigned char>(c[11])))
    return 1250 + static_cast<uint32_t>(c[11] - '0');
  if (c.starts_with("iso-8859-")) {
    int n = 0;
    for (char d : c.substr(9)) {
      // A non-digit, or a digit run that passes 100, returns 65001 at once and so cannot overflow
      // n; a number outside 2 to 16 goes on to the table of names.
      if (!std::isdigit(static_cast<unsigned char>(d)) || n > 100) return 65001;
      n = n * 10 + (d - '0');
    }
    if (n >= 2 && n <= 16) return 28590 + static_cast<uint32_t>(n);
  }
  static const std::map<std::string, uint32_t, std::less<>> named = {
      {"koi8-r", 20866}, {"koi8-u", 21866}, {"shift_jis", 932}, {"gb2312", 936}, {"gbk", 936},
      {"big5", 950},     {"euc-kr", 51949}, {"euc-jp", 20932},  {"iso-2022-jp", 50220}, {"utf-16le", 1200}};
  if (auto it = named.find(c); it != named.end()) return it->second;
  return 65001;
}

// Splits on LF and drops a CR before it. A final line end adds no empty line, so "a\r\nb\n" gives
// "a" and "b", and empty text gives no lines.
std::vector<UString> SplitLines(UStringView text) {
  std::vector<UString> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t lf = text.find(u'\n', start);
    if (lf == UStringView::npos) lf = text.size();
    UStringView line = text.substr(start, lf - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = lf + 1;
  }
  return lines;
}

// RFC 2231 value: charset'language'percent-encoded.
UString DecodeExtendedValue(std::string_view v) {
  // Without two quotes, the whole value is percent-decoded under an empty charset, which reads as
  // UTF-8. "utf-8''a%20b" gives "a b". A "%" not followed by two hex digits is kept as it stands.
  const size_t q1 = v.find('\'');
  const size_t q2 = q1 == std::string_view::npos ? q1 : v.find('\'', q1 + 1);
  std::string charset;
  if (q2 != std::string_view::npos) {
    charset = std::string(v.substr(0, q1));
    v = v.substr(q2 + 1);
  }
  std::string bytes;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '%' && i + 2 < v.size() + 0 && HexValue(v[i + 1]) >= 0 && HexValue(v[i + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(v[i + 1]) * 16 + HexValue(v[i + 2]));
      i += 2;
    } else {
      bytes += v[i];
    }
  }
  return DecodeCharset(bytes, charset);
}

// "type/subtype; a=b; c="d"" into the lower-case main value and parameters
// (names lower case; RFC 2231 continuations and charsets joined and decoded).
struct HeaderParams {
  std::string value;
  std::map<std::string, UString> params;
};

// Splits at ";" into name=value pairs. A double-quoted value may hold ";" and backslash escapes,
// and parsing resumes at the next ";" after its closing quote. Parsing stops when no "=" is left.
HeaderParams ParseParams(std::string_view header) {
  HeaderParams out;
  size_t i = header.find(';');
  out.value = Lower(TrimView(header.substr(0, i)));
  std::map<std::string, std::map<int, std::pair<std::string, bool>>> pieces;
  while (i != std::string_view::npos && i < header.size()) {
    ++i;
    while (i < header.size() && IsSpace(header[i])) ++i;
    const size_t eq = header.find('=', i);
    if (eq == std::string_view::npos) break;
    std::string name = Lower(TrimView(header.substr(i, eq - i)));
    i = eq + 1;
    while (i < header.size() && IsSpace(header[i])) ++i;
    std::string value;
    if (i < header.size() && header[i] == '"') {
      for (++i; i < header.size() && header[i] != '"'; ++i) {
        if (header[i] == '\\' && i + 1 < header.size()) ++i;
        value += header[i];
      }
      i = header.find(';', i);
    } else {
      const size_t end = header.find(';', i);
      value = std::string(TrimView(header.substr(i, end == std::string_view::npos ? end : end - i)));
      i = end;
    }
    // name, name*, name*N, name*N*
    bool extended = !name.empty() && name.back() == '*';
    if (extended) name.pop_back();
    int index = 0;
    if (const size_t star = name.find('*'); star != std::string::npos) {
      const std::string digits = name.substr(star + 1);
      // An index that is empty, longer than four digits or not numeric drops the parameter; the
      // length limit keeps stoi in range.
      if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos)
        continue;
      index = std::stoi(digits);
      name.resize(star);
    }
    // At most 64 distinct names are kept, which bounds the memory for a header with many
    // parameters.
    if (pieces.size() < 64) pieces[name][index] = {value, extended};
  }
  for (auto& [name, parts] : pieces) {
    const bool extended = parts.begin()->second.second;
    std::string joined;
    for (auto& [index, piece] : parts) joined += piece.first;
    out.params[name] = extended ? DecodeExtendedValue(joined) : DecodeHeaderText(joined);
  }
  return out;
}

// Each part between the delimiter lines of a multipart body, in order, as it
// is found.
template <typename OnPart>
void ForEachMultipart(std::string_view body, const std::string& boundary, OnPart&& onPart) {
  // A line counts as a delimiter only when it starts with "--" and the boundary, followed by
  // nothing but whitespace or by "--". A longer line that merely begins with that text is content.
  // Text before the first delimiter and after the closing one is not reported.
  const std::string delimiter = "--" + boundary;
  std::string_view rest = body;
  const char* partStart = nullptr;
  while (!rest.empty()) {
    const char* lineStart = rest.data();
    std::string_view line = NextLine(rest);
    if (!line.starts_with(delimiter)) continue;
    const std::string_view after = TrimView(line.substr(delimiter.size()));
    const bool close = after.starts_with("--");
    if (!close && !after.empty()) continue;
    if (partStart) {
      // The line end before the delimiter belongs to it.
      size_t len = static_cast<size_t>(lineStart - partStart);
      if (len > 0 && partStart[len - 1] == '\n') --len;
      if (len > 0 && partStart[len - 1] == '\r') --len;
      onPart(std::string_view(partStart, len));
    }
    if (close) return;
    // When the delimiter was the last line and had no line end, rest is a default view whose
    // data() is null, so the position is taken from the end of that line.
    partStart = rest.data() ? rest.data() : lineStart + line.size();
  }
  // No closing delimiter: the last part runs to the end.
  if (partStart) onPart(std::string_view(partStart, static_cast<size_t>(body.data() + body.size() - partStart)));
}

// The mode field of a begin line: one to four octal digits, as in 644.
bool AllOctal(std::string_view s) {
  return !s.empty() && s.size() <= 4 && s.find_first_not_of("01234567") == std::string_view::npos;
}

// UU-encoded files inside a text ("begin 644 name" ... "end") taken out as
// attachment parts; the text keeps its other lines.
std::string ExtractUUEncoded(std::string_view text, std::vector<TMessagePart>& parts, size_t& partCount) {
  if (text.find("begin ") == std::string_view::npos) return std::string(text);
  std::string kept;
  std::string_view rest = text;
  // Once a "begin" has no "end", no later one has: stop looking (linear time).
  bool unterminated = false;
  while (!rest.empty()) {
    const char* lineStart = rest.data();
    std::string_view line = NextLine(rest);
    // The search starts at 6, past "begin ", to find the space after the mode.
    const size_t sp = line.find(' ', 6);
    if (!unterminated && line.starts_with("begin ") && sp != std::string_view::npos && AllOctal(line.substr(6, sp - 6)) &&
        !TrimView(line.substr(sp + 1)).empty()) {
      std::string_view scan = rest;
      std::string data;
      bool ended = false;
      while (!scan.empty()) {
        std::string_view l = NextLine(scan);
        if (l == "end") {
          ended = true;
          break;
        }
        if (l.empty()) continue;
        // The first character of a data line gives its byte count as (char - 32) & 63, so "M"
        // means 45 bytes and "`" means none. Each following group of four characters carries 24
        // bits, which are split into bytes until the count is reached. Characters missing at the
        // end of a short line count as zero bits.
        const size_t n = static_cast<size_t>((l[0] - 32) & 63);
        std::string chunk;
        for (size_t k = 1; k < l.size() && chunk.size() < n; k += 4) {
          uint32_t v = 0;
          for (size_t j = 0; j < 4; ++j)
            v = (v << 6) | (k + j < l.size() ? static_cast<uint32_t>((l[k + j] - 32) & 63) : 0u);
          for (int b = 2; b >= 0 && chunk.size() < n; --b) chunk += static_cast<char>((v >> (8 * b)) & 0xFF);
        }
        data += chunk;
      }
      // A block is taken out only when its "end" line was found; its begin, data and end lines
      // then leave the text, and reading resumes after "end".
      if (ended) {
        if (partCount >= kMaxParts) RaiseTooManyParts();
        TMessagePart part;
        part.Kind = TMessagePartKind::Attachment;
        part.ContentType = u"application/octet-stream";
        part.FileName = FromUtf8(TrimView(line.substr(sp + 1)));
        part.Data = std::move(data);
        parts.push_back(std::move(part));
        ++partCount;
        rest = scan;
        continue;
      }
      // Without an "end", the begin line and the lines after it stay in the text as ordinary
      // lines.
      unterminated = true;
    }
    // Copies the line together with its line end, so the kept text keeps its original breaks.
    kept.append(lineStart, static_cast<size_t>((rest.empty() ? text.data() + text.size() : rest.data()) - lineStart));
  }
  return kept;
}

// Walks one message. partCount counts every part made, whether text, attachment or UU, across all
// nesting levels, and is checked before each part is added.
struct Reader {
  TMailMessage& msg;
  size_t partCount = 0;

  void Read(const Entity& e, int depth, bool top) {
    const std::string* ctHeader = e.Find("content-type");
    HeaderParams ct = ParseParams(ctHeader ? std::string_view(*ctHeader) : "text/plain");
    // A missing or malformed type is read as text/plain.
    if (ct.value.empty() || ct.value.find('/') == std::string::npos) ct.value = "text/plain";
    if (ct.value.starts_with("multipart/")) {
      const auto boundary = ct.params.find("boundary");
      // A multipart without a usable boundary is dropped together with everything inside it; each
      // level down passes depth + 1.
      if (boundary == ct.params.end() || boundary->second.empty() || depth >= kMaxDepth) return;
      ForEachMultipart(e.body, ToUtf8(boundary->second),
                       [&](std::string_view part) { Read(ReadEntity(part), depth + 1, false); });
      return;
    }
    const std::string* cte = e.Find("content-transfer-encoding");
    const std::string encoding = cte ? Lower(TrimView(*cte)) : std::string();
    // Any other transfer encoding leaves the body bytes as they are.
    std::string decoded = encoding == "base64"             ? DecodeBase64Lenient(e.body)
                          : encoding == "quoted-printable" ? DecodeQuotedPrintable(e.body, false)
                                                           : std::string(e.body);
    const std::string* cdHeader = e.Find("content-disposition");
    const HeaderParams cd = ParseParams(cdHeader ? std::string_view(*cdHeader) : "");
    UString fileName;
    if (auto it = cd.params.find("filename"); it != cd.params.end()) fileName = it->second;
    if (fileName.empty())
      if (auto it = ct.params.find("name"); it != ct.params.end()) fileName = it->second;
    const bool isText = ct.value.starts_with("text/");
    // A part is an attachment when either header gives it a file name, when it is marked
    // attachment, or when it is not text; only unnamed inline text is read as text.
    if (!fileName.empty() || cd.value == "attachment" || !isText) {
      if (partCount >= kMaxParts) RaiseTooManyParts();
      TMessagePart part;
      part.Kind = TMessagePartKind::Attachment;
      part.ContentType = FromUtf8(ct.value);
      ++partCount;
      // The name comes from the disposition's filename, then from the type's name. Failing both,
      // it is built from the count just raised: if the third part made is message/rfc822 it
      // becomes "message-3.eml", otherwise "part-3".
      part.FileName = !fileName.empty()               ? fileName
                      : ct.value == "message/rfc822" ? u"message-" + IntToStr(static_cast<int64_t>(partCount)) + u".eml"
                                                      : u"part-" + IntToStr(static_cast<int64_t>(partCount));
      part.Data = std::move(decoded);
      msg.MessageParts.push_back(std::move(part));
      return;
    }
    const std::string charset = ct.params.count("charset") ? ToUtf8(ct.params.at("charset")) : std::string();
    std::vector<TMessagePart> uu;
    // UU blocks are taken out while the text is still raw bytes; only the remaining text is
    // decoded from its charset and split into lines.
    const std::string text = ExtractUUEncoded(decoded, uu, partCount);
    std::vector<UString> lines = SplitLines(DecodeCharset(text, charset));
    // Only a non-multipart top-level entity fills Body; text inside a multipart becomes a text
    // part, so the Body of a multipart message stays empty.
    if (top) {
      msg.Body = std::move(lines);
    } else {
      if (partCount >= kMaxParts) RaiseTooManyParts();
      TMessagePart part;
      part.Kind = TMessagePartKind::Text;
      part.ContentType = FromUtf8(ct.value);
      part.Lines = std::move(lines);
      ++partCount;
      msg.MessageParts.push_back(std::move(part));
    }
    // UU attachments follow the text part they came from.
    for (TMessagePart& p : uu) msg.MessageParts.push_back(std::move(p));
  }
};

// Returns 0 for anything it cannot read. Everything up to a comma, such as a day name, is dropped.
// The rest must be day, month, year and time, optionally followed by a zone, and scanning stops
// after nine tokens.
TDateTime ParseMailDate(std::string_view s) {
  static const char* months[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  if (const size_t comma = s.find(','); comma != std::string_view::npos) s = s.substr(comma + 1);
  std::vector<std::string> tokens;
  std::string cur;
  for (char c : s) {
    if (IsSpace(c)) {
      if (!cur.empty()) tokens.push_back(std::move(cur)), cur.clear();
      if (tokens.size() > 8) break;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) tokens.push_back(cur);
  if (tokens.size() < 4) return 0;
  auto number = [](const std::string& t, int& v) {
    if (t.empty() || t.size() > 4 || t.find_first_not_of("0123456789") != std::string::npos) return false;
    v = std::stoi(t);
    return true;
  };
  int day = 0, year = 0, month = 0;
  if (!number(tokens[0], day) || !number(tokens[2], year)) return 0;
  // A month is matched by its first three letters in any case; an unknown name leaves the month at
  // 0.
  for (int m = 0; m < 12; ++m)
    if (Lower(tokens[1]).starts_with(months[m])) month = m + 1;
  // A two-digit year below 50 lands in the 2000s and one from 50 to 99 in the 1900s; a year
  // written with three or four digits is kept.
  if (year < 50 && tokens[2].size() <= 2) year += 2000;
  else if (year < 100 && tokens[2].size() <= 2) year += 1900;
  int hh = 0, mm = 0, ss = 0;
  {
    const std::string& t = tokens[3];
    // Seconds may be left out, but hours and minutes are required.
    if (std::sscanf(t.c_str(), "%2d:%2d:%2d", &hh, &mm, &ss) < 2) return 0;
  }
  int offsetMinutes = 0;
  if (tokens.size() > 4) {
    const std::string& z = tokens[4];
    // Only numeric zones of the form +hhmm or -hhmm are read, so "+0130" gives 90 minutes. A named
    // zone leaves the offset at 0, and the time is then taken as UTC.
    if ((z[0] == '+' || z[0] == '-') && z.size() == 5 && z.find_first_not_of("0123456789", 1) == std::string::npos) {
      offsetMinutes = std::stoi(z.substr(1, 2)) * 60 + std::stoi(z.substr(3, 2));
      if (z[0] == '-') offsetMinutes = -offsetMinutes;
    }
  }
  if (!IsValidDate(year, month, day) || !IsValidTime(hh, mm, ss, 0)) return 0;
  // The offset is subtracted to reach UTC, so 12:00 at +0130 is 10:30 UTC. That instant is then
  // converted to the local time zone.
  const int64_t utc = (DaysFromCivil(year, month, day) - DaysFromCivil(1970, 1, 1)) * 86400 + hh * 3600 + mm * 60 + ss -
                      int64_t{offsetMinutes} * 60;
  const std::time_t t = static_cast<std::time_t>(utc);
  std::tm local{};
  if (!::localtime_r(&t, &local)) return 0;
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        std::min(local.tm_sec, 59), 0);
}

// ---- writing ----

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A header value may not carry a line end (it would start a new header).
std::string OneLine(UStringView text) {
  std::string s = ToUtf8(text);
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

// UTF-8 text as encoded words of at most 45 bytes each, whole characters.
std::string EncodeWords(const std::string& utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    size_t end = std::min(utf8.size(), i + 45);
    while (end < utf8.size() && end > i && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" +
           EncodeBase64(std::span(reinterpret_cast<const uint8_t*>(utf8.data() + i), end - i)) + "?=";
    i = end;
  }
  return out;
}

std::string HeaderText(UStringView text) {
  const std::string s = OneLine(text);
  // ASCII passes unchanged; anything else becomes encoded words.
  return IsAscii(s) ? s : EncodeWords(s);
}

// Angle brackets, commas and semicolons are removed from the address so it cannot close the
// brackets or start another entry. An ASCII name is quoted with '"' and '\' escaped; any other
// name becomes encoded words.
std::string AddressBytes(const TMailAddress& a) {
  std::string address = OneLine(a.Address);
  std::erase_if(address, [](char c) { return c == '<' || c == '>' || c == ',' || c == ';'; });
  const std::string name = OneLine(a.Name);
  if (name.empty()) return address;
  std::string shown;
  if (!IsAscii(name)) {
    shown = EncodeWords(name);
  } else {
    shown = "\"";
    for (char c : name) {
      if (c == '"' || c == '\\') shown += '\\';
      shown += c;
    }
    shown += '"';
  }
  return shown + " <" + address + ">";
}

// Entries without an address are skipped; the rest are joined by commas, each on a folded line.
std::string AddressListBytes(const TMailAddressList& list) {
  std::string out;
  for (const TMailAddress& a : list) {
    if (a.Address.empty()) continue;
    if (!out.empty()) out += ",\r\n ";
    out += AddressBytes(a);
  }
  return out;
}

// Every line end in the input comes out as CRLF. A character is kept when it is printable ASCII
// other than "=", or a space or tab that is not last on its line. Everything else becomes "=XX",
// so a trailing space is written as "=20". An output line that would pass 75 characters ends in a
// soft break "=".
std::string EncodeQuotedPrintable(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  std::string_view rest = text;
  bool first = true;
  while (!rest.empty() || first) {
    std::string_view line = NextLine(rest);
    if (!first) out += "\r\n";
    first = false;
    size_t col = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      const bool last = i + 1 == line.size();
      std::string piece;
      if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last))
        piece = std::string(1, static_cast<char>(c));
      else
        piece = std::string{'=', hex[c >> 4], hex[c & 15]};
      if (col + piece.size() > 75) {
        out += "=\r\n";
        col = 0;
      }
      out += piece;
      col += piece.size();
    }
  }
  return out;
}

// The base64 text is cut into lines of 76 characters, each ending in CRLF; empty data gives an
// empty string.
std::string WrappedBase64(std::string_view data) {
  const std::string b64 = EncodeBase64(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
  std::string out;
  out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
  for (size_t i = 0; i < b64.size(); i += 76) {
    out.append(b64, i, 76);
    out += "\r\n";
  }
  return out;
}

// Throws when OpenSSL cannot supply random bytes; 16 bytes become 32 lowercase hex digits.
std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> b(bytes);
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) throw EMailMessageError("No random bytes");
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : b) out += {hex[c >> 4], hex[c & 15]};
  return out;
}

// An ASCII name without quotes or backslashes goes in a quoted filename parameter. Any other name
// goes in RFC 2231 form, with each byte outside letters, digits and the listed marks
// percent-encoded, so a double quote becomes "%22".
std::string FileNameParams(const UString& name) {
  const std::string s = OneLine(name);
  if (IsAscii(s) && s.find_first_of("\"\\") == std::string::npos) return "filename=\"" + s + "\"";
  std::string out = "filename*=utf-8''";
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : s) {
    if (std::isalnum(c) || std::strchr("!#$&+-.^_`|~", c))
      out += static_cast<char>(c);
    else
      out += {'%', hex[c >> 4], hex[c & 15]};
  }
  return out;
}

}  // namespace

UString TMailAddress::Text() const {
  // The name is joined as it stands, without quoting.
  if (Name.empty()) return Address;
  return Name + u" <" + Address + u">";
}

// Splits at commas and semicolons that lie outside double quotes and angle brackets, so a quoted
// name holding a comma stays one entry. In each entry, the text inside the last "<" and its ">" is
// the address. What precedes it is the name, with surrounding quotes and backslash escapes
// removed. An entry without brackets is all address, and entries with an empty address are
// dropped.
TMailAddressList ParseAddressList(UStringView text) {
  TMailAddressList list;
  size_t start = 0;
  bool quoted = false, angle = false;
  auto take = [&](UStringView entry) {
    const UString e = Trim(entry);
    if (e.empty()) return;
    TMailAddress a;
    const size_t lt = e.rfind(u'<');
    const size_t gt = lt == UString::npos ? UString::npos : e.find(u'>', lt);
    if (lt != UString::npos && gt != UString::npos) {
      a.Address = Trim(UStringView(e).substr(lt + 1, gt - lt - 1));
      UString name = Trim(UStringView(e).substr(0, lt));
      if (name.size() >= 2 && name.front() == u'"' && name.back() == u'"') {
        UString unq;
        for (size_t i = 1; i + 1 < name.size(); ++i) {
          if (name[i] == u'\\' && i + 2 < name.size()) ++i;
          unq += name[i];
        }
        name = unq;
      }
      a.Name = name;
    } else {
      a.Address = e;
    }
    if (!a.Address.empty()) list.push_back(std::move(a));
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"' && !angle) quoted = !quoted;
    else if (c == u'\\' && quoted) ++i;
    else if (c == u'<' && !quoted) angle = true;
    else if (c == u'>' && !quoted) angle = false;
    else if ((c == u',' || c == u';') && !quoted && !angle) {
      take(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < text.size()) take(text.substr(start));
  return list;
}

UString AddressListText(const TMailAddressList& list) {
  UString out;
  for (const TMailAddress& a : list) {
    if (!out.empty()) out += u", ";
    out += a.Text();
  }
  return out;
}

// When the conversion throws, the bytes are read as UTF-8 instead.
UString DecodeCharset(std::string_view bytes, std::string_view charset) {
  const uint32_t cp = CodePageOf(charset);
  try {
    return FromCodePage(bytes, cp);
  } catch (const Exception&) {
    return FromUtf8(bytes);
  }
}

// Decodes each "=?charset?B?...?=" or "=?charset?Q?...?=" word in its own charset and reads the
// text around the words as UTF-8. Whitespace between two adjacent words is dropped, so
// "=?utf-8?Q?a?= =?utf-8?Q?b?=" gives "ab". A word with an unknown encoding letter is kept as it
// stands.
UString DecodeHeaderText(std::string_view value) {
  UString out;
  size_t i = 0;
  bool lastWasWord = false;
  while (i < value.size()) {
    const size_t start = value.find("=?", i);
    // charset ? encoding ? text ?=
    size_t q1 = start == std::string_view::npos ? start : value.find('?', start + 2);
    size_t q2 = q1 == std::string_view::npos || q1 + 2 >= value.size() ? std::string_view::npos : q1 + 2;
    // The encoding letter must be followed at once by "?"; otherwise the rest of the value is
    // taken as plain text.
    size_t end = q2 == std::string_view::npos || value[q2] != '?' ? std::string_view::npos : value.find("?=", q2 + 1);
    if (end == std::string_view::npos) {
      out += FromUtf8(value.substr(i));
      break;
    }
    const std::string_view between = value.substr(i, start - i);
    if (!(lastWasWord && TrimView(between).empty())) out += FromUtf8(between);
    std::string charset(value.substr(start + 2, q1 - start - 2));
    // A language after "*" in the charset is cut off.
    if (const size_t star = charset.find('*'); star != std::string::npos) charset.resize(star);  // language
    const char enc = static_cast<char>(std::toupper(static_cast<unsigned char>(value[q1 + 1])));
    const std::string_view payload = value.substr(q2 + 1, end - q2 - 1);
    if (enc == 'B')
      out += DecodeCharset(DecodeBase64Lenient(payload), charset);
    else if (enc == 'Q')
      out += DecodeCharset(DecodeQuotedPrintable(payload, true), charset);
    else
      out += FromUtf8(value.substr(start, end + 2 - start));
    lastWasWord = true;
    i = end + 2;
  }
  return out;
}

// Assigns a default-constructed message, which resets every field.
void TMailMessage::Clear() { *this = TMailMessage{}; }

void TMailMessage::ClearBody() {
  Body.clear();
  MessageParts.clear();
}

// Earlier content is cleared first. Only the first From address is kept, and Date is set only when
// a Date header exists. If the walk hits the part cap, the message is cleared again so no
// half-read message remains.
void TMailMessage::LoadFromBytes(std::string_view raw) {
  Clear();
  const Entity e = ReadEntity(raw);
  auto text = [&](const char* name) { return e.Find(name) ? DecodeHeaderText(*e.Find(name)) : UString(); };
  const TMailAddressList from = ParseAddressList(text("from"));
  if (!from.empty()) From = from.front();
  ReplyTo = ParseAddressList(text("reply-to"));
  Recipients = ParseAddressList(text("to"));
  CCList = ParseAddressList(text("cc"));
  Subject = text("subject");
  if (const std::string* d = e.Find("date")) Date = ParseMailDate(*d);
  Reader reader{*this};
  try {
    reader.Read(e, 0, true);
  } catch (const EMailMessageError&) {
    Clear();
    throw;
  }
}

// Headers with empty values are left out. The Date header is the current local time, not the Date
// field, and the Message-ID is random on each call.
std::string TMailMessage::SaveToBytes() const {
  std::string out;
  auto header = [&](const char* name, const std::string& value) {
    if (!value.empty()) out += std::string(name) + ": " + value + "\r\n";
  };
  header("From", AddressBytes(From));
  header("Reply-To", AddressListBytes(ReplyTo));
  header("To", AddressListBytes(Recipients));
  header("Cc", AddressListBytes(CCList));
  header("Subject", HeaderText(Subject));
  {
    char date[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S %z", &local);
    header("Date", date);
  }
  header("Message-ID", "<" + RandomHex(16) + "@dravix.invalid>");
  header("MIME-Version", "1.0");

  std::string text;
  // Lines are joined with LF, and EncodeQuotedPrintable turns each LF into CRLF.
  for (size_t i = 0; i < Body.size(); ++i) {
    if (i) text += "\n";
    text += ToUtf8(Body[i]);
  }
  const std::string textHeaders = "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n";
  // Only attachment parts are written; the text comes from Body.
  std::vector<const TMessagePart*> attachments;
  for (const TMessagePart& p : MessageParts)
    if (p.Kind == TMessagePartKind::Attachment) attachments.push_back(&p);
  // With no attachments, the message is a single quoted-printable text/plain body.
  if (attachments.empty()) {
    out += textHeaders + "\r\n" + EncodeQuotedPrintable(text) + "\r\n";
    return out;
  }
  // A message without body lines has no text part, so that attachments the
  // reader took are written as they were read.
  if (attachments.size() + (Body.empty() ? 0 : 1) > kMaxParts) RaiseTooManyParts();
  // 12 random bytes give the boundary 24 hex digits.
  const std::string boundary = "=_dravix_" + RandomHex(12);
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  out += "This is a multi-part message in MIME format.\r\n";
  if (!Body.empty()) out += "--" + boundary + "\r\n" + textHeaders + "\r\n" + EncodeQuotedPrintable(text) + "\r\n";
  for (const TMessagePart* p : attachments) {
    std::string type = OneLine(p->ContentType);
    // A type that is empty, lacks a slash, or holds a semicolon, quote or space is replaced by
    // application/octet-stream, so the header stays well formed.
    if (type.empty() || type.find('/') == std::string::npos || type.find_first_of(";\" ") != std::string::npos)
      type = "application/octet-stream";
    out += "--" + boundary + "\r\n";
    out += "Content-Type: " + type + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment; " + FileNameParams(p->FileName) + "\r\n\r\n";
    out += WrappedBase64(p->Data);
  }
  out += "--" + boundary + "--\r\n";
  return out;
}

// The whole file is read into memory. Nothing is added if the file cannot be opened or read.
// SourcePath records where the data came from, so RemoveAttachment can find the part later.
void TMailMessage::AddAttachment(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw EMailMessageError("Cannot open file \"" + file.string() + "\"");
  TMessagePart part;
  part.Kind = TMessagePartKind::Attachment;
  part.ContentType = u"application/octet-stream";
  part.FileName = FromUtf8(file.filename().string());
  part.Data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) throw EMailMessageError("Cannot read file \"" + file.string() + "\"");
  part.SourcePath = file;
  MessageParts.push_back(std::move(part));
}

// Removes every attachment added from that path and returns how many were removed. Parts read from
// a message have no SourcePath and never match. Paths are compared as path values, not as files on
// disk.
size_t TMailMessage::RemoveAttachment(const std::filesystem::path& file) {
  return std::erase_if(MessageParts, [&](const TMessagePart& p) {
    return p.Kind == TMessagePartKind::Attachment && !p.SourcePath.empty() && p.SourcePath == file;
  });
}

}  // namespace plat
