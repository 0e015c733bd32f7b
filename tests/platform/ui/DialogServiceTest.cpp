#include "platform/ui/DialogService.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <new>
#include <stdexcept>

#include "platform/rtl/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"

using namespace plat;

TEST(FilePatterns, MatchInAnyLetterCase) {
  struct Case {
    const char16_t* name;
    const char16_t* patterns;
    bool match;
  } cases[] = {
      {u"Groups.CDS", u"*.CDS", true},   {u"groups.cds", u"*.CDS", true},   {u"Groups.Cds", u"*.cds", true},
      {u"Groups.cdsx", u"*.CDS", false}, {u"photo.JpEg", u"*.JPG;*.JPEG", true}, {u"a.txt", u"*.JPG;*.JPEG", false},
      {u"anything", u"*.*", true},       {u"ÉTÉ.TXT", u"été.*", true},       {u"a1.x", u"a?.X", true},
      {u"a12.x", u"a?.X", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesFilePatterns(c.name, c.patterns), c.match) << ToUtf8(c.name);
}

// The patterns reach the dialog as written: it copies a filter's extension
// into the name field, so a bracket pattern would end up in the file name.
TEST(FilePatterns, QtFiltersKeepThePatternsAsWritten) {
  std::vector<UString> filters = QtNameFilters(u"CDS Files|*.CDS|All Files|*.*");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0], u"CDS Files (*.CDS)");
  EXPECT_EQ(filters[1], u"All Files (*)");
  EXPECT_EQ(QtNameFilters(u"Pictures|*.JPG; *.png")[0], u"Pictures (*.JPG *.png)");
}

TEST(Application, AHandlersExceptionIsShownAndTheProgramGoesOn) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  TApplication application(argc, argv);
  auto scripted = std::make_unique<TScriptedDialogService>();
  TScriptedDialogService& dialogs = *scripted;
  application.SetDialogs(std::move(scripted));

  application.Guarded([] { throw EConvertError(u"'x' is not a valid integer value"); });
  // Memory that ran out is told as such, not by the exception's name.
  application.Guarded([] { throw std::bad_alloc(); });
  // An exception raised inside an event handler reaches the same place.
  bool after = false;
  QTimer::singleShot(0, [] { throw std::runtime_error("disk full"); });
  QTimer::singleShot(0, [&] {
    after = true;
    application.quit();
  });
  application.exec();
  EXPECT_TRUE(after);
  ASSERT_EQ(dialogs.Shown.size(), 3u);
  EXPECT_EQ(dialogs.Shown[0].text, u"'x' is not a valid integer value");
  EXPECT_EQ(dialogs.Shown[1].text, u"Out of memory");
  EXPECT_EQ(dialogs.Shown[2].text, u"disk full");

  // The forms come to life in the order they were registered.
  std::vector<int> order;
  application.CreateForm([&] {
    order.push_back(1);
    return new QWidget();
  });
  application.CreateForm([&] {
    order.push_back(2);
    return new QWidget();
  });
  application.CreateForms();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_NE(application.MainForm(), nullptr);

  // Unanswered questions are No, unanswered choosers cancelled.
  EXPECT_FALSE(dialogs.AskYesNo(u"Replace?", TMsgDlgType::mtWarning));
  EXPECT_FALSE(dialogs.OpenFile({}).has_value());
}
