#pragma once

namespace testsupport
{

/** Counts heap allocations and mutex lock attempts made by the current thread
    while a guard is alive. Allocations are counted at operator new and, where
    the C library allows it, at malloc/calloc/realloc (JUCE's HeapBlock uses
    malloc); lock attempts at pthread_mutex_lock/trylock. */
class RealtimeGuard
{
public:
    RealtimeGuard();
    ~RealtimeGuard();

    RealtimeGuard (const RealtimeGuard&) = delete;
    RealtimeGuard& operator= (const RealtimeGuard&) = delete;

    long allocations() const noexcept;
    long locks() const noexcept;

    /** False under clang's sanitizers, whose runtimes own operator new. */
    static bool countsAllocations() noexcept;
    /** False under the sanitizers, whose runtimes own malloc. */
    static bool countsMalloc() noexcept;
    /** False under ThreadSanitizer, which owns the pthread functions. */
    static bool countsLocks() noexcept;
};

} // namespace testsupport
