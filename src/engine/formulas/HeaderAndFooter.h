#pragma once
// The texts a sheet prints at the top and bottom of its pages: one pair for
// every page, and optionally a pair for even pages and one for the first
// page, with the switches of the extended page setup. The texts keep their
// "&" codes unchanged.

#include "platform/rtl/UString.h"

namespace dzv {

struct THeaderAndFooter {
  plat::UString DefaultHeader;
  plat::UString DefaultFooter;
  plat::UString EvenHeader;
  plat::UString EvenFooter;
  plat::UString FirstHeader;
  plat::UString FirstFooter;
  bool DiffEvenPages = false;
  bool DiffFirstPage = false;
  bool ScaleWithDoc = false;
  bool AlignMargins = false;

  const plat::UString& GetDefaultHeader() const { return DefaultHeader; }
  const plat::UString& GetDefaultFooter() const { return DefaultFooter; }
  const plat::UString& GetEvenHeader() const { return EvenHeader; }
  const plat::UString& GetEvenFooter() const { return EvenFooter; }
  const plat::UString& GetFirstHeader() const { return FirstHeader; }
  const plat::UString& GetFirstFooter() const { return FirstFooter; }

  // The default text, used on every page from now on: both page switches
  // are cleared.
  void SetHeader(plat::UString text) {
    DefaultHeader = std::move(text);
    DiffEvenPages = DiffFirstPage = false;
  }
  void SetFooter(plat::UString text) {
    DefaultFooter = std::move(text);
    DiffEvenPages = DiffFirstPage = false;
  }
  void Clear() { *this = THeaderAndFooter(); }

  friend bool operator==(const THeaderAndFooter&, const THeaderAndFooter&) = default;
};

}  // namespace dzv
