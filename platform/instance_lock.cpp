#include "platform/instance_lock.h"

#include <utility>

// What each system's file leaves to release(): the rest is the same everywhere.
namespace zorva::platform {

InstanceLock::~InstanceLock() {
    release();
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : m_handle(std::exchange(other.m_handle, -1)), m_state(other.m_state),
      m_failure(std::move(other.m_failure)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        release();
        m_handle = std::exchange(other.m_handle, -1);
        m_state = other.m_state;
        m_failure = std::move(other.m_failure);
    }
    return *this;
}

} // namespace zorva::platform
