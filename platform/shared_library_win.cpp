/*
 * Loads DLLs and finds their functions, each SharedLibrary owning one module handle. The
 * destructor and the move assignment free the handle they hold, and a move leaves its source
 * empty, so each module loaded is freed once.
 */
#include "platform/shared_library.h"

#include "platform/error.h"
#include "platform/wide_text.h"
#include "platform/win32_error.h"

#include <utility>
#include <windows.h>

namespace zorva::platform {

// The base as given plus the extension: "x" gives "x.dll".
std::string sharedLibraryFileName(std::string_view base) {
    return std::string(base) + ".dll";
}

SharedLibrary::~SharedLibrary() {
    if (m_handle)
        FreeLibrary(static_cast<HMODULE>(m_handle));
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        if (m_handle)
            FreeLibrary(static_cast<HMODULE>(m_handle));
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

SharedLibrary SharedLibrary::load(const std::string& path) {
    // No box from the system for a missing dependency: the reason goes back to the bridge.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE handle = LoadLibraryW(wideText(path).c_str());
    // Taken at once, before the next system call can replace the load's error.
    const DWORD error = GetLastError();
    SetErrorMode(previous);
    if (!handle)
        throw Error(path + ": " + win32ErrorText(error));
    return SharedLibrary(handle);
}

// Null when the name is not found, with the system's reason in reason; on success reason stays as
// it was.
void* SharedLibrary::function(const char* name, std::string& reason) const {
    FARPROC address = GetProcAddress(static_cast<HMODULE>(m_handle), name);
    if (!address)
        reason = win32ErrorText(GetLastError());
    return reinterpret_cast<void*>(address);
}

} // namespace zorva::platform
