#include "stall_watch.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/time.h>
#include <unistd.h>

// Present when the program is built with a sanitizer.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace {

volatile sig_atomic_t passes = 0;
sig_atomic_t passesSeen = -1;
double watchSeconds = 0;
std::string (*watchWhere)() = nullptr;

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

} // namespace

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
