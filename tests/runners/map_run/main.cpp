// map_run DATA_FOLDER [--slot N] [--keys STEP...] [--shots DIR] [--xwd] [--levels]
// map_run DATA_FOLDER [--slot N] --event N [--keys KEY...] [--shots DIR]
// map_run DATA_FOLDER [--slot N] --battle B [--mode 1|2] [--strike] [--ai] [--player] [--seed S] [--keys STEP...]
//         [--shots DIR]
// map_run DATA_FOLDER --title [--seed N] [--text TEXT]... [--profile U:B:ROLE@D,...]
//         [--keys STEP...] [--shots DIR [--point-shots] [--text-boxes]] [--xwd | --xwd-window] [--levels]
// Each of them also takes --trace-steps, --stall-limit SECONDS and
// --memory-limit MB (below).
//
// Starts the game's real start-up on the data folder, loads save slot N (0,
// the new game, by default) and enters the saved place as a load does, then
// plays the steps through the real input path: the key state the maps poll,
// SDL key events for the focused object, and a clock that moves only with the
// event loop's passes (8 ms each), so a run is the same every time; inside the
// reads of the replays and the replay folder (passes of their gate) it moves
// with the processor time of the work as well, as the game's clock does, so
// that the replay panel, which slices its list and paces its reads by the
// clock, slices and paces them as in the game.  Steps:
//
//   hold:KEY:MS         holds an arrow or other key for MS milliseconds
//   hold:KEY:COND       holds it until COND: place=N, x=N or y=N (the lead's
//                       cell on the world map in place 0, in the scene in
//                       place 1), at most 20 s
//   tap:KEY             presses and releases a key (tap:KEY:N: N times)
//   taps:KEY:COND       taps a key every 500 ms until COND, at most 20 s
//   wait:MS             lets the game run
//   wait:COND           lets the game run until COND (as for hold, and
//                       title=0|1: the title menu is shown; menu=0|1: the
//                       title menu exists; scene=N: scene N's map is up;
//                       focus=KIND: the focused object is of that kind;
//                       battle=0|1: a battle runs; round=N, actor=N: the
//                       running battle's round and current actor; turn=N:
//                       the command menu waits for battle role N; result=N:
//                       its result, once it is over the last battle's;
//                       strike=N: battle role N strikes; effect=E: effect E
//                       plays on the field; event=0|1: an event runs;
//                       playing=0|1, seeking=0|1: a replay plays on or is
//                       paused, seeks or not (seeking=2: its seek runs, past
//                       the rewind it begins with); held=1: a paused replay holds
//                       at a pause point; replays=N: the replay panel has
//                       listed N replays), at
//                       most 20 s (the battle's conditions and replays=, whose
//                       reads move the clock, also for hold: at most 30
//                       minutes)
//   print:LABEL         prints "LABEL: place P scene S world X Y scene-cell X Y
//                       facing W S map M slot11 0|1 record X Y X Y title 0|1
//                       buttons B focus K slots N", the record's four the
//                       scene record's world entrance and start cell, then
//                       whether the title menu is shown, its button count,
//                       the focused object's kind and, when it is the
//                       save/load panel, its slot count
//   screen:LABEL        prints "LABEL: options page P selection S" on the
//                       new game's options screen, "LABEL: cards N row R
//                       column C list L" (the shown cards, the selection) in
//                       the card browser, "LABEL: qmenu group G slot S
//                       function F member M" in the picture main menu (the
//                       focused group and its slot, the open function, the
//                       selected team slot), "LABEL: classic menu current C
//                       focus K" while the classic main menu is open,
//                       "LABEL: replays N current C playable P item TEXT" in
//                       the replay panel (its items, the current one), else
//                       "LABEL: focus K"
//   objects:LABEL       prints "LABEL: objects N kinds KIND*COUNT ... events
//                       D": the live objects, how many of each kind, and
//                       the event runs in progress
//   lead:LABEL          prints "LABEL: lead NAME sex S figure F life L attack
//                       A talent T surname N" (the lead's name in UTF-8)
//   role:N:LABEL        prints "LABEL: role N life L/M force F/M stamina S
//                       poison P injury I" from role N's record
//   playback:LABEL      prints "LABEL: playback P playing Y seeking S held H
//                       action A of N" for the running battle: whether it
//                       plays a replay, plays on (not paused), seeks, holds
//                       at a pause point, the replay's action cursor and its
//                       action count ("no battle" without a field)
//   battle:LABEL        prints "LABEL: round R actor A result X", then the
//                       battle field's roles (number, team, cell, HP, MP ...)
//                       and grid as battle_run --setup does ("no battle"
//                       without a field)
//   skip:LABEL          prints "LABEL: skip button shown S enabled E": the
//                       skip-dialogue button's state
//   music:LABEL         prints "LABEL: music N playing P": the number of the
//                       music last started and whether the mixer plays it
//   state:LABEL         prints "LABEL: words W1 .. W10 | bag I*C ... | team
//                       R ... | life R L/M ... | arts A:LEVEL ... | inner I
//                       light L | worn W A M | mode B | playthrough P
//                       unlocked U": the save header's words 1-10, every
//                       filled bag slot, the team list, each member's HP and
//                       max HP, the lead's arts and their experience, his
//                       equipped internal and light art, the items he wears
//                       (weapon, armour, mount; -1 none), the battle mode (1
//                       turn-based, 2 half-real-time), the playthrough and
//                       the unlocked playthroughs
//   memory:LABEL        prints "LABEL: memory added at peak N KiB": the most
//                       the game held at once since the last memory: step (or
//                       the start) above what it held then, as the tests'
//                       AllocationPeak counts it (support/allocation_peak.h;
//                       -1 in a build without a sanitizer to count with)
//   shot:NAME           draws a frame and writes DIR/NAME.png (with --xwd the
//                       X display's whole screen is read back from the
//                       server, as xwd -root would: the real window of either
//                       back end; with --xwd-window only the window the
//                       game draws in is captured, at its size; the
//                       pictures are RGB without alpha)
//   resize:WxH          under SDL's x11 driver: the game's top-level window is
//                       moved to (0, 0) and made W x H, as a window manager
//                       does when the player drags its border
//   mclick:X:Y          the pointer moves to (X, Y) of the window and the
//                       left button is pressed and released there (rclick:
//                       the right button); mdown:X:Y and mup:X:Y press or
//                       release the left button there, move:X:Y only moves
//                       (SDL events, with the mouse state the game polls)
//   click:X:Y           under SDL's x11 driver: a left click at (X, Y) of the
//                       top-level window, sent as the X server would, to the
//                       innermost window under that point with coordinates of
//                       that window (the pointer moves there first); a point
//                       outside SDL's drawing window reaches nothing.  Under
//                       any other driver as mclick:X:Y
//   drag:X:Y:X:Y        the left button pressed at the first point, the
//                       pointer moved to the second in steps of at most 8
//                       pixels, the button released there
//   poke:N:X:Y          a left click (as mclick:) inside the box of the N-th
//                       thing a player can point at, counted from 0 and
//                       round: every object shown and enabled but the screen
//                       root and the timers, in the order they were made
//                       (shown_boxes.h); X and Y are percent of the box's
//                       width and height from its top left corner
//   busy:MS             holds the game for MS ms of processor time without a
//                       pass of its loops, as a loop that never passes back
//                       would (for the test of --stall-limit); busy:MS:read
//                       the same inside a pass of the gate of a replay's
//                       read, which moves the clock as the game's (for the
//                       test of the clock)
//   close               the window's close: a quit request (SDL_QUIT) queued
//                       as the window manager's close button gives it, which
//                       the game asks about ("确定要离开游戏么？") wherever it
//                       waits, the busy work that looks for it (a replay's
//                       seek, a long read) included; the keys that follow
//                       answer the question
//   ctrl+KEY, shift+KEY, alt+KEY
//                       a tap of the key with that modifier held (the
//                       modifier state the game polls, until the game has
//                       read the key)
//
// With --point-shots every print: and state: step also writes DIR/LABEL.png
// as shot:LABEL does: a picture at every named point of a script.  With
// --text-boxes every picture gets DIR/NAME.texts beside it: a line for each
// glyph the frame drew on the window's surface, "X Y W H R G B A HEX" (the box
// of its inked pixels on the 640 x 480 screen, its colour and alpha, the glyph
// in UTF-8), in drawing order; among them "line X1 Y1 X2 Y2 R G B A" for
// each line drawn (a rule, a frame's side), "picture X Y W H" for each
// picture by number (a figure) drawn after the frame's first glyph, the box
// of its pixels that are not see-through, and "box X Y W H" for each box's
// fill (a plate, a panel, a veil), also those before the first glyph;
// "cut X Y W H TEXT" for each text whose box left lines of it out (a page of
// a dialogue is not): the box and the first bytes left out, in UTF-8.
// Besides, in drawing order from the frame's start: "figure X Y W H" where
// the lead's figure is drawn (the box of its inked pixels), "copy X Y W H"
// for each picture or surface copied onto the screen (a panel's ground, a
// button's picture), and "hotkey X Y W H" after the glyph line of a
// control's hot-key letter; at the end "face X Y W H" for each control
// shown: a check box's box, a picture button's picture.  And DIR/NAME.panels:
// what the picture shows by the code that shows it, a line for each class of
// the objects shown, with the place in src/ that made it where it keeps one
// ("CObjMenu screens/menus/role_list.cpp:287"; shown_boxes.h).
//
// Conditions also take window=WxH: the size the screen surface knows for the
// window it is shown in; ui=N: the running battle's uiState; item=N: the
// focused object is a menu whose highlighted item is N.
//
// While a replay seeks (it runs its battle silently, with no pass of an
// event loop) the clock moves 1 ms at each of its pause points, and the steps
// go on there as at every pass: so a step can press Escape into a running
// seek.
//
// With --levels every warning and error line of the game's log is printed
// once more as "log warning: LINE" or "log error: LINE" (UTF-8), so that a
// script can tell them from the trace.
//
// KEY is up, down, left, right, return, escape, space, f1 to f12, one
// character (a letter or a digit: that key), or a key symbol number.
// Steps may also be given comma-separated in one argument.  At the end the
// runner prints "done" and shuts the game down as by the signal SIGTERM; a
// step the game never lets finish prints "stuck" and the exit status is 1; a
// quit the steps choose before their end (a key, a menu, the close step)
// prints "quit" (status 0), a signal from outside before their end
// "exception: 2 Game quit." (status 1), in every mode.  Going
// back to the title or loading a slot from an in-game menu works as in the
// game, and the steps go on there.  A game that still runs 20 s of game time
// after the steps ended it prints "stuck: the game runs on after its end"
// (status 1).
//
// With --trace-steps each step prints "step I: STEP" as it starts (I counts
// from 1), and a poke: step then "poke: mclick:X:Y", the click it gave, or
// "poke: nothing shown".
//
// With --stall-limit SECONDS the runner watches for a game that stops
// answering: when no pass of its loops has come for SECONDS of the process's
// processor time (a loop that never passes back, which leaves the game's
// clock and the steps where they are), it prints "stalled: no pass of the
// game's loops in SECONDS s of processor time (step I of N: STEP)" and the
// stack, and ends at once with status 1 (stall_watch.h).
//
// With --memory-limit MB the runner ends the game in the allocation that takes
// what it holds past MB MiB (as the memory: steps count it): it prints
// "memory: the game holds N MiB, past the ceiling of MB MiB (step I of N:
// STEP)" and the stack of that allocation, and ends with status 1.  In a build
// without a sanitizer to count with, the address space is limited instead (to
// what the runner holds at its start and MB MiB more).
//
// With --event N the runner runs event N (offset 0) in the place entered, with
// the game's log on the console (and the trace of a battle it starts).  The
// keys after --keys are then single keys (KEY as above, or one character),
// given one per wait: whenever the event has waited 3 s of game time, the
// next key is pressed and released (with --shots, DIR/waitNN.png is written
// first; when the bag panel waits, the line "panel: " with the item numbers
// it lists comes first).  When the event ends the runner
// prints "state:" with the save header's words 1-10, "bag:" with the item and
// count of every filled bag slot and "team:" with the team list; a wait with
// no key left prints "stuck" and the exit status is 1.
//
// A slot saved at an event's save point goes on with that event when it is
// loaded, as the game's load does: the runner prints "resumed: event E offset
// O" and the steps (with --event, its keys) play in that event first;
// "loaded:" follows once it has ended, and only then the event or battle of
// --event or --battle starts.  When the steps are over and the resumed event
// still runs 20 s later, the runner prints "stuck: the resumed event E waits
// with no step left" and the exit status is 1.  Any other load that has not
// ended 20 s into it (a scene's entry message that waits for a key, before
// any step has started) prints "stuck: the load waits for input (focus K)"
// and the exit status is 1.
//
// With --battle B the runner starts battle B in the place entered as an event
// starts it, turn-based (--mode 1) or half-real-time (2, else the saved
// game's mode), the random numbers seeded with S (1 by default), and plays
// the steps while it runs on the real loops: its choice of fighters waits in
// its menu, its boxes wait for their keys.  The roles act as battle_run's do
// without a commands file (each steps one cell towards the nearest enemy and
// rests, tests/runners/battle_run/battle_commands.h; with --strike one next
// to an enemy strikes it instead; with --ai the computer plays them all;
// with --player the party's own members wait in the command menu for the
// steps, and the others act as said: with --ai the computer leads them),
// and the battle's trace
// is printed as it runs (UTF-8), so that a battle run here and by battle_run
// prints the same trace.  When it is over the steps go on in the place it
// returned to.
//
// With --title the runner runs the program's own entry, the whole way a
// player starts the game: start-up, the title sequence, the title menu and
// whatever the keys choose there, to the shutdown and its exit status.  The
// steps start once the title menu is up (or a box waits before it, such as
// the notice of a damaged profile: taps:return:title=1 answers it and comes to
// the title), where the random numbers are seeded
// with N (--seed, 1 by default), so that a new game rolls the same every run;
// they are driven from the clock, which every pass of every loop waits on.
// The text-input window answers with the --text texts in order (cancelled
// when none is left).  --profile first writes the new-game-plus profile with
// the game's writer: U playthroughs unlocked, best difficulty B for each
// cycle before the last, and each ROLE recorded as met at difficulty D.
// Every live battle prints, as it ends, its trace line "result R rounds N",
// each role's HP and MP and the line
// "replay: result R rounds N actions A commands C state MD5" as battle_run
// prints them (a replay played back in the game: "played replay: ..."), and
// once the battle is gone "replay file: PATH" for the automatic replay it
// left.  Before "done" the runner prints "game time: MS ms", the game's clock
// from the title menu to the last step.
// After the last step the game ends as by the signal SIGTERM; a quit chosen
// by the keys ends it with the program's status, and when that status is 0
// the runner prints "quit" as the process ends ("exception: 2 Game quit."
// when a signal from outside ended it; an error's status prints nothing, its
// box says it).  A step that never ends prints "stuck" and ends the process at
// once with status 1.
#include "battle/battle_seams.h"
#include "support/allocation_peak.h"

#include "world/world_callouts.h"
#include "graphics/graphics_seams.h"
#include "x_window.h"
#include "shown_boxes.h"
#include "stall_watch.h"
#include "platform/platform_seams.h"
#include "platform/quit_signal.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <set>
#include <vector>

#include "base/zyr_exception.h"
#include "files/player_file_gate.h"
#include "files/file_services.h"
#include "game/startup.h"
#include "graphics/graph_interface.h"
#include "graphics/graph_sdl.h"
#include "graphics/picture_id.h"
#include "graphics/rich_text.h"
#include "graphics/rle8_picture.h"
#include "platform/audio.h"
#include "platform/desktop.h"
#include "platform/sdl_platform.h"
#include "script/script_runner.h"
#include "ui/loop/event_source.h"
#include "ui/loop/frame_render.h"
#include "ui/loop/obj_animation.h"
#include "ui/loop/obj_timer.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_check_box.h"
#include "base/base_seams.h"
#include "base/log.h"
#include "base/processor_clock.h"
#include "base/text_encoding.h"
#include "../battle_run/battle_commands.h"
#include "screens/menus/main_menu.h"
#include "screens/menus/panel_item.h"
#include "screens/menus/q_menu.h"
#include "ui/widgets/obj_listbox.h"
#include "ui/widgets/obj_menu.h"
#include "../battle_run/battle_report.h"
#include "battle/loop/battle_trace.h"
#include "battle/replays/replay_autosave.h"
#include "battle/replays/replay_digest.h"
#include "battle/replays/replay_info.h"
#include "files/folder_walk.h"
#include "battle/loop/enter_battle.h"
#include "battle/presentation/action_animations.h"
#include "battle/presentation/action_presentation.h"
#include "screens/new_game_ui.h"
#include "screens/replay_panel.h"
#include "screens/role_card.h"
#include "screens/save_load_panel.h"
#include "screens/start_menu.h"
#include "world/saves/cycle_profile.h"
#include "world/events/event_interpreter.h"
#include "world/records/game_data.h"
#include "world/saves/save_game.h"
#include "world/maps/big_map.h"
#include "world/maps/lead_role.h"
#include "world/maps/map_state.h"
#include "world/maps/scene_map.h"
#include "world/maps/mode_switching.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kConditionLimitMs = 20000;
// A battle runs much longer than a walk: its conditions wait up to 30 minutes.
constexpr uint32_t kBattleConditionLimitMs = 30 * 60 * 1000;
constexpr uint32_t kTapIntervalMs = 500;

struct Step {
    std::string kind;
    int key = 0;
    std::string argument;
    std::string text; // as given
};

std::vector<Step> steps;
size_t current = 0;
uint32_t stepStart = 0;
bool stepStarted = false;
uint32_t tapsGiven = 0;
bool stuck = false;
std::string shotDir;
bool useXwd = false;
bool xwdWindowOnly = false;
bool pointShots = false;
bool textBoxes = false;
bool traceSteps = false;
// When the steps ended the game (its quit asked for), in game time.
std::optional<uint32_t> endedAt;

// Where the glyphs go (--text-boxes): those drawn on an off-screen surface
// stay with it and go where it is copied; those that reach the window's
// surface while a shot's frame is drawn are the shot's texts.  The lines and
// the pictures by number drawn on a surface go with it the same way.
class ShotTextRecord : public TextDrawListener {
public:
    void glyphDrawn(const CGraphInterface* surface, const ZYR_RECT& ink, const ZYR_COLOR& colour,
                    const char* text) override
    {
        Mark glyph{Mark::Glyph, ink.x, ink.y, ink.w, ink.h, colour.red, colour.green, colour.blue,
                   colour.alpha, gbkToUtf8Escaped(text)};
        glyph.hotKey = isHotKeyLetter(surface, colour, text);
        add(surface, glyph);
    }
    void strokeDrawn(const CGraphInterface* surface, int x1, int y1, int x2, int y2, const ZYR_COLOR& colour) override
    {
        add(surface, Mark{Mark::Line, x1, y1, x2, y2, colour.red, colour.green, colour.blue, colour.alpha, ""});
    }
    void textCut(const CGraphInterface* surface, const ZYR_RECT& box, const char* text, int32_t from) override
    {
        // The characters left out, a line break as a blank, without the
        // codes; at most some 60 bytes of them.
        std::string rest;
        const int32_t length = int32_t(std::strlen(text));
        for (int32_t pos = from; pos < length && rest.size() < 60;) {
            const RichToken t = nextRichToken(text, pos, length);
            if (t.code == RichCode::End)
                break;
            if (t.code == RichCode::Wide || t.code == RichCode::OpenBracket || t.code == RichCode::CloseBracket)
                rest.append(text + pos, 2);
            else if (t.code == RichCode::Narrow)
                rest += text[t.value];
            else if (t.code == RichCode::LineBreak)
                rest += ' ';
            pos += t.length;
        }
        add(surface, Mark{Mark::Cut, box.x, box.y, box.w, box.h, 0, 0, 0, 255, gbkToUtf8Escaped(rest.c_str())});
    }
    void pictureDrawn(const CGraphInterface* surface, const ZYR_RECT& area) override
    {
        add(surface, Mark{isLeadFigure(area) ? Mark::Figure : Mark::Picture, area.x, area.y, area.w, area.h, 0, 0, 0,
                          255, ""});
    }
    void surfaceCopied(const CGraphInterface* source, const CGraphInterface* target, const ZYR_RECT& part, int x,
                       int y) override
    {
        if (source == target)
            return;
        // The copy itself, cut to the target, then what the source held.
        const ZYR_RECT placed{x, y, part.w, part.h};
        if (const ZYR_RECT laid = intersectRect(&placed, &target->bounds); laid.w > 0 && laid.h > 0)
            add(target, Mark{Mark::Copy, laid.x, laid.y, laid.w, laid.h, 0, 0, 0, 255, ""});
        const auto found = held_.find(source);
        if (found == held_.end())
            return;
        std::vector<std::pair<long, Mark>> copied;
        for (const auto& [mark, order] : found->second)
            copied.emplace_back(order, mark);
        std::sort(copied.begin(), copied.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        const int dx = x - part.x, dy = y - part.y;
        const int right = part.x + part.w - 1, bottom = part.y + part.h - 1;
        for (auto [order, mark] : copied) {
            // Only what lies within the part copied: a glyph whole, a line
            // or a picture cut to the part.
            if (mark.kind == Mark::Glyph) {
                if (mark.x < part.x || mark.y < part.y || mark.x + mark.w > part.x + part.w ||
                    mark.y + mark.h > part.y + part.h)
                    continue;
                mark.x += dx;
                mark.y += dy;
            } else if (mark.kind == Mark::Line) {
                if (std::max(mark.x, mark.w) < part.x || std::min(mark.x, mark.w) > right ||
                    std::max(mark.y, mark.h) < part.y || std::min(mark.y, mark.h) > bottom)
                    continue;
                if (mark.x != mark.w && mark.y != mark.h &&
                    (std::min(mark.x, mark.w) < part.x || std::max(mark.x, mark.w) > right ||
                     std::min(mark.y, mark.h) < part.y || std::max(mark.y, mark.h) > bottom))
                    continue; // a slanting line not wholly inside
                mark.x = std::clamp(mark.x, part.x, right) + dx;
                mark.w = std::clamp(mark.w, part.x, right) + dx;
                mark.y = std::clamp(mark.y, part.y, bottom) + dy;
                mark.h = std::clamp(mark.h, part.y, bottom) + dy;
            } else {
                const int left = std::max(mark.x, part.x), top = std::max(mark.y, part.y);
                const int w = std::min(mark.x + mark.w - 1, right) - left + 1;
                const int h = std::min(mark.y + mark.h - 1, bottom) - top + 1;
                if (w < 1 || h < 1)
                    continue;
                mark = Mark{mark.kind, left + dx, top + dy, w, h, 0, 0, 0, 255, mark.kind == Mark::Cut ? mark.text : ""};
            }
            add(target, mark);
        }
    }
    void surfaceFreed(const CGraphInterface* surface) override { held_.erase(surface); }
    // What an off-screen surface held inside a part painted over is gone.
    void areaFilled(const CGraphInterface* surface, const ZYR_RECT& area) override
    {
        boxFilled(surface, area);
        const auto found = held_.find(surface);
        if (found == held_.end())
            return;
        const auto within = [&](int x, int y) {
            return x >= area.x && y >= area.y && x < area.x + area.w && y < area.y + area.h;
        };
        for (auto m = found->second.begin(); m != found->second.end();) {
            const Mark& mark = m->first;
            const bool gone = mark.kind == Mark::Line ? within(mark.x, mark.y) && within(mark.w, mark.h)
                                                      : within(mark.x, mark.y) &&
                                                            within(mark.x + mark.w - 1, mark.y + mark.h - 1);
            m = gone && mark.kind != Mark::Box ? found->second.erase(m) : std::next(m);
        }
    }
    void boxFilled(const CGraphInterface* surface, const ZYR_RECT& area) override
    {
        add(surface, Mark{Mark::Box, area.x, area.y, area.w, area.h, 0, 0, 0, 255, ""});
    }

    // Starts and ends a shot's frame.
    void startFrame()
    {
        frame_.clear();
        held_.erase(ScreenSurface);
        inFrame_ = true;
    }
    std::string endFrame()
    {
        inFrame_ = false;
        std::string lines;
        bool glyphSeen = false;
        for (const Mark& m : frame_) {
            char line[96];
            if (m.kind == Mark::Glyph) {
                glyphSeen = true;
                std::snprintf(line, sizeof line, "%d %d %d %d %d %d %d %d ", m.x, m.y, m.w, m.h, m.r, m.g, m.b,
                              m.a);
                lines += line + m.text + "\n";
                if (m.hotKey) {
                    std::snprintf(line, sizeof line, "hotkey %d %d %d %d\n", m.x, m.y, m.w, m.h);
                    lines += line;
                }
            } else if (m.kind == Mark::Figure || m.kind == Mark::Copy) {
                std::snprintf(line, sizeof line, "%s %d %d %d %d\n", m.kind == Mark::Figure ? "figure" : "copy", m.x,
                              m.y, m.w, m.h);
                lines += line;
            } else if (m.kind == Mark::Line) {
                std::snprintf(line, sizeof line, "line %d %d %d %d %d %d %d %d\n", m.x, m.y, m.w, m.h, m.r, m.g, m.b,
                              m.a);
                lines += line;
            } else if (m.kind == Mark::Cut) {
                std::snprintf(line, sizeof line, "cut %d %d %d %d ", m.x, m.y, m.w, m.h);
                lines += line + m.text + "\n";
            } else if (glyphSeen || m.kind == Mark::Box) {
                std::snprintf(line, sizeof line, "%s %d %d %d %d\n", m.kind == Mark::Box ? "box" : "picture", m.x,
                              m.y, m.w, m.h);
                lines += line;
            }
        }
        for (const ZYR_RECT& face : controlFaces()) {
            char line[64];
            std::snprintf(line, sizeof line, "face %d %d %d %d\n", face.x, face.y, face.w, face.h);
            lines += line;
        }
        return lines;
    }

private:
    // A glyph (its inked box; a control's hot-key letter or not), a line
    // (x, y to w, h: its two ends), a text's box that left lines out (with
    // what it left out), a picture, a box's fill, the lead's figure or a
    // copied picture (its box).
    struct Mark {
        enum Kind { Glyph, Line, Cut, Picture, Box, Figure, Copy } kind;
        int x, y, w, h, r, g, b, a;
        std::string text;
        bool hotKey = false;
        bool operator<(const Mark& o) const
        {
            return std::tie(kind, x, y, w, h, r, g, b, a, text, hotKey) <
                   std::tie(o.kind, o.x, o.y, o.w, o.h, o.r, o.g, o.b, o.a, o.text, o.hotKey);
        }
    };
    // A control's hot-key letter as the widgets draw it (paintHotKeyLetter):
    // one character in the English font at its size, in its palette colour.
    static bool isHotKeyLetter(const CGraphInterface* surface, const ZYR_COLOR& colour, const char* text)
    {
        return text[0] != '\0' && text[1] == '\0' && surface->englishFontSize == kHotKeySize &&
               std::strcmp(surface->englishFontPath, "resource/consola.ttf") == 0 &&
               colour == paletteColor(kHotKeyColour, 255);
    }
    // Whether a picture drawn lands as the lead's figure where the map last
    // placed it: the box of the figure's inked pixels, cut to the screen.
    // (On a battle's field the roles' names, bars and blows stand over their
    // figures by design: no figure is told there.)
    static bool isLeadFigure(const ZYR_RECT& area)
    {
        if (currentBattle)
            return false;
        for (CObjLeadRole* lead : {currentWorldMap ? currentWorldMap->lead : nullptr,
                                   currentSceneMap ? currentSceneMap->lead : nullptr}) {
            if (!lead)
                continue;
            const RLE8Pic pic = findPicture(lead->pictureNumber());
            RLE8Pixels pixels;
            if (!decodeRLE8Pic(pic, pixels))
                continue;
            int left = pixels.width, top = pixels.height, right = -1, bottom = -1;
            for (int y = 0; y < pixels.height; ++y)
                for (int x = 0; x < pixels.width; ++x)
                    if (pixels.mask[size_t(y * pixels.width + x)]) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = y;
                    }
            const ZYR_RECT figure = lead->figureRect();
            const ZYR_RECT inked{figure.x + left, figure.y + top, right - left + 1, bottom - top + 1};
            const ZYR_RECT screen{0, 0, kLogicalScreenWidth, kLogicalScreenHeight};
            if (right >= 0 && intersectRect(&inked, &screen) == area)
                return true;
        }
        return false;
    }
    // The faces of the controls shown: a check box's box, a picture
    // button's picture (whose caption, if any, is its own).
    static std::vector<ZYR_RECT> controlFaces()
    {
        std::vector<ZYR_RECT> faces;
        for (const auto& [id, object] : ObjectRegistry) {
            if (!shownOnScreen(*object))
                continue;
            if (const auto* box = dynamic_cast<const CObjCheckBox*>(object))
                faces.push_back(box->boxRect());
            else if (const auto* button = dynamic_cast<const CObjButton*>(object); button && button->getLook() != 0)
                faces.push_back(button->get_rect());
        }
        return faces;
    }
    void add(const CGraphInterface* surface, const Mark& mark)
    {
        if (surface == ScreenSurface) {
            if (inFrame_)
                frame_.push_back(mark);
            return;
        }
        // A surface drawn again and again keeps one record of each mark,
        // in the order of its latest drawing.  A picture matters only over
        // a glyph drawn before it: on a surface that holds none (a scene
        // whose figures walk frame after frame) pictures are not kept.
        auto& marks = held_[surface];
        if (mark.kind == Mark::Picture || mark.kind == Mark::Box) {
            // (The glyphs sort first.)  A box is kept all the same: a plate
            // is laid before the text it holds.
            if (mark.kind == Mark::Picture && (marks.empty() || marks.begin()->first.kind != Mark::Glyph))
                return;
            // Pictures drawn again and again at new places: the oldest go.
            if (marks.size() > 4000)
                for (auto m = marks.begin(); m != marks.end();)
                    m = m->first.kind >= Mark::Picture && m->second < order_ - 2000 ? marks.erase(m) : std::next(m);
        }
        marks[mark] = ++order_;
    }
    std::map<const CGraphInterface*, std::map<Mark, long>> held_;
    long order_ = 0;
    std::vector<Mark> frame_;
    bool inFrame_ = false;
};
// Never destroyed: surfaces are still freed while the program ends.
ShotTextRecord& shotTextRecord = *new ShotTextRecord;
bool printLevels = false;
ManualInput fakeInput;

// The --title mode: the program's entry runs, and the steps are driven from
// the clock's waits (every loop's pass waits on it).
bool titleMode = false;
unsigned seed = 1;
std::deque<std::string> textAnswers;
std::string profileSpec;
bool titleSeen = false;
uint32_t titleSeenAt = 0;
bool driving = false;
int32_t driveTick(CObjTimer*, uint32_t);
void noteSavedReplay();
// The timer that drives the steps outside the --title mode; made when the
// load is over, or when a resumed event starts, whichever comes first.
std::unique_ptr<CObjTimer> driver;

class DrivenClock : public ManualClock {
public:
    using ManualClock::ManualClock;
    // Inside the reads the game paces by its clock (the replay panel's list
    // ends its slice when its time is up, a replay's whole read looks at the
    // input every 50 ms) the game's clock moves with the work, so this one
    // moves with the processor time of the work inside the gate's passes of
    // the replays and the replay folder (countPlayerFileWorkOf, at the
    // start).  Elsewhere it moves only with the game's waits, so that a run
    // is the same every time (a font read does not shift the opening's
    // timers).  A pass of a loop whose reads worked past its pacing waits for
    // nothing, and the game reads its input at the next pass all the same:
    // so do the steps, at its start.
    uint32_t ticks() override
    {
        const int64_t work = playerFileWorkNs();
        if (work > workSeen_) {
            const int64_t ms = (work - workCounted_) / 1000000;
            advance(uint32_t(ms));
            workCounted_ += ms * 1000000;
            workSeen_ = work;
            workedInPass_ = workedInPass_ || ms > 0;
        }
        if (eventLoopPasses != passSeen_) {
            const bool drive = !waitedInPass_ && workedInPass_;
            passSeen_ = eventLoopPasses;
            waitedInPass_ = false;
            workedInPass_ = false;
            if (drive)
                driveSteps();
        }
        return ManualClock::ticks();
    }
    void delay(uint32_t ms) override
    {
        ManualClock::delay(ms);
        waitedInPass_ = true;
        driveSteps();
    }

private:
    // Where the steps go on: after a pass's wait, or at the start of a pass
    // that follows one without.
    void driveSteps()
    {
        // Until the steps are driven, every pass of a loop counts for the
        // stall watch; then only the passes that reach the steps.
        if (!titleSeen && !driver)
            notePass();
        if (!titleMode || driving)
            return;
        if (!titleSeen) {
            // A box that waits before the title (a notice of the start, a
            // damaged profile's) is the steps' to answer too.
            const bool boxWaits = currentFocusedObj && currentFocusedObj->getKind() == KIND_MSGBOX;
            if (!StartMenu && !boxWaits)
                return;
            titleSeen = true;
            titleSeenAt = getTicks();
            srand(seed);
        }
        driving = true;
        driveTick(nullptr, 0);
        driving = false;
    }

    int64_t workSeen_ = 0;    // the work clock when last looked at
    int64_t workCounted_ = 0; // the part of it this clock has moved by
    uint64_t passSeen_ = 0;   // the loops' pass the clock was last asked in
    bool waitedInPass_ = true; // that pass waited (and the steps went on)
    bool workedInPass_ = false; // the work of a read moved the clock in it
};
DrivenClock fakeClock(1000);

// A pause point of a playback: while it seeks, the work moves the clock on and
// the steps go on.
void driveSeek(CObjBattle& field)
{
    if (!field.playbackState.seeking || driving)
        return;
    fakeClock.advance(1);
    driving = true;
    driveTick(nullptr, 0);
    driving = false;
}

// What the memory: steps count from (the start, then the last such step).
std::optional<AllocationPeak> memoryStretch;

// The --event mode: the event, its keys, and where the run stands.
constexpr uint32_t kEventWaitMs = 3000;
int eventToRun = -1;
std::vector<int> eventKeys;
size_t nextEventKey = 0;
bool eventRunning = false;
uint32_t lastEventKeyAt = 0;
int waitsSeen = 0;

// A load that goes on with the event saved at a save point: the event while
// it runs (-1 else), and the game's own hook around it.
int resumedEvent = -1;
void (*gameTitleMenuHook)(bool visible) = nullptr;
// While the load runs: when it started, and the timer that watches it.
uint32_t loadStartedAt = 0;
std::unique_ptr<CObjTimer> loadWatch;

int keyOf(const std::string& name)
{
    static const struct {
        const char* name;
        int key;
    } names[] = {{"up", SDLK_UP},         {"down", SDLK_DOWN},         {"left", SDLK_LEFT},
                 {"right", SDLK_RIGHT},   {"return", SDLK_RETURN},     {"escape", SDLK_ESCAPE},
                 {"space", SDLK_SPACE},   {"f1", SDLK_F1}};
    for (const auto& n : names)
        if (name == n.name)
            return n.key;
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' && std::isdigit(static_cast<unsigned char>(name[1]))) {
        const int number = std::atoi(name.c_str() + 1);
        if (number >= 1 && number <= 12)
            return SDLK_F1 + number - 1;
    }
    if (name.size() == 1)
        return static_cast<unsigned char>(name[0]);
    return std::atoi(name.c_str());
}

void addSteps(const std::string& list)
{
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string token = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? list.size() + 1 : comma + 1;
        if (token.empty())
            continue;
        Step step;
        step.text = token;
        const size_t colon = token.find(':');
        step.kind = token.substr(0, colon);
        std::string rest = colon == std::string::npos ? "" : token.substr(colon + 1);
        if (const size_t plus = step.kind.find('+'); plus != std::string::npos && colon == std::string::npos) {
            // "ctrl+KEY": the modifier is the step's argument.
            step.argument = step.kind.substr(0, plus);
            step.key = keyOf(step.kind.substr(plus + 1));
            step.kind = "modtap";
            steps.push_back(step);
            continue;
        }
        if (step.kind == "hold" || step.kind == "tap" || step.kind == "taps") {
            const size_t second = rest.find(':');
            step.key = keyOf(rest.substr(0, second));
            rest = second == std::string::npos ? "" : rest.substr(second + 1);
        }
        step.argument = rest;
        steps.push_back(step);
    }
}

// A mouse button event (button 1 left, 3 right) or, with button 0, a move,
// at (x, y) of the window; the mouse state the game polls follows it.
void pushMouseEvent(int button, bool down, int x, int y)
{
    SDL_Event event = {};
    fakeInput.mouseX = x;
    fakeInput.mouseY = y;
    if (button == 0) {
        event.type = SDL_MOUSEMOTION;
        event.motion.type = SDL_MOUSEMOTION;
        event.motion.state = fakeInput.buttons;
        event.motion.x = Uint16(x);
        event.motion.y = Uint16(y);
    } else {
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.type = event.type;
        event.button.button = Uint8(button);
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = Uint16(x);
        event.button.y = Uint16(y);
        if (down)
            fakeInput.buttons |= Uint8(SDL_BUTTON(button));
        else
            fakeInput.buttons &= Uint8(~SDL_BUTTON(button));
    }
    SDL_PushEvent(&event);
}

// A drag "X:Y:X:Y": pressed at the first point, moved to the second in steps
// of at most 8 pixels, released there.
void dragStep(const std::string& points)
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (std::sscanf(points.c_str(), "%d:%d:%d:%d", &x0, &y0, &x1, &y1) != 4) {
        std::printf("drag %s: not done\n", points.c_str());
        return;
    }
    pushMouseEvent(0, false, x0, y0);
    pushMouseEvent(1, true, x0, y0);
    const int steps = std::max(1, (std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 7) / 8);
    for (int k = 1; k <= steps; ++k)
        pushMouseEvent(0, false, x0 + (x1 - x0) * k / steps, y0 + (y1 - y0) * k / steps);
    pushMouseEvent(1, false, x1, y1);
}

// The modifier bits of "ctrl", "shift" or "alt" (the left key's); 0 for
// anything else.
SDLMod modifierOf(const std::string& name)
{
    if (name == "ctrl")
        return KMOD_LCTRL;
    if (name == "shift")
        return KMOD_LSHIFT;
    if (name == "alt")
        return KMOD_LALT;
    return KMOD_NONE;
}

// True while SDL still holds events the game has not read.
bool eventsPending()
{
    SDL_Event peeked;
    return SDL_PeepEvents(&peeked, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) > 0;
}

// The mouse steps: "X:Y" of the window.
void mouseStep(const std::string& kind, const std::string& point)
{
    int x = 0, y = 0;
    if (std::sscanf(point.c_str(), "%d:%d", &x, &y) != 2) {
        std::printf("%s %s: not done\n", kind.c_str(), point.c_str());
        return;
    }
    if (kind == "move") {
        pushMouseEvent(0, false, x, y);
    } else if (kind == "mdown" || kind == "mup") {
        pushMouseEvent(0, false, x, y);
        pushMouseEvent(1, kind == "mdown", x, y);
    } else {
        const int button = kind == "rclick" ? 3 : 1;
        pushMouseEvent(0, false, x, y);
        pushMouseEvent(button, true, x, y);
        pushMouseEvent(button, false, x, y);
    }
}

void pushKeyEvent(int key, bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.type = event.type;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = SDLKey(key);
    SDL_PushEvent(&event);
}

void press(int key)
{
    fakeInput.press(key);
    pushKeyEvent(key, true);
}

void release(int key)
{
    fakeInput.release(key);
    pushKeyEvent(key, false);
}

int16_t word(int index)
{
    return gameData.GameStateWords[index];
}

// The lead's cell in the current place.
int cellX()
{
    return word(StateWord::currentPlace) == Place::Scene ? word(StateWord::sceneX) : word(StateWord::worldX);
}
int cellY()
{
    return word(StateWord::currentPlace) == Place::Scene ? word(StateWord::sceneY) : word(StateWord::worldY);
}

// A condition "place=N", "x=N" or "y=N"; false for anything else.
bool conditionHolds(const std::string& condition)
{
    const size_t equals = condition.find('=');
    if (equals == std::string::npos)
        return false;
    const std::string what = condition.substr(0, equals);
    const int value = std::atoi(condition.c_str() + equals + 1);
    if (what == "place")
        return word(StateWord::currentPlace) == value;
    if (what == "x")
        return cellX() == value;
    if (what == "y")
        return cellY() == value;
    if (what == "title")
        return (StartMenu && StartMenu->isVisible()) == (value != 0);
    if (what == "menu")
        return (StartMenu != nullptr) == (value != 0);
    if (what == "scene")
        return currentSceneMap && word(StateWord::currentScene) == value;
    if (what == "focus")
        return currentFocusedObj && int(currentFocusedObj->getKind()) == value;
    if (what == "window") {
        int width = 0, height = 0;
        return std::sscanf(condition.c_str() + equals + 1, "%dx%d", &width, &height) == 2 && ScreenSurface &&
               ScreenSurface->getWindowWidth() == width && ScreenSurface->getWindowHeight() == height;
    }
    if (what == "battle")
        return (currentBattle != nullptr) == (value != 0);
    if (what == "ui")
        return currentBattle && currentBattle->uiState == value;
    if (what == "item") {
        const auto* menu = dynamic_cast<const CObjMenu*>(currentFocusedObj);
        return menu && menu->current == value;
    }
    if (what == "event")
        return (eventNestingDepth() > 0) == (value != 0);
    if (what == "round")
        return currentBattle && currentBattle->roundCount == value;
    if (what == "actor")
        return currentBattle && currentBattle->currentActor == value;
    if (what == "turn")
        return currentBattle && currentBattle->currentActor == value &&
               currentBattle->uiState == BATTLE_UI_COMMAND_MENU && currentFocusedObj &&
               currentFocusedObj == currentBattle->commandMenu;
    if (what == "result")
        return (currentBattle ? currentBattle->result : lastBattleResult) == value;
    if (what == "playing")
        return currentBattle && currentBattle->playback && currentBattle->playbackState.replayPlaying == (value != 0);
    if (what == "seeking")
        return currentBattle && currentBattle->playback &&
               (value == 2 ? currentBattle->playbackState.seeking && !currentBattle->playbackState.rewindPending
                           : currentBattle->playbackState.seeking == (value != 0));
    if (what == "replays") {
        const auto* replays = dynamic_cast<const CObjPanelReplay*>(currentFocusedObj);
        return replays && replays->getListBox() && replays->getListBox()->getItemCount() == value;
    }
    if (what == "held")
        return currentBattle && currentBattle->playback && (currentBattle->playbackState.pauseHolder != nullptr) == (value != 0);
    if (what == "strike")
        return currentBattle && currentBattle->walkingRole == value && currentBattle->uiState == BATTLE_UI_ANIMATION;
    if (what == "effect")
        return currentBattle && std::any_of(currentBattle->effectAnimations.begin(), currentBattle->effectAnimations.end(),
                                            [&](ZYR_Object* shown) {
                                                const auto* effect = dynamic_cast<CObjSkillAni*>(shown);
                                                return effect && effect->effect() == value && effect->isPlaying();
                                            });
    return false;
}

// How long a condition may take to come.
uint32_t conditionLimit(const std::string& condition)
{
    for (const char* what : {"battle=", "round=", "actor=", "turn=", "result=", "strike=", "effect=", "ui=",
                             "playing=", "seeking=", "held=", "replays="})
        if (condition.rfind(what, 0) == 0)
            return kBattleConditionLimitMs;
    return kConditionLimitMs;
}

void resizeTopWindow(const std::string& size)
{
    int width = 0, height = 0;
    if (std::sscanf(size.c_str(), "%dx%d", &width, &height) != 2 || !resizeX11Window(width, height))
        std::printf("resize %s: not done\n", size.c_str());
}

void clickTopWindow(const std::string& point)
{
    int x = 0, y = 0;
    if (std::sscanf(point.c_str(), "%d:%d", &x, &y) != 2) {
        std::printf("click %s: not done\n", point.c_str());
        return;
    }
    switch (clickX11Window(x, y)) {
    case X11Click::Sent: break;
    case X11Click::Outside: std::printf("click %s: outside the game's drawing\n", point.c_str()); break;
    case X11Click::NoX11: mouseStep("mclick", point); break;
    }
    std::fflush(stdout);
}

void printCheckpoint(const std::string& label)
{
    struct stat info;
    const bool slot11 = stat("save/mirel_save11.zx", &info) == 0;
    const char* map = currentSceneMap ? "scene" : currentWorldMap ? "world" : "none";
    const SceneRecord* scene = gameData.scene(word(StateWord::currentScene));
    const auto field = [scene](int index) { return scene ? int((*scene)[index]) : -1; };
    const int focus = currentFocusedObj ? int(currentFocusedObj->getKind()) : -1;
    const auto* panel = dynamic_cast<const CObjPanelSaveLoad*>(currentFocusedObj);
    std::printf("%s: place %d scene %d world %d %d scene-cell %d %d facing %d %d map %s slot11 %d record %d %d %d %d "
                "title %d buttons %d focus %d slots %d\n",
                label.c_str(), word(StateWord::currentPlace), word(StateWord::currentScene), word(StateWord::worldX),
                word(StateWord::worldY), word(StateWord::sceneX), word(StateWord::sceneY),
                word(StateWord::worldFacing), word(StateWord::sceneFacing), map, slot11 ? 1 : 0,
                field(SceneField::Entrance1X), field(SceneField::Entrance1Y), field(SceneField::StartX),
                field(SceneField::StartY), StartMenu && StartMenu->isVisible() ? 1 : 0,
                StartMenu ? int(StartMenu->getButtons().size()) : 0, focus,
                panel ? panel->slotCount() : 0);
    std::fflush(stdout);
}

// "LABEL: objects N kinds KIND*COUNT ... events D": the live objects of the
// tree, how many of each kind, and the event runs in progress.
void printObjects(const std::string& label)
{
    std::map<uint32_t, int> kinds;
    for (const auto& [id, object] : ObjectRegistry)
        ++kinds[object->getKind()];
    std::printf("%s: objects %zu kinds", label.c_str(), ObjectRegistry.size());
    for (const auto& [kind, count] : kinds)
        std::printf(" %u*%d", unsigned(kind), count);
    std::printf(" events %d\n", eventNestingDepth());
    std::fflush(stdout);
}

void printScreen(const std::string& label)
{
    if (const auto* menu = dynamic_cast<const CObjNewQMenu*>(currentFocusedObj)) {
        const int group = menu->focusedGroup;
        std::printf("%s: qmenu group %d slot %d function %d member %d\n", label.c_str(), group,
                    group >= 0 && group <= 3 ? menu->group(group).cursor : -1, menu->openFunction,
                    menu->selectedMember);
    } else if (classicMenuObject) {
        std::printf("%s: classic menu current %d focus %d\n", label.c_str(), classicMenuObject->current,
                    currentFocusedObj ? int(currentFocusedObj->getKind()) : -1);
    } else if (const auto* options = dynamic_cast<const CObjNewGameUI*>(currentFocusedObj)) {
        std::printf("%s: options page %d selection %d\n", label.c_str(), options->getPage(), options->getSelection());
    } else if (const auto* replays = dynamic_cast<const CObjPanelReplay*>(currentFocusedObj)) {
        const CObjListBox* list = replays->getListBox();
        const int current = replays->getCurrent();
        const std::string item = list && current >= 0 ? gbkToUtf8Escaped(list->getItemText(current).c_str()) : "-";
        std::printf("%s: replays %d current %d playable %d item %s\n", label.c_str(), list ? list->getItemCount() : 0,
                    current, replays->isPlayable(current) ? 1 : 0, item.c_str());
    } else if (const auto* cards = dynamic_cast<const CObjRoleCard*>(currentFocusedObj)) {
        std::printf("%s: cards %d row %d column %d list %d\n", label.c_str(), int(cards->getCopyButtons().size()),
                    cards->getSelectedRow(), cards->getSelectedColumn(), cards->getSelectedList());
    } else {
        std::printf("%s: focus %d\n", label.c_str(), currentFocusedObj ? int(currentFocusedObj->getKind()) : -1);
    }
    std::fflush(stdout);
}

// "N:LABEL": role N's HP, MP and state from its record.
void printRole(const std::string& argument)
{
    const size_t colon = argument.find(':');
    const int number = std::atoi(argument.substr(0, colon).c_str());
    const std::string label = colon == std::string::npos ? argument : argument.substr(colon + 1);
    const RoleRecord* role = gameData.role(number);
    if (!role) {
        std::printf("%s: no role %d\n", label.c_str(), number);
    } else {
        const RoleRecord& r = *role;
        std::printf("%s: role %d life %d/%d force %d/%d stamina %d poison %d injury %d\n", label.c_str(), number,
                    r[RoleField::Life], r[RoleField::MaxLife], r[RoleField::Force], r[RoleField::MaxForce],
                    r[RoleField::Stamina], r[RoleField::Poisoned], r[RoleField::Injury]);
    }
    std::fflush(stdout);
}

void printLead(const std::string& label)
{
    const RoleRecord* lead = gameData.role(0);
    if (!lead) {
        std::printf("%s: no lead\n", label.c_str());
        return;
    }
    const std::string name(lead->textOf(RoleField::Name, kRoleNameBytes));
    std::printf("%s: lead %s sex %d figure %d life %d attack %d talent %d surname %d\n", label.c_str(),
                gbkToUtf8Escaped(name.c_str()).c_str(), (*lead)[RoleField::Sex], (*lead)[RoleField::Figure],
                (*lead)[RoleField::Life], (*lead)[RoleField::Attack], (*lead)[RoleField::Talent],
                word(StateWord::surnameLength));
    std::fflush(stdout);
}

// The game state a playthrough checks at a named point, on one line.
void printState(const std::string& label)
{
    std::printf("%s: words", label.c_str());
    for (int i = 1; i <= 10; ++i)
        std::printf(" %d", gameData.GameStateWords[i]);
    std::printf(" | bag");
    for (const BagSlot& slot : gameData.Bag)
        if (slot.item >= 0)
            std::printf(" %d*%d", slot.item, slot.count);
    std::printf(" | team");
    for (int16_t member : gameData.TeamList)
        if (member >= 0)
            std::printf(" %d", member);
    std::printf(" | life");
    for (int16_t member : gameData.TeamList)
        if (const RoleRecord* role = member >= 0 ? gameData.role(member) : nullptr)
            std::printf(" %d %d/%d", member, (*role)[RoleField::Life], (*role)[RoleField::MaxLife]);
    std::printf(" | arts");
    if (const RoleRecord* lead = gameData.role(0))
        for (int k = 0; k < RoleField::ArtExperienceFirst - RoleField::ArtFirst; ++k)
            if ((*lead)[RoleField::ArtFirst + k] > 0)
                std::printf(" %d:%d", (*lead)[RoleField::ArtFirst + k], (*lead)[RoleField::ArtExperienceFirst + k]);
    std::printf(" | inner %d light %d", gameData.role(0) ? (*gameData.role(0))[RoleField::InternalArt] : -1,
                gameData.role(0) ? (*gameData.role(0))[RoleField::LightArt] : -1);
    std::printf(" | worn");
    for (int slot = 0; slot < 3; ++slot)
        std::printf(" %d", gameData.role(0) ? (*gameData.role(0))[RoleField::Weapon + slot] : -1);
    std::printf(" | mode %d", int(gameData.battleMode));
    std::printf(" | playthrough %d unlocked %d\n", int(gameData.playthrough), int(gameData.unlockedPlaythroughs));
    std::fflush(stdout);
}

void takeShot(const std::string& name)
{
    if (shotDir.empty() || !ScreenSurface)
        return;
    shotTextRecord.startFrame();
    forceRedraw();
    const std::string texts = shotTextRecord.endFrame();
    if (textBoxes) {
        const std::string path = shotDir + "/" + name + ".texts";
        if (FILE* out = std::fopen(path.c_str(), "w")) {
            std::fputs(texts.c_str(), out);
            std::fclose(out);
        }
        const std::string panelsPath = shotDir + "/" + name + ".panels";
        if (FILE* out = std::fopen(panelsPath.c_str(), "w")) {
            for (const std::string& panel : shownPanels())
                std::fprintf(out, "%s\n", panel.c_str());
            std::fclose(out);
        }
    }
    const std::string png = shotDir + "/" + name + ".png";
    if (!useXwd) {
        ScreenSurface->savePNG(png.c_str());
        return;
    }
    // The real window of either back end, as the X server shows it; with
    // --xwd-window only the window the game draws in, at its size.
    SDL_Surface* screen = captureX11Screen(xwdWindowOnly);
    if (screen == nullptr || writePNG(png.c_str(), screen) != 0)
        std::printf("shot %s: the capture failed\n", name.c_str());
    if (screen != nullptr)
        SDL_FreeSurface(screen);
}

// Ends every loop: the script is over.  In the --title mode the program's
// entry goes on to its shutdown, which ends the process: the outcome is
// printed here, and a stuck run ends at once with status 1.
bool finished = false;

void finish()
{
    if (!endedAt)
        endedAt = getTicks();
    if (finished)
        return;
    finished = true;
    if (!titleMode) {
        // The game ends as by the signal, at the next pass of whatever loop
        // runs (a battle's, a question's), and main tells how the steps ended.
        raise(SIGTERM);
        return;
    }
    noteSavedReplay();
    std::printf("game time: %u ms\n", unsigned(getTicks() - titleSeenAt));
    std::printf(stuck ? "stuck\n" : "done\n");
    std::fflush(stdout);
    if (stuck)
        _exit(1);
    raise(SIGTERM);
}

void printEventResult()
{
    std::printf("state:");
    for (int i = 1; i <= 10; ++i)
        std::printf(" %d", gameData.GameStateWords[i]);
    std::printf("\nbag:");
    for (const BagSlot& slot : gameData.Bag)
        if (slot.item >= 0)
            std::printf(" %d*%d", slot.item, slot.count);
    std::printf("\nteam:");
    for (int16_t member : gameData.TeamList)
        std::printf(" %d", member);
    std::printf("\n");
    std::fflush(stdout);
}

// The --event mode: a picture of each frame animation the event starts, at
// its second frame ("animNN"), the strikes and effects of 50/44 among them.
void shootNewAnimations()
{
    static std::set<uint32_t> shot;
    static int count = 0;
    if (shotDir.empty())
        return;
    std::vector<uint32_t> due;
    for (const auto& [id, object] : ObjectRegistry) {
        const auto* animation = dynamic_cast<const CObjAnimation*>(object);
        if (animation && animation->isPlaying() && animation->getCurrentFrame() >= 1 && !shot.count(id))
            due.push_back(id);
    }
    if (due.empty())
        return;
    shot.insert(due.begin(), due.end());
    char name[32];
    std::snprintf(name, sizeof name, "anim%02d", ++count);
    takeShot(name);
}

// The --event mode's pass: the first pass runs the event (its waits run
// nested loops, whose passes come back here); inside it, every 3 s of game
// time without an end the next key is given.
void driveEvent(uint32_t now)
{
    if (eventRunning) {
        shootNewAnimations();
        if (now - lastEventKeyAt < kEventWaitMs)
            return;
        lastEventKeyAt = now;
        ++waitsSeen;
        char name[32];
        std::snprintf(name, sizeof name, "wait%02d", waitsSeen);
        takeShot(name);
        if (nextEventKey >= eventKeys.size()) {
            std::printf("stuck: the event waits with no key left\n");
            stuck = true;
            finish();
            return;
        }
        if (const auto* panel = dynamic_cast<const CObjPanelItem*>(currentFocusedObj)) {
            std::printf("panel:");
            for (uint16_t item : panel->items)
                std::printf(" %d", int(item));
            std::printf("\n");
        }
        const int key = eventKeys[nextEventKey++];
        press(key);
        release(key);
        return;
    }
    if (eventToRun < 0)
        return;
    const int event = eventToRun;
    eventToRun = -1;
    eventRunning = true;
    lastEventKeyAt = now;
    runEvent(int16_t(event), 0);
    eventRunning = false;
    if (!stuck)
        printEventResult();
    finish();
}

// Around the event a load goes on with (the game hides the title menu while it
// runs): announced, driven by the steps (with --event, by its keys).
void noteResumedEvent(bool titleMenuShown)
{
    if (!titleMenuShown) {
        resumedEvent = gameData.GameStateWords[StateWord::resumeEvent];
        std::printf("resumed: event %d offset %d\n", resumedEvent,
                    int(gameData.GameStateWords[StateWord::resumeOffset]));
        std::fflush(stdout);
        if (eventToRun >= 0) {
            eventRunning = true;
            lastEventKeyAt = getTicks();
        }
        if (!driver)
            driver = std::make_unique<CObjTimer>(1, driveTick);
    } else {
        resumedEvent = -1;
        eventRunning = false;
    }
    if (gameTitleMenuHook)
        gameTitleMenuHook(titleMenuShown);
}

// The --battle mode: the battle to start and its mode (0: the saved game's).
int battleToRun = -1;
int battleMode = 0;
bool battleStrikes = false;
bool battleComputer = false;
bool battlePlayer = false;

// Runs the battle as an event starts it; its loops run nested, and their
// passes play the steps.
void startBattle()
{
    const int battle = battleToRun;
    battleToRun = -1;
    if (battleMode != 0)
        gameData.battleMode = battleMode;
    BattleCommandSource others = battle_commands::source({}, battleStrikes, battleComputer && !battlePlayer);
    if (battlePlayer)
        // The party's own members are the player's (the command menu); the
        // others the computer's with --ai (their own AI modes), else the steps'.
        battleCommandSource = [others](CObjBattle& field, int16_t actor) mutable {
            const CBattleRole* role = field.roleAt(actor);
            if (!role || (role->team == 0 && !role->isNpc) || battleComputer)
                return false;
            return others(field, actor);
        };
    else
        battleCommandSource = std::move(others);
    actionShownObserver = [](const ActionPresentation& how, int32_t placed) {
        std::printf("shown: kind %d effect %d sound %d placed %d\n", int(how.kind), int(how.effect), int(how.sound),
                    int(placed));
    };
    srand(seed);
    struct Sources {
        ~Sources()
        {
            battleCommandSource = nullptr;
            actionShownObserver = nullptr;
        }
    } sources;
    try {
        enterBattle(battle, 0, 0);
    } catch (const ZYR_Exception& e) {
        // The game's quit (the steps over, or chosen by them) goes on to main.
        if (e.errorNumber() == ERR_GAME_QUIT)
            throw;
        std::printf("exception: %d %s\n", e.errorNumber(), gbkToUtf8Escaped(e.message()).c_str());
        stuck = true;
        finish();
    }
}

// The --title mode's live battles: as each ends, its trace line "result R
// rounds N", its roles' HP and MP and
// the line its replay must play back to (battle/replays/replay_digest.h), as
// battle_run prints them; once the battle is gone, the automatic replay it
// left ("replay file: PATH").  A replay watched in the game prints its line
// as "played replay: ...".
std::set<std::string> replaysBefore;
bool replayAwaited = false;

std::set<std::string> replayFiles()
{
    std::set<std::string> files;
    for (const std::string& path : listPlayerFolder(PlayerFileKind::ReplayFolder, kReplayFolder, false))
        if (isReplayFileName(path))
            files.insert(path);
    return files;
}

void noteBattleEnd(const std::string& traceLine)
{
    if (traceLine.rfind("result ", 0) != 0 || !currentBattle)
        return;
    ReplayEndLine line;
    line.playback = currentBattle->playbackState.running();
    takeReplayEndLine(*currentBattle, line);
    std::printf("%s\n", traceLine.c_str());
    battle_report::printRoleStates(*currentBattle);
    std::printf("%s%s\n", line.playback ? "played " : "", line.text().c_str());
    std::fflush(stdout);
    if (!line.playback) {
        replaysBefore = replayFiles();
        replayAwaited = true;
    }
}

void noteSavedReplay()
{
    if (!replayAwaited || currentBattle)
        return;
    replayAwaited = false;
    for (const std::string& path : replayFiles())
        if (!replaysBefore.count(path))
            std::printf("replay file: %s\n", path.c_str());
    std::fflush(stdout);
}

void printBattle(const std::string& label)
{
    if (!currentBattle) {
        std::printf("%s: no battle\n", label.c_str());
        return;
    }
    std::printf("%s: round %d actor %d result %d\n", label.c_str(), currentBattle->roundCount,
                int(currentBattle->currentActor), currentBattle->result);
    battle_report::printRoles(*currentBattle, label);
    battle_report::printGrid(*currentBattle);
}

void printPlayback(const std::string& label)
{
    if (!currentBattle) {
        std::printf("%s: no battle\n", label.c_str());
    } else {
        const CObjBattle& field = *currentBattle;
        std::printf("%s: playback %d playing %d seeking %d held %d action %d of %d\n", label.c_str(),
                    field.playback ? 1 : 0, field.playbackState.replayPlaying ? 1 : 0, field.playbackState.seeking ? 1 : 0,
                    field.playbackState.pauseHolder ? 1 : 0, field.replay ? int(field.replay->actionCursor) : -1,
                    int(field.playbackState.recordedActions));
    }
    std::fflush(stdout);
}

// The load's passes (its nested loops): a load that waits longer than a
// condition may, outside a resumed event the steps drive, waits for input no
// step can give before it ends.
int32_t watchLoad(CObjTimer*, uint32_t)
{
    if (resumedEvent >= 0 || stuck || getTicks() - loadStartedAt <= kConditionLimitMs)
        return 1;
    std::printf("stuck: the load waits for input (focus %d)\n",
                currentFocusedObj ? int(currentFocusedObj->getKind()) : -1);
    stuck = true;
    finish();
    return 1;
}

// Where the steps stand, for the stall watch.
std::string stepsWhere()
{
    if (endedAt)
        return "after the end of the steps";
    if (current >= steps.size())
        return "after the last step";
    return "step " + std::to_string(current + 1) + " of " + std::to_string(steps.size()) + ": " +
           steps[current].text;
}

// A poke:N:X:Y step: a click inside the N-th box a player can point at.
void pokeStep(const std::string& argument)
{
    int index = 0, x = 0, y = 0;
    if (std::sscanf(argument.c_str(), "%d:%d:%d", &index, &x, &y) != 3 || index < 0) {
        std::printf("poke %s: not done\n", argument.c_str());
        return;
    }
    const std::vector<ZYR_RECT> boxes = shownBoxes();
    if (boxes.empty()) {
        if (traceSteps)
            std::printf("poke: nothing shown\n");
        return;
    }
    const ZYR_RECT& box = boxes[size_t(index) % boxes.size()];
    const std::string point = std::to_string(box.x + box.w * std::clamp(x, 0, 99) / 100) + ":" +
                              std::to_string(box.y + box.h * std::clamp(y, 0, 99) / 100);
    if (traceSteps)
        std::printf("poke: mclick:%s\n", point.c_str());
    mouseStep("mclick", point);
}

// Holds the game for MS ms of processor time without a pass of its loops;
// "MS:read" inside a pass of a replay's read, on this thread's time.
void busyStep(const std::string& argument)
{
    if (argument.ends_with(":read")) {
        PlayerFileRead pass(PlayerFileKind::Replay);
        const int64_t until = threadProcessorNs() + (int64_t(std::atol(argument.c_str())) + 1) * 1000000;
        volatile unsigned spins = 0;
        while (threadProcessorNs() < until)
            spins = spins + 1;
        return;
    }
    const std::clock_t until = std::clock() + std::clock_t(std::atol(argument.c_str())) * CLOCKS_PER_SEC / 1000;
    volatile unsigned spins = 0;
    while (std::clock() < until)
        spins = spins + 1;
}

// The window's close button: the quit request the window manager's close
// gives (SDL's x11 driver turns its message into this event), queued for
// whatever loop or busy work takes it next.
void closeStep()
{
    SDL_Event request = {};
    request.type = SDL_QUIT;
    request.quit.type = SDL_QUIT;
    if (SDL_PushEvent(&request) != 0)
        std::printf("close: not done\n");
}

// Advances the script; called on every pass of whatever loop runs.
int32_t driveTick(CObjTimer*, uint32_t)
{
    const uint32_t now = getTicks();
    notePass();
    if (endedAt && now - *endedAt > kConditionLimitMs) {
        // The quit was asked for long ago and the loops still pass.
        std::printf("stuck: the game runs on after its end\n");
        std::fflush(stdout);
        _exit(1);
    }
    // An event that the game in play left (for the title or a loaded game)
    // is over, with whatever of it the runner followed.
    if ((resumedEvent >= 0 || eventRunning) && eventNestingDepth() == 0) {
        resumedEvent = -1;
        eventRunning = false;
    }
    noteSavedReplay();
    if (eventToRun >= 0 || eventRunning) {
        driveEvent(now);
        return 1;
    }
    if (battleToRun >= 0 && resumedEvent < 0) {
        startBattle();
        return 1;
    }
    while (current < steps.size()) {
        Step& step = steps[current];
        if (!stepStarted) {
            stepStarted = true;
            stepStart = now;
            tapsGiven = 0;
            if (traceSteps) {
                std::printf("step %zu: %s\n", current + 1, step.text.c_str());
                std::fflush(stdout);
            }
            if (step.kind == "hold")
                press(step.key);
        }
        const uint32_t elapsed = now - stepStart;
        bool done = true;
        if (step.kind == "hold") {
            const bool timed = !step.argument.empty() && step.argument.find('=') == std::string::npos;
            if (timed) {
                done = elapsed >= uint32_t(std::atoi(step.argument.c_str()));
            } else if (conditionHolds(step.argument)) {
                done = true;
            } else if (elapsed > conditionLimit(step.argument)) {
                release(step.key);
                std::printf("stuck: %s never held\n", step.argument.c_str());
                stuck = true;
                finish();
                return 1;
            } else {
                done = false;
            }
            if (done)
                release(step.key);
        } else if (step.kind == "tap") {
            for (int n = std::max(1, std::atoi(step.argument.c_str())); n > 0; --n) {
                press(step.key);
                release(step.key);
            }
        } else if (step.kind == "modtap") {
            // The modifier stays held until the game has read both events.
            if (tapsGiven == 0) {
                tapsGiven = 1;
                fakeInput.mods = modifierOf(step.argument);
                if (fakeInput.mods == KMOD_NONE)
                    std::printf("%s+: not a modifier\n", step.argument.c_str());
                press(step.key);
                release(step.key);
                done = false;
            } else if (eventsPending()) {
                if (elapsed > kConditionLimitMs) {
                    std::printf("stuck: %s never read\n", step.text.c_str());
                    stuck = true;
                    finish();
                    return 1;
                }
                done = false;
            } else {
                fakeInput.mods = KMOD_NONE;
            }
        } else if (step.kind == "drag") {
            dragStep(step.argument);
        } else if (step.kind == "poke") {
            pokeStep(step.argument);
            std::fflush(stdout);
        } else if (step.kind == "busy") {
            busyStep(step.argument);
        } else if (step.kind == "close") {
            closeStep();
        } else if (step.kind == "taps") {
            if (!conditionHolds(step.argument)) {
                if (elapsed > conditionLimit(step.argument)) {
                    std::printf("stuck: %s never came\n", step.argument.c_str());
                    stuck = true;
                    finish();
                    return 1;
                }
                if (elapsed / kTapIntervalMs != tapsGiven) {
                    tapsGiven = elapsed / kTapIntervalMs;
                    press(step.key);
                    release(step.key);
                }
                done = false;
            }
        } else if (step.kind == "wait") {
            if (step.argument.find('=') == std::string::npos) {
                done = elapsed >= uint32_t(std::atoi(step.argument.c_str()));
            } else if (!conditionHolds(step.argument)) {
                if (elapsed > conditionLimit(step.argument)) {
                    std::printf("stuck: %s never came\n", step.argument.c_str());
                    stuck = true;
                    finish();
                    return 1;
                }
                done = false;
            }
        } else if (step.kind == "print") {
            printCheckpoint(step.argument);
            if (pointShots)
                takeShot(step.argument);
        } else if (step.kind == "screen") {
            printScreen(step.argument);
        } else if (step.kind == "objects") {
            printObjects(step.argument);
        } else if (step.kind == "lead") {
            printLead(step.argument);
        } else if (step.kind == "role") {
            printRole(step.argument);
        } else if (step.kind == "battle") {
            printBattle(step.argument);
        } else if (step.kind == "playback") {
            printPlayback(step.argument);
        } else if (step.kind == "state") {
            printState(step.argument);
            if (pointShots)
                takeShot(step.argument);
        } else if (step.kind == "skip") {
            const CObjButton* skip = SkipDialogueButton;
            std::printf("%s: skip button shown %d enabled %d\n", step.argument.c_str(),
                        skip && skip->isVisible() ? 1 : 0, skip && skip->isEnabled() ? 1 : 0);
            std::fflush(stdout);
        } else if (step.kind == "music") {
            std::printf("%s: music %d playing %d\n", step.argument.c_str(), currentMusicNumber,
                        mixerIsOpen() && Mix_PlayingMusic() ? 1 : 0);
            std::fflush(stdout);
        } else if (step.kind == "memory") {
            const int64_t added = memoryStretch->addedBytes();
            std::printf("%s: memory added at peak %lld KiB\n", step.argument.c_str(),
                        static_cast<long long>(added < 0 ? -1 : added / 1024));
            std::fflush(stdout);
            memoryStretch.emplace();
        } else if (step.kind == "shot") {
            takeShot(step.argument);
        } else if (step.kind == "resize") {
            resizeTopWindow(step.argument);
        } else if (step.kind == "click") {
            clickTopWindow(step.argument);
        } else if (step.kind == "mclick" || step.kind == "rclick" || step.kind == "mdown" || step.kind == "mup" ||
                   step.kind == "move") {
            mouseStep(step.kind, step.argument);
        } else {
            std::printf("unknown step %s\n", step.kind.c_str());
        }
        if (!done)
            return 1;
        ++current;
        stepStarted = false;
        // A step that waits starts on the next pass.
        if (current < steps.size() && (steps[current].kind == "hold" || steps[current].kind == "wait"))
            return 1;
    }
    // The steps are over inside a resumed event: it may still end by the
    // keys given last; if it waits on, the load never ends.
    if (resumedEvent >= 0) {
        static std::optional<uint32_t> stepsOverAt;
        if (!stepsOverAt)
            stepsOverAt = now;
        if (now - *stepsOverAt <= kConditionLimitMs)
            return 1;
        std::printf("stuck: the resumed event %d waits with no step left\n", resumedEvent);
        stuck = true;
    }
    finish();
    return 1;
}

// The start of the run outside the --title mode: slot N loaded and its
// place entered, an event saved with it run on; then the steps.
int slotToLoad = 0;

void loadTheSlot()
{
    loadStartedAt = getTicks();
    loadWatch = std::make_unique<CObjTimer>(1, watchLoad);
    // However the load ends (its event may leave the game for the title), it
    // is over then.
    struct LoadOver {
        ~LoadOver()
        {
            loadWatch.reset();
            resumedEvent = -1;
        }
    } over;
    if (loadGameAndResume(slotToLoad) != 0)
        throw ZYR_Exception(ERR_OPEN, "Save %d cannot be loaded.", slotToLoad);
    if (stuck)
        return;
    printCheckpoint("loaded");
    if (!driver)
        driver = std::make_unique<CObjTimer>(1, driveTick);
}

// How the run outside the --title mode ended, once the game quit: "stuck"
// (status 1), "done" after the steps, "quit" when the steps chose to quit
// before their end (status 0 for both); a signal from outside before their
// end interrupted them (status 1).
int endOfTheSteps()
{
    if (!stuck && !finished && quitSignalReceived) {
        std::printf("exception: %d Game quit.\n", int(ERR_GAME_QUIT));
        return 1;
    }
    std::printf(stuck ? "stuck\n" : finished ? "done\n" : "quit\n");
    return stuck ? 1 : 0;
}

// How the --title mode ended when the steps did not end it, as the process
// ends with the program's status: "quit" after a quit (status 0), the line of
// a signal from outside; an error's status says nothing more (its box is on
// the console).
void noteTitleModeEnd(int status, void*)
{
    if (finished)
        return;
    if (quitSignalReceived)
        std::printf("exception: %d Game quit.\n", int(ERR_GAME_QUIT));
    else if (status == 0)
        std::printf("quit\n");
    std::fflush(stdout);
}

// Writes the profile of "U:B:ROLE@D,ROLE@D..." with the game's writer.
bool writeProfile(const std::string& spec)
{
    int unlocked = 0;
    int best = 0;
    int used = 0;
    if (std::sscanf(spec.c_str(), "%d:%d:%n", &unlocked, &best, &used) < 2 || used == 0)
        return false;
    setCycleProfileDefaults();
    gameData.unlockedPlaythroughs = unlocked;
    for (int cycle = 0; cycle + 1 < unlocked && size_t(cycle) < gameData.CycleBestDifficulty.size(); ++cycle)
        gameData.CycleBestDifficulty[size_t(cycle)] = uint32_t(best);
    const char* at = spec.c_str() + used;
    int role = 0;
    int difficulty = 0;
    while (std::sscanf(at, "%d@%d%n", &role, &difficulty, &used) == 2) {
        if (difficulty < 1 || size_t(difficulty) > gameData.DifficultyMetRoles.size())
            return false;
        gameData.DifficultyMetRoles[size_t(difficulty - 1)].insert(int16_t(role));
        at += used;
        if (*at == ',')
            ++at;
    }
    const bool written = *at == '\0' && writeCycleProfile() == 0;
    setCycleProfileDefaults();
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    // As the game itself: under a file size limit a write past it fails with
    // EFBIG and takes the game's error path (the full disk told), rather than
    // ending the runner by the signal.
    signal(SIGXFSZ, SIG_IGN);
    memoryStretch.emplace();
    if (argc < 2) {
        std::fprintf(stderr, "usage: map_run DATA_FOLDER [--slot N] [--keys STEP...] [--shots DIR] [--xwd]\n"
                             "       map_run DATA_FOLDER [--slot N] --event N [--keys KEY...] [--shots DIR]\n"
                             "       map_run DATA_FOLDER [--slot N] --battle B [--mode 1|2] [--strike] [--ai] [--player] [--seed S] "
                             "[--keys STEP...] "
                             "[--shots DIR]\n"
                             "       map_run DATA_FOLDER --title [--seed N] [--text TEXT]... [--keys STEP...] "
                             "[--shots DIR]\n");
        return 2;
    }
    int slot = 0;
    double stallLimit = 0;
    double memoryLimit = 0;
    std::vector<std::string> keyWords;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--slot" && i + 1 < argc) {
            slot = std::atoi(argv[++i]);
        } else if (word == "--shots" && i + 1 < argc) {
            shotDir = argv[++i];
            if (shotDir.front() != '/') {
                char cwd[4096];
                if (getcwd(cwd, sizeof cwd))
                    shotDir = std::string(cwd) + "/" + shotDir;
            }
        } else if (word == "--event" && i + 1 < argc) {
            eventToRun = std::atoi(argv[++i]);
        } else if (word == "--battle" && i + 1 < argc) {
            battleToRun = std::atoi(argv[++i]);
        } else if (word == "--mode" && i + 1 < argc) {
            battleMode = std::atoi(argv[++i]);
        } else if (word == "--strike") {
            battleStrikes = true;
        } else if (word == "--ai") {
            battleComputer = true;
        } else if (word == "--player") {
            battlePlayer = true;
        } else if (word == "--xwd") {
            useXwd = true;
        } else if (word == "--xwd-window") {
            useXwd = true;
            xwdWindowOnly = true;
        } else if (word == "--point-shots") {
            pointShots = true;
        } else if (word == "--text-boxes") {
            textBoxes = true;
            textDrawListener = &shotTextRecord;
        } else if (word == "--levels") {
            printLevels = true;
        } else if (word == "--trace-steps") {
            traceSteps = true;
        } else if (word == "--stall-limit" && i + 1 < argc) {
            stallLimit = std::atof(argv[++i]);
        } else if (word == "--memory-limit" && i + 1 < argc) {
            memoryLimit = std::atof(argv[++i]);
        } else if (word == "--title") {
            titleMode = true;
        } else if (word == "--seed" && i + 1 < argc) {
            seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        } else if (word == "--profile" && i + 1 < argc) {
            profileSpec = argv[++i];
        } else if (word == "--text" && i + 1 < argc) {
            textAnswers.push_back(argv[++i]);
        } else if (word == "--keys") {
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
                keyWords.push_back(argv[++i]);
        } else {
            std::fprintf(stderr, "map_run: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    for (const std::string& keys : keyWords) {
        if (eventToRun >= 0)
            eventKeys.push_back(keyOf(keys));
        else
            addSteps(keys);
    }
    if (printLevels)
        setLogSink([](LogLevel level, const std::string& line) {
            if (level == LogLevel::Info)
                return;
            std::printf("log %s: %s\n", level == LogLevel::Warning ? "warning" : "error",
                        gbkToUtf8Escaped(line.c_str()).c_str());
            std::fflush(stdout);
        });
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "map_run: cannot enter %s\n", argv[1]);
        return 2;
    }
    // The reads the game paces by its clock move this one (DrivenClock).
    countPlayerFileWorkOf({PlayerFileKind::Replay, PlayerFileKind::ReplayFolder});
    if (stallLimit > 0)
        startStallWatch(stallLimit, stepsWhere);
    if (memoryLimit > 0)
        startMemoryWatch(memoryLimit, stepsWhere);
    if (titleMode) {
        setInputTextHook([](const std::string& prompt, const std::string&) -> std::optional<std::string> {
            if (textAnswers.empty()) {
                std::printf("text: %s cancelled\n", prompt.c_str());
                return std::nullopt;
            }
            std::string answer = textAnswers.front();
            textAnswers.pop_front();
            std::printf("text: %s %s\n", prompt.c_str(), answer.c_str());
            return answer;
        });
        if (!profileSpec.empty() && !writeProfile(profileSpec)) {
            std::fprintf(stderr, "map_run: the profile %s cannot be written\n", profileSpec.c_str());
            return 2;
        }
        battleTraceSink = noteBattleEnd;
        playbackPausePointHook = driveSeek;
        setPlatformClock(&fakeClock);
        setPlatformInput(&fakeInput);
        on_exit(noteTitleModeEnd, nullptr);
        // The program's entry, as its own main calls it: it never returns.
        gameMain(1, argv);
    }
    programArgc = argc;
    programArgv = argv;
    scriptRoot = "mirel/velt/";
    installQuitSignalHandlers();
    int status = 0;
    try {
        setPlatformClock(&fakeClock);
        setPlatformInput(&fakeInput);
        initGame();
        if (eventToRun >= 0 && logToFile) {
            // The trace belongs on the console in this mode.
            closeLogFile();
            logToFile = false;
        }
        // Every battle's trace, also of one an event starts.
        battleTraceSink = [](const std::string& line) {
            std::printf("%s\n", gbkToUtf8Escaped(line.c_str()).c_str());
            std::fflush(stdout);
        };
        gameTitleMenuHook = worldCallouts.showTitleMenu;
        worldCallouts.showTitleMenu = noteResumedEvent;
        slotToLoad = slot;
        // The game as the program plays it from its title, but from the
        // slot: going back to the title or loading from a menu works alike.
        playGame(loadTheSlot);
        status = endOfTheSteps();
    } catch (ZYR_Exception& e) {
        if (e.errorNumber() == ERR_GAME_QUIT) {
            status = endOfTheSteps();
        } else {
            std::printf("exception: %d %s\n", e.errorNumber(), e.message());
            status = 1;
        }
    }
    driver.reset();
    loadWatch.reset();
    worldCallouts.showTitleMenu = gameTitleMenuHook;
    std::fflush(stdout);
    setPlatformClock(nullptr);
    setPlatformInput(nullptr);
    shutdownGame(status);
}
