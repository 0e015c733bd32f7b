/*
 * Keeps a path as a flat list of typed points and converts it to and from path-data text. SetData
 * runs a small reader over the text, which skips blanks and commas, reads numbers strictly and
 * reports failures with a 1-based position. SetData itself tracks the current point and the figure
 * start, turning relative and shorthand commands into absolute MoveTo, LineTo, CurveTo and Close
 * points. Data writes the list back with only M, L, C and Z, so H, V and Q come back as L and C.
 */
#include "platform/graphics/PathData.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace plat {
namespace {

// A path longer than this is refused rather than built.
constexpr size_t kMaxPathPoints = 1'000'000;

bool IsSeparator(char16_t c) { return c == u' ' || c == u',' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool IsNumberStart(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.'; }

// A cursor over the path text; the queries skip separators first, and pos_ is the index of the
// next unread UTF-16 unit.
class TPathReader {
 public:
  explicit TPathReader(UStringView text) : text_(text) {}

  void SkipSeparators() {
    while (pos_ < text_.size() && IsSeparator(text_[pos_])) ++pos_;
  }
  bool AtEnd() {
    SkipSeparators();
    return pos_ >= text_.size();
  }
  bool AtNumber() {
    SkipSeparators();
    return pos_ < text_.size() && IsNumberStart(text_[pos_]);
  }
  char16_t Peek() const { return text_[pos_]; }
  char16_t Take() { return text_[pos_++]; }
  size_t Position() const { return pos_; }

  [[noreturn]] void Fail(const char* what) const {
    throw EPathDataError(u"Invalid path data at position " + FromUtf8(std::to_string(pos_ + 1)) + u": " +
                         FromUtf8(what));
  }

  // Copies the longest number-shaped prefix into a narrow string and parses it with from_chars.
  // pos_ moves past the number only on success, so Fail names its first character. Only ASCII
  // digits, signs, dots and e are copied, so the narrowing cast never sees a wider unit.
  float Number() {
    SkipSeparators();
    std::string s;
    size_t p = pos_;
    auto take = [&](auto pred) {
      while (p < text_.size() && pred(text_[p])) s.push_back(static_cast<char>(text_[p++]));
    };
    auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    if (p < text_.size() && (text_[p] == u'-' || text_[p] == u'+')) s.push_back(static_cast<char>(text_[p++]));
    take(digit);
    if (p < text_.size() && text_[p] == u'.') {
      s.push_back('.');
      ++p;
      take(digit);
    }
    // An e starts an exponent only when a digit or sign follows, so in "2e" the number ends at 2
    // and the e is then read as a command letter.
    if (p < text_.size() && (text_[p] == u'e' || text_[p] == u'E') && p + 1 < text_.size() &&
        (digit(text_[p + 1]) || text_[p + 1] == u'-' || text_[p + 1] == u'+')) {
      s.push_back('e');
      ++p;
      if (text_[p] == u'-' || text_[p] == u'+') s.push_back(static_cast<char>(text_[p++]));
      take(digit);
    }
    if (s.empty() || s == "-" || s == "+" || s == "." || s == "-." || s == "+.") Fail("number expected");
    // from_chars accepts no leading plus, so "+3" is parsed as "3".
    if (s[0] == '+') s.erase(0, 1);
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Values that overflow a double or do not fit a float are refused instead of becoming
    // infinities; 1e39 fails here.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value) ||
        std::fabs(value) > std::numeric_limits<float>::max()) {
      Fail("number out of range");
    }
    pos_ = p;
    return static_cast<float>(value);
  }

  TPointF Pair() {
    float x = Number();
    float y = Number();
    return {x, y};
  }

 private:
  UStringView text_;
  size_t pos_ = 0;
};

void AppendNumber(UString& out, float v) {
  if (v == 0) v = 0;  // no "-0"
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  for (char* c = buf; c != end; ++c) out.push_back(static_cast<char16_t>(*c));
}

void AppendPoint(UString& out, const TPointF& p) {
  AppendNumber(out, p.X);
  out.push_back(u',');
  AppendNumber(out, p.Y);
}

}  // namespace

void TPathData::MoveTo(const TPointF& p) { points_.push_back({TPathPointKind::MoveTo, p}); }

void TPathData::LineTo(const TPointF& p) {
  // A line or curve with no figure open starts one at the origin, so a non-empty list begins with
  // MoveTo.
  if (points_.empty()) MoveTo({0, 0});
  points_.push_back({TPathPointKind::LineTo, p});
}

void TPathData::CurveTo(const TPointF& c1, const TPointF& c2, const TPointF& end) {
  if (points_.empty()) MoveTo({0, 0});
  points_.push_back({TPathPointKind::CurveTo, c1});
  points_.push_back({TPathPointKind::CurveTo, c2});
  points_.push_back({TPathPointKind::CurveTo, end});
}

void TPathData::ClosePath() {
  // The point of a close is the start of its figure.
  TPointF start{};
  // Searches backwards for the latest MoveTo. With none, the close point stays (0, 0), and on an
  // empty path nothing is added.
  for (size_t i = points_.size(); i-- > 0;) {
    if (points_[i].Kind == TPathPointKind::MoveTo) {
      start = points_[i].Point;
      break;
    }
  }
  if (!points_.empty()) points_.push_back({TPathPointKind::Close, start});
}

void TPathData::SetData(UStringView text) {
  // The path is built in a local and moved in only at the end, so any Fail leaves points_
  // untouched.
  TPathData built;
  TPathReader in(text);
  TPointF current{}, figureStart{};
  char16_t command = 0;
  while (!in.AtEnd()) {
    // The limit is checked once per command group, before that group's points are added, so a path
    // can end slightly above it.
    if (built.points_.size() > kMaxPathPoints) in.Fail("path too long");
    // Numbers with no letter before them repeat the previous command: "L1,2 3,4" gives two lines.
    if (!in.AtNumber()) {
      command = in.Take();
      if (command == u'Z' || command == u'z') {
        built.ClosePath();
        current = figureStart;
        // After Z a new letter is required; numbers directly after it fail with "command
        // expected".
        command = 0;
        continue;
      }
      if (std::u16string_view(u"MmLlHhVvCcQq").find(command) == std::u16string_view::npos) {
        in.Fail("unknown command");
      }
    } else if (command == 0) {
      in.Fail("command expected");
    }
    const bool relative = command >= u'a' && command <= u'z';
    const TPointF base = relative ? current : TPointF{};
    switch (command) {
      case u'M':
      case u'm': {
        current = base + in.Pair();
        figureStart = current;
        built.MoveTo(current);
        command = relative ? u'l' : u'L';  // further pairs are lines
        break;
      }
      case u'L':
      case u'l':
        current = base + in.Pair();
        built.LineTo(current);
        break;
      case u'H':
      case u'h':
        // H and V change one coordinate and keep the other, so "H5" from (1,2) draws to (5,2).
        current.X = (relative ? current.X : 0) + in.Number();
        built.LineTo(current);
        break;
      case u'V':
      case u'v':
        current.Y = (relative ? current.Y : 0) + in.Number();
        built.LineTo(current);
        break;
      case u'C':
      case u'c': {
        TPointF c1 = base + in.Pair();
        TPointF c2 = base + in.Pair();
        TPointF end = base + in.Pair();
        built.CurveTo(c1, c2, end);
        current = end;
        break;
      }
      case u'Q':
      case u'q': {
        // A quadratic curve as the cubic with the same shape.
        TPointF q = base + in.Pair();
        TPointF end = base + in.Pair();
        // Each control point lies two thirds of the way from its end point toward q. From (0,0)
        // with q (3,3) and end (6,0), c1 is (2,2) and c2 is (4,2).
        TPointF c1{current.X + 2.0f / 3 * (q.X - current.X), current.Y + 2.0f / 3 * (q.Y - current.Y)};
        TPointF c2{end.X + 2.0f / 3 * (q.X - end.X), end.Y + 2.0f / 3 * (q.Y - end.Y)};
        built.CurveTo(c1, c2, end);
        current = end;
        break;
      }
      default:
        in.Fail("command expected");
    }
  }
  points_ = std::move(built.points_);
}

UString TPathData::Data() const {
  UString out;
  for (size_t i = 0; i < points_.size(); ++i) {
    if (!out.empty()) out.push_back(u' ');
    const TPathPoint& p = points_[i];
    switch (p.Kind) {
      case TPathPointKind::MoveTo:
        out += u"M";
        AppendPoint(out, p.Point);
        break;
      case TPathPointKind::LineTo:
        out += u"L";
        AppendPoint(out, p.Point);
        break;
      case TPathPointKind::CurveTo:
        out += u"C";
        AppendPoint(out, p.Point);
        // A curve is three consecutive CurveTo entries written after one C; i is advanced past the
        // two it consumes here.
        for (int k = 1; k < 3 && i + 1 < points_.size(); ++k) {
          out.push_back(u' ');
          AppendPoint(out, points_[++i].Point);
        }
        break;
      case TPathPointKind::Close:
        // The stored start point is not written; reading Z back recomputes it from the last
        // MoveTo.
        out += u"Z";
        break;
    }
  }
  return out;
}

void TPathData::Translate(float dx, float dy) {
  for (TPathPoint& p : points_) p.Point = p.Point + TPointF{dx, dy};
}

void TPathData::Scale(float sx, float sy) {
  for (TPathPoint& p : points_) p.Point = {p.Point.X * sx, p.Point.Y * sy};
}

TRectF TPathData::GetBounds() const {
  // An empty path gives the default rectangle. Otherwise the first point seeds all four sides, so
  // a one-point path gives a zero-size rectangle.
  if (points_.empty()) return {};
  TRectF r{points_[0].Point.X, points_[0].Point.Y, points_[0].Point.X, points_[0].Point.Y};
  for (const TPathPoint& p : points_) {
    r.Left = std::min(r.Left, p.Point.X);
    r.Top = std::min(r.Top, p.Point.Y);
    r.Right = std::max(r.Right, p.Point.X);
    r.Bottom = std::max(r.Bottom, p.Point.Y);
  }
  return r;
}

}  // namespace plat
