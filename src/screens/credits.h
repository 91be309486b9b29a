// The credits: the logo animation "mirel/ani_script/logo.txt", then the text
// "mirel/text/copyright.txt" over the title picture.  The place word reads 5
// while they run and comes back afterwards.
#pragma once

int showCredits();
