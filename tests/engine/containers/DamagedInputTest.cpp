// Damaged archives and XML: every outcome is our own exception, never a
// crash, a hang or a read out of bounds (run under the sanitizers too).

#include <gtest/gtest.h>

#include <random>

#include "engine/containers/PackageReader.h"
#include "engine/containers/XmlReader.h"
#include "engine/containers/Zip.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

// Builds a three-entry zip: a content types part, a sheet of 200 cells each carrying a namespaced
// r:id attribute, and a 300-byte binary entry. This gives the mutations headers, compressed XML
// and raw data to land in.
plat::TBytes SampleArchive() {
  plat::TMemoryStream out;
  TZippyWriter zip;
  zip.Open(out);
  zip.AddEntry(u"[Content_Types].xml")
      .WriteBytes(plat::TBytes{'<', 'T', 'y', 'p', 'e', 's', '>', '<', 'D', 'e', 'f', 'a', 'u', 'l', 't', ' ', 'E',
                               'x', 't', 'e', 'n', 's', 'i', 'o', 'n', '=', '"', 'x', 'm', 'l', '"', ' ', 'C', 'o',
                               'n', 't', 'e', 'n', 't', 'T', 'y', 'p', 'e', '=', '"', 'a', '"', '/', '>', '<', '/',
                               'T', 'y', 'p', 'e', 's', '>'});
  std::string sheet = "<w xmlns:r='urn:r'><d>";
  for (int i = 0; i < 200; ++i) sheet += "<c r='A" + std::to_string(i) + "' r:id='x'><v>" + std::to_string(i) + "</v></c>";
  sheet += "</d></w>";
  zip.AddEntry(u"s.xml").WriteBytes(plat::TBytes(sheet.begin(), sheet.end()));
  zip.AddEntry(u"p.png").WriteBytes(plat::TBytes(300, 7));
  zip.Close();
  return out.Bytes();
}

// Opens the package and walks both parts with the XML reader, the binary one included. Each part
// has its own catch, so a failure in one still lets the other be read. Errors while opening the
// package itself are not caught here and reach the caller.
void ReadEverything(const plat::TBytes& archive) {
  plat::TMemoryStream stream(archive);
  TPackageReader package(stream);
  for (const char16_t* name : {u"/s.xml", u"/p.png"}) {
    try {
      auto part = package.GetPart(name);
      TXmlReader xml(part->GetStream());
      while (xml.NextTag()) {
        xml.GetAttribute(u"id", u"urn:r");
        if (!xml.IsEndTag() && xml.LocalName() == u"v") xml.ReadElementText();
      }
    } catch (const plat::Exception&) {
    }
  }
}

TEST(DamagedInput, MutatedPackagesFailCleanly) {
  const plat::TBytes good = SampleArchive();
  // The intact archive is read first; an exception escaping here fails the test, which shows that
  // the sample itself is readable.
  ReadEverything(good);
  // A fixed seed makes every one of the 3000 mutations reproducible.
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    plat::TBytes bad = good;
    const int flips = 1 + static_cast<int>(random() % 4);
    // One to four bytes at random positions are replaced by random values.
    for (int i = 0; i < flips; ++i) bad[random() % bad.size()] = static_cast<uint8_t>(random());
    // Every tenth round also truncates the archive to a random length below its size, cutting off
    // the end of the archive.
    if (round % 10 == 0) bad.resize(random() % bad.size());
    try {
      ReadEverything(bad);
    } catch (const plat::Exception&) {
    }
  }
}

TEST(DamagedInput, MutatedXmlFailsCleanly) {
  // Covers a byte order mark, the XML declaration, two namespaces, a comment, entity and character
  // references, _xHHHH_ escapes, CDATA and a CRLF, so mutations can hit each construct.
  const std::string good =
      "\xEF\xBB\xBF<?xml version='1.0'?><r xmlns='urn:d' xmlns:x='urn:x'><!-- c --><a x:k='1&amp;&#x41;' b=\"_x0041_\">"
      "t&lt;<![CDATA[z]]>_x0042_</a><x:b/><c>\r\n</c></r>";
  std::mt19937 random(777);
  for (int round = 0; round < 5000; ++round) {
    std::string bad = good;
    const int flips = 1 + static_cast<int>(random() % 3);
    // Replacements come from XML syntax characters; 22 is the number of characters in that
    // literal.
    for (int i = 0; i < flips; ++i) bad[random() % bad.size()] = "<>/!?&;#x_=\"' \r\nab:-[]"[random() % 22];
    plat::TMemoryStream stream(plat::TBytes(bad.begin(), bad.end()));
    try {
      TXmlReader xml(stream);
      while (xml.NextTag()) {
        if (xml.IsEndTag()) continue;
        xml.GetAttribute(u"k", u"urn:x");
        // The round number rotates through the three ways of consuming an element, so each way
        // meets damaged input.
        switch (round % 3) {
          case 0: xml.ReadElementText(); break;
          case 1: xml.ReadOuterXml(); break;
          default: xml.SkipElement(); break;
        }
      }
    } catch (const plat::Exception&) {
    }
  }
}

}  // namespace
}  // namespace dzv
