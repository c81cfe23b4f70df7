/*
 * Turns a system error code into its message in UTF-8, without the line break and blanks at its
 * end; where the system has no text, "error <code>".
 */
#include "platform/win32_error.h"

#include "platform/wide_text.h"

#include <windows.h>

namespace zorva::platform {

std::string win32ErrorText(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string utf8 = length > 0 ? utf8Text(std::wstring_view(text, length)) : std::string();
    // The system allocated the buffer, so it goes back through LocalFree.
    LocalFree(text);
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' '))
        utf8.pop_back();
    return utf8.empty() ? "error " + std::to_string(code) : utf8;
}

} // namespace zorva::platform
