/*
 * Keeps XML the engine does not model as raw text, and resolves markup-compatibility blocks when
 * that text is stored. A small scanner finds tags by their brackets without building a tree. On
 * top of it, ElementEnd balances start tags against end tags, and CollectDeclarations pulls out
 * the xmlns attributes of a tag. ResolveAlternateContent replaces each prefixed AlternateContent
 * element with its non-Fallback branch content. While doing so it re-attaches namespace
 * declarations from the removed wrappers that the kept content still uses. The remaining types
 * hold lists of such records and the part trees whose relationship children are created lazily.
 */
#include "engine/containers/FutureStorage.h"

#include <utility>

#include "engine/core/MicroCollections.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

[[noreturn]] void ThrowInvalidXml() { throw plat::Exception(u"Invalid XML file."); }

bool IsXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// One piece of markup of a kept element's text.
struct TRawTag {
  size_t Begin = 0;  // at '<'
  size_t End = 0;    // after '>'
  bool IsEnd = false;
  bool IsEmpty = false;
  plat::UStringView Name;

  // Everything after the last colon, or the whole name when it has no prefix.
  plat::UStringView LocalName() const {
    const size_t colon = Name.rfind(u':');
    return colon == plat::UStringView::npos ? Name : Name.substr(colon + 1);
  }
  bool HasPrefix() const { return Name.find(u':') != plat::UStringView::npos; }
};

// The next start, empty or end tag at or after pos, passing comments, CDATA
// sections and processing instructions; false at the end of the text.
bool NextRawTag(plat::UStringView text, size_t pos, TRawTag& tag) {
  // A comment, CDATA section or processing instruction with no terminator makes the XML invalid.
  auto skipPast = [&](size_t from, plat::UStringView terminator) {
    const size_t at = text.find(terminator, from);
    if (at == plat::UStringView::npos) ThrowInvalidXml();
    return at + terminator.size();
  };
  for (;;) {
    const size_t lt = text.find(u'<', pos);
    if (lt == plat::UStringView::npos) return false;
    const plat::UStringView rest = text.substr(lt);
    if (rest.starts_with(u"<!--")) {
      pos = skipPast(lt + 4, u"-->");
      continue;
    }
    if (rest.starts_with(u"<![CDATA[")) {
      pos = skipPast(lt + 9, u"]]>");
      continue;
    }
    if (rest.starts_with(u"<?")) {
      pos = skipPast(lt + 2, u"?>");
      continue;
    }
    // Any other markup that begins with an exclamation mark is rejected as invalid.
    if (rest.starts_with(u"<!")) ThrowInvalidXml();
    tag.Begin = lt;
    size_t i = lt + 1;
    tag.IsEnd = i < text.size() && text[i] == u'/';
    if (tag.IsEnd) ++i;
    const size_t nameStart = i;
    while (i < text.size() && !IsXmlSpace(text[i]) && text[i] != u'>' && text[i] != u'/') ++i;
    if (i == nameStart) ThrowInvalidXml();
    tag.Name = text.substr(nameStart, i - nameStart);
    char16_t quote = 0;
    // Quotes are tracked so that a '>' inside an attribute value does not end the tag.
    for (; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == u'"' || c == u'\'') {
        quote = c;
      } else if (c == u'>') {
        break;
      }
    }
    if (i >= text.size()) ThrowInvalidXml();
    // A tag is empty when the character just before its closing '>' is '/'.
    tag.IsEmpty = !tag.IsEnd && text[i - 1] == u'/';
    tag.End = i + 1;
    return true;
  }
}

// The end of the element whose start tag is given: after its end tag.
size_t ElementEnd(plat::UStringView text, const TRawTag& start, TRawTag* endTag = nullptr) {
  if (start.IsEmpty) return start.End;
  int32_t depth = 1;
  TRawTag tag;
  size_t pos = start.End;
  // Counts depth without matching names. For "<a><b/><c></c></a>", the start tag a gives depth 1,
  // the empty b changes nothing, c raises it to 2, "</c>" brings it back to 1 and "</a>" to 0,
  // which returns.
  while (NextRawTag(text, pos, tag)) {
    pos = tag.End;
    if (tag.IsEnd) {
      if (--depth == 0) {
        if (endTag) *endTag = tag;
        return tag.End;
      }
    } else if (!tag.IsEmpty) {
      ++depth;
    }
  }
  // Running out of tags before depth returns to zero means the element is unclosed.
  ThrowInvalidXml();
}

struct TDeclaration {
  plat::UString Prefix;  // empty for the default namespace
  plat::UString Text;    // ` xmlns:p="uri"` as written
};

// The namespace declarations written in a start tag.
void CollectDeclarations(plat::UStringView text, const TRawTag& tag, std::vector<TDeclaration>& out) {
  // Scanning starts just after the tag name and stops before the closing '>'.
  size_t i = tag.Begin + 1 + tag.Name.size();
  const size_t end = tag.End - 1;
  while (i < end) {
    while (i < end && IsXmlSpace(text[i])) ++i;
    const size_t nameStart = i;
    while (i < end && text[i] != u'=' && !IsXmlSpace(text[i]) && text[i] != u'/') ++i;
    const plat::UStringView name = text.substr(nameStart, i - nameStart);
    while (i < end && IsXmlSpace(text[i])) ++i;
    // A name without '=' is stepped over one character at a time and is not recorded.
    if (i >= end || text[i] != u'=') {
      ++i;
      continue;
    }
    ++i;
    while (i < end && IsXmlSpace(text[i])) ++i;
    if (i >= end || (text[i] != u'"' && text[i] != u'\'')) ThrowInvalidXml();
    const char16_t quote = text[i];
    const size_t close = text.find(quote, i + 1);
    if (close == plat::UStringView::npos || close >= end) ThrowInvalidXml();
    const plat::UStringView attribute = text.substr(nameStart, close + 1 - nameStart);
    i = close + 1;
    if (name == u"xmlns") {
      // The default namespace is recorded with an empty prefix, and the text keeps a leading space
      // so it can be pasted straight into a tag.
      out.push_back({plat::UString(), plat::UString(u" ") + plat::UString(attribute)});
    } else if (name.starts_with(u"xmlns:")) {
      out.push_back({plat::UString(name.substr(6)), plat::UString(u" ") + plat::UString(attribute)});
    }
  }
}

bool UsesPrefix(plat::UStringView content, const plat::UString& prefix) {
  // A default namespace declaration always counts as used.
  if (prefix.empty()) return true;
  const plat::UString qualified = prefix + u":";
  for (size_t at = content.find(qualified); at != plat::UStringView::npos; at = content.find(qualified, at + 1)) {
    if (at == 0) return true;
    const char16_t before = content[at - 1];
    // The prefix counts only when it starts a name. With prefix "x", "<x:b" and ' x:attr' match,
    // but "<ax:b" does not.
    if (before == u'<' || before == u'/' || IsXmlSpace(before) || before == u'"' || before == u'\'') return true;
  }
  return false;
}

// Content of a taken branch, each top-level element given the declarations
// that stood on the removed wrappers and that it does not make itself.
void AppendBranchContent(plat::UString& out, plat::UStringView content, const std::vector<TDeclaration>& carried) {
  std::vector<const TDeclaration*> innermost;
  // The list is walked from its end, so the declarations added last, those of the branch, win over
  // the block's declarations for the same prefix.
  for (auto it = carried.rbegin(); it != carried.rend(); ++it) {
    bool seen = false;
    for (const TDeclaration* n : innermost)
      if (n->Prefix == it->Prefix) seen = true;
    if (!seen && UsesPrefix(content, it->Prefix)) innermost.push_back(&*it);
  }
  if (innermost.empty()) {
    // When the content uses none of the carried prefixes, it is copied unchanged.
    out += content;
    return;
  }
  size_t pos = 0;
  TRawTag tag;
  while (NextRawTag(content, pos, tag)) {
    // An end tag at the top level means the branch content is not balanced.
    if (tag.IsEnd) ThrowInvalidXml();
    std::vector<TDeclaration> own;
    CollectDeclarations(content, tag, own);
    const size_t nameEnd = tag.Begin + 1 + tag.Name.size();
    // Copies the text before the tag and the tag up to the end of its name, so the missing
    // declarations go right after the element name.
    out += content.substr(pos, nameEnd - pos);
    for (const TDeclaration* d : innermost) {
      bool declaredHere = false;
      for (const TDeclaration& o : own)
        if (o.Prefix == d->Prefix) declaredHere = true;
      if (!declaredHere) out += d->Text;
    }
    const size_t end = ElementEnd(content, tag);
    // Everything else in the element, including nested elements, is copied untouched; only
    // top-level elements get declarations.
    out += content.substr(nameEnd, end - nameEnd);
    pos = end;
  }
  // Text after the last top-level element is kept.
  out += content.substr(pos);
}

// Replaces every prefixed AlternateContent block by the content of its
// Choice branches; Fallback content goes.
plat::UString ResolveAlternateContent(plat::UStringView xml) {
  plat::UString out;
  size_t pos = 0;
  TRawTag tag;
  while (NextRawTag(xml, pos, tag)) {
    // Only prefixed AlternateContent start tags are resolved; every other tag, with the text
    // before it, is copied as it stands.
    if (tag.IsEnd || !tag.HasPrefix() || tag.LocalName() != u"AlternateContent") {
      out += xml.substr(pos, tag.End - pos);
      pos = tag.End;
      continue;
    }
    // The block's start tag is dropped, but its namespace declarations are gathered so that the
    // taken content can keep them.
    out += xml.substr(pos, tag.Begin - pos);
    const size_t blockEnd = ElementEnd(xml, tag);
    std::vector<TDeclaration> carried;
    CollectDeclarations(xml, tag, carried);
    if (!tag.IsEmpty) {
      TRawTag branch;
      size_t inner = tag.End;
      // Walks the direct children of the block, stopping at its end tag or at any tag past the
      // block's end.
      while (NextRawTag(xml, inner, branch) && branch.Begin < blockEnd && !branch.IsEnd) {
        TRawTag branchEnd;
        const size_t end = ElementEnd(xml, branch, &branchEnd);
        // Every child other than Fallback that has content is taken, so a block with two Choice
        // branches yields both.
        if (branch.LocalName() != u"Fallback" && !branch.IsEmpty) {
          // A branch's own declarations are added only while its content is written, then trimmed
          // off again.
          const size_t mark = carried.size();
          CollectDeclarations(xml, branch, carried);
          AppendBranchContent(out, xml.substr(branch.End, branchEnd.Begin - branch.End), carried);
          carried.resize(mark);
        }
        inner = end;
      }
    }
    pos = blockEnd;
  }
  out += xml.substr(pos);
  return out;
}

}  // namespace

TFutureStorageRecord::TFutureStorageRecord(plat::UStringView xml)
    : text_(xml.empty() ? plat::UString() : ResolveAlternateContent(xml)) {}

std::unique_ptr<TBaseRecord> TFutureStorageRecord::ShallowClone() const {
  // The copy is built from the already resolved text through the TKeepText constructor.
  return std::unique_ptr<TBaseRecord>(new TFutureStorageRecord(TKeepText{}, text_));
}

const TFutureStorageRecord& TFutureStorage::GetItem(int32_t index) const {
  // Raises an index error for any index outside 0 to count minus 1.
  if (index < 0 || index >= GetCount()) RaiseIndexOutOfBounds();
  return *items_[static_cast<size_t>(index)];
}

std::unique_ptr<TFutureStorage> TFutureStorage::Clone() const {
  auto copy = std::make_unique<TFutureStorage>();
  copy->items_.reserve(items_.size());
  // Each record is copied through CloneRecordAs with a null copy context.
  for (const auto& item : items_) copy->items_.push_back(CloneRecordAs(*item, nullptr));
  return copy;
}

bool TFutureStorage::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TFutureStorage*>(other);
  if (!o || o->items_.size() != items_.size()) return false;
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i] != o->items_[i]) return false;
  return true;
}

bool TFutureStorage::KeptEquals(const IKeptData& other) const {
  return Equals(dynamic_cast<const TFutureStorage*>(&other));
}

void AddFutureStorage(std::unique_ptr<TFutureStorage>& storage, std::unique_ptr<TFutureStorageRecord> record) {
  if (!record) return;
  // The storage is created on the first record, and a null record leaves it unchanged.
  if (!storage) storage = std::make_unique<TFutureStorage>();
  storage->Add(std::move(record));
}

void AddFutureStorage(std::unique_ptr<IKeptData>& storage, std::unique_ptr<TFutureStorageRecord> record) {
  if (!record) return;
  if (!storage) storage = std::make_unique<TFutureStorage>();
  // An existing holder of another kept-data type raises an exception rather than being replaced.
  auto* kept = dynamic_cast<TFutureStorage*>(storage.get());
  if (!kept) throw plat::Exception(u"The kept data is not a list of kept elements");
  kept->Add(std::move(record));
}

TPartsAndRelationships::TPartsAndRelationships(bool withChildren) {
  // The child list is allocated only when asked for, and Children reads a missing list as empty.
  if (withChildren) children_ = std::make_unique<std::vector<std::unique_ptr<TPartsAndRelationships>>>();
}

const std::vector<std::unique_ptr<TPartsAndRelationships>>& TPartsAndRelationships::Children() const {
  static const std::vector<std::unique_ptr<TPartsAndRelationships>> kNone;
  return children_ ? *children_ : kNone;
}

void TPartsAndRelationships::AddChild(std::unique_ptr<TPartsAndRelationships> child) {
  // Adding a child creates the list on demand.
  if (!children_) children_ = std::make_unique<std::vector<std::unique_ptr<TPartsAndRelationships>>>();
  children_->push_back(std::move(child));
}

std::unique_ptr<TPartsAndRelationships> TPartsAndRelationships::Clone() const {
  auto copy = CreateBare(children_ != nullptr);
  // The clone gets its own byte buffer rather than sharing the source's.
  copy->Data = std::make_shared<const plat::TBytes>(*Data);
  copy->ContentType = ContentType;
  copy->Relationship = Relationship;
  if (children_)
    for (const auto& child : *children_) copy->children_->push_back(child->Clone());
  return copy;
}

std::unique_ptr<TPartsAndRelationships> TPartsAndRelationships::MoveToNew() {
  auto moved = CreateBare(false);
  // MoveToNew shares the byte buffer and takes the child list, which leaves the source with no
  // children.
  moved->Data = Data;
  moved->ContentType = ContentType;
  moved->Relationship = Relationship;
  moved->children_ = std::move(children_);
  return moved;
}

}  // namespace dzv
