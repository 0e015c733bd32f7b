#pragma once
// The hyperlink factory through which the lower layers of the engine decode
// HLINK bytes and compute password verifiers without knowing the record
// model, and its process-wide holder. The workbook API registers the one
// implementation when the engine starts.

#include <cstdint>
#include <memory>
#include <span>

#include "platform/rtl/UString.h"

namespace dzv {

struct THyperLink;

class THLinkFactory {
 public:
  virtual ~THLinkFactory() = default;
  // The link an HLINK record body describes; message 4 for a damaged body.
  virtual void DecodeHyperLink(std::span<const uint8_t> bytes, THyperLink& link) = 0;
  // The 16-bit verifier of a password; message 53 above 15 characters.
  virtual uint16_t GetPasswordVerifier(const plat::UString& password) = 0;

  // Replaces (and frees) the factory registered before; null unregisters.
  static void Register(std::unique_ptr<THLinkFactory> factory);
  // Raises ("... has not been initialized ...") before a factory is
  // registered.
  static THLinkFactory& Get();
};

}  // namespace dzv
