#pragma once
// The texts a sheet prints at the top and bottom of its pages: one pair for
// every page, and optionally a pair for even pages and one for the first
// page, with the switches of the extended page setup. The texts keep their
// "&" codes unchanged.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

// Which pair of texts a page prints.
enum class THeaderFooterKind { Default, Even, First };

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

  // Pages count from 1: page 1 is the first page when DiffFirstPage is set;
  // another even page is an even page when DiffEvenPages is set; every other
  // page takes the default pair.
  THeaderFooterKind PageKind(int32_t pageNumber) const {
    if (pageNumber == 1) return DiffFirstPage ? THeaderFooterKind::First : THeaderFooterKind::Default;
    return DiffEvenPages && pageNumber % 2 == 0 ? THeaderFooterKind::Even : THeaderFooterKind::Default;
  }
  const plat::UString& GetHeaderForPage(int32_t pageNumber) const {
    return TextOfKind(PageKind(pageNumber), FirstHeader, EvenHeader, DefaultHeader);
  }
  const plat::UString& GetFooterForPage(int32_t pageNumber) const {
    return TextOfKind(PageKind(pageNumber), FirstFooter, EvenFooter, DefaultFooter);
  }
  static const plat::UString& TextOfKind(THeaderFooterKind kind, const plat::UString& first,
                                         const plat::UString& even, const plat::UString& byDefault) {
    switch (kind) {
      case THeaderFooterKind::First: return first;
      case THeaderFooterKind::Even: return even;
      case THeaderFooterKind::Default: break;
    }
    return byDefault;
  }

  friend bool operator==(const THeaderAndFooter&, const THeaderAndFooter&) = default;
};

}  // namespace dzv
