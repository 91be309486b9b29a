#include "stall_watch.h"

#include "support/allocation_peak.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

// Present when the program is built with a sanitizer.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace {

volatile sig_atomic_t passes = 0;
sig_atomic_t passesSeen = -1;
double watchSeconds = 0;
std::string (*watchWhere)() = nullptr;
double ceilingMegabytes = 0;
std::string (*ceilingWhere)() = nullptr;

void onProcessorTime(int)
{
    if (passes != passesSeen) {
        passesSeen = passes;
        return;
    }
    // Nothing passed in a whole span: the process ends here, so what is
    // printed need not be safe for a signal handler.
    const std::string where = watchWhere ? watchWhere() : std::string();
    std::printf("stalled: no pass of the game's loops in %g s of processor time (%s)\n", watchSeconds,
                where.c_str());
    std::fflush(stdout);
    if (__sanitizer_print_stack_trace)
        __sanitizer_print_stack_trace();
    std::fflush(stderr);
    _exit(1);
}

// Inside the allocator's hook, once: the process ends here.
void onCeilingPassed(int64_t held)
{
    const std::string where = ceilingWhere ? ceilingWhere() : std::string();
    std::printf("memory: the game holds %lld MiB, past the ceiling of %g MiB (%s)\n",
                static_cast<long long>(held >> 20), ceilingMegabytes, where.c_str());
    std::fflush(stdout);
    if (__sanitizer_print_stack_trace)
        __sanitizer_print_stack_trace();
    std::fflush(stderr);
    _exit(1);
}

// The bytes of address space the process holds (/proc/self/statm's first
// figure, in pages), 0 when it cannot be read.
uint64_t addressSpaceHeld()
{
    unsigned long long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    if (std::fscanf(statm, "%llu", &pages) != 1)
        pages = 0;
    std::fclose(statm);
    return pages * uint64_t(sysconf(_SC_PAGESIZE));
}

} // namespace

void startMemoryWatch(double megabytes, std::string (*where)())
{
    ceilingMegabytes = megabytes;
    ceilingWhere = where;
    const auto bytes = int64_t(megabytes * 1024 * 1024);
    if (AllocationPeak::available()) {
        AllocationPeak::setCeiling(bytes, onCeilingPassed);
        return;
    }
    const rlim_t space = rlim_t(addressSpaceHeld() + uint64_t(bytes));
    const rlimit limit = {space, space};
    setrlimit(RLIMIT_AS, &limit);
}

void startStallWatch(double seconds, std::string (*where)())
{
    watchSeconds = seconds;
    watchWhere = where;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onProcessorTime;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPROF, &action, nullptr);
    itimerval span = {};
    span.it_value.tv_sec = time_t(seconds);
    span.it_value.tv_usec = suseconds_t((seconds - double(time_t(seconds))) * 1e6);
    if (span.it_value.tv_sec == 0 && span.it_value.tv_usec == 0)
        span.it_value.tv_usec = 1000;
    span.it_interval = span.it_value;
    setitimer(ITIMER_PROF, &span, nullptr);
}

void notePass()
{
    passes = passes + 1;
}
