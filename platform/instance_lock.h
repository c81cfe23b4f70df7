#pragma once

#include <cstdint>
#include <string>

namespace zorva::platform {

// A lock on a file that one process at a time can hold, for as long as it runs: the system lets
// it go when the process ends, however it ends, so that a copy of a program that was killed
// never keeps the next one out. A second lock on the same file fails also in the same process.
// Move-only; the destructor lets the lock go. The file itself stays.
class InstanceLock {
public:
    enum class State {
        Held,          // this holds the lock
        HeldElsewhere, // another process (or another lock of ours) holds it
        Failed,        // the file could not be opened or locked; failure() says why
    };

    // Takes the lock on the file at path, made when missing; its folder must be there.
    explicit InstanceLock(const std::string& path);
    ~InstanceLock();
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return m_state; }
    // "<path>: <the system's reason>" when Failed.
    const std::string& failure() const { return m_failure; }

private:
    void release() noexcept;

    std::intptr_t m_handle = -1; // a descriptor, or a HANDLE on Windows; -1 when none
    State m_state = State::Failed;
    std::string m_failure;
};

// Brings forward a window of another process whose title is exactly `title` (UTF-8): restored
// when minimised, and made the foreground window. A hidden window stays hidden, since only its
// program knows how to show it. False where nothing was brought forward, and always where the
// system gives a program no such way (Linux: the desktop decides).
bool bringForwardWindowOfAnotherProcess(const std::string& title);

} // namespace zorva::platform
