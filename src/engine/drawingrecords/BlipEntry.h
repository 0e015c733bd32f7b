#pragma once
// The blip store entry of a new picture: an FBSE record holding the picture
// as a blip record, bitmaps as they are, metafiles deflated behind a
// metafile header.

#include <cstdint>
#include <memory>

#include "engine/drawingrecords/BlipStore.h"

namespace dzv {

// A new FBSE for picture (its rgbUid the MD5 of the bytes), not yet in any
// store. Metafile bytes too short for their header raise ERangeError.
std::unique_ptr<TEscherBSERecord> CreateBlipEntry(const plat::TBytes& picture, int32_t imageType,
                                                  TEscherContainerRecord* drawingGroup,
                                                  TEscherDwgGroupCache* groupCache);

}  // namespace dzv
