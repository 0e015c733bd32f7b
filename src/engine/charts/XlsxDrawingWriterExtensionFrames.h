#pragma once
// The wrappers around the graphic frames (WriteGraphicFrame) of objects
// whose content lives outside the drawing records: slicers, table slicers and timeslicers
// (their graphic data kept as read) and web extensions (a reference to
// their kept parts, written after the drawing parts). Private to the
// drawing writer: its object dispatch calls these for object extensions of
// kinds 2 to 5.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/charts/XlsxDrawingWriter.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TPartsAndRelationships;
class TXlsxWebExtension;

struct TXlsxDrawingFrames {
  // Kinds 2, 3 and 4: mc:AlternateContent whose Choice requires "a14",
  // "sle15" or "tsle" and holds the object's graphic frame, with the
  // object as a shape for the Fallback.
  static void WriteSlicerFrame(TXlsxDrawingWriter& writer, const TSheetDrawingContext& context,
                               TEscherOPTRecord& opt, TMsObj& obj);
  // Kind 5 on a picture: mc:AlternateContent whose Choice requires "we" and
  // holds the graphic frame, with the picture for the Fallback. A web
  // extension without kept parts has nothing to refer to: the picture alone
  // is written, traced.
  static void WriteWebExtensionObject(TXlsxDrawingWriter& writer, const TSheetDrawingContext& context,
                                      TEscherOPTRecord& opt, TMsObj& obj);
  // we:webextensionref with the next relationship number; the web
  // extension's kept parts are queued for WriteWebExtensionParts, which
  // adds the relationship.
  static void WriteWebExtensionRef(TXlsxDrawingWriter& writer, const TXlsxWebExtension& extension);
};

// The kept graphic data is the whole a:graphicData element as read (with
// its uri and the declarations its content needs), or only its content.
bool IsKeptGraphicDataElement(plat::UStringView xml);

// The uri of a:graphicData for an object extension kind: the 2010 slicer
// drawing namespace for 2 and 3, the timeslicer one for 4, the web
// extension one for 5, else the DrawingML chart namespace.
plat::UString XlsxGraphicDataUri(int32_t kind);

// The kept parts of a web extension as the package gets them: every part
// whose name, resolved against the part relating to it, leaves the
// package's root goes into the folder /xl/webextensions/ under its own file
// name (the bytes are shared, not copied). None when every name stays
// inside, so that the kept parts are written as they are; onMoved hears of
// each part moved.
std::unique_ptr<TPartsAndRelationships> WebExtensionPartsInPackage(
    const TPartsAndRelationships& parts, plat::UStringView sourcePart,
    const std::function<void(const plat::UString& name)>& onMoved);

}  // namespace dzv
