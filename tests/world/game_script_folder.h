// Scripts the game runs, for a fixture that has a working folder: while it
// lives the script root is "velt/" of that folder (with an empty alias file),
// the script state is fresh and the scripts' bindings to the game are set up
// again by the first parser reset.  Everything is put back when it goes.
#pragma once

#include "script/script_runner.h"
#include "script/script_callouts.h"
#include "script/velt_builtins.h"
#include "support/temp_dir.h"
#include "world/bindings/script_bindings.h"

#include <string>

class GameScriptFolder {
public:
    explicit GameScriptFolder(TempDir& folder) : savedRoot_(scriptRoot)
    {
        scriptRoot = "velt/";
        folder.write("velt/alias.velt", "");
        resetScriptState();
        resetScriptBindings();
        scriptCallouts.setUp = initScriptBindings;
    }
    ~GameScriptFolder()
    {
        resetScriptState();
        resetScriptBindings();
        scriptCallouts.setUp = nullptr;
        scriptRoot = savedRoot_;
    }
    GameScriptFolder(const GameScriptFolder&) = delete;
    GameScriptFolder& operator=(const GameScriptFolder&) = delete;

private:
    std::string savedRoot_;
};
