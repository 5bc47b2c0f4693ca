// Why a call to the system failed, in the player's words: the game's
// messages are Spanish, and the C library's own texts (strerror) are English
// in the locale the programs run in.
#pragma once

#include <string>
#include <system_error>

namespace plataforma {

// The cause for the error number `numero` (errno); a number without a text
// of its own here gets the system's text.
std::string causa(int numero);
// The same for an error of the standard library's file calls.
std::string causa(const std::error_code& ec);

}  // namespace plataforma
