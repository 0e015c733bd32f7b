#pragma once
// The objects of a PDF document as the document writer keeps them: every
// object is owned by its cross-reference entry, and object n is entry n.

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace pdf {

class TDvxGeneralPDFLib;
class TDvxGeneralPDFLibXRefObject;

class TDvxGeneralPDFLibObject {
 public:
  explicit TDvxGeneralPDFLibObject(TDvxGeneralPDFLib* APDFLib) : FPDFLib(APDFLib) {}
  virtual ~TDvxGeneralPDFLibObject() = default;
  TDvxGeneralPDFLibObject(const TDvxGeneralPDFLibObject&) = delete;
  TDvxGeneralPDFLibObject& operator=(const TDvxGeneralPDFLibObject&) = delete;

  // Resource-name prefix: "FT" fonts, "IM" images, "PT" patterns; empty otherwise.
  virtual std::string RefNameBase() const { return {}; }
  // Objects written at the end of the document, in phases (fonts first);
  // 0 for objects written when they are made.
  virtual int WritePhase() const { return 0; }
  virtual void Write() {}
  // An object that is not written (an unused font and its companions).
  virtual bool IsInactive() const { return FInactive; }

  // Object number, or -1 before the object is listed.
  int32_t Number() const { return FNumber; }
  // 0-based position among the listed objects of exactly this class.
  int32_t ClassIndex() const { return FClassIndex; }
  // With checkClassType the class index, else the object number.
  int32_t GetObjectIndex(bool checkClassType) const { return checkClassType ? FClassIndex : FNumber; }
  // FT0, IM2 ...; empty without a prefix.
  std::string RefNameNotEscaped() const;
  std::string RefName() const;
  // "/FT0 5 0 R", or "5 0 R" without a name.
  std::string ReferenceText() const;
  TDvxGeneralPDFLibXRefObject* XRefObject() const { return FXRefObject; }
  TDvxGeneralPDFLib* PDFLib() const { return FPDFLib; }

  void SetInactive(bool v) { FInactive = v; }
  // The placeholder by which content streams refer to the object until the page ends.
  std::string RefNameOriginal;

 private:
  friend class TDvxGeneralPDFLibXRefObjects;
  TDvxGeneralPDFLib* FPDFLib;
  int32_t FNumber = -1;
  int32_t FClassIndex = -1;
  TDvxGeneralPDFLibXRefObject* FXRefObject = nullptr;
  bool FInactive = false;
};

class TDvxGeneralPDFLibXRefObject {
 public:
  int64_t XRefOffset = -1;
  int32_t XRefNumber = 0;  // generation
  char XRefType = 'n';
  std::unique_ptr<TDvxGeneralPDFLibObject> XRefObject;
};

class TDvxGeneralPDFLibXRefObjects {
 public:
  // Appends an entry owning AObject (nullptr: the free entry); the object's
  // number becomes the entry's index.
  template <class T>
  T* AddObject(std::unique_ptr<T> AObject) {
    T* raw = AObject.get();
    Add(std::move(AObject));
    return raw;
  }
  size_t Count() const { return FItems.size(); }
  TDvxGeneralPDFLibXRefObject& operator[](size_t i) { return *FItems[i]; }
  TDvxGeneralPDFLibObject* Object(size_t i) const { return FItems[i]->XRefObject.get(); }
  void Clear();

 private:
  void Add(std::unique_ptr<TDvxGeneralPDFLibObject> AObject);
  std::vector<std::unique_ptr<TDvxGeneralPDFLibXRefObject>> FItems;
  std::unordered_map<std::type_index, int32_t> FClassCounts;
};

class TDvxGeneralPDFLibCatalog : public TDvxGeneralPDFLibObject {
  using TDvxGeneralPDFLibObject::TDvxGeneralPDFLibObject;
};
class TDvxGeneralPDFLibPages : public TDvxGeneralPDFLibObject {
  using TDvxGeneralPDFLibObject::TDvxGeneralPDFLibObject;
};
class TDvxGeneralPDFLibInfo : public TDvxGeneralPDFLibObject {
  using TDvxGeneralPDFLibObject::TDvxGeneralPDFLibObject;
};
class TDvxGeneralPDFLibOutputIntent : public TDvxGeneralPDFLibObject {
  using TDvxGeneralPDFLibObject::TDvxGeneralPDFLibObject;
};
class TDvxGeneralPDFLibMetadata : public TDvxGeneralPDFLibObject {
  using TDvxGeneralPDFLibObject::TDvxGeneralPDFLibObject;
};
class TDvxGeneralPDFLibDestOutputProfile : public TDvxGeneralPDFLibObject {
  using TDvxGeneralPDFLibObject::TDvxGeneralPDFLibObject;
};

class TDvxGeneralPDFLibContent;

class TDvxGeneralPDFLibPage : public TDvxGeneralPDFLibObject {
 public:
  TDvxGeneralPDFLibPage(TDvxGeneralPDFLib* lib, int32_t pageNumber)
      : TDvxGeneralPDFLibObject(lib), PageNumber(pageNumber), InsertPageNumber(pageNumber) {}
  // Adds obj to list unless it is there already.
  static void AddUnique(std::vector<TDvxGeneralPDFLibObject*>& list, TDvxGeneralPDFLibObject* obj);

  int32_t PageNumber;
  int32_t InsertPageNumber;
  std::vector<TDvxGeneralPDFLibObject*> Fonts, XObjects, Patterns, Annotations;
  TDvxGeneralPDFLibContent* Content = nullptr;
};

class TDvxGeneralPDFLibContent : public TDvxGeneralPDFLibObject {
 public:
  using TDvxGeneralPDFLibObject::TDvxGeneralPDFLibObject;
  TDvxGeneralPDFLibPage* Page = nullptr;
};

}  // namespace pdf
