// The classic main menu: eight text entries at the top left with the
// playthrough's figures in a yellow box, and a text submenu beside it for the
// entries that hold several commands.  The menus stay built between choices;
// while a command runs they step aside and come back when it returns.
#include "screens/menus/main_menu.h"

#include "screens/menus/menu_functions.h"
#include "screens/screens_seams.h"
#include "screens/menus/q_menu.h"
#include "screens/settings_screen.h"
#include "screens/screens_callouts.h"

#include "base/zyr_color.h"
#include "files/settings.h"
#include "graphics/graph_interface.h"
#include "graphics/rich_text.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/events/event_state.h"
#include "world/records/game_data.h"
#include "world/records/description_texts.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

CObjMenu* classicMenuObject = nullptr;
bool healPanelOpen = false;

namespace {

// A submenu's entry: its text, tooltip and the function it runs.
struct MenuEntry {
    const char* text;
    const char* tooltip;
    int32_t function = MenuFunction::None;
    bool enabled = true;
};

// The classic menu's own entries, top to bottom.
enum ClassicEntry : int32_t {
    EntryHeal,
    EntryDetox,
    EntryItems,
    EntryStatus,
    EntryTeam,
    EntryFunctions,
    EntryHelp,
    EntrySystem,
};

const char* const kWorldMapOnly = "本指令只能在大地图上使用";

// The text menus stand over the map (bright sand, snow, its place names):
// they are drawn on a dark board that hides what is under them, where the
// style's veil would let it read through their entries.
const ZYR_COLOR kTextMenuBoard(32, 36, 56, 240);
// Their hot-key letters stand in a column of their own, clear of the
// highlight's frame.
constexpr int32_t kTextMenuKeyColumn = 16;

void fillMenu(CObjMenu& menu, const std::vector<MenuEntry>& entries)
{
    menu.setStyleColor(CObjMenu::COLOUR_FILL, kTextMenuBoard);
    menu.keyColumn = kTextMenuKeyColumn;
    const ZYR_COLOR styleColour;
    for (const MenuEntry& entry : entries)
        menu.addItem(entry.text, entry.tooltip, &styleColour, entry.enabled ? 1 : 0);
    menu.closeAfterRun = false;
}

bool onWorldMap()
{
    return gameData.GameStateWords[StateWord::currentPlace] == Place::WorldMap;
}

// Hides the objects while it lives and shows those still there afterwards,
// however the scope is left.
class SteppedAside {
public:
    explicit SteppedAside(std::initializer_list<ZYR_Object*> objects)
    {
        for (ZYR_Object* object : objects)
            if (object) {
                ids_.push_back(object->getId());
                object->set_visible(false);
            }
    }
    ~SteppedAside()
    {
        for (uint32_t id : ids_)
            if (ZYR_Object* object = get_object_by_id(id))
                object->set_visible(true);
    }
    SteppedAside(const SteppedAside&) = delete;
    SteppedAside& operator=(const SteppedAside&) = delete;

private:
    std::vector<uint32_t> ids_;
};

// A panel made without parent, run and deleted: its result.
int32_t runAlone(MenuPanel made)
{
    struct Owned {
        ZYR_Object* panel;
        uint32_t id;
        ~Owned()
        {
            if (panel && is_object_alive(id)) // not when it was deleted while it ran
                delete panel;
        }
    } owned{made.object, made.object ? made.object->getId() : 0};
    return made.run();
}

// The submenu pattern: beside the classic menu; each choice runs its action
// on the entry's function with both menus hidden; Escape leaves with false,
// an action that ends the main menu with true.
bool runSubmenu(const std::vector<MenuEntry>& entries, const std::function<bool(int32_t)>& action)
{
    CObjMenu menu(0);
    fillMenu(menu, entries);
    if (classicMenuObject)
        menu.set_position(classicMenuObject->getX() + int32_t(classicMenuObject->getWidth()) + 10,
                          classicMenuObject->getY());
    for (;;) {
        const int32_t chosen = menu.show(true, false, true);
        if (chosen < 0 || chosen >= int32_t(entries.size()))
            return false;
        bool ends = false;
        {
            SteppedAside aside{classicMenuObject, &menu};
            ends = action(entries[size_t(chosen)].function);
        }
        if (ends)
            return true;
    }
}

// The playthrough's figures, over the map, on the text menus' board laid on
// the dense ground (on the board alone, a place name of the map under it
// would still read through, across the figures).  Its width leaves room past
// the laid-out lines for the glyphs that reach beyond their cells (a wide
// digit at a line's end).
class FiguresBox : public CObjMsgBox {
public:
    explicit FiguresBox(ZYR_Object* parent) : CObjMsgBox(parent) { background = false; }
    void show(const std::string& figures, int32_t x, int32_t y)
    {
        const ZYR_COLOR yellow(255, 255, 0, 255);
        const ZYR_RECT laid = layoutRichText(figures.c_str(), kTextSize, kWrap);
        const ZYR_RECT place{x, y, laid.w + 10 + kOverhang, laid.h + 6};
        showText(figures.c_str(), &yellow, &place);
    }
    void draw() override
    {
        if (ScreenSurface && getText() && *getText()) {
            const ZYR_COLOR noBorder;
            ScreenSurface->drawRoundBox(getX(), getY(), int(getWidth()), int(getHeight()), &noBorder,
                                        &colorDenseShade);
            ScreenSurface->drawRoundBox(getX(), getY(), int(getWidth()), int(getHeight()), &colorWhite,
                                        &kTextMenuBoard);
        }
        CObjMsgBox::draw();
    }

private:
    static constexpr int32_t kTextSize = 20, kWrap = 600, kOverhang = 10;
};

void menuNotice(const char* text)
{
    showNoticeMessage(text, &colorWhite, 0, TIP_PLAIN, 0, MessageGround::Dense);
}

} // namespace

std::string classicMenuInformation()
{
    const CompletionFigures completion = completionFigures();
    char text[200];
    // The full-width percent sign keeps a cell of its own: the half-width
    // one, wider than its cell at the box's size, would stand on the digit.
    std::snprintf(text, sizeof text, "当前周目：%u#当前难度：%d#本周目完成度：%u％#全周目累计完成度%u％",
                  gameData.playthrough, gameData.difficulty, completion.thisPlaythrough, completion.allPlaythroughs);
    return text;
}

void openMainMenu()
{
    itemToUse = -1;
    if (MenuStyle != 0)
        openQMenu();
    else
        openClassicMenu();
}

void openClassicMenu()
{
    CObjMenu menu(0);
    fillMenu(menu, {{"医疗&Q", nullptr},
                    {"解毒&W", nullptr},
                    {"物品&E", nullptr},
                    {"状态&R", nullptr},
                    {"队伍&A", nullptr},
                    {"功能&S", nullptr},
                    {"帮助&D", nullptr},
                    {"系统&F", nullptr}});
    menu.set_position(20, 20);
    struct Registered {
        ~Registered() { classicMenuObject = nullptr; }
    } registered;
    classicMenuObject = &menu;

    FiguresBox information(&menu);
    information.show(classicMenuInformation(), 420, 10);

    for (;;) {
        const int32_t chosen = menu.show(true, false, true);
        if (chosen < 0)
            return;
        // The panels step the menu and its box aside; a submenu stands
        // beside the menu and steps it aside around its own actions.
        bool ends = false;
        switch (chosen) {
        case EntryHeal: {
            SteppedAside aside{&information, &menu};
            runHealPanel();
            break;
        }
        case EntryDetox: {
            SteppedAside aside{&information, &menu};
            runDetoxPanel();
            break;
        }
        case EntryItems: ends = chooseItemCategory(); break;
        case EntryStatus: openStatusMenu(); break;
        case EntryTeam: openTeamMenu(); break;
        case EntryFunctions: ends = openFunctionMenu(); break;
        case EntryHelp: {
            SteppedAside aside{&information, &menu};
            openHealPanel();
            break;
        }
        case EntrySystem: ends = openSystemMenu(); break;
        default: break;
        }
        if (ends)
            return;
    }
}

// ---------------------------------------------------------------------------
// Openers

int openHealPanel()
{
    if (healPanelOpen)
        return 0;
    struct Open {
        Open() { healPanelOpen = true; }
        ~Open() { healPanelOpen = false; }
    } open;
    runAlone(menuScreens.heal(nullptr));
    return 0;
}

int runHealPanel()
{
    runAlone(menuScreens.heal(nullptr));
    return 0;
}

int runDetoxPanel()
{
    runAlone(menuScreens.detox(nullptr));
    return 0;
}

int runTaskPanel()
{
    runAlone(menuScreens.tasks(nullptr));
    return 0;
}

int runKtvPanel()
{
    runAlone(menuScreens.ktv(nullptr));
    return 0;
}

// ---------------------------------------------------------------------------
// Submenus

bool chooseItemCategory()
{
    return runSubmenu({{"剧情物品&S", nullptr, MenuFunction::StoryItems},
                       {"神兵宝甲&D", nullptr, MenuFunction::Weapons},
                       {"武功秘笈&F", nullptr, MenuFunction::Books},
                       {"灵丹妙药&Z", nullptr, MenuFunction::Medicines},
                       {"伤人暗器&X", nullptr, MenuFunction::HiddenWeapons}},
                      [](int32_t function) {
                          runAlone(menuScreens.items(nullptr, bagCategoryOf(function)));
                          return itemToUse != -1;
                      });
}

bool openStatusMenu()
{
    runSubmenu({{"状态&A", "查看队友状态", MenuFunction::Status},
                {"练体&S", "分配根骨", MenuFunction::AssignPoints},
                {"装备&D", "给在队及家中队友装上或卸下装备", MenuFunction::Equipment},
                {"卸下", "卸下在家休息的队友的装备#(新版本中已经合并入“装备”选单中)", MenuFunction::None, false},
                {"修炼", "卸下队友身上装备的秘籍#(新版本中已经取消本功能，因为不再需要装备秘籍)", MenuFunction::None,
                 false},
                {"运功&F", "装备/卸下轻功/内功", MenuFunction::SkillEquip}},
               [](int32_t function) {
                   switch (function) {
                   case MenuFunction::Status: menuScreens.chooseRole(0, 1, -1); break;
                   case MenuFunction::AssignPoints: chooseMemberForPoints(); break;
                   case MenuFunction::Equipment: menuScreens.equipment(); break;
                   case MenuFunction::SkillEquip: runAlone(menuScreens.skillEquip(nullptr)); break;
                   default: break;
                   }
                   return false;
               });
    return false;
}

bool openTeamMenu()
{
    const bool world = onWorldMap();
    runSubmenu({{"回家调养&A", world ? "让在队队友离队，只能在大地图上使用" : kWorldMapOnly, MenuFunction::SendHome,
                 world},
                {"飞鸽传信&S", world ? "召唤离队队友归队，只能在大地图上使用" : kWorldMapOnly, MenuFunction::Summon,
                 world},
                {"排兵布阵&D", "安排各角色的位置", MenuFunction::MemberOrder},
                {"独身孤行&F", world ? "让所有队友离队，只能在大地图上使用" : kWorldMapOnly, MenuFunction::DismissAll,
                 world}},
               [](int32_t function) {
                   switch (function) {
                   case MenuFunction::SendHome: menuScreens.dismissChosenMembers(); break;
                   case MenuFunction::Summon:
                       if (!onWorldMap())
                           menuNotice("只能在大地图下才能召唤队友。");
                       else
                           menuScreens.summonCompanion();
                       break;
                   case MenuFunction::MemberOrder: menuScreens.runMemberOrder(); break;
                   case MenuFunction::DismissAll: menuScreens.dismissAllMembers(); break;
                   default: break;
                   }
                   return false;
               });
    return false;
}

bool openFunctionMenu()
{
    return runSubmenu({{"马车&A", "快速进入一个场景，只能在大地图上使用", MenuFunction::Carriage},
                       {"传奇&S", "查看游戏中角色的数据", MenuFunction::Legends},
                       {"绛霓&D", "查看游戏中的主要女性角色介绍", MenuFunction::Companions},
                       {"对战&F", "任意选择两名游戏中的角色进行一对一的战斗。自动战斗，不可手动控制。",
                        MenuFunction::Arena},
                       {"吐纳&Z", "提升角色等级，吐纳是游戏中角色升级的唯一途径", MenuFunction::LevelUp},
                       {"点歌&X", "听所有的背景音乐", MenuFunction::Ktv},
                       {"任务&C", "查看未完成任务", MenuFunction::Tasks}},
                      [](int32_t function) {
                          switch (function) {
                          case MenuFunction::Carriage: return menuScreens.openCarriage() != 0;
                          case MenuFunction::Legends: return menuScreens.chooseRole(3, 1, -1) != 0;
                          case MenuFunction::Companions: return menuScreens.chooseRole(4, 1, -1) != 0;
                          case MenuFunction::Arena: runAlone(menuScreens.arena(nullptr)); break;
                          case MenuFunction::LevelUp: runAlone(menuScreens.levelUp(nullptr)); break;
                          case MenuFunction::Ktv: runKtvPanel(); break;
                          case MenuFunction::Tasks: runTaskPanel(); break;
                          default: break;
                          }
                          return false;
                      });
}

bool openSystemMenu()
{
    return runSubmenu({{"读取&A", "读取存档", MenuFunction::Load},
                       {"存档&S", "保存存档", MenuFunction::Save},
                       {"录像&D", "管理或播放战斗录像", MenuFunction::Replays},
                       {"全屏&F", "切换全屏/窗口模式", MenuFunction::FullScreen},
                       {"设置&X", "调整游戏参数", MenuFunction::Settings},
                       {"作者&C", "显示游戏制作组的信息", MenuFunction::Credits},
                       {"离开&V", "离开游戏", MenuFunction::Quit}},
                      [](int32_t function) {
                          switch (function) {
                          case MenuFunction::Load: return menuScreens.chooseAndLoadGame() >= 0;
                          case MenuFunction::Save: return menuScreens.chooseAndSaveGame() >= 0;
                          case MenuFunction::Replays:
                              if (menuScreens.replay)
                                  runAlone(menuScreens.replay(nullptr));
                              break;
                          case MenuFunction::FullScreen:
                              if (screensCallouts.setFullScreen)
                                  screensCallouts.setFullScreen(-1);
                              break;
                          case MenuFunction::Settings: menuScreens.openSettings(); break;
                          case MenuFunction::Credits: menuScreens.showCredits(); break;
                          case MenuFunction::Quit: confirmQuit(); break;
                          default: break;
                          }
                          return false;
                      });
}

int chooseMemberForPoints()
{
    // The list and its caption stand over the map like the text menus, on
    // their dark board: on the common shade a place's name or the peaks
    // would read through them.
    CObjMsgBox title(nullptr);
    title.fill = kTextMenuBoard;
    const ZYR_RECT titleRect{255, 80, 130, 30};
    for (;;) {
        CObjMenu list(0);
        list.setStyleColor(CObjMenu::COLOUR_FILL, kTextMenuBoard);
        const ZYR_COLOR styleColour;
        std::vector<int16_t> roles;
        for (int32_t slot = 0; slot < std::clamp(gameData.teamMemberCount, 0, kTeamSlots); ++slot) {
            const RoleRecord* record = gameData.role(gameData.TeamList[slot]);
            if (!record)
                continue;
            char line[80];
            std::snprintf(line, sizeof line, "%-10s %3d", shownRoleName(*record).c_str(),
                          int((*record)[RoleField::AttributePoints]));
            list.addItem(line, nullptr, &styleColour, 1);
            roles.push_back(gameData.TeamList[slot]);
        }
        list.set_position(255, 120);
        title.showText("队员剩余根骨", &colorWhite, &titleRect);
        const int32_t chosen = list.show(true, false, true);
        title.set_visible(false);
        if (chosen < 0 || chosen >= int32_t(roles.size()))
            return 0;
        const RoleRecord* record = gameData.role(roles[size_t(chosen)]);
        if (record && (*record)[RoleField::AttributePoints] > 0) {
            runAlone(menuScreens.assignPoints(nullptr, roles[size_t(chosen)]));
            return 0;
        }
    }
}
