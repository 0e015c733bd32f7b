/*
 * Builds Escher record bytes by hand for the drawing record tests: Put16 and Put32 write
 * little-endian fields, Atom and Container wrap data in an eight-byte header, and Filler makes
 * data that is not all one value. SplitIntoRecords cuts such a stream into BIFF records, either as
 * CONTINUE chains or as more records of the same id pushed to a reader. Hex and ListTree turn
 * bytes and a loaded record tree into text, so tests can compare whole results as strings.
 * ListTree prints one line per record, adding fields for the record kinds it recognises.
 */
#pragma once
// Helpers of the drawing record tests: record streams built by hand, BIFF
// records handed out from a list, and the tree listed in the form of the
// independent walker (tests/data/drawingrecords/escher_walker.py).

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/CoreRecordLoader.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/BlipStore.h"
#include "engine/drawingrecords/BreakList.h"
#include "engine/drawingrecords/EscherLoader.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "platform/rtl/UString.h"

namespace dzv::escher_test {

using plat::TBytes;

// Low byte first; only the low 16 bits of v are kept, so larger values are cut silently.
inline void Put16(TBytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first, so Put32(b, 0x12345678) appends 78 56 34 12.
inline void Put32(TBytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// An atom: header and data.
inline TBytes Atom(int32_t id, int32_t instance, const TBytes& data, int32_t version = 0) {
  // The first header word holds the version in its low four bits and the instance above them:
  // instance 3 with version 0 gives 0x0030, written as 30 00. An instance above 0xFFF loses its
  // high bits in Put16.
  TBytes b;
  Put16(b, static_cast<uint32_t>(version | (instance << 4)));
  Put16(b, static_cast<uint32_t>(id));
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}
// A container of the given children.
inline TBytes Container(int32_t id, int32_t instance, std::initializer_list<TBytes> children) {
  // Children are joined back to back, and the container's length is their total. Version 0xF marks
  // the record as a container.
  TBytes data;
  for (const TBytes& c : children) data.insert(data.end(), c.begin(), c.end());
  return Atom(id, instance, data, 0xF);
}
// Byte i is seed + 7 * i, wrapping past 255, so each call with the same arguments gives the same
// bytes.
inline TBytes Filler(size_t n, uint8_t seed = 1) {
  TBytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

using TListReader = TRecordQueueReader;

// Cuts stream into BIFF records of id: the first of at most first bytes, the
// rest CONTINUE records (or more records of id) of at most 8,224 bytes.
inline std::unique_ptr<TxBaseRecord> SplitIntoRecords(int32_t id, const TBytes& stream, size_t first,
                                                      TListReader* moreOfId = nullptr) {
  // A stream shorter than first becomes a single record with no continuations.
  size_t pos = std::min(first, stream.size());
  auto head = std::make_unique<TxBaseRecord>(id, TBytes(stream.begin(), stream.begin() + static_cast<long>(pos)));
  TxBaseRecord* tail = head.get();
  // For example, 20,000 bytes with first = 8,224 give pieces of 8,224, 8,224 and 3,552 bytes.
  while (pos < stream.size()) {
    const size_t n = std::min<size_t>(8224, stream.size() - pos);
    TBytes body(stream.begin() + static_cast<long>(pos), stream.begin() + static_cast<long>(pos + n));
    // With a reader, each further piece becomes a separate record of id waiting in that reader,
    // not a continuation of head.
    if (moreOfId != nullptr) {
      moreOfId->Push(id, std::move(body));
    } else {
      tail->AddContinue(std::make_unique<TContinueRecord>(0x003C, std::move(body)));
      // Each CONTINUE hangs off the previous one, so the pieces form a chain in stream order.
      tail = tail->Continue.get();
    }
    pos += n;
  }
  return head;
}

inline std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  // Two hex digits plus the terminating zero that snprintf writes.
  char buf[3];
  for (size_t i = 0; i < n; ++i) {
    // Lowercase, two digits per byte with a leading zero, so {0x0A, 0xFF} gives "0aff".
    std::snprintf(buf, sizeof buf, "%02x", p[i]);
    s += buf;
  }
  return s;
}

// The tree in the walker's form.
inline void ListTree(const TEscherRecord& r, int depth, std::string& out) {
  char line[512];
  // Every line starts with depth, id in hex, instance and data length; the length is the record's
  // full size minus the header.
  std::snprintf(line, sizeof line, "%d %x %d %lld", depth, r.Id, r.Instance(),
                static_cast<long long>(r.TotalSizeNoSplit() - kEscherHeaderSize));
  out += line;
  // Containers add no fields of their own; their children follow on the next lines, one level
  // deeper.
  if (const auto* c = dynamic_cast<const TEscherContainerRecord*>(&r)) {
    out += "\n";
    for (int32_t i = 0; i < c->ContainedRecords.Count(); ++i) ListTree(*c->ContainedRecords[i], depth + 1, out);
    return;
  }
  if (const auto* sp = dynamic_cast<const TEscherSpRecord*>(&r)) {
    std::snprintf(line, sizeof line, " spid=%lld flags=%x", static_cast<long long>(sp->GetShapeId()), sp->GetFlags());
    out += line;
  } else if (const auto* dgg = dynamic_cast<const TEscherDggRecord*>(&r)) {
    std::snprintf(line, sizeof line, " spidMax=%u cidcl=%u csp=%u cdg=%u clusters=", dgg->SpidMax(), dgg->Cidcl(),
                  dgg->CspSaved(), dgg->CdgSaved());
    out += line;
    // Clusters are printed as "dgid:used" pairs separated by commas.
    for (int32_t i = 0; i < dgg->ClusterCount(); ++i) {
      std::snprintf(line, sizeof line, "%s%u:%u", i ? "," : "", dgg->ClusterDgId(i), dgg->ClusterUsed(i));
      out += line;
    }
  } else if (const auto* dg = dynamic_cast<const TEscherDgRecord*>(&r)) {
    std::snprintf(line, sizeof line, " csp=%u spidCur=%u", dg->Csp(), dg->SpidCur());
    out += line;
  } else if (const auto* bse = dynamic_cast<const TEscherBSERecord*>(&r)) {
    const TBytes& d = bse->Data;
    // Reads four bytes of the record's data from the given offset, low byte first.
    auto u32 = [&](size_t at) {
      return static_cast<unsigned>(d[at] | d[at + 1] << 8 | d[at + 2] << 16 | d[at + 3] << 24);
    };
    // The fields come from fixed offsets up to byte 33, so the record's data must hold at least 34
    // bytes.
    std::snprintf(line, sizeof line, " win=%d mac=%d uid=%s tag=%d size=%u cref=%u delay=%u name=%d", d[0], d[1],
                  Hex(d.data() + 2, 16).c_str(), d[18] | d[19] << 8, u32(20), u32(24), u32(28), d[33]);
    out += line;
  } else if (const auto* a = dynamic_cast<const TEscherBaseChildAnchorRecord*>(&r)) {
    std::snprintf(line, sizeof line, " box=%lld,%lld,%lld,%lld", static_cast<long long>(a->Left),
                  static_cast<long long>(a->Top), static_cast<long long>(a->Right), static_cast<long long>(a->Bottom));
    out += line;
  } else if (const auto* data = dynamic_cast<const TEscherDataRecord*>(&r); data && r.Id == 0xF010 &&
                                                                         data->Data.size() >= 18) {
    out += " anchor=";
    for (int i = 0; i < 9; ++i) out += (i ? "," : "") + std::to_string(data->Data[2 * i] | data->Data[2 * i + 1] << 8);
  }
  out += "\n";
}

// Starts at depth 0 and returns the whole listing, with one newline-terminated line per record.
inline std::string ListTree(const TEscherRecord& root) {
  std::string out;
  ListTree(root, 0, out);
  return out;
}

}  // namespace dzv::escher_test
