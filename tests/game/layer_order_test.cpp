// The layers of src/ in one direction: no file includes a header of a layer
// above its own.  (The libraries already refuse a call upward when they link;
// this names the include line.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The layers bottom to top, as the build lists them.
std::vector<std::string> layerOrder()
{
    std::istringstream words(MIREL_LAYER_ORDER);
    std::vector<std::string> layers;
    for (std::string word; words >> word;)
        layers.push_back(word);
    return layers;
}

int levelOf(const std::vector<std::string>& layers, const std::string& name)
{
    auto found = std::find(layers.begin(), layers.end(), name);
    return found == layers.end() ? -1 : int(found - layers.begin());
}

} // namespace

TEST(LayerOrder, EveryFolderOfTheEngineIsALayer)
{
    const std::vector<std::string> layers = layerOrder();
    ASSERT_FALSE(layers.empty());
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(MIREL_SOURCE_DIR) / "src")) {
        if (entry.is_directory())
            EXPECT_GE(levelOf(layers, entry.path().filename().string()), 0)
                << "src/" << entry.path().filename().string() << " is not in the layer list";
    }
}

TEST(LayerOrder, NoIncludePointsToAHigherLayer)
{
    const std::vector<std::string> layers = layerOrder();
    const fs::path source = fs::path(MIREL_SOURCE_DIR) / "src";
    const std::regex include(R"(^\s*#\s*include\s*"([A-Za-z0-9_]+)/[^"]*")");
    std::vector<std::string> upward;
    size_t filesRead = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp" && extension != ".c"))
            continue;
        const fs::path relative = fs::relative(entry.path(), source);
        const int own = levelOf(layers, relative.begin()->string());
        if (own < 0)
            continue; // named by the test above
        ++filesRead;
        std::ifstream file(entry.path());
        std::string line;
        for (int number = 1; std::getline(file, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, include))
                continue;
            const int target = levelOf(layers, match[1].str());
            if (target > own)
                upward.push_back("src/" + relative.string() + ":" + std::to_string(number) + ": " + line + " (" +
                                 match[1].str() + " is above " + layers[size_t(own)] + ")");
        }
    }
    EXPECT_GT(filesRead, 0u);
    std::string report;
    for (const std::string& found : upward)
        report += found + "\n";
    EXPECT_TRUE(upward.empty()) << report;
}
