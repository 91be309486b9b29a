#include "screen_tour.h"

#include "screens/menus/menu_functions.h"
#include "screens/start_menu.h"
#include "support/text.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace {

// Inserts `added` after the first step equal to `after` at or past `from`
// (the steps' end when none is); returns the index just past the inserted
// steps.
size_t insertAfter(std::vector<std::string>& steps, const std::string& after, const std::vector<std::string>& added,
                   size_t from = 0)
{
    size_t at = from;
    while (at < steps.size() && steps[at] != after)
        ++at;
    at = at < steps.size() ? at + 1 : steps.size();
    steps.insert(steps.begin() + long(at), added.begin(), added.end());
    return at + added.size();
}

// Every picture of the road under a name of its own: a label the road
// gives twice (a print: and a later shot: of the same name, the same place
// visited again) gets "-2", "-3" ... from its second use on, so that no
// picture is written over before it is checked.
void nameEveryPictureOnce(std::vector<PlaythroughStart>& road)
{
    std::map<std::string, int> uses;
    for (PlaythroughStart& start : road)
        for (std::string& step : start.steps)
            for (const std::string kind : {"shot:", "print:", "state:"})
                if (step.rfind(kind, 0) == 0) {
                    const int n = ++uses[step.substr(kind.size())];
                    if (n > 1)
                        step += "-" + std::to_string(n);
                }
}

// The title's buttons, before the village's save is loaded for the text
// menu's run (the profile given to that start offers all nine): the load
// panel, the replay panel with the bandit fight's replay listed and that
// replay opened (its playback bar, the question Escape asks before it
// ends, answered no while paused at its start, the paused bar's look-up
// menu (Q), and the help its first play
// brings; then ended by Escape), the credits, the companion cards and
// the three buttons the design leaves without a function, each saying so
// in a box.  The update report comes first (alt+v), the credits with their
// logo's animation.  The cursor starts on the load button and ends there.
std::vector<std::string> titleSteps()
{
    return {"shot:title", "alt+v", "wait:800", "shot:title-update", "tap:escape", "wait:focus=123",
            // 1: load
            "tap:return", "wait:focus=112", "wait:300", "shot:title-load", "tap:escape", "wait:focus=123",
            // 2: replays, the first replay opened, played and ended
            "tap:right", "wait:100", "tap:return", "wait:focus=114", "tap:down", "wait:200", "shot:title-replays",
            "tap:1", "wait:battle=1", "wait:500", "shot:playback", "tap:escape", "wait:800",
            "shot:playback-end-question", "tap:n", "wait:500", "tap:q", "wait:500", "shot:playback-look", "tap:escape",
            "wait:500", "tap:space", "wait:playing=1", "wait:focus=114",
            "wait:2500", "shot:playback-help", "tap:return", "wait:focus=113", "tap:escape", "wait:800", "tap:y",
            "wait:battle=0", "wait:focus=114", "wait:300", "tap:escape", "wait:focus=123",
            // 3: credits
            "tap:right", "wait:100", "tap:return", "wait:1500", "shot:title-logo", "wait:focus=114", "wait:300",
            "shot:title-credits",
            "tap:escape", "wait:focus=123",
            // 7, 6: the equipment and the martial-arts book, without a function
            "tap:down", "wait:100", "tap:return", "wait:600", "shot:title-equipment", "tap:return", "wait:600",
            "tap:left", "wait:100", "tap:return", "wait:600", "shot:title-book", "tap:return", "wait:600",
            // 5: the companion cards
            "tap:left", "wait:100", "tap:return", "wait:800", "shot:title-cards", "tap:escape", "wait:focus=123",
            // 8: the achievements, without a function
            "tap:right:3", "wait:100", "tap:return", "wait:600", "shot:title-achievements", "tap:return", "wait:600",
            // back to 1 (past the quit button, not pressed)
            "tap:up", "wait:100", "tap:left:3", "wait:100"};
}

// The text menu's team and system submenus on the world map, each entry
// from the map (Escape until the map has the focus): the member order, the
// members to send home, the summons, every companion sent away (the
// village's save has no companion yet: these show what they answer an empty
// party), and the credits.
std::vector<std::string> textMenuSteps()
{
    std::vector<std::string> steps = {"taps:escape:focus=113"};
    // The menu again, a submenu by its key, its entry by its key.
    const auto open = [&](const char* submenu, const char* entry, const std::vector<std::string>& then) {
        steps.insert(steps.end(), {"tap:escape", "wait:800", std::string("tap:") + submenu, "wait:600",
                                   std::string("tap:") + entry});
        steps.insert(steps.end(), then.begin(), then.end());
        steps.push_back("taps:escape:focus=113");
    };
    open("r", "s", {"wait:800", "shot:classic-assign-points"});
    open("a", "d", {"wait:800", "shot:member-order"});
    open("a", "a", {"wait:800", "shot:send-home"});
    open("a", "s", {"wait:800", "shot:summon"});
    open("a", "f", {"wait:800", "shot:text-dismiss-all"});
    open("f", "c", {"wait:focus=114", "wait:300", "shot:menu-credits"});
    return steps;
}

// The second slot loaded (saved on 云栖山 past the bandits' chief, with
// 阮青萝 in the party), with the text menu style: the text menu in the
// scene with a companion in the party, the bag's member chooser from its 物品
// submenu; out onto the world map: there the text menu's info box, the member
// order of two, the members to send home (回家调养) and her farewell talk,
// then the summons, which bring her back; last, the settings' menu style
// switched to the picture menu (Q), and from the picture menu on the world
// map the bag's member chooser.
std::vector<std::string> partySteps()
{
    return {"tap:return", "wait:focus=112", "tap:down", "wait:300", "tap:return", "taps:return:menu=0",
            "wait:500", "print:party-loaded", "tap:escape", "wait:800", "shot:party-scene-menu", "tap:e", "wait:600",
            "tap:z", "wait:800", "tap:return", "wait:500", "shot:party-scene-bag-chooser", "taps:escape:focus=113",
            // down the mountain road onto the world map
            "hold:down:place=0", "wait:800", "print:party-world",
            "tap:escape", "wait:800", "shot:party-world-menu",
            "tap:a", "wait:600", "tap:d", "wait:800", "shot:party-member-order", "taps:escape:focus=113",
            "tap:escape", "wait:800", "tap:a", "wait:600", "tap:a", "wait:800", "shot:party-send-home",
            "tap:return", "wait:800", "shot:party-farewell", "tap:return", "wait:800", "taps:escape:focus=113",
            "tap:escape", "wait:800", "tap:a", "wait:600", "tap:s", "wait:800", "shot:party-summon",
            "tap:return", "wait:800", "shot:party-summoned", "tap:return", "wait:800", "taps:escape:focus=113",
            // the picture menu from the settings page's menu style
            "tap:escape", "wait:800", "tap:f", "wait:600", "tap:x", "wait:800", "tap:q", "wait:300",
            "taps:escape:focus=113",
            "tap:escape", "wait:focus=114", "wait:600", "shot:party-world-picture-menu", "tap:v", "wait:800",
            "tap:return", "wait:500", "shot:party-world-bag-chooser", "taps:escape:focus=113"};
}

// The labels of the start's pictures (shot:, print:, state:) with the prefix.
void prefixPictures(PlaythroughStart& start, const std::string& prefix)
{
    for (std::string& step : start.steps)
        for (const std::string kind : {"shot:", "print:", "state:"})
            if (step.rfind(kind, 0) == 0)
                step.insert(kind.size(), prefix);
}

// The road once more with a lead of the longest name the game takes (five
// characters, 10 bytes: 欧阳 and 小舟子), only as far as the screens that
// show it, its pictures named "name-...": the first start's new game with
// its roll, the opening's first text (his family, 欧阳家), the lead's own
// line in the opening (his name on the talk
// frame), the main menu's screens in the village (longest_name_menus.txt),
// then on to the tablet's save; from that save, the bandit fight as the
// runner starts it, with its choice of fighters and the battle's screens
// (longest_name_fight.txt).
std::vector<PlaythroughStart> longestNameRoad()
{
    PlaythroughStart first{"longest name",
                           {"--seed", "7", "--text", utf8(u8"欧阳"), "--text", utf8(u8"小舟子")},
                           playthroughSteps("new_game_to_the_tablet.txt")};
    std::vector<std::string>& steps = first.steps;
    insertAfter(steps, "wait:400", {"shot:roll"});
    insertAfter(steps, "tap:y", {"wait:1500", "shot:opening-family"});
    insertAfter(steps, "shot:opening", {"tap:return", "wait:800", "shot:opening-lead"});
    insertAfter(steps, "shot:village", playthroughSteps("longest_name_menus.txt"));
    // The first road's own pictures of these steps show no name but the
    // speaker's of the opening, which the main road pictures: left out, as
    // each picture costs a capture and a check.
    for (const char* own : {"print:title", "shot:opening", "print:village", "state:village", "shot:village",
                            "print:save", "shot:save", "print:saved", "state:saved"})
        std::erase(steps, std::string(own));
    PlaythroughStart fight{"longest name's fight",
                           {"--slot", "1", "--battle", "1", "--player"},
                           playthroughSteps("longest_name_fight.txt"),
                           false};
    std::vector<PlaythroughStart> road = {first, fight};
    for (PlaythroughStart& start : road)
        prefixPictures(start, "name-");
    return road;
}

} // namespace

// The new game's option pages and its attribute roll, the opening's texts,
// the empty replay panel, the shop and the pawnshop with their number boxes,
// the bag's member choosers with 阮青萝 in the party, the menus' panels and
// status pages and the settings with their dialogs (every_screen.txt past
// the bandits' chief, which also saves the second slot), the battle's help,
// item menu, art menu, target choice and a blow, the ending; then the
// title's buttons, the text menu and the carriage; then, from the second
// slot, both menus with a companion in a scene and on the world map; last,
// the screens that show the lead's name once more with the longest name.
std::vector<PlaythroughStart> everyScreenRoad()
{
    std::vector<PlaythroughStart> road = playthroughRoad("bandit_fight.txt");
    std::vector<std::string>& first = road[0].steps;
    size_t at = insertAfter(first, "wait:focus=101", {"shot:newgame"});
    for (int page = 1; page <= 6; ++page)
        at = insertAfter(first, "wait:100", {"shot:newgame-" + std::to_string(page)}, at);
    // The lead's rolled attributes, with the red question whether to keep them.
    at = insertAfter(first, "wait:400", {"shot:newgame-roll"}, at);
    // The opening's first two texts, which name the lead's family by the
    // surname typed (the second after a '*' and a line break), and, once
    // the game is saved at the tablet, the replay panel with no replay yet.
    insertAfter(first, "tap:y", {"wait:1500", "shot:opening-first", "tap:return", "wait:800", "shot:opening-text"},
                at);
    insertAfter(first, "state:saved",
                {"tap:escape", "wait:focus=114", "wait:600", "tap:j", "wait:800", "shot:replays-empty", "tap:escape",
                 "wait:600", "tap:escape", "wait:focus=113"});

    std::vector<std::string>& second = road[1].steps;
    // The shop and the pawnshop, each with its box for the number of pieces.
    insertAfter(second, "wait:500", {"shot:shop-count"},
                insertAfter(second, "wait:300", {"shot:shop"}, insertAfter(second, "tap:right:3", {})));
    insertAfter(second, "wait:500", {"shot:pawnshop-count"},
                insertAfter(second, "wait:300", {"shot:pawnshop"}, insertAfter(second, "tap:right:2", {})));
    // 陆辞远's sword play as his event starts: his blow, then its effect;
    // then his first words, which know the lead's family by the oar.
    insertAfter(second, "wait:event=1",
                {"shot:sword-play", "wait:400", "shot:sword-effect", "wait:2500", "shot:oar-talk"},
                insertAfter(second, "hold:right:x=18", {}));
    // From the pawnshop to the smithy (6, 14) and back: the smith refuses
    // to forge for a lead of no more than 5,000 most life.
    insertAfter(second, "state:sold",
                {"hold:left:x=15", "hold:down:y=15", "hold:left:x=6", "hold:up:100", "tap:return", "wait:event=1",
                 "wait:500", "tap:return", "wait:800", "shot:smithy-refusal", "taps:escape:event=0", "hold:right:x=15",
                 "hold:up:y=6", "hold:right:x=21", "hold:up:100"});
    // The town's first visit: the first of its two messages.
    insertAfter(second, "wait:500", {"shot:town-message"}, insertAfter(second, "hold:right:place=1", {}));
    // The bag's medicines (V) with a companion in the party: who eats the
    // 干粮 (the member chooser), how many; who wears the 粗布衣 (X).
    const size_t medicines = insertAfter(second, "wait:800", {}, insertAfter(second, "tap:v", {}));
    insertAfter(second, "wait:500", {"shot:bag-count"},
                insertAfter(second, "wait:500", {"shot:bag-chooser"}, medicines));
    insertAfter(second, "wait:500", {"shot:bag-wear-chooser"},
                insertAfter(second, "wait:800", {}, insertAfter(second, "tap:x", {}, medicines)));
    // 运功 (4): the list of the inner arts the lead knows, to choose one.
    insertAfter(second, "wait:500", {"shot:inner-art-choice"},
                insertAfter(second, "tap:return", {}, insertAfter(second, "tap:4", {}, medicines)));
    insertAfter(second, "state:pastchief", playthroughSteps("every_screen.txt"));
    // The battle's help as the fight starts; the item menu of the first
    // medicine (S).
    insertAfter(second, "tap:s", {"wait:300", "shot:items"},
                insertAfter(second, "print:battle", {"shot:battle-help"}));
    // The fight's first blow: W opens the art menu, Return its target
    // choice, Right puts the target on the chief (his hit rate shown).
    const size_t blow = insertAfter(second, "tap:w", {});
    const size_t target = insertAfter(second, "wait:300", {"shot:target"},
                                      insertAfter(second, "wait:300", {"shot:artmenu"}, blow));
    // The blow itself, as the lead strikes: the art's banner over the field.
    insertAfter(second, "tap:return", {"wait:strike=0", "shot:strike"},
                insertAfter(second, "tap:right", {"wait:300", "shot:aim"}, target));
    // The monk's second text, which names the oar's family: two steps past
    // the wait for his event and its first text's Return.
    {
        const auto monk = std::find(second.begin(), second.end(), std::string("shot:monk"));
        const auto event = std::find(std::make_reverse_iterator(monk), second.rend(), std::string("wait:event=1"));
        if (event != second.rend() && event.base() + 3 <= monk)
            second.insert(event.base() + 3, "shot:monk-oar");
    }
    insertAfter(second, "shot:monk", {"tap:y", "wait:1500", "shot:ending"});
    // The inserted "tap:y" stands for the road's.
    for (size_t i = 0; i + 1 < second.size(); ++i)
        if (second[i] == "shot:ending" && second[i + 1] == "tap:y") {
            second.erase(second.begin() + long(i) + 1);
            break;
        }
    // Who fights the bandits (the choice before the fight); at the lead's
    // first turn, the refusal of 0 (his sword has no art of its own: the
    // notice stands under the menu, beside his card, until it fades), then
    // the command menu's other menus, each closed by Escape: the status
    // choice, one fighter's status page (the modal one that turns its page
    // on Return), everyone's status and the equipment overview, the
    // inner-art choice, the automatic fight's choice, the healing choice and
    // the two it shows greyed (poison, detox) with their reasons; then the
    // cells a walk can reach.
    insertAfter(second, "screen:choose", {"shot:fight-choice"});
    const size_t turn = insertAfter(
        second, "shot:battle",
        {"tap:0", "wait:300", "shot:battle-refusal", "wait:3000",
         "tap:f", "wait:300", "shot:battle-status-choice", "tap:a", "wait:300", "shot:battle-status-pick",
         "tap:return", "wait:500", "shot:battle-status", "tap:escape", "wait:300", "tap:escape", "wait:300",
         "tap:f", "wait:300", "tap:s", "wait:500", "shot:battle-status-all", "tap:escape", "wait:300",
         "tap:f", "wait:300", "tap:d", "wait:500", "shot:battle-equipment", "tap:escape", "wait:300",
         "tap:c", "wait:300", "shot:battle-inner", "tap:escape", "wait:300",
         "tap:v", "wait:300", "shot:battle-auto", "tap:return", "wait:300", "shot:battle-auto-modes",
         "tap:escape", "wait:300",
         "tap:a", "wait:300", "shot:battle-heal", "tap:escape", "wait:300",
         "tap:e", "wait:300", "shot:battle-poison", "tap:escape", "wait:300",
         "tap:r", "wait:300", "shot:battle-detox", "tap:escape", "wait:300"});
    insertAfter(second, "wait:200", {"shot:walk"}, insertAfter(second, "tap:q", {}, turn));

    // The title's buttons (a profile that offers all nine); then the
    // village's save loaded again with the text menu style; out of the
    // village onto the world map, where G calls the carriage: its scene
    // list, a greyed scene (云栖山, not yet open) chosen there; then the
    // text menu over the world map and its submenus; last, the carriage
    // takes the party to an open scene.
    std::vector<std::string> classic = titleSteps();
    const std::vector<std::string> rest = {
        "tap:return", "wait:focus=112", "tap:return", "taps:return:menu=0", "tap:escape", "wait:800",
        "shot:classic-menu", "tap:escape", "wait:600", "hold:down:place=0", "wait:500", "tap:g", "wait:800",
        "shot:world-carriage", "tap:1", "wait:800", "tap:down", "wait:200", "tap:down", "wait:200", "tap:return",
        "wait:1500", "shot:carriage-greyed", "tap:escape", "wait:600", "tap:escape", "wait:600", "tap:escape",
        "wait:800", "shot:world-classic-menu"};
    classic.insert(classic.end(), rest.begin(), rest.end());
    const std::vector<std::string> text = textMenuSteps();
    classic.insert(classic.end(), text.begin(), text.end());
    // Last, the carriage's other kind of choice: a scene that is open,
    // chosen from the list, and the arrival there.
    classic.insert(classic.end(),
                   {"tap:g", "wait:800", "tap:1", "wait:800", "tap:down", "wait:200", "tap:return", "wait:2000",
                    "shot:carriage-travelled"});
    road.push_back({"classic menu", {"--profile", "2:3:76@2"}, classic});
    road.push_back({"classic menu with a companion", {}, partySteps()});
    // Last, as it saves over the first slot: the road once more with the
    // longest name.
    for (PlaythroughStart& start : longestNameRoad())
        road.push_back(std::move(start));
    nameEveryPictureOnce(road);
    return road;
}

const std::map<int32_t, TouredScreen>& menuFunctionTour()
{
    namespace F = MenuFunction;
    static const std::map<int32_t, TouredScreen> table = {
        {F::Heal, {"heal", {"menu-heal", "menu-heal-result"}, {}}},
        {F::Detox, {"detox", {"menu-detox"}, {}}},
        {F::Equipment,
         {"equipment",
          {"menu-equipment", "equipment-list", "equipment-armour", "equipment-mount", "equipment-name",
           "equipment-status", "equipment-skills"},
          {}}},
        {F::SkillEquip, {"inner arts", {"menu-inner", "inner-art-choice"}, {}}},
        {F::LevelUp, {"level up", {"menu-breath", "menu-breath-result"}, {}}},
        {F::DismissAll, {"every companion leaves", {"menu-dismiss-all", "text-dismiss-all"}, {}}},
        {F::Summon, {"summon", {"menu-summon", "summon"}, {}}},
        {F::Status,
         {"status pages", {"status-attributes", "status-skills", "status-skills-left", "status-skills-arts"}, {}}},
        {F::AssignPoints, {"attribute points", {"menu-assign-points", "classic-assign-points"}, {}}},
        {F::Rest, {"rest at home", {"menu-rest"}, {}}},
        {F::Settings, {"settings", {"menu-settings", "settings-renderer", "settings-renderer-back"}, {}}},
        {F::Carriage, {"carriage", {"menu-carriage", "world-carriage", "carriage-greyed"}, {}}},
        {F::Tasks, {"tasks", {"menu-tasks"}, {}}},
        {F::Legends, {"legends", {"menu-legends"}, {}}},
        {F::Companions, {"companions", {"menu-companions", "companion-page", "companion-skills"}, {}}},
        {F::Ktv, {"music", {"menu-music"}, {}}},
        {F::Arena, {"arena", {"menu-arena"}, {}}},
        {F::Replays, {"replays", {"replays-empty", "menu-replays", "title-replays", "playback"}, {}}},
        {F::Save, {"save", {"menu-save"}, {}}},
        {F::Load, {"load", {"menu-load", "title-load"}, {}}},
        {F::Title, {"back to the title", {"menu-title-question"}, {}}},
        {F::Quit, {"quit", {"menu-quit-question"}, {}}},
        {F::Help, {"help", {"menu-help"}, {}}},
        {F::StoryItems, {"story items", {"menu-goods"}, {}}},
        {F::Weapons, {"weapons", {"menu-weapons"}, {}}},
        {F::Books, {"books", {"menu-manuals"}, {}}},
        {F::Medicines, {"medicines", {"menu-medicines"}, {}}},
        {F::HiddenWeapons, {"hidden weapons", {"menu-hidden-weapons"}, {}}},
        {F::FullScreen,
         {"full screen",
          {},
          "switches between the window and the full screen at once; a picture of it would be a picture of "
          "the X server's screen, not of the game"}},
        {F::Credits, {"credits", {"menu-credits"}, {}}},
        {F::MemberOrder, {"member order", {"member-order", "party-member-order"}, {}}},
        {F::SendHome, {"send members home", {"send-home", "party-send-home", "party-farewell"}, {}}},
    };
    return table;
}

const std::map<std::string, TouredScreen>& titleButtonTour()
{
    static const std::map<std::string, TouredScreen> table = {
        {"newgame",
         {"new game",
          {"newgame", "newgame-1", "newgame-2", "newgame-3", "newgame-4", "newgame-5", "newgame-6", "newgame-roll",
           "opening-text"},
          {}}},
        {"loadgame", {"load", {"title-load"}, {}}},
        {"playreplay",
         {"replays", {"title-replays", "playback", "playback-look", "playback-help", "playback-end-question"}, {}}},
        {"authors", {"credits", {"title-logo", "title-credits"}, {}}},
        {"quitgame", {"quit", {}, "ends the program at once, with no question asked"}},
        {"teammember", {"companion cards", {"title-cards"}, {}}},
        {"kongfubook", {"martial-arts book, without a function", {"title-book"}, {}}},
        {"equipment", {"equipment, without a function", {"title-equipment"}, {}}},
        {"achievement", {"achievements, without a function", {"title-achievements"}, {}}},
    };
    return table;
}

const std::vector<TouredScreen>& otherScreenTour()
{
    static const std::vector<TouredScreen> table = {
        {"the opening", {"opening", "opening-first", "opening-text"}, {}},
        {"the shop and the pawnshop, each with its number box", {"shop", "shop-count", "pawnshop", "pawnshop-count"}, {}},
        {"the bag's member chooser and number box, from both menu styles",
         {"bag-chooser", "bag-count", "bag-wear-chooser", "party-scene-bag-chooser", "party-world-bag-chooser"},
         {}},
        {"the settings' dialogs", {"settings-colours", "settings-font-offset", "settings-font"}, {}},
        {"the replay panel's notice of a replay kept", {"menu-replays-kept"}, {}},
        {"the update report at the title (alt+v)", {"title-update"}, {}},
        {"the town's first message, 陆辞远's sword play, the smith's refusal",
         {"town-message", "sword-play", "sword-effect", "smithy-refusal"},
         {}},
        {"the texts that name the lead's family by the surname typed: the opening's, 陆辞远's, the monk's",
         {"opening-first", "opening-text", "oar-talk", "monk-oar", "name-opening-family"},
         {}},
        {"a blow with its banner, the automatic fight's modes", {"strike", "battle-auto-modes"}, {}},
        {"both menus with a companion in the party, in a scene and on the world map",
         {"party-scene-menu", "party-world-menu", "party-world-picture-menu", "party-member-order", "party-send-home",
          "party-farewell", "party-summon", "party-summoned"},
         {}},
        {"the carriage: its list, a greyed scene, an open one",
         {"world-carriage", "carriage-greyed", "carriage-travelled"},
         {}},
        {"the text menu", {"classic-menu", "world-classic-menu"}, {}},
        {"who fights", {"fight-choice"}, {}},
        {"the battle's help", {"battle-help"}, {}},
        {"the battle's command menu and its walk", {"battle", "walk"}, {}},
        {"a command the battle refuses", {"battle-refusal"}, {}},
        {"the battle's art menu and target choice", {"artmenu", "target", "aim"}, {}},
        {"the battle's item menus", {"items", "medicine"}, {}},
        {"the battle's status choice and pages",
         {"battle-status-choice", "battle-status-pick", "battle-status", "battle-status-all", "battle-equipment"},
         {}},
        {"the battle's inner-art, automatic-fight and healing choices, greyed commands",
         {"battle-inner", "battle-auto", "battle-heal", "battle-poison", "battle-detox"},
         {}},
        {"the playback bar, its help and its end", {"playback", "playback-help", "playback-end-question"}, {}},
        {"the modal status page", {"equipment-status", "battle-status"}, {}},
        {"the ending", {"ending"}, {}},
        {"the credits", {"title-credits", "menu-credits"}, {}},
        {"the screens that show the lead's name, with a five-character one",
         {"name-roll", "name-opening-lead", "name-heal", "name-detox", "name-inner", "name-breath", "name-legends",
          "name-equipment", "name-equipment-status", "name-lead", "name-status", "name-status-skills", "name-choose",
          "name-battle", "name-battle-status", "name-battle-status-all", "name-battle-equipment", "name-battle-ai"},
         {}},
    };
    return table;
}

std::vector<std::string> screenTourGaps(const std::vector<PlaythroughStart>& road)
{
    std::set<std::string> taken;
    for (const PlaythroughStart& start : road)
        for (const std::string& name : playthroughPictureNames(start))
            taken.insert(name);
    std::vector<std::string> gaps;
    const auto checkRow = [&](const std::string& what, const TouredScreen& row) {
        if (row.pictures.empty() && row.noScreen.empty())
            gaps.push_back(what + " (" + row.opens + ") has neither a picture nor a reason");
        for (const std::string& picture : row.pictures)
            if (!taken.count(picture))
                gaps.push_back(what + " (" + row.opens + "): the tour takes no picture " + picture);
    };
    for (const TouredScreen& row : otherScreenTour())
        checkRow("the screen", row);
    const std::map<int32_t, TouredScreen>& functions = menuFunctionTour();
    const auto checkRun = [&](int32_t first, int32_t last) {
        for (int32_t function = first; function <= last; ++function) {
            const auto row = functions.find(function);
            if (row == functions.end())
                gaps.push_back("menu function " + std::to_string(function) + " is not on the tour");
            else
                checkRow("menu function " + std::to_string(function), row->second);
        }
    };
    checkRun(MenuFunction::FirstButtonFunction, MenuFunction::LastButtonFunction);
    checkRun(MenuFunction::FirstTextMenuFunction, MenuFunction::LastTextMenuFunction);
    for (const auto& [function, row] : functions)
        if (!(function >= MenuFunction::FirstButtonFunction && function <= MenuFunction::LastButtonFunction) &&
            !(function >= MenuFunction::FirstTextMenuFunction && function <= MenuFunction::LastTextMenuFunction))
            gaps.push_back("the tour names menu function " + std::to_string(function) + ", which is none");

    const std::map<std::string, TouredScreen>& buttons = titleButtonTour();
    std::set<std::string> named;
    for (int index = 0; const char* name = CObjStartMenu::buttonName(index); ++index) {
        named.insert(name);
        const auto row = buttons.find(name);
        if (row == buttons.end())
            gaps.push_back(std::string("the title's button ") + name + " is not on the tour");
        else
            checkRow(std::string("the title's button ") + name, row->second);
    }
    for (const auto& [name, row] : buttons)
        if (!named.count(name))
            gaps.push_back("the tour names a title button " + name + ", which is none");
    return gaps;
}
