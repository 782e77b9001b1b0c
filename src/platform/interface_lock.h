// The one process-wide lock that serialises calls into the exported
// interface. It needs no constructor at run time, so it works from the very
// first call whatever the order of static initialisation. Not recursive.
#pragma once

namespace pagelore::platform {

void LockInterface() noexcept;
void UnlockInterface() noexcept;

// Holds the interface lock for its lifetime.
class TInterfaceGuard {
 public:
  TInterfaceGuard() { LockInterface(); }
  ~TInterfaceGuard() { UnlockInterface(); }
  TInterfaceGuard(const TInterfaceGuard&) = delete;
  TInterfaceGuard& operator=(const TInterfaceGuard&) = delete;
};

}  // namespace pagelore::platform
