// The program that the platform tests start to use a service from a process of its own, which
// the test can then kill. Its first argument says what it does; it writes one line of what came
// of it to its output and waits until it is killed:
//   parent <child_program's arguments>   starts child_program so, and writes the child's id
//   lock <path>                          takes an InstanceLock on the file: "held",
//                                        "held elsewhere" or "failed: <why>"

#include "platform/child_process.h"
#include "platform/executable_path.h"
#include "platform/instance_lock.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zorva::platform;

[[noreturn]] void waitToBeKilled() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

void tell(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string lockOn(const std::string& path) {
    static std::optional<InstanceLock> lock;
    lock.emplace(path);
    switch (lock->state()) {
    case InstanceLock::State::Held:
        return "held";
    case InstanceLock::State::HeldElsewhere:
        return "held elsewhere";
    case InstanceLock::State::Failed:
        break;
    }
    return "failed: " + lock->failure();
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const std::string mode = arguments.size() > 1 ? arguments[1] : "";
    try {
        if (mode == "parent") {
            std::vector<std::string> childArguments{"child_program"};
            childArguments.insert(childArguments.end(), arguments.begin() + 2, arguments.end());
            static ChildProcess child =
                ChildProcess::start(executableDirectory() + ZORVA_CHILD_PROGRAM, childArguments);
            tell(std::to_string(child.pid()));
            waitToBeKilled();
        }
        if (mode == "lock" && arguments.size() == 3) {
            tell(lockOn(arguments[2]));
            waitToBeKilled();
        }
    } catch (const std::exception& e) {
        tell(std::string("failed: ") + e.what());
        waitToBeKilled();
    }
    std::fprintf(stderr, "service_program: unknown mode '%s'\n", mode.c_str());
    return 2;
}
