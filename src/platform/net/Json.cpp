/*
 * Stores and exchanges JSON values. A TJsonValue is a kind tag plus one field per kind. The
 * factories set the kind, and Add and Set turn a value into an array or object as they fill it.
 * ToText writes the value back recursively, quoting strings with JsonQuote. TJsonReader is a
 * recursive-descent parser over a string_view with one position. As a friend it fills items_ and
 * members_ directly. Value dispatches on the first character, Text decodes strings to UTF-8, and
 * NumberText checks the number grammar before converting. ParseJson accepts the text only if
 * nothing but whitespace follows the value.
 */
#include "platform/net/Json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace plat {

TJsonValue TJsonValue::Bool(bool b) {
  TJsonValue v;
  v.kind_ = Kind::Bool;
  v.bool_ = b;
  return v;
}
TJsonValue TJsonValue::Number(double d) {
  TJsonValue v;
  v.kind_ = Kind::Number;
  v.number_ = d;
  return v;
}
TJsonValue TJsonValue::String(std::string s) {
  TJsonValue v;
  v.kind_ = Kind::String;
  v.text_ = std::move(s);
  return v;
}
TJsonValue TJsonValue::Array() {
  TJsonValue v;
  v.kind_ = Kind::Array;
  return v;
}
TJsonValue TJsonValue::Object() {
  TJsonValue v;
  v.kind_ = Kind::Object;
  return v;
}

// Searches the members in order and returns the first match, so with duplicate names read from
// text the first one wins. A missing name, or a value that is not an object, yields one shared
// static null.
const TJsonValue& TJsonValue::operator[](std::string_view name) const {
  static const TJsonValue null;
  for (const auto& [key, value] : members_)
    if (key == name) return value;
  return null;
}

// Makes the value an array, whatever it was before. The returned reference holds only until the
// next Add, since push_back may reallocate.
TJsonValue& TJsonValue::Add(TJsonValue item) {
  kind_ = Kind::Array;
  items_.push_back(std::move(item));
  return items_.back();
}

// An existing name is replaced in place and keeps its position. A new name is appended at the end.
// Makes the value an object, whatever it was before.
TJsonValue& TJsonValue::Set(std::string name, TJsonValue value) {
  kind_ = Kind::Object;
  for (auto& [key, v] : members_)
    if (key == name) return v = std::move(value);
  members_.emplace_back(std::move(name), std::move(value));
  return members_.back().second;
}

std::string JsonQuote(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string TJsonValue::ToText() const {
  switch (kind_) {
    case Kind::Null: return "null";
    case Kind::Bool: return bool_ ? "true" : "false";
    case Kind::Number: {
      // NaN and the infinities have no JSON form.
      if (!std::isfinite(number_)) return "null";
      char buf[32];
      // A whole number below 1e15 is written as an integer: 42.0 gives "42". Other numbers use
      // %.17g, enough digits to read back the same double: 0.5 gives "0.5".
      if (number_ == std::floor(number_) && std::fabs(number_) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", number_);
      else
        std::snprintf(buf, sizeof buf, "%.17g", number_);
      return buf;
    }
    case Kind::String: return JsonQuote(text_);
    case Kind::Array: {
      std::string out = "[";
      for (size_t i = 0; i < items_.size(); ++i) out += (i ? "," : "") + items_[i].ToText();
      return out + "]";
    }
    case Kind::Object: {
      std::string out = "{";
      for (size_t i = 0; i < members_.size(); ++i)
        out += (i ? "," : "") + JsonQuote(members_[i].first) + ":" + members_[i].second.ToText();
      return out + "}";
    }
  }
  return "null";
}

class TJsonReader {
 public:
  explicit TJsonReader(std::string_view text) : s_(text) {}

  // Exactly one value; only whitespace may follow it.
  TJsonValue Read() {
    TJsonValue v = Value(0);
    Skip();
    if (pos_ != s_.size()) Fail("text after the value");
    return v;
  }

 private:
  std::string_view s_;
  size_t pos_ = 0;

  [[noreturn]] void Fail(const char* what) const {
    throw EJsonError("Malformed JSON answer: " + std::string(what) + " at offset " + std::to_string(pos_));
  }
  void Skip() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }
  bool Take(char c) {
    Skip();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail("unexpected character");
  }
  // Compares at the current position without skipping whitespace. It does not look at the next
  // character: "truex" reads as true, and Read or Take then fails at the 'x'.
  bool Word(std::string_view w) {
    if (s_.substr(pos_, w.size()) != w) return false;
    pos_ += w.size();
    return true;
  }

  TJsonValue Value(int depth) {
    // The top value is depth 0, and each array or object adds one. A value at depth 65 is refused,
    // which bounds the recursion.
    if (depth > 64) Fail("nesting too deep");
    Skip();
    if (pos_ >= s_.size()) Fail("missing value");
    const char c = s_[pos_];
    if (c == '{') {
      ++pos_;
      TJsonValue v = TJsonValue::Object();
      if (Take('}')) return v;
      do {
        Skip();
        if (pos_ >= s_.size() || s_[pos_] != '"') Fail("member name expected");
        std::string name = Text();
        Expect(':');
        // Duplicate names are all kept, in order of appearance.
        v.members_.emplace_back(std::move(name), Value(depth + 1));
      } while (Take(','));
      Expect('}');
      return v;
    }
    if (c == '[') {
      ++pos_;
      TJsonValue v = TJsonValue::Array();
      if (Take(']')) return v;
      do v.items_.push_back(Value(depth + 1));
      while (Take(','));
      Expect(']');
      return v;
    }
    if (c == '"') return TJsonValue::String(Text());
    if (Word("true")) return TJsonValue::Bool(true);
    if (Word("false")) return TJsonValue::Bool(false);
    if (Word("null")) return TJsonValue();
    // Anything else is read as a number, so a stray letter fails there with "value expected".
    return TJsonValue::Number(NumberText());
  }

  // Checks the JSON grammar by hand and only then hands exactly that span to strtod. Example:
  // "-1.5e3" takes the '-', the digits "1", ".5" and "e3", and converts to -1500.
  double NumberText() {
    const size_t start = pos_;
    auto digits = [&] {
      const size_t from = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      return pos_ > from;
    };
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    if (!digits()) Fail("value expected");
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (!digits()) Fail("digits expected");
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (!digits()) Fail("exponent expected");
    }
    return std::strtod(std::string(s_.substr(start, pos_ - start)).c_str(), nullptr);
  }

  // Four hex digits, most significant first: "00e9" gives 0xE9. Letters of either case are
  // accepted.
  unsigned Hex4() {
    if (pos_ + 4 > s_.size()) Fail("short \\u escape");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = s_[pos_++];
      v <<= 4;
      if (h >= '0' && h <= '9') v |= unsigned(h - '0');
      else if (h >= 'a' && h <= 'f') v |= unsigned(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') v |= unsigned(h - 'A' + 10);
      else Fail("bad \\u escape");
    }
    return v;
  }

  // Encodes the code point as 1 to 4 UTF-8 bytes. Example: 0xE9 gives 0xC0|(0xE9>>6) = C3, then
  // 0x80|(0xE9&0x3F) = A9.
  static void PutUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }

  // Called with pos_ on the opening quote. Returns with pos_ just past the closing quote.
  std::string Text() {
    ++pos_;  // the opening quote
    std::string out;
    for (;;) {
      if (pos_ >= s_.size()) Fail("unterminated string");
      const char c = s_[pos_++];
      if (c == '"') return out;
      // JSON forbids raw control characters inside strings; they must be escaped.
      if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) Fail("unterminated string");
      switch (s_[pos_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = Hex4();
          if (cp >= 0xD800 && cp < 0xDC00 && s_.substr(pos_, 2) == "\\u") {
            pos_ += 2;
            const unsigned low = Hex4();
            if (low >= 0xDC00 && low < 0xE000) cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            else cp = 0xFFFD;
          } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;  // a lone surrogate
          }
          PutUtf8(out, cp);
          break;
        }
        default: Fail("bad escape");
      }
    }
  }
};

TJsonValue ParseJson(std::string_view text) { return TJsonReader(text).Read(); }

}  // namespace plat
