/*
 * Builds the public tokens of a formula, each constructor checking its arguments and raising a
 * core error before the object can be used. TTokenList owns every token through a unique_ptr in a
 * vector. It checks each index against Count before inserting, deleting or reading.
 */
#include "engine/formulas/PublicTokens.h"

#include <limits>

#include "engine/core/DzvMessages.h"
#include "engine/core/MicroCollections.h"
#include "engine/formulas/FunctionTable.h"
#include "engine/formulas/NamedRanges.h"

namespace dzv {
namespace {

// Never returns: it raises core error 169 with the offending parameter's name, so a constructor
// that calls it leaves no half-built token behind.
[[noreturn]] void NullParameter(const char16_t* name) { DzvRaiseCoreError(169, {TVarRec(name)}); }

}  // namespace

TTokenCellAddress::TTokenCellAddress(plat::UString externalFile, const TCellAddress& address)
    : TToken(TTokenType::CellAddress), ExternalFile(std::move(externalFile)), Address(address) {
  if (address.IsNull()) NullParameter(u"Address");
}

TTokenFunction::TTokenFunction(plat::UString name, int32_t argumentCount)
    : TTokenFunction(std::move(name), argumentCount, false) {}

std::unique_ptr<TTokenFunction> TTokenFunction::UserDefined(plat::UString name, int32_t argumentCount) {
  // Uses new rather than make_unique because the three-argument constructor is private, and
  // make_unique cannot reach it from outside the class.
  return std::unique_ptr<TTokenFunction>(new TTokenFunction(std::move(name), argumentCount, true));
}

TTokenFunction::TTokenFunction(plat::UString name, int32_t argumentCount, bool userDefined)
    : TToken(TTokenType::Function), Name(std::move(name)), ArgumentCount(argumentCount), IsUserDefined(userDefined) {
  if (Name.empty()) NullParameter(u"FunctionName");
  // Only built-in names are looked up in the function table; user-defined names pass with any
  // non-empty text.
  if (!userDefined && !TXlsFunction::FindFunctionByName(Name))
    DzvRaiseCoreError(24, {TVarRec(Name), TVarRec(plat::UString())});
  if (argumentCount < 0 || argumentCount > 255)
    DzvRaiseCoreError(5, {TVarRec(u"ArgumentCount"), TVarRec(argumentCount), TVarRec(0), TVarRec(255)});
}

TTokenWhitespace::TTokenWhitespace(int32_t count, TTokenWhitespaceCharacter character,
                                   TTokenWhitespacePosition position)
    : TToken(TTokenType::Whitespace), Count(count), Character(character), Position(position) {
  if (count < 1)
    DzvRaiseCoreError(5, {TVarRec(u"WhitespaceCount"), TVarRec(count), TVarRec(1),
                          TVarRec(std::numeric_limits<int32_t>::max())});
}

TTokenName::TTokenName(plat::UString name, plat::UString sheet, plat::UString externalFile)
    : TToken(TTokenType::Name), Name(std::move(name)), Sheet(std::move(sheet)), ExternalFile(std::move(externalFile)) {
  if (Name.empty()) NullParameter(u"Name");
  bool builtIn = false;
  // The builtIn result is not consulted here; only the validity of the name decides.
  if (!IsValidNamedRangeName(Name, builtIn)) DzvRaiseCoreError(172, {TVarRec(Name)});
}

TTokenData::TTokenData(TFormulaValue value) : TToken(TTokenType::Data), Value(std::move(value)) {
  if (Value.IsEmpty()) NullParameter(u"Data");
}

TTokenDataArray::TTokenDataArray(TFormulaValueArray2 values) : TToken(TTokenType::DataArray), Values(std::move(values)) {
  if (!Values) NullParameter(u"Data");
}

void TTokenList::Insert(int32_t index, std::unique_ptr<TToken> token) {
  // An index equal to Count is allowed and appends, so Insert(0, t) works on an empty list. Delete
  // and Get accept only 0..Count-1.
  if (index < 0 || index > Count()) RaiseIndexOutOfBounds();
  tokens_.insert(tokens_.begin() + index, std::move(token));
}

void TTokenList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  tokens_.erase(tokens_.begin() + index);
}

const TToken& TTokenList::Get(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  // The reference points into the owned token and stays valid only while that token remains in the
  // list, until Delete or Clear removes it.
  return *tokens_[static_cast<size_t>(index)];
}

}  // namespace dzv
