/*
 * Each keyword function builds its TSwitchTable once, as a function-local static made on its first
 * call, and returns the table's Find result for the given text. XmlTextToBoolean sits on top of
 * XmlBooleanKeyword and turns every id except the two Boolean ones into a core error.
 */
#include "engine/core/KeywordIds.h"

#include "engine/core/DzvMessages.h"
#include "engine/core/SwitchTable.h"

namespace dzv {

// The caller lower-cases first, since the match is exact: "#All" would find nothing.
int32_t StructRefItemId(plat::UStringView lowerText) {
  static const TSwitchTable t{{u"#all", StructRefAll},       {u"#headers", StructRefHeaders},
                              {u"#data", StructRefData},     {u"#totals", StructRefTotals},
                              {u"#this row", StructRefThisRow}};
  return t.Find(lowerText);
}

int32_t CellInfoKeyword(plat::UStringView lowerText) {
  static const TSwitchTable t{{u"address", CellInfoAddress}, {u"col", CellInfoCol},         {u"contents", CellInfoContents},
                              {u"filename", CellInfoFilename}, {u"prefix", CellInfoPrefix}, {u"protect", CellInfoProtect},
                              {u"row", CellInfoRow},         {u"type", CellInfoType},       {u"width", CellInfoWidth}};
  return t.Find(lowerText);
}

// Matched exactly as written, so the mixed-case keys must be given in this spelling; the ids are
// literal numbers with no enum behind them.
int32_t BuiltInNameKeyword(plat::UStringView text) {
  static const TSwitchTable t{
      {u"_xlnm.Consolidate_Area", 1}, {u"_xlnm.Auto_Open", 2},     {u"_xlnm.Auto_Close", 3},
      {u"_xlnm.Extract", 4},          {u"_xlnm.Database", 5},      {u"_xlnm.Criteria", 6},
      {u"_xlnm.Print_Area", 7},       {u"_xlnm.Print_Titles", 8},  {u"_xlnm.Recorder", 9},
      {u"_xlnm.Data_Form", 10},       {u"_xlnm.Auto_Activate", 11}, {u"_xlnm.Auto_Deactivate", 12},
      {u"_xlnm.Sheet_Title", 13},     {u"_xlnm._FilterDatabase", 14}};
  return t.Find(text);
}

int32_t XmlBooleanKeyword(plat::UStringView text) {
  static const TSwitchTable t{{u"0", XmlBoolFalse}, {u"false", XmlBoolFalse}, {u"off", XmlBoolFalse},
                              {u"1", XmlBoolTrue},  {u"true", XmlBoolTrue},   {u"on", XmlBoolTrue}};
  return t.Find(text);
}

// Unknown text reaches the default branch with id 0, the same as any id that is not one of the two
// Boolean ones.
bool XmlTextToBoolean(plat::UStringView text) {
  switch (XmlBooleanKeyword(text)) {
    case XmlBoolFalse: return false;
    case XmlBoolTrue: return true;
    // The rejected text goes into the error as its single argument, copied into a plat::UString.
    default: DzvRaiseCoreError(1, {TVarRec(plat::UString(text))});
  }
}

}  // namespace dzv
