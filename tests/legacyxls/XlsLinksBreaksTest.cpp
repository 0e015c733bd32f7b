// Hyperlinks and manual page breaks: the LibreOffice fixture's links and
// breaks against xlrd, links we write read back by xlrd (tips, file paths
// with up-steps and wide characters, UNC paths, in-workbook locations), the
// stream layout of the flags and monikers, the moves on row and column
// insertion, copy and deletion, damaged link bodies, and the break lists.

#include <gtest/gtest.h>

#include <sstream>

#include "Ole2TestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsBoundSheets.h"
#include "legacyxls/XlsHyperlinks.h"
#include "legacyxls/XlsPageBreaks.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace {

using kit::MessageOf;
using kit::Rec;

// Wraps a command argument in single quotes for the command line built by Xlrd.
std::string QuotedArg(const std::string& s) { return "'" + s + "'"; }
// The hyperlink fixture, which also holds the page breaks compared below.
kit::fs::path LinksFixture() { return kit::fs::path(DVX_TEST_DATA_DIR) / "legacyxls/lo_links.xls"; }

// Turns the script's hex output back into bytes, two digits per byte; a trailing odd digit is
// ignored.
std::string HexUtf8(const std::string& hex) {
  std::string s;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) s.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return s;
}

std::string Utf8(const plat::UString& u) { return plat::ToUtf8(u); }

// xlrd's reading of the first sheet: its hyperlink_list and page breaks.
// xlrd gets the Workbook stream as olefile reads it: its container reader
// refuses the sector our writer chains after a stream's data.
struct XlrdLink {
  // Row and column bounds as xlrd reports them, then the six texts, decoded back from the script's
  // hex.
  int FirstRow, LastRow, FirstCol, LastCol;
  std::string Type, Target, Desc, Frame, Mark, Tip;  // "-" for None
};
struct XlrdView {
  std::vector<XlrdLink> Links;
  // Each break as xlrd's triple of three integers.
  std::vector<std::array<int, 3>> HBreaks, VBreaks;
};

// Runs a Python script on the file and parses its lines. "L" lines are links, "H" and "V" lines
// are breaks. Each text is printed as the hex of its UTF-8, "=" when empty and "-" for None, so
// spaces and wide characters survive splitting on white space.
XlrdView Xlrd(const kit::fs::path& file) {
  kit::Scratch scratch;
  const std::string script =
      "import sys, olefile, xlrd\n"
      "w = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()\n"
      "b = xlrd.open_workbook(file_contents=w, formatting_info=True)\n"
      "s = b.sheet_by_index(0)\n"
      "u = lambda v: v.decode('latin-1') if isinstance(v, bytes) else v\n"
      "f = lambda v: '-' if v is None else (u(v).encode('utf-8').hex() or '=')\n"
      "for h in s.hyperlink_list:\n"
      "    print('L', h.frowx, h.lrowx, h.fcolx, h.lcolx, f(h.type), f(h.url_or_path), f(h.desc), f(h.target),\n"
      "          f(h.textmark), f(h.quicktip))\n"
      "for r in s.horizontal_page_breaks: print('H', *r)\n"
      "for r in s.vertical_page_breaks: print('V', *r)\n";
  kit::WriteBytes(scratch / "x.py", plat::TBytes(script.begin(), script.end()));
  std::string out;
  // The script must exit with 0. Its output is printed on failure, and parsing goes on with
  // whatever it printed.
  EXPECT_EQ(kit::RunCommand(DVX_TEST_PYTHON " " + QuotedArg((scratch / "x.py").string()) + " " +
                                QuotedArg(file.string()),
                            out),
            0)
      << out;
  XlrdView v;
  std::istringstream lines(out);
  std::string line;
  // Undoes the script's encoding: "-" stays as the None marker, "=" becomes the empty string, and
  // anything else is hex.
  auto text = [](const std::string& h) { return h == "-" ? h : h == "=" ? std::string() : HexUtf8(h); };
  while (std::getline(lines, line)) {
    std::istringstream w(line);
    std::string kind;
    w >> kind;
    if (kind == "L") {
      XlrdLink l;
      std::string t[6];
      w >> l.FirstRow >> l.LastRow >> l.FirstCol >> l.LastCol >> t[0] >> t[1] >> t[2] >> t[3] >> t[4] >> t[5];
      l.Type = text(t[0]), l.Target = text(t[1]), l.Desc = text(t[2]), l.Frame = text(t[3]), l.Mark = text(t[4]);
      l.Tip = text(t[5]);
      v.Links.push_back(l);
    } else if (kind == "H" || kind == "V") {
      std::array<int, 3> b{};
      w >> b[0] >> b[1] >> b[2];
      (kind == "H" ? v.HBreaks : v.VBreaks).push_back(b);
    }
  }
  return v;
}

// Our empty text is compared with xlrd's None, both shown as "-".
std::string Opt(const plat::UString& s) { return s.empty() ? "-" : Utf8(s); }

// Our link against xlrd's: xlrd takes a file link's path from its UTF-16
// copy when there is one, without the up-steps.
void ExpectSameLink(const THLinkRecord& ours, const XlrdLink& x) {
  const THyperLink h = ours.GetProperties();
  EXPECT_EQ(ours.FirstRow(), x.FirstRow);
  EXPECT_EQ(ours.LastRow(), x.LastRow);
  EXPECT_EQ(ours.FirstCol(), x.FirstCol);
  EXPECT_EQ(ours.LastCol(), x.LastCol);
  // Indexed by the enum's numeric value, so this order must match THyperLinkType's: URL, local
  // file, UNC, current workbook.
  static const char* kTypes[] = {"url", "local file", "unc", "workbook"};
  EXPECT_EQ(kTypes[static_cast<int>(h.LinkType)], x.Type);
  // A link into the workbook has no target for xlrd.
  if (h.LinkType == THyperLinkType::hl_CurrentWorkbook) {
    EXPECT_EQ("-", x.Target);
  } else if (h.LinkType == THyperLinkType::hl_LocalFile && x.Target.size() < Utf8(h.Text).size()) {
    plat::UString rest = h.Text;
    while (rest.starts_with(u"..\\")) rest.erase(0, 3);
    EXPECT_EQ(Utf8(rest), x.Target);
  } else {
    EXPECT_EQ(Utf8(h.Text), x.Target);
  }
  EXPECT_EQ(Opt(h.Description), x.Desc);
  EXPECT_EQ(Opt(h.TargetFrame), x.Frame);
  EXPECT_EQ(Opt(h.TextMark), x.Mark);
  EXPECT_EQ(Opt(h.Hint), x.Tip);
}

struct LoadedFile {
  plat::TBytes Bytes;
  kit::Records Records;
};

// The file's bytes are kept with its records so WriteFile can rebuild the same container around
// new records.
LoadedFile LoadFixture(const kit::fs::path& file) {
  LoadedFile f;
  f.Bytes = kit::ReadBytes(file);
  plat::TMemoryStream in(f.Bytes);
  TOle2File ole(in);
  ole.SelectStream(u"Workbook");
  f.Records = kit::LoadAllRecords(ole);
  return f;
}

// The records written as the Workbook stream of the file they came from,
// with BOUNDSHEET offsets following the sizes; the new container's bytes.
plat::TBytes WriteFile(const plat::TBytes& original, kit::Records& records) {
  std::vector<uint32_t> bofs;
  int64_t pos = 0;
  for (const auto& r : records) {
    // 0x0809 is the BIFF BOF record; each BOF's offset is the sum of the total sizes of the
    // records before it.
    if (r->Id == 0x0809) bofs.push_back(static_cast<uint32_t>(pos));
    pos += r->TotalSize();
  }
  size_t sheet = 1;
  // The first BOF opens the workbook globals, so the k-th BOUNDSHEET gets the offset of BOF number
  // k+1. BOUNDSHEETs beyond the BOFs found keep their old offsets.
  for (auto& r : records)
    if (auto* b = dynamic_cast<TBoundSheetRecord*>(r.get()); b && sheet < bofs.size()) b->SetOffset(bofs[sheet++]);
  plat::TMemoryStream in(original);
  TOle2File ole(in);
  ole.SelectStream(u"Workbook");
  plat::TMemoryStream out;
  ole.PrepareForWrite(out, u"Workbook", {});
  // Every record is saved in order through the container, replacing the Workbook stream's content.
  for (const auto& r : records) r->SaveToStream(ole);
  ole.FinishWrite();
  return out.Bytes();
}

// The pointers do not own their records and stay valid only as long as the records do.
std::vector<THLinkRecord*> Links(const kit::Records& records) {
  std::vector<THLinkRecord*> out;
  for (const auto& r : records)
    if (auto* l = dynamic_cast<THLinkRecord*>(r.get())) out.push_back(l);
  return out;
}

TEST(XlsHyperlinks, LibreOfficeLinksEqualXlrd) {
  LoadedFile f = LoadFixture(LinksFixture());
  const XlrdView x = Xlrd(LinksFixture());
  std::vector<THLinkRecord*> ours = Links(f.Records);
  // Both readers must see the same links in the same order, and the fixture holds five.
  ASSERT_EQ(ours.size(), x.Links.size());
  ASSERT_EQ(ours.size(), 5u);
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectSameLink(*ours[i], x.Links[i]);
  }
  // The file link climbs two folders; LibreOffice keeps a UTF-16 copy.
  EXPECT_EQ(ours[1]->GetProperties().Text.substr(0, 6), u"..\\..\\");
  EXPECT_EQ(ours[0]->GetProperties().TextMark, u"frag");
  EXPECT_EQ(ours[3]->GetProperties().TextMark, u"Other!B7");
}

TEST(XlsHyperlinks, RangesFixtureLinksEqualXlrd) {
  const kit::fs::path file = kit::fs::path(DVX_TEST_DATA_DIR) / "ranges/lo_ranges.xls";
  LoadedFile f = LoadFixture(file);
  const XlrdView x = Xlrd(file);
  std::vector<THLinkRecord*> ours = Links(f.Records);
  ASSERT_EQ(ours.size(), 4u);
  ASSERT_EQ(x.Links.size(), 4u);
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectSameLink(*ours[i], x.Links[i]);
  }
}

TEST(XlsHyperlinks, LinksAndBreaksWriteBackByteForByte) {
  LoadedFile f = LoadFixture(LinksFixture());
  const kit::OlefileView before = kit::Olefile(f.Bytes);
  const plat::TBytes after = WriteFile(f.Bytes, f.Records);
  const kit::OlefileView view = kit::Olefile(after);
  ASSERT_TRUE(view.Ok) << view.Error;
  // Every HLINK, tooltip and break record, in order, as olefile reads them.
  auto pick = [](const plat::TBytes& s) {
    plat::TBytes out;
    // Walks the records by their 4-byte headers (little-endian id, then length) and stops at an
    // all-zero header, where the stream's padding begins.
    for (size_t p = 0; p + 4 <= s.size();) {
      const uint16_t id = static_cast<uint16_t>(s[p] | (s[p + 1] << 8));
      const size_t n = static_cast<size_t>(s[p + 2] | (s[p + 3] << 8));
      if (id == 0 && n == 0) break;
      // These are the BIFF ids of HLINK, its tooltip, and the vertical and horizontal page-break
      // records.
      if (id == 0x01B8 || id == 0x0800 || id == 0x001A || id == 0x001B)
        out.insert(out.end(), s.begin() + static_cast<ptrdiff_t>(p), s.begin() + static_cast<ptrdiff_t>(p + 4 + n));
      p += 4 + n;
    }
    return out;
  };
  const plat::TBytes a = pick(before.Streams.at("Workbook")), b = pick(view.Streams.at("Workbook"));
  // The size floor keeps the comparison from passing on two empty selections.
  EXPECT_GT(a.size(), 600u);
  EXPECT_EQ(a, b);
}

TEST(XlsHyperlinks, OurLinksReadByXlrd) {
  LoadedFile f = LoadFixture(LinksFixture());
  struct Case {
    TXlsCellRange Range;
    THyperLink Link;
  };
  // TXlsCellRange reads first column, first row, last column, last row, so {0, 2, 0, 3} covers
  // rows 2-3 of column 0. THyperLink reads type, description, target frame, text mark, text, tip.
  const Case cases[] = {
      {{0, 0, 1, 0}, {THyperLinkType::hl_URL, u"Web site", u"", u"", u"https://example.org/p?q=1", u"A web tip"}},
      {{0, 1, 0, 1}, {THyperLinkType::hl_LocalFile, u"Report", u"", u"", u"..\\..\\docs\\rep.xls", u"File tip"}},
      {{0, 2, 0, 3}, {THyperLinkType::hl_LocalFile, u"", u"", u"Sheet1!A1", u"..\\Δοκιμή\\αρχείο.xls", u""}},
      {{2, 4, 2, 4}, {THyperLinkType::hl_UNC, u"Share", u"_blank", u"", u"\\\\server\\share\\d.xls", u"UNC tip"}},
      {{0, 5, 0, 5}, {THyperLinkType::hl_CurrentWorkbook, u"", u"", u"Other!B7", u"", u"Inside tip"}},
  };
  // Our records take the places of LibreOffice's.
  kit::Records records;
  bool placed = false;
  // All new links go in at the place of the first old link, and every old link is dropped; the
  // moved-from entries left in f.Records are not used again.
  for (auto& r : f.Records) {
    if (dynamic_cast<THLinkRecord*>(r.get())) {
      if (!placed)
        for (const Case& c : cases) records.push_back(THLinkRecord::CreateNew(c.Range, c.Link));
      placed = true;
      continue;
    }
    records.push_back(std::move(r));
  }
  ASSERT_TRUE(placed);
  kit::Scratch scratch;
  const plat::TBytes bytes = WriteFile(f.Bytes, records);
  kit::WriteBytes(scratch / "ours.xls", bytes);
  const XlrdView x = Xlrd(scratch / "ours.xls");
  // These point into records, which are still alive, and come in the cases' order.
  std::vector<THLinkRecord*> ours = Links(records);
  ASSERT_EQ(x.Links.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    ExpectSameLink(*ours[i], x.Links[i]);
    const THyperLink back = ours[i]->GetProperties();
    EXPECT_EQ(back.Text, cases[i].Link.Text);
    EXPECT_EQ(back.Hint, cases[i].Link.Hint);
    EXPECT_EQ(static_cast<int>(back.LinkType), static_cast<int>(cases[i].Link.LinkType));
  }
  // Loaded again by our factory, each tooltip hangs on its link.
  plat::TMemoryStream in(bytes);
  TOle2File ole(in);
  ole.SelectStream(u"Workbook");
  kit::Records again = kit::LoadAllRecords(ole);
  std::vector<THLinkRecord*> reread = Links(again);
  ASSERT_EQ(reread.size(), std::size(cases));
  for (size_t i = 0; i < reread.size(); ++i) EXPECT_EQ(reread[i]->GetProperties().Hint, cases[i].Link.Hint);
}

// Builds links of each type and checks their bodies byte by byte.
TEST(XlsHyperlinks, StreamLayout) {
  // A web link with a display text and a tip: flags 0x0017, the display
  // name, the URL moniker; the tooltip carries the link's range.
  auto web = THLinkRecord::CreateNew({1, 2, 3, 4}, {THyperLinkType::hl_URL, u"ab", u"", u"", u"x:", u"tip"});
  EXPECT_EQ(web->OptionFlags(), 0x0017);
  EXPECT_EQ(GetCardinal(web->Data, 24), 2u);
  EXPECT_EQ(GetCardinal(web->Data, 32), 3u);  // "ab" and its NUL
  // 32 fixed bytes, then the 4-byte count and 6 bytes of "ab" with its NUL, 16 bytes of moniker
  // class, then a 4-byte length and 6 bytes of "x:" with its NUL.
  EXPECT_EQ(web->Data.size(), 32u + 4 + 6 + 16 + 4 + 6);
  // The tooltip body is its 12-byte fixed part plus the three UTF-16 units of "tip".
  EXPECT_EQ(web->Hint()->Data.size(), 12u + 6);
  kit::Records one;
  one.push_back(TBaseRecord::CopyTo(web.get()));
  const plat::TBytes saved = kit::SaveRecords(one);
  // The link's total size includes its tooltip record, written straight after its body.
  EXPECT_EQ(static_cast<int64_t>(saved.size()), web->TotalSize());
  // The tooltip starts after the link's 4-byte header and its body.
  const size_t tip = 4 + web->Data.size();
  EXPECT_EQ(GetWord(saved, tip), 0x0800);
  EXPECT_EQ(GetWord(saved, tip + 4), 0x0800);
  EXPECT_EQ(GetWord(saved, tip + 6), 2);   // first row
  EXPECT_EQ(GetWord(saved, tip + 8), 4);   // last row
  EXPECT_EQ(GetWord(saved, tip + 10), 1);  // first column
  EXPECT_EQ(GetWord(saved, tip + 12), 3);  // last column

  // Two up-steps and a 10-character path.
  auto file = THLinkRecord::CreateNew({}, {THyperLinkType::hl_LocalFile, u"", u"", u"", u"..\\..\\abcdef.xls", u""});
  // The moniker data starts after the 32 fixed bytes and the 16-byte class.
  const size_t m = 32 + 16;
  EXPECT_EQ(file->OptionFlags(), 0x0001);
  EXPECT_EQ(GetWord(file->Data, m), 2);
  // Eleven bytes: the ten single-byte characters of "abcdef.xls" and a NUL.
  EXPECT_EQ(GetCardinal(file->Data, m + 2), 11u);
  // After the 2-byte up-step count, the 4-byte length, the 11 path bytes and 24 further bytes, a
  // zero length shows that no UTF-16 copy follows when every character fits a byte.
  EXPECT_EQ(GetCardinal(file->Data, m + 6 + 11 + 24), 0u);
  EXPECT_EQ(file->Data.size(), m + 6 + 11 + 24 + 4);
  // A character above 255: "?" in the single-byte path, the UTF-16 copy after.
  auto wide = THLinkRecord::CreateNew({}, {THyperLinkType::hl_LocalFile, u"", u"", u"", u"aΩb", u""});
  EXPECT_EQ(GetByte(wide->Data, m + 6 + 1), '?');
  // For "aΩb" the single-byte path takes 4 bytes. The 12 covers a 4-byte length, a 2-byte word and
  // the copy's 6 bytes; the 6 is the byte length of the three UTF-16 units.
  EXPECT_EQ(GetCardinal(wide->Data, m + 6 + 4 + 24), 12u);
  EXPECT_EQ(GetCardinal(wide->Data, m + 6 + 4 + 28), 6u);
  EXPECT_EQ(GetWord(wide->Data, m + 6 + 4 + 32), 3);
  // The copy's units start at +34 with 'a', so its second unit, at +36, holds Ω.
  EXPECT_EQ(GetWord(wide->Data, m + 6 + 4 + 36), u'Ω');

  auto inside = THLinkRecord::CreateNew({}, {THyperLinkType::hl_CurrentWorkbook, u"", u"", u"B7", u"", u""});
  EXPECT_EQ(inside->OptionFlags(), 0x0008);
  // A location-only link is the fixed part plus a count and "B7" with its NUL.
  EXPECT_EQ(inside->Data.size(), 32u + 4 + 6);

  // Setting twice keeps only the last values.
  web->SetProperties({THyperLinkType::hl_UNC, u"", u"", u"", u"\\\\s\\x", u""});
  auto fresh = THLinkRecord::CreateNew({1, 2, 3, 4}, {THyperLinkType::hl_UNC, u"", u"", u"", u"\\\\s\\x", u""});
  // The body must equal a fresh UNC link's, and the old tooltip is dropped because the new tip is
  // empty.
  EXPECT_EQ(web->Data, fresh->Data);
  EXPECT_EQ(web->Hint(), nullptr);
  EXPECT_EQ(web->OptionFlags(), 0x0103);
  // Texts that do not fit one record: refused, the link unchanged.
  const plat::TBytes held = web->Data;
  EXPECT_EQ(MessageOf([&] {
              web->SetProperties({THyperLinkType::hl_URL, plat::UString(4200, u'd'), u"", u"", u"x:", u"t"});
            }),
            "Too many entries for this kind of record (8464 out of a maximum of 8224)");
  EXPECT_EQ(MessageOf([&] {
              web->SetProperties({THyperLinkType::hl_URL, u"", u"", u"", u"x:", plat::UString(4107, u't')});
            }),
            "Too many entries for this kind of record (8226 out of a maximum of 8224)");
  EXPECT_EQ(web->Data, held);
  EXPECT_EQ(web->Hint(), nullptr);
  web->SetProperties({THyperLinkType::hl_URL, u"", u"", u"", u"x:", plat::UString(4106, u't')});
  EXPECT_EQ(web->Hint()->Data.size(), 8224u);
}

TEST(XlsHyperlinks, DamagedBodiesReadInside) {
  // A link whose fields announce more than the body holds: the reading
  // stops there, nothing is read past the body and nothing raised.
  THLinkRecord base(recid::HLink, plat::TBytes(32, 0));
  struct Case {
    uint16_t Flags;
    plat::TBytes Tail;
  } cases[] = {
      {0x0010, {0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}},             // display name of 2^31 characters
      {0x0010, {0xFF, 0xFF, 0xFF, 0xFF}},                     // and of 2^32 - 1
      {0x0080, {0x02, 0, 0}},                                 // count cut short
      {0x0003, {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11, 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B,
                0x00, 0x00, 0x00, 0x80, 'x', 0}},             // URL of a negative length
      {0x0003, {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11, 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B,
                0x01, 0x00, 0x00, 0x00}},                     // URL of 1 byte
      {0x0001, {0x03, 0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF}},
      {0x0001, {0x03, 0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46, 1, 0, 2, 0, 0, 0, 'a', 0}},
      {0x0103, {0x00, 0x00, 0x00, 0x40}},                     // UNC string of 2^30 characters
      {0x0008, {0x05, 0, 0, 0, 'a', 0}},                      // location cut short
      {0x0018, {}},                                           // nothing at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Flags);
    // Offset 28 holds the option flags that decide which parts the reader expects after the fixed
    // 32 bytes.
    THLinkRecord r(recid::HLink, plat::TBytes(32, 0));
    SetWord(r.Data, 28, c.Flags);
    r.Data.insert(r.Data.end(), c.Tail.begin(), c.Tail.end());
    // GetProperties must return normally for every damaged tail.
    EXPECT_EQ(MessageOf([&] { (void)r.GetProperties(); }), "(nothing raised)");
  }
  // A body shorter than the fixed part is the file's fault.
  THLinkRecord shortBody(recid::HLink, plat::TBytes(20, 0));
  EXPECT_EQ(MessageOf([&] { (void)shortBody.GetProperties(); }), "Error reading Excel records. File invalid");
  // A tooltip that follows anything but a link is refused by the factory.
  EXPECT_EQ(MessageOf([] { kit::LoadStream(kit::Cat({Rec(0x0208, plat::TBytes(16, 0)), Rec(0x0800, plat::TBytes(12, 0)),
                                                     Rec(0x000A, {})})); }),
            "Error reading Excel records. File invalid");
}

// Rows of the links after an operation, as (first row, last row) pairs.
std::vector<std::pair<int, int>> Rows(const THLinkList& l) {
  std::vector<std::pair<int, int>> out;
  for (int32_t i = 0; i < l.Count(); ++i) out.emplace_back(l.Items(i)->FirstRow(), l.Items(i)->LastRow());
  return out;
}

// Each link covers column 0 only and carries the tip "t".
void FillRows(THLinkList& l, std::initializer_list<std::pair<int, int>> rows) {
  for (auto [a, b] : rows)
    l.Add(THLinkRecord::CreateNew({0, a, 0, b}, {THyperLinkType::hl_URL, u"", u"", u"", u"x:", u"t"}));
}

// A range over the full column span 0-255 for the given rows.
constexpr TXlsCellRange AllCols(int top, int bottom) { return {0, top, 255, bottom}; }

TEST(XlsHyperlinks, RowMoves) {
  const TSheetInfo own{0, 0, nullptr, nullptr, nullptr};
  {
    THLinkList l;
    FillRows(l, {{4, 4}, {5, 5}, {9, 9}});
    // Deleting row 5 removes the link on row 5 and moves row 9 up to 8.
    l.DeleteRange(AllCols(5, 5), 1, 0, own);
    EXPECT_EQ(Rows(l), (std::vector<std::pair<int, int>>{{4, 4}, {8, 8}}));
  }
  {
    THLinkList l;
    FillRows(l, {{2, 5}, {5, 12}, {9, 12}, {4, 6}});
    // Deleting rows 3-7: 2-5 is cut to 2-2; 5-12 becomes 3-7 (12 - 5 = 7); 9-12 becomes 4-7; 4-6
    // lies wholly inside and is removed.
    l.DeleteRange(AllCols(3, 7), 1, 0, own);
    EXPECT_EQ(Rows(l), (std::vector<std::pair<int, int>>{{2, 2}, {3, 7}, {4, 7}}));
  }
  {
    // Another sheet's deletion removes what lies inside, moves nothing.
    THLinkList l;
    FillRows(l, {{5, 5}, {9, 9}});
    l.DeleteRange(AllCols(5, 5), 1, 0, TSheetInfo{1, 0, nullptr, nullptr, nullptr});
    EXPECT_EQ(Rows(l), (std::vector<std::pair<int, int>>{{9, 9}}));
  }
  {
    // Two copies of row 3 inserted at row 3.
    THLinkList l;
    FillRows(l, {{3, 3}, {1, 1}});
    // The link on row 3 moves down by the two inserted rows to 5. The two copies of row 3's link,
    // on rows 3 and 4, are appended after the existing links.
    l.InsertAndCopyRange(AllCols(3, 3), 3, 0, 2, 0, own);
    EXPECT_EQ(Rows(l), (std::vector<std::pair<int, int>>{{5, 5}, {1, 1}, {3, 3}, {4, 4}}));
    EXPECT_EQ(l.Items(2)->GetProperties().Hint, u"t");
    // All four links have the same content, so the list's size is four times one link's.
    EXPECT_EQ(l.TotalSize(), 4 * l.Items(0)->TotalSize());
  }
  {
    // Past the last row: the message, with what moved before kept.
    THLinkList l;
    FillRows(l, {{10, 10}, {65535, 65535}});
    // Inserting one row at row 2 moves 65535 to 65536, which is refused. Row 10 has already moved
    // to 11 and stays there.
    EXPECT_EQ(MessageOf([&] { l.InsertAndCopyRange(AllCols(2, 2), 2, 0, 1, 0, own); }),
              "Too many entries for this kind of record (65536 out of a maximum of 65535)");
    EXPECT_EQ(Rows(l)[0], std::make_pair(11, 11));
  }
  {
    // Columns: a link on columns 3-4 after inserting 2 columns at column 1.
    THLinkList l;
    l.Add(THLinkRecord::CreateNew({3, 0, 4, 0}, {THyperLinkType::hl_URL, u"", u"", u"", u"x:", u""}));
    // Two copies of column 1 inserted at column 1 move columns 3-4 to 5-6.
    l.InsertAndCopyRange({1, 0, 1, 65535}, 0, 1, 0, 2, own);
    EXPECT_EQ(l.Items(0)->FirstCol(), 5);
    EXPECT_EQ(l.Items(0)->LastCol(), 6);
    // A 100-column range copied three times shifts by 300, so column 5 would become 305, past 255.
    EXPECT_EQ(MessageOf([&] { l.InsertAndCopyRange({1, 0, 100, 65535}, 0, 1, 0, 3, own); }),
              "Too many entries for this kind of record (305 out of a maximum of 255)");
  }
}

TEST(XlsHyperlinks, ListSavesSortedAndByRange) {
  THLinkList l;
    FillRows(l, {{9, 9}, {2, 2}, {5, 5}});
  EXPECT_FALSE(l.Sorted());
  kit::Records none;
  // 5000 zero bytes wrapped as a container, only to give the writer a Workbook stream.
  plat::TMemoryStream in(kit::WrapWorkbook(plat::TBytes(5000, 0)));
  TOle2File ole(in);
  ole.SelectStream(u"Workbook");
  plat::TMemoryStream out;
  ole.PrepareForWrite(out, u"Workbook", {});
  l.SaveRangeToStream(ole, AllCols(3, 9));
  // The range save writes exactly TotalRangeSize bytes: the links on rows 5 and 9, the two that
  // lie within rows 3-9.
  EXPECT_EQ(ole.GetPosition(), l.TotalRangeSize(AllCols(3, 9)));
  EXPECT_EQ(l.TotalRangeSize(AllCols(3, 9)), 2 * l.Items(0)->TotalSize());
  l.SaveToStream(ole);
  const int64_t written = ole.GetPosition();
  ole.FinishWrite();
  plat::TBytes s = kit::OurStream(out.Bytes(), u"Workbook");
  // The stream is cut to what was written, and an EOF record is added so the loader stops there.
  s.resize(static_cast<size_t>(written));
  kit::Records back = kit::LoadStream(kit::Cat({s, Rec(0x000A, {})}));
  std::vector<int> rows;
  for (THLinkRecord* r : Links(back)) rows.push_back(r->FirstRow());
  // Both saves write in row order: 5, 9 for the range, then 2, 5, 9 for the whole list.
  EXPECT_EQ(rows, (std::vector<int>{5, 9, 2, 5, 9}));
  l.Sort();
  EXPECT_TRUE(l.Sorted());
  EXPECT_EQ(Rows(l), (std::vector<std::pair<int, int>>{{2, 2}, {5, 5}, {9, 9}}));
}

// --- Page breaks

TEST(XlsPageBreaks, LibreOfficeBreaksEqualXlrd) {
  LoadedFile f = LoadFixture(LinksFixture());
  const XlrdView x = Xlrd(LinksFixture());
  THPageBreakList h;
  TVPageBreakList v;
  for (auto& r : f.Records) {
    // Each break record is moved into its list through release, leaving an empty entry in
    // f.Records.
    if (dynamic_cast<THPageBreakRecord*>(r.get()))
      h.AddRecord(std::unique_ptr<THPageBreakRecord>(static_cast<THPageBreakRecord*>(r.release())));
    else if (dynamic_cast<TVPageBreakRecord*>(r.get()))
      v.AddRecord(std::unique_ptr<TVPageBreakRecord>(static_cast<TVPageBreakRecord*>(r.release())));
  }
  ASSERT_EQ(h.Count(), static_cast<int32_t>(x.HBreaks.size()));
  ASSERT_EQ(v.Count(), static_cast<int32_t>(x.VBreaks.size()));
  ASSERT_EQ(h.Count(), 3);
  for (int32_t i = 0; i < h.Count(); ++i)
    EXPECT_EQ((std::array<int, 3>{h.Items(i).Row, h.Items(i).Col1, h.Items(i).Col2}), x.HBreaks[static_cast<size_t>(i)]);
  for (int32_t i = 0; i < v.Count(); ++i)
    EXPECT_EQ((std::array<int, 3>{v.Items(i).Col, v.Items(i).Row1, v.Items(i).Row2}), x.VBreaks[static_cast<size_t>(i)]);
}

plat::TBytes SavedBreaks(THPageBreakList& l) {
  plat::TMemoryStream in(kit::WrapWorkbook(plat::TBytes(5000, 0)));
  TOle2File ole(in);
  ole.SelectStream(u"Workbook");
  plat::TMemoryStream out;
  ole.PrepareForWrite(out, u"Workbook", {});
  l.SaveToStream(ole);
  const int64_t written = ole.GetPosition();
  // The bytes written must match TotalSize, and an empty list writes nothing.
  EXPECT_EQ(written, l.TotalSize());
  ole.FinishWrite();
  plat::TBytes s = kit::OurStream(out.Bytes(), u"Workbook");
  s.resize(static_cast<size_t>(written));
  return s;
}

std::vector<int> BreakRows(const THPageBreakList& l) {
  std::vector<int> out;
  for (int32_t i = 0; i < l.Count(); ++i) out.push_back(l.Items(i).Row);
  return out;
}

TEST(XlsPageBreaks, MergeSaveAndLimits) {
  auto rec = [](std::initializer_list<int> rows) {
    // A horizontal-break body: a count word, then 6 bytes per break holding its row, a zero first
    // column and 255 as the last column.
    plat::TBytes body(2 + 6 * rows.size(), 0);
    SetWord(body, 0, static_cast<uint16_t>(rows.size()));
    size_t i = 0;
    for (int r : rows) {
      SetWord(body, 2 + 6 * i, static_cast<uint16_t>(r));
      SetWord(body, 6 + 6 * i++, 255);
    }
    return std::make_unique<THPageBreakRecord>(0x001B, body);
  };
  THPageBreakList l;
  EXPECT_TRUE(SavedBreaks(l).empty());
  l.AddRecord(rec({20, 5, 10}));
  l.AddRecord(rec({10, 3}));
  // Two records merge into one sorted list, and the row 10 they share appears once.
  EXPECT_EQ(BreakRows(l), (std::vector<int>{3, 5, 10, 20}));
  // Saved as a single record holding all four breaks.
  EXPECT_EQ(SavedBreaks(l), Rec(0x001B, {4, 0, 3, 0, 0, 0, 255, 0, 5, 0, 0, 0, 255, 0, 10, 0, 0, 0, 255, 0, 20, 0, 0,
                                         0, 255, 0}));
  // A record announcing more breaks than its body holds.
  plat::TBytes lying = {9, 0, 1, 0, 0, 0, 255, 0};
  EXPECT_EQ(MessageOf([&] { l.AddRecord(std::make_unique<THPageBreakRecord>(0x001B, lying)); }),
            "Error reading Excel records. File invalid");

  THPageBreakList full;
  // 1025 breaks on the even rows 0 to 2048. The repeated 0 is ignored, the 1,026th is accepted,
  // and the next is refused with the count unchanged.
  for (int r = 0; r < 1025; ++r) full.AddBreak(r * 2);
  full.AddBreak(0);  // already there
  EXPECT_EQ(full.Count(), 1025);
  full.AddBreak(5000);  // the 1,026th
  EXPECT_EQ(full.Count(), 1026);
  EXPECT_EQ(MessageOf([&] { full.AddBreak(6000); }), "Too many manual Page breaks for this sheet");
  EXPECT_EQ(full.Count(), 1026);
  // The 4-byte header, the 2-byte count and 6 bytes for each of the 1026 breaks.
  EXPECT_EQ(SavedBreaks(full).size(), 4u + 2 + 6 * 1026);
  full.DeleteBreak(5000);
  EXPECT_FALSE(full.HasPageBreak(5000));
  // A file bringing more than a sheet holds.
  THPageBreakList merged;
  merged.AddRecord(rec({1}));
  std::vector<int> many;
  plat::TBytes body(2 + 6 * 1100, 0);
  SetWord(body, 0, 1100);
  for (int i = 0; i < 1100; ++i) SetWord(body, 2 + 6 * static_cast<size_t>(i), static_cast<uint16_t>(i + 2));
  // One break already held plus 1100 brought in exceed the sheet's limit, so the record is
  // refused.
  EXPECT_EQ(MessageOf([&] { merged.AddRecord(std::make_unique<THPageBreakRecord>(0x001B, body)); }),
            "Too many manual Page breaks for this sheet");
}

TEST(XlsPageBreaks, MovesAndRanges) {
  THPageBreakList l;
  for (int r : {9, 10, 12, 14, 15, 20}) l.AddBreak(r);
  // Deleting rows 10-14 removes 10, 12 and 14, and moves 15 to 10 and 20 to 15.
  l.DeleteRows(10, 5);
  EXPECT_EQ(BreakRows(l), (std::vector<int>{9, 10, 15}));
  // Three rows inserted at 10 move 10 to 13 and 15 to 18; 9 stays.
  l.InsertRows(10, 3);
  EXPECT_EQ(BreakRows(l), (std::vector<int>{9, 13, 18}));
  // 13 moves to 65533, but 18 + 65520 = 65538 is refused. The moved 13 is kept and the list is not
  // re-sorted.
  EXPECT_EQ(MessageOf([&] { l.InsertRows(10, 65520); }),
            "Too many entries for this kind of record (65538 out of a maximum of 65535)");
  EXPECT_EQ(BreakRows(l), (std::vector<int>{9, 65533, 18}));
  THPageBreakList r;
  for (int row : {1, 5, 7, 30}) r.AddBreak(row);
  // Rows 4-8 hold the breaks 5 and 7: a 6-byte header with the count, plus two 6-byte entries. A
  // range with no breaks writes nothing.
  EXPECT_EQ(r.TotalRangeSize(AllCols(4, 8)), 6 + 12);
  EXPECT_EQ(r.TotalRangeSize(AllCols(8, 20)), 0);

  TVPageBreakList v;
  v.AddBreak(250);
  // A vertical break spans the rows down to 65535.
  EXPECT_EQ(v.Items(0).Row2, 65535);
  // 250 + 6 = 256 is refused and the break stays at 250, so deleting 50 columns at 0 moves it to
  // 200.
  EXPECT_EQ(MessageOf([&] { v.InsertCols(0, 6); }),
            "Too many entries for this kind of record (256 out of a maximum of 255)");
  v.DeleteCols(0, 50);
  EXPECT_EQ(v.Items(0).Col, 200);
}

}  // namespace
}  // namespace legacyxls
