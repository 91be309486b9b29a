// Game folders and a clean viewer for the viewer's tests.  Current-layout
// folders are written with the engine's own writers (compressed archives, the
// word scrambler, the section index); previous-layout folders by the small
// Python script make_previous_layout.py from the file layout alone.
#pragma once

#include "game_tables.h"
#include "text_services.h"

#include "files/record_layouts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// UTF-8 to Big5 (the record fields' encoding).
std::string big5(const std::string& utf8);
// Writes a text into a record's Big5 text field of `width` bytes.
void setBig5(char* field, int width, const std::string& utf8);

// The content of a game: record tables, party, lists and talk texts.
struct ViewerGame {
    std::vector<RoleRecord> roles;
    std::vector<ItemRecord> items;
    int scenes = 2;
    std::vector<SkillRecord> arts;
    std::vector<ShopRecord> shops;
    std::vector<int16_t> team = std::vector<int16_t>(30, -1);
    // List files by bare name ("leave.bin"), as stored in "list/<name>".
    std::map<std::string, std::string> lists;
    // Talk texts (UTF-8), stored as the game stores them.
    std::vector<std::string> talk;

    // A small game: 4 roles, 5 items, 3 arts, 2 shops and every list file.
    static ViewerGame small();

    // The "Ranger.idx" of these tables.
    std::string sectionIndex() const;
    // The record block of a save (unscrambled): header and bag, then roles,
    // items, scenes, arts, shops and the party block.
    std::string recordSet() const;
};

// Writes the current layout: resource/mirel_save0.zx, resource/Ranger.idx,
// resource/lists.z and the loose talk pair.
void writeCurrentGame(const TempDir& folder, const ViewerGame& game);
// Writes save/mirel_save<slot>.zx holding the game's record block.
void writeCurrentSave(const TempDir& folder, int slot, const ViewerGame& game);

// The bytes of a list of records.
template <class Record>
std::string listBytes(const std::vector<Record>& records)
{
    return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(Record));
}

// Records every message instead of showing it, while it lives.
class MessageRecorder : public MessageSink {
public:
    MessageRecorder() { previous_ = setMessageSink(this); }
    ~MessageRecorder() override { setMessageSink(previous_); }
    void showMessage(const WideText& title, const WideText& text) override { messages.push_back({title, text}); }
    // The texts shown, in UTF-8.
    std::vector<std::string> texts() const;

    std::vector<std::pair<WideText, WideText>> messages;

private:
    MessageSink* previous_ = nullptr;
};

// Every viewer test starts from the program-start state and leaves it.
class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    MessageRecorder recorder;
};

// Runs one of the Python scripts next to the tests; its output and status.
ProgramResult runPython(const std::string& script, const std::vector<std::string>& arguments);

inline std::string u8(const WideText& text)
{
    return WideToUtf8(text);
}
