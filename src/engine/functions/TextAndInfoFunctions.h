#pragma once
// The text, number-to-text conversion and information functions, registered
// and removed together.

namespace dzv::functions {

void RegisterTextAndInfoTokens();
void UnregisterTextAndInfoTokens();

}  // namespace dzv::functions
