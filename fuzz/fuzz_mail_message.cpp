// Mail messages as a POP3 server returns them: headers, encoded words,
// nested multiparts, transfer encodings, UU-encoded files. A message that
// reads is written back, and the attachments read again are the same bytes;
// one of more parts than the reader takes is refused.
// The same bytes also go through the body cipher's decryption.

#include <cstdlib>

#include "FuzzInput.h"
#include "platform/crypto/BodyCipher.h"
#include "platform/net/MailMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw = fuzz::Chars(data, size);
  plat::TMailMessage msg;
  std::string saved;
  try {
    msg.LoadFromBytes(raw);
    saved = msg.SaveToBytes();
  } catch (const plat::EMailMessageError&) {
    // More parts than the reader takes: refused, nothing read or written.
  }
  if (!saved.empty()) {
    std::vector<const plat::TMessagePart*> attachments;
    for (const plat::TMessagePart& p : msg.MessageParts)
      if (p.Kind == plat::TMessagePartKind::Attachment) attachments.push_back(&p);
    // What was written reads back, with the same attachments.
    plat::TMailMessage again;
    again.LoadFromBytes(saved);
    size_t k = 0;
    for (const plat::TMessagePart& p : again.MessageParts) {
      if (p.Kind != plat::TMessagePartKind::Attachment) continue;
      if (k >= attachments.size() || attachments[k]->Data != p.Data) std::abort();
      ++k;
    }
    if (k != attachments.size()) std::abort();
  }
  try {
    // Any 32-byte key will do: the body is read as cipher text of that key.
    plat::TAESCipher("fuzz-key-of-thirty-two-bytes-000").Decrypt(plat::FromUtf8(raw));
  } catch (const plat::EBodyCipherError&) {
  }
  return 0;
}
