// Paths with letters beyond ASCII, on every system: the folders a hotel's Windows gives, such as
// C:\Otel Yazılımları or the profile of a user named Ayşe. Windows-1254 puts ş, ğ, ı, İ, Ş and Ğ
// at codes where Latin-1 has other letters (ı is 0xFD, Latin-1's ý), so on Windows a path read in
// another code page names another folder; ç, ö and ü have the same codes in both and hide that.

#include "platform/append_file.h"
#include "platform/child_process.h"
#include "platform/file_system.h"
#include "platform/shared_library.h"
#include "tests/platform/child_process_fixture.h"
#include "tests/support/temp_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace zorva::platform {
namespace {

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAreArray;

const std::vector<std::string> folderNames = {"Otel Yazılımları", "Ayşe", "İĞŞ ığş çöü"};

class FolderNames : public ::testing::Test {
protected:
    // The names joined under the test's own folder, in UTF-8, as the program builds its paths.
    std::string in(std::initializer_list<std::string> names) const {
        std::string path = pathText(m_dir.path());
        for (const std::string& name : names)
            path += pathSeparator + name;
        return path;
    }

    // What the test's folder holds, as the system names it.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.path()))
            names.push_back(pathText(entry.path().filename()));
        return names;
    }

    testing::TempDirectory m_dir;
};

TEST_F(FolderNames, FoldersAndFilesAreMadeFoundWrittenAndReadUnderTheirOwnNames) {
    for (const std::string& name : folderNames) {
        const std::string ini = in({name, "Data", "Ini"}) + pathSeparator;
        const std::string rooms = ini + "Odalar.ini";
        EXPECT_FALSE(fileExists(ini)) << name;
        ASSERT_TRUE(makeFolders(ini)) << name;
        EXPECT_TRUE(fileExists(ini)) << name;
        EXPECT_TRUE(makeFolders(ini)) << "a folder that is there already: " << name;
        EXPECT_TRUE(fs::is_directory(fileSystemPath(ini))) << name;

        EXPECT_FALSE(fileExists(rooms)) << name;
        ASSERT_TRUE(replaceFileAtomically(rooms, "[RecNo1]\r\nODA_STR=101\r\n")) << name;
        EXPECT_TRUE(fileExists(rooms)) << name;
        std::string contents;
        std::string reason;
        EXPECT_EQ(readWholeFile(rooms, contents, reason), ReadOutcome::Read) << reason;
        EXPECT_EQ(contents, "[RecNo1]\r\nODA_STR=101\r\n") << name;
        EXPECT_EQ(fs::file_size(fileSystemPath(rooms)), contents.size()) << name;
        EXPECT_EQ(removeStaleTemporaries(rooms), 0u) << name;

        AppendFile record(in({name, "Data", "Log", "Kartlar-2025-07.csv"}));
        ASSERT_TRUE(record.isOpen()) << name << ": " << record.failure();
        EXPECT_TRUE(record.append("kart\r\n") && record.flush()) << record.failure();
        EXPECT_TRUE(fileExists(in({name, "Data", "Log", "Kartlar-2025-07.csv"}))) << name;

        EXPECT_TRUE(removeFile(rooms)) << name;
        EXPECT_FALSE(fileExists(rooms)) << name;
    }
    // Each folder once, spelled as given: none made under a misspelled name beside it.
    EXPECT_THAT(entries(), UnorderedElementsAreArray(folderNames));
}

TEST_F(FolderNames, AProgramThereStartsAndALibraryThereIsRead) {
    for (const std::string& name : folderNames) {
        const std::string folder = in({name, name}) + pathSeparator;
        ASSERT_TRUE(makeFolders(folder)) << name;
        const std::string program = folder + ZORVA_CHILD_PROGRAM;
        fs::copy_file(fileSystemPath(childProgramPath()), fileSystemPath(program));
        ChildProcess child = ChildProcess::start(program, {"child_program", "arguments"});
        EXPECT_EQ(readUntilClosed(child), std::string("child_program\0arguments\0", 24)) << name;

        // A 32-bit DLL's header: the program picks its lock host by it.
        std::string header(0x90, '\0');
        header.replace(0, 2, "MZ");
        header[0x3c] = static_cast<char>(0x80);
        header.replace(0x80, 6, std::string("PE\0\0\x4c\x01", 6));
        ASSERT_TRUE(replaceFileAtomically(folder + "LevelLock.dll", header));
        EXPECT_EQ(libraryMachine(folder + "LevelLock.dll"), Machine::X86) << name;
    }
}

} // namespace
} // namespace zorva::platform
