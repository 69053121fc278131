// Compiled by ctest against the screens layer's include path, which reaches every layer below it.
#include "base/globals.h"
#include "puzzle/modes.h"
#include "screens/menu.h"
