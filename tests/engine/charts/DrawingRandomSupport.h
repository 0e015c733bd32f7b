/*
 * Draws colours, fills and lines from one fixed-seed generator and, beside each object, builds a
 * text summary in the form that the Python functions in kOpenpyxlDrawingSummaries build from
 * openpyxl's objects, so a test can compare the two lists item by item. Line calls Fill, and Fill
 * calls Color, each consuming draws from the shared generator. The sequence of objects therefore
 * depends on the exact order and number of Int calls. Adding or moving a single draw changes every
 * object drawn after it.
 */
#pragma once
// Seeded random colours, fills and lines for the drawing writer's tests,
// each with a summary of what openpyxl's DrawingML classes keep of it, and
// the Python functions that compute the same summary from openpyxl's
// objects.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/charts/XlsxDrawingWriter.h"
#include "engine/drawing/FillDefinitions.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "platform/rtl/UString.h"

namespace dzv::charts_testing {

// What openpyxl's DrawingML classes keep of a colour, fill or line, as text
// the model gives too (kOpenpyxlDrawingSummaries computes the same from
// openpyxl).
struct TRandomDrawing {
  // The fixed seed makes each run produce the same objects. A generated file and its expected
  // summaries stay in step only while both come from the same run.
  std::mt19937 Random{20261214};

  // Both bounds are inclusive. A fresh distribution is built per call, so no state is kept apart
  // from the generator.
  int32_t Int(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(Random); }
  // Gives a value from 0 to 1 inclusive, in steps of 0.00001.
  double Fraction() { return Int(0, 100000) / 100000.0; }

  // DrawingML's positive fixed angle of a number of degrees.
  static int64_t AngleValue(double degrees) {
    // fmod keeps the sign of its input, so negative angles are shifted up. For example, -90
    // becomes 270 and then 16200000.
    double a = std::fmod(degrees, 360.0);
    if (a < 0) a += 360.0;
    const int64_t n = std::llround(a * 60000);
    // Rounding an angle just under 360 can reach 21600000, which is the same angle as 0 and is
    // folded to it.
    return n >= 21600000 ? 0 : n;
  }

  // Thousandths of a percent, the unit the Python side prints. For example, 0.5 gives "50000".
  static std::string Percent(double fraction) { return std::to_string(std::llround(fraction * 100000)); }

  TDrawingColor Color(std::string& summary) {
    TDrawingColor color;
    // openpyxl takes scRGB percentages for 0..100 and refuses what the schema
    // allows: scRGB colours are left to the colour writer's own tests.
    switch (Int(0, 3)) {
      case 0: {
        const auto rgb = static_cast<uint8_t>(Int(0, 255));
        // Blue is fixed at 0x11 and green is the complement of red. For example, red 10 gives
        // "0AF511".
        color = TDrawingColor::FromRgb(rgb, static_cast<uint8_t>(255 - rgb), 17);
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X%02X11", rgb, 255 - rgb);
        summary = std::string("srgb:") + hex;
        return color;
      }
      case 1: {
        const int32_t slots[] = {-1, 0, 3, 4, 9, 10, 11, 256, 257, 258, 259};
        // The summary uses the writer's own name for the drawn slot, so the comparison checks that
        // name against what openpyxl reads back.
        color = TDrawingColor::FromTheme(slots[Int(0, 10)]);
        summary = "scheme:" + plat::ToUtf8(TXlsxDrawingWriter::GetSchemeColorName(color.GetTheme()));
        // Transforms of distinct kinds that carry a percentage.
        const TColorTransformType kinds[] = {TColorTransformType::Tint, TColorTransformType::Shade,
                                             TColorTransformType::Alpha, TColorTransformType::SatMod,
                                             TColorTransformType::LumMod, TColorTransformType::LumOff};
        const char* names[] = {"tint", "shade", "alpha", "satMod", "lumMod", "lumOff"};
        std::vector<TColorTransform> transforms;
        std::vector<std::string> written;
        for (int32_t k = 0; k < 6; ++k) {
          // Each kind is kept with a one-in-three chance, so a colour carries at most one
          // transform of each kind.
          if (Int(0, 2) != 0) continue;
          const double value = Fraction();
          transforms.push_back(TColorTransform::Create(kinds[k], value));
          written.push_back(std::string(names[k]) + "=" + Percent(value));
        }
        // The summary entries are sorted because the Python side sorts its name=value texts. The
        // transforms themselves keep the order of the kinds.
        std::sort(written.begin(), written.end());
        for (const std::string& w : written) summary += "," + w;
        // When no transform was drawn, the plain theme colour is returned without calling
        // SetTransform.
        return transforms.empty() ? color : color.SetTransform(transforms);
      }
      case 2:
        color = TDrawingColor::FromSystem(Int(1, 30));
        summary = "sys:" + plat::ToUtf8(TXlsxDrawingWriter::GetSystemColorName(color.GetSystem()));
        return color;
      default:
        color = TDrawingColor::FromPreset(Int(1, 140));
        summary = "prst:" + plat::ToUtf8(TXlsxDrawingWriter::GetPresetColorName(color.GetPreset()));
        return color;
    }
  }

  TFillStyleRef Fill(std::string& summary) {
    std::string a, b;
    switch (Int(0, 3)) {
      case 0: summary = "none"; return TNoFill::CreateIntf();
      case 1: {
        const TDrawingColor color = Color(a);
        summary = "solid(" + a + ")";
        return TSolidFill::CreateIntf(color);
      }
      case 2: {
        const int32_t pattern = Int(0, 60);
        // The declarators run left to right, so the foreground colour always takes its draws
        // before the background colour.
        const TDrawingColor fore = Color(a), back = Color(b);
        summary = "patt(" + plat::ToUtf8(DrawingPatternToString(pattern)) + "," + a + "," + b + ")";
        return TPatternFill::CreateIntf(fore, back, pattern);
      }
      default: {
        const auto flip = static_cast<TFlipMode>(Int(0, 3));
        const bool rotate = Int(0, 1) == 1;
        std::vector<TDrawingGradientStop> stops;
        // Each stop's colour overwrites a, so only stop positions reach the summary, as on the
        // Python side.
        for (int32_t n = Int(2, 4); n > 0; --n) stops.push_back(TDrawingGradientStop::Create(Fraction(), Color(a)));
        std::unique_ptr<TDrawingGradientDef> shade;
        std::string shadeText;
        if (Int(0, 1) == 0) {
          // Angles range from -720 to 720 degrees in thousandths, so AngleValue's folding of
          // negative values and full turns is exercised.
          const double angle = Int(-720000, 720000) / 1000.0;
          const bool scaled = Int(0, 1) == 1;
          shade = std::make_unique<TDrawingLinearGradient>(scaled, angle);
          shadeText = "lin:" + std::to_string(AngleValue(angle)) +
                      (scaled ? ",1" : ",0");
        } else {
          const auto path = static_cast<TPathShadeType>(Int(0, 2));
          shade = std::make_unique<TDrawingPathGradient>(TOptionalRelativeRect(), path);
          const char* paths[] = {"shape", "circle", "rect"};
          // The names follow the path enum's values 0 to 2 in order.
          shadeText = std::string("path:") + paths[static_cast<int>(path)];
        }
        const TFillStyleRef fill = TGradientFill::CreateIntf({}, rotate, flip, std::move(shade), stops);
        // The stops as the fill sorted them.
        const char* flips[] = {"", "x", "y", "xy"};
        // Flip value 0 gives an empty text, matching the Python side's `d.flip or ''`.
        summary = "grad(" + std::string(flips[static_cast<int>(flip)]) +
                  (rotate ? ",1" : ",0");
        // Positions are read back from the built fill rather than from the drawn list, so the
        // summary follows the order the fill keeps them in.
        for (const TDrawingGradientStop& stop : dynamic_cast<const IGradientFill&>(*fill).GetStops())
          summary += "," + Percent(stop.Position);
        summary += "," + shadeText + ")";
        return fill;
      }
    }
  }

  TLineStyleRef Line(std::string& summary) {
    std::string fill;
    // The fill is drawn first, so its colours take draws before the width and the line's other
    // settings.
    const TFillStyleRef lineFill = Fill(fill);
    const int32_t width = Int(0, 200000);
    const auto cap = static_cast<TLineCap>(Int(0, 2));
    const auto compound = static_cast<TCompoundLineType>(Int(0, 4));
    const auto align = static_cast<TPenAlignment>(Int(0, 1));
    const auto dash = static_cast<TLineDashing>(Int(0, 10));
    const TLineArrow head =
        TLineArrow::Create(static_cast<TArrowStyle>(Int(1, 5)), static_cast<TArrowLen>(Int(0, 2)),
                           static_cast<TArrowWidth>(Int(0, 2)));
    const char* caps[] = {"rnd", "sq", "flat"};
    const char* compounds[] = {"sng", "dbl", "thickThin", "thinThick", "tri"};
    const char* dashes[] = {"solid", "sysDash", "sysDot", "sysDashDot", "sysDashDotDot", "dot", "dash", "lgDash",
                            "dashDot", "lgDashDot", "lgDashDotDot"};
    const char* arrows[] = {"none", "triangle", "stealth", "diamond", "oval", "arrow"};
    const char* sizes[] = {"sm", "med", "lg"};
    // The head's width comes before its length, matching h.w before h.len in the Python line
    // function.
    summary = "ln(" + std::to_string(width) + "," + caps[static_cast<int>(cap)] + "," +
              compounds[static_cast<int>(compound)] + "," + (align == TPenAlignment::Inset ? "in" : "ctr") + "," +
              dashes[static_cast<int>(dash)] + "," + arrows[static_cast<int>(head.Style)] + "/" +
              sizes[static_cast<int>(head.Width)] + "/" + sizes[static_cast<int>(head.Length)] + "," + fill + ")";
    // The join is always miter, and the Fraction() * 10 value is the last draw of a line. Neither
    // appears in the summary, and the tail arrow is left empty.
    return TLineStyle::CreateIntf(lineFill, width, align, cap, compound, dash, TLineJoin::Miter, Fraction() * 10,
                                  head, {});
  }
};

// color(c), fill(g) and line(l) over openpyxl's colour choice, graphical
// properties and line properties, giving TRandomDrawing's summaries, and
// report(want, got), which prints both counts and the first differences.
constexpr char kOpenpyxlDrawingSummaries[] = R"(def color(c):
    if c is None:
        return 'missing'
    if c.srgbClr is not None:
        v = c.srgbClr
        return 'srgb:' + (v if isinstance(v, str) else v.rgb)
    if c.schemeClr is not None:
        s = c.schemeClr
        kept = sorted('%s=%d' % (n, getattr(s, n)) for n in ('tint', 'shade', 'alpha', 'satMod', 'lumMod', 'lumOff')
                      if getattr(s, n) is not None)
        return ','.join(['scheme:' + s.val] + kept)
    if c.sysClr is not None:
        return 'sys:' + c.sysClr.val
    if c.prstClr is not None:
        return 'prst:' + c.prstClr
    return 'unknown'

def fill(g):
    if g.noFill:
        return 'none'
    if g.solidFill is not None:
        return 'solid(%s)' % color(g.solidFill)
    if g.pattFill is not None:
        p = g.pattFill
        return 'patt(%s,%s,%s)' % (p.prst, color(p.fgClr), color(p.bgClr))
    if g.gradFill is not None:
        d = g.gradFill
        parts = [d.flip or '', '1' if d.rotWithShape else '0']
        parts += ['%d' % s.pos for s in d.gsLst]
        if d.lin is not None:
            parts.append('lin:%d,%s' % (d.lin.ang, '1' if d.lin.scaled else '0'))
        elif d.path is not None:
            parts.append('path:' + d.path.path)
        return 'grad(%s)' % ','.join(parts)
    return ''

def line(l):
    h = l.headEnd
    return 'ln(%d,%s,%s,%s,%s,%s/%s/%s,%s)' % (l.w, l.cap, l.cmpd, l.algn, l.prstDash, h.type, h.w, h.len, fill(l))

def report(want, got):
    print(len(got), len(want))
    bad = [(i, w, g) for i, (w, g) in enumerate(zip(want, got)) if w != g]
    for b in bad[:5]:
        print('item %d\n want %s\n got  %s' % b)

)";

}  // namespace dzv::charts_testing
