// The attribute of the pixel operations' row kernels (plain loops that the
// compiler vectorises).  Each kernel is compiled twice, for AVX2 and for any
// x86-64 processor, and the loader picks one through an indirect function
// resolved when the program is loaded.  Under ThreadSanitizer those resolvers
// run before the sanitizer's runtime is set up and end the program before
// main, so that build keeps the plain kernels only.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define MIREL_PLAIN_ROW_KERNELS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MIREL_PLAIN_ROW_KERNELS 1
#endif
#endif

#if defined(MIREL_PLAIN_ROW_KERNELS)
#define MIREL_ROW_KERNEL
#else
#define MIREL_ROW_KERNEL __attribute__((target_clones("avx2", "default")))
#endif
