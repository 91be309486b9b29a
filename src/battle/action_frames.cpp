/*
 * Keeps the frame lists by action number; loading checks, freeing and drawing ignore numbers
 * outside the table.
 */
#include "battle/action_frames.h"

IdxGrpPair ActionFrames[kActionCount];

bool actionFramesLoaded(int action)
{
    return action >= 0 && action < kActionCount && ActionFrames[action].entries != nullptr;
}

void freeActionFrames(int action)
{
    if (action >= 0 && action < kActionCount)
        freeIdxGrp(ActionFrames[action]);
}

void freeAllActionFrames()
{
    for (IdxGrpPair& frames : ActionFrames)
        freeIdxGrp(frames);
}

void drawActionFrame(CGraphInterface* target, int x, int y, int action, int frame,
                     const ZYR_RECT* clip, uint8_t alpha, uint8_t mode)
{
    // The frame limit matters because ids run on from action to action: frame kFramesPerAction
    // would name frame 0 of the next one.
    if (action < 0 || action >= kActionCount || frame < 0 || frame >= kFramesPerAction)
        return;
    target->drawPic(x, y, actionFrameId(action, frame), clip, alpha, mode);
}
