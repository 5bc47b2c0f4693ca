// What the reset utility checks before it empties anything: it is a program on
// the PATH, so a word meant for another program or a slip of the hand must not
// cost the player the champions.
#pragma once

#include <optional>

namespace quimpocero {

// --help and --version print and end; any other argument but --si is a
// mistake (exit 2). Run in a terminal without --si, it names the file it is
// about to empty and asks first. Returns the exit status when the utility must
// end without touching the file, nothing when it goes on.
std::optional<int> antes_de_vaciar(int argc, char** argv);

}  // namespace quimpocero
