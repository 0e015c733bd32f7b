/*
 * Implements the byte streams. TStream builds exact-count reads and writes, byte reads and copies
 * on four virtual primitives: Read, Write, Seek and SetSize. TMemoryStream backs them with a
 * growable byte vector and a position, and TFileStream with a POSIX descriptor. The whole-file
 * helpers read through a TFileStream and write through TSaveFile, so a file is replaced only once
 * its full contents are on disk.
 */
#include "platform/rtl/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/rtl/Exception.h"
#include "platform/rtl/SaveFile.h"

namespace plat {

int64_t TStream::Size() {
  // Seeking by 0 from the current point reports the position without moving it; the position is
  // restored afterwards, so Size leaves the stream where it was.
  int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  // A count of 0 succeeds without calling Read; a short Read, such as one that hits end of file,
  // becomes EReadError.
  if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError(kStreamReadError);
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0 || (count != 0 && Write(buffer, count) != count)) throw EWriteError(kStreamWriteError);
}

TBytes TStream::ReadBytes(int64_t count) {
  int64_t remaining = Size() - Position();
  // With count 0 or less, everything from the position to the end is read: a 10-byte stream at
  // position 4 gives 6 bytes. A request past the end throws before any memory is allocated.
  if (count <= 0) count = std::max<int64_t>(remaining, 0);
  if (count > remaining) throw EReadError(kStreamReadError);
  TBytes bytes(static_cast<size_t>(count));
  ReadBuffer(bytes.data(), count);
  return bytes;
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count <= 0) {
    // Count 0 or less means the whole source from its start, so its position is reset first.
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr int64_t kChunk = 1 << 16;
  // Copies in blocks of at most 64 KiB: 150000 bytes go as 65536, 65536 and 18928. A short source
  // read throws from ReadBuffer, possibly after earlier blocks were already written.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, kChunk)));
  int64_t left = count;
  while (left > 0) {
    int64_t n = std::min(left, kChunk);
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

// ---- TMemoryStream ----

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  int64_t avail = static_cast<int64_t>(data_.size()) - position_;
  // A position at or past the end, which Seek allows, reads nothing.
  if (count <= 0 || avail <= 0) return 0;
  int64_t n = std::min(count, avail);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  int64_t end = position_ + count;
  // Writing past the end grows the vector; resize fills with zeros any gap left by an earlier Seek
  // beyond the end.
  if (end > static_cast<int64_t>(data_.size())) data_.resize(static_cast<size_t>(end));
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::soBeginning ? 0
               : origin == TSeekOrigin::soCurrent   ? position_
                                                     : static_cast<int64_t>(data_.size());
  // Negative targets clamp to 0; targets past the end are kept, and the next Write fills the gap.
  position_ = std::max<int64_t>(0, base + offset);
  return position_;
}

void TMemoryStream::SetSize(int64_t newSize) {
  data_.resize(static_cast<size_t>(std::max<int64_t>(0, newSize)));
  // Shrinking pulls the position back to the new end.
  position_ = std::min(position_, static_cast<int64_t>(data_.size()));
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  int64_t size = source.Size();
  // The buffer is sized from the source and filled with ReadBuffer, so a source that yields fewer
  // bytes than its Size throws.
  data_.assign(static_cast<size_t>(size), 0);
  source.ReadBuffer(data_.data(), size);
  position_ = 0;
}

void TMemoryStream::SaveToStream(TStream& target) const {
  target.WriteBuffer(data_.data(), static_cast<int64_t>(data_.size()));
}

void TMemoryStream::LoadFromFile(const std::filesystem::path& path) {
  data_ = ReadFileBytes(path);
  position_ = 0;
}

void TMemoryStream::SaveToFile(const std::filesystem::path& path) const { WriteFileAtomically(path, data_); }

// ---- TFileStream ----

TFileStream::TFileStream(const std::filesystem::path& path, TFileMode mode) : path_(path) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case TFileMode::fmOpenRead: flags |= O_RDONLY; break;
    case TFileMode::fmOpenWrite: flags |= O_WRONLY; break;
    case TFileMode::fmOpenReadWrite: flags |= O_RDWR; break;
    case TFileMode::fmCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  // The 0644 permission bits matter only with fmCreate, the one mode that passes O_CREAT; the
  // umask still applies.
  fd_ = ::open(path.c_str(), flags, 0644);
  if (fd_ < 0) {
    UString name = FromUtf8(path.string());
    UString reason = FromUtf8(std::strerror(errno));
    if (mode == TFileMode::fmCreate) throw EFCreateError(u"Cannot create file \"" + name + u"\". " + reason);
    throw EFOpenError(u"Cannot open file \"" + name + u"\". " + reason);
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = ::read(fd_, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    // End of file (0) or an error stops the loop with the bytes read so far; ReadBuffer reports
    // the shortfall as EReadError.
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  auto* p = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = ::write(fd_, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 is recorded as ENOSPC, so LastWriteError has a cause whenever Write
      // comes up short.
      lastWriteError_ = n < 0 ? errno : ENOSPC;
      break;
    }
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (r < 0) throw EStreamError("Stream seek error");
  return r;
}

void TFileStream::SetSize(int64_t newSize) {
  if (::ftruncate(fd_, static_cast<off_t>(newSize)) != 0) throw EWriteError(kStreamWriteError);
  // The position is moved back when the truncation left it beyond the new end.
  if (Position() > newSize) Seek(newSize, TSeekOrigin::soBeginning);
}

// ---- whole files ----

TBytes ReadFileBytes(const std::filesystem::path& path) {
  TFileStream f(path, TFileMode::fmOpenRead);
  // ReadBytes(0) on a freshly opened stream reads the file from its first byte to its end.
  return f.ReadBytes(0);
}

void WriteFileAtomically(const std::filesystem::path& path, const void* data, size_t size, unsigned mode) {
  // Links are followed; if Write throws, Commit is never reached and the TSaveFile destructor
  // removes the temporary, leaving any old file as it was.
  TSaveFile file(path, mode);
  file.Write(data, size);
  file.Commit();
}

}  // namespace plat
