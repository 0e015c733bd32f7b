/*
 * Copies one face out of a font collection as a standalone sfnt file, and builds glyph subsets of
 * a font through HarfBuzz. ExtractCollectionFace reads the collection's big-endian header and
 * table directory with bounds-checked readers. It then copies each table after the rebuilt
 * directory and rewrites that table's offset. SubsetFontKeepingGlyphIds hands the bytes to
 * HarfBuzz without copying them, keeps the requested characters and glyph ids at their original
 * ids, and drops a fixed set of tables.
 */
#include "platform/fonts/FontSubset.h"

#include <hb-subset.h>
#include <hb.h>

#include <cstring>

#include "platform/rtl/Exception.h"

namespace plat {

namespace {

// Reads a big-endian 32-bit value, e.g. bytes 00 00 01 0A give 266; a read past the end throws, so
// a truncated header fails with EReadError instead of reading out of range.
uint32_t Be32(const TBytes& b, size_t at) {
  if (at + 4 > b.size()) throw EReadError(kStreamReadError);
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}
uint16_t Be16(const TBytes& b, size_t at) {
  if (at + 2 > b.size()) throw EReadError(kStreamReadError);
  return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}
// Writes without a bounds check; the only caller writes inside the directory already copied into
// out.
void PutBe32(TBytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

// Twelve bytes are needed because the face count is read from offsets 8 to 11.
bool IsFontCollection(const TBytes& f) { return f.size() >= 12 && std::memcmp(f.data(), "ttcf", 4) == 0; }

TBytes ExtractCollectionFace(const TBytes& file, unsigned faceIndex) {
  if (!IsFontCollection(file)) return file;
  uint32_t numFonts = Be32(file, 8);
  if (faceIndex >= numFonts) throw EReadError("Font collection has no face " + std::to_string(faceIndex));
  // The face offsets follow the 12-byte header, 4 bytes each, so face 2 has its offset at 20.
  size_t dir = Be32(file, 12 + 4 * static_cast<size_t>(faceIndex));
  uint16_t numTables = Be16(file, dir + 4);
  // A 12-byte header plus one 16-byte record per table, e.g. 10 tables give 172 bytes.
  size_t headerSize = 12 + 16 * static_cast<size_t>(numTables);
  if (dir + headerSize > file.size()) throw EReadError(kStreamReadError);
  TBytes out(file.begin() + dir, file.begin() + dir + headerSize);
  for (uint16_t i = 0; i < numTables; ++i) {
    size_t record = 12 + 16 * static_cast<size_t>(i);
    // Within a record, the table's offset is at +8 and its length at +12.
    uint32_t offset = Be32(file, dir + record + 8);
    uint32_t length = Be32(file, dir + record + 12);
    // The sum is widened to 64 bits so that offset plus length cannot wrap past the check.
    if (static_cast<uint64_t>(offset) + length > file.size()) throw EReadError(kStreamReadError);
    while (out.size() % 4) out.push_back(0);
    // The record's offset now points to where the table lands in out, after padding to 4 bytes,
    // e.g. out at 173 bytes is padded to 176 and 176 is written; the length field keeps its source
    // value.
    PutBe32(out, record + 8, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), file.begin() + offset, file.begin() + offset + length);
  }
  while (out.size() % 4) out.push_back(0);
  return out;
}

TBytes SubsetFontKeepingGlyphIds(const TBytes& fontFile, unsigned faceIndex, const std::vector<uint32_t>& codepoints,
                                 const std::vector<uint32_t>& glyphIds) {
  // Empty input gives the same empty result as a failed subset.
  if (fontFile.empty()) return {};
  // Read-only mode makes HarfBuzz use fontFile's bytes in place, which is valid because fontFile
  // outlives every HarfBuzz object made here.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(fontFile.data()),
                                   static_cast<unsigned>(fontFile.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, faceIndex);
  // The face holds its own reference to the blob, so dropping this one here is fine.
  hb_blob_destroy(blob);
  TBytes result;
  // A face without glyphs is no usable font (damaged or not a font at all).
  hb_subset_input_t* input = hb_face_get_glyph_count(face) > 0 ? hb_subset_input_create_or_fail() : nullptr;
  if (input) {
    hb_set_t* unicodes = hb_subset_input_unicode_set(input);
    for (uint32_t c : codepoints) hb_set_add(unicodes, c);
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    for (uint32_t g : glyphIds) hb_set_add(glyphs, g);
    // Retained glyph ids keep glyph numbers taken from the original font valid in the subset.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "DSIG", "kern", "morx", "feat"})
      hb_set_add(drop, hb_tag_from_string(tag, 4));
    // On failure, result stays empty and the input is still freed.
    if (hb_face_t* subset = hb_subset_or_fail(face, input)) {
      hb_blob_t* out = hb_face_reference_blob(subset);
      unsigned length = 0;
      const char* data = hb_blob_get_data(out, &length);
      // The bytes are copied out before the blob and subset face are released, because the blob's
      // data belongs to them.
      if (data && length > 0) result.assign(data, data + length);
      hb_blob_destroy(out);
      hb_face_destroy(subset);
    }
    hb_subset_input_destroy(input);
  }
  hb_face_destroy(face);
  return result;
}

}  // namespace plat
