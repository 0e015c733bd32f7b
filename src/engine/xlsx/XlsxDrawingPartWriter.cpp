/*
 * Holds the drawing part writer factory in an atomic, so it can be set and read from different
 * threads without a lock; it is null until set.
 */
#include "engine/xlsx/XlsxDrawingPartWriter.h"

#include <atomic>

namespace dzv {

namespace {
std::atomic<TXlsxDrawingPartWriterFactory> drawingPartWriterFactory{nullptr};
}  // namespace

TXlsxDrawingPartWriterFactory XlsxDrawingPartWriterFactory() { return drawingPartWriterFactory.load(); }
void SetXlsxDrawingPartWriterFactory(TXlsxDrawingPartWriterFactory factory) {
  drawingPartWriterFactory.store(factory);
}

}  // namespace dzv
