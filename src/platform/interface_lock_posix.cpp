// A statically initialised pthread mutex: nothing to construct, and locking
// never throws (no exception may leave an exported function).
#include <pthread.h>

#include "platform/interface_lock.h"

namespace pagelore::platform {

namespace {
pthread_mutex_t InterfaceMutex = PTHREAD_MUTEX_INITIALIZER;
}  // namespace

void LockInterface() noexcept {
  pthread_mutex_lock(&InterfaceMutex);
}

void UnlockInterface() noexcept {
  pthread_mutex_unlock(&InterfaceMutex);
}

}  // namespace pagelore::platform
