// The setters of the settings that act on the running game: they re-create the
// screen surface or show a status message besides storing the value.  The
// values themselves and the plain setters are in files/settings.h.
#pragma once

// 1 on, 0 off, -1 toggle; each stores the value and saves "config.xml".
void setFullScreen(int mode);
void setShowLifeBar(int mode);
