#include "platform/standard_error.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <windows.h>

namespace zorva::platform {

// Past the C runtime, which keeps standard error in a buffer of its own when it is no console
// and writes it out only when the buffer fills or the program ends.
void writeStandardErrorLine(std::string_view text) {
    std::fflush(stderr);
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE)
        return;
    std::string line(text);
    line += '\n';
    std::string_view left = line;
    while (!left.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(left.size(), 1u << 20));
        if (!WriteFile(error, left.data(), chunk, &written, nullptr) || written == 0)
            return;
        left.remove_prefix(written);
    }
}

} // namespace zorva::platform
