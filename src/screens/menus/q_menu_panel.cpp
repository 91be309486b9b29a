// The picture menu's main panel (the darkened map, the plate, the
// information, the heads and an illustration) and the sub-screen picture of
// the open function with its slide.
#include "screens/menus/q_menu.h"
#include "screens/menus/menu_functions.h"
#include "screens/menus/panel_board.h"

#include "graphics/rich_text.h"
#include "graphics/surface_factory.h"
#include "graphics/text_fitting.h"
#include "platform/sdl_platform.h"
#include "ui/loop/obj_animation.h"
#include "world/media/role_buttons.h"
#include "world/records/game_data.h"
#include "world/records/description_texts.h"
#include "world/rules/companions.h"
#include "world/rules/suit_rules.h"
#include "world/rules/item_use.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Alpha of the near-black fill over the background, about 69 percent of 255.
constexpr uint8_t kDarkening = 175;
constexpr int32_t kItemIcons = 4131; // world-map picture of item n: 4131 + n
// The member panel's texts; a worn item's name stands left of its icon,
// drawn smaller where it is longer than five characters, down to
// kSmallestItemSize, then cut.
constexpr int32_t kInfoSize = 18;
constexpr int32_t kItemNameX = 503, kItemIconX = 595;
// 595 - 503 leaves 92 pixels: five full-width characters at size 18 take 90, a sixth would need
// 108.
constexpr int32_t kItemNameRoom = kItemIconX - kItemNameX;
constexpr int32_t kSmallestItemSize = 13;
// Five frames of 50 ms make the slide and the fade last about a quarter of a second.
constexpr int32_t kSlideFrames = 5;
constexpr int32_t kSlideFrameMs = 50;
// The last column of a 640 pixel wide screen: a picture entering from the right starts with one
// column showing.
constexpr int32_t kSlideStartRight = 639;
constexpr int32_t kLeftHalf = 319;

std::string menuPath(const std::string& rest)
{
    return std::string(kMainMenuPictures) + rest;
}

// Draws the picture file at (x, y): false when it does not load.
bool drawPicture(CGraphInterface* surface, const std::string& path, int x, int y)
{
    std::unique_ptr<CGraphInterface> picture(loadImageSurface(path.c_str()));
    if (!picture)
        return false;
    picture->blitTo(surface, x, y);
    return true;
}

// Null when the first slot is empty, so callers need a default for a party without a lead.
const RoleRecord* leadRecord()
{
    return gameData.TeamList[0] >= 0 ? gameData.role(gameData.TeamList[0]) : nullptr;
}

// The candidates of the illustration: the lead's own, then one per pair of
// companions in the party.
std::vector<int> illustrationCandidates()
{
    std::vector<int> list;
    const RoleRecord* lead = leadRecord();
    const int figure = lead ? (*lead)[RoleField::Figure] : 0;
    const int sex = lead ? (*lead)[RoleField::Sex] : 0;
    // Figure 0 gives picture 1 and figure 528 picture 2; for other figures sex 0 gives 10 and the
    // rest 2. Without a lead both values are 0, which gives 1. One entry is pushed in every case,
    // so the list is never empty and the modulo in buildMainPanel never divides by zero.
    list.push_back(figure == 0 ? 1 : figure == 528 ? 2 : sex == 0 ? 10 : 2);
    const struct {
        int number;
        int first, second; // -1: one role
    } pairs[] = {{3, 25, -1}, {4, 148, 90}, {5, 2, -1}, {6, 76, 327}, {7, 91, -1}, {8, 56, 330}, {9, 229, -1}};
    // Row {4, 148, 90} needs both roles in the party, while {3, 25, -1} needs role 25 alone.
    for (const auto& pair : pairs)
        if (isRoleInTeam(pair.first) && (pair.second < 0 || isRoleInTeam(pair.second)))
            list.push_back(pair.number);
    return list;
}

// The art of a number read from a save: null for a number outside its table.
const SkillRecord* equippedArt(int art)
{
    return art > 0 ? gameData.skill(art) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// The main panel

void CObjNewQMenu::buildMainPanel()
{
    // Builds the panel from the bottom up: background, darkening, plate, information, heads,
    // illustration. Later layers paint over earlier ones, so the order counts.
    delete mainPanel;
    mainPanel = nullptr;
    // The background is cloned because the darkening is painted into the surface. Painted into the
    // original, it would grow darker with each rebuild.
    if (background) {
        mainPanel = background->clone();
    } else {
        mainPanel = createSurface(kLogicalScreenWidth, kLogicalScreenHeight, 0);
        mainPanel->fillRect(0, 0, kLogicalScreenWidth, kLogicalScreenHeight, &colorWhite);
    }
    mainPanel->fillRect(0, 0, kLogicalScreenWidth, kLogicalScreenHeight, 1, 1, 1, kDarkening);

    char plate[120];
    // The plate's file name carries the playthrough number. If that file does not load, the panel
    // is built without a plate.
    std::snprintf(plate, sizeof plate, "主干菜单底板/主干菜单底板%u周目.png", gameData.playthrough);
    drawPicture(mainPanel, menuPath(plate), 0, 0);

    if (selectedMember >= 0)
        drawMemberInfo(mainPanel);
    else
        drawDefaultInfo(mainPanel);

    // Bounded by the heads at hand and by the places that have a position; an empty head leaves
    // its place blank.
    for (size_t slot = 0; slot < heads[0].size() && slot < size_t(kHeadPlaces); ++slot)
        if (heads[0][slot])
            heads[0][slot]->blitTo(mainPanel, headPositions[slot][0], headPositions[slot][1]);

    const std::vector<int> candidates = illustrationCandidates();
    // Drawn anew on each build, so the illustration can change whenever the panel is rebuilt. The
    // cast keeps the index unsigned.
    const int chosen = candidates[size_t(std::rand()) % candidates.size()];
    char picture[60];
    std::snprintf(picture, sizeof picture, "主干菜单配图/zcdA%03d.png", chosen);
    // Candidate 3 loads zcdA003.png. The member keeps the number really drawn, or 0 when the file
    // did not load.
    illustration = drawPicture(mainPanel, menuPath(picture), 0, 280) ? chosen : 0;
}

// Fills the information area while no member is selected: the lead's figure, those of four
// companions who are in the party, and the playthrough, difficulty and completion figures.
void CObjNewQMenu::drawDefaultInfo(CGraphInterface* surface)
{
    drawPicture(surface, menuPath("主干菜单底板/主干菜单底板-追加-默认状态.png"), 0, 0);
    const RoleRecord* lead = leadRecord();
    // A party without a lead is shown with the man's picture.
    const bool man = !lead || (*lead)[RoleField::Sex] == 0;
    drawPicture(surface, menuPath(man ? "主干菜单配图/2区5主角01男主.png" : "主干菜单配图/2区5主角02女主.png"), 187, 216);
    const struct {
        int role;
        const char* picture;
        int x, y;
    } companions[] = {{56, "2区5主角11黄蓉", 135, 185},
                      {76, "2区5主角12王语嫣", 231, 185},
                      {332, "2区5主角14东方不败", 135, 262},
                      {229, "2区5主角13阿青", 231, 262}};
    for (const auto& companion : companions)
        if (isRoleInTeam(companion.role))
            drawPicture(surface, menuPath(std::string("主干菜单配图/") + companion.picture + ".png"), companion.x,
                        companion.y);

    const CompletionFigures completion = completionFigures();
    // The surface's fonts open first: text on a surface without them would
    // open the default ones over the small English font.
    if (surface->chineseFontSize == 0)
        surface->setDefaultFonts();
    // The small font is for the four figures only. The defaults are set again at the end, since
    // the same surface is drawn on afterwards.
    surface->setEnglishFont(nullptr, 13);
    char text[24];
    std::snprintf(text, sizeof text, "%u", gameData.playthrough);
    surface->drawShadowText(400, 162, text, &colorWhite);
    std::snprintf(text, sizeof text, "%d", gameData.difficulty);
    surface->drawShadowText(416, 191, text, &colorWhite);
    std::snprintf(text, sizeof text, "%u%%", completion.thisPlaythrough);
    surface->drawShadowText(405, 234, text, &colorWhite);
    std::snprintf(text, sizeof text, "%u%%", completion.allPlaythroughs);
    surface->drawShadowText(405, 248, text, &colorWhite);
    surface->setDefaultFonts();
}

// Builds the member's figures as rich text. The escape character is followed by one byte that is
// the palette number of the colour, which is why numbers such as 101 are passed to %c, and '#'
// ends a line. A role without a record gives an empty text.
std::string CObjNewQMenu::memberInfoText(int role)
{
    const RoleRecord* record = gameData.role(role);
    if (!record)
        return "";
    const RoleRecord& r = *record;
    // Up to 33 gives the first colour, 34 to 66 the second, anything higher the third. Injury
    // colours the current life and poison the maximum: injury 40 with poison 10 gives colours 80
    // and 33.
    const auto byThirds = [](int value, int low, int middle, int high) {
        return value <= 33 ? low : value <= 66 ? middle : high;
    };
    const int injury = r[RoleField::Injury], poison = r[RoleField::Poisoned];
    const int nature = r[RoleField::ForceNature];
    const int forceColour = nature == 0 ? 80 : nature == 1 ? 33 : 240;
    char line[200];
    std::string text;
    std::snprintf(line, sizeof line, "    |S\033%c%s|N#", 240, shownRoleName(r).c_str());
    text += line;
    // The width of 9 matches the pairs written as %4d/%4d (4 + 1 + 4), so that single values and
    // pairs end in the same column.
    std::snprintf(line, sizeof line, "\033%c等级  \033%c%9d#", 101, 33, int(r[RoleField::Level]));
    text += line;
    std::snprintf(line, sizeof line, "\033%c生命  \033%c%4d\033%c/\033%c%4d#", 101, byThirds(injury, 33, 80, 20),
                  int(r[RoleField::Life]), 33, byThirds(poison, 33, 48, 56), int(r[RoleField::MaxLife]));
    text += line;
    std::snprintf(line, sizeof line, "\033%c内力  \033%c%4d/%4d#", 101, forceColour, int(r[RoleField::Force]),
                  int(r[RoleField::MaxForce]));
    text += line;
    std::snprintf(line, sizeof line, "\033%c体力  \033%c%9d#", 101, 33, int(r[RoleField::Stamina]));
    text += line;
    std::snprintf(line, sizeof line, "\033%c受伤\033%c%3d\033%c 中毒\033%c%3d#", 101, 20, injury, 101, 56, poison);
    text += line;
    return text;
}

// Draws the selected member's plate, figures, worn items and arts, and reloads the portrait halves
// that belong to the same member.
void CObjNewQMenu::drawMemberInfo(CGraphInterface* surface)
{
    drawPicture(surface, menuPath("主干菜单底板/主干菜单底板-追加-人物状态.png"), 0, 0);
    const int role = selectedMember >= 0 && selectedMember < kHeadPlaces ? gameData.TeamList[selectedMember] : -1;
    // The former member's halves are freed before the record is tested, so a member without a
    // record does not keep someone else's portrait.
    for (CGraphInterface*& half : portrait) {
        delete half;
        half = nullptr;
    }
    portraitFrame = 0;
    const RoleRecord* record = gameData.role(role);
    if (!record)
        return;
    loadRoleQPortraits(role, portrait);

    const ZYR_COLOR infoColour = paletteColor(101, 255);
    // Set only after the early return above, which would skip the setDefaultFonts at the end.
    surface->setChineseFont(nullptr, kInfoSize);
    surface->setEnglishFont(nullptr, kInfoSize);
    drawTextAt(surface, 482, 50, memberInfoText(role).c_str(), &infoColour);

    const int worn[3] = {(*record)[RoleField::Weapon], (*record)[RoleField::Armour], (*record)[RoleField::Mount]};
    for (int k = 0; k < 3; ++k) {
        const ItemRecord* item = wornItem(worn[k]);
        if (!item)
            continue;
        // Each kind keeps its own row even when another is empty: weapon at 188, armour at 228,
        // mount at 268.
        const int y = 188 + 40 * k;
        const std::string name = itemName(worn[k]);
        // Longer names are fitted to the room left of the icon, and sizedRichText carries the size
        // found into the drawn text.
        const FittedText shown = fitTextToWidth(name, kInfoSize, kSmallestItemSize, kItemNameRoom);
        surface->drawText(kItemNameX, y + 5, sizedRichText(shown, kInfoSize).c_str(), &colorWhite);
        surface->drawBigMapPic(kItemIconX, y, kItemIcons + worn[k], 255, 0);
    }
    // An art of 0 or less, or one without a record, leaves its line blank. The six lines stand 26
    // pixels apart, from 325 to 455.
    const auto drawArtName = [surface](int art, int y) {
        if (equippedArt(art))
            surface->drawText(546, y, artName(art).c_str(), &colorWhite);
    };
    drawArtName((*record)[RoleField::InternalArt], 325);
    drawArtName((*record)[RoleField::LightArt], 351);
    drawArtName((*record)[RoleField::Talent], 377);
    const int suit = getRoleSuit(role);
    // The suit number indexes SuitTable, so it is checked at both ends. Without a suit the lower
    // three lines stay empty.
    if (suit >= 0 && suit < kSuitRows) {
        const SuitRecord& row = gameData.SuitTable[suit];
        drawArtName(row[SuitField::InternalArt], 403);
        drawArtName(row[SuitField::LightArt], 429);
        drawArtName(row[SuitField::Talent], 455);
    }
    surface->setDefaultFonts();
}

// ---------------------------------------------------------------------------
// The sub-screen

void CObjNewQMenu::composeSubscreen(int32_t function, bool animate)
{
    // Without a picture the main panel itself is shown (see draw).
    delete surface_;
    surface_ = nullptr;

    // The work goes in three steps: board and title are joined into one picture, the picture
    // slides in over the fading old screen, and the result is laid on a copy of the main panel.
    // While picture stays empty the first step has failed or there is nothing to show, and
    // surface_ stays null.
    std::unique_ptr<CGraphInterface> picture;
    int32_t x = 0, y = 0;
    const MenuFunctionRow* row = function != MenuFunction::None ? findMenuFunction(function) : nullptr;
    if (row && row->background[0] != '\0') {
        x = std::max(0, row->x);
        y = std::max(0, row->y);
        const std::string folder = menuPath("C11-45子界面贴图/");
        std::string boardPath = folder + "底图/" + row->background + ".png";
        // The dark side board comes in variants, so a row that names it gets the one darkSideBoard
        // picks at this moment.
        if (boardPath == panelPicture(kDarkSideBoard))
            boardPath = panelPicture(darkSideBoard());
        std::unique_ptr<CGraphInterface> board(loadImageSurface(boardPath.c_str()));
        std::unique_ptr<CGraphInterface> title(loadImageSurface((folder + "标题贴图/" + row->title + ".png").c_str()));
        // Both files are needed; if one is missing, no picture is made.
        if (board && title) {
            // Three layouts: an item function has its title at the board's top left corner, a
            // board placed below the screen's top gets the title above it at the right, and a
            // board at the top has it centred on its upper edge.
            if (isItemFunction(function)) {
                title->blitTo(board.get(), 0, 0);
                picture = std::move(board);
            } else if (y != 0) {
                // For a title 30 high and a board 200 high the surface is 240 high: the board
                // covers rows 30 to 229 and ten rows stay empty below.
                picture.reset(createSurface(board->width, board->height + title->height + 10, 1));
                // Filled with alpha 0, so that the strip beside the title lets the panel behind
                // show through.
                picture->fillRect(0, 0, picture->width, picture->height, 0, 0, 0, 0);
                title->blitTo(picture.get(), board->width - title->width, 0);
                board->blitTo(picture.get(), 0, title->height);
            } else {
                title->blitTo(board.get(), (board->width - title->width) / 2, 0);
                picture = std::move(board);
            }
        }
        if (picture) {
            // Moves the picture back inside the screen: at x 400 with a width of 300 it would end
            // at 700, so on a 640 wide screen x becomes 340.
            if (x + picture->width > kLogicalScreenWidth)
                x = kLogicalScreenWidth - picture->width;
            if (y + picture->height > kLogicalScreenHeight)
                y = kLogicalScreenHeight - picture->height;
        }
    }

    // Function 16 gets a second board, centred and five pixels above the picture's lower edge.
    if (picture && function == 16) {
        std::unique_ptr<CGraphInterface> board(
            loadImageSurface(menuPath("C11-45子界面贴图/底图/解说栏底板3.png").c_str()));
        if (board)
            board->blitTo(picture.get(), (picture->width - board->width) / 2, picture->height - 5 - board->height);
    }

    if (animate && ScreenSurface) {
        const uint32_t id = getId();
        // Set while the wait below runs and cleared on each way out on which the menu still
        // exists, an exception included.
        busy = true;
        std::unique_ptr<CObjAnimation> fade(new CObjAnimation());
        fade->adoptTransform(ScreenSurface->clone(), CObjAnimation::TRANSFORM_FADE, kSlideFrames, 100, 0);
        std::unique_ptr<CObjAnimation> slide;
        if (picture) {
            slide.reset(new CObjAnimation());
            // A picture in the left half enters from the left with its last column showing: 300
            // wide, it starts at -299. Others come from the right edge.
            const int32_t from = x <= kLeftHalf ? 1 - picture->width : kSlideStartRight;
            // The picture remains owned here, as it is still needed for the final blit after the
            // animation.
            slide->setTransform(picture.get(), CObjAnimation::TRANSFORM_MOVE, kSlideFrames, from, y, x, y);
            slide->play(from, y, false, kSlideFrameMs);
        }
        // Only the fade is waited for. The slide has the same number and length of frames and was
        // started just before.
        fade->play(0, 0, false, kSlideFrameMs);
        try {
            fade->waitUntilDone();
        } catch (...) {
            if (is_object_alive(id))
                busy = false;
            throw;
        }
        // The menu may have been deleted during the wait, so no member may be touched before this
        // test. The local pictures free themselves.
        if (!is_object_alive(id))
            return;
        busy = false;
    }

    if (picture && mainPanel) {
        // Drawn on a copy, so that mainPanel can serve again for the next function.
        surface_ = mainPanel->clone();
        picture->blitTo(surface_, x, y);
    }
}
