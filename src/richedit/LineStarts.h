#pragma once
// Where the editor starts a line that no line break element starts: before
// a list item that follows other content on its line, after a list end that
// follows content on its line, and before a text whose alignment differs
// from that of its line's first element. The layout draws these lines; the
// writers end a paragraph there, so that a saved or printed document has the
// paragraphs the screen shows.

namespace richedit {

class TREElement;

enum class TImpliedBreak {
  None,
  Item,       // a list item after other content on its line
  ListEnd,    // the element after a list end that ended its line
  Alignment,  // a text of another alignment than its line's
};

// Takes the elements of a document (or a run of them) in order.
class TImpliedBreaks {
 public:
  // Whether `e` starts a line that no line break before it started.
  TImpliedBreak Before(const TREElement* e);

 private:
  const TREElement* lineFirst_ = nullptr;
  bool afterLineBreak_ = true;  // the first element, or one after a line break
  bool lineEnded_ = false;      // a list end ended the line
  bool onlyListStarts_ = true;  // the line holds list starts alone so far
};

}  // namespace richedit
