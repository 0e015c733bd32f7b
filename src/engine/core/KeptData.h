#pragma once
// Content of an xlsx element that the engine does not model, kept by a
// format record so that it can be written back. The xlsx layer implements it.

#include <memory>

namespace dzv {

class IKeptData {
 public:
  virtual ~IKeptData() = default;
  virtual bool Equals(const IKeptData& other) const = 0;
  virtual std::unique_ptr<IKeptData> Clone() const = 0;
};

// Both empty, or both present and equal.
inline bool KeptDataEquals(const IKeptData* a, const IKeptData* b) {
  if (!a || !b) return a == b;
  return a->Equals(*b);
}
inline std::unique_ptr<IKeptData> CloneKeptData(const IKeptData* data) { return data ? data->Clone() : nullptr; }

}  // namespace dzv
