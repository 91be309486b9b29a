// The companions (who is in the party, who can be recruited, who waits at
// home, sending one home) and the counters derived from what the player has
// collected: the level cap, the novice items and the novice art, and the
// manual that teaches each art.
//
// Companion i of `CompanionList` leaves the party with event 100 + 2i and
// waits at home with event 101 + 2i; the home scenes are 64, 128 and 152.
#pragma once

// The home scenes, in the order their events are read.
constexpr int kHomeScenes[3] = {64, 128, 152};
// Events of a home scene read for at-home events.
constexpr int kHomeSceneEvents = 100;
// The art whose values follow the novice items.
constexpr int kNoviceArt = 881;

// True when one of the first `teamCapacity` party slots holds the role.
bool isRoleInTeam(int role);
// False for the lead; otherwise true when the role is a key of S所有可收队友.
bool isCompanionRole(int role);
// The companions whose at-home events stand in the home scenes, in scene and
// event order.
void rebuildHomeCompanionList();
// Marks the companion as met and sends it home through its leave event.
void sendCompanionHome(int role);
// Key items (144..157 and 636) obtained in this playthrough: 0..15.
int countKeyItemsObtained();
// The level cap from the playthrough and the key items.
int computeLevelCap();
// Novice items obtained in this playthrough, at most 20.
int countNoviceItemsObtained();
// The silver threshold and power of the novice art from `noviceItemCount`.
void updateNoviceArt();
// Level cap, novice count and novice art anew (after every bag change); 0.
int refreshCollectionRewards();
// Everything derived from a loaded game: the manual of each art, the level
// cap, the novice values, the home companions, the lead's figure.
void rebuildDerivedState();
// Reads and drops every pending input event.
void discardPendingEvents();
