/*
 * Stages the opening and the endings as a picture with a text read over it. Both entry points put
 * up a full-screen CutSceneFrame, hang a picture box on it and pass the text file to the message
 * list. The objects are held by scope, so leaving a block takes them down. An ending first drops
 * the maps and sets the place word, then shows its pages, and starts the animation script only
 * after its frame is gone. A picture or text that cannot be loaded is logged and the scene goes
 * on.
 */
#include "world/media/cutscenes.h"

#include "base/log.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "platform/sdl_platform.h"
#include "ui/widgets/message_services.h"
#include "ui/objects/owned_object.h"
#include "ui/objects/zyr_object.h"
#include "ui/widgets/obj_picbox.h"
#include "world/media/animation_script.h"
#include "world/records/game_data.h"
#include "world/records/lead_name.h"
#include "world/maps/mode_switching.h"

#include <memory>

namespace {

const char* const kOpeningPicture = "resource/open.png";
const char* const kOpeningText = "mirel/text/start.txt";

// One step of an ending: the rows of a table are shown from first to last.
struct EndingPage {
    const char* picture;
    const char* text;
};

const EndingPage kEndingZero[] = {
    {"resource/end.png", "resource/text/end.txt"},
    {"resource/end1.png", "resource/text/end1.txt"},
    {"resource/end2.png", "resource/text/end2.txt"},
    {"resource/end3.png", "resource/text/end3.txt"},
};
// playEnding gives a fixed count of 1 for this table and the next, so a row added here also needs
// that count changed.
const EndingPage kEndingFour[] = {{"resource/end4.png", "mirel/text/end4.txt"}};
const EndingPage kEndingFive[] = {{"resource/end5.png", "mirel/text/end5.txt"}};

// The full-screen holder of the pictures (draw layer 2), deleted on every way out.
class CutSceneFrame {
public:
    CutSceneFrame()
    {
        auto* frame = new ZYR_Object(KIND_HOLDER, nullptr);
        frame_.reset(frame);
        frame->set_size(kLogicalScreenWidth, kLogicalScreenHeight);
        frame->put_obj_to_layer(LAYER_SCREENS);
        frame->set_visible(true);
        frame->set_enabled(true);
    }
    ZYR_Object* get() const { return frame_.get(); }

private:
    OwnedObject<ZYR_Object> frame_;
};

// The text file shown piece by piece (each as `shownAs` returns it, if
// given); a text that cannot be read is skipped.
void showTextFile(const char* path, std::string (*shownAs)(const char*) = nullptr)
{
    char* text = nullptr;
    if (readWholeFile(path, text) != 0) {
        logWarning("%s cannot be read: its text is not shown.\n", path);
        return;
    }
    // The buffer from readWholeFile goes back through deleteBuffer, and only after the message
    // list has finished with it.
    std::unique_ptr<char, void (*)(char*)> owned(text, [](char* buffer) { deleteBuffer(buffer); });
    showMessageList(owned.get(), shownAs);
}

} // namespace

void playOpeningIntro()
{
    CutSceneFrame frame;
    OwnedObject<CObjPicBox> box;
    box.reset(new CObjPicBox(frame.get()));
    std::unique_ptr<CGraphInterface> picture(loadImageSurface(kOpeningPicture));
    if (!picture) {
        logWarning("%s cannot be loaded: the opening shows a black picture.\n", kOpeningPicture);
        picture.reset(createSurface(kLogicalScreenWidth, kLogicalScreenHeight, 0));
        // Colour 0 is the transparent key.
        picture->fillRect(0, 0, kLogicalScreenWidth, kLogicalScreenHeight, 1, 1, 1, 255);
    }
    // Half-transparent near-black (alpha 127 of 255) darkens the picture, or the black substitute,
    // behind the text.
    picture->fillRect(0, 0, picture->width, picture->height, 1, 1, 1, 127);
    // The unique_ptr keeps ownership, so the surface lives on while the text below is shown.
    box->setPicture(picture.get());
    // The opening names the lead as the story's talks do: '&', '$' and '%'
    // become the parts of the name the player gave.
    showTextFile(kOpeningText, expandLeadNameInRichText);
}

void playEnding(int32_t n)
{
    deleteCurrentMaps();
    gameData.GameStateWords[StateWord::currentPlace] = Place::Ending;
    {
        // The inner block ends the frame's life before the status message and the script.
        CutSceneFrame frame;
        // For any other n the count stays 0, so the null `pages` is never read and only the script
        // plays.
        const EndingPage* pages = nullptr;
        size_t count = 0;
        if (n == 0) {
            pages = kEndingZero;
            count = std::size(kEndingZero);
        } else if (n == 4) {
            pages = kEndingFour;
            count = 1;
        } else if (n == 5) {
            pages = kEndingFive;
            count = 1;
        }
        for (size_t i = 0; i < count; ++i) {
            // A new box for each page: the old one is released at the end of the pass, before the
            // next picture is loaded.
            OwnedObject<CObjPicBox> box;
            box.reset(new CObjPicBox(frame.get()));
            if (box->loadPicture(pages[i].picture) != 0)
                logWarning("%s cannot be loaded: the ending's text is shown without it.\n", pages[i].picture);
            showTextFile(pages[i].text);
        }
    }
    showStatusMessage(2000, "%s", "提示：正在播放结局动画，可按Esc或鼠标右键跳过");
    playAnimationScript(kEndingAnimationScript);
}
