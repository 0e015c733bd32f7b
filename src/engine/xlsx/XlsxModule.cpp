#include "engine/xlsx/XlsxModule.h"

#include "engine/containers/OpenXmlReader.h"
#include "engine/core/RichString.h"
#include "engine/xlsx/XlsxFontReaderWriter.h"

namespace dzv {

void InitializeXlsx() { SetXlsxRichStringReader(&ReadRichTextItem); }

void FinalizeXlsx() { SetXlsxRichStringReader(nullptr); }

}  // namespace dzv
