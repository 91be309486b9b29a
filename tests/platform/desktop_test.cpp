/*
 * Exercises the calls that leave the game for the desktop: opening addresses and folders, starting
 * the updater, showing messages and asking for text. The first two run against fake shell scripts
 * that write their arguments to a file, which the tests read back byte for byte. The dialogs are
 * tested in three ways: through hooks that stand in for the toolkit, through the console fallback,
 * and through real GTK windows driven by timers while the dialog call blocks. Environment
 * variables, settings, hooks and the quit flag are shared by the whole process, so the fixtures
 * and scoped objects reset them between tests.
 */
#include "platform/desktop.h"

#include "files/settings.h"
#include "base/text_encoding.h"
#include "support/log_guard.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_gaps.h"
#include "support/text.h"
#include "platform/platform_seams.h"
#include "platform/quit_signal.h"
#include "base/zyr_exception.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Writes an executable shell script.
void writeScript(const TempDir& dir, const std::string& relative, const std::string& body)
{
    dir.write(relative, "#!/bin/sh\n" + body);
    // The execute bits are needed because the script is started as a program. A failed ASSERT
    // leaves only this helper; the test that called it goes on.
    ASSERT_EQ(chmod(dir.file(relative).c_str(), 0755), 0);
}

// A fake program that records its arguments, NUL-separated, into $RECORD_FILE.
const char* const kRecordArguments = "printf '%s\\0' \"$@\" > \"$RECORD_FILE.tmp\"\n"
                                     "mv \"$RECORD_FILE.tmp\" \"$RECORD_FILE\"\n";

// Splits the record at its NULs, which keeps spaces, quotes, newlines and empty arguments apart.
// The bytes "-q", NUL, "x", NUL give {"-q", "x"}: start moves from 0 to 3 to 5, the size, and the
// loop ends. Relies on a NUL after every argument, the last one included, as the fake program's
// printf writes them.
std::vector<std::string> recordedArguments(const std::string& path)
{
    std::string bytes = readFileBytes(path);
    std::vector<std::string> args;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\0', start);
        args.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

// Waits (a minute at most, which only a process that never writes it needs)
// for a file written by a background process.
bool waitForFile(const std::string& path)
{
    for (int i = 0; i < 60000; ++i) {
        // Existence is enough to go by: the scripts write under a .tmp name and rename, so the
        // final name appears only with its full content.
        if (access(path.c_str(), F_OK) == 0)
            return true;
        usleep(1000);
    }
    return false;
}

// Puts a fake xdg-open in front of any real one, so a test sees exactly what would have been
// opened and nothing opens on the desktop.
class OpenerTest : public testing::Test {
protected:
    void SetUp() override { writeScript(bin, "xdg-open", kRecordArguments); }

    // Runs the opener on a target and returns what the fake opener received
    // (nothing when it was not run).
    std::vector<std::string> open(const char* target, bool expectRun)
    {
        // Drops the record of the call before; otherwise a refused target would seem to have
        // reached the opener with the old arguments.
        remove(record.c_str());
        // EXPECT and not ASSERT, because a function that returns a value cannot use gtest's fatal
        // checks.
        EXPECT_EQ(openExternal(target), expectRun) << (target ? target : "(null)");
        // openExternal waits for the opener: the record is there at once.
        return recordedArguments(record);
    }

    // The order of these members matters: record and both environment entries are built from the
    // folders above them, and on destruction they end before those folders do.
    TempDir bin;
    TempDir data;
    std::string record = data.file("opener.args");
    // The fake folder comes first so that its xdg-open wins the search. The old PATH stays behind
    // it because the script itself needs mv.
    ScopedEnv path{"PATH", bin.path() + ":" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")};
    ScopedEnv recordFile{"RECORD_FILE", record};
};

} // namespace

// Quotes, spaces, $(id) and backticks must arrive untouched in a single argument, which holds only
// if no shell ever parses the target. The upper-case address shows that the scheme is matched
// without regard to case.
TEST_F(OpenerTest, AddressesAndFoldersArriveAsOneUnchangedArgument)
{
    // The folder has to exist: a path that names no folder is refused, as the next test shows.
    data.makeDir("save folder");
    const std::string targets[] = {
        "https://example.com/a page's notes;rm -rf x \"quoted\" $(id) `id` |&",
        "http://example.com/path?q=1&r=2",
        "HTTPS://EXAMPLE.COM/",
        data.file("save folder"),
    };
    for (const std::string& target : targets)
        EXPECT_EQ(open(target.c_str(), true), std::vector<std::string>{target});
}

// Covers what must be refused: text that would read as an option, schemes other than http and
// https, an empty target and paths that are not folders.
TEST_F(OpenerTest, AnythingElseNeverReachesTheOpener)
{
    // This file exists, so its refusal shows that a local path passes only when it is a folder,
    // not merely when it is there.
    data.write("notes.txt", "x");
    const std::string targets[] = {
        "file:///etc/passwd", "-x", "--help", "-", "javascript:alert(1)", "", data.file("notes.txt"),
        data.file("no such folder"), "ftp://example.com/",
    };
    for (const std::string& target : targets) {
        ExpectLogged refused("Refused to open \"" + target + "\"");
        LoggedSince logged;
        EXPECT_TRUE(open(target.c_str(), false).empty()) << target;
        std::string log = logged.consoleText();
        EXPECT_NE(log.find("Refused to open"), std::string::npos) << target;
    }
    // A null target is refused and logged just like an empty one.
    ExpectLogged refused("Refused to open \"\"");
    EXPECT_TRUE(open(nullptr, false).empty());
}

TEST_F(OpenerTest, AMissingOpenerIsLogged)
{
    // The data folder becomes the whole PATH and holds no xdg-open. This hides the fixture's own
    // PATH entry for the length of the test.
    ScopedEnv emptyPath("PATH", data.path());
    ExpectLogged cannotStart("Cannot start xdg-open.");
    LoggedSince logged;
    EXPECT_FALSE(openExternal("https://example.com/"));
    EXPECT_EQ(logged.consoleText(), "Cannot start xdg-open.\n");
}

namespace {

// Works inside a temporary data folder because the updater is started by the relative name
// ./mirel_updater.
class UpdaterTest : public testing::Test {
protected:
    void SetUp() override { resetSettingsGlobals(); }
    void TearDown() override { resetSettingsGlobals(); }

    TempDir data;
    ScopedChdir inData{data.path()};
    std::string record = data.file("updater.args");
    ScopedEnv recordFile{"RECORD_FILE", record};
};

} // namespace

TEST_F(UpdaterTest, StartsInTheBackgroundWithItsArgumentsAndOutputDiscarded)
{
    // The fake updater talks on standard output, records its arguments and its
    // process number (each renamed into place: never read half written) and
    // then stays running; the game must not wait for it.
    writeScript(data, "mirel_updater",
                std::string("echo updater-noise\n") + kRecordArguments +
                    "echo $$ > \"$RECORD_FILE.pid.tmp\"\nmv \"$RECORD_FILE.pid.tmp\" \"$RECORD_FILE.pid\"\n"
                    "exec sleep 600\n");
    AutoUpdate = 1;
    // What reaches the game's standard output is the point here, not its log.
    testing::internal::CaptureStdout();
    startUpdater();
    // The script prints its noise first, then writes the arguments, then the process number. Once
    // both files exist, any noise that was going to reach the captured output is already in it.
    bool recorded = waitForFile(record) && waitForFile(record + ".pid");
    std::string output = testing::internal::GetCapturedStdout();
    // Checked only after the capture has ended, so that a failure here does not leave standard
    // output redirected for later tests.
    ASSERT_TRUE(recorded);
    const std::vector<std::string> arguments = recordedArguments(record);
    EXPECT_EQ(arguments,
              (std::vector<std::string>{"-q", kPatchDescriptionAddress, "-O", "updatepatch.zml", "--timeout=30"}));
    // Fetched over https, from the download server's gamepatch.zml.
    ASSERT_EQ(arguments.size(), 5u);
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with".
    EXPECT_EQ(arguments[1].rfind("https://", 0), 0u) << arguments[1];
    EXPECT_TRUE(arguments[1].ends_with("/gamepatch.zml")) << arguments[1];
    EXPECT_EQ(output.find("updater-noise"), std::string::npos);
    // Nothing is left for the game to reap.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    // ECHILD means the process has no children at all. A child still running would have made
    // waitpid return 0, so the updater must not be a child of the game.
    EXPECT_EQ(errno, ECHILD);

    // Still running after startUpdater returned: the game did not wait.
    pid_t updater = atoi(readFileBytes(record + ".pid").c_str());
    // atoi gives 0 for text without a number, and kill with 0 would signal the test's whole
    // process group; the ASSERT stops the test before that.
    ASSERT_GT(updater, 0);
    // Signal 0 delivers nothing and only tells whether the process exists. The number is still the
    // right one because exec keeps it when the shell becomes sleep.
    EXPECT_EQ(kill(updater, 0), 0);
    // Without this the sleep would outlive the test by up to ten minutes.
    kill(updater, SIGTERM);
}

// Goes through three states in turn: switched off (silent), switched on with no updater (one Info
// line), and an updater that is there but cannot run (an error).
TEST_F(UpdaterTest, StartsOnlyWhenAutoUpdateIsOnAndTellsAMissingUpdaterQuietly)
{
    AutoUpdate = 0;
    LoggedSince logged;
    startUpdater();
    EXPECT_EQ(logged.consoleText(), "");
    // No updater in the folder: a plain line, no warning or error.
    AutoUpdate = 1;
    LoggedSince loggedWhenOn;
    startUpdater();
    EXPECT_EQ(loggedWhenOn.consoleText(), "No ./mirel_updater in the data folder: patches are not fetched.\n");
    for (const auto& line : loggedLines())
        EXPECT_EQ(line.level, LogLevel::Info) << line.text;
    // One that is there and cannot be started is an error.
    writeScript(data, "mirel_updater", "exit 0\n");
    // Takes the execute bits away again, so the file is found but starting it fails.
    ASSERT_EQ(chmod(data.file("mirel_updater").c_str(), 0644), 0);
    ExpectLogged cannotStart("Cannot start ./mirel_updater in the background.");
    startUpdater();
}

namespace {

// Replaces the toolkit by hooks, so these tests see the converted text and choose the answer
// without any window.
class DialogTest : public testing::Test {
protected:
    void SetUp() override { resetSettingsGlobals(); }
    void TearDown() override
    {
        // The flag is global; left set, it would make the next test's dialogs end in the quit
        // error instead of opening.
        quitSignalReceived = 0;
        // The hooks hold lambdas that refer to a finished test's local variables, so they must not
        // stay installed for a later call.
        setSystemMessageHook(nullptr);
        setInputTextHook(nullptr);
        resetSettingsGlobals();
    }
};

// The error number a call leaves by (0: it returned).
int errorOf(const std::function<void()>& call)
{
    // Catches only the game's own exception. Any other type passes through and fails the test by
    // itself.
    try {
        call();
    } catch (const ZYR_Exception& e) {
        return e.errorNumber();
    }
    return 0;
}

} // namespace

TEST_F(DialogTest, AfterTheQuitSignalNoDialogOpensAndTheGameQuits)
{
    // SIGTERM or SIGINT came while the game worked: a box that would open now
    // ends the game as a normal quit instead, its text left on the console.
    int dialogsShown = 0;
    setSystemMessageHook([&](const std::string&, const std::string&) { ++dialogsShown; });
    setInputTextHook([&](const std::string&, const std::string&) -> std::optional<std::string> {
        ++dialogsShown;
        return std::string("x");
    });
    // Set by hand in place of a real signal: the dialog calls look at this flag before they open
    // anything.
    quitSignalReceived = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(errorOf([] { showSystemMessage("数据缺失", "Error"); }), ERR_GAME_QUIT);
    // The capture ends before the input call, so this exact comparison covers the message box
    // alone.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), utf8(u8"Error: 数据缺失\n"));
    EXPECT_EQ(errorOf([] { inputTextDialog("名字", "李四"); }), ERR_GAME_QUIT);
    EXPECT_EQ(dialogsShown, 0);
}

// Plain literals here are GBK, as the game's texts are, and u8 literals are UTF-8, as the toolkit
// wants them; the hook sees the text after conversion.
TEST_F(DialogTest, MessageTextReachesTheToolkitExactlyInUtf8)
{
    std::string seenText;
    std::string seenTitle;
    setSystemMessageHook([&](const std::string& text, const std::string& title) {
        seenText = text;
        seenTitle = title;
    });
    // The %d and %s must come through as they are, so the text is never used as a format. The null
    // title is replaced by the game's own title.
    showSystemMessage("剩余%d个，名字%s", nullptr);
    EXPECT_EQ(seenText, utf8(u8"剩余%d个，名字%s"));
    EXPECT_EQ(seenTitle, utf8(u8"玉简绛霓录"));

    showSystemMessage("简体中文", "Error");
    EXPECT_EQ(seenText, utf8(u8"简体中文"));
    EXPECT_EQ(seenTitle, "Error");
}

// With Language at 1, text on its way out goes from simplified to traditional, and typed text
// comes back as simplified GBK, so the game's data stays in one form.
TEST_F(DialogTest, TraditionalLanguageConvertsBothWays)
{
    ASSERT_TRUE(openChineseConverters());
    Language = 1;
    std::string seenText;
    setSystemMessageHook([&](const std::string& text, const std::string&) { seenText = text; });
    showSystemMessage("简体中文", nullptr);
    EXPECT_EQ(seenText, utf8(u8"簡體中文"));

    std::string seenPrompt;
    setInputTextHook([&](const std::string& prompt, const std::string&) -> std::optional<std::string> {
        seenPrompt = prompt;
        return utf8(u8"簡體中文");
    });
    const char* result = inputTextDialog("输入简体", nullptr);
    EXPECT_EQ(seenPrompt, utf8(u8"輸入簡體"));
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, "简体中文");
    closeChineseConverters();
}

TEST_F(DialogTest, AMessageWithBytesThatAreNotGbkArrivesWholeWithThemEscaped)
{
    // The name of a pack read from a damaged list, in the start-up error.
    ASSERT_TRUE(openChineseConverters());
    std::string seenText;
    setSystemMessageHook([&](const std::string& text, const std::string&) { seenText = text; });
    // Each bad byte becomes four visible characters, so \xFF is shown as a backslash followed by
    // xFF. The good character after the two bad ones must still be converted, to 简 for language 0
    // and to 簡 for language 1.
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        Language = language;
        showSystemMessage("Open pak/\xFF\xFE简.pak error!", "Error");
        EXPECT_EQ(seenText, "Open pak/\\xFF\\xFE" + utf8(language ? u8"簡" : u8"简") + ".pak error!");
    }
    closeChineseConverters();

    // Without a display the console gets the same text.
    setSystemMessageHook(nullptr);
    ScopedEnv console("MIREL_CONSOLE_DIALOGS", "1");
    // The loop left Language at 1, and the converters are closed by now, so the message must not
    // ask for the traditional form.
    Language = 0;
    testing::internal::CaptureStderr();
    showSystemMessage("Open pak/\xFF.pak error!", "Error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Open pak/\\xFF.pak error!\n");
}

// Confirmed empty text gives an empty string and a cancelled box gives null, so a caller can tell
// them apart. One character without a GBK form rejects the whole input: null again, with notGbk
// set to tell the reason.
TEST_F(DialogTest, InputResults)
{
    struct Case {
        const char* name;
        std::optional<std::string> entered; // UTF-8 as typed; nothing = cancelled
        const char* expected;               // GBK, or null
        bool notGbk = false;
    };
    const Case cases[] = {
        {"confirmed text", utf8(u8"张三"), "张三"},
        {"confirmed empty", std::string(), ""},
        {"cancelled", std::nullopt, nullptr},
        {"a character with no GBK form", utf8(u8"张") + "\xF0\x9F\x97\xA1", nullptr, true},
        {"the longest text", std::string(999, 'a'), nullptr},
    };
    for (const Case& c : cases) {
        setInputTextHook([&](const std::string&, const std::string&) { return c.entered; });
        // Starts as the opposite of the expected value, so the call has to write the flag in every
        // case, false included.
        bool notGbk = !c.notGbk;
        const char* result = inputTextDialog("名字", "李四", &notGbk);
        EXPECT_EQ(notGbk, c.notGbk) << c.name;
        // The 999-byte case has null in its expected field only as a filler. It is compared with
        // what was entered, and must be taken out before the null check below treats it as a
        // cancelled box.
        if (c.entered && c.entered->size() == 999) {
            ASSERT_NE(result, nullptr) << c.name;
            EXPECT_EQ(std::string(result), *c.entered);
            continue;
        }
        if (!c.expected) {
            EXPECT_EQ(result, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_STREQ(result, c.expected) << c.name;
    }
}

TEST_F(DialogTest, MissingTextsBecomeASpaceAndEmpty)
{
    // Starting from "x" shows that the hook really delivered the space and the empty text.
    std::string seenPrompt = "x";
    std::string seenInitial = "x";
    setInputTextHook([&](const std::string& prompt, const std::string& initial) -> std::optional<std::string> {
        seenPrompt = prompt;
        seenInitial = initial;
        return std::nullopt;
    });
    inputTextDialog(nullptr, nullptr);
    EXPECT_EQ(seenPrompt, " ");
    EXPECT_EQ(seenInitial, "");
    inputTextDialog("名字", "李四");
    EXPECT_EQ(seenPrompt, utf8(u8"名字"));
    EXPECT_EQ(seenInitial, utf8(u8"李四"));
}

// The result counts in GBK bytes, where 中 takes two. 998 + 2 = 1000 passes the limit, so the whole
// character goes and 998 bytes remain; 996 + 2 = 998 fits and is kept.
TEST_F(DialogTest, LongInputIsCutTo999BytesOnACharacterBoundary)
{
    struct Case {
        std::string entered;
        std::string expected;
    };
    const Case cases[] = {
        {std::string(1500, 'a'), std::string(999, 'a')},
        {std::string(999, 'a'), std::string(999, 'a')},
        {std::string(998, 'a') + utf8(u8"中"), std::string(998, 'a')}, // 中 would pass byte 999
        {std::string(996, 'a') + utf8(u8"中"), std::string(996, 'a') + "中"},
    };
    for (const Case& c : cases) {
        setInputTextHook([&](const std::string&, const std::string&) { return c.entered; });
        const char* result = inputTextDialog("x", nullptr);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(std::string(result), c.expected) << c.entered.size();
    }
}

TEST(DialogFallback, WithoutADisplayMessagesGoToStandardError)
{
    // Once GDK holds a display, clearing DISPLAY no longer takes it away, so the fallback could
    // not be reached.
    if (gdk_display_get_default()) {
        // The dialogs under the X server ran before in this process.
        cannotRunHere("the toolkit already holds a display in this process");
        return;
    }
    ScopedEnv noDisplay("DISPLAY", "");
    testing::internal::CaptureStderr();
    showSystemMessage("数据缺失", "Error");
    const char* entered = inputTextDialog("名字", nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(entered, nullptr);
    // Only the beginning is compared, because the input call may add its own lines to the same
    // capture.
    EXPECT_EQ(err.rfind(utf8(u8"Error: 数据缺失\n"), 0), 0u) << err;
}

// Either variable alone must be enough, even when a display is there. Input then gives null at
// once, like a cancelled box, so an unattended run does not wait for an answer.
TEST(DialogFallback, ConsoleDialogsCanBeAskedForAndServeHeadlessRuns)
{
    struct Case {
        const char* variable;
        const char* value;
    };
    const Case cases[] = {{"MIREL_CONSOLE_DIALOGS", "1"}, {"SDL_VIDEODRIVER", "dummy"}};
    for (const Case& c : cases) {
        ScopedEnv console(c.variable, c.value);
        testing::internal::CaptureStderr();
        showSystemMessage("text", nullptr);
        EXPECT_EQ(inputTextDialog("prompt", "x"), nullptr);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind(utf8(u8"玉简绛霓录: text\n"), 0), 0u) << c.variable << ": " << err;
    }
}

// ---- The real dialogs, under the display of the test run ------------------

namespace {

// Searches depth first and returns the first match, or null. With a label given, only a button
// with exactly that text matches, whatever the type asked for. The widget still belongs to its
// window and must not be freed.
GtkWidget* findWidget(GtkWidget* widget, GType type, const char* label = nullptr)
{
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type)) {
        if (!label)
            return widget;
        // g_strcmp0 accepts null, which is the label of a button that has no text.
        if (GTK_IS_BUTTON(widget) && g_strcmp0(gtk_button_get_label(GTK_BUTTON(widget)), label) == 0)
            return widget;
    }
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* item = children; item && !found; item = item->next)
        found = findWidget(GTK_WIDGET(item->data), type, label);
    // Only the list is the caller's to free; the widgets in it belong to the container.
    g_list_free(children);
    return found;
}

// Gathers the text of each label in the tree, so a test need not know where in the dialog the
// message sits.
void collectLabels(GtkWidget* widget, std::vector<std::string>& labels)
{
    if (GTK_IS_LABEL(widget))
        labels.push_back(gtk_label_get_text(GTK_LABEL(widget)));
    if (!GTK_IS_CONTAINER(widget))
        return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* item = children; item; item = item->next)
        collectLabels(GTK_WIDGET(item->data), labels);
    g_list_free(children);
}

// Counts visible windows only, so null means either "not shown yet" or "already gone"; the tests
// use it for both.
GtkWidget* findWindow(const char* title)
{
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* item = windows; item && !found; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        if (gtk_widget_get_visible(GTK_WIDGET(window)) && g_strcmp0(gtk_window_get_title(window), title) == 0)
            found = GTK_WIDGET(window);
    }
    g_list_free(windows);
    return found;
}

// What the test does to the open dialog, run from the toolkit's loop.
struct DialogAction {
    const char* title;
    std::function<void(GtkWidget*)> act;
    bool done = false;
};

// A timer callback: TRUE keeps the timer going for another try, FALSE removes it, so the action
// runs once.
gboolean actOnDialog(gpointer data)
{
    auto* action = static_cast<DialogAction*>(data);
    GtkWidget* window = findWindow(action->title);
    if (!window)
        return TRUE; // not shown yet: try again
    // Tells run() that this timer takes itself off and must not be removed a second time.
    action->done = true;
    action->act(window);
    return FALSE;
}

// Ends whatever dialog is still open, so that a failing test cannot hang.
gboolean watchdog(gpointer)
{
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        // A dialog gets the answer that closing it would give, so its call returns in the usual
        // way; other windows are simply destroyed.
        if (GTK_IS_DIALOG(item->data))
            gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_DELETE_EVENT);
        else if (gtk_widget_get_visible(GTK_WIDGET(item->data)))
            gtk_widget_destroy(GTK_WIDGET(item->data));
    }
    g_list_free(windows);
    // gtk_main_quit may be called only while a gtk_main loop runs. A dialog run by gtk_dialog_run
    // has a loop of its own, which this level does not count.
    if (gtk_main_level() > 0)
        gtk_main_quit();
    return FALSE;
}

// Opens real GTK windows, so it needs an X display and an environment that does not ask for
// console dialogs.
class RealDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        resetSettingsGlobals();
        const char* display = getenv("DISPLAY");
        // The value "dummy" would send the dialogs to the console, as would the variable cleared
        // below.
        if (display && *display)
            setenv("SDL_VIDEODRIVER", "x11", 1); // a run with a screen
        unsetenv("MIREL_CONSOLE_DIALOGS");
        // gtk_init_check reports a failure by its result, where gtk_init would end the whole test
        // program.
        if (!display || !*display || !gtk_init_check(nullptr, nullptr))
            cannotRunHere("no X display for the toolkit");
    }
    void TearDown() override
    {
        quitSignalReceived = 0;
        resetSettingsGlobals();
    }

    // Runs a dialog call with the action queued before it and a watchdog armed.
    template <typename Call>
    void run(DialogAction& action, Call call)
    {
        // Both timers must be set before the call, which blocks until the dialog closes; they fire
        // from the toolkit's loop inside it. The poll looks every 20 ms, and the watchdog steps in
        // after 10 seconds.
        guint poll = g_timeout_add(20, actOnDialog, &action);
        guint guard = g_timeout_add(10000, watchdog, nullptr);
        call();
        // A poll that never found its window is still armed and points to the test's local action,
        // so it has to go before that action does.
        if (!action.done)
            g_source_remove(poll);
        g_source_remove(guard);
        EXPECT_TRUE(action.done) << "the dialog never showed";
    }
};

} // namespace

TEST_F(RealDialogTest, MessageBoxShowsTheTextAndClosesWithOk)
{
    std::vector<std::string> labels;
    DialogAction action{"Error", [&](GtkWidget* dialog) {
                            collectLabels(dialog, labels);
                            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
                        }};
    run(action, [] { showSystemMessage("还剩%d次%s", "Error"); });
    EXPECT_NE(std::find(labels.begin(), labels.end(), utf8(u8"还剩%d次%s")), labels.end());
}

TEST_F(RealDialogTest, InputWindowReturnsTheTypedText)
{
    DialogAction action{"Input", [](GtkWidget* window) {
                            gtk_entry_set_text(GTK_ENTRY(findWidget(window, GTK_TYPE_ENTRY)),
                                               utf8(u8"新名字").c_str());
                            gtk_button_clicked(GTK_BUTTON(findWidget(window, GTK_TYPE_BUTTON, "OK")));
                        }};
    // run() returns nothing, so the result comes out through the captured variable.
    const char* result = nullptr;
    run(action, [&] { result = inputTextDialog("名字", "旧名字"); });
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, "新名字");
}

TEST_F(RealDialogTest, InputWindowCancelledOrClosedGivesNothing)
{
    DialogAction cancel{"Input", [](GtkWidget* window) {
                            gtk_button_clicked(GTK_BUTTON(findWidget(window, GTK_TYPE_BUTTON, "Cancel")));
                        }};
    // Not null to begin with, so the null checked below can only come from the dialog call.
    const char* result = "x";
    run(cancel, [&] { result = inputTextDialog("名字", "旧名字"); });
    EXPECT_EQ(result, nullptr);

    // Sends the event a window manager sends when the player closes the window. A new action is
    // needed because done stays true once it is set.
    DialogAction close{"Input", [](GtkWidget* window) {
                           GdkEvent* event = gdk_event_new(GDK_DELETE);
                           // gdk_event_free releases the event's window, so the event needs a
                           // reference of its own; without it the dialog's window would lose one
                           // too many.
                           event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
                           event->any.send_event = TRUE;
                           gtk_main_do_event(event);
                           gdk_event_free(event);
                       }};
    result = "x";
    run(close, [&] { result = inputTextDialog("名字", "旧名字"); });
    EXPECT_EQ(result, nullptr);
}

TEST_F(RealDialogTest, TheQuitSignalClosesAnOpenDialogAndTheGameQuits)
{
    // The signal's handler only sets the flag while the toolkit's loop waits
    // for the player; the dialog goes, and the call ends the game as a
    // normal quit.  The box's text stays on the console.
    struct Case {
        const char* title;
        std::function<void()> open;
        std::string console;
    };
    const Case cases[] = {
        {"Error", [] { showSystemMessage("还剩%d次%s", "Error"); }, utf8(u8"Error: 还剩%d次%s\n")},
        {"Input", [] { inputTextDialog("名字", "旧名字"); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Only sets the flag and leaves the window alone, so the dialog has to notice the flag and
        // close by itself.
        DialogAction signal{c.title, [](GtkWidget*) { quitSignalReceived = 1; }};
        int error = 0;
        testing::internal::CaptureStderr();
        run(signal, [&] { error = errorOf(c.open); });
        const std::string console = testing::internal::GetCapturedStderr();
        // Cleared before the next round, or the second dialog would quit before it ever showed.
        quitSignalReceived = 0;
        EXPECT_EQ(error, ERR_GAME_QUIT);
        EXPECT_EQ(findWindow(c.title), nullptr);
        if (!c.console.empty()) {
            // Searched for rather than compared whole, since the toolkit may write lines of its
            // own to standard error.
            EXPECT_NE(console.find(c.console), std::string::npos) << console;
        }
    }
}
