/*
 * Points file descriptor 2 at a file for the object's lifetime. The constructor keeps a duplicate
 * of the old descriptor, flushes stdio and `dup2`s the opened file over descriptor 2. The
 * destructor flushes again and restores the duplicate.
 */
#include "tests/support/standard_error_in_file.h"

#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace zorva::testing {

StandardErrorInFile::StandardErrorInFile(const std::string& path) : m_saved(::dup(STDERR_FILENO)) {
    std::fflush(stderr);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_saved < 0 || file < 0 || ::dup2(file, STDERR_FILENO) < 0)
        throw std::runtime_error("cannot point standard error at " + path);
    ::close(file);
}

StandardErrorInFile::~StandardErrorInFile() {
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
}

} // namespace zorva::testing
