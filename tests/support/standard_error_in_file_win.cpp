/*
 * Points standard error at a file on both Windows layers. The constructor keeps a duplicate of the
 * C runtime descriptor and the system's previous handle, flushes, and `_dup2`s the opened file
 * over the descriptor. It then points the system's standard handle at the operating-system handle
 * under that descriptor. The destructor flushes, restores the descriptor and hands the saved
 * handle back to the system.
 */
#include "tests/support/standard_error_in_file.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <stdexcept>
#include <windows.h>

namespace zorva::testing {

StandardErrorInFile::StandardErrorInFile(const std::string& path)
    : m_saved(_dup(_fileno(stderr))), m_savedHandle(GetStdHandle(STD_ERROR_HANDLE)) {
    std::fflush(stderr);
    const int file = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0644);
    if (m_saved < 0 || file < 0 || _dup2(file, _fileno(stderr)) < 0)
        throw std::runtime_error("cannot point standard error at " + path);
    _close(file);
    SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr))));
}

StandardErrorInFile::~StandardErrorInFile() {
    std::fflush(stderr);
    _dup2(m_saved, _fileno(stderr));
    _close(m_saved);
    SetStdHandle(STD_ERROR_HANDLE, static_cast<HANDLE>(m_savedHandle));
}

} // namespace zorva::testing
