/*
 * Gives fuzz targets a private working folder, a processor-time limit for each input, a mark for
 * reached code, and a cutter that turns raw input into parts. State lives in process-wide
 * variables without locks: one folder, one timer, one watched name and one mark. An InProcessRun
 * must be made before enterWorkFolder, since it restores the folder and output that were current
 * at its construction. InputParts never reads past its input; a short input yields zeros or
 * shorter strings instead of an error.
 */
#include "fuzz_support.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <time.h>
#include <unistd.h>

// The gate of the player's files (files/player_file_gate.h), where the
// target has one.
extern "C" __attribute__((weak)) void mirelHarnessReads(int step);

namespace fuzz {

namespace {

namespace fs = std::filesystem;

std::string& folderToRemove()
{
    static std::string folder;
    return folder;
}

std::string watched;
bool reachedLast = false;

// The timer of InputTimeLimit: on this thread's processor time, its signal
// one that neither runner uses.
timer_t inputTimer;
bool inputTimerMade = false;
uint32_t inputLimitMs = 0;

void onInputTooSlow(int)
{
    char message[96];
    const int length = snprintf(message, sizeof message,
                                "fuzz: an input ran past its limit of %u ms of processor time\n", unsigned(inputLimitMs));
    if (length > 0 && write(STDERR_FILENO, message, size_t(length)) < 0) {
    }
    abort();
}

// The timer is made once and counts the processor time of the thread that made that first call.
// Later calls only set it anew, and 0 disarms it.
void armInputTimer(uint32_t milliseconds)
{
    if (!inputTimerMade) {
        signal(SIGVTALRM, onInputTooSlow);
        sigevent event = {};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGVTALRM;
        if (timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &inputTimer) != 0)
            abort();
        inputTimerMade = true;
    }
    itimerspec span = {};
    span.it_value.tv_sec = time_t(milliseconds / 1000);
    // The nanosecond field must stay below one second: 2500 ms becomes 2 s and 500000000 ns.
    span.it_value.tv_nsec = long(milliseconds % 1000) * 1000000;
    timer_settime(inputTimer, 0, &span, nullptr);
}

} // namespace

InputTimeLimit::InputTimeLimit(uint32_t milliseconds)
{
    inputLimitMs = milliseconds;
    armInputTimer(milliseconds);
}

// Limits share one timer, so they must not overlap: the end of an inner one would also stop the
// outer.
InputTimeLimit::~InputTimeLimit()
{
    armInputTimer(0);
}

const std::string& workFolder()
{
    static const std::string& folder = [] () -> const std::string& {
        std::string pattern = (fs::temp_directory_path() / "mirel-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            abort();
        // mkdtemp has put the real name into pattern. This call also constructs the static string
        // before atexit registers the handler, so the string is destroyed only after the handler
        // has used it.
        folderToRemove() = pattern;
        atexit([] {
            // The target's own clearing, which the gate of the player's
            // files passes by (its save/ and replay/ are walked).
            if (mirelHarnessReads)
                mirelHarnessReads(1);
            std::error_code ignored;
            fs::remove_all(folderToRemove(), ignored);
        });
        return folderToRemove();
    }();
    return folder;
}

void enterWorkFolder()
{
    if (chdir(workFolder().c_str()) != 0)
        abort();
    if (getenv("MIREL_FUZZ_VERBOSE"))
        return;
    static const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull >= 0) {
        // Text still buffered belongs to the old output; without the flush it would end up in
        // /dev/null.
        fflush(stdout);
        dup2(devNull, STDOUT_FILENO);
    }
}

InProcessRun::InProcessRun()
    : folder_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)), output_(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0))
{
}

InProcessRun::~InProcessRun()
{
    if (output_ >= 0) {
        // Flushed before the switch, so that the target's buffered text does not appear in the
        // restored output.
        fflush(stdout);
        dup2(output_, STDOUT_FILENO);
        close(output_);
    }
    if (folder_ >= 0) {
        if (fchdir(folder_) != 0)
            abort();
        close(folder_);
    }
}

void watchReach(const char* what)
{
    watched = what;
}

void reached()
{
    reachedLast = true;
}

const std::string& watchedCode()
{
    return watched;
}

bool takeReached()
{
    const bool got = reachedLast;
    reachedLast = false;
    return got;
}

void writeFile(const std::string& path, const void* bytes, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        abort();
    bool written = size == 0 || fwrite(bytes, 1, size, file) == size;
    // fclose comes first so that the file is closed even after a short write; it can also report
    // buffered data that failed to reach the file.
    if (fclose(file) != 0 || !written)
        abort();
}

bool readFile(const std::string& path, std::string& bytes)
{
    // The target's own look at a file, not the reader's: the gate of the
    // player's files passes it by.
    if (mirelHarnessReads)
        mirelHarnessReads(1);
    // Undoes the step on every return. Being declared before the stream, it is destroyed after the
    // stream has closed.
    struct HarnessDone {
        ~HarnessDone()
        {
            if (mirelHarnessReads)
                mirelHarnessReads(-1);
        }
    } done;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    // The <= lets a final '\n' yield a last empty line: "a\nb\n" gives "a", "b" and "", and an
    // empty text gives one empty line.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

uint8_t InputParts::byte()
{
    if (size_ == 0)
        return 0;
    --size_;
    return *data_++;
}

uint16_t InputParts::le16()
{
    // A lone last byte is dropped, not kept for a later read.
    if (size_ < 2) {
        data_ += size_;
        size_ = 0;
        return 0;
    }
    uint16_t value = uint16_t(data_[0] | data_[1] << 8);
    data_ += 2;
    size_ -= 2;
    return value;
}

uint32_t InputParts::le32()
{
    // Separate statements fix the order of the two reads. With three bytes left, the low half is
    // read, the third byte is dropped and the high half is 0.
    const uint32_t low = le16();
    return low | uint32_t(le16()) << 16;
}

std::string InputParts::part()
{
    return take(le16());
}

std::string InputParts::longPart()
{
    return take(le32());
}

std::string InputParts::take(size_t length)
{
    // Input 05 00 61 62 read by part() asks for five bytes and gets "ab".
    if (length > size_)
        length = size_;
    std::string bytes(reinterpret_cast<const char*>(data_), length);
    data_ += length;
    size_ -= length;
    return bytes;
}

std::string InputParts::rest()
{
    std::string bytes(reinterpret_cast<const char*>(data_), size_);
    data_ += size_;
    size_ = 0;
    return bytes;
}

} // namespace fuzz
