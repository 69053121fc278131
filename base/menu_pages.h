// The menu pages by the numbers `current_menu` holds (the soak's coverage report and the state dump show them).
#pragma once

namespace tx {

enum MenuPage : int { kPageMain = 0, kPageSettings = 1, kPageScores = 2, kPageEndOfGame = 5, kPageHowto = 6,
                     kPageStats = 7 };

}  // namespace tx
