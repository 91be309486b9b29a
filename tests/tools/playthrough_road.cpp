/*
 * Builds the map runner's command lines from key scripts and picks the log lines that matter out
 * of its output. playthroughRoad reads the scripts into starts, playThroughStart runs one of them,
 * and the caller hands the printed output to playthroughWarnings. Nothing is kept in memory
 * between starts: the second one finds its save in the folder, so both must run in order on the
 * same folder.
 */
#include "playthrough_road.h"

#include "files/xml_config.h"
#include "support/text.h"

#include <fstream>
#include <sstream>

namespace {

const std::string kRoadRunner = std::string(MIREL_BINARY_DIR) + "/tests/runners/map_run/map_run";
const std::string kRoadScripts = std::string(MIREL_SOURCE_DIR) + "/tests/tools/playthrough/";

std::string roadLineTrimmed(std::string line)
{
    // Only the end of the line is cut, so a script with CRLF endings gives the same steps and a
    // line of spaces counts as blank. An indented "#" line would still be taken as a step.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

} // namespace

std::vector<std::string> playthroughSteps(const std::string& script)
{
    std::ifstream in(kRoadScripts + script);
    std::vector<std::string> steps;
    std::string line;
    while (std::getline(in, line)) {
        line = roadLineTrimmed(line);
        if (!line.empty() && line[0] != '#')
            steps.push_back(line);
    }
    return steps;
}

std::vector<std::string> playthroughStepsWithFight(const std::string& fight)
{
    std::ifstream in(kRoadScripts + "tablet_to_the_ending.txt");
    std::vector<std::string> steps;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        line = roadLineTrimmed(line);
        // The markers begin with "#" themselves, so both are tested before the filter below would
        // drop them. The fight's steps go in here, and the road's own are skipped until the end
        // marker.
        if (line.rfind("# === THE BANDIT FIGHT", 0) == 0) {
            inside = true;
            const std::vector<std::string> fought = playthroughSteps(fight);
            steps.insert(steps.end(), fought.begin(), fought.end());
            continue;
        }
        if (line.rfind("# === end of the bandit fight", 0) == 0) {
            inside = false;
            continue;
        }
        if (!inside && !line.empty() && line[0] != '#')
            steps.push_back(line);
    }
    return steps;
}

// Without a fight the marked part is played as it stands, its markers being plain "#" lines to
// playthroughSteps.
std::vector<PlaythroughStart> playthroughRoad(const std::string& fight)
{
    // The first start names the lead 林小舟 and rolls with seed 7.
    return {{"new_game_to_the_tablet.txt",
             {"--seed", "7", "--text", utf8(u8"林"), "--text", utf8(u8"小舟")},
             playthroughSteps("new_game_to_the_tablet.txt")},
            {"tablet_to_the_ending.txt",
             {},
             fight.empty() ? playthroughSteps("tablet_to_the_ending.txt") : playthroughStepsWithFight(fight)}};
}

void setPlaythroughSettings(const std::string& folder, const std::vector<std::pair<std::string, int>>& values)
{
    CXMLConfig config(folder + "/config.xml", false);
    for (const auto& [key, value] : values)
        config.setInt(key.c_str(), value, "");
    config.save();
}

ProgramResult playThroughStart(const std::string& folder, const PlaythroughStart& start,
                               const std::vector<std::string>& extra, const std::vector<std::string>& environment)
{
    std::vector<std::string> argv = {kRoadRunner, folder};
    if (start.title)
        argv.push_back("--title");
    argv.push_back("--levels");
    argv.insert(argv.end(), start.options.begin(), start.options.end());
    argv.insert(argv.end(), extra.begin(), extra.end());
    // The steps come last, one argument each; options and extra must stand before --keys.
    argv.push_back("--keys");
    argv.insert(argv.end(), start.steps.begin(), start.steps.end());
    return runProgram(argv, folder, environment);
}

std::vector<std::string> playthroughPictureNames(const PlaythroughStart& start)
{
    std::vector<std::string> names;
    // No kind is a prefix of another, so a step gives at most one name: "state:taught" gives
    // "taught". A label used twice is listed twice.
    for (const std::string& step : start.steps)
        for (const char* kind : {"shot:", "print:", "state:"})
            if (step.rfind(kind, 0) == 0)
                names.push_back(step.substr(std::string(kind).size()));
    return names;
}

std::vector<std::string> playthroughWarnings(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("log warning: ", 0) == 0 || line.rfind("log error: ", 0) == 0)
            lines.push_back(line);
    return lines;
}
