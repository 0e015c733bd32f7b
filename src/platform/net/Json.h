#pragma once
// JSON values for the online services' answers and requests (RFC 8259): read
// from UTF-8 text with a nesting limit, written back compactly. Numbers are
// doubles; objects keep their members in order.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/Exception.h"

namespace plat {

class EJsonError : public Exception {
 public:
  using Exception::Exception;
};

class TJsonValue {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  TJsonValue() = default;
  static TJsonValue Bool(bool b);
  static TJsonValue Number(double d);
  static TJsonValue String(std::string s);
  static TJsonValue Array();
  static TJsonValue Object();

  Kind GetKind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }

  // Typed reads: the default when the value is of another kind.
  bool AsBool(bool def = false) const { return kind_ == Kind::Bool ? bool_ : def; }
  double AsNumber(double def = 0) const { return kind_ == Kind::Number ? number_ : def; }
  std::string AsString(std::string_view def = {}) const {
    return kind_ == Kind::String ? text_ : std::string(def);
  }

  // Array items and object members (empty for other kinds).
  const std::vector<TJsonValue>& Items() const { return items_; }
  const std::vector<std::pair<std::string, TJsonValue>>& Members() const { return members_; }
  // The member `name` of an object, or a null value.
  const TJsonValue& operator[](std::string_view name) const;

  TJsonValue& Add(TJsonValue item);                        // to an array
  TJsonValue& Set(std::string name, TJsonValue value);     // in an object

  std::string ToText() const;

 private:
  friend class TJsonReader;
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  double number_ = 0;
  std::string text_;
  std::vector<TJsonValue> items_;
  std::vector<std::pair<std::string, TJsonValue>> members_;
};

// Reads a whole JSON text; throws EJsonError on anything malformed, on
// trailing text and on nesting deeper than 64 levels.
TJsonValue ParseJson(std::string_view text);

// `s` as a JSON string literal, quotes included.
std::string JsonQuote(std::string_view s);

}  // namespace plat
