// The memory of PDF objects. A page's objects are made by the thousand and
// freed together when it is done, and the next page makes as many again: each
// thread keeps the blocks of freed objects by size and hands them out again,
// which costs a few instructions where the allocator's own path costs a
// hundred or more each way.
#include <cstddef>
#include <cstdint>
#include <new>

#include "structure/pdf_object.h"

namespace pagelore {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PAGELORE_OBJECT_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PAGELORE_OBJECT_BLOCKS 0
#endif
#endif
#ifndef PAGELORE_OBJECT_BLOCKS
// Sanitizer builds see every object's own allocation, to check each.
#define PAGELORE_OBJECT_BLOCKS 1
#endif

#if PAGELORE_OBJECT_BLOCKS

constexpr size_t kGrain = 16;
constexpr size_t kClasses = 16;  // blocks up to 256 bytes; every object class fits
// Enough for the objects of a busy page, and little for an idle thread to
// hold (under 2 MiB in all); past it, freed blocks go back.
constexpr uint32_t kKeptPerClass = 4096;

struct TFreeBlock {
  TFreeBlock* Next;
};

struct TKeptBlocks {
  TFreeBlock* Head[kClasses] = {};
  uint32_t Count[kClasses] = {};
  ~TKeptBlocks();
};

// Set when this thread's kept blocks are gone (objects freed later, by
// destructors that run after it at thread or process exit, go back at once).
thread_local bool tGone = false;
thread_local TKeptBlocks tKept;

TKeptBlocks::~TKeptBlocks() {
  tGone = true;
  for (size_t c = 0; c < kClasses; ++c)
    while (TFreeBlock* b = Head[c]) {
      Head[c] = b->Next;
      ::operator delete(b);
    }
}

size_t ClassOf(size_t Size) {
  return Size == 0 ? 0 : (Size - 1) / kGrain;
}

#endif

}  // namespace

void* TPDFObject::operator new(size_t Size) {
#if PAGELORE_OBJECT_BLOCKS
  const size_t c = ClassOf(Size);
  if (c < kClasses && !tGone) {
    TKeptBlocks& kept = tKept;
    if (TFreeBlock* b = kept.Head[c]) {
      kept.Head[c] = b->Next;
      --kept.Count[c];
      return b;
    }
    // Whole blocks of the class, so that any object of it can reuse one.
    return ::operator new((c + 1) * kGrain);
  }
#endif
  return ::operator new(Size);
}

void TPDFObject::operator delete(void* P, size_t Size) noexcept {
#if PAGELORE_OBJECT_BLOCKS
  const size_t c = ClassOf(Size);
  if (c < kClasses && P) {
    if (!tGone) {
      TKeptBlocks& kept = tKept;
      if (kept.Count[c] < kKeptPerClass) {
        TFreeBlock* b = ::new (P) TFreeBlock{kept.Head[c]};
        kept.Head[c] = b;
        ++kept.Count[c];
        return;
      }
    }
    ::operator delete(P);
    return;
  }
#else
  (void)Size;
#endif
  ::operator delete(P);
}

}  // namespace pagelore
