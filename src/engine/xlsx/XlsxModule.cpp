/*
 * Registers the xlsx engine module. Its start routine hands the shared hooks their xlsx
 * implementations: the rich text item reader, the record loader factory, decryption, the theme
 * codec, the sheet tables, the built-in table styles and the maker of kept lists. Its end routine
 * sets the hooks back to null.
 */
#include "engine/xlsx/XlsxModule.h"

#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/XlsxDecryption.h"
#include "engine/core/BaseCrypto.h"
#include "engine/core/EngineModule.h"
#include "engine/core/InstalledThemeCodec.h"
#include "engine/core/RichString.h"
#include "engine/xlsx/BuiltinTableStyles.h"
#include "engine/xlsx/XlsxFontReaderWriter.h"
#include "engine/xlsx/XlsxPivots.h"
#include "engine/xlsx/XlsxRecordLoader.h"
#include "engine/xlsx/XlsxSheetParts.h"
#include "engine/xlsx/XlsxTheme.h"
#include "engine/xlsx/XlsxXmlMaps.h"

namespace dzv {

namespace {
// Lives for the whole program, so the pointer given to the hook stays valid.
TXlsxRecordLoaderFactory loaderFactory;

// Replaces both holders with new, empty objects.
void MakeKeptLists(TXlsxKeptXmlMap& xmlMap, TXlsxKeptPivotCaches& pivotCaches) {
  xmlMap = std::make_unique<TXmlMap>();
  pivotCaches = std::make_unique<TXlsxPivotCacheList>();
}
}  // namespace

TEngineModule XlsxModule{"xlsx loading",
                         [] {
                           SetXlsxRichStringReader(&ReadRichTextItem);
                           SetXlsxRecordLoaderFactory(&loaderFactory);
                           InstallXlsxDecryption();
                           SetInstalledThemeCodec(&XlsxThemeCodec());
                           InstallXlsxSheetTables();
                           RegisterBuiltinTableStyles();
                           SetXlsxKeptListsMaker(&MakeKeptLists);
                         },
                         [] {
                           // The hooks are cleared in reverse of the start order.
                           SetXlsxKeptListsMaker(nullptr);
                           UninstallXlsxSheetTables();
                           SetInstalledThemeCodec(nullptr);
                           SetXlsxDecryptor(nullptr);
                           SetXlsxRecordLoaderFactory(nullptr);
                           SetXlsxRichStringReader(nullptr);
                         }};

// Both calls go to the module, which keeps the nesting count.
void InitializeXlsx() { XlsxModule.Initialize(); }
void FinalizeXlsx() { XlsxModule.Finalize(); }

}  // namespace dzv
