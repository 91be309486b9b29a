// Text, talk and question instructions: story dialogue, notices, the
// yes/no questions and the task list.
#include "world/events/event_instructions.h"

#include "base/log.h"
#include "ui/objects/zyr_object.h"
#include "ui/widgets/message_services.h"
#include "world/events/event_interpreter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Question kinds of the boxes: 9 fight and no, 8 yes and no.
constexpr int kFightOrNo = 9;
constexpr int kYesOrNo = 8;

// Turns the answer into a jump: a result of 0 from askYesNo takes the offset in instruction[1],
// any other result the one in instruction[2]. The question instructions below hand the value of
// jumpBy on unchanged.
int ask(const int16_t* instruction, const char* text, int kind)
{
    return askYesNo(text, kind, 1) == 0 ? jumpBy(instruction[1]) : jumpBy(instruction[2]);
}

// The talk texts run 2547..2564 for the random remark.
constexpr int kFirstRemark = 2547;
constexpr int kRemarkCount = 18;
constexpr int kRemarkPortrait = 114;

// Talk text n, or null (logged) outside the talk table.
const char* eventTalkText(const int16_t* instruction, int n)
{
    const char* text = reinterpret_cast<const char*>(gameData.TalkTexts.entry(n));
    if (!text)
        logBadEventIndex(instruction, "talk", n);
    return text;
}

} // namespace

int inst_requestFullRedraw(const int16_t*)
{
    requestFullRedraw();
    return 0;
}

int inst_talk(const int16_t* instruction)
{
    // Read as unsigned, so talk numbers above 32767 survive the int16 word: -25536 stands for
    // 40000. The text is fetched only to check the number; a bad one is logged and nothing is
    // shown.
    const int talk = uint16_t(instruction[1]);
    if (eventTalkText(instruction, talk))
        showEventTalk(talk, instruction[2], instruction[3]);
    return 0;
}

int inst_askFight(const int16_t* instruction)
{
    return ask(instruction, "是否与之战斗？", kFightOrNo);
}

int inst_noOperation(const int16_t*)
{
    return 0;
}

int inst_askJoin(const int16_t* instruction)
{
    return ask(instruction, "是否要求加入？", kYesOrNo);
}

int inst_askYesNo(const int16_t* instruction)
{
    return ask(instruction, "请选择是或否。", kYesOrNo);
}

int inst_randomRemark(const int16_t*)
{
    // The remainder is 0..17: a rand() of 40 leaves 4 and shows text 2551.
    showEventTalk(kFirstRemark + rand() % kRemarkCount, kRemarkPortrait, 0);
    return 0;
}

int inst_showMorality(const int16_t*)
{
    const RoleRecord* lead = gameData.role(0);
    char text[64];
    // Without a record for role 0 the notice shows 0.
    std::snprintf(text, sizeof text, "您的道德指数为%d", lead ? (*lead)[RoleField::Morality] : 0);
    showEventNotice(text, NoticeStyle::Other);
    return 0;
}

int inst_showReputation(const int16_t*)
{
    const RoleRecord* lead = gameData.role(0);
    char text[64];
    std::snprintf(text, sizeof text, "您的声望指数为%d", lead ? (*lead)[RoleField::Kills] : 0);
    showEventNotice(text, NoticeStyle::Other);
    return 0;
}

int inst_pass(const int16_t*)
{
    return 0;
}

int inst_task(const int16_t* instruction)
{
    const uint16_t task = uint16_t(instruction[1]);
    const char* text = eventTalkText(instruction, task);
    if (!text)
        return 0;
    std::vector<uint16_t>& tasks = gameData.TaskList;
    const auto found = std::find(tasks.begin(), tasks.end(), task);
    // Opcode 77 gives the task; any other opcode handled here completes it.
    const bool given = instruction[0] == 77;
    // A task is added only when absent, so giving it twice leaves one entry to erase later. Giving
    // a listed task or completing an unlisted one leaves the list as it is, yet the notice below
    // still appears.
    if (given && found == tasks.end())
        tasks.push_back(task);
    else if (!given && found != tasks.end())
        tasks.erase(found);
    char notice[1000];
    std::snprintf(notice, sizeof notice, given ? "新任务：%s" : "任务完成：%s", text);
    showEventNotice(notice, NoticeStyle::Task);
    return 0;
}
