#pragma once

#include <string>
#include <string_view>

namespace zorva::platform {

// Text for the system's wide (…W) functions and back. Windows only: every path in the program is
// UTF-8, and it meets the system only in the UTF-16 form these make. A sequence that is not
// UTF-8 becomes U+FFFD, as the system's own conversion makes it.
std::wstring wideText(std::string_view utf8);
std::string utf8Text(std::wstring_view wide);

} // namespace zorva::platform
