/*
 * Counts heap allocations and mutex lock attempts per thread by replacing the global operator new
 * and delete, malloc, calloc and realloc, and pthread_mutex_lock and trylock with versions that
 * bump thread-local counters and then hand the call on to the C library. A counter moves only
 * while a RealtimeGuard is alive on the calling thread, so work done by other threads never shows
 * up. The sanitizer macros below decide which replacements are compiled in, and the static count
 * queries report the same choices so a test can skip a check this build cannot make.
 */
#include "support/RealtimeGuard.h"

#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <pthread.h>

// GCC names its sanitizers with macros, clang with __has_feature. Clang links
// its runtimes whole, operator new and delete included, so that under clang's
// sanitizers no allocation can be counted here.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HUSHLET_CLANG_SANITIZED 1
#endif
#if __has_feature(thread_sanitizer)
#define HUSHLET_THREAD_SANITIZED 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define HUSHLET_THREAD_SANITIZED 1
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || HUSHLET_CLANG_SANITIZED
// Any of these sanitizers supplies its own malloc, so the C allocation hooks below are left out
// whenever this is set.
#define HUSHLET_SANITIZED 1
#endif

namespace
{

// Depth of live guards on this thread; nothing is counted while it is zero.
thread_local int guardDepth = 0;
thread_local long allocationCount = 0;
thread_local long lockCount = 0;

void noteAllocation() noexcept
{
    if (guardDepth > 0)
        ++allocationCount;
}

#if HUSHLET_SANITIZED
// Tells allocate whether the hooked malloc already counts, so each operator new call is counted
// exactly once, there or in allocate.
constexpr bool mallocIsCounted = false;
#else
constexpr bool mallocIsCounted = true;
#endif

[[maybe_unused]] void* allocate (std::size_t size)
{
    // Where malloc itself is counted, counting here too would count twice.
    if (! mallocIsCounted)
        noteAllocation();

    // A zero-byte request asks malloc for one byte, so operator new still returns a distinct
    // usable pointer.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

[[maybe_unused]] void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    // Counted here in every build, since aligned_alloc is not among the hooked C functions.
    noteAllocation();
    // aligned_alloc wants the size to be a multiple of the alignment: 100 bytes at alignment 64
    // becomes (100 + 63) & ~63 = 128.
    if (void* p = std::aligned_alloc (static_cast<std::size_t> (alignment), (size + static_cast<std::size_t> (alignment) - 1) & ~(static_cast<std::size_t> (alignment) - 1)))
        return p;

    throw std::bad_alloc();
}

} // namespace

#if ! HUSHLET_CLANG_SANITIZED
void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// Every operator new above takes its memory from malloc or aligned_alloc, so each delete form
// returns it with free.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
#endif

#if ! HUSHLET_SANITIZED
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);

    // These definitions take the place of the C library's, so every malloc in the process passes
    // through here; the __libc_ entry points reach glibc's own allocator without looping back.
    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }
}
#endif

#if ! HUSHLET_THREAD_SANITIZED
namespace
{
using Lock = int (*) (pthread_mutex_t*);

Lock nextLock = nullptr;
Lock nextTryLock = nullptr;

// RTLD_NEXT finds the next definition after this one, the C library's, so the wrappers below
// forward to it instead of calling themselves.
void resolveLocks() noexcept
{
    if (nextLock == nullptr)
        nextLock = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

    if (nextTryLock == nullptr)
        nextTryLock = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_trylock"));
}

// Resolved before any test runs, since dlsym may allocate; resolved on demand
// too, for locks taken by static initialisers that run before this one.
const bool locksResolved = (resolveLocks(), true);
} // namespace

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        resolveLocks();

        if (guardDepth > 0)
            ++lockCount;

        return nextLock (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        resolveLocks();

        if (guardDepth > 0)
            ++lockCount;

        return nextTryLock (mutex);
    }
}
#endif

namespace testsupport
{

RealtimeGuard::RealtimeGuard()
{
    // Only the outermost guard resets the counters, so a nested guard reads totals counted since
    // the outer one began.
    if (guardDepth++ == 0)
        allocationCount = lockCount = 0;
}

RealtimeGuard::~RealtimeGuard()
{
    --guardDepth;
}

long RealtimeGuard::allocations() const noexcept { return allocationCount; }
long RealtimeGuard::locks() const noexcept { return lockCount; }

bool RealtimeGuard::countsMalloc() noexcept
{
    return mallocIsCounted;
}

// Under clang's sanitizers the operator new replacements are not compiled, and their runtimes keep
// their own, so nothing can be counted.
bool RealtimeGuard::countsAllocations() noexcept
{
#if HUSHLET_CLANG_SANITIZED
    return false;
#else
    return true;
#endif
}

bool RealtimeGuard::countsLocks() noexcept
{
#if HUSHLET_THREAD_SANITIZED
    return false;
#else
    return true;
#endif
}

} // namespace testsupport
