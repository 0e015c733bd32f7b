/*
 * Puts record streams into the hand-made container and reads them back through TOle2File.
 * WrapWorkbook and SaveWith both open a fresh HandMadeCfb, select "Workbook", then call
 * PrepareForWrite, write and FinishWrite, and take the output. BareStream places a 4096-byte
 * filler record ahead of the caller's bytes so the container's padding of short streams falls
 * after them. Rec, Cat, BofBody and ReplaceRecords build and edit raw record bytes with no
 * container.
 */
#include "RecordTestKit.h"

#include <map>

#include "Ole2TestKit.h"
#include "legacyxls/Ole2File.h"
#include "platform/rtl/Stream.h"

namespace legacyxls::kit {

plat::TBytes WrapWorkbook(const plat::TBytes& stream) {
  plat::TMemoryStream in(HandMadeCfb().Bytes());
  TOle2File file(in);
  file.SelectStream(u"Workbook");
  plat::TMemoryStream out;
  file.PrepareForWrite(out, u"Workbook", {});
  if (!stream.empty()) file.WriteMem(stream.data(), static_cast<int64_t>(stream.size()));
  file.FinishWrite();
  return out.Bytes();
}

Records LoadAllRecords(TOle2File& file) {
  Records out;
  // When NextEof(3) holds at the start, no header is read and the header stays a zero-size EOF,
  // which the loop loads as the first record.
  TRecordHeader header{recid::Eof, 0};
  if (!file.NextEof(3)) {
    uint8_t h[4];
    file.ReadMem(h, 4);
    header.Id = static_cast<uint16_t>(h[0] | (h[1] << 8));
    header.Size = static_cast<uint16_t>(h[2] | (h[3] << 8));
  }
  while (true) {
    // Zero headers are the padding a container adds after the last record.
    if (header.Id == 0 && header.Size == 0) return out;
    out.push_back(LoadRecord(file, header));
    if (out.back()->Id == recid::Eof && file.NextEof(3)) return out;
  }
}

BareStream::BareStream(const plat::TBytes& stream)
    : In(WrapWorkbook(Cat({Rec(0x0862, plat::TBytes(4096, 0)), stream}))), File(In) {
  File.SelectStream(u"Workbook");
  TRecordHeader header;
  File.ReadMem(&header, 4);
  File.SeekForward(4 + header.Size);
}

Records LoadStream(const plat::TBytes& stream) {
  BareStream bare(stream);
  return LoadAllRecords(bare.File);
}

plat::TBytes SaveRecords(const Records& records) {
  return SaveWith([&](TOle2File& file) {
    for (const auto& r : records) r->SaveToStream(file);
  });
}

plat::TBytes SaveWith(const std::function<void(TOle2File&)>& write) {
  plat::TMemoryStream in(HandMadeCfb().Bytes());
  TOle2File file(in);
  file.SelectStream(u"Workbook");
  plat::TMemoryStream out;
  file.PrepareForWrite(out, u"Workbook", {});
  write(file);
  // The position is taken before FinishWrite, so the zero padding of a short stream is cut off
  // below.
  const int64_t written = file.GetPosition();
  file.FinishWrite();
  plat::TBytes stream = OurStream(out.Bytes(), u"Workbook");
  stream.resize(static_cast<size_t>(written));
  return stream;
}

plat::TBytes Rec(uint16_t id, const plat::TBytes& body) {
  plat::TBytes b = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(body.size()),
                    static_cast<uint8_t>(body.size() >> 8)};
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// Example: replacing a 20-byte block ahead of a sheet with 8 bytes moves that sheet's BOF from 300
// to 288, and a BOUNDSHEET holding 300 is rewritten to 288.
plat::TBytes ReplaceRecords(const plat::TBytes& stream, const std::function<bool(uint16_t id)>& ours,
                            const std::function<plat::TBytes(int block)>& replacement) {
  plat::TBytes out;
  std::map<uint32_t, uint32_t> moved;  // BOF positions, old to new
  int block = 0;
  bool inBlock = false;
  for (size_t p = 0; p + 4 <= stream.size();) {
    const uint16_t id = GetWord(stream, p), n = GetWord(stream, p + 2);
    if (id == 0 && n == 0) break;
    // A record claiming more bytes than remain is cut at the stream's end.
    const size_t end = std::min(stream.size(), p + 4 + n);
    // CONTINUE records join a block only when they follow a picked record.
    const bool picked = ours(id) || (id == recid::Continue && inBlock);
    if (picked && !inBlock) {
      const plat::TBytes r = replacement(block++);
      out.insert(out.end(), r.begin(), r.end());
    }
    inBlock = picked;
    if (!picked) {
      if (id == 0x0809) moved[static_cast<uint32_t>(p)] = static_cast<uint32_t>(out.size());
      out.insert(out.end(), stream.begin() + static_cast<long>(p), stream.begin() + static_cast<long>(end));
    }
    p = end;
  }
  // A BOUNDSHEET whose first four body bytes name a BOF that moved gets the new offset; any other
  // value stays.
  for (size_t p = 0; p + 4 <= out.size();) {
    const uint16_t id = GetWord(out, p), n = GetWord(out, p + 2);
    if (id == 0x0085) {
      const auto it = moved.find(GetCardinal(out, p + 4));
      if (it != moved.end()) SetCardinal(out, p + 4, it->second);
    }
    p += 4u + n;
  }
  return out;
}

plat::TBytes Cat(std::initializer_list<plat::TBytes> parts) {
  plat::TBytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

plat::TBytes BofBody(uint16_t type) {
  plat::TBytes b(16, 0);
  SetWord(b, 0, 0x0600);
  SetWord(b, 2, type);
  return b;
}

}  // namespace legacyxls::kit
