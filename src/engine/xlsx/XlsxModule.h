#pragma once
// Start-up and shutdown of the xlsx part readers and writers: installs what
// the containers reach through hooks (the rich text item reader and the
// decryption of packages held in a compound file) and the loader factory
// core code makes xlsx loaders with.

namespace dzv {

class TEngineModule;
extern TEngineModule XlsxModule;

// Nested calls install once and uninstall on the call that balances the first.
void InitializeXlsx();
void FinalizeXlsx();

}  // namespace dzv
