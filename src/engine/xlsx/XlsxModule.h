#pragma once
// Start-up and shutdown of the xlsx part readers and writers: installs what
// the containers reach through hooks (the rich text item reader).

namespace dzv {

void InitializeXlsx();
void FinalizeXlsx();

}  // namespace dzv
