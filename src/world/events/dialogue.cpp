/*
 * Prepares story lines for the message box. runTalk() looks up a numbered text and may replace the
 * speaker with the lead, then passes both to runDialogue(), which sets the name on the frame
 * before it starts the box.
 */
#include "world/events/dialogue.h"

#include "base/headless_mode.h"
#include "base/log.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"
#include "world/records/lead_name.h"

#include <string>

namespace {

constexpr int32_t kLeadStandInFirst = 1363;
constexpr int32_t kLeadStandInLast = 1368;

} // namespace

void runDialogue(CObjMsgBox& box, const char* text, int32_t speaker, int32_t position, int32_t wait)
{
    if (showingSkipped()) {
        box.runDialogue(nullptr, speaker, position, wait); // keeps the position only
        return;
    }
    const int32_t shown = CObjMsgBox::dialogueSpeaker(speaker, position);
    const RoleRecord* role = shown >= 0 ? gameData.role(shown) : nullptr;
    if (role) {
        box.setSpeakerName(shownRoleName(*role).c_str());
    } else {
        box.setSpeakerName(nullptr);
        if (shown >= 0)
            speaker = -1; // not a role: no portrait either
    }
    // Held in a local so that the pointer stays valid during the call. A null text is passed on as
    // null, not as an empty string.
    const std::string expanded = text ? expandLeadNameInRichText(text) : std::string();
    box.runDialogue(text ? expanded.c_str() : nullptr, speaker, position, wait);
}

void runTalk(CObjMsgBox& box, int32_t talk, int32_t speaker, int32_t position, int32_t wait)
{
    const RoleRecord* lead = gameData.role(0);
    // With a nonzero Figure, speaker 1365 becomes role 0; otherwise the number goes on unchanged.
    if (speaker >= kLeadStandInFirst && speaker <= kLeadStandInLast && lead && (*lead)[RoleField::Figure] != 0)
        speaker = 0;
    const char* text = reinterpret_cast<const char*>(gameData.TalkTexts.entry(talk));
    if (!text) {
        logWarning("Talk text %d does not exist (the talk texts hold %d).\n", talk, gameData.TalkTexts.count);
        return;
    }
    runDialogue(box, text, speaker, position, wait);
}
