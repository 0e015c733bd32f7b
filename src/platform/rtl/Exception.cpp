/*
 * Keeps each message in both UTF-16 and UTF-8, with the bare text's length marking where the
 * appended places begin.
 */
#include "platform/rtl/Exception.h"

namespace plat {

Exception::Exception(UString message)
    : message_(std::move(message)), utf8_(ToUtf8(message_)), bareLength_(message_.size()) {}

Exception::Exception(std::string_view utf8Message)
    : message_(FromUtf8(utf8Message)), utf8_(utf8Message), bareLength_(message_.size()) {}

void Exception::AddPlace(UStringView place) {
  if (place.empty()) return;
  if (bareLength_ == message_.size()) {
    message_ += u" (";
    message_ += place;
    message_ += u')';
  } else {
    // Skipping the " (" puts the newest place first: "x (B3)" plus "S" gives "x (S, B3)".
    message_.insert(bareLength_ + 2, UString(place) + u", ");
  }
  utf8_ = ToUtf8(message_);
}

}  // namespace plat
