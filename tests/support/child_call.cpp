/*
 * Contains a call that may block by running it in a forked child and turning the way the child
 * ended into a number.
 */
#include "support/child_call.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

int callInChild(const std::function<int()>& call, unsigned watchdogSeconds)
{
    // Text still buffered would be copied into the child and printed twice.
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        alarm(watchdogSeconds); // SIGALRM's default action ends the child
        int result = 255;
        try {
            result = call();
        } catch (...) {
            // 255: the call threw
        }
        fflush(stdout);
        // Leaves without the exit handlers and destructors inherited from the parent.
        _exit(result & 0xFF);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool makeFifo(const std::string& path)
{
    return mkfifo(path.c_str(), 0644) == 0;
}
