// widget_run DATA_FOLDER KIND [ARG...] [--slot N] [--keys K,...] [--shot PREFIX]
//
// Starts the game's real start-up on the data folder, then opens one widget
// or service and prints "result: N" with what it returned:
//
//   message [TEXT]                    the confirmation box
//   question [TEXT [KIND [DEFAULT]]]  the two-button question (0 first, 1 second)
//   timed [TEXT [MS [STYLE]]]         a timed message that waits for a key
//   notice [TEXT [MS [STYLE]]]        a notice (a floating one while skipping)
//   floating [TEXT [MS [STYLE]]]      a floating notice; waits until it is gone
//   status [TEXT [MS]]                the status line; waits until it is gone
//   dialogue TALK SPEAKER POS         the talk text with the speaker's portrait
//   animation [fade|text|transform]   a frame animation; the result is its frame count
//   startup                           prints what start-up made for the widgets
//   menu                              a grid menu of twelve items; the chosen index
//   list                              a list box (Return ends); the current row
//   textview FILE                     the file in a text view; its line count
//   autoscroll FILE SPEED             the file as a self-scrolling roll; its step
//   number PROMPT INITIAL MAX         the number input box; the number or -1
//   checkbox                          a check box bound to "ShowHelpWhenBattle" (Return ends); its value
//   toggle                            a toggle button (Return ends); its state
//   radio                             a group of four buttons, keys on; the chosen one
//   colors                            the story-text colour dialog; Color4 as a packed value
//   fontoffset                        the font-offset dialog; the offset
//   help FILE KEY                     the help dialog with a check box bound to KEY; the key's value
//   anim PATH                         an animation script (PATH in the data folder)
//   opening                           the opening of a new game
//   ending N                          ending N, then the ending's script
//   video PATH [SCALE]                a video as the scripts play it (mixer closed around it)
//   heads ROLE                        the role's small head thirds and portrait button
//                                     halves, shown for 3 s; the result is 1 per set loaded
//   newgame                           the new-game options screen on the profile; prints
//                                     the choices; 1 when cancelled
//   cards [P D]                       the companion-card browser on the profile (choosing
//                                     mode with P and D); the chosen role or -1
//   skills ROLE KIND                  the chooser of the role's equipped internal (0) or
//                                     light (1) art over the new game; the art equipped after
//   items CAT                         the bag panel of item category CAT (-1 all) to look
//                                     at and use items; the story item used or -1
//   shop N HEAD                       shop N's goods, the shopkeeper with head picture HEAD
//   sell CAT                          the bag panel selling items of category CAT
//   choose CAT                        the bag panel picking an item; the item or -1
//   equip                             the equipment screen over the party
//   equipskill                        the panel of the party's equipped internal and light arts
//   order                             the team order screen; prints the team after
//   skillpage ROLE KIND               role ROLE's skills and equipment page of page kind KIND
//   roles KIND BROWSE                 the role list of kind KIND (0 party .. 4); the chosen role
//   carriage                          the carriage over the world map; 0 refused, 1 ran
//   settings                          the settings screen
//   music                             the music request panel
//   helppanel                         the help panel of the menus
//   tasks                             the task panel
//   statuspage ROLE KIND MODAL        role ROLE's attribute page of page kind KIND
//   points ROLE                       the attribute-point panel of role ROLE
//   heal, detox                       the heal and the detox panel
//   levelup                           the level-up panel; the member chosen or -1
//   arena                             the arena panel
//   playback [N]                      the replay playback bar of N actions (120) at
//                                     (5, 399), its notices printed; Escape ends; the
//                                     position shown
//
// The bag panels, the equipment screens, the skills page and the panels
// from "roles" on play in the game of --slot N (save slot N; 0, the new game, by default) and print "silver:",
// "bag:" and "team:" when they return.
//
// Texts on the command line are UTF-8.  With --keys the keys are fed one per
// 100 ms: a key symbol number, a single character, return, escape, space,
// enter, left, right, up, down, pageup, pagedown, backspace, "click@X:Y", "move@X:Y", "mclick@X:Y" and
// "rclick@X:Y" (the middle and right buttons), or "-" for nothing.  "ctrl+KEY" and "shift+KEY" hold
// the modifier while the key arrives and until the next key ("ctrl+-": Ctrl alone).
// With --shot a frame is drawn and written to PREFIX-n.png before each key
// and once more when the widget has returned.  Without keys, in a window, the
// player drives it.
//
// Until the game loads its new-game data at start-up, the runner reads the
// role table of "resource/mirel_save0.zx" itself, so that speakers have names
// and portraits.
#include "files/player_file_gate.h"
#include "battle/screens/playback_ctrl.h"
#include "platform/platform_seams.h"
#include "ui/ui_callouts.h"
#include "files/compressed_file.h"
#include "screens/menus/carriage.h"
#include "screens/menus/panel_arena.h"
#include "screens/menus/panel_assign_point.h"
#include "screens/menus/panel_heal.h"
#include "screens/menus/panel_help.h"
#include "screens/menus/panel_ktv.h"
#include "screens/menus/panel_level_up.h"
#include "screens/menus/panel_task.h"
#include "screens/menus/role_list.h"
#include "screens/settings_screen.h"
#include "files/file_scrambler.h"
#include "graphics/graph_interface.h"
#include "base/log.h"
#include "platform/sdl_platform.h"
#include "game/startup.h"
#include "platform/desktop.h"
#include "script/script_runner.h"
#include "base/text_encoding.h"
#include "base/zyr_exception.h"
#include "ui/loop/event_source.h"
#include "ui/loop/frame_render.h"
#include "ui/widgets/message_services.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "ui/loop/key_symbols.h"
#include "ui/loop/obj_animation.h"
#include "ui/loop/obj_timer.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_check_box.h"
#include "ui/dialogs/obj_font_adjust.h"
#include "ui/dialogs/obj_help_dialog.h"
#include "ui/dialogs/obj_input_box.h"
#include "ui/widgets/obj_listbox.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/dialogs/obj_palette.h"
#include "ui/widgets/obj_radio_button.h"
#include "ui/widgets/obj_scrollbar.h"
#include "ui/widgets/obj_text_view.h"
#include "ui/widgets/obj_toggle_button.h"
#include "world/media/animation_script.h"
#include "world/media/cutscenes.h"
#include "world/events/dialogue.h"
#include "world/media/role_buttons.h"
#include "world/media/video_player.h"
#include "ui/widgets/obj_picbox.h"
#include "world/records/game_data.h"
#include "world/saves/cycle_profile.h"
#include "world/saves/save_game.h"
#include "screens/menus/equip_view.h"
#include "screens/menus/member_order.h"
#include "screens/menus/panel_equip_skill.h"
#include "screens/menus/panel_item.h"
#include "screens/new_game_ui.h"
#include "screens/status/status_ui.h"
#include "world/rules/bag.h"
#include "screens/role_card.h"
#include "files/record_files.h"
#include "world/records/record_texts.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> feed;
size_t fed = 0;
int gameSlot = 0;
// Modifiers held for a key: pushed SDL 1.2 events carry none, so the state
// that the game reads comes from here while a modifier is held.
ManualInput heldModifiers;
std::string shotPrefix;
int shotCount = 0;

std::string toGbk(const std::string& utf8)
{
    std::vector<char> out(utf8.size() + 1);
    utf8ToGbk(utf8.c_str(), out.data(), out.size());
    return out.data();
}

void shoot()
{
    if (shotPrefix.empty() || !ScreenSurface)
        return;
    forceRedraw();
    const std::string path = shotPrefix + "-" + std::to_string(shotCount++) + ".png";
    ScreenSurface->savePNG(path.c_str());
}

void pushMouse(Uint8 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT)
{
    SDL_Event event = {};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.type = type;
        event.motion.x = Uint16(x);
        event.motion.y = Uint16(y);
    } else {
        event.button.type = type;
        event.button.button = button;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = Uint16(x);
        event.button.y = Uint16(y);
    }
    SDL_PushEvent(&event);
}

void pushKey(int key)
{
    CEventSDL().pushKey(key);
}

// Releases the modifiers a "ctrl+" or "shift+" word held.
void releaseModifiers()
{
    if (heldModifiers.mods == KMOD_NONE)
        return;
    heldModifiers = ManualInput();
    setPlatformInput(nullptr);
}

// "ctrl+KEY" and "shift+KEY": the modifier held from now to the next word.
bool holdModifier(std::string& word)
{
    static const std::pair<const char*, std::pair<SDLMod, SDLKey>> modifiers[] = {
        {"ctrl+", {KMOD_LCTRL, SDLK_LCTRL}},
        {"shift+", {KMOD_LSHIFT, SDLK_LSHIFT}},
    };
    for (const auto& [prefix, held] : modifiers) {
        const size_t length = std::strlen(prefix);
        if (word.compare(0, length, prefix) != 0 || word.size() == length)
            continue;
        heldModifiers.mods = SDLMod(heldModifiers.mods | held.first);
        heldModifiers.press(held.second);
        setPlatformInput(&heldModifiers);
        word = word.substr(length);
        return true;
    }
    return false;
}

// Feeds one key; false for a word the runner does not know.
bool feedKey(std::string word)
{
    releaseModifiers();
    while (holdModifier(word)) {
    }
    int mx = 0, my = 0;
    if (std::sscanf(word.c_str(), "mclick@%d:%d", &mx, &my) == 2 ||
        std::sscanf(word.c_str(), "rclick@%d:%d", &mx, &my) == 2) {
        const Uint8 button = word[0] == 'm' ? SDL_BUTTON_MIDDLE : SDL_BUTTON_RIGHT;
        pushMouse(SDL_MOUSEBUTTONDOWN, mx, my, button);
        pushMouse(SDL_MOUSEBUTTONUP, mx, my, button);
        return true;
    }
    static const std::pair<const char*, int> names[] = {
        {"return", SDLK_RETURN}, {"escape", SDLK_ESCAPE}, {"space", SDLK_SPACE}, {"enter", SDLK_KP_ENTER},
        {"left", SDLK_LEFT},     {"right", SDLK_RIGHT},   {"up", SDLK_UP},       {"down", SDLK_DOWN},
        {"pageup", SDLK_PAGEUP}, {"pagedown", SDLK_PAGEDOWN}, {"backspace", SDLK_BACKSPACE},
    };
    if (word == "-")
        return true;
    for (const auto& [name, key] : names)
        if (word == name) {
            pushKey(key);
            return true;
        }
    int x = 0, y = 0;
    if (std::sscanf(word.c_str(), "click@%d:%d", &x, &y) == 2) {
        pushMouse(SDL_MOUSEBUTTONDOWN, x, y);
        pushMouse(SDL_MOUSEBUTTONUP, x, y);
        return true;
    }
    if (std::sscanf(word.c_str(), "move@%d:%d", &x, &y) == 2) {
        pushMouse(SDL_MOUSEMOTION, x, y);
        return true;
    }
    if (word.size() == 1) {
        pushKey(static_cast<unsigned char>(word[0]));
        return true;
    }
    char* end = nullptr;
    const long symbol = std::strtol(word.c_str(), &end, 10);
    if (!word.empty() && *end == '\0') {
        pushKey(int(symbol));
        return true;
    }
    return false;
}

int32_t feedTick(CObjTimer*, uint32_t)
{
    if (fed >= feed.size())
        return 0;
    shoot();
    if (!feedKey(feed[fed]))
        std::fprintf(stderr, "widget_run: unknown key \"%s\"\n", feed[fed].c_str());
    ++fed;
    return 0;
}

// The role table of the new-game data (names in GBK).
void loadNewGameRoles()
{
    CFileCompress archive;
    if (archive.loadArchive("resource/mirel_save0.zx") < 0)
        return;
    IdxGrpPair records;
    readIdxGrpFromArchive("save/Ranger.grp", "resource/Ranger.idx", records, archive);
    if (records.count > 1 && records.size(1) >= RoleRecord::kByteSize) {
        const uint32_t roles = records.size(1) / RoleRecord::kByteSize;
        gameData.allocateRecordTables(roles, 0, 0, 0, 0);
        std::vector<uint8_t> bytes(records.entry(1), records.entry(1) + records.size(1));
        unscrambleBuffer(bytes.data(), bytes.size());
        std::memcpy(gameData.RoleTable, bytes.data(), size_t(roles) * RoleRecord::kByteSize);
        if (records.size(0) >= 2 * kStateWords) {
            std::vector<uint8_t> header(records.entry(0), records.entry(0) + records.size(0));
            unscrambleBuffer(header.data(), header.size());
            std::memcpy(gameData.GameStateWords, header.data(), sizeof gameData.GameStateWords);
        }
        recordTextsToGbk();
    }
    freeIdxGrp(records);
}

// A text argument (UTF-8 on the command line) in GBK, or the fallback (a GBK literal).
std::string textArgument(const std::vector<std::string>& args, size_t i, const char* fallback)
{
    return i < args.size() ? toGbk(args[i]) : std::string(fallback);
}

int intArgument(const std::vector<std::string>& args, size_t i, int fallback)
{
    return i < args.size() ? std::atoi(args[i].c_str()) : fallback;
}

// A full-screen holder for the widgets that live inside a screen: it takes the
// focus, gives keys to its children and ends on Return, Escape or a chosen
// radio item.
class Host : public ZYR_Object {
public:
    Host() : ZYR_Object(KIND_DIALOG, nullptr)
    {
        put_obj_to_layer(LAYER_PANELS);
        width_ = 640;
        height_ = 480;
        set_visible(true);
        set_enabled(true);
    }
    void run()
    {
        set_focus(true);
        run_modal_loop();
    }
    int32_t handle_message(int32_t type, int32_t code, void* data) override
    {
        int32_t result = 0;
        if (handledByBase(type, code, data, result))
            return result;
        if (type == MSG_NOTICE && code == NOTICE_RADIO_CHOSEN) {
            end_modal_loop();
            return 1;
        }
        const int32_t key = pressedKey(type, code, data);
        if (key < 0)
            return 0;
        if (key == KEYSYM_RETURN || key == KEYSYM_ESCAPE) {
            send_message_to_children(type, code, data);
            end_modal_loop();
            return 1;
        }
        return send_message_to_children(type, code, data);
    }
};

// The field's stand-in under a playback bar: prints the bar's notices, hands
// it the keys, ends on Escape.
class PlaybackHost : public ZYR_Object {
public:
    PlaybackHost() : ZYR_Object(KIND_MAP, nullptr)
    {
        put_obj_to_layer(LAYER_SCREENS);
        width_ = 640;
        height_ = 480;
        set_visible(true);
        set_enabled(true);
    }
    int32_t handle_message(int32_t type, int32_t code, void* data) override
    {
        int32_t result = 0;
        if (handledByBase(type, code, data, result))
            return result;
        if (type == MSG_NOTICE && code >= NOTICE_PLAY && code <= NOTICE_SEEK && bar) {
            std::printf("notice %d position %d\n", code, bar->getPosition());
            std::fflush(stdout);
            return 1;
        }
        const int32_t key = pressedKey(type, code, data);
        if (key == KEYSYM_ESCAPE) {
            end_modal_loop();
            return 1;
        }
        return bar && key >= 0 ? bar->send_message(type, code, data) : 0;
    }
    CObjPlaybackCtrl* bar = nullptr;
};

std::string fileText(const std::string& path)
{
    char* buffer = nullptr;
    int32_t length = 0;
    PlayerFileRead pass(storeKindOf(path)); // a file the widget wrote, read back
    readWholeFile(path.c_str(), buffer, &length);
    std::string text(buffer ? buffer : "", buffer ? size_t(length) : 0);
    deleteBuffer(buffer);
    return text;
}

// The widgets of the second set; nothing for a kind it does not know.
std::optional<int32_t> runWidgetsII(const std::string& kind, const std::vector<std::string>& args)
{
    if (kind == "menu") {
        CObjMenu menu(0);
        const ZYR_COLOR plain;
        const char* names[] = {"物品", "武功", "状态", "队伍", "任务", "存档", "读档", "设置", "帮助", "地图", "日志", "离开"};
        for (int i = 0; i < 12; ++i) {
            const std::string tip = std::string("查看") + names[i];
            menu.addItem(names[i], tip.c_str(), &plain, i != 6);
        }
        menu.visibleRows = 8;
        menu.columns = 1;
        return menu.show(true, false, true);
    }
    if (kind == "playback") {
        PlaybackHost host;
        CObjPlaybackCtrl bar(&host, intArgument(args, 0, 120));
        bar.set_position(5, 399);
        host.bar = &bar;
        host.set_focus(true);
        host.run_modal_loop();
        host.bar = nullptr;
        return bar.getPosition();
    }
    if (kind == "list") {
        Host host;
        CObjListBox list(&host);
        list.set_position(120, 60);
        list.set_size(400, 300);
        for (int i = 0; i < 20; ++i) {
            const std::string text = "战斗录像 " + std::to_string(i + 1) + (i == 3 ? "（已损坏）" : "");
            const std::string tip = "第" + std::to_string(i + 1) + "场";
            list.addItem(text.c_str(), tip.c_str(), i != 3);
        }
        list.select(0);
        host.run();
        return list.current;
    }
    if (kind == "textview" || kind == "autoscroll") {
        const std::string text = fileText(args.empty() ? "mirel/text/battle_help.txt" : args[0]);
        CObjTextView view(text.c_str());
        if (kind == "autoscroll") {
            view.set_size(400, 0);
            view.autoScroll(0, intArgument(args, 1, 40));
            return view.getStep();
        }
        view.set_size(400, 300);
        view.show();
        if (view.getScrollBar())
            view.getScrollBar()->setStyle(0);
        view.set_focus(true);
        view.run_modal_loop();
        const int32_t lines = view.getLineCount();
        view.close();
        return lines;
    }
    if (kind == "number")
        return inputNumber(args.empty() ? nullptr : textArgument(args, 0, "").c_str(), intArgument(args, 1, 0),
                           intArgument(args, 2, 99));
    if (kind == "checkbox") {
        Host host;
        CObjCheckBox box(&host, "&A进入战斗时自动显示本帮助", true);
        box.set_position(180, 220);
        box.bindConfigKey("ShowHelpWhenBattle");
        host.run();
        return box.getValue();
    }
    if (kind == "toggle") {
        Host host;
        CObjToggleButton toggle(&host, "&S音效：关", "&S音效：开");
        toggle.setTooltips("打开按键音效", "关闭按键音效");
        toggle.set_position(260, 220);
        host.run();
        return toggle.getState();
    }
    if (kind == "radio") {
        Host host;
        CObjButton buttons[4];
        const char* captions[4] = {"&1存档一", "&2存档二", "&3存档三", "&4存档四"};
        for (int i = 0; i < 4; ++i) {
            buttons[i].setCaption(captions[i]);
            buttons[i].set_position(260, 140 + 50 * i);
        }
        CObjRadioButton radio(&host, 4, buttons);
        radio.keyboardEnabled = true;
        radio.wrap = true;
        radio.setCurrent(0);
        host.run();
        return radio.chosen;
    }
    if (kind == "colors") {
        CObjColorConfDlg dialog;
        dialog.run();
        return int32_t(bracketColors[3].packed);
    }
    if (kind == "fontoffset") {
        CObjFontAdjust dialog;
        dialog.set_position(200, 150);
        dialog.run();
        return glyphOffset;
    }
    if (kind == "help") {
        const std::string key = args.size() > 1 ? args[1] : "ShowHelpWhenBattle";
        CObjHelpDlg dialog;
        dialog.loadText(args.empty() ? "mirel/text/battle_help.txt" : args[0].c_str());
        dialog.setCheckBox("&A进入战斗时自动显示本帮助", key.c_str(), 1);
        dialog.run(true);
        return UserConfig ? UserConfig->getInt(key, 1, "") : -1;
    }
    return std::nullopt;
}

// What the menus changed: silver, bag and team.
void printGameState()
{
    std::printf("silver: %d\nbag:", getSilverCount());
    for (const BagSlot& slot : gameData.Bag)
        if (slot.item >= 0)
            std::printf(" %d*%d", slot.item, int(uint16_t(slot.count)));
    std::printf("\nteam:");
    for (int i = 0; i < std::clamp(gameData.teamMemberCount, 0, kTeamSlots); ++i)
        std::printf(" %d", gameData.TeamList[i]);
    std::printf("\n");
}

// The bag panels, the equipment screens, the team order and the skills page,
// in the game of the slot; nothing for a kind it does not know.
std::optional<int32_t> runMenusI(const std::string& kind, const std::vector<std::string>& args)
{
    static const char* const kinds[] = {"items", "shop", "sell", "choose", "equip", "equipskill", "order",
                                        "skillpage"};
    if (std::find(std::begin(kinds), std::end(kinds), kind) == std::end(kinds))
        return std::nullopt;
    if (loadGame(gameSlot, 1, 1) != 0)
        return -3;
    int32_t result = 0;
    const int16_t first = int16_t(intArgument(args, 0, -1));
    if (kind == "items") {
        CObjPanelItem panel(first, nullptr);
        result = panel.browse();
    } else if (kind == "shop") {
        CObjPanelItem panel(-1, nullptr);
        result = panel.buy(int16_t(intArgument(args, 0, 0)), int16_t(intArgument(args, 1, 1288)));
    } else if (kind == "sell") {
        CObjPanelItem panel(first, nullptr);
        result = panel.sell();
    } else if (kind == "choose") {
        CObjPanelItem panel(first, nullptr);
        result = panel.chooseItem(false);
    } else if (kind == "equip") {
        CObjEquipView view;
        view.run();
    } else if (kind == "equipskill") {
        CObjPanelEquipSkill panel(nullptr);
        result = panel.run();
    } else if (kind == "order") {
        CObjMemberOrderUI screen;
        screen.run();
    } else {
        CObjStatusUI page(int16_t(intArgument(args, 0, 0)), -1);
        page.showSkillPage(intArgument(args, 1, 0));
    }
    printGameState();
    return result;
}

// The role list, the panels between fights and the status pages, in the
// game of the slot; nothing for a kind it does not know.
std::optional<int32_t> runMenusII(const std::string& kind, const std::vector<std::string>& args)
{
    static const char* const kinds[] = {"roles",  "carriage", "settings", "music", "helppanel", "tasks",
                                        "statuspage", "points", "heal", "detox", "levelup", "arena"};
    if (std::find(std::begin(kinds), std::end(kinds), kind) == std::end(kinds))
        return std::nullopt;
    if (loadGame(gameSlot, 1, 1) != 0)
        return -3;
    int32_t result = 0;
    if (kind == "roles") {
        result = chooseRole(intArgument(args, 0, 3), intArgument(args, 1, 0), -1);
    } else if (kind == "carriage") {
        gameData.GameStateWords[StateWord::currentPlace] = Place::WorldMap;
        result = openCarriage();
    } else if (kind == "settings") {
        result = openSettings();
    } else if (kind == "music") {
        CObjPanelKTV panel(nullptr);
        result = panel.run();
    } else if (kind == "helppanel") {
        CObjPanelHelp panel(nullptr);
        result = panel.run();
    } else if (kind == "tasks") {
        CObjPanelTask panel(nullptr);
        result = panel.run();
    } else if (kind == "statuspage") {
        CObjStatusUI page(int16_t(intArgument(args, 0, 0)), -1);
        const int8_t modal = int8_t(intArgument(args, 2, 1));
        page.showPage(intArgument(args, 1, 0), modal);
        if (!modal)
            waitForKey(false, 1500);
    } else if (kind == "points") {
        CObjPanelAssignPoint panel(intArgument(args, 0, 0), nullptr);
        result = panel.run();
    } else if (kind == "heal") {
        CObjPanelHeal panel(nullptr);
        result = panel.run();
    } else if (kind == "detox") {
        CObjPanelHealPoison panel(nullptr);
        result = panel.run();
    } else if (kind == "levelup") {
        CObjPanelLevelUp panel(nullptr);
        result = panel.run();
    } else {
        CObjPanelArena panel(nullptr);
        result = panel.run();
    }
    printGameState();
    return result;
}

// Runs the loop until the time has passed (for the widgets that do not wait).
int32_t waitFor(int ms)
{
    return waitForKey(false, ms);
}

// The role's button pictures side by side, each piece in its own picture box.
int32_t showRoleButtons(int role)
{
    CGraphInterface* heads[3] = {};
    CGraphInterface* halves[2] = {};
    const int32_t loaded = loadRoleSmallHeads(role, heads) + loadRoleQPortraits(role, halves);
    std::vector<std::unique_ptr<CObjPicBox>> boxes;
    int x = 20;
    for (CGraphInterface* piece : {heads[0], heads[1], heads[2], halves[0], halves[1]}) {
        if (!piece)
            continue;
        auto box = std::make_unique<CObjPicBox>(nullptr);
        box->setPicture(piece);
        box->set_position(x, 40);
        box->put_obj_to_layer(LAYER_PANELS);
        x += piece->width + 20;
        delete piece;
        boxes.push_back(std::move(box));
    }
    waitFor(3000);
    return loaded;
}

int32_t runWidget(const std::string& kind, const std::vector<std::string>& args)
{
    const ZYR_COLOR white(255, 255, 255, 255);
    const std::string text = textArgument(args, 0, "青禾渡的船家都起得很早。");
    if (kind == "message") {
        showMessageBox(text.c_str(), &colorBlack, nullptr); // as the game's callers
        return 0;
    }
    if (kind == "question")
        return askYesNo(textArgument(args, 0, "确定要离开游戏么？").c_str(), intArgument(args, 1, 8),
                        intArgument(args, 2, 1));
    if (kind == "timed" || kind == "notice") {
        const int ms = intArgument(args, 1, 3000), style = intArgument(args, 2, 0);
        if (kind == "timed")
            showTimedMessage(text.c_str(), &white, ms, style);
        else
            showNoticeMessage(text.c_str(), &white, ms, style);
        return 0;
    }
    if (kind == "floating") {
        const int ms = intArgument(args, 1, 2000);
        showFloatingMessage(text.c_str(), &white, ms, nullptr, intArgument(args, 2, 0));
        return waitFor(ms + 700);
    }
    if (kind == "status") {
        const int ms = intArgument(args, 1, 2000);
        const int32_t length = showStatusMessage(ms, "%s", text.c_str());
        waitFor(ms + 200);
        return length;
    }
    if (kind == "dialogue") {
        CObjMsgBox box(nullptr);
        runTalk(box, intArgument(args, 0, 1), intArgument(args, 1, 1), intArgument(args, 2, 0), 0);
        return 0;
    }
    if (kind == "animation") {
        const std::string which = args.empty() ? "fade" : args[0];
        if (which == "fade") {
            CObjAnimation fade(2522, 320, 300, 1000, false); // the lead standing, facing the viewer
            fade.playAndWait(320, 300, 100);
            return fade.getFrameCount();
        }
        if (which == "text") {
            CObjAnimation pop(textArgument(args, 1, "功力+5").c_str(), ZYR_RECT{260, 200, 200, 40}, 1500);
            pop.startAndWait();
            return pop.getFrameCount();
        }
        CObjAnimation turn;
        turn.setTransformFile(kChoiceBoxPicture, CObjAnimation::TRANSFORM_MOVE, 20, 40, 60, 300, 300);
        turn.setTransform(nullptr, CObjAnimation::TRANSFORM_FADE, 20, 0, 100);
        turn.setTransform(nullptr, CObjAnimation::TRANSFORM_ROTATE, 20, 0, 360);
        turn.startAndWait();
        return turn.getFrameCount();
    }
    if (kind == "anim") {
        playAnimationScript(args.empty() ? kOpeningAnimationScript : args[0].c_str());
        return 0;
    }
    if (kind == "opening") {
        playOpeningIntro();
        return 0;
    }
    if (kind == "ending") {
        playEnding(intArgument(args, 0, 4));
        return int32_t(gameData.GameStateWords[StateWord::currentPlace]);
    }
    if (kind == "video")
        return playVideoFromScript(args.empty() ? "movie/yunqi.mkv" : args[0].c_str(),
                                   unsigned(intArgument(args, 1, 1)));
    if (kind == "heads")
        return showRoleButtons(intArgument(args, 0, 0));
    if (kind == "newgame") {
        loadGame(0, 1, 1); // the new-game data: arts and talk texts for the talent texts
        readCycleProfile();
        CObjNewGameUI screen;
        const int32_t result = screen.run();
        std::printf("choices: %d %d %d %d %d %d companion %d\n", screen.playthroughIndex, screen.difficultyIndex,
                    screen.battleModeIndex, screen.leadKindIndex, screen.sexIndex, screen.talentIndex,
                    screen.chosenCompanion);
        return result;
    }
    if (kind == "cards") {
        loadGame(0, 1, 1);
        readCycleProfile();
        CObjRoleCard browser;
        return browser.run(intArgument(args, 0, 0), intArgument(args, 1, 0));
    }
    if (kind == "skills") {
        loadGame(0, 1, 1);
        const int role = intArgument(args, 0, 0), artKind = intArgument(args, 1, 0);
        chooseEquippedSkill(role, artKind, 0, 0);
        const RoleRecord* record = gameData.role(role);
        return record && (artKind == 0 || artKind == 1) ? (*record)[RoleField::InternalArt + artKind] : -2;
    }
    if (kind == "startup") {
        const CObjButton* skip = SkipDialogueButton;
        std::printf("skip button: %d %d %ux%u %s %s %s\n", skip->getX(), skip->getY(), skip->getWidth(),
                    skip->getHeight(), skip->isVisible() ? "shown" : "hidden",
                    skip->isEnabled() ? "enabled" : "disabled",
                    skip->getParent() == ScreenRoot ? "child of the root" : "elsewhere");
        std::printf("frame timer: %u ms\n", FrameTimer->getInterval());
        std::printf("status bar: layer %d\n", StatusMessageBar->getLayer());
        std::printf("closing the window: %s\n", uiCallouts.quitRequest == confirmQuit ? "asks" : "quits");
        return 0;
    }
    if (const std::optional<int32_t> result = runWidgetsII(kind, args))
        return *result;
    if (const std::optional<int32_t> result = runMenusI(kind, args))
        return *result;
    if (const std::optional<int32_t> result = runMenusII(kind, args))
        return *result;
    std::fprintf(stderr, "widget_run: unknown widget \"%s\"\n", kind.c_str());
    return -2;
}

} // namespace

int main(int argc, char** argv)
{
    // As the game: under a file size limit a write past it fails with EFBIG
    // and takes its error path, rather than ending the runner by the signal.
    signal(SIGXFSZ, SIG_IGN);
    if (argc < 3) {
        std::fprintf(stderr, "usage: widget_run DATA_FOLDER KIND [ARG...] [--slot N] [--keys K,...] [--shot PREFIX]\n");
        return 2;
    }
    std::vector<std::string> args;
    for (int i = 3; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--keys" && i + 1 < argc) {
            const std::string list = argv[++i];
            size_t start = 0;
            for (size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
                feed.push_back(list.substr(start, comma - start));
            feed.push_back(list.substr(start));
        } else if (word == "--slot" && i + 1 < argc) {
            gameSlot = std::atoi(argv[++i]);
        } else if (word == "--shot" && i + 1 < argc) {
            shotPrefix = argv[++i];
            if (shotPrefix.front() != '/') {
                char cwd[4096];
                if (getcwd(cwd, sizeof cwd))
                    shotPrefix = std::string(cwd) + "/" + shotPrefix;
            }
        } else {
            args.push_back(word);
        }
    }
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "widget_run: cannot enter %s\n", argv[1]);
        return 2;
    }
    programArgc = argc;
    programArgv = argv;
    scriptRoot = "mirel/velt/";
    installQuitSignalHandlers();
    int32_t result = 0;
    try {
        initGame();
        loadNewGameRoles();
        CObjTimer* feeder = feed.empty() ? nullptr : new CObjTimer(100, feedTick);
        result = runWidget(argv[2], args);
        delete feeder;
        releaseModifiers();
        shoot();
        std::printf("result: %d\n", result);
    } catch (ZYR_Exception& e) {
        std::printf("exception: %d %s\n", e.errorNumber(), e.message());
    }
    std::fflush(stdout);
    shutdownGame(0);
}
