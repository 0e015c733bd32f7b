#pragma once
// Font programs for embedding: a subset that keeps glyph ids, and a single
// face taken out of a collection file.

#include <cstdint>
#include <vector>

#include "platform/rtl/UString.h"

namespace plat {

// A standalone TrueType font holding the glyphs of the given characters and
// glyph ids (and .notdef) under their original glyph ids; faceIndex picks the
// face of a collection. Layout tables are dropped. Empty when subsetting fails.
TBytes SubsetFontKeepingGlyphIds(const TBytes& fontFile, unsigned faceIndex, const std::vector<uint32_t>& codepoints,
                                 const std::vector<uint32_t>& glyphIds = {});

bool IsFontCollection(const TBytes& fontFile);

// The face faceIndex of a collection file as a standalone font file; a
// single-face file is returned unchanged. Throws EReadError on a damaged file.
TBytes ExtractCollectionFace(const TBytes& fontFile, unsigned faceIndex);

}  // namespace plat
