#include "support/log_guard.h"

#include "base/base_seams.h"
#include "base/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

struct ExpectLogged::Announcement {
    std::string part;
    std::source_location where;
    int count = 0;
};

namespace {

struct RecordedLine {
    LoggedLine line;
    bool announced;
};

// What the running test logged and announces.  The log's sink may run on
// another thread than the test's.
struct Journal {
    std::mutex lock;
    bool testRunning = false;
    int comparedInFull = 0; // LogComparedInFull scopes alive
    std::vector<RecordedLine> lines;
    std::vector<std::shared_ptr<ExpectLogged::Announcement>> announcements;
};

Journal& journal()
{
    static Journal journal;
    return journal;
}

// The gate's mark in a line of its errors (a read past the gate of the
// player's files, a pass past its time budget), or null.
const char* gateMarkOf(const std::string& text)
{
    for (const char* mark : kGateErrorMarks)
        if (text.find(mark) != std::string::npos)
            return mark;
    return nullptr;
}

// The sink of the log.
void recordLine(LogLevel level, const std::string& text)
{
    Journal& j = journal();
    std::lock_guard<std::mutex> guard(j.lock);
    if (!j.testRunning)
        return;
    // An error of the gate is announced only by an announcement that names
    // it (the gate's own tests): a file's name or a word of the line is not
    // enough, and a comparison in full does not take it.
    const char* gateMark = gateMarkOf(text);
    bool announced = j.comparedInFull > 0 && !gateMark;
    for (const auto& announcement : j.announcements) {
        if (text.find(announcement->part) != std::string::npos &&
            (!gateMark || announcement->part.find(gateMark) != std::string::npos)) {
            ++announcement->count;
            announced = true;
        }
    }
    j.lines.push_back({{level, text}, announced});
}

const char* levelName(LogLevel level)
{
    return level == LogLevel::Error ? "error" : "warning";
}

class LogGuardListener : public testing::EmptyTestEventListener {
    void OnTestProgramStart(const testing::UnitTest&) override { setLogSink(recordLine); }

    void OnTestProgramEnd(const testing::UnitTest&) override { setLogSink(nullptr); }

    void OnTestStart(const testing::TestInfo&) override
    {
        flushLogLine(); // a line begun before the test is not the test's
        Journal& j = journal();
        std::lock_guard<std::mutex> guard(j.lock);
        j.lines.clear();
        j.testRunning = true;
    }

    void OnTestEnd(const testing::TestInfo& test) override
    {
        flushLogLine();
        std::string unannounced;
        bool gateError = false;
        {
            Journal& j = journal();
            std::lock_guard<std::mutex> guard(j.lock);
            j.testRunning = false;
            for (const RecordedLine& recorded : j.lines) {
                if (recorded.line.level == LogLevel::Info || recorded.announced)
                    continue;
                unannounced += std::string("\n  ") + levelName(recorded.line.level) + ": " +
                               gbkToUtf8Escaped(recorded.line.text.c_str());
                gateError = gateError || gateMarkOf(recorded.line.text) != nullptr;
            }
        }
        // A skipped test pins nothing, but the gate's errors fail it too.
        if (!unannounced.empty() && (!test.result()->Skipped() || gateError))
            ADD_FAILURE() << "The test logged what it did not announce (ExpectLogged of support/log_guard.h):"
                          << unannounced;
    }
};

} // namespace

std::vector<LoggedLine> loggedLines()
{
    Journal& j = journal();
    std::lock_guard<std::mutex> guard(j.lock);
    std::vector<LoggedLine> lines;
    for (const RecordedLine& recorded : j.lines)
        lines.push_back(recorded.line);
    return lines;
}

LoggedSince::LoggedSince()
{
    flushLogLine(); // a line begun before is not its
    first_ = loggedLines().size();
}

std::vector<LoggedLine> LoggedSince::lines() const
{
    flushLogLine();
    std::vector<LoggedLine> lines = loggedLines();
    lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(std::min(first_, lines.size())));
    return lines;
}

std::string LoggedSince::text() const
{
    std::string text;
    for (const LoggedLine& line : lines())
        text += line.text + "\n";
    return text;
}

std::string LoggedSince::consoleText() const
{
    return gbkToUtf8Escaped(text().c_str());
}

ExpectLogged::ExpectLogged(std::string part, std::source_location where)
{
    if (part.ends_with('\n'))
        part.pop_back();
    if (part.empty())
        return; // announces nothing
    announcement_ = std::make_shared<Announcement>(Announcement{std::move(part), where});
    Journal& j = journal();
    std::lock_guard<std::mutex> guard(j.lock);
    j.announcements.push_back(announcement_);
}

ExpectLogged::~ExpectLogged()
{
    if (!announcement_)
        return;
    flushLogLine(); // a line still being written is judged while the announcement lives
    int count = 0;
    {
        Journal& j = journal();
        std::lock_guard<std::mutex> guard(j.lock);
        std::erase(j.announcements, announcement_);
        count = announcement_->count;
    }
    // After a fatal failure the line is most likely missing because of it.
    if (count == 0 && !testing::Test::HasFatalFailure())
        ADD_FAILURE_AT(announcement_->where.file_name(), int(announcement_->where.line()))
            << "No log line held \"" << gbkToUtf8Escaped(announcement_->part.c_str()) << "\".";
}

int ExpectLogged::count() const
{
    if (!announcement_)
        return 0;
    std::lock_guard<std::mutex> guard(journal().lock);
    return announcement_->count;
}

LogComparedInFull::LogComparedInFull()
{
    std::lock_guard<std::mutex> guard(journal().lock);
    ++journal().comparedInFull;
}

LogComparedInFull::~LogComparedInFull()
{
    flushLogLine();
    std::lock_guard<std::mutex> guard(journal().lock);
    --journal().comparedInFull;
}

void installLogGuard()
{
    testing::UnitTest::GetInstance()->listeners().Append(new LogGuardListener);
}
