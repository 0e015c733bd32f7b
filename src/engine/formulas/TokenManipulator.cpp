/*
 * Wraps the BIFF8 formula reader and writer behind static entry points. Reading turns a byte span
 * into a parsed token list through a fresh conversion context on each call. Writing first checks
 * the list's source text length, then encodes the list into a byte buffer. The size query runs the
 * same encoding with no name list and returns the buffer length, which excludes the 16-bit size
 * the writer may put first. No state is kept between calls.
 */
#include "engine/formulas/TokenManipulator.h"

#include "engine/core/DataStream.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/Biff8FormulaReader.h"
#include "engine/formulas/Biff8FormulaWriter.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokensToText.h"

namespace dzv {
namespace {

// Raises core error 10 with the formula's own text when the list was parsed from more text than
// the xls limit allows. The text is rendered at cell (0,0), in A1 style and with no cell list, so
// relative references print against the first cell.
void CheckTextLength(const TParsedTokenList& tokens) {
  if (tokens.TextLength > DzvConsts::MaxFormulaLenXls)
    DzvRaiseCoreError(10, {TVarRec(GetFormulaText(tokens, 0, 0, 0, nullptr))});
}

}  // namespace

std::unique_ptr<TParsedTokenList> TTokenManipulator::CreateTokensFromBiff8(
    IFormulaNameList* names, int32_t row, int32_t col, TFunctionCache& cache, bool relativeRefs,
    std::span<const uint8_t> data, int32_t start, int32_t length, bool& usesAggregate, bool& usesSubtotal,
    const TSingleFormulaValue* keepUnreadableAs) {
  // A fresh context is made per call, so the aggregate and subtotal flags it fills during
  // conversion describe only this formula before they are copied out.
  TFormulaConvertBiff8ToInternal context;
  context.KeepUnreadableAs = keepUnreadableAs;
  std::unique_ptr<TParsedTokenList> tokens =
      ConvertBiff8ToTokens(context, names, row, col, cache, relativeRefs, data, start, length);
  usesAggregate = context.UsesAggregate;
  usesSubtotal = context.UsesSubtotal;
  return tokens;
}

std::unique_ptr<TParsedTokenList> TTokenManipulator::CreateObjTokensFromBiff8(IFormulaNameList* names, int32_t row,
                                                                              int32_t col, TFunctionCache& cache,
                                                                              std::span<const uint8_t> data,
                                                                              int32_t start, int32_t length) {
  TFormulaConvertBiff8ToInternal context;
  context.Cache = &cache;
  // Sets the table token to be kept as an object; this path reports no usage flags and takes no
  // relativeRefs choice.
  context.TableAsObject = true;
  return context.Convert(names, row, col, data, start, length);
}

int32_t TTokenManipulator::GetBiff8FormulaSize(const TParsedTokenList& tokens, int32_t formulaKind) {
  CheckTextLength(tokens);
  plat::TBytes bytes;
  int32_t expressionLength = 0;
  // Encoded with no name list. The whole buffer counts, extra data after the expression included;
  // expressionLength is ignored.
  EncodeTokensToBiff8(nullptr, tokens, formulaKind, bytes, expressionLength);
  return static_cast<int32_t>(bytes.size());
}

void TTokenManipulator::WriteBiff8Formula(IFormulaNameList* names, IDataStream& writer, int32_t formulaKind,
                                          bool writeSize, const TParsedTokenList& tokens) {
  CheckTextLength(tokens);
  plat::TBytes bytes;
  int32_t expressionLength = 0;
  EncodeTokensToBiff8(names, tokens, formulaKind, bytes, expressionLength);
  // The prefix is expressionLength, not the buffer size, since the bytes may carry extra data
  // after the expression. The cast keeps only the low 16 bits.
  if (writeSize) writer.WriteUInt16(static_cast<uint16_t>(expressionLength));
  writer.WriteBytes(bytes, static_cast<int32_t>(bytes.size()));
}

}  // namespace dzv
