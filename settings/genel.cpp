/*
 * Builds the paths of the program's Data folders beside the executable and points form storages at
 * an ini file in one of them. The wrappers that make a folder create it before returning its path.
 */
#include "settings/genel.h"

#include "platform/executable_path.h"
#include "platform/file_system.h"
#include "settings/form_storage.h"

namespace zorva::settings {

namespace {

std::string dataPath(const char* name) {
    const char sep = platform::pathSeparator;
    // The path ends in a separator, so a caller can append a file name directly, as
    // SetupFormStorage does.
    return platform::executableDirectory() + "Data" + sep + name + sep;
}

std::string dataDir(const char* name) {
    std::string dir = dataPath(name);
    platform::makeFolders(dir);
    return dir;
}

} // namespace

std::string GetIniDir() {
    return dataDir("Ini");
}

std::string GetLogDir() {
    return dataDir("Log");
}

std::string LogDirPath() {
    return dataPath("Log");
}

void SetupFormStorage(Component& storage) {
    SetupFormStorage(storage,
                     GetIniDir() + storage.owner().name() + "_" + storage.name() + ".ini");
}

void SetupFormStorage(Component& storage, const std::string& fileName) {
    auto* formStorage = dynamic_cast<FormStorage*>(&storage);
    if (!formStorage)
        return;
    // Activation comes last, once the options and the file name are in place.
    formStorage->setOptions({});
    formStorage->setIniFileName(fileName);
    formStorage->setActive(true);
}

} // namespace zorva::settings
