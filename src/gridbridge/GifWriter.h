#pragma once
// Writes a picture as a GIF89a file: at most 256 colours, a fully
// transparent colour kept as the transparent index.

#include "platform/rtl/UString.h"

class QImage;

namespace gridbridge {

plat::TBytes EncodeGif(const QImage& image);

}  // namespace gridbridge
