/*
 * Turns a text file of event instructions into lists of int16 words in two steps. assembleEvents
 * walks the lines once, appending opcodes and parameters to the draft of the event opened last and
 * noting labels and jumps as word positions. A jump may point forward, so its word stays 0 until
 * the whole file is read and finishEvent can fill in the distance. The drafts sit in a map by
 * event number and are then moved into a vector indexed by that number.
 */
#include "event_assembler.h"

#include "source_reader.h"

#include "world/events/event_extended.h"
#include "world/events/event_interpreter.h"

#include <map>

namespace {

struct PendingJump {
    size_t word;           // index of the parameter word
    size_t instructionEnd; // index of the word after the instruction
    std::string label;
    // Points into the lines held by the SourceFile, so a pending jump must not outlive that
    // object.
    const SourceLine* line;
};

struct EventDraft {
    std::vector<int16_t> words;
    std::map<std::string, size_t> labels;
    std::vector<PendingJump> jumps;
    const SourceLine* start = nullptr;
};

// The names of a table's rows and their numbers.
template <class Row, int N>
std::map<std::string, int> namesOf(const Row (&table)[N], uint16_t Row::*number)
{
    // The pointer to member picks which field is the number, so one template serves both tables.
    // If two rows share a name, the later one wins.
    std::map<std::string, int> names;
    for (const Row& row : table)
        names[row.name] = row.*number;
    return names;
}

const std::map<std::string, int>& opcodeNames()
{
    static const std::map<std::string, int> names = namesOf(instructionTable, &InstructionEntry::opcode);
    return names;
}

const std::map<std::string, int>& subInstructionNames()
{
    static const std::map<std::string, int> names = namesOf(extendedTable, &ExtendedEntry::subInstruction);
    return names;
}

void finishEvent(const SourceFile& file, EventDraft& event)
{
    for (const PendingJump& jump : event.jumps) {
        auto label = event.labels.find(jump.label);
        if (label == event.labels.end())
            file.fail(*jump.line, "no label \"" + jump.label + "\" in this event");
        // With the instruction ending at word 6, a label at word 10 gives 4 and a label at word 2
        // gives -4.
        const long distance = long(label->second) - long(jump.instructionEnd);
        event.words[jump.word] = int16_t(distance);
    }
    // Added after the labels were placed: a label behind the last instruction has the index of
    // this -1, so a jump there lands on the terminator.
    event.words.push_back(-1);
}

} // namespace

std::vector<std::vector<int16_t>> assembleEvents(const std::string& path, int minimumCount)
{
    SourceFile file(path);
    std::map<int, EventDraft> events;
    EventDraft* current = nullptr;
    for (const SourceLine& line : file.lines()) {
        const std::vector<std::string>& words = line.words;
        if (words[0] == "event") {
            if (words.size() != 2)
                file.fail(line, "expected \"event N\"");
            const int number = int(file.number(line, words[1], 0, 32767));
            if (events.count(number))
                file.fail(line, "event " + words[1] + " is written twice");
            // The pointer stays valid while later events are added, because std::map does not move
            // its elements.
            current = &events[number];
            current->start = &line;
            continue;
        }
        if (!current)
            file.fail(line, "an instruction before the first \"event N\"");
        if (words.size() == 1 && words[0].size() > 1 && words[0].back() == ':') {
            const std::string label = words[0].substr(0, words[0].size() - 1);
            // The number of words so far is the index that the next instruction's opcode will get.
            if (!current->labels.emplace(label, current->words.size()).second)
                file.fail(line, "label \"" + label + "\" is set twice");
            continue;
        }
        size_t first = 1;
        int opcode;
        if (words[0] == "op") {
            if (words.size() < 2)
                file.fail(line, "expected \"op K ...\"");
            opcode = int(file.number(line, words[1], 0, 86));
            first = 2;
        } else {
            auto named = opcodeNames().find(words[0]);
            if (named == opcodeNames().end())
                file.fail(line, "unknown instruction \"" + words[0] + "\"");
            opcode = named->second;
        }
        // The opcode is used as the row index, so the table's rows must stand in opcode order.
        const size_t count = instructionTable[opcode].parameterCount;
        if (words.size() - first != count)
            file.fail(line, std::string(instructionTable[opcode].name) + " takes " + std::to_string(count) +
                                " parameters");
        // Taken before the opcode is pushed: with 3 words so far and 2 parameters the end is 3 + 1
        // + 2 = 6.
        const size_t end = current->words.size() + 1 + count;
        current->words.push_back(int16_t(opcode));
        for (size_t i = first; i < words.size(); ++i) {
            if (words[i][0] == '@') {
                current->jumps.push_back({current->words.size(), end, words[i].substr(1), &line});
                // Holds the place so that the positions after it are already final.
                current->words.push_back(0);
            } else if (auto sub = subInstructionNames().find(words[i]);
                       opcode == Opcode::Extended && i == first && sub != subInstructionNames().end()) {
                current->words.push_back(int16_t(sub->second));
            } else {
                current->words.push_back(int16_t(file.number(line, words[i])));
            }
        }
    }

    int count = minimumCount;
    // The map is sorted, so its last key is the highest number: event 5 with a minimumCount of 3
    // gives 6 lists.
    if (!events.empty())
        count = std::max(count, events.rbegin()->first + 1);
    std::vector<std::vector<int16_t>> lists(size_t(count), std::vector<int16_t>{-1});
    for (auto& [number, event] : events) {
        finishEvent(file, event);
        lists[size_t(number)] = std::move(event.words);
    }
    return lists;
}
