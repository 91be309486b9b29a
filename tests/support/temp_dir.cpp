#include "support/temp_dir.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <poll.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// The gate of the player's files, where the program has one.
extern "C" __attribute__((weak)) void mirelHarnessReads(int step);

HarnessReads::HarnessReads()
{
    if (mirelHarnessReads)
        mirelHarnessReads(1);
}

HarnessReads::~HarnessReads()
{
    if (mirelHarnessReads)
        mirelHarnessReads(-1);
}

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "mirel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    HarnessReads harness;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void TempDir::write(const std::string& relative, const std::string& bytes) const
{
    fs::path target = fs::path(path_) / relative;
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + target.string());
}

std::string TempDir::read(const std::string& relative) const
{
    return readFileBytes(file(relative));
}

bool TempDir::exists(const std::string& relative) const
{
    return fs::exists(fs::path(path_) / relative);
}

void TempDir::makeDir(const std::string& relative) const
{
    fs::create_directories(fs::path(path_) / relative);
}

ScopedChdir::ScopedChdir(const std::string& folder) : previous_(fs::current_path().string())
{
    fs::current_path(folder);
}

ScopedChdir::~ScopedChdir()
{
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

std::string readFileBytes(const std::string& path)
{
    HarnessReads harness;
    // Whole, into a string of the file's size: the tests read fonts of several
    // megabytes, and in the sanitizer build a read character by character
    // takes seconds, and one through a growing string stream allocates,
    // fills and copies the bytes several times over.
    std::error_code error;
    uintmax_t size = fs::is_regular_file(path, error) ? fs::file_size(path, error) : 0;
    if (error)
        size = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::string bytes;
    if (size > 0) {
        bytes.resize(size_t(size));
        in.read(bytes.data(), std::streamsize(size));
        bytes.resize(size_t(in.gcount()));
    }
    // A file that grew meanwhile, or one without a size (a pipe, /proc),
    // reads on to its end.
    if (in && in.peek() != std::ifstream::traits_type::eof()) {
        std::ostringstream rest;
        rest << in.rdbuf();
        bytes += rest.str();
    }
    return bytes;
}

std::map<std::string, std::string> filesBelow(const std::string& root)
{
    HarnessReads harness;
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = readFileBytes(entry.path().string());
    return files;
}

std::set<std::string> fileNamesBelow(const std::string& root)
{
    HarnessReads harness;
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            names.insert(fs::relative(entry.path(), root).string());
    return names;
}

bool sameFileBytes(const std::string& first, const std::string& second)
{
    HarnessReads harness;
    std::error_code error;
    const auto firstSize = fs::file_size(first, error);
    if (error)
        return false;
    const auto secondSize = fs::file_size(second, error);
    if (error || firstSize != secondSize)
        return false;
    std::ifstream a(first, std::ios::binary), b(second, std::ios::binary);
    if (!a || !b)
        return false;
    // Kept from call to call: a folder's files are compared one after another.
    thread_local std::vector<char> bufferA(1 << 16), bufferB(1 << 16);
    while (a && b) {
        a.read(bufferA.data(), std::streamsize(bufferA.size()));
        b.read(bufferB.data(), std::streamsize(bufferB.size()));
        if (a.gcount() != b.gcount() || std::memcmp(bufferA.data(), bufferB.data(), size_t(a.gcount())) != 0)
            return false;
    }
    return a.eof() && b.eof();
}

ProgramResult runProgram(const std::vector<std::string>& argv, const std::string& folder,
                         const std::vector<std::string>& extraEnv, int timeoutSeconds)
{
    return runProgramWithInput(argv, folder, "", extraEnv, timeoutSeconds);
}

namespace {

ProgramResult runProgramOnce(const std::vector<std::string>& argv, const std::string& folder,
                             const std::string& input, const std::vector<std::string>& extraEnv,
                             int timeoutSeconds)
{
    ProgramResult result;
    // The input waits in a memory file, so that writing it never blocks.
    int inputFd = memfd_create("program-input", MFD_CLOEXEC);
    if (inputFd < 0)
        return result;
    if (!input.empty() && write(inputFd, input.data(), input.size()) != ssize_t(input.size())) {
        close(inputFd);
        return result;
    }
    lseek(inputFd, 0, SEEK_SET);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        close(inputFd);
        return result;
    }
    pid_t pid = fork();
    if (pid < 0) {
        close(inputFd);
        close(pipeFds[0]);
        close(pipeFds[1]);
        return result;
    }
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        dup2(inputFd, STDIN_FILENO);
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        for (const std::string& entry : extraEnv)
            putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(inputFd);
    close(pipeFds[1]);
    int waited = 0;
    char buffer[4096];
    for (;;) {
        pollfd fd = {pipeFds[0], POLLIN, 0};
        int ready = poll(&fd, 1, 100);
        if (ready > 0) {
            ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            result.output.append(buffer, size_t(got));
        } else if (ready == 0) {
            waited += 100;
            if (waited > timeoutSeconds * 1000) {
                kill(pid, SIGKILL);
                break;
            }
        } else if (errno != EINTR) {
            break;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    return result;
}

// In the sanitizer build the leak check at a child's exit stops every thread
// of it; on a loaded machine it now and then crashes doing so while the GL
// driver's threads are still about ("Tracer caught signal 11").  That is the
// tool failing, not the child: the child is run again, at most twice.  A leak
// the check finds is reported otherwise and is never run again.
bool leakCheckCrashed(const ProgramResult& result)
{
    return result.output.find("LeakSanitizer has encountered a fatal error") != std::string::npos;
}

} // namespace

ProgramResult runProgramWithInput(const std::vector<std::string>& argv, const std::string& folder,
                                  const std::string& input, const std::vector<std::string>& extraEnv,
                                  int timeoutSeconds)
{
    ProgramResult result;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        result = runProgramOnce(argv, folder, input, extraEnv, timeoutSeconds);
        if (!leakCheckCrashed(result))
            break;
    }
    return result;
}
