/*
 * Turns the bytes of a BIFF8 formula into the engine's token list. TReader walks the token bytes
 * from start for length bytes and dispatches each id byte on its base id. Token bodies are read at
 * the token's position. Array constants and memory-area ranges are read from the bytes after the
 * formula, through a second cursor that moves on as those tokens appear. Each token's byte
 * position is recorded with its index, so that byte targets of jump and memory tokens can be
 * turned into token indexes once all tokens are read. Convert handles ids the reader cannot read,
 * and ConvertBiff8ToTokens sets the context before calling it.
 */
#include "engine/formulas/Biff8FormulaReader.h"

#include <memory>
#include <vector>

#include "engine/core/Biff8Strings.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/MicroDictionary.h"
#include "engine/core/StrUtils.h"
#include "engine/core/XlsMessages.h"
#include "engine/core/XlsTraces.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/ArrayDataToken.h"
#include "engine/formulas/AttrTokens.h"
#include "engine/formulas/DataTableTokens.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/FormulaRecordModel.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/FunctionTable.h"
#include "engine/formulas/FunctionTokenFactory.h"
#include "engine/formulas/KeptBiff8Formula.h"
#include "engine/formulas/NameTokens.h"
#include "engine/formulas/OperatorTokens.h"
#include "engine/formulas/TokenListBuilder.h"

namespace dzv {

void TTokenOffset::Add(int32_t position, int32_t index) {
  // Positions are recorded in increasing order as tokens are read, so a repeated position raises
  // instead of replacing an index.
  if (!offsets_.emplace(position, index).second) RaiseDuplicatedKey();
}

int32_t TTokenOffset::GetTokenIndex(int32_t position) const {
  auto it = offsets_.find(position);
  // A target that starts no token (one inside a token's body, or beyond the recorded end) makes
  // the formula invalid.
  if (it == offsets_.end()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  return it->second;
}

void TTokenOffset::RemoveToken(int32_t index) {
  // Called after the token at index is deleted, so every later index moves down by one. Example:
  // tokens at bytes 0, 3 and 6 have indexes 0, 1 and 2; removing 1 maps byte 6 to 1, and byte 3
  // keeps 1, now the token that followed.
  for (auto& [position, i] : offsets_)
    if (i > index) --i;
}

void TFormulaConvertBiff8ToInternal::InitTokenReadContext() {
  // Resets every option of a read, so a reused context starts with no cache, no reference list, no
  // name text and no flags.
  RelativeRefs = false;
  TableAsObject = false;
  Cache = nullptr;
  UsesSubtotal = false;
  UsesAggregate = false;
  KeepUnreadableAs = nullptr;
  NameText = nullptr;
  references_ = nullptr;
}

namespace {

using plat::UString;

// A base id the engine does not read, or a function it does not know.
struct TUnsupportedTokenId {
  int32_t TokenId;
};

constexpr int32_t kSubtotal = 344;
constexpr int32_t kAggregate = 515;
constexpr int32_t kUserDefined = 255;

// Rows and columns of a column field: the column in the low 8 bits, bit 14
// a relative column and bit 15 a relative row.
struct TCellField {
  int32_t Row, Col;
  bool RowAbsolute, ColAbsolute;
};

TCellField DecodeCell(uint16_t row, uint16_t field, bool relative) {
  TCellField c;
  // A clear bit means absolute: field 0xC005 is column 5 with both row and column relative.
  c.RowAbsolute = (field & 0x8000) == 0;
  c.ColAbsolute = (field & 0x4000) == 0;
  const int32_t col = field & 0xFF;
  // Only relative parts of a relative token are offsets: a row of 0xFFFF reads as -1 and a column
  // of 0xFE as -2. Absolute parts, and every part of other tokens, go through BiffRowToRow and
  // BiffColToCol.
  c.Row = relative && !c.RowAbsolute ? static_cast<int16_t>(row) : BiffRowToRow(row);
  c.Col = relative && !c.ColAbsolute ? static_cast<int8_t>(col) : BiffColToCol(col);
  return c;
}

}  // namespace

class TFormulaConvertBiff8ToInternal::TReader {
 public:
  // Extra data follows the formula bytes, so its cursor starts at the formula's end; pos_ starts
  // on the first id byte.
  TReader(TFormulaConvertBiff8ToInternal& context, IFormulaNameList* names, std::span<const uint8_t> data,
          int32_t start, int32_t length)
      : c_(context), names_(names), data_(data), end_(start + length), extra_(start + length), pos_(start) {}

  std::unique_ptr<TParsedTokenList> Read() {
    while (pos_ < end_) {
      // The position is recorded before the token is read, so it maps to the index of the token
      // about to be added, or of the next one when none is added.
      offsets_.Add(pos_, builder_.Count());
      const int32_t id = Byte(pos_);
      // Each reader returns the body length without the id byte, so pos_ lands on the next id.
      pos_ += 1 + ReadToken(id);
    }
    // The end is recorded too, so a jump to the end of the formula resolves to the index after the
    // last token.
    offsets_.Add(pos_, builder_.Count());
    // Targets can lie ahead of a jump, so they become indexes only after every token exists.
    FixJumps();
    return builder_.ToTokenList();
  }

 private:
  uint8_t Byte(int64_t at) const {
    // Reads are checked against all the data, not only the formula's part, because array values
    // and ranges lie after it.
    if (at < 0 || at >= static_cast<int64_t>(data_.size())) throw plat::ERangeError("Range check error");
    return data_[static_cast<size_t>(at)];
  }
  uint16_t U16(int64_t at) const { return BytesGetUInt16(data_, at); }
  double Double(int64_t at) const {
    if (at < 0 || at + 8 > static_cast<int64_t>(data_.size())) throw plat::ERangeError("Range check error");
    return BytesToDouble(data_.data() + at);
  }
  // Counted to the end of all data, which is the space extra data may take.
  int32_t Left(int64_t at) const { return static_cast<int32_t>(static_cast<int64_t>(data_.size()) - at); }

  void Add(TTokenPtr token) { builder_.Add(std::move(token)); }
  void AddShared(int32_t id) { Add(TTokenPtr(SharedToken(id))); }

  // The bytes consumed after the id byte.
  int32_t ReadToken(int32_t id) {
    const int32_t p = pos_;
    const int32_t base = BaseTokenId(id);
    const bool relative = c_.RelativeRefs;
    switch (base) {
      case 0x01: Add(MakeToken<TExp_Token>(U16(p + 1), U16(p + 3))); return 4;
      case 0x02:
        if (c_.TableAsObject) Add(MakeToken<TTableObjToken>(U16(p + 1), U16(p + 3)));
        else Add(MakeToken<TTableToken>(U16(p + 1), U16(p + 3)));
        return 4;
      case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C:
      case 0x0D: case 0x0E: case 0x0F: case 0x10: case 0x11: case 0x12: case 0x13: case 0x14: case 0x15: case 0x16:
        // These ids have no body; a token shared by the engine stands for each.
        AddShared(base);
        return 0;
      case 0x17: {
        int64_t size = 0;
        UString text;
        // The data handed over ends at the formula's end, so a string cannot run into the extra
        // data; the size read is the body length.
        ReadBiff8UnicodeString(false, data_.first(static_cast<size_t>(std::min<int64_t>(end_, data_.size()))), p + 1,
                               size, text);
        Add(builder_.Make<TStrDataToken>(std::move(text)));
        return static_cast<int32_t>(size);
      }
      case 0x19: return ReadAttribute(p);
      case 0x1C: Add(builder_.Make<TErrDataToken>(Byte(p + 1))); return 1;
      case 0x1D: Add(builder_.Make<TBoolDataToken>(Byte(p + 1) == 1)); return 1;
      case 0x1E: Add(builder_.Make<TIntDataToken>(U16(p + 1))); return 2;
      case 0x1F: Add(builder_.Make<TNumDataToken>(Double(p + 1))); return 8;
      case 0x20: {
        // Reading the last of the 7 body bytes raises on a short body before any value is read
        // from the extra data.
        Byte(p + 7);
        auto array = std::make_unique<TArrayDataToken>(id, ReadArray());
        TArrayDataToken* raw = array.get();
        // The cache takes ownership, and the list holds the raw pointer.
        Cache().AddArrayToken(std::move(array));
        Add(TTokenPtr(raw));
        return 7;
      }
      case 0x21: return ReadFunc(id, p);
      case 0x22: return ReadFuncVar(id, p);
      // Byte(p + 4) checks that the 4-byte body is present; the name index is its first two bytes.
      case 0x23: Byte(p + 4); Add(builder_.Make<TNameToken>(id, U16(p + 1))); return 4;
      case 0x24: case 0x2A: {
        const TCellField f = DecodeCell(U16(p + 1), U16(p + 3), false);
        Add(builder_.Make<TRefToken>(id, f.Row, f.Col, f.RowAbsolute, f.ColAbsolute));
        return 4;
      }
      case 0x25: case 0x2B: {
        // Both rows come first (p + 1, p + 3), then both column fields (p + 5, p + 7); a is the
        // first corner and b the last.
        const TCellField a = DecodeCell(U16(p + 1), U16(p + 5), false), b = DecodeCell(U16(p + 3), U16(p + 7), false);
        Add(builder_.Make<TAreaToken>(id, a.Row, a.Col, b.Row, b.Col, a.RowAbsolute, a.ColAbsolute, b.RowAbsolute,
                                  b.ColAbsolute));
        return 8;
      }
      case 0x26: {
        const int32_t size = U16(p + 5);
        // The body is 6 bytes after the id at p, so the sub-expression starts at p + 7 and ends
        // size bytes later; that byte position becomes a token index at the end of Read.
        Add(MakeToken<TMemAreaToken>(id, p + 7 + size, ReadMemAreas()));
        return 6;
      }
      case 0x27: Add(MakeToken<TMemErrToken>(id, p + 7 + U16(p + 5), Byte(p + 1))); return 6;
      case 0x28: Add(MakeToken<TMemNoMemToken>(id, p + 7 + U16(p + 5))); return 6;
      // These have a 2-byte body holding only the size, so the sub-expression starts at p + 3.
      case 0x29: Add(MakeToken<TMemFuncToken>(id, p + 3 + U16(p + 1))); return 2;
      case 0x2E: Add(MakeToken<TMemAreaNToken>(id, p + 3 + U16(p + 1))); return 2;
      case 0x2F: Add(MakeToken<TMemNoMemNToken>(id, p + 3 + U16(p + 1))); return 2;
      case 0x2C: {
        const TCellField f = DecodeCell(U16(p + 1), U16(p + 3), true);
        Add(builder_.Make<TRefNToken>(id, FormatKindCurrent, f.Row, f.Col, f.RowAbsolute, f.ColAbsolute));
        return 4;
      }
      case 0x2D: {
        const TCellField a = DecodeCell(U16(p + 1), U16(p + 5), true), b = DecodeCell(U16(p + 3), U16(p + 7), true);
        Add(builder_.Make<TAreaNToken>(id, FormatKindCurrent, a.Row, a.Col, b.Row, b.Col, a.RowAbsolute, a.ColAbsolute,
                                   b.RowAbsolute, b.ColAbsolute));
        return 8;
      }
      case 0x39:
        Byte(p + 6);
        // Byte(p + 6) checks the 6-byte body first; the constructor takes the name index at p + 3
        // before the sheet index at p + 1.
        Add(builder_.Make<TNameXToken>(id, U16(p + 3), U16(p + 1)));
        return 6;
      case 0x3A: case 0x3C: {
        const int32_t sheet = U16(p + 1);
        // A sheet of this workbook reads as the 2-D token with the same class bits: 0x5A (0x3A
        // plus 0x20) less 0x16 is 0x44 (0x24 plus 0x20), and 0x3C less 0x12 is 0x2A.
        if (Local(sheet)) return ReadToken2d(id - (base == 0x3A ? 0x16 : 0x12), p + 2);
        const TCellField f = DecodeCell(U16(p + 3), U16(p + 5), relative);
        // RelativeRefs decides both how the cell is decoded and which token class is made from the
        // same id.
        if (relative) Add(builder_.Make<TRef3dNToken>(id, FormatKindCurrent, sheet, f.Row, f.Col, f.RowAbsolute, f.ColAbsolute));
        else Add(builder_.Make<TRef3dToken>(id, sheet, f.Row, f.Col, f.RowAbsolute, f.ColAbsolute));
        return 6;
      }
      case 0x3B: case 0x3D: {
        const int32_t sheet = U16(p + 1);
        // 0x3B less 0x16 is 0x25 and 0x3D less 0x12 is 0x2B. The 2-D area reads 8 bytes, so 10
        // come back, as in the 3-D case.
        if (Local(sheet)) return ReadToken2d(id - (base == 0x3B ? 0x16 : 0x12), p + 2);
        const TCellField a = DecodeCell(U16(p + 3), U16(p + 7), relative);
        const TCellField b = DecodeCell(U16(p + 5), U16(p + 9), relative);
        if (relative)
          Add(builder_.Make<TArea3dNToken>(id, FormatKindCurrent, sheet, a.Row, a.Col, b.Row, b.Col, a.RowAbsolute,
                                       a.ColAbsolute, b.RowAbsolute, b.ColAbsolute));
        else
          Add(builder_.Make<TArea3dToken>(id, sheet, a.Row, a.Col, b.Row, b.Col, a.RowAbsolute, a.ColAbsolute,
                                      b.RowAbsolute, b.ColAbsolute));
        return 10;
      }
      default: throw TUnsupportedTokenId{id};
    }
  }

  bool Local(int32_t externSheet) const {
    // Without a reference list no sheet counts as local, so every 3-D token stays 3-D.
    return c_.references_ && c_.references_->IsLocalSheet(externSheet);
  }

  // A 3-D token of this workbook read as its 2-D form: the body after the
  // external-sheet index, 2 bytes more consumed.
  int32_t ReadToken2d(int32_t id, int32_t at) {
    // ReadToken reads fields from pos_ + 1, so pos_ moves to at, one byte before the 2-D body, and
    // is then restored so that Read advances from the real id byte. A 3-D reference returns 4 + 2
    // = 6.
    const int32_t saved = pos_;
    pos_ = at;
    const int32_t consumed = ReadToken(id);
    pos_ = saved;
    return consumed + 2;
  }

  int32_t ReadAttribute(int32_t p) {
    // The bits are tested in this order, and only the first match counts. A space with bit 0x01
    // set still reads as a space, and that bit is passed to the cache.
    const uint8_t attribute = Byte(p + 1);
    const int32_t data = U16(p + 2);
    if (attribute & 0x10) {
      Add(TTokenPtr(&AttrSumToken()));
    } else if (attribute & 0x40) {
      Add(TTokenPtr(Cache().GetSpaceToken(Byte(p + 2), Byte(p + 3), (attribute & 0x01) != 0)));
    } else if (attribute & 0x01) {
      Add(TTokenPtr(&AttrVolatileToken()));
    } else if (attribute & 0x02) {
      // The target is counted from p + 4, the byte after this token.
      Add(MakeToken<TAttrOptIfToken>(p + 4 + data));
    } else if (attribute & 0x04) {
      std::vector<int32_t> targets(static_cast<size_t>(data) + 1);
      // The last table entry is read first, so a short table raises before any target is made.
      U16(p + 4 + 2 * data);
      // Each offset counts from the table's start at p + 4.
      for (int32_t i = 0; i <= data; ++i) targets[static_cast<size_t>(i)] = p + 4 + U16(p + 4 + 2 * i);
      Add(MakeToken<TAttrOptChooseToken>(std::move(targets)));
      // Three body bytes plus one 2-byte entry per target: data 2 gives 3 + 6 = 9.
      return 3 + 2 * (data + 1);
    } else if (attribute == 0 || (attribute & 0x08)) {
      // This target is one byte further than the IF jump's: with p 10 and data 6 it is 21, where
      // the IF jump gives 20.
      Add(MakeToken<TAttrGotoToken>(p + 5 + data));
    }
    // Every attribute except CHOOSE has a 3-byte body; one that matches none of the tests adds no
    // token.
    return 3;
  }

  const TCellFunctionData& FunctionFor(int32_t functionId) {
    if (const TCellFunctionData* f = TXlsFunction::TryGetFunctionById(functionId)) return *f;
    // An unknown id still gets a function entry, so a variable call becomes a token instead of
    // being refused.
    return TXlsFunction::GetOrAddUnknownFunction(functionId);
  }

  int32_t ReadFunc(int32_t id, int32_t p) {
    const int32_t functionId = U16(p + 1);
    const TCellFunctionData* f = TXlsFunction::TryGetFunctionById(functionId);
    // A fixed call of a function whose count varies cannot be read either.
    if (!f || f->MinArgCount != f->MaxArgCount) throw TUnsupportedTokenId{id};
    if (functionId == kSubtotal) c_.UsesSubtotal = true;
    // The function's single argument count is used, and the token comes from the cache.
    Add(TTokenPtr(GetFunctionToken(id, *f, f->MinArgCount, Cache())));
    return 2;
  }

  int32_t ReadFuncVar(int32_t id, int32_t p) {
    // The low 7 bits of the count byte are the argument count; bit 7 is dropped.
    int32_t count = Byte(p + 1) & 0x7F;
    const int32_t functionId = U16(p + 2);
    const TCellFunctionData* f = &FunctionFor(functionId);
    if (functionId == kSubtotal) c_.UsesSubtotal = true;
    if (functionId == kUserDefined && count > 0) {
      if (const TCellFunctionData* future = ResolveFutureName(count)) {
        f = future;
        // The name token counted as the first argument has been removed, so the count drops by
        // one: the name plus two arguments gives 2.
        --count;
      }
    }
    Add(TTokenPtr(GetFunctionToken(id, *f, count, Cache())));
    return 3;
  }

  // The built-in function a user-defined call names through "_xlfn.", its
  // name token removed from the tokens; null when the call is none such.
  const TCellFunctionData* ResolveFutureName(int32_t count) {
    // With no name list there is no name text to check.
    if (!names_) return nullptr;
    int32_t index = 0;
    try {
      std::unique_ptr<TTokenListView> view = builder_.PeekTokenList();
      TParsedTokenList& list = view->List();
      // From the end of the tokens read so far, the last count - 1 arguments are skipped
      // backwards, which leaves the first argument, the one that must be the name.
      list.GoToEnd();
      for (int32_t i = 1; i < count; ++i)
        if (!list.SkipArg()) return nullptr;
      // Position() - 1 is the token just before the cursor, the last token of that first argument.
      index = list.Position() - 1;
      if (index < 0) return nullptr;
    } catch (const EDudoZovCoreException&) {
      return nullptr;  // arguments that do not add up: the call stays as read
    }
    const TBaseParsedToken* token = builder_.GetToken(index);
    const TNameToken* name = AsNameToken(token);
    // Only a workbook name qualifies; a TNameXToken is refused even when AsNameToken returns it.
    if (!name || dynamic_cast<const TNameXToken*>(token)) return nullptr;
    // Name indexes are 1-based, so index 1 is GetName(0).
    if (name->NameIndex < 1 || name->NameIndex > names_->Count()) return nullptr;
    static constexpr plat::UStringView kFuture = u"_xlfn.";
    const UString text = names_->GetName(name->NameIndex - 1);
    // The text must be longer than the prefix, so the bare prefix never matches.
    if (text.size() <= kFuture.size() || !StrStartsWithCmp(text, kFuture, 5)) return nullptr;
    // The rest of the text is looked up upper-cased, so the prefix followed by concat is looked up
    // as CONCAT.
    const TCellFunctionData* f = TXlsFunction::FindFunctionByName(StrToUpperInvariant(text.substr(kFuture.size())));
    if (!f) return nullptr;
    if (f->Id == kAggregate) c_.UsesAggregate = true;
    // The offsets shift with the deletion, so later byte positions still map to the right tokens.
    builder_.Delete(index);
    offsets_.RemoveToken(index);
    return f;
  }

  TFormulaValueArray2 ReadArray() {
    // Counts are stored less one: a byte of 1 and a 16-bit value of 2 give 2 columns and 3 rows.
    const int32_t cols = Byte(extra_) + 1;
    const int32_t rows = U16(extra_ + 1) + 1;
    extra_ += 3;
    // Every value takes at least 4 bytes (an empty text): counts that the
    // rest of the data cannot hold are refused before anything is made.
    if (int64_t(rows) * cols * 4 > Left(extra_)) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    TFormulaValueArray2 values = FormulaArrayCreate(rows, cols);
    // Values are stored row by row in the extra data.
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < cols; ++c) (*values)[static_cast<size_t>(r)][static_cast<size_t>(c)] = ReadArrayValue();
    return values;
  }

  TSingleFormulaValue ReadArrayValue() {
    const uint8_t type = Byte(extra_);
    switch (type) {
      // Every type except text takes 9 bytes. Reading the ninth byte first makes a short value
      // raise before the cursor moves.
      case 0: Byte(extra_ + 8); extra_ += 9; return TSingleFormulaValue();
      case 1: {
        const double v = Double(extra_ + 1);
        extra_ += 9;
        return TSingleFormulaValue::FromNumber(v);
      }
      case 2: {
        int64_t size = 0;
        UString text;
        // Text here may run past the formula's end into the rest of the data; the cursor skips the
        // type byte plus the size read.
        ReadBiff8UnicodeString(true, data_, extra_ + 1, size, text);
        extra_ += 1 + static_cast<int32_t>(size);
        return TSingleFormulaValue::FromString(std::move(text));
      }
      case 4: {
        Byte(extra_ + 8);
        // Any nonzero byte is true here, while the boolean token takes only 1 as true.
        const bool v = Byte(extra_ + 1) != 0;
        extra_ += 9;
        return TSingleFormulaValue::FromBoolean(v);
      }
      case 16: {
        Byte(extra_ + 8);
        const int32_t code = Byte(extra_ + 1);
        extra_ += 9;
        return TSingleFormulaValue::FromError(code);
      }
      // An unknown type raises, with the type, because its length cannot be known.
      default: DzvRaiseXlsError(10, {TVarRec(int32_t(type))});
    }
  }

  std::vector<TMemAreaToken::TRange> ReadMemAreas() {
    const int32_t count = U16(extra_);
    extra_ += 2;
    // Each range takes 8 bytes, so a count the remaining data cannot hold is refused before
    // anything is made.
    if (int64_t(count) * 8 > Left(extra_)) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    std::vector<TMemAreaToken::TRange> ranges(static_cast<size_t>(count));
    for (auto& r : ranges) {
      // Stored as first row, last row, first column, last column, and kept as read, with no row or
      // column conversion.
      r.FirstRow = U16(extra_);
      r.LastRow = U16(extra_ + 2);
      r.FirstCol = U16(extra_ + 4);
      r.LastCol = U16(extra_ + 6);
      extra_ += 8;
    }
    return ranges;
  }

  void FixJumps() {
    // Byte targets set while reading are replaced by token indexes. TAttrOptIfToken is a
    // TAttrGotoToken and every memory token is a TSimpleMemToken, so three casts cover all of
    // them.
    for (int32_t i = builder_.Count() - 1; i >= 0; --i) {
      TBaseParsedToken* t = builder_.GetToken(i);
      if (auto* go = dynamic_cast<TAttrGotoToken*>(t)) {
        go->JumpTo = offsets_.GetTokenIndex(go->JumpTo);
      } else if (auto* choose = dynamic_cast<TAttrOptChooseToken*>(t)) {
        for (int32_t& jump : choose->Jumps) jump = offsets_.GetTokenIndex(jump);
      } else if (auto* mem = dynamic_cast<TSimpleMemToken*>(t)) {
        mem->EndPosition = offsets_.GetTokenIndex(mem->EndPosition);
      }
    }
  }

  TFunctionCache& Cache() {
    // Only arrays, spaces and functions need the cache, so a formula without them reads with none
    // set.
    if (!c_.Cache) DzvRaiseXlsError(XlsMsg::InternalError);
    return *c_.Cache;
  }

  TFormulaConvertBiff8ToInternal& c_;
  IFormulaNameList* names_;
  std::span<const uint8_t> data_;
  // end_ is the first byte after the formula, extra_ the next byte of extra data, and pos_ the
  // current token's id byte.
  int32_t end_, extra_, pos_;
  TParsedTokenListBuilder builder_;
  // Maps the byte position of each token's id, and of the end, to a token index.
  TTokenOffset offsets_;
};

std::unique_ptr<TParsedTokenList> TFormulaConvertBiff8ToInternal::Convert(IFormulaNameList* names, int32_t row,
                                                                          int32_t col, std::span<const uint8_t> data,
                                                                          int32_t start, int32_t length) {
  // Start and length are checked against the data before any reading, so the formula's end lies
  // within it.
  if (start < 0 || length < 0 || int64_t(start) + length > static_cast<int64_t>(data.size()))
    throw plat::ERangeError("Range check error");
  try {
    TReader reader(*this, names, data, start, length);
    return reader.Read();
  } catch (const TUnsupportedTokenId& unsupported) {
    if (KeepUnreadableAs) {
      // The formula bytes are kept and, separately, every byte after them, where its extra data
      // lies.
      const auto at = data.begin() + start;
      return MakeKeptBiff8Formula(TKeptBiff8Formula(plat::TBytes(at, at + length), plat::TBytes(at + length, data.end())),
                                  *KeepUnreadableAs);
    }
    // Outside recovery, a name's formula is reported with the name text and the id.
    if (NameText && (!names || !names->RecoveryMode()))
      DzvRaiseXlsError(9, {TVarRec(*NameText), TVarRec(unsupported.TokenId)});
    // Outside recovery, a cell's formula is reported with its 1-based row and column and the id.
    if (!names || !names->RecoveryMode())
      DzvRaiseXlsError(8, {TVarRec(row + 1), TVarRec(col + 1), TVarRec(unsupported.TokenId)});
    // Reaching here means recovery mode, so names is non-null. The problem is traced and the
    // formula reads as empty.
    if (DudoZovTrace::HasListener())
      DudoZovTrace::Write(std::make_unique<TRecoveryInvalidFormulaTokens>(DzvGetXlsMessage(92), names->FileName()));
    return std::make_unique<TParsedTokenList>();
  }
}

std::unique_ptr<TParsedTokenList> ConvertBiff8ToTokens(TFormulaConvertBiff8ToInternal& context,
                                                       IFormulaNameList* names, int32_t row, int32_t col,
                                                       TFunctionCache& cache, bool relativeRefs,
                                                       std::span<const uint8_t> data, int32_t start, int32_t length) {
  context.Cache = &cache;
  // TableAsObject is reset here, while the reference list, name text and kept-formula target stay
  // as the caller set them.
  context.RelativeRefs = relativeRefs;
  context.TableAsObject = false;
  return context.Convert(names, row, col, data, start, length);
}

}  // namespace dzv
