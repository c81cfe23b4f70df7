#include "platform/instance_lock.h"

#include "platform/wide_text.h"
#include "platform/win32_error.h"

#include <string>
#include <utility>
#include <vector>
#include <windows.h>

namespace zorva::platform {

namespace {

HANDLE handleOf(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

} // namespace

// A byte locked with LockFileEx rather than a file opened without sharing: a virus scanner or a
// backup that opens the file for a moment would otherwise look like another copy. Not shared for
// deleting, so that nobody can take the file away under the lock.
InstanceLock::InstanceLock(const std::string& path) {
    const HANDLE file =
        CreateFileW(wideText(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_failure = path + ": " + win32ErrorText(GetLastError());
        return;
    }
    OVERLAPPED first{};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first)) {
        m_handle = reinterpret_cast<std::intptr_t>(file);
        m_state = State::Held;
        return;
    }
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (error == ERROR_LOCK_VIOLATION) {
        m_state = State::HeldElsewhere;
        return;
    }
    m_failure = path + ": " + win32ErrorText(error);
}

void InstanceLock::release() noexcept {
    // Closing the handle lets the lock go.
    if (m_handle != -1)
        CloseHandle(handleOf(std::exchange(m_handle, -1)));
}

namespace {

struct WindowSearch {
    std::wstring title;
    DWORD self = GetCurrentProcessId();
    HWND found = nullptr;
};

BOOL CALLBACK lookAt(HWND window, LPARAM parameter) {
    auto& search = *reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search.self || !IsWindowVisible(window))
        return TRUE;
    std::vector<wchar_t> text(search.title.size() + 2);
    const int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    if (length < 0 || std::wstring(text.data(), static_cast<std::size_t>(length)) != search.title)
        return TRUE;
    search.found = window;
    return FALSE;
}

} // namespace

bool bringForwardWindowOfAnotherProcess(const std::string& title) {
    WindowSearch search;
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, title.data(), static_cast<int>(title.size()), nullptr, 0);
    search.title.resize(static_cast<std::size_t>(size));
    MultiByteToWideChar(CP_UTF8, 0, title.data(), static_cast<int>(title.size()),
                        search.title.data(), size);
    EnumWindows(lookAt, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return false;
    if (IsIconic(search.found))
        ShowWindow(search.found, SW_RESTORE);
    return SetForegroundWindow(search.found) != FALSE;
}

} // namespace zorva::platform
