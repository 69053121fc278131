// Hands an address to whatever the system opens addresses with; the address is already checked by the caller.
#pragma once
#include <string>

namespace eng {

// False when it could not be handed over at all (the caller logs it).
bool open_address(const std::string& url);

}  // namespace eng
