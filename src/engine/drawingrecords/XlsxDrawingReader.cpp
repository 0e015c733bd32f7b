/*
 * Keeps the installed drawing reader factory and theme part reader in atomics, so installing or
 * removing them and reading them need no lock; until installed, both hold null.
 */
#include "engine/drawingrecords/XlsxDrawingReader.h"

#include <atomic>

namespace dzv {

namespace {
std::atomic<TXlsxDrawingReaderFactory> drawingReaderFactory{nullptr};
std::atomic<TXlsxThemePartReader> themePartReader{nullptr};
}  // namespace

TXlsxDrawingReaderFactory XlsxDrawingReaderFactory() { return drawingReaderFactory.load(); }
void SetXlsxDrawingReaderFactory(TXlsxDrawingReaderFactory factory) { drawingReaderFactory.store(factory); }
TXlsxThemePartReader XlsxThemePartReader() { return themePartReader.load(); }
void SetXlsxThemePartReader(TXlsxThemePartReader reader) { themePartReader.store(reader); }

}  // namespace dzv
