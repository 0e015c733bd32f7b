#pragma once
// A mail message: its headers, body lines and MIME parts, read from the bytes
// a POP3 server returns and written as the bytes an SMTP server takes.
// Reading accepts RFC 2047 encoded words, nested multiparts, base64,
// quoted-printable, the usual charsets and UU-encoded attachments inside a
// text body; writing produces UTF-8 text and base64 attachment parts.
// Everything read is bounded: nesting depth, part count and decoded size; a
// message of more than 10,000 parts is refused, and never written.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/UString.h"

namespace plat {

DVX_DECLARE_EXCEPTION(EMailMessageError, Exception);

struct TMailAddress {
  UString Name;
  UString Address;
  // "Name <address>", or the address alone when there is no name.
  UString Text() const;
  bool operator==(const TMailAddress&) const = default;
};

using TMailAddressList = std::vector<TMailAddress>;

// Addresses written as one string, separated by ',' or ';' (not inside quotes
// or angle brackets); empty entries are dropped.
TMailAddressList ParseAddressList(UStringView text);
// The list as one string, entries joined by ", ".
UString AddressListText(const TMailAddressList& list);

enum class TMessagePartKind { Text, Attachment };

struct TMessagePart {
  TMessagePartKind Kind = TMessagePartKind::Text;
  UString ContentType;       // "text/plain", "application/pdf", ...
  UString FileName;          // attachments: the name the message gives (may hold anything)
  std::vector<UString> Lines;  // text parts
  std::string Data;          // attachments: the decoded bytes
  std::filesystem::path SourcePath;  // attachments added from a file
};

class TMailMessage {
 public:
  TMailAddress From;
  TMailAddressList ReplyTo;
  TMailAddressList Recipients;
  TMailAddressList CCList;
  UString Subject;
  TDateTime Date = 0;  // local time; 0 when the message has no readable date
  std::vector<UString> Body;
  std::vector<TMessagePart> MessageParts;

  // Everything emptied.
  void Clear();
  // Body lines and every part emptied; the headers stay.
  void ClearBody();

  // Reads a whole message, or its headers alone (what TOP n 0 returns).
  // What cannot be read is left out; a message of more parts than the reader
  // takes raises EMailMessageError and leaves the message empty.
  void LoadFromBytes(std::string_view raw);
  // The message in Internet form with CR LF line ends; a text part for the
  // body lines (left out when there are none beside attachments), then the
  // attachments. More parts than the reader takes raise EMailMessageError.
  std::string SaveToBytes() const;

  // A new attachment part holding the file's bytes (named by its base name).
  // Throws EMailMessageError when the file cannot be read.
  void AddAttachment(const std::filesystem::path& file);
  // Removes the attachment parts added from this file; returns how many.
  size_t RemoveAttachment(const std::filesystem::path& file);
};

// RFC 2047 encoded words in a header value decoded.
UString DecodeHeaderText(std::string_view value);
// Text of the charset named by a MIME label; unknown labels are read as UTF-8.
UString DecodeCharset(std::string_view bytes, std::string_view charset);

}  // namespace plat
