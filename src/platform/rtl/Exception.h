#pragma once
// Failures are exceptions derived from plat::Exception, carrying their
// message as UTF-16 text.

#include <exception>
#include <string>

#include "platform/rtl/UString.h"

namespace plat {

class Exception : public std::exception {
 public:
  explicit Exception(UString message);
  explicit Exception(std::string_view utf8Message);
  const UString& Message() const noexcept { return message_; }
  // UTF-8 form of the message, for logs and std::exception users.
  const char* what() const noexcept override { return utf8_.c_str(); }

  // Says where the error arose, such as the sheet and the cell a reader
  // stopped at: the message gains its places in parentheses, the one added
  // last first ("text (Sheet \"S\", cell B3)").
  void AddPlace(UStringView place);
  // The message as raised, without its places.
  UStringView BareMessage() const noexcept { return UStringView(message_).substr(0, bareLength_); }
  // What the places added to the message: " (...)", or nothing.
  UStringView PlaceText() const noexcept { return UStringView(message_).substr(bareLength_); }

 private:
  UString message_;
  std::string utf8_;
  size_t bareLength_;
};

#define DVX_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {              \
   public:                                \
    using Base::Base;                     \
  }

DVX_DECLARE_EXCEPTION(ERangeError, Exception);
DVX_DECLARE_EXCEPTION(EConvertError, Exception);
DVX_DECLARE_EXCEPTION(EOverflow, Exception);
DVX_DECLARE_EXCEPTION(EZeroDivide, Exception);
DVX_DECLARE_EXCEPTION(EArgumentError, Exception);
DVX_DECLARE_EXCEPTION(EInvalidOperation, Exception);
DVX_DECLARE_EXCEPTION(EStreamError, Exception);
DVX_DECLARE_EXCEPTION(EReadError, EStreamError);
DVX_DECLARE_EXCEPTION(EWriteError, EStreamError);
DVX_DECLARE_EXCEPTION(EFOpenError, EStreamError);
DVX_DECLARE_EXCEPTION(EFCreateError, EStreamError);
DVX_DECLARE_EXCEPTION(EInOutError, Exception);

// The system's own texts for its run-time errors.
inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kStreamWriteError = "Stream write error";

}  // namespace plat
