#include "world/events/event_interpreter.h"

#include "base/log.h"
#include "base/zyr_exception.h"
#include "ui/loop/busy_guard.h"
#include "ui/widgets/message_services.h"
#include "world/records/game_data.h"

#include <cstdio>

namespace {

// The position of one run in progress; runs nest through `outer`.
struct RunFrame {
    int event;
    const int16_t* words;
    int length;
    int offset = 0;
    RunFrame* outer;
};

RunFrame* innermostRun = nullptr;
int runDepth = 0;

// Enters a run on construction and leaves it on destruction, exception or not.
class RunScope {
public:
    RunScope(int event, const int16_t* words, int length) : frame_{event, words, length, 0, innermostRun}
    {
        innermostRun = &frame_;
        ++runDepth;
    }
    ~RunScope()
    {
        innermostRun = frame_.outer;
        --runDepth;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
    RunFrame& frame() { return frame_; }

private:
    RunFrame frame_;
};

// The run whose list holds the instruction, or null for one built in memory.
const RunFrame* runHolding(const int16_t* instruction)
{
    for (const RunFrame* run = innermostRun; run; run = run->outer)
        if (instruction >= run->words && instruction < run->words + run->length)
            return run;
    return nullptr;
}

// "Instruction %d is called. Parameter length = %d, para: " and "%d " per
// parameter, one line.
void traceInstruction(const int16_t* instruction, int parameterCount)
{
    char line[64 + 8 * 16];
    int used = std::snprintf(line, sizeof line, "Instruction %d is called. Parameter length = %d, para: ",
                             instruction[0], parameterCount);
    for (int k = 1; k <= parameterCount; ++k)
        used += std::snprintf(line + used, sizeof line - size_t(used), "%d ", instruction[k]);
    writeLog("%s\n", line);
}

// A word where an opcode belongs that cannot be read as one: the report of
// the unimplemented instructions, then where it stood.  The run ends.
void reportUnreadableInstruction(int event, int offset, const int16_t* word, const char* why)
{
    reportUnknownInstruction(word);
    logError("event %d offset %d: %s; the event ends here.\n", event, offset, why);
}

void logTraceStops(int event, int offset)
{
    writeLog("event %d offset %d: %u instructions without waiting; tracing stops until it waits.\n", event, offset,
             unsigned(kBusySteps));
}

// One step of the busy guard; the line that says the trace stops is written
// once per busy stretch, also when the quit request taken at that step
// leaves by its exception.
void stepBusyGuard(int event, int offset)
{
    const bool wasBusy = busyGuard.busy();
    try {
        busyGuard.step();
    } catch (...) {
        if (!wasBusy && busyGuard.busy())
            logTraceStops(event, offset);
        throw;
    }
    if (!wasBusy && busyGuard.busy())
        logTraceStops(event, offset);
}

} // namespace

int eventNestingDepth()
{
    return runDepth;
}

int runEvent(int16_t event, int16_t offset)
{
    if (event < 0)
        return 0;
    const IdxGrpPair& lists = gameData.EventScripts;
    const auto* words = reinterpret_cast<const int16_t*>(lists.entry(event));
    if (!words)
        return 0;
    if (runDepth >= kEventNestingLimit)
        throw ZYR_Exception(19, "Internal Error: event %d is nested deeper than %d runs.", event,
                            kEventNestingLimit);
    const int length = int(lists.size(event) / 2);
    RunScope scope(event, words, length);
    RunFrame& run = scope.frame();
    int16_t at = offset;
    while (at >= 0 && at < length) {
        const int16_t* instruction = words + at;
        const int16_t opcode = *instruction;
        if (opcode < 0)
            break;
        if (opcode >= kInstructionCount) {
            reportUnreadableInstruction(event, at, instruction, "no instruction has this number");
            break;
        }
        const InstructionEntry& row = instructionTable[opcode];
        const int n = row.parameterCount;
        if (at + n >= length) {
            reportUnreadableInstruction(event, at, instruction, "the instruction's parameters run past the list");
            break;
        }
        if (opcode > Opcode::Talk && opcode != Opcode::Fade && !busyGuard.busy())
            traceInstruction(instruction, n);
        stepBusyGuard(event, at);
        if (opcode == Opcode::End)
            break;
        if (opcode == Opcode::SavePoint) {
            gameData.GameStateWords[StateWord::resumeEvent] = event;
            gameData.GameStateWords[StateWord::resumeOffset] = int16_t(at + 1);
        }
        run.offset = at;
        const int jump = row.handler(instruction);
        at = int16_t(at + 1 + n + jump);
    }
    int16_t* header = gameData.GameStateWords;
    if (header[StateWord::currentPlace] == Place::Scene) {
        header[StateWord::sceneViewX] = header[StateWord::sceneX];
        header[StateWord::sceneViewY] = header[StateWord::sceneY];
    }
    return 0;
}

int reportUnknownInstruction(const int16_t* instruction)
{
    logError("unknown instruction %d\n", instruction[0]);
    showStatusMessage(-1, "%s", "发现没有实现的指令。请将错误日志发送给作者。");
    return 0;
}

int inst_endInstruction(const int16_t*)
{
    logError("Internal Error: game shouldn't enter inst_endInstruction().\n");
    throw ZYR_Exception(19, "Internal Error: game shouldn't enter inst_endInstruction().");
}

void logBadEventIndex(const int16_t* instruction, const char* what, int value)
{
    const RunFrame* run = runHolding(instruction);
    logWarning("event %d offset %d: instruction %d: %s %d is outside its table; the instruction does nothing.\n",
             run ? run->event : -1, run ? int(instruction - run->words) : -1, instruction[0], what, value);
}

void throwUnavailableInstruction(const int16_t* instruction)
{
    const int opcode = instruction[0];
    const bool hasParameter = opcode >= 0 && opcode < kInstructionCount && instructionTable[opcode].parameterCount > 0;
    throw ZYR_Exception(19, "未实现的指令 %d %d\n", opcode, hasParameter ? instruction[1] : 0);
}
