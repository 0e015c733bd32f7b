#include "EscherTestKit.h"

#include "RecordTestKit.h"
#include "legacyxls/Ole2File.h"
#include "platform/rtl/Stream.h"

namespace legacyxls::kit {

DrawingBook::DrawingBook() = default;

DrawingBook::~DrawingBook() {
  // Sheet drawings go before the drawing group.
  for (size_t i = Items.size(); i-- > 0;) Items[i] = {};
}

plat::TBytes DrawingBook::Save() const {
  return SaveWith([this](TOle2File& file) {
    for (const auto& item : Items) {
      if (item.Tree) item.Tree->SaveToStream(file);
      if (item.Record) item.Record->SaveToStream(file);
    }
  });
}

void LoadDrawingBook(const fs::path& file, DrawingBook& book) {
  plat::TMemoryStream in(ReadBytes(file));
  TOle2File ole(in);
  ole.SelectStream(u"Workbook");
  TRecordHeader header{recid::Eof, 0};
  if (!ole.NextEof(3)) ole.ReadMem(&header, 4);
  while (!(header.Id == 0 && header.Size == 0)) {
    const uint16_t id = header.Id;
    std::unique_ptr<TBaseRecord> r = LoadRecord(ole, header);
    if (id == escher::MsoDrawingGroup || id == escher::MsoDrawing) {
      const bool sheet = id == escher::MsoDrawing;
      auto tree = std::make_unique<TEscherTree>(&book.GroupCache, sheet);
      tree->LoadFromStream(ole, header, std::move(r));
      (sheet ? book.Sheets.emplace_back() : book.Group) = tree.get();
      book.Items.push_back({nullptr, std::move(tree)});
      continue;
    }
    const bool eof = r->Id == recid::Eof;
    book.Items.push_back({std::move(r), nullptr});
    if (eof && ole.NextEof(3)) return;
  }
}

std::string LoadTree(const plat::TBytes& stream, TEscherTree& tree) {
  // A filler record in front keeps a short stream from being padded.
  plat::TMemoryStream in(WrapWorkbook(Cat({Rec(0x0862, plat::TBytes(4096, 0)), stream, Rec(recid::Eof, {})})));
  TOle2File file(in);
  file.SelectStream(u"Workbook");
  TRecordHeader header;
  file.ReadMem(&header, 4);
  file.SeekForward(4 + header.Size);
  file.ReadMem(&header, 4);
  const std::string m = MessageOf([&] {
    std::unique_ptr<TBaseRecord> first = LoadRecord(file, header);
    tree.LoadFromStream(file, header, std::move(first));
  });
  return m == "(nothing raised)" ? std::string() : m;
}

plat::TBytes SaveTree(const TEscherTree& tree) {
  return SaveWith([&tree](TOle2File& file) { tree.SaveToStream(file); });
}

std::vector<std::pair<uint16_t, size_t>> RecordSizes(const plat::TBytes& stream) {
  std::vector<std::pair<uint16_t, size_t>> out;
  for (size_t pos = 0; pos + 4 <= stream.size();) {
    const uint16_t id = static_cast<uint16_t>(stream[pos] | (stream[pos + 1] << 8));
    const size_t size = static_cast<size_t>(stream[pos + 2] | (stream[pos + 3] << 8));
    out.emplace_back(id, size);
    pos += 4 + size;
  }
  return out;
}

plat::TBytes Esc(uint16_t pre, uint16_t id, const plat::TBytes& body) {
  const uint32_t n = static_cast<uint32_t>(body.size());
  plat::TBytes b = {static_cast<uint8_t>(pre),      static_cast<uint8_t>(pre >> 8),  static_cast<uint8_t>(id),
                    static_cast<uint8_t>(id >> 8),   static_cast<uint8_t>(n),         static_cast<uint8_t>(n >> 8),
                    static_cast<uint8_t>(n >> 16),   static_cast<uint8_t>(n >> 24)};
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

namespace {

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
  cache->Shape->Sorted = false;
  Finish();
  return s;
}

void BuiltDrawing::Finish() { FinishContainers(Tree.Root()); }

}  // namespace legacyxls::kit
