#pragma once

#include <string_view>

namespace zorva::platform {

// Writes the text and a line break to standard error in one call to the system, after what the
// C runtime still holds for it, so that the line is there for a reader at once: a log collector,
// a pipe, a file that someone follows, a program that is killed a moment later. The C runtime of
// Windows holds standard error back when it is a file or a pipe; this never does. Does nothing
// where there is no standard error (a windowed Windows program started without one).
void writeStandardErrorLine(std::string_view text);

} // namespace zorva::platform
