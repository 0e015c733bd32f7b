#pragma once
// Parsed tokens as the public tokens of the workbook API.

#include <memory>

namespace dzv {

class IFormulaGlobals;
class ITokenList;
class TParsedTokenList;

// The tokens in formula order; tokens without a public form become
// TTokenUnsupported. A user-defined call becomes a user-defined function
// token named by its first argument, which it then stands for.
std::shared_ptr<ITokenList> ConvertParsedTokensToTokenList(IFormulaGlobals* globals, const TParsedTokenList& tokens);

}  // namespace dzv
