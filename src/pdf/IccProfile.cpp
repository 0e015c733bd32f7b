/*
 * Builds an ICC version 2 sRGB display profile once, as a byte string. Build serialises each tag
 * body with big-endian helpers. It then writes a tag table whose offsets point into a
 * 4-byte-aligned body, and puts in front the 128-byte header that carries the total size.
 */
#include "pdf/IccProfile.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace pdf {

namespace {

void Be32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}
void Be16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v >> 8));
  s.push_back(static_cast<char>(v & 0xFF));
}
void S15Fixed16(std::string& s, double v) {
  Be32(s, static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536))));
}

std::string XYZTag(double x, double y, double z) {
  std::string t = "XYZ ";
  Be32(t, 0);
  S15Fixed16(t, x);
  S15Fixed16(t, y);
  S15Fixed16(t, z);
  return t;
}

// The sRGB tone curve sampled at 1024 points.
std::string CurveTag() {
  std::string t = "curv";
  Be32(t, 0);
  const int n = 1024;
  Be32(t, n);
  for (int i = 0; i < n; ++i) {
    // x runs from 0 at i = 0 to 1 at i = 1023, and y is scaled to 0..65535; the whole tag is 12 +
    // 2048 = 2060 bytes.
    double x = static_cast<double>(i) / (n - 1);
    double y = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    Be16(t, static_cast<uint16_t>(std::lround(y * 65535)));
  }
  return t;
}

std::string TextDescriptionTag(const std::string& text) {
  std::string t = "desc";
  Be32(t, 0);
  // The ASCII count includes the terminating zero; the Unicode and ScriptCode parts stay empty,
  // and the 67 zero bytes fill the fixed-size ScriptCode field.
  Be32(t, static_cast<uint32_t>(text.size() + 1));
  t += text;
  t.push_back('\0');
  Be32(t, 0);         // Unicode language code
  Be32(t, 0);         // Unicode count
  Be16(t, 0);         // ScriptCode code
  t.push_back('\0');  // ScriptCode count
  t.append(67, '\0');
  return t;
}

std::string TextTag(const std::string& text) {
  std::string t = "text";
  Be32(t, 0);
  t += text;
  t.push_back('\0');
  return t;
}

std::string Build() {
  struct Tag {
    const char* sig;
    std::string data;
  };
  std::string curve = CurveTag();
  // D50-adapted sRGB primaries and the D50 media white point.
  std::vector<Tag> tags = {
      {"desc", TextDescriptionTag("sRGB IEC61966-2.1")},
      {"cprt", TextTag("No copyright, use freely")},
      {"wtpt", XYZTag(0.9642, 1.0, 0.8249)},
      {"rXYZ", XYZTag(0.4360, 0.2225, 0.0139)},
      {"gXYZ", XYZTag(0.3851, 0.7169, 0.0971)},
      {"bXYZ", XYZTag(0.1431, 0.0606, 0.7141)},
      {"rTRC", curve},
      {"gTRC", curve},
      {"bTRC", curve},
  };
  // Tag data starts after the 128-byte header, the 4-byte count and 12 bytes per table entry; with
  // nine tags that is 240.
  uint32_t offset = 128 + 4 + 12 * static_cast<uint32_t>(tags.size());
  std::string table, body;
  Be32(table, static_cast<uint32_t>(tags.size()));
  for (const Tag& tag : tags) {
    while ((offset + body.size()) % 4) body.push_back('\0');
    table += tag.sig;
    Be32(table, offset + static_cast<uint32_t>(body.size()));
    Be32(table, static_cast<uint32_t>(tag.data.size()));
    body += tag.data;
  }
  std::string header;
  uint32_t size = 128 + static_cast<uint32_t>(table.size() + body.size());
  Be32(header, size);
  header += "none";
  Be32(header, 0x02100000);  // version 2.1
  header += "mntrRGB XYZ ";
  for (uint16_t v : {2000, 1, 1, 0, 0, 0}) Be16(header, v);
  header += "acsp";
  header += "APPL";
  Be32(header, 0);  // flags
  Be32(header, 0);  // manufacturer
  Be32(header, 0);  // model
  Be32(header, 0);  // attributes
  Be32(header, 0);
  Be32(header, 0);  // rendering intent: perceptual
  S15Fixed16(header, 0.9642);
  S15Fixed16(header, 1.0);
  S15Fixed16(header, 0.8249);
  Be32(header, 0);  // creator
  // The fields above take 84 bytes; the rest of the 128-byte header stays zero.
  header.append(128 - header.size(), '\0');
  return header + table + body;
}

}  // namespace

const std::string& SRGBIccProfile() {
  static const std::string profile = Build();
  return profile;
}

}  // namespace pdf
