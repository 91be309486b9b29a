// What the script benchmarks share: writing their script files, and the time
// Debian's lua5.4 takes for the same program, run in a child process and timed
// by os.clock inside it (best of five), so that process start-up is not counted.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Processor time, as lua5.4's os.clock counts it, so that a busy machine
// weighs on both sides alike.
inline double processorSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// Seconds that lua5.4 needs for one run of the body of a Lua function (the
// best of five), or 0 when lua5.4 cannot be run.
inline double luaSeconds(const std::string& body)
{
    std::string code = "local function run()\n" + body +
                       "end\nlocal best = 1e9\nfor k = 1, 5 do\n  local t = os.clock()\n  run()\n"
                       "  best = math.min(best, os.clock() - t)\nend\nio.write(string.format('%.9f', best))\n";
    int pipeEnds[2];
    double seconds = 0;
    if (pipe(pipeEnds) == 0) {
        pid_t child = fork();
        if (child == 0) {
            dup2(pipeEnds[1], 1);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            execlp("lua5.4", "lua5.4", "-e", code.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeEnds[1]);
        std::string output;
        char chunk[256];
        ssize_t got;
        while ((got = read(pipeEnds[0], chunk, sizeof chunk)) > 0)
            output.append(chunk, size_t(got));
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            seconds = atof(output.c_str());
    }
    return seconds;
}
