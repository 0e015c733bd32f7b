#pragma once
// The PDF library component: one document writer and one drawing library,
// wired to each other, with the writer's settings as its own and the
// document life cycle BeginDocument, NewPage, EndDocument.

#include <memory>

#include "pdf/GraphicsLib.h"
#include "pdf/PDFLibIntf.h"

namespace pdf {

// Registers the writer, drawing and rich text services (idempotent).
void InitializePDFServices();
// Removes them again.
void FinalizePDFServices();

class TDvxCustomPDFLib {
 public:
  TDvxCustomPDFLib();
  virtual ~TDvxCustomPDFLib();
  TDvxCustomPDFLib(const TDvxCustomPDFLib&) = delete;
  TDvxCustomPDFLib& operator=(const TDvxCustomPDFLib&) = delete;

  void BeginDocument(const plat::UString& FileName = u"");
  void NewPage();
  // Raises when the document has no page; see IDvxCustomPDFLib::EndDocument.
  std::unique_ptr<plat::TMemoryStream> EndDocument(bool AOpenInPDFReader = false);
  IDvxCustomPDFGraphicsLib* Graphics() const { return FPDFGraphicsLib->GetPDFGraphicsLib().get(); }
  int32_t GetPageCount() const { return FPDFLib->GetPageCount(); }
  int32_t GetPageIndex() const { return FPDFLib->GetPageIndex(); }
  plat::TRectF GetHeaderRect() const { return FPDFLib->GetHeaderRect(); }
  plat::TRectF GetFooterRect() const { return FPDFLib->GetFooterRect(); }
  plat::TRectF GetPageNumberRect() const { return FPDFLib->GetPageNumberRect(); }

  // The writer, whose settings the component's are.
  IDvxCustomPDFLib& PDFLib() const { return *FPDFLib; }

  plat::TRectF MediaBox() const { return FPDFLib->GetMediaBox(); }
  // Also tells the drawing library the new page size.
  void SetMediaBox(const plat::TRectF& v);
  float PageWidth() const { return MediaBox().Right - MediaBox().Left; }
  float PageHeight() const { return MediaBox().Bottom - MediaBox().Top; }
  void SetPageWidth(float v) { FPDFLib->SetPageWidth(v); }
  void SetPageHeight(float v) { FPDFLib->SetPageHeight(v); }
  TDvxPDFLibPageSize PageSize() const { return FPDFLib->GetPageSize(); }
  void SetPageSize(TDvxPDFLibPageSize v) { FPDFLib->SetPageSize(v); }
  TDvxPDFLibPageOrientation PageOrientation() const { return FPDFLib->GetPageOrientation(); }
  void SetPageOrientation(TDvxPDFLibPageOrientation v) { FPDFLib->SetPageOrientation(v); }
  TDvxBitmapContainer* BitmapContainer() const { return FPDFLib->GetBitmapContainer(); }
  void SetBitmapContainer(TDvxBitmapContainer* v) { FPDFLib->SetBitmapContainer(v); }

  static const char* Version() { return "1.0.2.0"; }

 protected:
  // The class name used in messages ("TDvxPDFLib").
  virtual const char* ClassName() const { return "TDvxCustomPDFLib"; }

 private:
  std::shared_ptr<IDvxCustomPDFLib> FPDFLib;
  std::unique_ptr<TDvxPDFGraphicsLib> FPDFGraphicsLib;
};

class TDvxPDFLib : public TDvxCustomPDFLib {
 protected:
  const char* ClassName() const override { return "TDvxPDFLib"; }
};

}  // namespace pdf
