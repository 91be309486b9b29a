#include "platform/desktop.h"

#include "base/product.h"
#include "base/log.h"
#include "base/zyr_exception.h"
#include "files/settings.h"
#include "base/text_encoding.h"
#include "platform/platform_callouts.h"
#include "platform/platform_seams.h"
#include "platform/quit_signal.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

int programArgc = 0;
char** programArgv = nullptr;

const char* const kPatchDescriptionAddress = "https://update.mirel-game.example/mirel/gamepatch.zml";

namespace {

constexpr const char* kOpener = "xdg-open";
constexpr const char* kUpdater = "./mirel_updater";
// The input dialog's result: at most 999 bytes of text and a terminating 0.
constexpr size_t kInputBufferSize = 1000;
// How often an open dialog looks at the quit signal flag, in milliseconds.
// The signal handlers only set the flag; the toolkit's loop would wait on.
constexpr guint kQuitSignalLookMs = 50;

SystemMessageHook messageHook;
InputTextHook inputHook;

bool startsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

// Only what the caller means to open reaches the opener: a web address, or a
// folder that exists.  Nothing that the opener could read as an option.
bool mayOpen(const char* target)
{
    if (!target || !*target || target[0] == '-')
        return false;
    if (startsWithNoCase(target, "http://") || startsWithNoCase(target, "https://"))
        return true;
    struct stat info;
    return stat(target, &info) == 0 && S_ISDIR(info.st_mode);
}

// A GBK text for the toolkit, in UTF-8 with traditional characters when
// Language is 1.  A byte that does not convert is shown escaped, so a message
// holding outside bytes (a name from a damaged file) still arrives whole.
std::string toolkitText(const char* gbk)
{
    std::string utf8 = gbkToUtf8Escaped(gbk);
    return Language == 1 ? toTraditionalUtf8(utf8) : utf8;
}

// Text the toolkit gave back, to GBK (simplified characters when Language is 1).
// The UTF-8 text is first cut to at most 999 bytes at a character boundary.
// False when a character of the text has no GBK form (the result then holds
// the text before it).
bool fromToolkitText(const std::string& utf8Text, char* result)
{
    size_t length = std::min(utf8Text.size(), kInputBufferSize - 1);
    while (length > 0 && length < utf8Text.size() && (uint8_t(utf8Text[length]) & 0xC0) == 0x80)
        --length;
    std::string cut = utf8Text.substr(0, length);
    char gbk[kInputBufferSize + 1]; // GBK is never longer than UTF-8; the NUL fits too
    const bool whole = utf8ToGbk(cut.c_str(), gbk, sizeof gbk) == std::strlen(cut.c_str()) + 1;
    if (Language == 1)
        toSimplifiedGbk(gbk, result, kInputBufferSize);
    else
        memcpy(result, gbk, kInputBufferSize);
    return whole;
}

// The toolkit, set up again before every dialog.  Dialogs use the console when
// no display can be opened, in a headless run (SDL's dummy video driver: no
// window anybody sees, so nobody could close a box), or when
// MIREL_CONSOLE_DIALOGS is set to anything but "0".
bool toolkitReady()
{
    const char* console = getenv("MIREL_CONSOLE_DIALOGS");
    if (console && *console && strcmp(console, "0") != 0)
        return false;
    const char* video = getenv("SDL_VIDEODRIVER");
    if (video && strcmp(video, "dummy") == 0)
        return false;
    if (!programArgv)
        return gtk_init_check(nullptr, nullptr);
    return gtk_init_check(&programArgc, &programArgv);
}

// Lets the toolkit remove closed windows from the screen.
void drainToolkitEvents()
{
    while (gtk_events_pending())
        gtk_main_iteration();
}

// What a dialog shows on the console: without a display, and when SIGTERM or
// SIGINT closes its box (the text is not lost).
void printToConsole(const std::string& title, const std::string& text)
{
    fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

// After SIGTERM or SIGINT no dialog opens and an open one closes: the game
// ends as a normal quit.
void leaveOnQuitSignal()
{
    if (quitSignalReceived)
        throwGameQuit();
}

// The same for the information box, whose text then goes to the console.
void leaveMessageOnQuitSignal(const std::string& title, const std::string& text)
{
    if (!quitSignalReceived)
        return;
    printToConsole(title, text);
    throwGameQuit();
}

// Closes the information box once the quit signal has come.
gboolean closeMessageOnQuitSignal(gpointer dialog)
{
    if (quitSignalReceived)
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_NONE);
    return TRUE; // removed by the dialog's caller
}

// ---- The input window -----------------------------------------------------

struct InputDialogState {
    GtkWidget* window = nullptr;
    GtkWidget* entry = nullptr;
    GtkWidget* label = nullptr;
    GtkWidget* okButton = nullptr;
    GtkWidget* cancelButton = nullptr;
    bool confirmed = false;
    std::string entered; // UTF-8, as the entry held it
};

InputDialogState inputState;

void endInputDialog()
{
    if (inputState.window) {
        gtk_widget_destroy(inputState.window);
        inputState.window = nullptr;
    }
    gtk_main_quit();
}

void inputTextDialogOk(GtkWidget*, gpointer)
{
    inputState.entered = gtk_entry_get_text(GTK_ENTRY(inputState.entry));
    inputState.confirmed = true;
    endInputDialog();
}

void inputTextDialogCancel(GtkWidget*, gpointer)
{
    endInputDialog();
}

gboolean inputTextDialogDelete(GtkWidget*, GdkEvent*, gpointer)
{
    endInputDialog();
    return TRUE; // already destroyed
}

// Closes the input window, as Cancel does, once the quit signal has come.
gboolean closeInputOnQuitSignal(gpointer)
{
    if (quitSignalReceived && inputState.window)
        endInputDialog();
    return TRUE; // removed by the window's caller
}

std::optional<std::string> runInputWindow(const std::string& prompt, const std::string& initial)
{
    inputState = InputDialogState();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    inputState.window = window;
    gtk_window_set_title(GTK_WINDOW(window), "Input");
    GtkWidget* rows = gtk_vbox_new(TRUE, 1);
    GtkWidget* textRow = gtk_hbox_new(FALSE, 1);
    GtkWidget* buttonRow = gtk_hbox_new(FALSE, 1);
    inputState.label = gtk_label_new(prompt.c_str());
    inputState.entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(inputState.entry), initial.c_str());
    inputState.okButton = gtk_button_new_with_label("OK");
    inputState.cancelButton = gtk_button_new_with_label("Cancel");

    gtk_container_add(GTK_CONTAINER(window), rows);
    gtk_box_pack_start(GTK_BOX(rows), textRow, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(rows), buttonRow, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(textRow), inputState.label, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(textRow), inputState.entry, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(buttonRow), inputState.okButton, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(buttonRow), inputState.cancelButton, TRUE, TRUE, 0);

    g_signal_connect(inputState.okButton, "clicked", G_CALLBACK(inputTextDialogOk), nullptr);
    g_signal_connect(inputState.cancelButton, "clicked", G_CALLBACK(inputTextDialogCancel), nullptr);
    g_signal_connect(window, "delete-event", G_CALLBACK(inputTextDialogDelete), nullptr);
    gtk_widget_show_all(window);
    const guint signalWatch = g_timeout_add(kQuitSignalLookMs, closeInputOnQuitSignal, nullptr);
    gtk_main();
    g_source_remove(signalWatch);
    drainToolkitEvents();
    if (!inputState.confirmed)
        return std::nullopt;
    return inputState.entered;
}

} // namespace

void setSystemMessageHook(SystemMessageHook hook)
{
    messageHook = std::move(hook);
}

void setInputTextHook(InputTextHook hook)
{
    inputHook = std::move(hook);
}

bool openExternal(const char* target)
{
    if (!mayOpen(target)) {
        logWarning("Refused to open \"%s\": only existing folders and http(s) addresses are opened.\n",
                 target ? target : "");
        return false;
    }
    int status = runAndWait({kOpener, target});
    if (status < 0) {
        logError("Cannot start %s: %s\n", kOpener, strerror(errno));
        return false;
    }
    if (status == 127) {
        logError("Cannot start %s.\n", kOpener);
        return false;
    }
    return true;
}

void startUpdater()
{
    if (!AutoUpdate)
        return;
    // An installation without the updater is no fault: there is simply nothing to fetch patches
    // with.  One that is there and cannot be started is.
    struct stat updater;
    if (lstat(kUpdater, &updater) != 0 && errno == ENOENT) {
        writeLog("No %s in the data folder: patches are not fetched.\n", kUpdater);
        return;
    }
    runInBackground({kUpdater, "-q", kPatchDescriptionAddress, "-O", "updatepatch.zml", "--timeout=30"});
}

const char* inputTextDialog(const char* prompt, const char* initial, bool* notGbk)
{
    if (notGbk)
        *notGbk = false;
    static char result[kInputBufferSize];
    memset(result, 0, sizeof result);
    leaveOnQuitSignal();
    if (FullScreen && platformCallouts.leaveFullScreen)
        platformCallouts.leaveFullScreen(); // not restored afterwards
    std::string promptText = toolkitText(prompt ? prompt : " ");
    std::string initialText = toolkitText(initial ? initial : "");

    std::optional<std::string> entered;
    if (inputHook) {
        entered = inputHook(promptText, initialText);
    } else if (toolkitReady()) {
        entered = runInputWindow(promptText, initialText);
    } else {
        fprintf(stderr, "%s (no display for text input)\n", promptText.c_str());
        return nullptr;
    }
    leaveOnQuitSignal();
    if (!entered)
        return nullptr;
    if (!fromToolkitText(*entered, result)) {
        if (notGbk)
            *notGbk = true;
        return nullptr;
    }
    return result;
}

void showSystemMessage(const char* text, const char* title)
{
    std::string messageText = toolkitText(text ? text : "");
    std::string titleText = toolkitText(title ? title : productName);
    leaveMessageOnQuitSignal(titleText, messageText);
    if (messageHook) {
        messageHook(messageText, titleText);
        return;
    }
    if (!toolkitReady()) {
        printToConsole(titleText, messageText);
        return;
    }
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO,
                                               GTK_BUTTONS_OK, "%s", messageText.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), titleText.c_str());
    const guint signalWatch = g_timeout_add(kQuitSignalLookMs, closeMessageOnQuitSignal, dialog);
    gtk_dialog_run(GTK_DIALOG(dialog));
    g_source_remove(signalWatch);
    gtk_widget_destroy(dialog);
    drainToolkitEvents();
    leaveMessageOnQuitSignal(titleText, messageText);
}
