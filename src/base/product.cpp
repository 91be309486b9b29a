#include "base/product.h"

const char* const productName = "玉简绛霓录";
const char* const versionText = "V3.30";
