// Fuzz target of a save slot's picture as the save and load panel shows it:
// the input is "save/save1.png", read within the bounds of a slot's picture
// (its file and the size its PNG header declares), decoded and stretched to
// the panel's 520 x 390.  A picture that comes back has that size.
#include "fuzz_support.h"
#include "files/player_file_gate.h"

#include "graphics/graph_interface.h"
#include "world/saves/save_thumbnail.h"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkFolder();
    fuzz::watchReach("a slot picture decoded and stretched for the panel");
    // The reader answers within its kind's time budget, or the input is slow.
    const fuzz::InputTimeLimit limit(playerFileBudgetMs(PlayerFileKind::SlotPicture));
    mkdir("save", 0755);
    fuzz::writeFile("save/save1.png", data, size);
    std::unique_ptr<CGraphInterface> picture(loadSlotPicture(1, 520, 390));
    if (picture) {
        if (picture->width != 520 || picture->height != 390 || !picture->getSDLSurface())
            abort();
        fuzz::reached();
    }
    return 0;
}
