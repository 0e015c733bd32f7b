#include "engine/core/KeywordIds.h"

#include <iterator>

#include "engine/core/DzvMessages.h"
#include "engine/core/SwitchTable.h"

namespace dzv {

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

namespace {

constexpr const char16_t* kBuiltInNames[] = {
    u"_xlnm.Consolidate_Area", u"_xlnm.Auto_Open",     u"_xlnm.Auto_Close",      u"_xlnm.Extract",
    u"_xlnm.Database",         u"_xlnm.Criteria",      u"_xlnm.Print_Area",      u"_xlnm.Print_Titles",
    u"_xlnm.Recorder",         u"_xlnm.Data_Form",     u"_xlnm.Auto_Activate",   u"_xlnm.Auto_Deactivate",
    u"_xlnm.Sheet_Title",      u"_xlnm._FilterDatabase"};

}  // namespace

int32_t BuiltInNameKeyword(plat::UStringView text) {
  static const TSwitchTable t(kBuiltInNames, 1);
  return t.Find(text);
}

plat::UString BuiltInNameText(int32_t code) {
  return code >= 0 && code < static_cast<int32_t>(std::size(kBuiltInNames)) ? plat::UString(kBuiltInNames[code])
                                                                            : plat::UString();
}

int32_t XmlBooleanKeyword(plat::UStringView text) {
  static const TSwitchTable t{{u"0", XmlBoolFalse}, {u"false", XmlBoolFalse}, {u"off", XmlBoolFalse},
                              {u"1", XmlBoolTrue},  {u"true", XmlBoolTrue},   {u"on", XmlBoolTrue}};
  return t.Find(text);
}

bool XmlTextToBoolean(plat::UStringView text) {
  switch (XmlBooleanKeyword(text)) {
    case XmlBoolFalse: return false;
    case XmlBoolTrue: return true;
    default: DzvRaiseCoreError(1, {TVarRec(plat::UString(text))});
  }
}

}  // namespace dzv
