#include "screens/replay_panel.h"

#include "base/log.h"
#include "base/text_encoding.h"
#include "base/zyr_color.h"
#include "battle/field/obj_battle.h"
#include "battle/replays/replay_autosave.h"
#include "battle/replays/replay_check.h"
#include "battle/replays/replay_info.h"
#include "files/player_file_gate.h"
#include "files/atomic_file_writer.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "files/folder_slices.h"
#include "graphics/bounded_picture.h"
#include "graphics/graph_interface.h"
#include "graphics/rich_text.h"
#include "graphics/surface_factory.h"
#include "platform/audio.h"
#include "platform/sdl_platform.h"
#include "screens/screens_seams.h"
#include "screens/start_menu.h"
#include "ui/loop/input_look.h"
#include "ui/loop/obj_timer.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_listbox.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/maps/big_map.h"
#include "world/maps/mode_switching.h"
#include "world/maps/scene_map.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kReplayTitle = "标题贴图/logo-C25录像.png";
constexpr const char* kReplayPlate = "底图/解说栏底板2.png";
constexpr const char* kReplayButtonPictures[3] = {"按键贴图/按键25-录像-1战斗播放", "按键贴图/按键25-录像-2永久保存",
                                            "按键贴图/按键25-录像-3战斗删除"};
constexpr char kReplayHotKeys[3] = {'1', '2', '3'};

constexpr const char* kReplayFolderPrefix = "replay/";
constexpr const char* kReplayFileSuffix = ".zyrrep";
constexpr size_t kReplayAffixLength = 7;
constexpr int kReplayListWidth = 400, kReplayListY = 70;
constexpr int kReplayButtonStep = 115;
// The commentary plate's size when its picture is missing.
constexpr int kReplayPlateWidth = 390, kReplayPlateHeight = 80;
// The buttons stand this far below the list and above the plate; the
// description keeps this far inside the plate's sides, off its frame.
constexpr int kReplayGap = 4, kReplayDescriptionInset = 8;
constexpr const char* kNoReplays = "暂无录像";
constexpr int kReplayTooltipFontSize = 16;
constexpr int kDefaultTextSize = 20;
constexpr size_t kReplayDescriptionBytes = 500;
constexpr size_t kReplayNoticeBytes = 200;
constexpr int kKeptReplayNumberLimit = 1000000;
constexpr int kPanelTitleMusic = 140;

constexpr const char* kUnknownReplayText = "未识别的录像";
constexpr const char* kLeftOutText = "录像文件过多，只列出了前%zu个。";
// The walk reads this many entries between two looks at the clock.
constexpr size_t kReplayWalkStep = 256;

// Over a replay's screenshot, under the list's rows.
const ZYR_COLOR kScreenshotVeil(4, 4, 8, 240);

// Text from a replay file or its name as rich text that shows it: readable
// GBK, its codes' characters drawn as characters.
std::string shownText(const std::string& text)
{
    return richTextLiteral(readableGbkText(text).c_str());
}

// The notice of a kept copy that could not be written: its cause (an errno
// as AtomicFileWriter::error gives it, 0 none known), "文件创建失败" after it.
std::string notWrittenNotice(int error)
{
    return error != 0 ? writeFailureCause(error, "录像") + "，文件创建失败。" : "文件创建失败";
}

// Copies a replay's picture, read through the gate of its kind, with the
// atomic writer: "", or the notice of the failure ("文件打开失败" reading).
std::string copyReplayPicture(const std::string& from, const std::string& to)
{
    char* bytes = nullptr;
    int32_t length = 0;
    if (readPlayerFile(PlayerFileKind::ReplayPicture, from.c_str(), bytes, &length) != 0 || !bytes) {
        deleteBuffer(bytes);
        return "文件打开失败";
    }
    int error = 0;
    const bool written = writeFileAtomically(to, bytes, size_t(length), &error);
    deleteBuffer(bytes);
    return written ? "" : notWrittenNotice(error);
}

// Music of the place the game comes back to.
void playMusicOfPlaceLeft(int16_t place)
{
    if (place == Place::Scene) {
        if (const SceneRecord* scene = gameData.scene(gameData.GameStateWords[StateWord::currentScene]))
            playMusic((*scene)[SceneField::EntryMusic]);
    } else if (place == Place::WorldMap) {
        playMusic(kWorldMusic);
    } else if (place == Place::Title) {
        playMusic(kPanelTitleMusic);
    }
}

} // namespace

std::function<void(CReplayInfo& replay)> replayPlaybackRunner = CObjPanelReplay::runPlayback;

std::string replayItemName(const std::string& path)
{
    if (path.size() < 2 * kReplayAffixLength)
        return shownText(path);
    return shownText(path.substr(kReplayAffixLength, path.size() - 2 * kReplayAffixLength));
}

std::string replayDescription(const std::string& name, const CReplayInfo& replay, bool playable)
{
    const char* automatic = name.rfind("auto", 0) == 0 ? "(自动保存)" : "";
    const char* mode = replay.battleMode == 1 ? "回合制" : "半即时制";
    char text[kReplayDescriptionBytes];
    if (playable)
        snprintf(text, sizeof text, "%s游戏版本:%s，%s，%d周目，难度%d#战斗开始时有%d角色，一共%d回合，战斗结果：%s",
                 automatic, shownText(replay.version).c_str(), mode, replay.playthrough, replay.difficulty,
                 replay.roleCount, replay.rounds, replay.result == 1 ? "胜利" : "失败");
    else
        snprintf(text, sizeof text, "%s游戏版本:%s，%s，%d周目，难度%d#录像版本高于游戏版本，不支持播放。", automatic,
                 shownText(replay.version).c_str(), mode, replay.playthrough, replay.difficulty);
    return text;
}

void CObjPanelReplay::runPlayback(CReplayInfo& replay)
{
    // The field goes on every way out.
    struct RunningField {
        ~RunningField()
        {
            CObjBattle* field = currentBattle;
            currentBattle = nullptr;
            delete field;
        }
    } field;
    currentBattle = new CObjBattle(&replay);
    currentBattle->runBattle(false, false);
}

CObjPanelReplay::CObjPanelReplay(ZYR_Object* parent) : CObjBoardPanel(parent)
{
    placeAtStart = gameData.GameStateWords[StateWord::currentPlace];
}

CObjPanelReplay::~CObjPanelReplay()
{
    listTimer.reset();
    walk.reset();
    delete surface_;
    surface_ = nullptr;
    delete listBox;
    delete playButton;
    delete keepButton;
    delete deleteButton;
    delete screenshot;
    delete plate;
}

int32_t CObjPanelReplay::run()
{
    set_visible(true);
    set_enabled(true);
    build();
    return runPanelLoop(this, result);
}

void CObjPanelReplay::composeBoard()
{
    delete surface_;
    surface_ = boardWithLogo(darkSideBoard(), kReplayTitle);
}

ZYR_RECT CObjPanelReplay::plateRect() const
{
    const int w = plate ? plate->width : kReplayPlateWidth, h = plate ? plate->height : kReplayPlateHeight;
    return ZYR_RECT{getX() + (kWidth - w) / 2, getY() + kHeight - h - 5, w, h};
}

void CObjPanelReplay::drawPlate() const
{
    const ZYR_RECT place = plateRect();
    if (plate && ScreenSurface)
        plate->blitTo(ScreenSurface, place.x, place.y);
}

void CObjPanelReplay::plateNotice(const char* text) const
{
    // On the commentary plate, in its size, the text in its middle: inside
    // the panel wherever the panel stands, its frame on the plate's own
    // rather than across a row of the list or a line of the description.
    // While skipping, the floating notice is centred across the panel.
    const ZYR_RECT place = plateRect();
    showNoticeMessage(text, &colorWhite, 0, TIP_PLAIN, 2 * getX() + kWidth, MessageGround::Dense, &place);
}

void CObjPanelReplay::build()
{
    set_size(kWidth, kHeight);
    set_position(0, 0);
    delete plate;
    plate = loadImageSurface(panelPicture(kReplayPlate).c_str());
    if (!getParent()) {
        set_position((640 - kWidth) / 2, 0);
        composeBoard();
    }
    const int x = getX(), y = getY();
    const int plateWidth = plate ? plate->width : kReplayPlateWidth;
    const int plateTop = kHeight - 5 - (plate ? plate->height : kReplayPlateHeight);
    descriptionRect = {x + (kWidth - plateWidth) / 2 + kReplayDescriptionInset, y + kHeight - 78,
                       plateWidth - 2 * kReplayDescriptionInset, 75};

    CObjButton** buttons[3] = {&playButton, &keepButton, &deleteButton};
    for (int k = 0; k < 3; ++k) {
        delete *buttons[k];
        auto* button = new CObjButton(this, nullptr);
        const std::string stem = panelPicture(kReplayButtonPictures[k]);
        button->setPictureFiles((stem + "a.png").c_str(), (stem + "b.png").c_str(), (stem + "b.png").c_str());
        button->setHotKey(kReplayHotKeys[k]);
        button->set_enabled(false);
        *buttons[k] = button;
    }
    // The buttons between the list and the description's plate, clear of
    // both: the list ends above them.
    const int buttonY = plateTop - kReplayGap - int(playButton->getHeight());
    const int x0 = x + kWidth / 4 - int(playButton->getWidth()) / 2;
    playButton->set_position(x0, y + buttonY);
    keepButton->set_position(x0 + kReplayButtonStep, y + buttonY);
    deleteButton->set_position(x0 + 2 * kReplayButtonStep, y + buttonY);

    delete listBox;
    listBox = new CObjListBox(this);
    listBox->set_size(kReplayListWidth, uint32_t(std::max(buttonY - kReplayGap - kReplayListY, 0)));
    listBox->set_position(x + (kWidth - kReplayListWidth) / 2, kReplayListY);
    const ZYR_COLOR yellow(255, 255, 0, 255), white(255, 255, 255, 255), grey(95, 95, 95, 255);
    const ZYR_COLOR nearBlack(1, 0, 0, 255);
    listBox->setTextColors(yellow, white, grey);
    listBox->setBackColors(ZYR_COLOR(), nearBlack, ZYR_COLOR());
    listBox->tooltipRect = descriptionRect;
    // The description stands on the commentary plate, which is its frame: a
    // box of its own would lay a second frame across the plate's and the
    // board's.
    if (CObjMsgBox* tooltip = listBox->getTooltipBox()) {
        tooltip->fontSize = kReplayTooltipFontSize;
        tooltip->background = false;
    }

    current = -1;
    scan();
}

void CObjPanelReplay::sayWhenEmpty()
{
    // In the middle of the empty list, in the items' colour and without a
    // frame of its own: an empty list reads as a folder without replays, not
    // as a panel that failed to fill.  (The description's place below is the
    // commentary plate's, which has its own frame.)
    if (!listBox || !paths.empty() || !pending.empty() || walk)
        return;
    CObjMsgBox* note = listBox->getTooltipBox();
    if (!note)
        return;
    // The box is laid out at the default size, the text drawn at the
    // tooltip's: the drawn text is what stands in the middle.
    const ZYR_RECT box = layoutRichText(kNoReplays, kDefaultTextSize, kReplayListWidth);
    const ZYR_RECT drawn = layoutRichText(kNoReplays, note->fontSize, kReplayListWidth);
    const ZYR_RECT middle{listBox->getX() + (kReplayListWidth - drawn.w) / 2 - 5,
                          listBox->getY() + (int(listBox->getHeight()) - drawn.h) / 2 - 3, box.w + 10, box.h + 6};
    note->showText(kNoReplays, &colorYellow, &middle);
}

void CObjPanelReplay::scan()
{
    makeReplayFolder();
    paths.clear();
    playable.clear();
    accepted.clear();
    pending.clear();
    found.clear();
    replaysLeftOut = 0;
    listedSoFar = 0;
    listTimer.reset();
    walk.reset();
    // A replay folder leading out of the data folder lists nothing, and the
    // walk follows no link below it.
    if (!folderLeadsOutOfDataFolder(kReplayFolder))
        walk = std::make_unique<FolderSliceWalk>(kReplayFolder, true);
    // The first slice at once (a folder of a few replays is listed before
    // the panel shows), the rest at the loop's passes.
    walkSlice();
    if (!walk)
        listSlice();
    if (walk || listedSoFar < pending.size())
        listTimer = std::make_unique<CObjTimer>(1, this);
}

void CObjPanelReplay::walkSlice()
{
    if (!walk)
        return;
    // The replays first in byte order stay, the others are counted: the
    // heap's top is the last of those kept.
    const auto keep = [this](std::string&& path) {
        if (!isReplayFileName(path))
            return;
        found.push_back(std::move(path));
        std::push_heap(found.begin(), found.end());
        if (found.size() > kReplayListMostFiles) {
            std::pop_heap(found.begin(), found.end());
            found.pop_back();
            ++replaysLeftOut;
        }
    };
    const uint32_t start = getTicks();
    bool over = false;
    for (size_t read = 0; !over && read < kReplayWalkSliceEntries; read += kReplayWalkStep) {
        if (read > 0 && getTicks() - start >= kReplayListSliceMs)
            break;
        PlayerFileRead pass(PlayerFileKind::ReplayFolder);
        over = walk->step(kReplayWalkStep, keep);
    }
    if (!over)
        return;
    walk.reset();
    // std::string compares its bytes as unsigned char.
    std::sort_heap(found.begin(), found.end());
    pending.swap(found);
    std::vector<std::string>().swap(found);
    listedSoFar = 0;
    if (replaysLeftOut > 0)
        writeLog("The folder replay holds %zu replays more than the %zu the replay panel lists.\n", replaysLeftOut,
                 kReplayListMostFiles);
}

void CObjPanelReplay::listSlice()
{
    const uint32_t start = getTicks();
    for (size_t n = 0; listedSoFar < pending.size() && n < kReplayListSliceFiles; ++n) {
        if (n > 0 && getTicks() - start >= kReplayListSliceMs)
            break;
        listReplay(-1, pending[listedSoFar++]);
    }
    if (listedSoFar < pending.size())
        return;
    std::vector<std::string>().swap(pending);
    listedSoFar = 0;
    sayWhenEmpty();
}

void CObjPanelReplay::listReplay(int32_t index, const std::string& path)
{
    const std::string name = replayItemName(path);
    CReplayInfo replay;
    std::string text = "? " + name, tooltip = kUnknownReplayText;
    bool fits = false;
    // By its header alone, so that the list costs little whatever the files
    // hold; its whole record is read and checked when it is played or kept.
    const bool read = replay.loadHeaderFromFile(path.c_str()) > 0;
    if (read) {
        std::string fault;
        fits = replayHeaderFitsGame(replay, fault);
        if (fits) {
            text = name;
            tooltip = replayDescription(name, replay, true);
        } else {
            writeLog("Replay %s does not fit this game: %s.\n", path.c_str(), fault.c_str());
        }
    } else if (replay.newerVersion) {
        tooltip = replayDescription(name, replay, false);
    }
    if (index >= 0 && size_t(index) < paths.size()) {
        paths[size_t(index)] = path;
        playable[size_t(index)] = fits;
        accepted[size_t(index)] = read;
        listBox->setItem(index, text.c_str(), tooltip.c_str(), 1);
        return;
    }
    paths.push_back(path);
    playable.push_back(fits);
    accepted.push_back(read);
    listBox->addItem(text.c_str(), tooltip.c_str(), 1);
}

void CObjPanelReplay::markUnplayable(int32_t index)
{
    if (index < 0 || size_t(index) >= paths.size())
        return;
    playable[size_t(index)] = 0;
    accepted[size_t(index)] = 0;
    listBox->setItem(index, ("? " + replayItemName(paths[size_t(index)])).c_str(), kUnknownReplayText, 1);
    if (index == current)
        listBox->select(index);
}

void CObjPanelReplay::readCurrent()
{
    current = listBox ? listBox->current : -1;
    const bool any = currentInList();
    if (playButton)
        playButton->set_enabled(any && isPlayable(current));
    if (keepButton)
        keepButton->set_enabled(any && isAccepted(current));
    if (deleteButton)
        deleteButton->set_enabled(any);
    invalidate();
}

std::unique_ptr<CReplayInfo> CObjPanelReplay::readCurrentWhole(bool mustFit,
                                                               const std::function<void(const char*, size_t)>& took)
{
    const int32_t index = current;
    const std::string path = paths[size_t(index)];
    const uint32_t id = getId();
    auto replay = std::make_unique<CReplayInfo>();
    // The read and the check look at the input at their pause points:
    // Escape stops them, the window's close asks the quit question.
    bool escaped = false;
    CInputLook look;
    replay->readPause = [&look, &escaped] {
        escaped = escaped || escapeAtPausePoint(look);
        return !escaped;
    };
    std::string fault;
    // The file may have changed since it was listed.
    const bool read = loadReplayFile(*replay, path, took) > 0;
    const bool fits = read && (!mustFit || replayFitsGame(*replay, fault));
    replay->readPause = nullptr;
    if (!is_object_alive(id) || index != current)
        return nullptr;
    if (escaped) {
        writeLog("The read of replay %s was stopped.\n", path.c_str());
        return nullptr;
    }
    if (fits)
        return replay;
    if (!fault.empty())
        writeLog("Replay %s does not fit this game: %s.\n", path.c_str(), fault.c_str());
    if (read) {
        playable[size_t(index)] = 0;
        listBox->setItem(index, ("? " + replayItemName(path)).c_str(), kUnknownReplayText, 1);
        listBox->select(index);
    } else {
        markUnplayable(index);
    }
    readCurrent();
    plateNotice(kUnknownReplayText);
    return nullptr;
}

void CObjPanelReplay::playReplay()
{
    if (!currentInList() || currentBattle || !isPlayable(current))
        return;
    std::unique_ptr<CReplayInfo> replay = readCurrentWhole(true);
    if (!replay)
        return;

    // The place, the music, the screens and the title come back on every way out.
    struct Restore {
        CObjPanelReplay* panel;
        uint32_t id;
        int16_t place;
        bool titleWasVisible;
        ~Restore()
        {
            gameData.GameStateWords[StateWord::currentPlace] = place;
            // The playback's status line ("Replay恢复" ...) stays with it.
            clearStatusMessage();
            playMusicOfPlaceLeft(place);
            if (is_object_alive(id)) {
                panel->set_visible(true);
                if (ZYR_Object* parent = panel->getParent()) {
                    parent->set_visible(true);
                    parent->set_focus(true);
                    if (place == Place::Scene && currentSceneMap)
                        currentSceneMap->set_visible(false);
                    else if (place == Place::WorldMap && currentWorldMap)
                        currentWorldMap->set_visible(false);
                } else {
                    panel->set_focus(true);
                }
                panel->invalidate();
            }
            if (StartMenu)
                StartMenu->set_visible(titleWasVisible);
        }
    } restore{this, getId(), placeAtStart, StartMenu && StartMenu->isVisible()};

    if (StartMenu)
        StartMenu->set_visible(false);
    set_visible(false);
    if (ZYR_Object* parent = getParent())
        parent->set_visible(false);
    replayPlaybackRunner(*replay);
}

void CObjPanelReplay::keepReplay()
{
    if (!currentInList() || !isAccepted(current))
        return;
    int number = 1;
    std::string kept;
    for (; number < kKeptReplayNumberLimit; ++number) {
        kept = std::string(kReplayFolderPrefix) + "rep" + std::to_string(number) + kReplayFileSuffix;
        if (!replayPathTaken(kept) && !replayPathTaken(replayPictureOf(kept)))
            break;
    }
    if (number >= kKeptReplayNumberLimit)
        return;
    const std::string from = paths[size_t(current)];
    // The copy is what the whole read takes of the file, written as it
    // comes; only a file the reader accepts whole, and that holds nothing
    // after its document, is kept (else the copy is dropped).
    AtomicFileWriter writer;
    const bool opened = writer.open(kept);
    const auto took = [&writer](const char* bytes, size_t size) { writer.write(bytes, size); };
    if (!readCurrentWhole(false, opened ? took : std::function<void(const char*, size_t)>()))
        return;
    if (!opened || !writer.commit()) {
        plateNotice(notWrittenNotice(writer.error()).c_str());
        return;
    }
    // A replay saved without a screenshot is kept without one, and so is one
    // whose picture the panel would not show (logged).
    const std::string picture = replayPictureOf(from);
    if (replayPathTaken(picture) && std::unique_ptr<CGraphInterface>(loadBoundedPng(picture.c_str(), kReplayPictureBounds))) {
        if (const std::string failure = copyReplayPicture(picture, replayPictureOf(kept)); !failure.empty()) {
            plateNotice(failure.c_str());
            return;
        }
    }
    clearFileExistsCache();
    listReplay(-1, kept);
    char text[kReplayNoticeBytes];
    snprintf(text, sizeof text, "已将%s#永久保存为%s", shownText(from).c_str(), kept.c_str());
    plateNotice(text);
}

void CObjPanelReplay::deleteReplay()
{
    if (!currentInList())
        return;
    const int32_t index = current;
    const uint32_t id = getId();
    if (askYesNo("确定要删除这个replay么", 8, 1) != 0 || !is_object_alive(id) || index != current)
        return;
    const std::string path = paths[size_t(index)];
    // A replay that stays (a read-only folder) keeps its item and its picture.
    if (const int failure = removeReplayFile(path)) {
        clearFileExistsCache();
        plateNotice((writeFailureCause(failure, "录像") + "，录像删除失败。").c_str());
        return;
    }
    removeReplayFile(replayPictureOf(path));
    clearFileExistsCache();
    paths.erase(paths.begin() + index);
    playable.erase(playable.begin() + index);
    accepted.erase(accepted.begin() + index);
    listBox->removeItem(index);
    if (!is_object_alive(id))
        return;
    // The item now at that place (or none) is the current one.
    readCurrent();
    sayWhenEmpty();
}

void CObjPanelReplay::draw()
{
    if (surface_ && ScreenSurface)
        surface_->blitTo(ScreenSurface, getX(), getY());
    if (!listBox)
        return;
    if (currentInList() && ScreenSurface) {
        const std::string wanted = replayPictureOf(paths[size_t(current)]);
        if (wanted != screenshotPath) {
            delete screenshot;
            screenshot = replayPathTaken(wanted) ? loadBoundedPng(wanted.c_str(), kReplayPictureBounds) : nullptr;
            screenshotPath = wanted;
        }
        if (screenshot) {
            // The battle's picture fills the screen behind the list: the
            // list's rows stand on a dark veil over it, not on its figures,
            // bars and menus.
            screenshot->blitTo(ScreenSurface, 0, 0);
            ScreenSurface->fillRect(listBox->getX(), listBox->getY(), int(listBox->getWidth()),
                                    int(listBox->getHeight()), &kScreenshotVeil);
        }
    }
    // The description's plate comes with a description: over the board, the
    // screenshot or the menu's board alike.
    if (currentInList())
        drawPlate();
    drawLeftOut();
    ZYR_Object::draw();
}

void CObjPanelReplay::drawLeftOut() const
{
    if (replaysLeftOut == 0 || !listBox || !ScreenSurface)
        return;
    char text[kReplayNoticeBytes];
    snprintf(text, sizeof text, kLeftOutText, kReplayListMostFiles);
    const ZYR_RECT laid = layoutRichText(text, kDefaultTextSize, kReplayListWidth);
    ScreenSurface->drawShadowText(listBox->getX() + (kReplayListWidth - laid.w) / 2, listBox->getY() - laid.h - 2,
                                  text, &colorYellow);
}

int32_t CObjPanelReplay::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t answer = 0;
    if (handledByBase(type, code, data, answer))
        return answer;
    if (const int32_t keyAnswer = escapeOrChildren(type, code, data); keyAnswer >= 0)
        return keyAnswer;
    if (type == MSG_TIMER && code == TIMER_TICK && listTimer && data == listTimer.get()) {
        // Not while a replay it opened plays.
        if (!isVisible())
            return 1;
        walkSlice();
        if (!walk)
            listSlice();
        if (!walk && pending.empty())
            listTimer.reset();
        invalidate();
        return 1;
    }
    if (type != MSG_NOTICE || !data)
        return 0;
    if (code == NOTICE_LIST_SELECT && data == listBox) {
        readCurrent();
        return 0;
    }
    if (code == NOTICE_CLICKED) {
        if (data == playButton)
            playReplay();
        else if (data == keepButton)
            keepReplay();
        else if (data == deleteButton)
            deleteReplay();
    }
    return 0;
}
