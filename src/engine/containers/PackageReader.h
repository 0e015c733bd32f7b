#pragma once
// Reads an Open Packaging Conventions package over the zip reader: content
// types, relationship parts and the parts themselves. Part names are compared
// without regard to case, in the zip directory and in the content types.

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/MicroDictionary.h"
#include "engine/containers/PackageBase.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TBufferedReadStream;
class TZippyReader;

class TContentTypes {
 public:
  bool Loaded() const { return loaded_; }
  void Load(plat::TStream& stream);
  // Empty when neither an override nor the extension's default is known.
  const plat::UString* Find(plat::UStringView partName) const;

 private:
  bool loaded_ = false;
  std::unique_ptr<TuDictionary<plat::UString, plat::UString>> defaults_;   // extension -> type
  std::unique_ptr<TuDictionary<plat::UString, plat::UString>> overrides_;  // "/part" -> type
};

class TPackagePartReader {
 public:
  TPackagePartReader(plat::UString name, plat::UString contentType, std::unique_ptr<plat::TStream> stream,
                     const TRelationshipTable& relationships);
  const plat::UString& Name() const { return name_; }
  const plat::UString& ContentType() const { return contentType_; }
  plat::TStream& GetStream() { return *stream_; }
  const TRelationshipTable& Relationships() const { return relationships_; }
  const TRelationship& GetRelationship(plat::UStringView id) const { return relationships_.Get(id); }
  std::vector<TRelationship> GetRelationshipsByType(plat::UStringView type) const { return relationships_.ByType(type); }
  std::vector<TRelationship> GetSortedRelationships() const { return relationships_.Sorted(); }

 private:
  plat::UString name_;
  plat::UString contentType_;
  std::unique_ptr<plat::TStream> stream_;
  const TRelationshipTable& relationships_;
};

class TPackageReader {
 public:
  // The stream is borrowed and must stay open while the reader lives.
  // "Invalid zip file." when it is not a zip archive. The parts read may
  // inflate to decompressedBudget bytes in all.
  explicit TPackageReader(plat::TStream& stream, int64_t decompressedBudget = kDefaultDecompressedBudget);
  ~TPackageReader();
  TPackageReader(const TPackageReader&) = delete;
  TPackageReader& operator=(const TPackageReader&) = delete;

  // Parts share the package stream: read one at a time.
  std::unique_ptr<TPackagePartReader> GetPart(plat::UStringView partName);
  bool PartExists(plat::UStringView partName) const;
  // False for a part the content types name no type for (GetPart refuses it).
  bool PartHasContentType(plat::UStringView partName);
  // The first package relationship of the type, with a leading slash; empty
  // when there is none.
  plat::UString GetRootTarget(plat::UStringView relationshipType);
  const TRelationshipTable& GetPartRelationships(plat::UStringView partName);
  const TRelationship& GetRelationship(plat::UStringView partName, plat::UStringView id) {
    return GetPartRelationships(partName).Get(id);
  }
  std::vector<TRelationship> GetRelationshipsByType(plat::UStringView partName, plat::UStringView type) {
    return GetPartRelationships(partName).ByType(type);
  }

 private:
  const TContentTypes& ContentTypes();

  std::unique_ptr<TBufferedReadStream> buffered_;
  std::unique_ptr<TZippyReader> zip_;
  TContentTypes contentTypes_;
  std::unordered_map<plat::UString, std::unique_ptr<TRelationshipTable>> relationships_;
};

}  // namespace dzv
