// One process at a time holds the lock on a file, and the system lets it go when that process
// ends however it ends; the other processes are told, not kept waiting.

#include "platform/file_system.h"
#include "platform/instance_lock.h"
#include "tests/platform/child_process_fixture.h"
#include "tests/support/temp_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace zorva::platform {
namespace {

using State = InstanceLock::State;

TEST(InstanceLock, IsHeldByOneLockAtATimeAndGoesWithIt) {
    testing::TempDirectory directory;
    const std::string path = directory.file("zorva-kilit.lock");
    {
        InstanceLock first(path);
        ASSERT_EQ(first.state(), State::Held) << first.failure();
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(InstanceLock(path).state(), State::HeldElsewhere);
        // Moved, it is still held, and goes with the lock it was moved to.
        InstanceLock moved = std::move(first);
        EXPECT_EQ(InstanceLock(path).state(), State::HeldElsewhere);
    }
    EXPECT_EQ(InstanceLock(path).state(), State::Held);
}

TEST(InstanceLock, AnotherProcessHoldsItUntilItIsKilled) {
    testing::TempDirectory directory;
    const std::string path = directory.file("zorva-kilit.lock");
    ChildProcess holder = startService({"lock", path});
    ASSERT_EQ(readLine(holder), "held");
    EXPECT_EQ(InstanceLock(path).state(), State::HeldElsewhere);
    ChildProcess second = startService({"lock", path});
    EXPECT_EQ(readLine(second), "held elsewhere");

    holder.kill();
    InstanceLock next(path);
    EXPECT_EQ(next.state(), State::Held) << next.failure();
}

// A child of ours, such as the lock host, gets nothing of the lock: when we go, it goes, whatever
// the child does.
TEST(InstanceLock, IsNotHandedDownToAChild) {
    testing::TempDirectory directory;
    const std::string path = directory.file("zorva-kilit.lock");
    std::optional<InstanceLock> ours(path);
    ASSERT_EQ(ours->state(), State::Held);
    ChildProcess child = startChild({"sleep"});
    ours.reset();
    EXPECT_EQ(InstanceLock(path).state(), State::Held);
}

TEST(InstanceLock, AFileThatCannotBeMadeIsAFailureWithItsReason) {
    testing::TempDirectory directory;
    const std::string path =
        directory.file("missing") + std::string(1, pathSeparator) + "zorva-kilit.lock";
    const InstanceLock lock(path);
    EXPECT_EQ(lock.state(), State::Failed);
    EXPECT_EQ(lock.failure().rfind(path + ": ", 0), 0u) << lock.failure();
    EXPECT_GT(lock.failure().size(), path.size() + 2);
}

TEST(InstanceLock, AReadOnlyFileIsLockedAllTheSame) {
    testing::TempDirectory directory;
    const std::string path = directory.file("zorva-kilit.lock");
    testing::writeBytes(path, "");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    InstanceLock lock(path);
    EXPECT_EQ(lock.state(), State::Held) << lock.failure();
    EXPECT_EQ(InstanceLock(path).state(), State::HeldElsewhere);
}

} // namespace
} // namespace zorva::platform
