#pragma once
// The "Workbook" stream of an input that is a compound file holding one,
// handed to a target's body; the engine's own errors end the run quietly.

#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "engine/containers/Ole2File.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace fuzz {

template <typename Body>
int OnWorkbookStream(const uint8_t* data, size_t size, Body&& body) {
  plat::TMemoryStream stream(Bytes(data, size));
  try {
    dzv::TOle2File ole(stream, true);
    if (ole.NotOle2() || !ole.SelectStream(u"Workbook", true)) return 0;
    body(ole);
  } catch (const plat::Exception&) {
  }
  return 0;
}

}  // namespace fuzz
