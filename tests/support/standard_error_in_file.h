#pragma once

#include <string>

namespace zorva::testing {

// This process's standard error pointed at a file for as long as it lives, as a service manager
// or a log collector points it; on Windows both layers, the system's standard handle and the C
// runtime's descriptor over it. What the C runtime held for it goes out first, each way.
class StandardErrorInFile {
public:
    explicit StandardErrorInFile(const std::string& path);
    ~StandardErrorInFile();
    StandardErrorInFile(const StandardErrorInFile&) = delete;
    StandardErrorInFile& operator=(const StandardErrorInFile&) = delete;

private:
    int m_saved;
    void* m_savedHandle = nullptr;
};

} // namespace zorva::testing
