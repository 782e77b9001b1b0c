// A slim reader/writer lock taken exclusively: statically initialised, no
// C++ thread support needed (the MinGW runtime of the DLL uses the win32
// thread model, which has no std::mutex).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/interface_lock.h"

namespace pagelore::platform {

namespace {
SRWLOCK InterfaceLock = SRWLOCK_INIT;
}  // namespace

void LockInterface() noexcept {
  ::AcquireSRWLockExclusive(&InterfaceLock);
}

void UnlockInterface() noexcept {
  ::ReleaseSRWLockExclusive(&InterfaceLock);
}

}  // namespace pagelore::platform
