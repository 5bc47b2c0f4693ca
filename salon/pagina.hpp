// The world table as JSON and as a page in the look of the game's champions
// screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "salon/base.hpp"

namespace salon {

std::string escapar_html(std::string_view s);
std::string escapar_json(std::string_view s);
// Escapes a URL's query value.
std::string escapar_url(std::string_view s);

// `servidor` is this server's own address (http://host:port), `web` the
// browser version's page that replays a recording given by its address.
std::string json_entrada(const Entrada& e, const std::string& servidor, const std::string& web);
std::string json_tabla(const std::vector<Entrada>& t, const std::string& servidor,
                       const std::string& web);
std::string html_tabla(const std::vector<Entrada>& t, const std::string& servidor,
                       const std::string& web);

}  // namespace salon
