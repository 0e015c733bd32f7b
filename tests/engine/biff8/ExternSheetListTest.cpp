/*
 * Tests the external sheet list: adding local ranges and external sheets reuses a matching entry
 * or appends a new one, and RegisterAll copies the entries into a TReferences at the same
 * positions. It also checks how in-file entries split their text into a file name, a sheet name
 * and the add-in and self-reference flags.
 */
#include <gtest/gtest.h>

#include "engine/biff8/ExternSheetList.h"
#include "engine/biff8/NameTestBook.h"
#include "engine/biff8/References.h"
#include "engine/core/XlsMessages.h"

using namespace dzv;
using namespace dzv::biff8test;

TEST(ExternSheetList, EntriesAreSharedAndRegisteredInOrder) {
  TExternSheetList list;
  // A repeated local range returns its existing index; only a new range takes the next one.
  EXPECT_EQ(list.AddLocal(0, 0), 0);
  EXPECT_EQ(list.AddLocal(0, 0), 0);
  EXPECT_EQ(list.AddLocal(1, 2), 1);
  EXPECT_EQ(list.AddExtern(u"Prices.xls", u"Jan", u"Jan"), 2);
  // External entries match without regard to case, so "PRICES.XLS"/"JAN" finds entry 2, while the
  // new sheet "Feb" becomes entry 3.
  EXPECT_EQ(list.AddExtern(u"PRICES.XLS", u"JAN", u"jan"), 2);
  EXPECT_EQ(list.AddExtern(u"Prices.xls", u"Feb", u"Feb"), 3);
  EXPECT_EQ(list.AddLocal(1, 2), 1);
  // With four entries, Items accepts only indexes 0 to 3.
  EXPECT_THROW(list.Items(4), plat::Exception);
  EXPECT_THROW(list.Items(-1), plat::Exception);

  TNameTestBook book{{u"Sheet1", u"Sheet2", u"Sheet3"}};
  // After registration, index 1 reads back sheets 1 to 2 and index 3 reads back Prices.xls with
  // sheet Feb.
  list.RegisterAll(book.GetSheetCount(), book.Refs, true);
  ASSERT_EQ(book.Refs.ExternSheetCount(), 4);
  int32_t first = -1, last = -1;
  book.Refs.GetLocalSheetRange(0, first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
  book.Refs.GetLocalSheetRange(1, first, last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 2);
  plat::UString file, sheet1, sheet2;
  book.Refs.GetSheetNames(3, file, sheet1, sheet2);
  EXPECT_EQ(Utf8(file), "Prices.xls");
  EXPECT_EQ(Utf8(sheet1), "Feb");

  // References that already hold entries cannot take the positions over.
  TNameTestBook used{{u"Sheet1", u"Sheet2", u"Sheet3"}};
  // Xti adds an entry to these references first, so the list's positions no longer line up and
  // RegisterAll must throw with MessageId 0.
  used.Xti(2, 2);
  try {
    list.RegisterAll(used.GetSheetCount(), used.Refs, true);
    ADD_FAILURE() << "positions differ from the indexes";
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(e.MessageId, 0);
  }
}

TEST(ExternSheetList, InFileTexts) {
  struct Case {
    plat::UString Text;
    bool AddIn, Self;
    const char* File;
    const char* Sheet;
  };
  // A plain file name yields its stem as the sheet, so "Budget.xls" gives "Budget". A path gives
  // its last stem, so the Q1.xlw path gives "Q1". The "\x01:" text is an add-in with file ":" and
  // no sheet.
  const Case cases[] = {
      {u"\x01prices.xls", false, false, "prices.xls", "prices"},
      {u"Budget.xls", false, false, "Budget.xls", "Budget"},
      {u"\x01" u"C:\\data\\Q1.xlw", false, false, "C:\\data\\Q1.xlw", "Q1"},
      {plat::UString(1, u'\x02'), false, true, "", ""},
      {plat::UString(1, u'\0'), false, true, "", ""},
      {u"\x01:", true, false, ":", ""},
      {u"", false, false, "", ""},
  };
  TExternSheetInFileList list;
  for (const Case& c : cases) list.Add(std::make_unique<TExternSheetInFileEntry>(c.Text));
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(Utf8(c.Text));
    EXPECT_EQ(list.IsAddIn(i), c.AddIn);
    EXPECT_EQ(list.IsSelfReference(i), c.Self);
    EXPECT_EQ(Utf8(list.FileName(i)), c.File);
    EXPECT_EQ(Utf8(list.SheetName(i)), c.Sheet);
  }
  // Out-of-range indexes answer false or empty text here, whereas TExternSheetList::Items throws.
  EXPECT_FALSE(list.IsSelfReference(99));
  EXPECT_FALSE(list.IsAddIn(-1));
  EXPECT_EQ(Utf8(list.FileName(99)), "");
}
