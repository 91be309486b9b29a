// The product name and version text: the window caption, the title of the
// desktop's boxes, the version the patch history and save headers compare.
#pragma once

extern const char* const productName;
extern const char* const versionText;
