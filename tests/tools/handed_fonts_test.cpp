// Fonts a player drops into the demo's resource/ and names in config.xml,
// through the real start: the widget runner starts the game's start-up on a
// copy of the demo and draws a message, the first text of the run.
#include "demo_folder_copy.h"

#include "base/text_encoding.h"
#include "files/xml_config.h"
#include "support/hostile_fonts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kWidgetRunner = std::string(MIREL_BINARY_DIR) + "/tests/runners/widget_run/widget_run";
const std::vector<std::string> kHeadless = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

// A font whose glyphs the font library refuses is tried at start and
// refused: logged, the game's font stands in for the run and config.xml
// keeps the name; the message is drawn and the run ends as usual.  A font
// whose glyph programs would run for seconds a glyph is taken: the game's
// light hinting never runs them.  A file that is no font is refused the same way.
TEST(HandedFonts, AFontConfigXmlNamesIsTriedAtStartAndTheGamesFontStandsInForOneRefused)
{
    struct Case {
        const char* file;
        std::string bytes;
        const char* logged; // "" when the font is taken
    };
    const Case cases[] = {
        {"cut.ttf", refusingFont(u"中"),
         "Font resource/cut.ttf is refused: it cannot draw 游 at 14 px (Text has zero width); the game's font "
         "resource/MSYH.TTF stands in."},
        {"slow.ttf", slowFont(), ""},
        {"none.ttf", std::string(65536, 'x'), "Font resource/none.ttf is refused: the font library does not open it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir folder;
        copyDemoFolder(folder.path());
        folder.write(std::string("resource/") + c.file, c.bytes);
        {
            CXMLConfig config(folder.file("config.xml"), false);
            for (const char* key : {"FirstTimeRun", "AutoUpdate", "Audio", "OpenGL"})
                config.setInt(key, 0, "");
            config.setString("FontName", c.file, "");
            config.save();
        }
        // A frame is drawn (and written) before the key: the message's text
        // (UTF-8 on the command line) is drawn.
        const ProgramResult run =
            runProgram({kWidgetRunner, folder.path(), "message", gbkToUtf8Escaped("国中AB"), "--keys", "return",
                        "--shot", folder.file("shot")},
                       folder.path(), kHeadless, 120);
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find("\nresult: "), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("xception"), std::string::npos) << run.output;
        const std::string logged = gbkToUtf8Escaped(c.logged);
        if (logged.empty())
            EXPECT_EQ(run.output.find("is refused"), std::string::npos) << run.output;
        else
            EXPECT_NE(run.output.find(logged), std::string::npos) << run.output;
        CXMLConfig kept(folder.file("config.xml"), false, true);
        EXPECT_EQ(kept.getString("FontName", "", ""), c.file);
    }
}

} // namespace
