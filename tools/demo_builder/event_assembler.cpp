#include "event_assembler.h"

#include "source_reader.h"

#include <map>

const EventOpcode kEventOpcodes[87] = {
    {"redraw", 0},          {"talk", 3},              {"item", 2},              {"set_event", 13},
    {"item_used", 3},       {"ask_fight", 2},         {"battle", 4},            {"end", 0},
    {"nop", 1},             {"ask_join", 2},          {"join", 1},              {"ask", 2},
    {"rest", 0},            {"redraw_all", 0},        {"fade", 0},              {"game_over", 0},
    {"in_party", 3},        {"set_tile", 5},          {"owns_item", 3},         {"place_lead", 2},
    {"party_full", 2},      {"leave", 1},             {"drain_force", 0},       {"set_poison", 2},
    {"op24", 0},            {"walk_straight", 4},     {"add_event_scripts", 5}, {"event_animation", 3},
    {"morality_in", 5},     {"attack_in", 5},         {"walk_path", 4},         {"money", 3},
    {"item_short", 2},      {"op33", 3},              {"aptitude_up", 2},       {"learn_art", 4},
    {"sex_is", 3},          {"morality_up", 1},       {"replace_tiles", 4},     {"open_scene", 1},
    {"set_facing", 1},      {"role_gains_item", 3},   {"woman_in_party", 2},    {"obtained", 3},
    {"op44", 6},            {"light_up", 2},          {"force_up", 2},          {"attack_up", 2},
    {"life_up", 2},         {"balanced_force", 2},    {"extended", 7},          {"remark", 0},
    {"show_morality", 0},   {"show_reputation", 0},   {"open_all_scenes", 0},   {"event_action_is", 4},
    {"reputation_up", 2},   {"pass", 0},              {"op58", 0},              {"dismiss_companions", 0},
    {"event_picture_is", 5}, {"skip", 2},             {"end_playthrough", 1},   {"set_sex", 2},
    {"op64", 0},            {"pass_too", 0},          {"music", 1},             {"sound", 1},
    {"summon_companions", 0}, {"obtained_owned", 3},  {"companion_list", 0},    {"save_point", 0},
    {"obtained_owned_too", 3}, {"switch_portrait", 1}, {"forge", 1},            {"battle_rounds", 3},
    {"sell", 1},            {"new_task", 1},          {"task_done", 1},         {"defence_up", 2},
    {"skill_up", 3},        {"free_slots", 3},        {"playthrough_at_least", 3}, {"level_below", 4},
    {"all_companions_leave", 0}, {"random_event", 14}, {"battle_alone", 4},
};

namespace {

struct PendingJump {
    size_t word;           // index of the parameter word
    size_t instructionEnd; // index of the word after the instruction
    std::string label;
    const SourceLine* line;
};

struct EventDraft {
    std::vector<int16_t> words;
    std::map<std::string, size_t> labels;
    std::vector<PendingJump> jumps;
    const SourceLine* start = nullptr;
};

const std::map<std::string, int>& opcodeNames()
{
    static const std::map<std::string, int> names = [] {
        std::map<std::string, int> m;
        for (int op = 0; op < 87; ++op)
            m[kEventOpcodes[op].name] = op;
        return m;
    }();
    return names;
}

void finishEvent(const SourceFile& file, EventDraft& event)
{
    for (const PendingJump& jump : event.jumps) {
        auto label = event.labels.find(jump.label);
        if (label == event.labels.end())
            file.fail(*jump.line, "no label \"" + jump.label + "\" in this event");
        const long distance = long(label->second) - long(jump.instructionEnd);
        event.words[jump.word] = int16_t(distance);
    }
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
            current = &events[number];
            current->start = &line;
            continue;
        }
        if (!current)
            file.fail(line, "an instruction before the first \"event N\"");
        if (words.size() == 1 && words[0].size() > 1 && words[0].back() == ':') {
            const std::string label = words[0].substr(0, words[0].size() - 1);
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
        const size_t count = kEventOpcodes[opcode].parameters;
        if (words.size() - first != count)
            file.fail(line, std::string(kEventOpcodes[opcode].name) + " takes " + std::to_string(count) +
                                " parameters");
        const size_t end = current->words.size() + 1 + count;
        current->words.push_back(int16_t(opcode));
        for (size_t i = first; i < words.size(); ++i) {
            if (words[i][0] == '@') {
                current->jumps.push_back({current->words.size(), end, words[i].substr(1), &line});
                current->words.push_back(0);
            } else {
                current->words.push_back(int16_t(file.number(line, words[i])));
            }
        }
    }

    int count = minimumCount;
    if (!events.empty())
        count = std::max(count, events.rbegin()->first + 1);
    std::vector<std::vector<int16_t>> lists(size_t(count), std::vector<int16_t>{-1});
    for (auto& [number, event] : events) {
        finishEvent(file, event);
        lists[size_t(number)] = std::move(event.words);
    }
    return lists;
}
