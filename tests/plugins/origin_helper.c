#include "origin_helper.h"

const char* OriginHelperName(void) { return "Helped from beside"; }
