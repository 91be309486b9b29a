// Every panel, chooser, dialog and box the game can show, taken from its
// code, and what of them the screen tour's pictures showed.
//
// The list is read from src/ each time, so that code added later is on it
// without anyone naming it: each class of the object tree (every class that
// derives from ZYR_Object), and, for the plain object a screen builds its
// page on and the widgets that many screens make for their own menus and
// boxes (a menu, a message box, a list, a text view), each place in src/
// that makes one, which names that page, menu or box among the others of
// its class ("CObjMenu screens/menus/item_transactions.cpp:179").
// The map runner writes beside each picture what it shows in the same terms
// (the classes of the objects shown, with the place that made each of those
// widgets: NAME.panels), and the tour's test lists what no picture showed.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

// The list: the panels of the code, sorted, and the class tree they come
// from (each class of the object tree with the classes it derives from).
struct PanelsInCode {
    std::vector<std::string> panels;
    std::map<std::string, std::vector<std::string>> bases;
    std::map<std::string, std::string> lineText; // each place: its line of the source
};

// The panels of the code under `sourceRoot` (the folder src/).
PanelsInCode panelsInCode(const std::string& sourceRoot);

// The panels a picture's NAME.panels file names, in the list's terms: a
// shown class counts for itself and for each class of the object tree it
// derives from (a scene map is a map too), a shared widget for the place
// that made it.
std::set<std::string> panelsOfPicture(const std::string& panelsFile, const PanelsInCode& code);

// The panels of the code the tour does not show, each with the reason it
// cannot be shown there: a class, or a place that makes a shared widget
// named by its file and a part of its line, which outlasts the line's
// number ("CObjMenu battle/screens/command_menu.cpp: CObjMenu strike(").
const std::map<std::string, std::string>& panelsOffTheTour();

// Whether the panel of the code is the one a row of panelsOffTheTour names.
bool isOffTheTour(const std::string& panel, const std::string& entry, const PanelsInCode& code);

// What the tour misses against the list: each panel of the code that no
// picture showed and that is not off the tour, each panel off the tour that
// the code no longer has or that a picture showed after all, and each panel
// a picture showed that the list does not know (a scan that no longer finds
// what the game makes).  Empty when all is there.
std::vector<std::string> panelTourGaps(const PanelsInCode& code, const std::set<std::string>& shown);
