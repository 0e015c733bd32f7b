#pragma once
// The stack on which formula text is rebuilt from reverse Polish tokens,
// with the blanks and line breaks that attribute tokens kept until the next
// item takes them.

#include <cstdint>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzv {

class TStringStack {
 public:
  virtual ~TStringStack() = default;
  virtual void Push(plat::UString text) { items_.push_back(std::move(text)); }
  // An empty stack raises xls message 4: the tokens lack an operand.
  void Pop(plat::UString& text);
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }

 private:
  std::vector<plat::UString> items_;
};

class TFormulaStack final : public TStringStack {
 public:
  // Before the next operand or operator.
  plat::UString FmSpaces;
  // Before the next opening parenthesis.
  plat::UString FmPreSpaces;
  // Before the next closing parenthesis.
  plat::UString FmPostSpaces;

  // Pushes and clears the three collectors.
  void Push(plat::UString text) override;
  // Kinds 0, 2, 4 add blanks, 1, 3, 5 line feeds; 6 adds nothing.
  void AddSpaces(int32_t kind, int32_t count);
};

}  // namespace dzv
