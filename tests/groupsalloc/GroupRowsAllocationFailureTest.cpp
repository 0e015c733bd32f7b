// The main window's group views when memory runs out while the groups' texts
// are gathered: each allocation the gathering makes fails in turn, in a
// window started on a groups file the program seeded itself. Every failure
// ends in the message that names the file, the three trees and the chooser
// stay empty, and the file is byte-identical after the window closes (the
// run never writes it). This program replaces the global operator new with
// one that fails the allocation it is told to, on the thread that armed it;
// the windows run in a child process, which reports to the test through a
// pipe, so that a crash shows as the allocation it happened at.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/PressAsUser.h"
#include "app/DataFiles.h"
#include "app/MainWindow.h"
#include "platform/ui/Tree.h"
#include "support/ChildReports.h"

namespace {

// Allocations counted while armed, on the arming thread only; the one
// numbered gFailAt (from 1) fails. The sizes of the first kKept are kept.
constexpr size_t kKept = 1 << 16;
thread_local bool tArmed = false;
int64_t gCount = 0;
int64_t gFailAt = 0;
size_t gSizes[kKept];

void* Allocate(std::size_t size) {
  if (tArmed) {
    if (static_cast<size_t>(gCount) < kKept) gSizes[gCount] = size;
    if (++gCount == gFailAt) {
      tArmed = false;  // what the failure sets off is not counted
      throw std::bad_alloc();
    }
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

// Allocations that may fail without throwing are left alone.
void* AllocateOrNull(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace apptest;

void Arm(int64_t failAt) {
  gCount = 0;
  gFailAt = failAt;
  tArmed = true;
}

// The sizes of the allocations made since Arm.
std::vector<size_t> Disarm() {
  tArmed = false;
  return std::vector<size_t>(gSizes, gSizes + std::min<size_t>(static_cast<size_t>(gCount), kKept));
}

// What went wrong in one window, as bits.
enum TFault : int32_t {
  kStarted = -1,         // the window is under way (a crash stops here)
  kNoFault = 0,
  kEscaped = 1,          // an exception left the rebuild of the group views
  kNoMessage = 2,        // not exactly one message naming the file
  kTreesShown = 4,       // a tree holds groups
  kChooserShown = 8,     // the chooser offers groups
  kFileChanged = 16,     // the groups file differs after the window closed
  kOtherAllocation = 32, // the allocation that failed is not the one of the gathering
  kNoGathering = 64,     // the gathering's allocations are not found (the dry run)
  kDone = 128,           // the last report: every allocation of the gathering failed once
};

struct TReport {
  int64_t FailAt;
  int32_t Faults;
};

// A window on home, shown and laid out, its group views rebuilt once as
// the program does after the groups window closes (what a first rebuild
// sets up once is in place), then again with allocation failAt failing,
// which fails none for 0; returns the allocations' sizes of that rebuild.
std::vector<size_t> RebuildWithFailure(TProgramRun& run, int64_t failAt, bool& escaped) {
  Settle();
  run.Main().OpenDataFile3();
  Settle();
  escaped = false;
  Arm(failAt);
  try {
    run.Main().OpenDataFile3();
  } catch (...) {
    escaped = true;
  }
  return Disarm();
}

// The gathering of the groups' texts on its own, on the window's dataset.
std::vector<size_t> GatheringSizes(TProgramRun& run) {
  Arm(0);
  { const auto rows = app::GroupRows(run.Main().ClientDataSet3, app::TGroupColumns::All); }
  return Disarm();
}

// In the child: the program seeds the groups file at a first start; a dry
// run finds where the gathering's allocations lie among the rebuild's; then
// one window for each of them, failing it.
[[noreturn]] void FailEachGatheringAllocation(int out) {
  const auto report = [out](int64_t failAt, int32_t faults) {
    const TReport r{failAt, faults};
    if (write(out, &r, sizeof r) != sizeof r) _exit(20);
  };
  const fs::path home = FreshDir("groups-alloc");
  const fs::path groups = home / "Groups.cds";
  plat::TScriptedDialogService& dialogs = ScriptDialogs();
  { TProgramRun seed(Portable(home)); }
  const std::string bytes = ReadAll(groups);
  if (bytes.empty() || !dialogs.Shown.empty()) _exit(21);

  std::vector<size_t> rebuild, gathering;
  {
    TProgramRun run(Portable(home));
    bool escaped = false;
    rebuild = RebuildWithFailure(run, 0, escaped);
    gathering = GatheringSizes(run);
    if (escaped || run.Main().TreeView1->RootCount() != 10) _exit(22);
  }
  // The gathering's sizes, found once, in a row, in the rebuild's.
  int64_t first = -1;
  for (size_t i = 0; !gathering.empty() && i + gathering.size() <= rebuild.size(); ++i) {
    if (!std::equal(gathering.begin(), gathering.end(), rebuild.begin() + static_cast<ptrdiff_t>(i))) continue;
    if (first >= 0) _exit(23);
    first = static_cast<int64_t>(i);
  }
  if (first < 0) {
    report(0, kNoGathering);
    _exit(0);
  }

  const std::string named = "The groups of \"" + groups.string() + "\" cannot be shown: ";
  const std::string unchanged = plat::ToUtf8(app::kDataFileLeftUnchanged);
  for (size_t i = 0; i < gathering.size(); ++i) {
    const int64_t failAt = first + static_cast<int64_t>(i) + 1;
    report(failAt, kStarted);
    int32_t faults = kNoFault;
    {
      dialogs.Shown.clear();
      TProgramRun run(Portable(home));
      bool escaped = false;
      const std::vector<size_t> sizes = RebuildWithFailure(run, failAt, escaped);
      if (escaped) faults |= kEscaped;
      if (sizes.size() != static_cast<size_t>(failAt) ||
          !std::equal(sizes.begin(), sizes.end(), rebuild.begin()))
        faults |= kOtherAllocation;
      Settle();
      if (dialogs.Shown.size() != 1) {
        faults |= kNoMessage;
      } else {
        const std::string text = plat::ToUtf8(dialogs.Shown[0].text);
        if (text.rfind(named, 0) != 0 || text.find(unchanged) == std::string::npos) faults |= kNoMessage;
      }
      app::TDravix1& w = run.Main();
      for (const plat::TTree* tree : {w.TreeView1, w.TreeView2, w.TreeView4})
        if (tree->RootCount() != 0) faults |= kTreesShown;
      if (w.CMBGROUP->count() != 0) faults |= kChooserShown;
    }
    if (ReadAll(groups) != bytes) faults |= kFileChanged;
    report(failAt, faults);
  }
  report(static_cast<int64_t>(gathering.size()), kDone);
  close(out);
  _exit(0);
}

std::string Describe(int32_t faults) {
  static const std::pair<int32_t, const char*> kNames[] = {
      {kEscaped, "an exception left the rebuild"},
      {kNoMessage, "not the one message naming the file"},
      {kTreesShown, "a tree shows groups"},
      {kChooserShown, "the chooser offers groups"},
      {kFileChanged, "the groups file changed"},
      {kOtherAllocation, "another allocation failed"},
      {kNoGathering, "the gathering's allocations not found in the rebuild"}};
  std::string out;
  for (const auto& [bit, name] : kNames)
    if (faults & bit) out += (out.empty() ? "" : "; ") + std::string(name);
  return out;
}

TEST(GroupRowsAllocationFailure, EachFailedAllocationLeavesTheViewsEmptyAndTheFileAsItIs) {
  std::ostringstream failures;
  int64_t started = 0, swept = -1, checked = 0;
  const int status = testsupport::RunInChild<TReport>(FailEachGatheringAllocation, [&](const TReport& r) {
    if (r.Faults == kStarted) {
      started = r.FailAt;
    } else if (r.Faults == kDone) {
      swept = r.FailAt;
    } else {
      ++checked;
      if (r.Faults != kNoFault) failures << "allocation " << r.FailAt << ": " << Describe(r.Faults) << "\n";
    }
  });
  ASSERT_NE(status, -1);
  if (WIFSIGNALED(status)) failures << "allocation " << started << ": signal " << WTERMSIG(status) << "\n";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << "\n" << failures.str();
  EXPECT_EQ(failures.str(), "");
  EXPECT_GT(swept, 0) << "the sweep did not come to an end";
  EXPECT_EQ(checked, swept);
}

}  // namespace
