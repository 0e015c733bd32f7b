#pragma once
// Writes an Open Packaging Conventions package over the zip writer. Parts
// are written one after another; at the end come one relationship part per
// source part and, last, "[Content_Types].xml".

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/containers/PackageBase.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TZippyWriter;

struct TContentType {
  plat::UString PartName;
  plat::UString ContentType;
};

class TPackagePartWriter {
 public:
  TPackagePartWriter(plat::UString name, plat::UString contentType, plat::TStream& stream)
      : name_(std::move(name)), contentType_(std::move(contentType)), stream_(stream) {}
  const plat::UString& Name() const { return name_; }
  const plat::UString& ContentType() const { return contentType_; }
  // Valid until the next part is created or the package is closed.
  plat::TStream& GetStream() { return stream_; }

 private:
  plat::UString name_;
  plat::UString contentType_;
  plat::TStream& stream_;
};

class TPackageWriter {
 public:
  // The stream is borrowed and must be seekable.
  explicit TPackageWriter(plat::TStream& stream);
  // Closes when Close was not called (errors are then lost).
  ~TPackageWriter();
  TPackageWriter(const TPackageWriter&) = delete;
  TPackageWriter& operator=(const TPackageWriter&) = delete;

  // Ends the previous part's entry and opens a new one.
  std::unique_ptr<TPackagePartWriter> CreatePart(plat::UStringView partName, plat::UStringView contentType);
  void AddRelationship(plat::UStringView sourcePartName, plat::UStringView target, plat::UStringView id,
                       plat::UStringView relationshipType, int32_t targetMode = 0);
  // Writes the relationship parts, the content types and the zip directory.
  void Close();

 private:
  void WriteRelationshipParts();
  void WriteContentTypes();

  std::unique_ptr<TZippyWriter> zip_;
  std::vector<TContentType> contentTypes_;
  // Sources in the order of their first relationship.
  std::vector<std::pair<plat::UString, std::vector<TRelationship>>> relationships_;
  std::unordered_map<plat::UString, size_t> sourceIndex_;
  bool closed_ = false;
};

}  // namespace dzv
