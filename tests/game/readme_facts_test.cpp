// What the READMEs tell a user to type stays true: every file of the tree a
// README names in code (`tests/runners/...`, `scripts/play`) is there, every
// program it names is one the build makes, and every option it gives a
// command (`--slot`, `--tsan`) is one that command reads.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = MIREL_SOURCE_DIR;

// The text of every file below `folder` whose name ends in one of `endings`
// (or, with no endings, every file), one after the other.
std::string folderText(const fs::path& folder, const std::vector<std::string>& endings = {})
{
    std::string text;
    if (!fs::is_directory(folder))
        return fs::is_regular_file(folder) ? readFileBytes(folder.string()) : "";
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = entry.path().filename().string();
        bool wanted = endings.empty();
        for (const std::string& ending : endings)
            wanted = wanted || (name.size() >= ending.size() && name.ends_with(ending));
        if (wanted)
            text += readFileBytes(entry.path().string());
    }
    return text;
}

// The spans a Markdown text puts in single backticks (a span may go on over a
// line end), and the indented command lines of its code blocks.
std::vector<std::string> codeOf(const std::string& markdown)
{
    std::vector<std::string> spans;
    const std::regex span("`([^`]+)`");
    for (std::sregex_iterator it(markdown.begin(), markdown.end(), span), end; it != end; ++it) {
        std::string code = (*it)[1].str();
        for (char& c : code)
            if (c == '\n')
                c = ' ';
        spans.push_back(code);
    }
    std::istringstream lines(markdown);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("    ", 0) == 0 && line.find_first_not_of(' ') != std::string::npos)
            spans.push_back(line.substr(line.find_first_not_of(' ')));
    return spans;
}

std::vector<std::string> wordsOf(const std::string& code)
{
    std::istringstream in(code);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// A command a README names, and where the options it reads are written.
struct Command {
    std::string name;
    fs::path source; // a file or a folder of the tree
};

// The commands the READMEs give, by the word that starts them.  A runner is
// named by its folder under tests/runners or its built path, the game by
// `mirel` or its built path.
bool commandOf(const std::string& word, Command& command)
{
    static const std::regex runner(R"(^(?:\S*/)?tests/runners/([a-z0-9_]+)(?:/[a-z0-9_]+)?$)");
    static const std::regex bareRunner(R"(^(battle_run|map_run|widget_run|velt_run|video_run|viewer_run)$)");
    static const std::regex script(R"(^(?:\S*/)?(scripts/[a-z-]+|\.ci/run)$)");
    std::smatch match;
    if (std::regex_match(word, match, runner) || std::regex_match(word, match, bareRunner)) {
        const std::string name = match[1].str();
        command = {name, name == "viewer_run" ? kSource / "tests/viewer/viewer_run"
                                              : kSource / "tests/runners" / name};
        return true;
    }
    if (std::regex_match(word, match, script)) {
        command = {match[1].str(), kSource / match[1].str()};
        return true;
    }
    if (word == "mirel" || word.ends_with("/src/mirel")) {
        command = {"mirel", kSource / "src/game"};
        return true;
    }
    if (word == "kovview" || word.ends_with("/qt/kovview")) {
        command = {"kovview", kSource / "viewer/qt"};
        return true;
    }
    return false;
}

// Whether a build puts a program at `path` (relative to the build folder): the
// folder of the tree that the path mirrors makes it.
bool buildMakes(const std::string& path)
{
    const fs::path program = path;
    const std::string lists = readFileBytes((kSource / program.parent_path() / "CMakeLists.txt").string());
    return lists.find("add_executable(" + program.filename().string() + " ") != std::string::npos;
}

// A word of code as a path or an option: without the brackets and the
// punctuation of the sentence around it.
std::string bareWord(std::string word)
{
    while (!word.empty() && std::string("[(").find(word.front()) != std::string::npos)
        word.erase(word.begin());
    while (!word.empty() && std::string(",.;:)]").find(word.back()) != std::string::npos)
        word.pop_back();
    return word;
}

// What a README's code says that the tree or the build does not hold, one
// line each.  Paths of the tree are read from the top of the tree or from the
// README's own folder; a path with a placeholder in capitals (`TARGET/`,
// `BUILD/`) stands for many and is not looked up.
std::string faultsOf(const std::string& readmeName, const std::string& markdown)
{
    static const std::regex treePath(
        R"(^(src|tests|tools|cmake|scripts|packreader|viewer|data|fuzz|bench|docs|\.ci)/[A-Za-z0-9_./-]*$)");
    static const std::regex placeholder(R"((^|/)[A-Z][A-Z_]*(-|/|$))");
    static const std::regex option(R"(^(--[a-z][a-z-]*)(?:[=\[].*)?$)");
    const fs::path readmeFolder = (kSource / readmeName).parent_path();
    std::set<std::string> faults;
    for (const std::string& code : codeOf(markdown)) {
        Command command;
        bool commanded = false;
        std::string options;
        for (const std::string& word : wordsOf(code)) {
            const std::string bare = bareWord(word);
            Command named;
            if (commandOf(bare, named)) {
                command = named;
                commanded = true;
                options = folderText(command.source, {".cpp", ".h"});
                if (!fs::exists(command.source))
                    faults.insert("`" + bare + "`: " + command.source.string() + " is not there");
                if (bare.rfind("build/", 0) == 0 && !buildMakes(bare.substr(6)))
                    faults.insert("`" + bare + "`: the build makes no " + bare.substr(6));
                // From a folder of the build (`cd build/demo && ../tests/runners/...`).
                else if (bare.find("tests/runners/") != std::string::npos && bare.rfind("build/", 0) != 0 &&
                         bare.rfind("../", 0) != 0)
                    faults.insert("`" + bare + "`: a runner is run from the build folder " +
                                  "(build/tests/runners/NAME/NAME), not from its source folder");
                continue;
            }
            std::smatch match;
            if (std::regex_match(bare, match, treePath) && !std::regex_search(bare, placeholder) &&
                !fs::exists(kSource / bare) && !fs::exists(readmeFolder / bare))
                faults.insert("`" + bare + "` is not in the tree");
            if (commanded && std::regex_match(bare, match, option) &&
                options.find("\"" + match[1].str()) == std::string::npos &&
                options.find(" " + match[1].str()) == std::string::npos)
                faults.insert("`" + command.name + " " + match[1].str() + "`: " + command.name +
                              " reads no such option");
        }
    }
    std::string text;
    for (const std::string& fault : faults)
        text += readmeName + ": " + fault + "\n";
    return text;
}

} // namespace

TEST(ReadmeFacts, EveryPathProgramAndOptionTheReadmesNameIsTrue)
{
    for (const char* readme : {"README.md", "tests/README.md", "data/demo/README.md", "fuzz/README.md",
                               "tests/fixtures/replays/README.md"}) {
        const std::string text = readFileBytes((kSource / readme).string());
        ASSERT_FALSE(text.empty()) << readme;
        EXPECT_EQ(faultsOf(readme, text), "");
    }
}

TEST(ReadmeFacts, AStalePathProgramOrOptionIsFound)
{
    const struct {
        const char* name;
        const char* markdown;
        const char* faults;
    } cases[] = {
        {"true",
         "Run `scripts/test --tsan`, then\n`build/tests/runners/battle_run/battle_run --data D\n[--verify F]`; "
         "see `src/game/` and `fuzz/findings/TARGET-1`.\n\n    scripts/setup --tests\n",
         ""},
        {"a file that is gone", "See `tests/runners/no_such_runner/main.cpp`.",
         "R: `tests/runners/no_such_runner/main.cpp` is not in the tree\n"},
        {"an option no command reads", "`build/tests/runners/battle_run/battle_run [--no-such-option N]`",
         "R: `battle_run --no-such-option`: battle_run reads no such option\n"},
        {"a script's option in a code block", "    scripts/test --no-such-option\n",
         "R: `scripts/test --no-such-option`: scripts/test reads no such option\n"},
        {"a runner run from its source folder", "`tests/runners/map_run DATA --title`",
         "R: `tests/runners/map_run`: a runner is run from the build folder (build/tests/runners/NAME/NAME), not "
         "from its source folder\n"},
        {"a program the build does not make", "`build/src/no_such_program`, `build/tests/runners/map_run/map_run2`",
         "R: `build/tests/runners/map_run/map_run2`: the build makes no tests/runners/map_run/map_run2\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(faultsOf("R", c.markdown), c.faults) << c.name;
}
