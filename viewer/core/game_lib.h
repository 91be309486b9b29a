// GameLib: the game's library that reads the current layout's compressed
// files for the viewer, with its two functions.  The one used here works in
// process over the engine's archives; tests put doubles in its place.
//
// `LoadListFromZ` returns a list file by its bare name ("suit.bin"): the entry
// "list/<name>" of "resource/lists.z", matched without regard to case.
// `LoadRfromZX` returns the whole unscrambled record block (the RecordSet) of a
// save slot: slot 0 is the entry "save/Ranger.grp" of
// "resource/mirel_save0.zx", slot N (1 to 11) the entry "save/R<N>.grp" of
// "save/mirel_save<N>.zx".  Both return null on failure and write the byte
// count; the bytes belong to the library and stay valid until its next call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class GameLib {
public:
    virtual ~GameLib() = default;
    // Loads the library; false when it cannot be loaded.
    virtual bool load() = 0;
    // Whether the library exports each function.
    virtual bool hasListExport() const = 0;
    virtual bool hasRecordExport() const = 0;
    virtual const uint8_t* LoadListFromZ(const char* name, uint32_t* size) = 0;
    virtual const uint8_t* LoadRfromZX(int32_t slot, uint32_t* size) = 0;
};

// The in-process library over the archives of a game folder.
class ArchiveGameLib : public GameLib {
public:
    explicit ArchiveGameLib(std::string gameFolder);
    bool load() override { return true; }
    bool hasListExport() const override { return true; }
    bool hasRecordExport() const override { return true; }
    const uint8_t* LoadListFromZ(const char* name, uint32_t* size) override;
    const uint8_t* LoadRfromZX(int32_t slot, uint32_t* size) override;

private:
    // Copies the entry of the archive whose name matches without regard to
    // case into `buffer_`; false when the archive or the entry is missing.
    bool readEntry(const std::string& archive, const std::string& entry);

    std::string folder_;
    std::string buffer_;
};

// Makes the library for a game folder; LoadGameData calls it each time it
// runs in the current layout.
using GameLibFactory = std::function<std::unique_ptr<GameLib>(const std::string& gameFolder)>;
// Installs a factory (tests: doubles); an empty one restores the in-process
// library.
void setGameLibFactory(GameLibFactory factory);
std::unique_ptr<GameLib> makeGameLib(const std::string& gameFolder);
