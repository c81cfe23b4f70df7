// A vendor's library of the old kind, for the tests of the 32-bit lock host: it writes its card
// by running instructions that it put into memory it allocated for data, as libraries made before
// Data Execution Prevention did (code made at run time, thunks). Windows ends a program that
// opted into DEP at the first such call.

#define LEVELLOCK_BUILDING
#include "lock/LevelLock.h"

#include <cstring>
#include <windows.h>

namespace {

// mov eax, <result>; ret, run from a read-write page that was never made executable.
int16_t runFromData(int32_t result) {
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (page == nullptr)
        return -1;
    auto* code = static_cast<unsigned char*>(page);
    code[0] = 0xB8;
    std::memcpy(code + 1, &result, sizeof result);
    code[5] = 0xC3;
    const int32_t got = reinterpret_cast<int32_t (*)()>(page)();
    VirtualFree(page, 0, MEM_RELEASE);
    return static_cast<int16_t>(got);
}

} // namespace

extern "C" {

LEVELLOCK_API int16_t LEVELLOCK_CALL LV4_InitializeSystem(int16_t) {
    return 0;
}

LEVELLOCK_API int16_t LEVELLOCK_CALL LV4_SetAuthCode(const uint8_t*, int32_t, int32_t, int32_t,
                                                     int32_t, int32_t, int32_t, int32_t, int32_t,
                                                     int32_t, int32_t, int32_t, int32_t, int32_t,
                                                     int32_t) {
    return 0;
}

// The card's result comes out of the code in the data page.
LEVELLOCK_API int16_t LEVELLOCK_CALL LV4_IssueGuestCard(uint8_t*, uint8_t*, int16_t*, uint8_t*,
                                                        uint8_t*, uint8_t*, uint8_t*, uint8_t*,
                                                        int32_t) {
    return runFromData(0);
}

LEVELLOCK_API int16_t LEVELLOCK_CALL LV4_FreeSystem(void) {
    return 0;
}

LEVELLOCK_API int16_t LEVELLOCK_CALL LV4_BeepOk(void) {
    return 0;
}

LEVELLOCK_API int16_t LEVELLOCK_CALL LV4_BeepFailure(void) {
    return 0;
}

} // extern "C"
