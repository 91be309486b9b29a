#include "base/product.h"

const char* const productName = "玉简绛霓录";
std::string GameVersion = "V3.30";
