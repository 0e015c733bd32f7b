/*
 * Test helpers that load and write drawing records. Workbook files pass through an OLE2 container
 * into a TDrawingRecordStream. Bare record streams get an empty Eof record appended and are loaded
 * into a TEscherTree. Written bytes are split back into (id, size) pairs. BuiltDrawing assembles a
 * sheet drawing in memory: a DgContainer root, a patriarch SpgrContainer and the patriarch's own
 * shape. After each change it walks the containers and calls MarkLoaded on each one, children
 * before their parent.
 */
#include "EscherTestKit.h"

#include <algorithm>

#include "RecordTestKit.h"
#include "legacyxls/Ole2File.h"
#include "platform/rtl/Stream.h"

namespace legacyxls::kit {

void LoadDrawingBook(const fs::path& file, TDrawingRecordStream& book) {
  // The whole file is read into memory first. The "Workbook" stream must be selected before
  // loading, so that the book reads its records from that stream and not from the container's
  // start.
  plat::TMemoryStream in(ReadBytes(file));
  TOle2File ole(in);
  ole.SelectStream(u"Workbook");
  book.LoadFromStream(ole);
}

plat::TBytes SaveDrawingBook(const TDrawingRecordStream& book) {
  // Writing goes through SaveWith, whose callback receives the TOle2File to write into.
  return SaveWith([&book](TOle2File& file) { book.SaveToStream(file); });
}

// High nibble first in lower case, e.g. byte 0x3A gives "3a"; n of 0 gives "".
std::string Hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

std::string LoadTree(const plat::TBytes& stream, TEscherTree& tree) {
  // An empty Eof record is appended after the given records, so the stream always ends in an Eof
  // record.
  BareStream bare(Cat({stream, Rec(recid::Eof, {})}));
  TRecordHeader header;
  // The first record's 4-byte header is read here by hand. LoadRecord and the tree both need the
  // same header value, and the loaded first record is handed to the tree as its start.
  bare.File.ReadMem(&header, 4);
  const std::string m = MessageOf([&] {
    std::unique_ptr<TBaseRecord> first = LoadRecord(bare.File, header);
    tree.LoadFromStream(bare.File, header, std::move(first));
  });
  // MessageOf answers "(nothing raised)" when the call did not throw; that case maps to "".
  return m == "(nothing raised)" ? std::string() : m;
}

plat::TBytes SaveTree(const TEscherTree& tree) {
  return SaveWith([&tree](TOle2File& file) { tree.SaveToStream(file); });
}

std::vector<std::pair<uint16_t, size_t>> RecordSizes(const plat::TBytes& stream) {
  std::vector<std::pair<uint16_t, size_t>> out;
  // Walks 4-byte headers: a little-endian id, then a 16-bit body size. E.g. bytes 3C 00 02 00 give
  // (0x003C, 2), and the next header is at pos 6. A tail shorter than 4 bytes is ignored.
  for (size_t pos = 0; pos + 4 <= stream.size();) {
    const uint16_t id = static_cast<uint16_t>(stream[pos] | (stream[pos + 1] << 8));
    const size_t size = static_cast<size_t>(stream[pos + 2] | (stream[pos + 3] << 8));
    out.emplace_back(id, size);
    pos += 4 + size;
  }
  return out;
}

// Layout: the pre word at offset 0, the id at 2, the 32-bit body length at 4, then the body. A
// 3-byte body gives 11 bytes with 3 stored at offset 4.
plat::TBytes Esc(uint16_t pre, uint16_t id, const plat::TBytes& body) {
  plat::TBytes b(8 + body.size());
  SetWord(b, 0, pre);
  SetWord(b, 2, id);
  SetCardinal(b, 4, static_cast<uint32_t>(body.size()));
  std::copy(body.begin(), body.end(), b.begin() + 8);
  return b;
}

namespace {

// Records that are not containers are skipped. Children are finished before their parent marks
// itself loaded.
void FinishContainers(TEscherRecord* r) {
  auto* c = dynamic_cast<TEscherContainerRecord*>(r);
  if (!c) return;
  for (int32_t i = 0; i < c->FContainedRecords.Count(); ++i) FinishContainers(c->FContainedRecords.Items(i));
  c->MarkLoaded();
}

}  // namespace

BuiltDrawing::BuiltDrawing(TEscherDwgGroupCache* group) : Tree(group, true) {
  auto root = std::make_unique<TEscherContainerRecord>(TEscherRecordHeader{0x000F, escher::DgContainer, 0}, group,
                                                       &Tree.Cache(), nullptr);
  TEscherContainerRecord* r = root.get();
  Tree.SetRoot(std::move(root));
  // The drawing cache's Dg points at this struct's Ids, so shapes created through the cache count
  // against CountingShapeIds.
  Tree.Cache().Dg = &Ids;
  auto spgr = std::make_unique<TEscherSpgrContainerRecord>(TEscherRecordHeader{0x000F, escher::SpgrContainer, 0},
                                                           group, &Tree.Cache(), r);
  TEscherSpgrContainerRecord* patriarch = spgr.get();
  r->FContainedRecords.Add(std::move(spgr));
  auto own = std::make_unique<TEscherSpContainerRecord>(TEscherRecordHeader{0x000F, escher::SpContainer, 0}, group,
                                                        &Tree.Cache(), patriarch);
  own->FContainedRecords.Add(TEscherSPRecord::CreateFromData(0x0002, 1024, 5, group, &Tree.Cache(), own.get()));
  patriarch->FContainedRecords.Add(std::move(own));
  Finish();
}

// Reads the patriarch from the tree's cache rather than keeping a pointer of its own.
TEscherContainerRecord* BuiltDrawing::Patriarch() { return Tree.Cache().Patriarch; }

TEscherSpContainerRecord* BuiltDrawing::AddShape(uint32_t aShapeId, const TClientAnchor& aAnchor,
                                                 IAnchorSheet* sSheet) {
  TEscherDwgGroupCache* group = Tree.GroupCache();
  TEscherDwgCache* cache = &Tree.Cache();
  auto sp = std::make_unique<TEscherSpContainerRecord>(TEscherRecordHeader{0x000F, escher::SpContainer, 0}, group,
                                                       cache, Patriarch());
  TEscherSpContainerRecord* s = sp.get();
  s->FContainedRecords.Add(TEscherSPRecord::CreateFromData(0x04B2, aShapeId, 0x0A00, group, cache, s));
  s->FContainedRecords.Add(TEscherClientAnchorRecord::CreateFromData(aAnchor, group, cache, s, sSheet));
  s->FContainedRecords.Add(TEscherClientDataRecord::CreateFromData(group, cache, s));
  Patriarch()->FContainedRecords.Add(std::move(sp));
  // A container was appended, so the cache's shape list is marked unsorted.
  cache->Shape->Sorted = false;
  // Finish walks the whole tree again, not just the new container.
  Finish();
  return s;
}

void BuiltDrawing::Finish() { FinishContainers(Tree.Root()); }

}  // namespace legacyxls::kit
