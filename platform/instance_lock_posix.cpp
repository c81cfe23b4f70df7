#include "platform/instance_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace zorva::platform {

// flock() rather than fcntl() record locks: a record lock goes as soon as the process closes any
// descriptor of the file, whoever opened it, while flock() belongs to this open file alone.
// Reading is enough to lock, so a file that someone made read-only still does.
InstanceLock::InstanceLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        m_failure = path + ": " + std::strerror(errno);
        return;
    }
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked == 0) {
        m_handle = fd;
        m_state = State::Held;
        return;
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
        m_state = State::HeldElsewhere;
        return;
    }
    m_failure = path + ": " + std::strerror(error);
}

void InstanceLock::release() noexcept {
    if (m_handle >= 0)
        ::close(static_cast<int>(std::exchange(m_handle, -1)));
}

bool bringForwardWindowOfAnotherProcess(const std::string&) {
    return false;
}

} // namespace zorva::platform
