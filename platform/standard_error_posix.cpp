/*
 * Writes the line straight to descriptor 2, repeating after a signal and after a partial write; a
 * zero write or any other failure drops the rest.
 */
#include "platform/standard_error.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace zorva::platform {

void writeStandardErrorLine(std::string_view text) {
    std::fflush(stderr);
    std::string line(text);
    line += '\n';
    std::string_view left = line;
    while (!left.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, left.data(), left.size());
        // Nothing was written, so the same bytes are tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        left.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace zorva::platform
