#pragma once
// Helpers of the record loader tests: workbook streams built record by
// record and put into a compound file, the fixtures, and the independent
// Python tools.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/biff8/XlsRecordLoader.h"
#include "engine/containers/EncryptionData.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/HyperLink.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace dzv::biff8test {

namespace fs = std::filesystem;

inline std::string Utf8(const plat::UString& s) { return plat::ToUtf8(s); }

inline fs::path DataPath(const std::string& folder, const std::string& name) {
  return fs::path(DVX_TEST_DATA_DIR) / folder / name;
}

inline std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Runs a command; returns its exit status, with stdout in output.
inline int RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  return ::pclose(pipe);
}

// The command's output; a failure when it does not exit with 0.
inline std::string RunOk(const std::string& command) {
  std::string out;
  EXPECT_EQ(0, RunCommand(command, out)) << command << "\n" << out;
  return out;
}

// Fixtures a generator writes into a folder, made once per test run. Every
// test case runs in a process of its own, so a suite's set-up runs once per
// case: when DVX_FIXTURE_CACHE names a folder (scripts/test makes one per
// run), the first process to need the fixtures of a key generates them and
// leaves a copy there, and the others copy them into their own folder
// instead of generating them again. Without it the generator always runs.
// A LibreOffice profile folder the generator left is not copied.
inline void MakeFixturesOnce(const std::string& key, const fs::path& folder, const std::function<void()>& generate) {
  const char* cache = std::getenv("DVX_FIXTURE_CACHE");
  if (cache == nullptr || *cache == 0) {
    generate();
    return;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016zx", std::hash<std::string>{}(key));
  const fs::path done = fs::path(cache) / name;
  const int lock = ::open((done.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  const auto copyInto = [](const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from))
      if (!(entry.is_directory() && entry.path().filename() == "profile"))
        fs::copy(entry.path(), to / entry.path().filename(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  };
  if (fs::is_directory(done)) {
    copyInto(done, folder);
  } else {
    generate();
    if (!::testing::Test::HasFailure()) {
      const fs::path partial = fs::path(cache) / (std::string(name) + ".partial");
      std::error_code ignored;
      fs::remove_all(partial, ignored);
      copyInto(folder, partial);
      fs::rename(partial, done);
    }
  }
  if (lock >= 0) ::close(lock);
}

// A hyperlink value with the given fields.
inline THyperLink MakeLink(int32_t type, const plat::UString& text, const plat::UString& mark = u"",
                           const plat::UString& description = u"", const plat::UString& hint = u"") {
  THyperLink link;
  link.LinkType = type;
  link.Text = text;
  link.TextMark = mark;
  link.Description = description;
  link.Hint = hint;
  return link;
}

class TempFolder {
 public:
  TempFolder() {
    static int counter = 0;
    dir_ = fs::temp_directory_path() / ("dvx-biff8-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(dir_);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  fs::path File(const std::string& name) const { return dir_ / name; }

 private:
  fs::path dir_;
};

// A workbook stream made of records.
class TStreamBuilder {
 public:
  plat::TBytes Bytes;
  TStreamBuilder& Record(uint16_t id, const plat::TBytes& body) { return Header(id, body.size()).Raw(body); }
  TStreamBuilder& Header(uint16_t id, size_t size) {
    return Raw({static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(size),
                static_cast<uint8_t>(size >> 8)});
  }
  TStreamBuilder& Raw(const plat::TBytes& bytes) {
    Bytes.insert(Bytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
};

// The workbook stream of a file, read with our container.
inline plat::TBytes WorkbookStream(const plat::TBytes& file) {
  plat::TMemoryStream stream(file);
  TOle2File ole(stream);
  ole.OpenStreamByName(u"Workbook");
  plat::TBytes out(static_cast<size_t>(ole.GetStreamSize()));
  ole.Read(out.data(), static_cast<int64_t>(out.size()));
  return out;
}

// The compound file writer pads a shorter stream to 4096 bytes with zeros:
// head, a filler record, then tail, 4096 bytes in all.
inline constexpr uint16_t kFillerId = 0x00EF;
inline plat::TBytes PadTo4096(const plat::TBytes& head, const plat::TBytes& tail) {
  TStreamBuilder b;
  b.Raw(head).Record(kFillerId, plat::TBytes(4096 - 4 - head.size() - tail.size(), 0x77)).Raw(tail);
  return b.Bytes;
}

// A compound file whose "Workbook" stream holds stream.
inline plat::TBytes MakeXls(const plat::TBytes& stream) {
  plat::TMemoryStream input(plat::ReadFileBytes(DataPath("ole2", "small.xls")));
  plat::TMemoryStream output;
  TOle2File ole(input);
  ole.PrepareForWrite(output, u"Workbook", {});
  if (!stream.empty()) ole.WriteRawBytes(stream, static_cast<int32_t>(stream.size()));
  ole.FinishWrite();
  return output.Bytes();
}

// An opened file with its loader over the "Workbook" stream.
class TOpenedXls {
 public:
  explicit TOpenedXls(plat::TBytes file, std::unique_ptr<TEncryptionData> encryption = nullptr)
      : stream_(std::move(file)), ole_(stream_) {
    ole_.OpenStreamByName(u"Workbook");
    Loader = std::make_unique<TXlsRecordLoader>(ole_, nullptr, nullptr, nullptr, nullptr, 0, std::move(encryption),
                                                nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  TOle2File& Ole() { return ole_; }
  std::unique_ptr<TXlsRecordLoader> Loader;

 private:
  plat::TMemoryStream stream_;
  TOle2File ole_;
};

// (id, size, continuations) of every record, as our loader reads them.
struct TListedRecord {
  int32_t Id, Size, Continuations;
  friend bool operator==(const TListedRecord&, const TListedRecord&) = default;
};

inline std::vector<TListedRecord> ListRecords(TXlsRecordLoader& loader) {
  std::vector<TListedRecord> out;
  loader.ReadHeader();
  while (!loader.AtStreamEnd()) {
    std::unique_ptr<TxBaseRecord> r = loader.ReadRawRecord();
    int32_t continuations = 0;
    for (const TxBaseRecord* c = r->Continue.get(); c; c = c->Continue.get()) ++continuations;
    out.push_back({r->Id, r->DataSize(), continuations});
  }
  return out;
}

inline std::string Describe(const std::vector<TListedRecord>& list) {
  std::string s;
  char line[64];
  for (const auto& r : list) {
    std::snprintf(line, sizeof line, "%x %d %d\n", r.Id, r.Size, r.Continuations);
    s += line;
  }
  return s;
}

// The records of a written stream, each whole (header included), in order.
inline std::vector<std::pair<int32_t, plat::TBytes>> SplitRecords(const plat::TBytes& bytes) {
  std::vector<std::pair<int32_t, plat::TBytes>> out;
  size_t pos = 0;
  while (pos + 4 <= bytes.size()) {
    const size_t end = std::min(bytes.size(), pos + 4 + (bytes[pos + 2] | (bytes[pos + 3] << 8)));
    out.emplace_back(bytes[pos] | (bytes[pos + 1] << 8), plat::TBytes(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                                                                     bytes.begin() + static_cast<std::ptrdiff_t>(end)));
    pos = end;
  }
  EXPECT_EQ(pos, bytes.size());
  return out;
}

// The records of one id, header included.
inline std::vector<plat::TBytes> RecordsOf(const plat::TBytes& bytes, int32_t wanted) {
  std::vector<plat::TBytes> out;
  for (auto& [id, record] : SplitRecords(bytes))
    if (id == wanted) out.push_back(std::move(record));
  return out;
}

// The records of stream (headers included) with the cbFContinued word of
// every OBJ record's list data zeroed: the drawing layer writes that word
// from where the list data stands, whatever the file held.
inline void MaskObjListData(plat::TBytes& stream) {
  size_t pos = 0;
  while (pos + 4 <= stream.size()) {
    const size_t size = stream[pos + 2] | stream[pos + 3] << 8;
    if ((stream[pos] | stream[pos + 1] << 8) == 0x005D) {
      const size_t end = std::min(stream.size(), pos + 4 + size);
      size_t p = pos + 4;
      while (p + 4 <= end) {
        const int ft = stream[p] | stream[p + 1] << 8;
        if (ft == 0) break;
        if (ft == 0x13) {
          stream[p + 2] = stream[p + 3] = 0;
          break;
        }
        p += 4 + (stream[p + 2] | stream[p + 3] << 8);
      }
    }
    pos += 4 + size;
  }
}

}  // namespace dzv::biff8test
