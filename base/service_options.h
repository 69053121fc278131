// The game's own command-line options: where its outside services are, for local and test set-ups.
#pragma once

namespace tx {

inline constexpr const char* kLeaderboardUrlOption = "leaderboard-url";
inline constexpr const char* kMakerUrlOption = "maker-url";

}  // namespace tx
