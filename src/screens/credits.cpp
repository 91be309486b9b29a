#include "screens/credits.h"

#include "base/zyr_color.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "ui/widgets/obj_picbox.h"
#include "ui/widgets/obj_text_view.h"
#include "world/media/animation_script.h"
#include "world/records/game_data.h"

namespace {

constexpr const char* kLogoScript = "mirel/ani_script/logo.txt";
constexpr const char* kCreditsText = "mirel/text/copyright.txt";
constexpr const char* kTitlePicture = "resource/open.png";
const ZYR_COLOR kVeil(1, 1, 1, 160);

} // namespace

int showCredits()
{
    int16_t& place = gameData.GameStateWords[StateWord::currentPlace];
    // The place comes back however the credits end.
    struct PlaceKeeper {
        int16_t& word;
        int16_t before;
        ~PlaceKeeper() { word = before; }
    } keeper{place, place};
    place = Place::Browsing;

    playAnimationScript(kLogoScript);

    char* text = nullptr;
    if (readWholeFile(kCreditsText, text) == 0) {
        struct TextOwner {
            char* text;
            ~TextOwner() { deleteBuffer(text); }
        } owned{text};
        CObjPicBox picture(nullptr);
        picture.put_obj_to_layer(2);
        picture.loadPicture(kTitlePicture);
        picture.set_position(0, 0);
        picture.set_visible(true);
        CObjTextView view(owned.text);
        // A dark veil inside the view's frame: the white credits read over
        // the title picture's bright sky and water.
        view.backgroundFill = kVeil;
        view.set_size(580, 400);
        view.set_position(30, 40);
        view.run();
    }
    return 0;
}
