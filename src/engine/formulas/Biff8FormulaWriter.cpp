/*
 * Encodes a parsed token list as BIFF8 formula bytes: the expression, then the extra data of array
 * constants and memory areas. TEncoder writes each token into expr_ or extra_ and records the byte
 * offset where each token starts. Any token that Allowed rejects for the formula kind becomes an
 * #N/A error constant. If, goto, choose and memory tokens leave zeroed 2-byte fields. Those fields
 * are filled only after every token is written and after "_xlfn." name tokens are inserted before
 * future-function calls, because each insertion shifts later offsets. Biff8ExtraDataSize runs the
 * same encoding to measure the extra data.
 */
#include "engine/formulas/Biff8FormulaWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "engine/core/Biff8Strings.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMath.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/StrUtils.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/ArrayDataToken.h"
#include "engine/formulas/AttrTokens.h"
#include "engine/formulas/DataTableTokens.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/FormulaRecordModel.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/FunctionToken.h"
#include "engine/formulas/KeptBiff8Formula.h"
#include "engine/formulas/NameTokens.h"
#include "engine/formulas/OperatorTokens.h"
#include "engine/formulas/StructRefToken.h"
#include "engine/formulas/TokenListBuilder.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

using plat::TBytes;
using plat::UString;

// Says whether a token with this base id may appear in a formula of this kind; false makes the
// caller write #N/A instead. Name formulas deny a fixed set of ids. Data validation and
// conditional formats share one deny list, but 0x3B and 0x3D stay open to conditional formats
// only. Charts accept only the ids listed. Every other kind accepts everything.
bool Allowed(int32_t kind, int32_t base) {
  switch (kind) {
    case FormulaKindName:
      return !(base == 0x01 || base == 0x02 || base == 0x24 || base == 0x25 || (base >= 0x2A && base <= 0x2D));
    case FormulaKindDataValidation:
    case FormulaKindConditionalFormat:
      switch (base) {
        case 0x01: case 0x02: case 0x0F: case 0x10: case 0x20: case 0x26: case 0x28: case 0x39: case 0x3A: case 0x3C:
          return false;
        case 0x3B: case 0x3D:
          return kind == FormulaKindConditionalFormat;
        default:
          return true;
      }
    case FormulaKindChart:
      return base == 0x10 || base == 0x15 || base == 0x29 || (base >= 0x39 && base <= 0x3D);
    default:
      return true;
  }
}

// A relative offset of an N token: rows -32768..32766, columns -128..126.
uint16_t RowOffsetToBiff(int32_t offset) {
  // The cast keeps the two's-complement bits: -1 becomes 0xFFFF and 32766 becomes 0x7FFE.
  if (offset < -32768 || offset >= 32767) DzvRaiseXlsError(XlsMsg::ErrTooManyRows, {TVarRec(offset), TVarRec(65536)});
  return static_cast<uint16_t>(offset);
}
uint8_t ColOffsetToBiff(int32_t offset) {
  // For example, -2 becomes 0xFE and 126 becomes 0x7E.
  if (offset < -128 || offset >= 127) DzvRaiseXlsError(XlsMsg::ErrTooManyColumns, {TVarRec(offset), TVarRec(256)});
  return static_cast<uint8_t>(offset);
}

// Selects how FixJumps computes the value: If and Goto use JumpTo, Choose fills one entry per
// jump, and Memory uses EndPosition.
enum class TJumpKind { If, Goto, Choose, Memory };
// A 2-byte field in expr_ that stays zero until FixJumps. Position is its byte offset and Token is
// the index of the token that owns it.
struct TJumpField {
  int32_t Position;
  int32_t Token;
  TJumpKind Kind;
};

// Use once per formula: Encode appends to expr_, extra_, jumps_ and futureCalls_ without clearing
// them.
class TEncoder {
 public:
  // tokens is held by reference and must outlive the encoder. When names is null, future-function
  // name indexes are written as 0.
  TEncoder(IFormulaNameList* names, const TParsedTokenList& tokens, int32_t kind)
      : names_(names), tokens_(tokens), kind_(kind) {}

  void Encode(TBytes& bytes, int32_t& expressionLength) {
    if (const TKeptBiff8Formula* kept = KeptBiff8FormulaOf(&tokens_)) {
      // A formula kept as read goes back as it came.
      expressionLength = static_cast<int32_t>(kept->Expression.size());
      bytes = kept->Expression;
      bytes.insert(bytes.end(), kept->Extra.begin(), kept->Extra.end());
      return;
    }
    const int32_t count = tokens_.Count();
    // One entry per token plus an end entry, so a jump to index count resolves to the end of the
    // expression.
    starts_.assign(static_cast<size_t>(count) + 1, 0);
    for (int32_t i = 0; i < count; ++i) {
      starts_[static_cast<size_t>(i)] = Size();
      const TBaseParsedToken& token = *tokens_.GetToken(i);
      const int32_t base = token.GetBaseId();
      // Tokens with a negative base id skip this check; WriteToken checks a structured reference's
      // saved image instead.
      if (base >= 0 && !Allowed(kind_, base)) {
        Byte(0x1C);
        Byte(0x2A);
      } else {
        WriteToken(i, token, base);
      }
    }
    starts_[static_cast<size_t>(count)] = Size();
    // This must run before FixJumps. Each insertion adds 5 bytes and shifts starts_ and jump
    // positions, and the length is taken afterwards so it counts them.
    for (int32_t call : futureCalls_) InsertFutureName(call);
    FixJumps();
    expressionLength = Size();
    bytes = std::move(expr_);
    // Extra data follows the expression in the order the tokens wrote it.
    bytes.insert(bytes.end(), extra_.begin(), extra_.end());
  }

 private:
  int32_t Size() const { return static_cast<int32_t>(expr_.size()); }
  void Byte(uint32_t v) { expr_.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    Byte(v & 0xFF);
    Byte((v >> 8) & 0xFF);
  }
  void Zeros(int32_t n) { expr_.insert(expr_.end(), static_cast<size_t>(n), 0); }
  void Jump(int32_t token, TJumpKind kind) { jumps_.push_back({Size(), token, kind}); }
  static void Append(TBytes& to, const void* from, size_t n) {
    const auto* p = static_cast<const uint8_t*>(from);
    to.insert(to.end(), p, p + n);
  }
  static void ExtraU16(TBytes& to, uint32_t v) {
    to.push_back(static_cast<uint8_t>(v));
    to.push_back(static_cast<uint8_t>(v >> 8));
  }

  void WriteToken(int32_t index, const TBaseParsedToken& token, int32_t base) {
    // Only tokens with a negative base id are tried as structured references.
    if (const auto* structRef = base < 0 ? dynamic_cast<const TStructRefToken*>(&token) : nullptr) {
      // The area it stood for when the save began; an area the record
      // cannot hold is #N/A, as any other such token, but a one-cell tRef3d
      // is written as the tArea3d of that cell where the record takes one.
      const plat::TBytes& image = structRef->SaveImage;
      // An empty image is written as error constant 0x17.
      if (image.empty()) {
        Byte(0x1C);
        Byte(0x17);
      } else if ((image[0] & 0x3F) == 0x3A && image.size() == 7 && !Allowed(kind_, 0x3A) && Allowed(kind_, 0x3B)) {
        // Sheet, row and column; then the sheet, the row twice, the column twice.
        Byte(image[0] + 1u);
        // The id byte plus one keeps the class bits, so 0x3A becomes 0x3B. Offsets 1, 3 and 5 hold
        // the sheet, row and column, so 7 bytes in become 11 bytes out, and the cell becomes the
        // area row..row, col..col.
        for (const int32_t at : {1, 3, 3, 5, 5}) expr_.insert(expr_.end(), image.begin() + at, image.begin() + at + 2);
      } else if (!Allowed(kind_, image[0] & 0x3F)) {
        Byte(0x1C);
        Byte(0x2A);
      } else {
        expr_.insert(expr_.end(), image.begin(), image.end());
      }
      return;
    }
    // An unsupported token raises an internal error instead of becoming #N/A.
    if (dynamic_cast<const TUnsupportedToken*>(&token)) DzvRaiseXlsError(XlsMsg::InternalError);
    const int32_t id = token.GetId();
    // Attributes write their own 0x19 byte and sub-bytes, so this returns before the id byte.
    if (base == 0x19) return WriteAttribute(index, token);
    // The full id is written, not base, so variants that share a case keep their own first byte.
    Byte(static_cast<uint32_t>(id));
    switch (base) {
      case 0x01: {
        const auto& exp = static_cast<const TExp_Token&>(token);
        CheckBiff8Row(exp.Row);
        CheckBiff8Col(exp.Col);
        U16(exp.Row);
        U16(exp.Col);
        return;
      }
      case 0x02: {
        const auto& table = static_cast<const TTableCellToken&>(token);
        // An object table token skips the range checks, and its row and column are written as
        // stored.
        if (!dynamic_cast<const TTableObjToken*>(&token)) {
          CheckBiff8Row(table.Row);
          CheckBiff8Col(table.Col);
        }
        U16(static_cast<uint32_t>(table.Row));
        U16(static_cast<uint32_t>(table.Col));
        return;
      }
      case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C:
      case 0x0D: case 0x0E: case 0x0F: case 0x10: case 0x11: case 0x12: case 0x13: case 0x14: case 0x15: case 0x16:
        // These ids carry no bytes after the id.
        return;
      case 0x17: {
        const UString text = static_cast<const TStrDataToken&>(token).GetText();
        if (static_cast<int32_t>(text.size()) > DzvConsts::MaxFormulaStringLen)
          DzvRaiseCoreError(166, {TVarRec(text), TVarRec(UString())});
        const TExcelString s(1, text, false);
        const size_t at = expr_.size();
        // expr_ grows by TotalSize, and CopyToBytes fills the new space from the old end.
        expr_.resize(at + static_cast<size_t>(s.TotalSize()));
        s.CopyToBytes(expr_, static_cast<int64_t>(at));
        return;
      }
      case 0x1C: return Byte(static_cast<uint32_t>(static_cast<const TErrDataToken&>(token).GetErrorCode()));
      case 0x1D: return Byte(static_cast<const TBoolDataToken&>(token).GetBoolean() ? 1 : 0);
      case 0x1E: {
        const double v = MathRound(static_cast<const TDataToken&>(token).Value.GetAsNumber());
        // Example: 70000.4 rounds to 70000, and fmod gives 4464, written as 0x1170. For -1, fmod
        // gives -1, and its low 16 bits, 0xFFFF, are written. NaN or infinity writes 0.
        return U16(static_cast<uint32_t>(static_cast<int64_t>(std::isfinite(v) ? std::fmod(v, 65536.0) : 0)));
      }
      case 0x1F: {
        const double v = static_cast<const TDataToken&>(token).Value.GetAsNumber();
        // The double's 8 bytes are copied in host memory order.
        return Append(expr_, &v, 8);
      }
      case 0x20:
        // Seven reserved zero bytes follow the id; the array's values go to extra_.
        Zeros(7);
        return WriteArray(static_cast<const TArrayDataToken&>(token));
      case 0x21: case 0x22: return WriteFunction(index, token, base);
      case 0x23:
        U16(static_cast<uint32_t>(static_cast<const TNameToken&>(token).NameIndex));
        return U16(0);
      case 0x39: {
        const auto& name = static_cast<const TNameXToken&>(token);
        U16(static_cast<uint32_t>(name.ExternSheet));
        U16(static_cast<uint32_t>(name.NameIndex));
        return U16(0);
      }
      case 0x24: case 0x2A: case 0x2C: return WriteRef(static_cast<const TRefToken&>(token), base == 0x2A);
      case 0x25: case 0x2B: case 0x2D: return WriteArea(static_cast<const TAreaToken&>(token), base == 0x2B);
      case 0x3A: case 0x3C:
        U16(static_cast<uint32_t>(token.GetExternSheet()));
        return WriteRef(static_cast<const TRefToken&>(token), base == 0x3C);
      case 0x3B: case 0x3D:
        U16(static_cast<uint32_t>(token.GetExternSheet()));
        return WriteArea(static_cast<const TAreaToken&>(token), base == 0x3D);
      case 0x26: case 0x27: case 0x28: {
        const auto& mem = static_cast<const TSimpleMemToken&>(token);
        const auto* error = dynamic_cast<const TMemErrToken*>(&token);
        // The first of four reserved bytes holds the error code of a TMemErrToken, and 0 for other
        // memory tokens.
        Byte(error ? static_cast<uint32_t>(error->ErrorCode) : 0);
        Zeros(3);
        // FixJumps later sets this length to the distance from the field's end to the start of the
        // token at EndPosition.
        Jump(index, TJumpKind::Memory);
        U16(0);
        // Only a memory area token adds ranges to extra_.
        if (const auto* area = dynamic_cast<const TMemAreaToken*>(&mem)) WriteMemAreas(*area);
        return;
      }
      case 0x29: case 0x2E: case 0x2F:
        Jump(index, TJumpKind::Memory);
        return U16(0);
      default:
        DzvRaiseXlsError(XlsMsg::InternalError);
    }
  }

  void WriteAttribute(int32_t index, const TBaseParsedToken& token) {
    Byte(0x19);
    if (dynamic_cast<const TAttrSumToken*>(&token)) {
      Byte(0x10);
      U16(0);
    } else if (const auto* space = dynamic_cast<const TAttrSpaceToken*>(&token)) {
      // Kind and count are single bytes, so only the low 8 bits of each are kept.
      Byte(space->Volatile ? 0x41 : 0x40);
      Byte(static_cast<uint32_t>(space->SpaceKind));
      Byte(static_cast<uint32_t>(space->SpaceCount));
    } else if (dynamic_cast<const TAttrVolatileToken*>(&token)) {
      Byte(0x01);
      U16(0);
    } else if (dynamic_cast<const TAttrOptIfToken*>(&token)) {
      Byte(0x02);
      // If and goto fields are filled later by FixJumps.
      Jump(index, TJumpKind::If);
      U16(0);
    } else if (dynamic_cast<const TAttrGotoToken*>(&token)) {
      Byte(0x08);
      Jump(index, TJumpKind::Goto);
      U16(0);
    } else if (const auto* choose = dynamic_cast<const TAttrOptChooseToken*>(&token)) {
      // An empty table or more than 65536 entries raises, so the count field, entries minus one,
      // fits 16 bits. For 3 entries the count is 2 and the table takes 6 bytes.
      if (choose->Jumps.empty() || choose->Jumps.size() > 0x10000) DzvRaiseXlsError(XlsMsg::InternalError);
      Byte(0x04);
      U16(static_cast<uint32_t>(choose->Jumps.size() - 1));
      Jump(index, TJumpKind::Choose);
      Zeros(static_cast<int32_t>(choose->Jumps.size()) * 2);
    } else {
      DzvRaiseXlsError(XlsMsg::InternalError);
    }
  }

  void WriteFunction(int32_t index, const TBaseParsedToken& token, int32_t base) {
    const TBaseFunctionToken* f = AsFunctionToken(&token);
    if (!f) DzvRaiseXlsError(XlsMsg::InternalError);
    const TCellFunctionData& data = *f->GetFunctionData();
    // Base 0x21 writes only the 16-bit id. Base 0x22 writes an argument-count byte first.
    if (base == 0x21) return U16(static_cast<uint32_t>(data.Id));
    // A function with an "_xlfn." name becomes a call to id 255 with one extra argument, the name
    // that InsertFutureName adds. For example, 2 arguments give count byte 3.
    if (!data.GetXlfnFunctionName().empty()) {
      futureCalls_.push_back(index);
      Byte(static_cast<uint32_t>(f->ArgCount + 1));
      return U16(255);
    }
    Byte(static_cast<uint32_t>(f->ArgCount));
    U16(static_cast<uint32_t>(data.Id));
  }

  // Row and column field of a reference; N tokens store relative parts as
  // offsets, error references clamp what BIFF8 cannot hold.
  uint32_t Row(int32_t row, bool absolute, bool n, bool error) const {
    // The relative part of an N token becomes an offset. Other parts go through RowToBiffRow, and
    // error tokens first clamp rows above 0xFFFF.
    if (n && !absolute) return RowOffsetToBiff(row);
    if (error && row > 0xFFFF) row = 0xFFFF;
    return static_cast<uint32_t>(RowToBiffRow(row));
  }
  uint32_t ColField(int32_t col, bool colAbsolute, bool rowAbsolute, bool n, bool error) const {
    uint32_t field = 0;
    if (n && !colAbsolute) {
      field = ColOffsetToBiff(col);
    } else {
      if (error && col > 255) col = 255;
      field = static_cast<uint32_t>(ColToBiffCol(col));
    }
    // The relative flags live in the column field. Column 3, relative, with an absolute row gives
    // 0x4003; both relative gives 0xC003.
    if (!colAbsolute) field |= 0x4000;
    if (!rowAbsolute) field |= 0x8000;
    return field;
  }

  void WriteRef(const TRefToken& ref, bool error) {
    const bool n = ref.IsNToken();
    U16(Row(ref.Row, ref.RowAbsolute, n, error));
    U16(ColField(ref.Col, ref.ColAbsolute, ref.RowAbsolute, n, error));
  }

  void WriteArea(const TAreaToken& a, bool error) {
    const bool n = a.IsNToken();
    U16(Row(a.FirstRow, a.FirstRowAbsolute, n, error));
    U16(Row(a.LastRow, a.LastRowAbsolute, n, error));
    U16(ColField(a.FirstCol, a.FirstColAbsolute, a.FirstRowAbsolute, n, error));
    U16(ColField(a.LastCol, a.LastColAbsolute, a.LastRowAbsolute, n, error));
  }

  void WriteArray(const TArrayDataToken& token) {
    // With null or empty Data, rows and cols are 0, so error 103 is raised with -1 and 256.
    const int32_t rows = token.Data ? static_cast<int32_t>(token.Data->size()) : 0;
    const int32_t cols = rows > 0 ? static_cast<int32_t>((*token.Data)[0].size()) : 0;
    if (cols < 1 || cols > 256) DzvRaiseCoreError(103, {TVarRec(cols - 1), TVarRec(256)});
    if (rows < 1 || rows > DzvConsts::MaxRowCount())
      DzvRaiseCoreError(104, {TVarRec(rows - 1), TVarRec(DzvConsts::MaxRowCount())});
    // Header: cols-1 as a byte, then rows-1 as 16 bits. A 2-row, 3-column array gives 0x02, 0x01,
    // 0x00.
    extra_.push_back(static_cast<uint8_t>(cols - 1));
    ExtraU16(extra_, static_cast<uint32_t>(rows - 1));
    // Values are written row by row, cols per row. Shorter rows are padded with empty values, and
    // values past the first row's width are dropped.
    for (const auto& row : *token.Data)
      for (int32_t c = 0; c < cols; ++c)
        WriteArrayValue(c < static_cast<int32_t>(row.size()) ? row[static_cast<size_t>(c)] : TSingleFormulaValue());
  }

  // Each value is a tag byte plus payload. Every kind except strings takes 8 payload bytes, so 9
  // bytes in total.
  void WriteArrayValue(const TSingleFormulaValue& v) {
    static const uint8_t kZeros[8] = {};
    switch (v.Kind) {
      case TFormulaValueKind::Empty:
        extra_.push_back(0);
        return Append(extra_, kZeros, 8);
      case TFormulaValueKind::Number: {
        extra_.push_back(1);
        return Append(extra_, &v.Number, 8);
      }
      case TFormulaValueKind::StringValue: {
        UString text = v.GetAsString();
        // Strings are cut to 255 characters before encoding.
        if (text.size() > 255) text.resize(255);
        const TExcelString s(2, std::move(text), false);
        extra_.push_back(2);
        const size_t at = extra_.size();
        extra_.resize(at + static_cast<size_t>(s.TotalSize()));
        s.CopyToBytes(extra_, static_cast<int64_t>(at));
        return;
      }
      case TFormulaValueKind::Boolean:
        extra_.push_back(4);
        extra_.push_back(v.GetAsBoolean() ? 1 : 0);
        return Append(extra_, kZeros, 7);
      case TFormulaValueKind::Error:
        extra_.push_back(16);
        extra_.push_back(static_cast<uint8_t>(v.GetAsError()));
        return Append(extra_, kZeros, 7);
      default:
        DzvRaiseXlsError(10, {TVarRec(FormulaValueKindName(v.Kind))});
    }
  }

  void WriteMemAreas(const TMemAreaToken& area) {
    // A count, then 8 bytes per range; two ranges take 18 bytes.
    ExtraU16(extra_, static_cast<uint32_t>(area.Ranges.size()));
    for (const TMemAreaToken::TRange& r : area.Ranges) {
      ExtraU16(extra_, static_cast<uint32_t>(RowToBiffRow(r.FirstRow)));
      ExtraU16(extra_, static_cast<uint32_t>(RowToBiffRow(r.LastRow)));
      ExtraU16(extra_, static_cast<uint32_t>(ColToBiffCol(r.FirstCol)));
      ExtraU16(extra_, static_cast<uint32_t>(ColToBiffCol(r.LastCol)));
    }
  }

  // The 1-based index of the function name of a future function.
  int32_t FutureNameIndex(const UString& text) const {
    if (!names_) return 0;
    for (int32_t i = 0; i < names_->Count(); ++i)
      if (names_->IsMacroFunction(i) && StrEquals(names_->GetName(i), text, 5)) return i + 1;
    DzvRaiseCoreError(52, {TVarRec(text)});
  }

  // ptgName of the "_xlfn." name before the first argument of a call.
  void InsertFutureName(int32_t call) {
    const TBaseFunctionToken& f = *AsFunctionToken(tokens_.GetToken(call));
    const int32_t nameIndex = FutureNameIndex(f.GetFunctionData()->GetXlfnFunctionName());
    int32_t first = call;
    {
      // tokens_ is held const, so the skipping happens on a list built from the same token
      // pointers.
      std::vector<TBaseParsedToken*> raw;
      for (int32_t i = 0; i < tokens_.Count(); ++i) raw.push_back(tokens_.GetToken(i));
      TTokenListView view(std::move(raw));
      TParsedTokenList& list = view.List();
      list.SetPosition(call);
      // Skipping ArgCount arguments from the call leaves the position at the start of the first
      // argument. With no arguments it stays at the call itself.
      for (int32_t i = 0; i < f.ArgCount; ++i) list.CheckSkipArg();
      first = list.Position();
    }
    while (first > 0 && dynamic_cast<const TSimpleMemToken*>(tokens_.GetToken(first - 1))) --first;
    const int32_t at = starts_[static_cast<size_t>(first)];
    // Same layout as case 0x23 in WriteToken: id, 16-bit index, two zero bytes.
    const uint8_t name[5] = {0x23, static_cast<uint8_t>(nameIndex), static_cast<uint8_t>(nameIndex >> 8), 0, 0};
    expr_.insert(expr_.begin() + at, name, name + 5);
    // starts_[first] stays at `at` and now points at the name, so a jump to that token lands on
    // the name. Later tokens and any jump fields at or after `at` move by 5.
    for (size_t i = static_cast<size_t>(first) + 1; i < starts_.size(); ++i) starts_[i] += 5;
    for (TJumpField& j : jumps_)
      if (j.Position >= at) j.Position += 5;
  }

  int32_t TargetStart(int32_t target) const {
    // A target equal to the token count is valid and maps to the end entry.
    if (target < 0 || target >= static_cast<int32_t>(starts_.size())) DzvRaiseXlsError(XlsMsg::InternalError);
    return starts_[static_cast<size_t>(target)];
  }

  void Put(int32_t at, int32_t value) {
    // Writes the low 16 bits, low byte first; negative distances wrap.
    expr_[static_cast<size_t>(at)] = static_cast<uint8_t>(value);
    expr_[static_cast<size_t>(at) + 1] = static_cast<uint8_t>(value >> 8);
  }

  void FixJumps() {
    for (const TJumpField& j : jumps_) {
      const TBaseParsedToken* token = tokens_.GetToken(j.Token);
      const int32_t f = j.Position;
      switch (j.Kind) {
        case TJumpKind::If:
          // Measured from the field's end: a field at 10 with its target at 25 stores 13.
          Put(f, TargetStart(static_cast<const TAttrGotoToken*>(token)->JumpTo) - (f + 2));
          break;
        case TJumpKind::Goto:
          // One less than If, so the same case stores 12.
          Put(f, TargetStart(static_cast<const TAttrGotoToken*>(token)->JumpTo) - (f + 2) - 1);
          break;
        case TJumpKind::Choose: {
          const auto& jumps = static_cast<const TAttrOptChooseToken*>(token)->Jumps;
          // Entry k sits at f+2k, but every entry is measured from the table's start f.
          for (size_t k = 0; k < jumps.size(); ++k) Put(f + 2 * static_cast<int32_t>(k), TargetStart(jumps[k]) - f);
          break;
        }
        case TJumpKind::Memory:
          Put(f, TargetStart(static_cast<const TSimpleMemToken*>(token)->EndPosition) - (f + 2));
          break;
      }
    }
  }

  IFormulaNameList* names_;
  const TParsedTokenList& tokens_;
  int32_t kind_;
  // expr_ collects the expression; extra_ collects array and memory-area data in token order.
  TBytes expr_, extra_;
  std::vector<int32_t> starts_;
  std::vector<TJumpField> jumps_;
  // Call indexes in ascending order, since Encode visits tokens in order.
  std::vector<int32_t> futureCalls_;
};

}  // namespace

// Replaces bytes with the expression followed by the extra data; expressionLength marks where they
// split. Failures raise.
void EncodeTokensToBiff8(IFormulaNameList* names, const TParsedTokenList& tokens, int32_t formulaKind, TBytes& bytes,
                         int32_t& expressionLength) {
  TEncoder(names, tokens, formulaKind).Encode(bytes, expressionLength);
}

// Encodes the whole formula and returns the byte count after the expression. Any plat::Exception
// during encoding yields 0.
int64_t Biff8ExtraDataSize(IFormulaNameList* names, const TParsedTokenList& tokens, int32_t formulaKind) {
  try {
    TBytes bytes;
    int32_t expressionLength = 0;
    EncodeTokensToBiff8(names, tokens, formulaKind, bytes, expressionLength);
    return std::max<int64_t>(static_cast<int64_t>(bytes.size()) - expressionLength, 0);
  } catch (const plat::Exception&) {
    return 0;
  }
}

}  // namespace dzv
