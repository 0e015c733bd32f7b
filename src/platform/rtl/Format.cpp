/*
 * Expands placeholders from left to right and copies other text through. A running argument index,
 * which an "n:" prefix resets, picks each argument from a list of pointers. Each type builds its
 * text from an integer or a text argument, and width padding comes last, so it applies to every
 * type.
 */
#include "platform/rtl/Format.h"

#include <vector>

namespace plat {
namespace {

[[noreturn]] void InvalidFormat(UStringView format) {
  throw EConvertError(u"Format '" + UString(format) + u"' invalid or incompatible with argument");
}

// Reads a decimal count; -1 when no digit stands at i.
int64_t ReadCount(UStringView s, size_t& i) {
  if (i >= s.size() || s[i] < u'0' || s[i] > u'9') return -1;
  int64_t n = 0;
  while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
    // Digits past 100000000 are still read but no longer added, so n stays below 10^9 and cannot
    // overflow.
    if (n < 100000000) n = n * 10 + (s[i] - u'0');
    ++i;
  }
  return n;
}

UString Digits(uint64_t v, unsigned base) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  UString r;
  // Digits are prepended from the lowest, and the do-while writes "0" for zero.
  do {
    r.insert(r.begin(), kDigits[v % base]);
    v /= base;
  } while (v != 0);
  return r;
}

// The unsigned pattern "%x" and "%u" show: a negative 32-bit number as its
// 32-bit pattern, a wider one as its 64-bit pattern.
uint64_t UnsignedPattern(int64_t v) {
  // For example, -1 shows as 4294967295 in decimal, while a value below INT32_MIN keeps its 64-bit
  // pattern.
  if (v < 0 && v >= INT32_MIN) return static_cast<uint32_t>(v);
  return static_cast<uint64_t>(v);
}

}  // namespace

UString Format(UStringView format, std::initializer_list<FormatArg> args) {
  const std::vector<const FormatArg*> list = [&] {
    std::vector<const FormatArg*> l;
    for (const FormatArg& a : args) l.push_back(&a);
    return l;
  }();
  UString out;
  size_t next = 0;
  size_t i = 0;
  while (i < format.size()) {
    const char16_t c = format[i++];
    if (c != u'%') {
      out += c;
      continue;
    }
    // A lone % at the end is an invalid format.
    if (i >= format.size()) InvalidFormat(format);
    if (format[i] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    // Optional argument index.
    const size_t mark = i;
    int64_t n = ReadCount(format, i);
    // Digits followed by ':' set the index, and later placeholders go on from it, so "%1:s %s"
    // takes arguments 1 and 2. Any other digits are read again as the width.
    if (n >= 0 && i < format.size() && format[i] == u':') {
      next = static_cast<size_t>(n);
      ++i;
    } else {
      i = mark;
    }
    bool left = false;
    if (i < format.size() && format[i] == u'-') {
      left = true;
      ++i;
    }
    const int64_t width = ReadCount(format, i);
    int64_t precision = -1;
    if (i < format.size() && format[i] == u'.') {
      ++i;
      precision = ReadCount(format, i);
      // A point without digits means precision 0, so "%.s" prints nothing.
      if (precision < 0) precision = 0;
    }
    if (i >= format.size()) InvalidFormat(format);
    const char16_t type = format[i++];
    if (next >= list.size()) throw EConvertError(u"No argument for format '" + UString(format) + u"'");
    const auto& value = list[next++]->Value();
    UString text;
    switch (type) {
      case u'd':
      case u'D':
      case u'u':
      case u'U':
      case u'x':
      case u'X': {
        if (!std::holds_alternative<int64_t>(value)) InvalidFormat(format);
        const int64_t v = std::get<int64_t>(value);
        const bool hex = type == u'x' || type == u'X';
        const bool isSigned = type == u'd' || type == u'D';
        const bool negative = isSigned && v < 0;
        const uint64_t magnitude =
            isSigned ? (negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v)) : UnsignedPattern(v);
        text = Digits(magnitude, hex ? 16 : 10);
        // Zeros go between the sign and the digits: "%.3d" of -5 gives "-005".
        if (precision > static_cast<int64_t>(text.size()))
          text.insert(0, static_cast<size_t>(precision) - text.size(), u'0');
        if (negative) text.insert(text.begin(), u'-');
        break;
      }
      case u's':
      case u'S': {
        if (!std::holds_alternative<UString>(value)) InvalidFormat(format);
        text = std::get<UString>(value);
        if (precision >= 0 && static_cast<size_t>(precision) < text.size()) text.resize(static_cast<size_t>(precision));
        break;
      }
      default:
        InvalidFormat(format);
    }
    // Text longer than the width is never cut.
    if (width > static_cast<int64_t>(text.size())) {
      const size_t pad = static_cast<size_t>(width) - text.size();
      if (left)
        text.append(pad, u' ');
      else
        text.insert(0, pad, u' ');
    }
    out += text;
  }
  return out;
}

// The index goes through %d, so it is shown signed.
void RaiseListIndexError(int64_t index) { throw EListError(Format(u"List index out of bounds (%d)", {index})); }

}  // namespace plat
