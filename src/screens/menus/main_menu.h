// The main menu the maps open on Escape, in the style the player chose, the
// classic text menu with its submenus, and the small openers both menus and
// the maps share (the healing panel of F1 and the panels the text menu runs
// without a parent).
#pragma once

#include <cstdint>
#include <string>

class CObjMenu;

// The classic menu while it is open, else null.  Its submenus stand beside it.
extern CObjMenu* classicMenuObject;
// Set while openHealPanel runs.
extern bool healPanelOpen;

// The picture menu when MenuStyle is non-zero, else the classic menu.  The
// item the player chose to use is forgotten first: only a use made in this
// menu reaches the map.
void openMainMenu();
void openClassicMenu();

// The healing panel without parent, once at a time: 0.
int openHealPanel();
// The panels without parent, run and deleted: 0.
int runHealPanel();
int runDetoxPanel();
int runTaskPanel();
int runKtvPanel();

// The submenus: true when the main menu must end.
bool chooseItemCategory();
bool openStatusMenu();
bool openTeamMenu();
bool openFunctionMenu();
bool openSystemMenu();
// The party with their unassigned attribute points; a member with points
// gets the attribute-point panel: 0.
int chooseMemberForPoints();

// The classic menu's information text: playthrough, difficulty and the two
// completion figures.
std::string classicMenuInformation();
