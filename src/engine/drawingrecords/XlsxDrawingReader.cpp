#include "engine/xlsx/XlsxDrawingReader.h"

#include <atomic>

namespace dzv {

namespace {
std::atomic<TXlsxDrawingReaderFactory> drawingReaderFactory{nullptr};
}  // namespace

TXlsxDrawingReaderFactory XlsxDrawingReaderFactory() { return drawingReaderFactory.load(); }
void SetXlsxDrawingReaderFactory(TXlsxDrawingReaderFactory factory) { drawingReaderFactory.store(factory); }

}  // namespace dzv
