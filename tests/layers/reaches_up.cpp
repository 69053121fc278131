// Compiled by ctest against the puzzle layer's include path, which must not reach the screens above it.
#include "screens/menu.h"
