/*
 * Builds a new FBSE record from raw picture bytes. It hashes the bytes with MD5 for the
 * identifier, then lays out the blip content: a flag byte and the bitmap bytes, or a metafile
 * header followed by the compressed metafile. That content is wrapped behind the 36-byte FBSE
 * prefix and a blip record header. The local helpers write little-endian words and raise the range
 * error used for input that is too short.
 */
#include "engine/drawingrecords/BlipEntry.h"

#include "engine/containers/Rc4.h"
#include "engine/core/ByteRoutines.h"
#include "engine/drawingrecords/Compressor.h"

namespace dzv {

namespace {

void Put32(plat::TMemoryStream& s, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  s.WriteBuffer(b, 4);
}

[[noreturn]] void TooShort() { throw plat::ERangeError(std::string_view("Range check error")); }

}  // namespace

std::unique_ptr<TEscherBSERecord> CreateBlipEntry(const plat::TBytes& picture, int32_t imageType,
                                                  TEscherContainerRecord* drawingGroup,
                                                  TEscherDwgGroupCache* groupCache) {
  // An empty picture raises the range error before any hashing.
  if (picture.empty()) TooShort();
  const TBlipKind& kind = BlipKindOf(imageType);
  const plat::TBytes uid = TMd5Stream::Digest(picture);

  plat::TMemoryStream content;
  content.WriteBytes(uid);
  // Only image types 2, 3 and 4 are stored as they are; every other type, unknown ones included,
  // takes the metafile path.
  const bool metafile = !(imageType == 2 || imageType == 3 || imageType == 4);
  if (!metafile) {
    content.WriteBuffer("\xFF", 1);
    int64_t from = 0;
    // For type 4, a leading 14-byte block starting with 'BM' is dropped, so a 1000-byte file
    // stores 986 bytes; without 'BM' every byte stays.
    if (imageType == 4 && picture.size() >= 14 && picture[0] == 'B' && picture[1] == 'M') from = 14;
    content.WriteBuffer(picture.data() + from, static_cast<int64_t>(picture.size()) - from);
  } else {
    Put32(content, static_cast<uint32_t>(picture.size()));
    if (imageType == 1) {
      if (picture.size() < 14) TooShort();
      // The four 16-bit values at offsets 6 to 12 are sign-extended before being written as 32-bit
      // words, so 0xFFFF becomes 0xFFFFFFFF.
      for (int64_t at : {6, 8, 10, 12}) Put32(content, static_cast<uint32_t>(static_cast<int32_t>(
                                                           static_cast<int16_t>(BytesGetUInt16(picture, at)))));
      const uint8_t size[8] = {0x18, 0xF0, 0xFF, 0x00, 0x18, 0xF0, 0xFF, 0x00};
      content.WriteBuffer(size, 8);
    } else {
      if (picture.size() < 40) TooShort();
      content.WriteBuffer(picture.data() + 8, 16);
      // The bounds are widened to 64 bits so that the differences and their scaling are computed
      // before truncation to 32 bits.
      const int64_t left = BytesGetInt32(picture, 24);
      const int64_t top = BytesGetInt32(picture, 28);
      const int64_t right = BytesGetInt32(picture, 32);
      const int64_t bottom = BytesGetInt32(picture, 36);
      Put32(content, static_cast<uint32_t>((right - left) * 360));
      Put32(content, static_cast<uint32_t>((bottom - top) * 360));
    }
    // The saved-size word is first written as zero and patched after compression, because only
    // then is its length known.
    const int64_t saveAt = content.Position();
    const uint8_t tail[6] = {0, 0, 0, 0, 0, 0xFE};
    content.WriteBuffer(tail, 6);
    TCompressor::CompressMetafile(picture, content, imageType == 0);
    // Subtracting the six tail bytes leaves just the bytes the compressor wrote.
    const int64_t saved = content.Position() - saveAt - 6;
    BytesSetUInt32(content.Bytes(), saveAt, static_cast<uint64_t>(saved));
  }
  const int64_t contentSize = content.Size();

  plat::TBytes prefix(kBSEHeaderSize, 0);
  prefix[0] = kind.BtWin32;
  prefix[1] = 4;
  std::copy(uid.begin(), uid.end(), prefix.begin() + 2);
  BytesSetUInt16(prefix, 18, 0x00FF);
  // The size in the prefix counts the blip record header as well as its content.
  BytesSetUInt32(prefix, 20, static_cast<uint64_t>(contentSize + kEscherHeaderSize));

  const plat::TBytes blipHeader = HeaderBytes(kind.Instance << 4, kind.RecordId, contentSize);
  auto bse = std::make_unique<TEscherBSERecord>(
      TEscherRecordHeader::Make(2, kind.BtWin32, kEscherBSEId, kBSEHeaderSize + kEscherHeaderSize + contentSize),
      groupCache, drawingGroup != nullptr ? drawingGroup->DwgCache : nullptr, drawingGroup);
  bse->CopyFromData(prefix, blipHeader, content.Bytes());
  return bse;
}

}  // namespace dzv
