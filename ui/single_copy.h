#pragma once

#include "platform/instance_lock.h"

#include <optional>

namespace zorva::ui {

// One copy of the program for each data folder: two would each start the encoder library's
// host, take each other's check-ins and write the same files. Takes the folder for this copy,
// for as long as the result lives; the system lets it go however the program ends, so a copy
// that was killed never keeps the next one out.
//
// When another copy has it, says so in a box and on standard error, brings that copy's window
// forward where the system lets a program do that, and gives nothing: the caller ends without
// starting anything. A termination signal on signalFd (-1 for none) closes the box as OK does.
// A folder that cannot be locked at all (one made read-only) keeps nobody out: that is told on
// standard error, and the program goes on.
std::optional<platform::InstanceLock> claimDataFolder(int signalFd);

} // namespace zorva::ui
