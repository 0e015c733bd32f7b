/*
 * Lookup tables that map XML element names to the engine's xmltag codes, one table per parent
 * context: alternate-content branches, font properties, font schemes, agile encryption elements,
 * fills, gradient stops and border sides. Each entry holds a number, the tag code and the name,
 * qualified by its namespace URI where the element needs one. Every table is handed whole to
 * LookupXmlTag, and the functions here add nothing to it. A name can be looked up only in the
 * table of the context it belongs to.
 */
#include "engine/containers/ContainerTags.h"

#include "engine/containers/XmlTagLookup.h"

namespace dzv {

// The two entries give the Fallback and Choice branches under their full markup-compatibility
// namespace names.
static constexpr TXmlTagEntry kAlternateContent[] = {
    {411277783, xmltag::mc_Fallback, u"http://schemas.openxmlformats.org/markup-compatibility/2006:Fallback"},
    {908265940, xmltag::mc_Choice, u"http://schemas.openxmlformats.org/markup-compatibility/2006:Choice"},
};
int32_t LookupAlternateContent(plat::UStringView name) { return LookupXmlTag(kAlternateContent, name); }

// The entries stay in ascending order of their first field, as in every table here. This table
// covers the child elements of a font or run property block, together with the value words listed
// alongside them.
static constexpr TXmlTagEntry kFontProperty[] = {
    {-2023516679, xmltag::vertAlign, u"vertAlign"},
    {-1972667465, xmltag::rFont, u"rFont"},
    {-1272135196, xmltag::charset, u"charset"},
    {-1147385845, xmltag::name, u"name"},
    {-1108342585, xmltag::singleAccounting, u"singleAccounting"},
    {-922125183, xmltag::strike, u"strike"},
    {-790012673, xmltag::superscript, u"superscript"},
    {-659781892, xmltag::scheme, u"scheme"},
    {-147557946, xmltag::color, u"color"},
    {-13398962, xmltag::shadow, u"shadow"},
    {105790026, xmltag::doubleAccounting, u"doubleAccounting"},
    {451053703, xmltag::condense, u"condense"},
    {539743824, xmltag::outline, u"outline"},
    {667253393, xmltag::single, u"single"},
    {878526122, xmltag::sz, u"sz"},
    {1226798589, xmltag::none, u"none"},
    {1317140851, xmltag::u, u"u"},
    {1469203728, xmltag::extend, u"extend"},
    {1556475527, xmltag::b, u"b"},
    {1658542118, xmltag::i, u"i"},
    {1789656280, xmltag::subscript, u"subscript"},
    {2058435522, xmltag::family, u"family"},
    {2092123438, xmltag::double_, u"double"},
};
int32_t LookupFontProperty(plat::UStringView name) { return LookupXmlTag(kFontProperty, name); }

// This table holds the two font scheme values.
static constexpr TXmlTagEntry kFontScheme[] = {
    {962677238, xmltag::minor, u"minor"},
    {1171867392, xmltag::major, u"major"},
};
int32_t LookupFontScheme(plat::UStringView name) { return LookupXmlTag(kFontScheme, name); }

// This table holds the agile encryption elements, whose names carry no namespace.
static constexpr TXmlTagEntry kAgileEncryption[] = {
    {-1936354101, xmltag::keyEncryptors, u"keyEncryptors"},
    {-1414331068, xmltag::dataIntegrity, u"dataIntegrity"},
    {-479165377, xmltag::keyData, u"keyData"},
    {1510343096, xmltag::keyEncryptor, u"keyEncryptor"},
};
int32_t LookupAgileEncryption(plat::UStringView name) { return LookupXmlTag(kAgileEncryption, name); }

// The only entry gives the encrypted key element under its full password key encryptor namespace.
static constexpr TXmlTagEntry kAgileKeyEncryptor[] = {
    {281129222, xmltag::p_encryptedKey, u"http://schemas.microsoft.com/office/2006/keyEncryptor/password:encryptedKey"},
};
int32_t LookupAgileKeyEncryptor(plat::UStringView name) { return LookupXmlTag(kAgileKeyEncryptor, name); }

// This table holds the two kinds of fill element.
static constexpr TXmlTagEntry kFill[] = {
    {-1675849602, xmltag::patternFill, u"patternFill"},
    {-1480791332, xmltag::gradientFill, u"gradientFill"},
};
int32_t LookupFill(plat::UStringView name) { return LookupXmlTag(kFill, name); }

// This table holds the foreground and background colour children of a pattern fill.
static constexpr TXmlTagEntry kPatternFill[] = {
    {-2061602677, xmltag::fgColor, u"fgColor"},
    {-672787250, xmltag::bgColor, u"bgColor"},
};
int32_t LookupPatternFill(plat::UStringView name) { return LookupXmlTag(kPatternFill, name); }

static constexpr TXmlTagEntry kGradientFill[] = {
    {883718272, xmltag::stop, u"stop"},
};
int32_t LookupGradientFill(plat::UStringView name) { return LookupXmlTag(kGradientFill, name); }

// The "color" entry repeats here with the same number and tag code as in the font and border-side
// tables.
static constexpr TXmlTagEntry kGradientStop[] = {
    {-147557946, xmltag::color, u"color"},
};
int32_t LookupGradientStop(plat::UStringView name) { return LookupXmlTag(kGradientStop, name); }

// This table holds the side and diagonal elements of a border, including the start and end sides.
static constexpr TXmlTagEntry kBorder[] = {
    {-2145645369, xmltag::bottom, u"bottom"},
    {-1956941527, xmltag::horizontal, u"horizontal"},
    {-1952800646, xmltag::diagonal, u"diagonal"},
    {-671868717, xmltag::right, u"right"},
    {-332258957, xmltag::left, u"left"},
    {-259585783, xmltag::start, u"start"},
    {157730425, xmltag::top, u"top"},
    {183028682, xmltag::end, u"end"},
    {1007510280, xmltag::vertical, u"vertical"},
};
int32_t LookupBorder(plat::UStringView name) { return LookupXmlTag(kBorder, name); }

static constexpr TXmlTagEntry kBorderSide[] = {
    {-147557946, xmltag::color, u"color"},
};
int32_t LookupBorderSide(plat::UStringView name) { return LookupXmlTag(kBorderSide, name); }

}  // namespace dzv
