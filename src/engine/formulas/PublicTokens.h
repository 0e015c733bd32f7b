#pragma once
// A formula as the workbook API offers it: simple tokens in reading order
// (addresses, ranges, functions by name, operators, blanks ...), so that a
// program can inspect or build a formula without knowing BIFF8.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/CellAddress.h"
#include "engine/core/FormulaValue.h"
#include "engine/formulas/StructRefToken.h"

namespace dzv {

enum class TTokenType : int32_t {
  CellAddress = 0, RelativeCellAddress, CellRange, RelativeCellRange, Function, Operator, RangeOp, Whitespace,
  Parenthesis, Name, Data, DataArray, MissingArgument, ReferenceError, StructuredReference, Unsupported,
};

// The BIFF8 operator ids.
enum class TOperator : int32_t {
  Add = 3, Sub = 4, Mul = 5, Div = 6, Power = 7, Concat = 8, LT = 9, LE = 10, EQ = 11, GE = 12, GT = 13, NE = 14,
  UPlus = 18, UMinus = 19, Percent = 20,
};
enum class TRangeOp : int32_t { Union = 0, Intersection = 1, Range = 2 };
enum class TTokenWhitespaceCharacter : int32_t { Blank = 0, CarriageReturn = 1 };
enum class TTokenWhitespacePosition : int32_t { BeforeToken = 0, BeforeOpenParen = 1, BeforeCloseParen = 2 };

class TToken {
 public:
  virtual ~TToken() = default;
  const TTokenType Type;

 protected:
  explicit TToken(TTokenType type) : Type(type) {}
};

class TTokenCellAddress final : public TToken {
 public:
  // An empty address raises core error 169 ("Address").
  TTokenCellAddress(plat::UString externalFile, const TCellAddress& address);
  const plat::UString ExternalFile;
  const TCellAddress Address;
};

class TTokenRelativeCellAddress final : public TToken {
 public:
  TTokenRelativeCellAddress(plat::UString externalFile, plat::UString sheet, int32_t rowOffset, int32_t colOffset)
      : TToken(TTokenType::RelativeCellAddress), ExternalFile(std::move(externalFile)), Sheet(std::move(sheet)),
        RowOffset(rowOffset), ColOffset(colOffset) {}
  const plat::UString ExternalFile, Sheet;
  const int32_t RowOffset, ColOffset;
};

struct TTokenRangeCoordinates {
  plat::UString ExternalFile, FirstSheet, LastSheet;
  int32_t FirstRow = 0, FirstCol = 0, LastRow = 0, LastCol = 0;  // 1-based, or offsets when relative
  bool FirstRowAbsolute = false, FirstColAbsolute = false, LastRowAbsolute = false, LastColAbsolute = false;
};

class TTokenCellRange final : public TToken {
 public:
  explicit TTokenCellRange(TTokenRangeCoordinates range) : TToken(TTokenType::CellRange), Range(std::move(range)) {}
  const TTokenRangeCoordinates Range;
};

class TTokenRelativeCellRange final : public TToken {
 public:
  explicit TTokenRelativeCellRange(TTokenRangeCoordinates range)
      : TToken(TTokenType::RelativeCellRange), Range(std::move(range)) {}
  const TTokenRangeCoordinates Range;
};

class TTokenFunction final : public TToken {
 public:
  // A built-in function (core error 24 otherwise, 169 "FunctionName" when
  // empty) with 0 to 255 arguments (core error 5 "ArgumentCount").
  TTokenFunction(plat::UString name, int32_t argumentCount);
  // A user-defined function (a macro or an add-in): any non-empty name;
  // the count leaves out the name that BIFF8 passes as first argument.
  static std::unique_ptr<TTokenFunction> UserDefined(plat::UString name, int32_t argumentCount);
  const plat::UString Name;
  const int32_t ArgumentCount;
  const bool IsUserDefined = false;

 private:
  TTokenFunction(plat::UString name, int32_t argumentCount, bool userDefined);
};

class TTokenOperator final : public TToken {
 public:
  explicit TTokenOperator(TOperator op) : TToken(TTokenType::Operator), Operator(op) {}
  const TOperator Operator;
};

class TTokenRangeOp final : public TToken {
 public:
  explicit TTokenRangeOp(TRangeOp op) : TToken(TTokenType::RangeOp), RangeOp(op) {}
  const TRangeOp RangeOp;
};

class TTokenWhitespace final : public TToken {
 public:
  // At least one character (core error 5 "WhitespaceCount").
  TTokenWhitespace(int32_t count, TTokenWhitespaceCharacter character, TTokenWhitespacePosition position);
  const int32_t Count;
  const TTokenWhitespaceCharacter Character;
  const TTokenWhitespacePosition Position;
};

class TTokenParenthesis final : public TToken {
 public:
  TTokenParenthesis() : TToken(TTokenType::Parenthesis) {}
};

class TTokenName final : public TToken {
 public:
  // A valid defined-name text (core error 172; 169 "Name" when empty).
  TTokenName(plat::UString name, plat::UString sheet, plat::UString externalFile);
  const plat::UString Name, Sheet, ExternalFile;
};

class TTokenData final : public TToken {
 public:
  // An empty value raises core error 169 ("Data").
  explicit TTokenData(TFormulaValue value);
  const TFormulaValue Value;
};

class TTokenDataArray final : public TToken {
 public:
  // An absent array raises core error 169 ("Data").
  explicit TTokenDataArray(TFormulaValueArray2 values);
  const TFormulaValueArray2 Values;
};

class TTokenMissingArgument final : public TToken {
 public:
  TTokenMissingArgument() : TToken(TTokenType::MissingArgument) {}
};

class TTokenReferenceError final : public TToken {
 public:
  TTokenReferenceError(bool isArea, bool is3d, bool other = false)
      : TToken(TTokenType::ReferenceError), IsArea(isArea), Is3d(is3d), Other(other) {}
  const bool IsArea, Is3d, Other;
};

class TTokenStructuredReference final : public TToken {
 public:
  TTokenStructuredReference(plat::UString externalFile, plat::UString table, const TStructRefArgs& specifier)
      : TToken(TTokenType::StructuredReference), ExternalFile(std::move(externalFile)), Table(std::move(table)),
        FirstColumn(specifier.FirstColumnName), LastColumn(specifier.LastColumnName), Specials(specifier.Specials),
        SpaceAfterComma(specifier.SpaceAfterComma), SpaceInside(specifier.SpaceInside) {}
  const plat::UString ExternalFile, Table, FirstColumn, LastColumn;
  const uint8_t Specials;
  const bool SpaceAfterComma, SpaceInside;
};

class TTokenUnsupported final : public TToken {
 public:
  TTokenUnsupported() : TToken(TTokenType::Unsupported) {}
};

class ITokenList {
 public:
  virtual ~ITokenList() = default;
  virtual void Add(std::unique_ptr<TToken> token) = 0;
  virtual void Clear() = 0;
  // "Index out of bounds" outside the list (0..Count for Insert).
  virtual void Insert(int32_t index, std::unique_ptr<TToken> token) = 0;
  virtual void Delete(int32_t index) = 0;
  virtual int32_t Count() const = 0;
  virtual const TToken& Get(int32_t index) const = 0;
  // Forward enumeration from the first token.
  std::vector<std::unique_ptr<TToken>>::const_iterator begin() const { return Tokens().begin(); }
  std::vector<std::unique_ptr<TToken>>::const_iterator end() const { return Tokens().end(); }

 protected:
  virtual const std::vector<std::unique_ptr<TToken>>& Tokens() const = 0;
};

class TTokenList final : public ITokenList {
 public:
  static std::shared_ptr<ITokenList> Create() { return std::make_shared<TTokenList>(); }
  void Add(std::unique_ptr<TToken> token) override { tokens_.push_back(std::move(token)); }
  void Clear() override { tokens_.clear(); }
  void Insert(int32_t index, std::unique_ptr<TToken> token) override;
  void Delete(int32_t index) override;
  int32_t Count() const override { return static_cast<int32_t>(tokens_.size()); }
  const TToken& Get(int32_t index) const override;

 protected:
  const std::vector<std::unique_ptr<TToken>>& Tokens() const override { return tokens_; }

 private:
  std::vector<std::unique_ptr<TToken>> tokens_;
};

}  // namespace dzv
