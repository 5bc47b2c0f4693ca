// Sending a recording to a hall of fame, when the player asks for it: the
// server replays it and answers what it found, which is printed as it came.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace plataforma {

// Posts `archivo` to `url` (http:// or https://, the server's address; the
// recordings go to its /grabaciones). Returns 0 when the server kept it (or
// had it already), 1 when it refused it or could not be reached.
int enviar_grabacion(const std::string& url, const std::filesystem::path& archivo,
                     std::FILE* salida, std::FILE* errores);

}  // namespace plataforma
