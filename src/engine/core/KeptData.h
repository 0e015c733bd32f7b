#pragma once
// Content of an xlsx file that the engine does not model but keeps, so that
// a save writes it back: the format and theme records hold it without
// knowing its form. The xlsx containers implement it (TFutureStorage).
// Equality and hash are the object's own (TDudoZovObject).

#include <memory>

#include "engine/core/DudoZovTypes.h"

namespace dzv {

class TKeptData : public TDudoZovObject {
 public:
  virtual std::unique_ptr<TKeptData> CloneKept() const = 0;

  static std::unique_ptr<TKeptData> CloneOrNil(const TKeptData* data) {
    return data == nullptr ? nullptr : data->CloneKept();
  }
};

}  // namespace dzv
