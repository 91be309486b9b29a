// The layers of src/ in one direction: no file of src/<layer>/ or of its tests
// in tests/<layer>/ includes a header of a layer above its own.  (The
// libraries already refuse a call upward when they link; this names the
// include line.)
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
        if (entry.is_directory()) {
            EXPECT_GE(levelOf(layers, entry.path().filename().string()), 0)
                << "src/" << entry.path().filename().string() << " is not in the layer list";
        }
    }
}

namespace {

// The include lines of the files below `root`/<layer>/ that point to a higher
// layer; `filesRead` counts the files of a layer that were read.
std::vector<std::string> upwardIncludes(const fs::path& root, const std::string& rootName,
                                        const std::vector<std::string>& layers, size_t& filesRead)
{
    const std::regex include(R"(^\s*#\s*include\s*"([A-Za-z0-9_]+)/[^"]*")");
    std::vector<std::string> upward;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp" && extension != ".c"))
            continue;
        const fs::path relative = fs::relative(entry.path(), root);
        const int own = levelOf(layers, relative.begin()->string());
        if (own < 0)
            continue; // not a layer's folder (tests/support, tests/runners ...)
        ++filesRead;
        std::ifstream file(entry.path());
        std::string line;
        for (int number = 1; std::getline(file, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, include))
                continue;
            const int target = levelOf(layers, match[1].str());
            if (target > own)
                upward.push_back(rootName + "/" + relative.string() + ":" + std::to_string(number) + ": " + line +
                                 " (" + match[1].str() + " is above " + layers[size_t(own)] + ")");
        }
    }
    return upward;
}

} // namespace

TEST(LayerOrder, NoIncludePointsToAHigherLayer)
{
    const std::vector<std::string> layers = layerOrder();
    for (const char* rootName : {"src", "tests"}) {
        SCOPED_TRACE(rootName);
        size_t filesRead = 0;
        const std::vector<std::string> upward =
            upwardIncludes(fs::path(MIREL_SOURCE_DIR) / rootName, rootName, layers, filesRead);
        EXPECT_GT(filesRead, 0u);
        std::string report;
        for (const std::string& found : upward)
            report += found + "\n";
        EXPECT_TRUE(upward.empty()) << report;
    }
}
