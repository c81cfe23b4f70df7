/*
 * Converts between UTF-8 and UTF-16 with two calls to the system each time: the first asks for the
 * length of the result, the second fills a string of exactly that length.
 */
#include "platform/wide_text.h"

#include <climits>
#include <stdexcept>
#include <windows.h>

namespace zorva::platform {

namespace {

// The system takes lengths as int; longer input throws rather than being cut short.
int checkedSize(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX))
        throw std::length_error("text too long for the system's conversion");
    return static_cast<int>(size);
}

} // namespace

std::wstring wideText(std::string_view utf8) {
    // The system conversion rejects a length of zero, so empty text never reaches it.
    if (utf8.empty())
        return {};
    const int in = checkedSize(utf8.size());
    // An explicit length rather than -1, so no terminating null is counted or written into the
    // string.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in, wide.data(), size);
    return wide;
}

std::string utf8Text(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int in = checkedSize(wide.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), in, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), in, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

} // namespace zorva::platform
