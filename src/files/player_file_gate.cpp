/*
 * Decides which paths are the player's files, and measures how long reading them keeps a thread
 * busy. A PlayerFileRead object is a pass for one kind of file; the open passes of a thread form a
 * chain from the innermost outwards, and a look at the input ends the current stretch of each of
 * them. In checked builds a read of such a file outside a pass of its kind, or a stretch over the
 * budget, is counted, logged and given to the fault handler. The chain and the work clock belong
 * to the thread, while the counters, longest stretches, handler and guarded folders are shared by
 * all threads.
 */
#include "files/player_file_gate.h"

#include "base/log.h"
#include "base/processor_clock.h"
#include "files/file_services.h"
#include "files/folder_walk.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

// Weak, so a program that does not define it still links; its address is then null.
extern "C" __attribute__((weak)) int mirelTestProgram();

namespace {

static_assert(kPlayerFiles.size() == kPlayerFileKindCount);

// Run at compile time, so a kind added out of place stops the build.
constexpr bool kindsInOrder()
{
    for (size_t i = 0; i < kPlayerFiles.size(); ++i)
        if (size_t(kPlayerFiles[i].kind) != i)
            return false;
    return true;
}
static_assert(kindsInOrder(), "kPlayerFiles holds the kinds in their order");

// This thread's innermost open pass (null when none, or while suspended),
// and the work clock of its passes.
thread_local PlayerFileRead* innermost = nullptr;
thread_local int64_t workDone = 0;    // ns spent in counted passes that closed
thread_local int64_t workStarted = -1; // when the outermost counted pass started its work, -1: none
thread_local int countedOpen = 0;      // counted passes open (and not suspended)
std::atomic<uint32_t> countedKinds{~0u}; // the kinds the work clock counts (countPlayerFileWorkOf)
thread_local int harnessReads = 0;     // the test harness reads for itself (mirelHarnessReads)
thread_local uint32_t budgetForTests = 0; // PlayerFileBudgetForTests, 0: none

std::atomic<uint32_t> bypasses{0};
std::atomic<uint32_t> overruns{0};
std::array<std::atomic<int64_t>, kPlayerFileKindCount> longestStretches{};
std::atomic<GateFaultHandler> faultHandler{nullptr};

// Leaves a running clock alone, so its first start time holds.
void startWork(int64_t now)
{
    if (workStarted < 0)
        workStarted = now;
}

// Does nothing to the total when the clock is not running, so a suspension without counted passes
// may call it too.
void stopWork(int64_t now)
{
    if (workStarted >= 0)
        workDone += now - workStarted;
    workStarted = -1;
}

// Every open pass ends the stretch it was in at `now`.
void endStretches(PlayerFileRead* pass, int64_t now);

#ifdef MIREL_CHECK_PLAYER_FILES
void reportOnly(const char*) {}

// What a report does when nobody chose: a test program's environment
// defines this (its log guard fails the test on the error line), any other
// program ends.
GateFaultHandler defaultHandler()
{
    // The address must be tested first: calling a weak function that nobody defined would crash.
    return &mirelTestProgram != nullptr && mirelTestProgram() ? reportOnly : gateFaultEndsProgram;
}

void handleFault(const char* path)
{
    // A null handler means that nobody chose one.
    GateFaultHandler handler = faultHandler.load();
    (handler ? handler : defaultHandler())(path);
}
#endif

bool endsWithIgnoringCase(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    // The length test comes first, as a shorter text would put the pointer before its start.
    return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, suffix) == 0;
}

// The working folder as the system has it (every link followed), "" when
// it cannot be had.
std::string workingFolder()
{
    char folder[PATH_MAX];
    return getcwd(folder, sizeof folder) ? std::string(folder) : std::string();
}

// The guarded data folders besides the working one, as given made plain and
// as the system resolves them.  Never destroyed: the C library's opens ask
// while the program ends.
std::mutex& guardedLock()
{
    static std::mutex& lock = *new std::mutex;
    return lock;
}
std::vector<std::string>& guardedFolders()
{
    static std::vector<std::string>& folders = *new std::vector<std::string>;
    return folders;
}

// Below `root`: the rest of `path` after "root/", or nothing.
std::optional<std::string> below(const std::string& path, const std::string& root)
{
    // The root itself is not below the root, and an empty root, from a working folder that cannot
    // be had, matches nothing.
    if (root.empty() || path.size() <= root.size() || path.compare(0, root.size(), root) != 0)
        return std::nullopt;
    // This root already ends in its slash, so the test for a slash after it would fail for
    // "/save".
    if (root == "/")
        return path.substr(1);
    // Keeps a mere common beginning out: "/gamesave/x" starts with "/game" but does not lie in it.
    if (path[root.size()] != '/')
        return std::nullopt;
    return path.substr(root.size() + 1);
}

// The kind of a path relative to a data folder.
std::optional<PlayerFileKind> kindInDataFolder(const std::string& inside, PlayerFileUse use)
{
    // `top` is the first step of the path and `name` the last, with any folders between them
    // ignored: "save/slot1/profile" has "save" and "profile". With no slash both are the whole
    // path, since npos + 1 is 0.
    const size_t slash = inside.find('/');
    const std::string top = inside.substr(0, slash);
    const std::string name = inside.substr(inside.rfind('/') + 1);
    if (top == "save") {
        if (use == PlayerFileUse::Folder || slash == std::string::npos)
            return PlayerFileKind::SaveFolder;
        if (name == "profile")
            return PlayerFileKind::Profile;
        if (name == "profile2")
            return PlayerFileKind::CycleProfile;
        if (endsWithIgnoringCase(name, ".png"))
            return PlayerFileKind::SlotPicture;
        return PlayerFileKind::SaveSlot; // the slots and their entries laid out loose
    }
    if (top == "replay") {
        // The game's own list of its automatic replays is read with the
        // folder's scan, in its pass.
        if (use == PlayerFileUse::Folder || slash == std::string::npos || inside == "replay/.autoreplays")
            return PlayerFileKind::ReplayFolder;
        if (endsWithIgnoringCase(name, ".png"))
            return PlayerFileKind::ReplayPicture;
        return PlayerFileKind::Replay;
    }
    if (use == PlayerFileUse::Folder)
        return std::nullopt;
    // Settings and patch stores count only directly in the data folder; "mods/config.xml" is no
    // player's file.
    if (slash == std::string::npos) {
        if (name == "config.xml")
            return PlayerFileKind::UserSettings;
        if (name == "gamec.zml" || name == "gamepatch.zml" || name == "updatepatch.zml")
            return storeKindOf(name);
    }
    // The fonts a config.xml may name: a file name alone in resource/.
    if (top == "resource" && inside.find('/', slash + 1) == std::string::npos)
        for (const char* font : {".ttf", ".ttc", ".otf"})
            if (endsWithIgnoringCase(name, font))
                return PlayerFileKind::Font;
    return std::nullopt;
}

} // namespace

// Gives the free functions of this file their way to a pass's chain, stretch times and file name.
struct PassStack {
    static PlayerFileRead*& outerOf(PlayerFileRead* pass) { return pass->outer_; }

    static void endStretch(PlayerFileRead* pass, int64_t now)
    {
        pass->longest_ = std::max(pass->longest_, now - pass->since_);
        pass->since_ = now;
    }

    static void restartStretch(PlayerFileRead* pass, int64_t now) { pass->since_ = now; }

    // Whether a pass of `kind` is open on this thread; the first file it
    // admits is noted for its report.
    static bool admits(PlayerFileKind kind, const char* path)
    {
        // The whole chain is searched, so a pass of another kind opened inside does not hide the
        // outer one.
        for (PlayerFileRead* pass = innermost; pass; pass = pass->outer_) {
            if (pass->kind_ != kind)
                continue;
            // Only the first path is kept, cut to the array if need be; later files of the same
            // pass do not replace it.
            if (pass->file_[0] == 0 && path)
                std::snprintf(pass->file_, sizeof pass->file_, "%s", path);
            return true;
        }
        return false;
    }

    static const char* file(const PlayerFileRead* pass) { return pass->file_[0] ? pass->file_ : "no file"; }
};

namespace {

void endStretches(PlayerFileRead* pass, int64_t now)
{
    for (; pass; pass = PassStack::outerOf(pass))
        PassStack::endStretch(pass, now);
}

} // namespace

uint32_t playerFileBudgetMs(PlayerFileKind kind)
{
    // The test value is used as it is, without the scaling below.
    if (budgetForTests > 0)
        return budgetForTests;
    uint32_t scale = 1;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    scale = kSanitizerSlowdown;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    scale = kSanitizerSlowdown;
#endif
#endif
#ifndef __OPTIMIZE__
    // Multiplies with the sanitizer factor, so an unoptimised sanitizer build gets twice
    // kSanitizerSlowdown times the normal budget.
    scale *= 2;
#endif
    return playerFileBounds(kind).answerMs * scale;
}

PlayerFileBudgetForTests::PlayerFileBudgetForTests(uint32_t ms) : previous_(budgetForTests)
{
    budgetForTests = ms;
}

PlayerFileBudgetForTests::~PlayerFileBudgetForTests()
{
    budgetForTests = previous_;
}

// counted_ is fixed here, so a later countPlayerFileWorkOf cannot upset the balance of countedOpen
// when the pass closes. A pass must close on the thread that opened it and in reverse order,
// because the destructor simply puts outer_ back as the innermost.
PlayerFileRead::PlayerFileRead(PlayerFileKind kind)
    : kind_(kind), outer_(innermost), counted_((countedKinds.load() >> unsigned(kind)) & 1)
{
    since_ = threadProcessorNs();
    // Only the first counted pass starts the clock, so nested ones are not counted twice.
    if (counted_ && countedOpen++ == 0)
        startWork(since_);
    innermost = this;
}

PlayerFileRead::~PlayerFileRead()
{
    const int64_t now = threadProcessorNs();
    // Ends this pass's stretch only. The outer passes' stretches run on, so the time spent in here
    // counts towards theirs as well.
    PassStack::endStretch(this, now);
    innermost = outer_;
    if (counted_ && --countedOpen == 0)
        stopWork(now);
    std::atomic<int64_t>& longest = longestStretches[size_t(kind_)];
    int64_t held = longest.load();
    // Raises the shared maximum without a lock. A failed exchange reloads `held`, and the loop
    // ends once another thread has stored a value at least as long.
    while (longest_ > held && !longest.compare_exchange_weak(held, longest_)) {
    }
#ifdef MIREL_CHECK_PLAYER_FILES
    const uint32_t budget = playerFileBudgetMs(kind_);
    // The budget is in milliseconds and the stretch in nanoseconds; a budget of 50 allows
    // 50000000, and exactly that much is no overrun.
    if (longest_ > int64_t(budget) * 1000000) {
        ++overruns;
        logError("The %s read of %s held the game %lld ms of processor time %s of %u ms.\n",
                 playerFileBounds(kind_).name, PassStack::file(this), static_cast<long long>(longest_ / 1000000),
                 kGateOverrunMark, unsigned(budget));
        handleFault(PassStack::file(this));
    }
#endif
}

int64_t PlayerFileRead::longestStretchNs() const
{
    // Includes the stretch still running, which longest_ does not yet hold.
    return std::max(longest_, threadProcessorNs() - since_);
}

// Sets the thread's passes aside, so that the work done meanwhile counts for none of them and a
// checked read finds no pass open. With no pass open, neither end does anything.
PlayerFileReadsSuspended::PlayerFileReadsSuspended() : suspended_(innermost), counted_(countedOpen)
{
    if (!suspended_)
        return;
    const int64_t now = threadProcessorNs();
    // The time up to now still belongs to the passes, so it is booked before the chain is hidden.
    endStretches(suspended_, now);
    stopWork(now);
    innermost = nullptr;
    countedOpen = 0;
}

PlayerFileReadsSuspended::~PlayerFileReadsSuspended()
{
    if (!suspended_)
        return;
    const int64_t now = threadProcessorNs();
    // Overwrites whatever is innermost, so passes opened during the suspension must have closed
    // before this.
    innermost = suspended_;
    countedOpen = counted_;
    // Starts the stretches afresh; otherwise the suspended time would be added to them at the next
    // end.
    for (PlayerFileRead* pass = suspended_; pass; pass = PassStack::outerOf(pass))
        PassStack::restartStretch(pass, now);
    if (countedOpen > 0)
        startWork(now);
}

int64_t longestPlayerFileStretchNs(PlayerFileKind kind)
{
    return longestStretches[size_t(kind)].load();
}

// Clears only the shared records; a pass still open keeps its own longest stretch and stores it
// when it closes.
void resetPlayerFileStretches()
{
    for (std::atomic<int64_t>& longest : longestStretches)
        longest.store(0);
}

void notePlayerFileInputLook()
{
    // Ends the stretches of the outer passes too, since the look at the input interrupts them all.
    if (innermost)
        endStretches(innermost, threadProcessorNs());
}

bool insidePlayerFileRead()
{
    return innermost != nullptr;
}

// Replaces the earlier choice rather than adding to it, and an empty list counts nothing. It takes
// effect for passes opened afterwards. Each kind needs its own bit, so the mask has room for 32
// kinds.
void countPlayerFileWorkOf(std::initializer_list<PlayerFileKind> kinds)
{
    uint32_t mask = 0;
    for (const PlayerFileKind kind : kinds)
        mask |= 1u << unsigned(kind);
    countedKinds.store(mask);
}

int64_t playerFileWorkNs()
{
    // The closed time plus the running part; a caller gets a span by subtracting two readings made
    // on the same thread.
    return workDone + (workStarted >= 0 ? threadProcessorNs() - workStarted : 0);
}

bool playerFileSizeAdmitted(PlayerFileKind kind, const char* path)
{
    const PlayerFileBounds& bounds = playerFileBounds(kind);
    struct stat info;
    // Refuses only a file known to be too large. A missing path, a kind with a bound of 0 or a
    // failed stat is admitted, which leaves the failure to the read itself; a file of exactly the
    // bound is admitted too.
    if (!path || bounds.fileBytes == 0 || stat(path, &info) != 0 || uint64_t(info.st_size) <= bounds.fileBytes)
        return true;
    logWarning("The %s %s holds %lld bytes, more than the %llu it may hold; it is not read.\n", bounds.name, path,
               static_cast<long long>(info.st_size), static_cast<unsigned long long>(bounds.fileBytes));
    return false;
}

int32_t readPlayerFile(PlayerFileKind kind, const char* path, char*& buffer, int32_t* length)
{
    PlayerFileRead pass(kind);
    const uint64_t bound = playerFileBounds(kind).fileBytes;
    // A bound above 32 bits is lowered to UINT32_MAX, as a plain cast would keep only its low
    // bits.
    return readWholeFileWithin(path, uint32_t(bound < UINT32_MAX ? bound : UINT32_MAX), buffer, length);
}

std::vector<std::string> listPlayerFolder(PlayerFileKind kind, const std::string& folder, bool recursive)
{
    PlayerFileRead pass(kind);
    return listFilesInByteOrder(folder, recursive, false);
}

PlayerFileKind storeKindOf(const std::string& path)
{
    // Only the last step of the path counts, so the folder makes no difference here.
    const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (name == "gamec.zml")
        return PlayerFileKind::GameSettings;
    if (name == "gamepatch.zml")
        return PlayerFileKind::InstalledPatches;
    if (name == "updatepatch.zml")
        return PlayerFileKind::FetchedPatches;
    return PlayerFileKind::UserSettings;
}

std::string plainAbsolutePath(const char* path)
{
    if (!path || !*path)
        return std::string();
    // Works on the text alone and follows no link. With "/game" as the working folder,
    // "save/../replay//a" becomes "/game/replay/a".
    const std::string whole = path[0] == '/' ? std::string(path) : workingFolder() + "/" + path;
    std::vector<std::string> steps;
    for (size_t start = 0; start <= whole.size();) {
        size_t end = whole.find('/', start);
        if (end == std::string::npos)
            end = whole.size();
        const std::string step = whole.substr(start, end - start);
        if (step == "..") {
            // A ".." at the top has nothing to remove, so "/.." stays "/".
            if (!steps.empty())
                steps.pop_back();
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        start = end + 1;
    }
    std::string plain;
    for (const std::string& step : steps)
        plain += "/" + step;
    return plain.empty() ? std::string("/") : plain;
}

void guardDataFolder(const std::string& folder)
{
    // Both forms are kept because playerFileKindOf compares text: a path may come through a link
    // or already resolved. A folder that cannot be resolved is still guarded in its plain form.
    std::vector<std::string> forms = {plainAbsolutePath(folder.c_str())};
    char resolved[PATH_MAX];
    if (realpath(folder.c_str(), resolved))
        forms.push_back(resolved);
    std::lock_guard<std::mutex> hold(guardedLock());
    std::vector<std::string>& folders = guardedFolders();
    for (const std::string& form : forms)
        if (!form.empty() && std::find(folders.begin(), folders.end(), form) == folders.end())
            folders.push_back(form);
}

std::optional<PlayerFileKind> playerFileKindOf(const char* path, PlayerFileUse use)
{
    const std::string plain = plainAbsolutePath(path);
    if (plain.empty())
        return std::nullopt;
    // The working folder is asked for at each call, so a change of folder takes effect at once.
    std::vector<std::string> roots = {workingFolder()};
    {
        std::lock_guard<std::mutex> hold(guardedLock());
        // Copied under the lock, so the comparisons below run without holding it.
        roots.insert(roots.end(), guardedFolders().begin(), guardedFolders().end());
    }
    // A root that contains the path but gives it no kind does not end the search; a guarded folder
    // inside the working one can still match.
    for (const std::string& root : roots)
        if (const std::optional<std::string> inside = below(plain, root))
            if (const std::optional<PlayerFileKind> kind = kindInDataFolder(*inside, use))
                return kind;
    return std::nullopt;
}

bool isPlayerFilePath(const char* path)
{
    return playerFileKindOf(path).has_value();
}

void checkPlayerFileRead(const char* path, const char* how, PlayerFileUse use)
{
#ifdef MIREL_CHECK_PLAYER_FILES
    if (harnessReads > 0)
        return;
    const std::optional<PlayerFileKind> kind = playerFileKindOf(path, use);
    // A path that is no player's file needs no pass; for the others, admits also notes the path
    // for the overrun report.
    if (!kind || PassStack::admits(*kind, path))
        return;
    ++bypasses;
    logError("The player's file %s is %s %s (a %s, in no pass of its kind).\n", path, how, kGateBypassMark,
             playerFileBounds(*kind).name);
    handleFault(path);
#else
    (void)path;
    (void)how;
    (void)use;
#endif
}

extern "C" void mirelHarnessReads(int step)
{
    // Steps add up, so nested harness reads work if each raise is matched by an equal lowering on
    // the same thread. Checks are skipped while the sum is above 0.
    harnessReads += step;
}

GateFaultHandler setGateFaultHandler(GateFaultHandler handler)
{
    // Returns the handler it replaces, so that a caller can put it back; null brings the default
    // back.
    return faultHandler.exchange(handler);
}

void gateFaultEndsProgram(const char*)
{
    std::abort();
}

bool playerFileReadsChecked()
{
#ifdef MIREL_CHECK_PLAYER_FILES
    return true;
#else
    return false;
#endif
}

uint32_t gateBypassCount()
{
    return bypasses.load();
}

uint32_t gateOverrunCount()
{
    return overruns.load();
}
