// The game's own command-line options: where its outside services are, for local and test set-ups.
#pragma once
#include <string>

namespace eng {
class World;
}

namespace tx {

inline constexpr const char* kLeaderboardUrlOption = "leaderboard-url";
inline constexpr const char* kMakerUrlOption = "maker-url";

// A service's base address: the option when given; else, in a browser's page, the page's own origin followed by
// `page_path` (the page may reach no other host); else the build's setting. "" when there is none.
std::string service_address(eng::World& w, const char* option, const std::string& built, const char* page_path);

}  // namespace tx
