/*
 * Checks that writeStandardErrorLine puts its line in the redirected file at once, behind text
 * that a fully buffered stderr was still holding. The test holds "held\n" back in the C runtime's
 * buffer, then checks that the line follows it. It also checks that an empty line adds only a
 * newline.
 */
#include "platform/standard_error.h"
#include "tests/support/standard_error_in_file.h"
#include "tests/support/temp_directory.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace zorva::platform {
namespace {

TEST(StandardError, ALineIsInTheFileAtOnceAfterWhatTheRuntimeHeldBackBeforeIt) {
    testing::TempDirectory dir;
    const std::string path = dir.file("stderr.txt");
    // Static, so the buffer that stderr is given stays valid for as long as stderr might use it.
    static char buffer[4096];
    {
        testing::StandardErrorInFile redirected(path);
        // What the C runtime of Windows does by itself with standard error in a file.
        std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
        std::fputs("held\n", stderr);
        writeStandardErrorLine("12:00:00 Sistem Başlatıldı.");
        EXPECT_EQ(testing::readBytes(path), "held\n12:00:00 Sistem Başlatıldı.\n");
        writeStandardErrorLine("");
        EXPECT_EQ(testing::readBytes(path), "held\n12:00:00 Sistem Başlatıldı.\n\n");
    }
    // Puts stderr back to unbuffered, which is how the C standard leaves it, so later tests do not
    // write through this buffer.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
}

} // namespace
} // namespace zorva::platform
