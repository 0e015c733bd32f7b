#include "engine/xlsx/XlsxModule.h"

#include "engine/containers/OpenXmlReader.h"
#include "engine/core/EngineModule.h"
#include "engine/core/RichString.h"
#include "engine/xlsx/XlsxFontReaderWriter.h"

namespace dzv {

TEngineModule XlsxModule{"xlsx loading", [] { SetXlsxRichStringReader(&ReadRichTextItem); },
                         [] { SetXlsxRichStringReader(nullptr); }};

void InitializeXlsx() { XlsxModule.Initialize(); }
void FinalizeXlsx() { XlsxModule.Finalize(); }

}  // namespace dzv
