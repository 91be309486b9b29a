/*
 * Defines the product's name and version texts; the running pair starts as copies of the
 * constants.
 */
#include "base/product.h"

const char* const productName = "玉简绛霓录";
const char kReleaseVersion[] = "V3.30";
const char kBuildText[] = "Build20121125";
std::string GameVersion = kReleaseVersion;
std::string GameBuild = kBuildText;
