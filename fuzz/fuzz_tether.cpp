// The LAN tethering protocol as a peer sends it: a discovery datagram, then
// the same bytes as a connection's frames, each decoded as its type says.
// The first byte chooses the frame limit (bit 0: handshake or paired) and
// whether the frames are sealed (bit 1: each is opened, under a key of
// zeros, before it is decoded).

#include "FuzzInput.h"
#include "platform/net/TetheringProtocol.h"
#include "platform/rtl/Exception.h"

using namespace plat::tether;

namespace {

void DecodeMessage(std::span<const uint8_t> frame) {
  switch (FrameType(frame)) {
    case TMessageType::Hello:
    case TMessageType::Challenge: (void)DecodeHello(frame); break;
    case TMessageType::Proof: (void)DecodeProof(frame); break;
    case TMessageType::Confirm: (void)DecodeProof(frame, TMessageType::Confirm); break;
    case TMessageType::Profiles: (void)DecodeProfiles(frame); break;
    case TMessageType::Connect: (void)DecodeConnect(frame); break;
    case TMessageType::Resource: {
      std::span<const uint8_t> body;
      (void)DecodeResource(frame, body);
      break;
    }
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)DecodeDatagram(std::span(data, size));
  if (size == 0) return 0;
  TFrameReader reader((data[0] & 1) ? kHandshakeFrameLimit : (1u << 20) + kFrameOverhead);
  size_t admitted = 0;
  reader.Admit = [&admitted](size_t length) {
    admitted += length;
    return admitted <= (4u << 20);
  };
  const bool sealed = (data[0] & 2) != 0;
  TSealer opener(TKey{});
  try {
    // Fed in pieces, as a socket delivers them.
    for (size_t at = 1; at < size; at += 7) {
      reader.Feed(std::span(data + at, std::min<size_t>(7, size - at)));
      std::span<uint8_t> frame;
      while (reader.Next(frame)) {
        try {
          DecodeMessage(sealed ? opener.Open(frame) : frame);
        } catch (const EProtocolError&) {
          if (sealed) return 0;  // a frame that does not open ends the connection
        }
      }
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
