// Clang's thread-safety annotations: which lock guards a member, which locks a function needs, the order
// locks are taken in. `make tsafety` builds with -Wthread-safety and fails on a broken contract; other
// compilers see nothing. The MDM_ prefix keeps them apart from the same macros of the platform headers.
#pragma once

#if defined(__clang__)
#define MDM_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define MDM_THREAD_ANNOTATION(x)
#endif

#define MDM_CAPABILITY(name) MDM_THREAD_ANNOTATION(capability(name))
#define MDM_SCOPED_CAPABILITY MDM_THREAD_ANNOTATION(scoped_lockable)
#define MDM_GUARDED_BY(lock) MDM_THREAD_ANNOTATION(guarded_by(lock))
#define MDM_PT_GUARDED_BY(lock) MDM_THREAD_ANNOTATION(pt_guarded_by(lock))
#define MDM_ACQUIRED_BEFORE(...) MDM_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define MDM_ACQUIRED_AFTER(...) MDM_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define MDM_REQUIRES(...) MDM_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define MDM_EXCLUDES(...) MDM_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define MDM_ACQUIRE(...) MDM_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define MDM_RELEASE(...) MDM_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define MDM_NO_THREAD_SAFETY_ANALYSIS MDM_THREAD_ANNOTATION(no_thread_safety_analysis)
