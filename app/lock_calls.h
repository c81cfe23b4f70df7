#pragma once

#include "lock/library_failure.h"
#include "lock/lock_library.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace zorva::app {

// What came of one call into the encoder's library: its result, or how it failed to come back.
struct CallOutcome {
    std::int16_t result = 0;
    std::optional<lock::LibraryFailure> failure;

    bool cameBack() const { return !failure; }
};

// Runs the encoder library's calls away from the main thread, one at a time, so that a card the
// encoder takes seconds to write, or a library that hangs, never stops the window from painting
// and taking clicks. The core hands over a call only once the one before it has ended.
class LockCalls {
public:
    using Call = std::function<std::int16_t(lock::LockLibrary&)>;
    using Done = std::function<void(const CallOutcome&)>;

    virtual ~LockCalls() = default;

    // Main thread. Starts the call; `done` runs on the main thread once it has ended, never
    // inside submit() itself.
    virtual void submit(Call call, Done done) = 0;
    // Main thread. Waits until the call in hand has ended and runs its `done`; false when no
    // call was in hand.
    virtual bool finish() = 0;
    // Any thread. The call in hand and every later one end at once as interrupted: the program
    // is ending and must not wait for a library that hangs.
    virtual void interrupt() = 0;

    // Told on the main thread when the library fails while no call is in hand.
    std::function<void(const lock::LibraryFailure&)> onFailedWhileIdle;
};

} // namespace zorva::app
