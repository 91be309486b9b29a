// Story dialogue over the message box: the game-data side of it.  The box
// shows what it is given; here the lead's name goes into the text, the
// speaker's name comes from the role table and the talk texts are looked up.
#pragma once

#include <cstdint>

class CObjMsgBox;

// CObjMsgBox::runDialogue with the lead's name put into the text and the
// speaker's name (role name field, lead's name put in) on the frame.  A
// speaker that is not a role of the table shows no portrait and no name.
void runDialogue(CObjMsgBox& box, const char* text, int32_t speaker, int32_t position, int32_t wait);
// runDialogue with talk text number `talk`.  Speakers 1363..1368 stand for
// the lead (role 0) when the lead has a head picture.  A talk number outside
// the talk texts shows nothing and is logged.
void runTalk(CObjMsgBox& box, int32_t talk, int32_t speaker, int32_t position, int32_t wait);
