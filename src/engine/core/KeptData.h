#pragma once
// Content of an xlsx file that the engine does not model but keeps, so that
// a save writes it back: the format and theme records hold it without
// knowing its form. The xlsx containers implement it (TFutureStorage).

#include <memory>

namespace dzv {

class IKeptData {
 public:
  virtual ~IKeptData() = default;
  virtual bool KeptEquals(const IKeptData& other) const = 0;
  virtual std::unique_ptr<IKeptData> CloneKept() const = 0;
};

// Both empty, or both present and equal.
inline bool KeptDataEquals(const IKeptData* a, const IKeptData* b) {
  if (!a || !b) return a == b;
  return a->KeptEquals(*b);
}
inline std::unique_ptr<IKeptData> CloneKeptData(const IKeptData* data) { return data ? data->CloneKept() : nullptr; }

}  // namespace dzv
