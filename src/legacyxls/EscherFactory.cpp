// The drawing record factory: the class of every record type the engine
// knows; any other type is kept as raw bytes (atoms) or a plain container.

#include "legacyxls/EscherAnchor.h"
#include "legacyxls/EscherBlips.h"
#include "legacyxls/EscherDrawingGroup.h"
#include "legacyxls/EscherOPT.h"
#include "legacyxls/EscherRecords.h"
#include "legacyxls/EscherRules.h"

namespace legacyxls {

namespace escherfactory {

// Builds record class T from the four standard constructor arguments that every record class here
// accepts.
template <class T>
std::unique_ptr<TEscherRecord> Make(const TEscherRecordHeader& h, TEscherDwgGroupCache* g, TEscherDwgCache* d,
                                    TEscherContainerRecord* p) {
  return std::make_unique<T>(h, g, d, p);
}

}  // namespace escherfactory

// Chooses the record class for a header. Building a drawing group or drawing record here registers
// it in the shared cache, so a second one in the same cache raises an error.
std::unique_ptr<TEscherRecord> CreateEscherRecord(const TEscherRecordHeader& aHeader,
                                                  TEscherDwgGroupCache* aDwgGroupCache, TEscherDwgCache* aDwgCache,
                                                  TEscherContainerRecord* aParent) {
  using escherfactory::Make;
  const auto& h = aHeader;
  auto* g = aDwgGroupCache;
  auto* d = aDwgCache;
  auto* p = aParent;
  // Whether a record is a container is read from the version bits of Pre, not from its id. A
  // container with an unknown id still becomes a plain container.
  if (TEscherRecord::IsContainer(h.Pre)) {
    switch (h.Id) {
      case escher::BStoreContainer: return Make<TEscherBStoreRecord>(h, g, d, p);
      case escher::SpgrContainer: return Make<TEscherSpgrContainerRecord>(h, g, d, p);
      case escher::SpContainer: return Make<TEscherSpContainerRecord>(h, g, d, p);
      case escher::SolverContainer: return Make<TEscherSolverContainerRecord>(h, g, d, p);
      default: return Make<TEscherContainerRecord>(h, g, d, p);
    }
  }
  switch (h.Id) {
    case escher::BSE: return Make<TEscherBSERecord>(h, g, d, p);
    case escher::Dgg: return Make<TEscherDggRecord>(h, g, d, p);
    case escher::Dg: return Make<TEscherDgRecord>(h, g, d, p);
    case escher::SplitMenu: return Make<TEscherSplitMenuRecord>(h, g, d, p);
    case escher::Opt: return Make<TEscherOPTRecord>(h, g, d, p);
    case escher::Sp: return Make<TEscherSPRecord>(h, g, d, p);
    case escher::ClientTextBox: return Make<TEscherClientTextBoxRecord>(h, g, d, p);
    case escher::ClientAnchor: return Make<TEscherClientAnchorRecord>(h, g, d, p);
    case escher::ClientData: return Make<TEscherClientDataRecord>(h, g, d, p);
    case escher::ConnectorRule: return Make<TEscherConnectorRuleRecord>(h, g, d, p);
    case escher::AlignRule: return Make<TEscherAlignRuleRecord>(h, g, d, p);
    case escher::ArcRule: return Make<TEscherArcRuleRecord>(h, g, d, p);
    case escher::CalloutRule: return Make<TEscherCalloutRuleRecord>(h, g, d, p);
    // An atom of any other type is kept as raw bytes in a plain data record.
    default: return Make<TEscherDataRecord>(h, g, d, p);
  }
}

}  // namespace legacyxls
