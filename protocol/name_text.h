// Characters a leaderboard name may not carry, shared by the game and the service.
#pragma once

#include <string>
#include <string_view>

// Unicode format characters (general category Cf): bidirectional controls,
// zero-width spaces and joiners, the byte order mark and the like. They draw
// nothing, and the bidirectional ones reorder the text around them, so one
// player's name could rearrange what the others see.
bool is_format_character(char32_t code_point);

// True when well-formed UTF-8 `text` holds at least one format character.
bool has_format_character(std::string_view text);

// `text` with every format character left out; bytes that are not well-formed
// UTF-8 are kept as they are (the service refuses such names on their own).
std::string without_format_characters(std::string_view text);
