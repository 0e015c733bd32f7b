// Fonts, images, shadings and links of the document writer, and the drawing
// library hooks.
#include "pdf/GeneralPDFLib.h"

namespace pdf {

std::vector<plat::UString> TDvxGeneralPDFLib::DefaultFontFallBackList() { return {u"DejaVu Sans", u"WenQuanYi Micro Hei"}; }
void TDvxGeneralPDFLib::UpdateFont(bool) {}
void TDvxGeneralPDFLib::SelectUnicodeFont(const plat::UString&) {}
void TDvxGeneralPDFLib::SubsetFonts() {}
void TDvxGeneralPDFLib::HookResourceEvents() {}
void TDvxGeneralPDFLib::InitializeDrawingLibrary() {}
void TDvxGeneralPDFLib::DrawHeader() {}
void TDvxGeneralPDFLib::DrawFooter() {}
void TDvxGeneralPDFLib::DrawPageNumber() {}
TDvxBitmapContainer* TDvxGeneralPDFLib::GetBitmapContainer() const { return nullptr; }
void TDvxGeneralPDFLib::SetBitmapContainer(TDvxBitmapContainer*) {}

}  // namespace pdf
