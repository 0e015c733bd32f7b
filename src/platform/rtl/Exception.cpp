#include "platform/rtl/Exception.h"

namespace plat {

Exception::Exception(UString message) : message_(std::move(message)), utf8_(ToUtf8(message_)) {}

Exception::Exception(std::string_view utf8Message) : message_(FromUtf8(utf8Message)), utf8_(utf8Message) {}

}  // namespace plat
