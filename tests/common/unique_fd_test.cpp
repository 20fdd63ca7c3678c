// The descriptor owner and the handle deleter, on real descriptors.
#include "common/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/handle.h"

namespace kelvor {
namespace {

// F_GETFD fails on a number that is not open. Numbers are reused, lowest free first, so a check
// that one is closed holds only while nothing has been opened since.
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Both ends of a fresh pipe, owned by the test.
std::pair<int, int> rawPipe() {
  int fds[2] = {-1, -1};
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  return {fds[0], fds[1]};
}

TEST(UniqueFd, ClosesWhatItHoldsWhenDestroyed) {
  auto [r, w] = rawPipe();
  {
    UniqueFd a(r);
    UniqueFd b(w);
    EXPECT_TRUE(a.valid());
    EXPECT_EQ(a.get(), r);
  }
  EXPECT_FALSE(isOpen(r));
  EXPECT_FALSE(isOpen(w));
}

TEST(UniqueFd, AnEmptyOneHoldsNothing) {
  UniqueFd none;
  EXPECT_FALSE(none.valid());
  EXPECT_FALSE(static_cast<bool>(none));
  EXPECT_EQ(none.get(), -1);
  // With nothing held there is no close that could fail, so the answer is 0.
  EXPECT_EQ(none.closeChecked(), 0);
  none.reset();
  EXPECT_EQ(none.get(), -1);
}

TEST(UniqueFd, AMoveHandsTheDescriptorOverOnce) {
  auto [r, w] = rawPipe();
  // Owns the end that takes no part in the moves, so that it does not leak.
  UniqueFd keepWrite(w);
  UniqueFd a(r);
  UniqueFd b(std::move(a));
  EXPECT_FALSE(a.valid());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_EQ(b.get(), r);
  EXPECT_TRUE(isOpen(r));
  {
    // The inner scope ends c first: r being closed after it, while a and b still exist, shows that
    // ownership went all the way to c.
    UniqueFd c;
    c = std::move(b);
    EXPECT_EQ(c.get(), r);
    EXPECT_FALSE(b.valid());  // NOLINT(bugprone-use-after-move)
  }
  EXPECT_FALSE(isOpen(r));
  EXPECT_TRUE(isOpen(w));
}

TEST(UniqueFd, MoveAssignmentClosesTheDescriptorItReplaces) {
  auto [r, w] = rawPipe();
  UniqueFd target(r);
  UniqueFd source(w);
  target = std::move(source);
  EXPECT_FALSE(isOpen(r));
  EXPECT_TRUE(isOpen(w));
  EXPECT_EQ(target.get(), w);
}

TEST(UniqueFd, SelfMoveKeepsTheDescriptorOpen) {
  auto [r, w] = rawPipe();
  UniqueFd keepWrite(w);
  UniqueFd a(r);
  // Going through a reference keeps the self-move from being plain to the compiler, which may warn
  // about it.
  UniqueFd& alias = a;
  a = std::move(alias);
  EXPECT_EQ(a.get(), r);
  EXPECT_TRUE(isOpen(r));
}

TEST(UniqueFd, ReleaseGivesUpWithoutClosing) {
  auto [r, w] = rawPipe();
  UniqueFd keepWrite(w);
  int taken = -1;
  {
    UniqueFd a(r);
    // From here the number has no owner until again takes it over below.
    taken = a.release();
    EXPECT_FALSE(a.valid());
  }
  EXPECT_EQ(taken, r);
  EXPECT_TRUE(isOpen(r));
  UniqueFd again(taken);  // closed by the test's end
}

TEST(UniqueFd, ResetClosesTheOldOneAndTakesTheNew) {
  auto [r, w] = rawPipe();
  UniqueFd a(r);
  a.reset(w);
  EXPECT_FALSE(isOpen(r));
  EXPECT_EQ(a.get(), w);
  // Resetting to what it already holds keeps it.
  a.reset(w);
  // A reset that closed the old number without comparing would leave a holding a dead one.
  EXPECT_TRUE(isOpen(w));
  a.reset();
  EXPECT_FALSE(isOpen(w));
  EXPECT_FALSE(a.valid());
}

TEST(UniqueFd, CloseCheckedReportsAFailedClose) {
  auto [r, w] = rawPipe();
  UniqueFd good(r);
  EXPECT_EQ(good.closeChecked(), 0);
  EXPECT_FALSE(good.valid());
  EXPECT_FALSE(isOpen(r));
  // A number that is no longer open: close fails with EBADF, and it is said.
  UniqueFd stale(w);
  // Closed behind the owner's back, so that the owner's own close has to fail.
  ASSERT_EQ(::close(w), 0);
  errno = 0;
  EXPECT_EQ(stale.closeChecked(), -1);
  EXPECT_EQ(errno, EBADF);
  // Emptied although the close failed, so the destructor won't close a number that may by then
  // belong to another descriptor.
  EXPECT_FALSE(stale.valid());
}

// The deleter is a plain function given as a template argument, so it reports through these
// globals; a test must zero freed before counting.
int freed = 0;
int* lastFreed = nullptr;
// Only records the call: the test hands over the address of a local, which must not really be
// freed.
void countFree(int* p) {
  ++freed;
  lastFreed = p;
}

TEST(Handle, FreesItsPointerOnceWithTheGivenFunctionAndNeverANullOne) {
  freed = 0;
  int value = 7;
  {
    Handle<int, countFree> empty;
    Handle<int, countFree> held(&value);
    EXPECT_EQ(freed, 0);
  }
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(lastFreed, &value);
  {
    Handle<int, countFree> held(&value);
    Handle<int, countFree> moved(std::move(held));
    (void)moved.release();
  }
  // Still 1: the move emptied held and release emptied moved, so neither destructor calls
  // countFree.
  EXPECT_EQ(freed, 1);
  static_assert(sizeof(Handle<int, countFree>) == sizeof(int*), "the deleter takes no room");
}

}  // namespace
}  // namespace kelvor
