// Where a match shows its score as it plays: the score line at text row 6,
// column 7 ("PUNTOS --- 015 ..."), as the game draws it. Whoever starts a run
// and reports its matches (a replay with no window, the page) reads each
// match's final score there.
#pragma once

namespace comun {

inline constexpr int fila_puntos = 6, columna_puntos = 7;
inline constexpr const char* rotulo_puntos = "PUNTOS --- ";

}  // namespace comun
