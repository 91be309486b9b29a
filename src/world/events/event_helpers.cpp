/*
 * Turns the numbers in an instruction's parameters into records, slots or checked indices, and
 * shows the names, notices and talks that handlers need. A number that fails its check is logged
 * through logBadEventIndex with the instruction pointer, from which the running event and offset
 * are found, and the caller gets null, -1 or false. Callers must test that result before using it,
 * since nothing is thrown here.
 */
#include "world/events/event_instructions.h"
#include "world/records/description_texts.h"

#include "ui/objects/owned_object.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/events/dialogue.h"
#include "world/events/event_interpreter.h"


RoleRecord* eventRole(const int16_t* instruction, int n)
{
    RoleRecord* role = gameData.role(n);
    if (!role)
        logBadEventIndex(instruction, "role", n);
    return role;
}

ItemRecord* eventItem(const int16_t* instruction, int n)
{
    // The fixed limit is tested first, so a number from kItemNumbers up is refused without asking
    // the table.
    ItemRecord* item = n < kItemNumbers ? gameData.item(n) : nullptr;
    if (!item)
        logBadEventIndex(instruction, "item", n);
    return item;
}

int eventScene(const int16_t* instruction, int parameter, int current)
{
    const int scene = parameter == current ? gameData.GameStateWords[StateWord::currentScene] : parameter;
    if (scene < 0 || scene >= kSceneCapacity) {
        logBadEventIndex(instruction, "scene", scene);
        return -1;
    }
    return scene;
}

SceneEvent* eventSlot(const int16_t* instruction, int scene, int event)
{
    if (scene < 0 || scene >= kSceneCapacity) {
        logBadEventIndex(instruction, "scene", scene);
        return nullptr;
    }
    if (event < 0 || event >= kSceneEventSlots) {
        logBadEventIndex(instruction, "scene event", event);
        return nullptr;
    }
    return &gameData.SceneEventTable[scene][event];
}

bool eventCell(const int16_t* instruction, int x, int y)
{
    if (x < 0 || x >= kSceneMapSize || y < 0 || y >= kSceneMapSize) {
        // Both coordinates go into one logged number: x 64 and y 5 appear as 4101.
        logBadEventIndex(instruction, "cell x * 64 + y", x * kSceneMapSize + y);
        return false;
    }
    return true;
}

bool eventLayer(const int16_t* instruction, int layer)
{
    if (layer < 0 || layer >= kSceneLayerCount) {
        logBadEventIndex(instruction, "layer", layer);
        return false;
    }
    return true;
}

std::string eventItemName(int item)
{
    return itemName(item);
}

void showEventNotice(const char* text, int style)
{
    const ZYR_COLOR unset; // packed 0: the box's own text colour
    showNoticeMessage(text, &unset, 0, style);
}

void showEventTalk(int talk, int portrait, int position)
{
    OwnedObject<CObjMsgBox> box; // a shutdown in the talk may delete it
    box.reset(new CObjMsgBox(nullptr));
    runTalk(*box.get(), talk, portrait, position, 0);
}

bool inScene()
{
    return gameData.GameStateWords[StateWord::currentPlace] == Place::Scene;
}
