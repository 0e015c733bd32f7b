// The file object: the sheet chooser's road (connect, open, count, names,
// close, disconnect), what opening refuses and with which message, a failed
// load that leaves the object empty, a second load that replaces all,
// the template store, the search on the connector's base path, code names,
// and the stream save.

#include <gtest/gtest.h>

#include <map>

#include "Ole2TestKit.h"
#include "SheetTestKit.h"
#include "WorkbookTestKit.h"
#include "legacyxls/XlsBaseRecords.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
// Named apart from the other test files batched with this one.
namespace legacyxlsfiletest {

using kit::MessageOf;

kit::fs::path Data(const std::string& rel) { return kit::fs::path(DVX_TEST_DATA_DIR) / rel; }

plat::UString U(const kit::fs::path& p) { return plat::FromUtf8(p.string()); }

std::vector<plat::UString> Names(TLegacyXlsFile& f) {
  std::vector<plat::UString> out;
  for (int32_t i = 1; i <= f.SheetCount(); ++i) {
    f.SetActiveSheet(i);
    out.push_back(f.GetActiveSheetName());
  }
  return out;
}

TEST(LegacyXlsFile, SheetChooserRoad) {
  TDIRIvevide connector;
  std::unique_ptr<TLegacyXlsFile> f = kit::FileObject(connector.GetWorkbook());
  f->Connect();
  f->OpenFile(U(Data("legacyxls/xlwt_unicode_sheets.xls")));
  // The tab saved active, plus one.
  EXPECT_EQ(f->GetActiveSheet(), 3);
  EXPECT_FALSE(f->IsFileModified());
  EXPECT_EQ(Names(*f), (std::vector<plat::UString>{u"Donn\u00e9es", u"\u6570\u636e\u8868", u"\u03a9mega \u00fcn\u00ef",
                                                   u"Hidden", u"Deep"}));
  std::vector<TXlsSheetVisible> visible;
  for (int32_t i = 1; i <= f->SheetCount(); ++i) {
    f->SetActiveSheet(i);
    visible.push_back(f->GetActiveSheetVisible());
  }
  EXPECT_EQ(visible, (std::vector<TXlsSheetVisible>{TXlsSheetVisible::sv_Visible, TXlsSheetVisible::sv_Visible,
                                                    TXlsSheetVisible::sv_Visible, TXlsSheetVisible::sv_Hidden,
                                                    TXlsSheetVisible::sv_VeryHidden}));
  f->SetActiveSheet(0);
  EXPECT_EQ(MessageOf([&] { f->GetActiveSheetName(); }), "List index out of bounds (-1)");
  f->SetActiveSheet(6);
  EXPECT_EQ(MessageOf([&] { f->GetActiveSheetVisible(); }), "List index out of bounds (5)");
  EXPECT_EQ(MessageOf([&] { f->SelectSheet(6); }), "List index out of bounds (5)");
  EXPECT_EQ(MessageOf([&] { f->IsWorksheet(0); }), "List index out of bounds (-1)");
  // SelectSheet changes the workbook's own selection, not the API's sheet.
  f->SetActiveSheet(1);
  f->SelectSheet(2);
  EXPECT_EQ(f->GetActiveSheetName(), u"Donn\u00e9es");
  EXPECT_EQ(f->GetTWorkbook().ActiveSheet(), 1);
  f->CloseFile();
  f->Disconnect();
  EXPECT_EQ(MessageOf([&] { f->SheetCount(); }), "There is no open file");
}

TEST(LegacyXlsFile, WhatOpeningRefuses) {
  const auto opening = [](const kit::fs::path& p) {
    TLegacyXlsFile f(nullptr);
    f.Connect();
    return MessageOf([&] { f.OpenFile(U(p)); });
  };
  for (const char* name : {"gridbridge/grid.xlsx", "biff5/gnumeric_biff7.xls", "legacy/biff4.xls"})
    EXPECT_EQ(opening(Data(name)), "The file \"" + Data(name).string() + "\" is invalid");
  EXPECT_EQ(opening(Data("encryption/lo_password.xls")), "File is password protected");
  EXPECT_EQ(opening(Data("legacyxls/no such file.xls")).rfind("Cannot open file \"", 0), 0u);

  // From a stream the container has no name to give.
  TLegacyXlsFile f(nullptr);
  f.Connect();
  plat::TMemoryStream xlsx(kit::ReadBytes(Data("gridbridge/grid.xlsx")));
  EXPECT_EQ(MessageOf([&] { f.LoadFromStream(xlsx); }), "The file \"\" is invalid");

  // An older BIFF version in the first BOF of a file xlwt made.
  plat::TBytes stream = kit::OurStream(kit::ReadBytes(Data("legacyxls/xlwt_sheets.xls")), u"Workbook");
  ASSERT_EQ(GetWord(stream, 0), 0x0809);
  SetWord(stream, 4, 0x0500);
  kit::Scratch scratch;
  kit::WriteBytes(scratch / "v5.xls", kit::WrapWorkbook(stream));
  EXPECT_EQ(opening(scratch / "v5.xls"), "Template file is saved with an invalid Excel version");
}

// A load that fails leaves nothing of the earlier file behind (the model,
// the kept streams and the active sheet would otherwise mix two files); the
// next load works.
TEST(LegacyXlsFile, FailedLoadLeavesTheObjectEmpty) {
  TLegacyXlsFile f(nullptr);
  f.Connect();
  f.OpenFile(U(Data("ole2/embedded.xls")));
  ASSERT_EQ(f.SheetCount(), 1);
  f.SetIsFileModified(true);
  EXPECT_EQ(MessageOf([&] { f.OpenFile(U(Data("encryption/lo_password.xls"))); }), "File is password protected");
  EXPECT_EQ(f.SheetCount(), 0);
  EXPECT_EQ(f.GetActiveSheet(), 0);
  EXPECT_FALSE(f.IsFileModified());
  EXPECT_EQ(MessageOf([&] { kit::SaveContainer(f); }), "A section of the workbook is not loaded");

  // A second file replaces the sheets, the kept streams and the active sheet.
  f.OpenFile(U(Data("legacyxls/xlwt_unicode_sheets.xls")));
  EXPECT_EQ(f.SheetCount(), 5);
  EXPECT_EQ(f.GetActiveSheet(), 3);
  kit::Scratch scratch;
  kit::WriteBytes(scratch / "ours.xls", kit::SaveContainer(f));
  std::string out;
  const kit::fs::path oracle = Data("legacyxls/xls_oracle.py");
  ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " " + kit::Quoted(oracle) + " streams " +
                                kit::Quoted(Data("legacyxls/xlwt_unicode_sheets.xls")) + " " +
                                kit::Quoted(scratch / "ours.xls"),
                            out),
            0)
      << out;
  EXPECT_EQ(out.substr(out.find('\n') + 1), "same\n");

  // A workbook that fails in its last sheet, after the globals and the
  // first sheet were read, fails the same way.
  plat::TBytes stream = kit::OurStream(kit::ReadBytes(Data("legacyxls/xlwt_sheets.xls")), u"Workbook");
  size_t lastBof = 0;
  for (const kit::StreamRecord& r : kit::RecordsOf(stream))
    if (r.Id == 0x0809) lastBof = r.At;
  SetWord(stream, lastBof + 4, 0x0500);
  plat::TMemoryStream broken(kit::WrapWorkbook(stream));
  EXPECT_EQ(MessageOf([&] { f.LoadFromStream(broken); }), "Template file is saved with an invalid Excel version");
  EXPECT_EQ(f.SheetCount(), 0);
  EXPECT_EQ(f.GetActiveSheet(), 0);
}

class MapStore : public TXlsBaseTemplateStore {
 public:
  std::map<plat::UString, plat::TBytes> Files;
  std::vector<plat::UString> Asked;
  plat::TBytes GetStoredFile(plat::UStringView Name) override {
    Asked.emplace_back(Name);
    return Files.at(plat::UString(Name));
  }
  bool IsUpToDate() override { return true; }
  void Refresh() override {}
};

TEST(LegacyXlsFile, TemplateStoreAndSearch) {
  MapStore store;
  store.Files[u"virtual/book.xls"] = kit::ReadBytes(Data("legacyxls/lo_links.xls"));
  TDIRIvevide connector;
  connector.TemplateStore = &store;
  connector.AllowOverwritingFiles = true;
  std::unique_ptr<TLegacyXlsFile> f = kit::FileObject(connector.GetWorkbook());
  EXPECT_TRUE(f->AllowOverwritingFiles());
  EXPECT_EQ(f->Connector(), &connector);
  f->Connect();
  // The disk is never asked, whatever the name and the search flag.
  f->OpenFileAndSearch(u"virtual/book.xls");
  EXPECT_EQ(Names(*f), (std::vector<plat::UString>{u"Links", u"Other"}));
  EXPECT_EQ(store.Asked, (std::vector<plat::UString>{u"virtual/book.xls"}));
  MapStore other;
  connector.Notification(&other, TConnectorOperation::opRemove);
  EXPECT_EQ(connector.TemplateStore, &store);
  connector.Notification(&store, TConnectorOperation::opRemove);
  EXPECT_EQ(connector.TemplateStore, nullptr);

  // On the connector's base path.
  kit::Scratch scratch;
  kit::fs::create_directories(scratch / "base");
  kit::fs::copy_file(Data("legacyxls/xlwt_sheets.xls"), scratch / "base" / "found.xls");
  connector.BasePathToOpen = U(scratch / "base");
  f->OpenFileAndSearch(u"found.xls");
  EXPECT_EQ(f->SheetCount(), 2);
  EXPECT_EQ(MessageOf([&] { f->OpenFileAndSearch(u"lost.xls"); }),
            "Can't find the file \"" + (scratch / "base" / "lost.xls").string() + "\"");
  // Without a connector the name is opened as it is.
  TLegacyXlsFile bare(nullptr);
  bare.Connect();
  bare.OpenFileAndSearch(U(scratch / "base" / "found.xls"));
  EXPECT_EQ(bare.SheetCount(), 2);
}

TEST(LegacyXlsFile, SheetNamesCodeNamesAndKinds) {
  TLegacyXlsFile f(nullptr);
  f.Connect();
  f.OpenFile(U(Data("legacyxls/chart_sheet.xls")));
  EXPECT_EQ(Names(f), (std::vector<plat::UString>{u"Data", u"Other", u"Chart1"}));
  EXPECT_TRUE(f.IsWorksheet(1));
  EXPECT_FALSE(f.IsWorksheet(3));
  EXPECT_TRUE(dynamic_cast<TDzvChart*>(f.GetTWorkbook().Sheets().Items(2)) != nullptr);
  f.SetActiveSheet(1);
  f.SetActiveSheetCodeName(u"Main");
  EXPECT_EQ(f.GetActiveSheetCodeName(), u"Main");
  f.SetActiveSheet(3);
  EXPECT_EQ(MessageOf([&] { f.SetActiveSheetCodeName(u"Main"); }), "Sheet name already exists: Main");
  f.SetActiveSheetName(u"Chart?");
  EXPECT_EQ(f.GetActiveSheetName(), u"Chart_");
  f.SetActiveSheetVisible(TXlsSheetVisible::sv_Hidden);

  f.OpenFile(U(Data("legacyxls/xlwt_macro_sheet.xls")));
  EXPECT_EQ(Names(f), (std::vector<plat::UString>{u"Data", u"Macro1", u"Report"}));
  EXPECT_TRUE(dynamic_cast<TDzvUnsupportedSheet*>(f.GetTWorkbook().Sheets().Items(1)) != nullptr);
  EXPECT_FALSE(f.IsWorksheet(2));
}

// The chart sheet hidden, the name and code name set: xlrd reads them back.
TEST(LegacyXlsFile, SavedChangesReadBack) {
  TLegacyXlsFile f(nullptr);
  f.Connect();
  f.OpenFile(U(Data("legacyxls/lo_sheetnames.xls")));
  f.SetActiveSheet(1);
  f.SetActiveSheetName(u"Renamed \u00c5");
  f.SetActiveSheet(2);
  f.SetActiveSheetVisible(TXlsSheetVisible::sv_VeryHidden);
  kit::Scratch scratch;
  kit::WriteBytes(scratch / "s.xls", kit::SaveContainer(f));
  std::string ours, theirs;
  const std::string oracle = DVX_TEST_PYTHON " " + kit::Quoted(Data("legacyxls/xls_oracle.py")) + " sheets ";
  ASSERT_EQ(kit::RunCommand(oracle + kit::Quoted(scratch / "s.xls"), ours), 0) << ours;
  ASSERT_EQ(kit::RunCommand(oracle + kit::Quoted(Data("legacyxls/lo_sheetnames.xls")), theirs), 0) << theirs;
  const auto lines = [](const std::string& s) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t nl; (nl = s.find('\n', at)) != std::string::npos; at = nl + 1) out.push_back(s.substr(at, nl - at));
    return out;
  };
  std::vector<std::string> a = lines(ours), b = lines(theirs);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(a[1], "Renamed \\xc5 0");
  EXPECT_EQ(a[2].substr(a[2].size() - 2), " 2");
  for (size_t i = 3; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]);
}

}  // namespace legacyxlsfiletest
}  // namespace legacyxls
