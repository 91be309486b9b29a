// The maps of the tree match it: every folder of src/ is a row of the README's
// layout table and a line of src/CMakeLists.txt's opening comment, every room
// (a folder inside a layer) is named there as `room/`, and neither names a
// room that is not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string fileText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Per layer folder, its rooms as "room/" (a room inside a room as "room/inner/").
std::map<std::string, std::set<std::string>> treeOfSrc()
{
    std::map<std::string, std::set<std::string>> tree;
    const fs::path src = fs::path(MIREL_SOURCE_DIR) / "src";
    for (const fs::directory_entry& layer : fs::directory_iterator(src)) {
        if (!layer.is_directory())
            continue;
        std::set<std::string>& rooms = tree[layer.path().filename().string()];
        for (const fs::directory_entry& room : fs::recursive_directory_iterator(layer.path()))
            if (room.is_directory())
                rooms.insert(fs::relative(room.path(), layer.path()).generic_string() + "/");
    }
    return tree;
}

// The README's layout table: per layer row, the text describing it.
std::map<std::string, std::string> readmeLayout()
{
    const std::string readme = fileText(fs::path(MIREL_SOURCE_DIR) / "README.md");
    const size_t start = readme.find("\n## Layout\n");
    if (start == std::string::npos)
        return {};
    const size_t end = readme.find("\n## ", start + 1);
    std::istringstream section(readme.substr(start, end == std::string::npos ? std::string::npos : end - start));
    const std::regex row(R"(^\| `([a-z]+)` \| (.*) \|$)");
    std::map<std::string, std::string> layout;
    for (std::string line; std::getline(section, line);) {
        std::smatch match;
        if (std::regex_match(line, match, row))
            layout[match[1].str()] = match[2].str();
    }
    return layout;
}

// The opening comment of src/CMakeLists.txt: per layer line ("#   name  text"
// and the indented lines that go on with it), its text.
std::map<std::string, std::string> cmakeLayout()
{
    std::istringstream text(fileText(fs::path(MIREL_SOURCE_DIR) / "src" / "CMakeLists.txt"));
    const std::regex first(R"(^#   ([a-z]+) +(.*)$)");
    const std::regex more(R"(^#     +(.*)$)");
    std::map<std::string, std::string> layout;
    std::string current;
    for (std::string line; std::getline(text, line) && line.rfind('#', 0) == 0;) {
        std::smatch match;
        if (std::regex_match(line, match, first)) {
            current = match[1].str();
            layout[current] = match[2].str();
        } else if (!current.empty() && std::regex_match(line, match, more)) {
            layout[current] += " " + match[1].str();
        } else {
            current.clear();
        }
    }
    return layout;
}

// The rooms a map's text names: the words ending in '/' ("`ai/`" or "ai/"),
// not a word that only holds one ("save/load").
std::set<std::string> roomsNamed(const std::string& text)
{
    const std::regex room(R"((?:^|[ `])([a-z_]+/(?:[a-z_]+/)*)(?=[ `),;.]|$))");
    std::set<std::string> named;
    for (std::sregex_iterator it(text.begin(), text.end(), room), end; it != end; ++it)
        named.insert((*it)[1].str());
    return named;
}

using Tree = std::map<std::string, std::set<std::string>>;

// Where a map and the tree part, one line each.
std::string mapFaults(const Tree& tree, const std::map<std::string, std::string>& map)
{
    std::string faults;
    for (const auto& [layer, rooms] : tree) {
        const auto row = map.find(layer);
        if (row == map.end()) {
            faults += "no entry for src/" + layer + "\n";
            continue;
        }
        const std::set<std::string> named = roomsNamed(row->second);
        for (const std::string& room : rooms)
            if (!named.count(room))
                faults += "src/" + layer + "/" + room + " is not named\n";
        for (const std::string& room : named)
            if (!rooms.count(room))
                faults += "src/" + layer + "/" + room + " is named but not there\n";
    }
    for (const auto& [layer, text] : map)
        if (!tree.count(layer))
            faults += "the layer " + layer + " is named but src/ does not hold it\n";
    return faults;
}

} // namespace

TEST(TreeMaps, TheReadmeLayoutNamesEveryLayerAndRoomOfSrc)
{
    const Tree tree = treeOfSrc();
    ASSERT_GT(tree.size(), 10u);
    ASSERT_TRUE(tree.at("battle").count("ai/"));
    const auto layout = readmeLayout();
    ASSERT_FALSE(layout.empty()) << "README.md has no layout table";
    EXPECT_EQ(mapFaults(tree, layout), "") << "README.md's layout table";
}

TEST(TreeMaps, TheBuildsCommentNamesEveryLayerAndRoomOfSrc)
{
    const auto layout = cmakeLayout();
    ASSERT_FALSE(layout.empty()) << "src/CMakeLists.txt opens with no layout";
    EXPECT_EQ(mapFaults(treeOfSrc(), layout), "") << "src/CMakeLists.txt's opening comment";
}

TEST(TreeMaps, AMapThatMissesOrInventsAFolderIsFound)
{
    const Tree tree = {{"battle", {"ai/", "loop/", "loop/parts/"}}, {"ui", {}}};
    const struct {
        const char* name;
        std::map<std::string, std::string> map;
        const char* faults;
    } cases[] = {
        {"matching",
         {{"battle", "rooms: `ai/` (the computer), loop/ loop/parts/; frames"}, {"ui", "the save/load box"}},
         ""},
        {"a room missing", {{"battle", "rooms: `ai/`, loop/"}, {"ui", ""}}, "src/battle/loop/parts/ is not named\n"},
        {"a room invented",
         {{"battle", "`ai/` `loop/` `loop/parts/` `view/`"}, {"ui", ""}},
         "src/battle/view/ is named but not there\n"},
        {"a layer missing", {{"battle", "ai/ loop/ loop/parts/"}}, "no entry for src/ui\n"},
        {"a layer invented",
         {{"battle", "ai/ loop/ loop/parts/"}, {"ui", ""}, {"web", ""}},
         "the layer web is named but src/ does not hold it\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mapFaults(tree, c.map), c.faults) << c.name;
}
