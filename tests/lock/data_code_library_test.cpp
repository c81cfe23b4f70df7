// The 32-bit host with a library that runs code from memory it allocated for data. Windows
// applies Data Execution Prevention only to a 32-bit program that opts into it, and the host does
// not, so such a library writes its cards there as it did in the program it was made for.

#include "lock/hosted_lock_library.h"
#include "platform/executable_path.h"
#include "platform/file_system.h"
#include "platform/shared_library.h"
#include "tests/support/temp_directory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zorva::lock {
namespace {

using namespace std::chrono_literals;

TEST(DataCodeLibrary, WritesItsCardsThroughThe32BitHost) {
    zorva::testing::TempDirectory dir;
    const std::string folder = platform::pathText(dir.path()) + platform::pathSeparator;
    const std::string own = platform::executableDirectory();
    std::filesystem::copy_file(platform::fileSystemPath(own + "data_code_library.dll"),
                               platform::fileSystemPath(folder + "LevelLock.dll"));
    const std::string host = HostedLockLibrary::hostFor(folder);
    ASSERT_EQ(host, folder + "zorva-lock-host32.exe");
    std::filesystem::copy_file(platform::fileSystemPath(own + "zorva-lock-host.exe"),
                               platform::fileSystemPath(host));

    HostedLockLibrary lock(host, 10s);
    ASSERT_NO_THROW(lock.start());
    EXPECT_EQ(lock.initializeSystem(5), 0);
    GuestCardRequest card;
    for (int i = 0; i < 2; ++i) {
        try {
            EXPECT_EQ(lock.issueGuestCard(card), 0) << "card " << i;
        } catch (const LibraryFailure& failure) {
            FAIL() << "card " << i << ": " << failure.detail();
        }
    }
    EXPECT_TRUE(lock.running()) << "the same host wrote both";
}

} // namespace
} // namespace zorva::lock
