#pragma once
// What a workbook and its sheets keep of an .xlsx package that the record
// model does not read: the XML maps, the pivot caches and pivot tables, the
// slicers and timelines. The xlsx folder defines, reads and writes the lists;
// the model owns them through the interfaces here, copies what a copied
// sheet takes along and moves them with inserted, deleted and moved cells.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzv {

class TSheet;
struct TXlsCellRange;
class TXlsxPivotCacheList;
class TXmlMap;

class IXlsxKeptList {
 public:
  virtual ~IXlsxKeptList() = default;
};

// Pivot caches or pivot tables: their sources and locations follow the
// cells of the sheet named.
class IXlsxKeptPivots : public IXlsxKeptList {
 public:
  virtual int32_t Count() const = 0;
  virtual void ArrangeInsertRange(const TXlsCellRange& block, int32_t rowCount, const plat::UString& sheetName,
                                  int32_t colCount) = 0;
  virtual void ArrangeMoveRange(const TXlsCellRange& source, int32_t row, const plat::UString& sheetName,
                                int32_t col) = 0;
};

// The pivot tables of a sheet.
class IXlsxKeptPivotTables : public IXlsxKeptPivots {
 public:
  // Copies of every pivot table put in a new list of dest, on the same
  // caches.
  virtual void CopyInto(TSheet& dest) const = 0;
};

// Owns a list of type T, which the xlsx folder defines, through its
// interface I: the owner needs no more of T than its name. It is made where
// T is known, from a std::unique_ptr<T>.
template <typename T, typename I>
class TXlsxKept {
 public:
  TXlsxKept() = default;
  TXlsxKept(std::unique_ptr<T> list) : typed_(list.get()), owned_(std::move(list)) {}
  TXlsxKept& operator=(std::unique_ptr<T> list) {
    typed_ = list.get();
    owned_ = std::move(list);
    return *this;
  }
  TXlsxKept(TXlsxKept&& other) noexcept : typed_(std::exchange(other.typed_, nullptr)), owned_(std::move(other.owned_)) {}
  TXlsxKept& operator=(TXlsxKept&& other) noexcept {
    typed_ = std::exchange(other.typed_, nullptr);
    owned_ = std::move(other.owned_);
    return *this;
  }

  T* get() const { return typed_; }
  T* operator->() const { return typed_; }
  T& operator*() const { return *typed_; }
  explicit operator bool() const { return typed_ != nullptr; }
  I* Interface() const { return owned_.get(); }
  void reset() {
    owned_.reset();
    typed_ = nullptr;
  }

 private:
  T* typed_ = nullptr;
  std::unique_ptr<I> owned_;
};

using TXlsxKeptPivotCaches = TXlsxKept<TXlsxPivotCacheList, IXlsxKeptPivots>;
using TXlsxKeptXmlMap = TXlsxKept<TXmlMap, IXlsxKeptList>;

// Makes the lists every workbook has (its XML map, its pivot caches); the
// xlsx module installs it when it starts. Without it a new workbook has
// none.
using TXlsxKeptListsMaker = void (*)(TXlsxKeptXmlMap& xmlMap, TXlsxKeptPivotCaches& pivotCaches);
void SetXlsxKeptListsMaker(TXlsxKeptListsMaker maker);
TXlsxKeptListsMaker XlsxKeptListsMaker();

struct TTimeline {
  plat::UString Xml;  // the timeline part's root element
};

// A sheet's slicers and timelines. Not copied with the sheet.
struct TXlsxSheetSlicers {
  std::vector<plat::UString> Slicers;       // of the Office 2010 extension
  std::vector<plat::UString> TableSlicers;  // of the Office 2013 extension
  std::vector<TTimeline> Timelines;
  bool Empty() const { return Slicers.empty() && TableSlicers.empty() && Timelines.empty(); }
};

}  // namespace dzv
