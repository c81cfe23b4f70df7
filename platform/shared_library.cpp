/*
 * Tells which processor a shared library was built for from its first bytes, whatever system this
 * runs on. An ELF file names its machine in its own header; a PE file names it in a second header
 * that the DOS header at the start points to. A file that cannot be read, one shorter than 64
 * bytes, or one of another format gives Unknown; a known format with a machine not listed gives
 * Other.
 */
#include "platform/shared_library.h"

#include "platform/file_system.h"

#include <array>
#include <cstdint>
#include <fstream>

namespace zorva::platform {

namespace {

// Least significant byte first: for the bytes 0x64 0x86 and a width of 2, value goes 0x86 and then
// 0x8664.
std::uint32_t little(const std::uint8_t* at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

Machine fromElf(std::uint16_t machine) {
    switch (machine) {
    case 3: // EM_386
        return Machine::X86;
    case 62: // EM_X86_64
        return Machine::X86_64;
    default:
        return Machine::Other;
    }
}

Machine fromPe(std::uint16_t machine) {
    switch (machine) {
    case 0x014c: // IMAGE_FILE_MACHINE_I386
        return Machine::X86;
    case 0x8664: // IMAGE_FILE_MACHINE_AMD64
        return Machine::X86_64;
    default:
        return Machine::Other;
    }
}

} // namespace

Machine libraryMachine(const std::string& path) {
    std::ifstream file(fileSystemPath(path), std::ios::binary);
    std::array<std::uint8_t, 64> head{};
    // A file shorter than the 64 bytes fails here and gives Unknown, even when it starts like a
    // library.
    if (!file.read(reinterpret_cast<char*>(head.data()), head.size()))
        return Machine::Unknown;
    if (head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') {
        // The machine is the two bytes at offset 18, in the byte order that byte 5 of the header
        // declares.
        const std::uint16_t machine =
            head[5] == 2 ? static_cast<std::uint16_t>(head[18] << 8 | head[19]) // big-endian
                         : static_cast<std::uint16_t>(little(&head[18], 2));
        return fromElf(machine);
    }
    if (head[0] != 'M' || head[1] != 'Z')
        return Machine::Unknown;
    // The DOS header points at the PE header, whose machine field follows its signature.
    const std::uint32_t pe = little(&head[0x3c], 4);
    // Four bytes of signature, then the two bytes of the machine field.
    std::array<std::uint8_t, 6> signature{};
    // An offset past the end of the file fails the seek or the read and gives Unknown.
    if (!file.seekg(pe) ||
        !file.read(reinterpret_cast<char*>(signature.data()), signature.size()) ||
        signature[0] != 'P' || signature[1] != 'E' || signature[2] != 0 || signature[3] != 0)
        return Machine::Unknown;
    return fromPe(static_cast<std::uint16_t>(little(&signature[4], 2)));
}

} // namespace zorva::platform
