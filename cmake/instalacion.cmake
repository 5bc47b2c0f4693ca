# cmake --install: the programs proper (the game, the reset utility and the
# hall of fame server) into the package's own folder (libexec/quimpo/), the
# game's data into share/quimpo/, the icon theme's files, a desktop entry,
# and in bin/ the player's commands quimpo (with quimpo-jugar, a link to it)
# and quimpocero: launchers that prepare the player's game folder and run the
# programs proper there, wherever they are started, since the game looks its
# files up in its current directory; and quimpo-salon, which starts the
# server with the installed data for its replays.
#
# The prefix is only known when installing (cmake --install --prefix P), so the
# launchers and the desktop entry, which name installed paths, are written then.

include(GNUInstallDirs)

set(QUIMPO_PROGRAMAS_DIR ${CMAKE_INSTALL_LIBEXECDIR}/quimpo CACHE STRING
    "Where the programs proper are installed (the player's commands in bin/ start them)")
install(TARGETS quimpo RUNTIME DESTINATION ${QUIMPO_PROGRAMAS_DIR})
if(TARGET quimpocero)
  install(TARGETS quimpocero RUNTIME DESTINATION ${QUIMPO_PROGRAMAS_DIR})
endif()
# The hall of fame server beside the game it replays with (it looks for
# quimpo beside itself); bin/quimpo-salon starts it with the installed data.
if(TARGET quimpo-salon)
  install(TARGETS quimpo-salon RUNTIME DESTINATION ${QUIMPO_PROGRAMAS_DIR})
  set(QUIMPO_SALON_INSTALADO ON)
else()
  set(QUIMPO_SALON_INSTALADO OFF)
endif()

# The data: the read-me, and whatever fonts the build made, with their licence.
set(QUIMPO_DATOS_DESTINO ${CMAKE_INSTALL_DATADIR}/quimpo)
install(FILES ${CMAKE_SOURCE_DIR}/datos/leeme.doc DESTINATION ${QUIMPO_DATOS_DESTINO})
install(CODE "
  file(GLOB fuentes \"${CMAKE_BINARY_DIR}/juego/*.fon\" \"${CMAKE_BINARY_DIR}/juego/*-licencia.txt\")
  if(fuentes)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${QUIMPO_DATOS_DESTINO}\"
         TYPE FILE FILES \${fuentes})
  endif()")

get_property(QUIMPO_TEMA_ICONOS GLOBAL PROPERTY QUIMPO_TEMA_ICONOS)
if(QUIMPO_TEMA_ICONOS)
  install(DIRECTORY ${QUIMPO_TEMA_ICONOS} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

# Written at install time: the launchers (herramientas/preparar_carpeta.sh with
# its two folders and its program filled in) and the desktop entry that starts
# the game's.
set(QUIMPO_GUION_INSTALACION ${CMAKE_BINARY_DIR}/instalacion/lanzador.cmake)
file(CONFIGURE OUTPUT ${QUIMPO_GUION_INSTALACION} @ONLY CONTENT [==[
# Made by cmake/instalacion.cmake; run by cmake --install.
function(ruta_instalada var dir)
  if(IS_ABSOLUTE "${dir}")
    set(${var} "${dir}" PARENT_SCOPE)
  else()
    set(${var} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
ruta_instalada(bin "@CMAKE_INSTALL_BINDIR@")
ruta_instalada(programas "@QUIMPO_PROGRAMAS_DIR@")
ruta_instalada(datos "@CMAKE_INSTALL_DATADIR@/quimpo")
set(lanzador "${bin}/quimpo")

# The folders as single-quoted shell words.
string(REPLACE "'" "'\\''" programas_sh "${programas}")
string(REPLACE "'" "'\\''" datos_sh "${datos}")
file(READ "@CMAKE_SOURCE_DIR@/herramientas/preparar_carpeta.sh" guion)
foreach(programa quimpo quimpocero)
  string(REPLACE "\nprogramas=''\ndatos=''\nprograma=quimpo\n"
         "\nprogramas='${programas_sh}'\ndatos='${datos_sh}'\nprograma=${programa}\n"
         lleno "${guion}")
  if(lleno STREQUAL guion)
    message(FATAL_ERROR "herramientas/preparar_carpeta.sh has no folders to fill in")
  endif()
  set(temporal "@CMAKE_BINARY_DIR@/instalacion/${programa}")
  file(WRITE "${temporal}" "${lleno}")
  file(INSTALL DESTINATION "${bin}" TYPE PROGRAM FILES "${temporal}")
  file(REMOVE "${temporal}")  # an install as root leaves nothing of root's here
endforeach()
# quimpo-salon: the server proper, given the data its replays read (the game
# proper finds none beside it, and names the data folder of the prefix it
# was configured for, which an install with --prefix need not be).
if("@QUIMPO_SALON_INSTALADO@" STREQUAL "ON")
  set(temporal "@CMAKE_BINARY_DIR@/instalacion/quimpo-salon")
  file(WRITE "${temporal}" "#!/bin/sh
# quimpo-salon, the hall of fame server, as installed: the server proper
# replays with the game beside it, each replay given the game's data.
exec '${programas_sh}/quimpo-salon' --datos '${datos_sh}' \"$@\"
")
  file(INSTALL DESTINATION "${bin}" TYPE PROGRAM FILES "${temporal}")
  file(REMOVE "${temporal}")
endif()
# quimpo-jugar, the launcher's older name, is the same command.
set(enlace "$ENV{DESTDIR}${bin}/quimpo-jugar")
message(STATUS "Installing: ${enlace}")
file(CREATE_LINK quimpo "${enlace}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${enlace}")

# The desktop entry's Exec: the launcher's path, quoted when it holds more than
# plain characters (in quotes, " ` $ and \ take a backslash, and every
# backslash of the value is doubled once more as the entry's strings are).
if(lanzador MATCHES "^[A-Za-z0-9/._+-]+$")
  set(exec "${lanzador}")
else()
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${lanzador}")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
set(temporal "@CMAKE_BINARY_DIR@/instalacion/quimpo.desktop")
file(WRITE "${temporal}" "[Desktop Entry]
Type=Application
Version=1.4
Name=TIROMETRO
GenericName=Juego de tiro
Comment=Dale a la cara que cruza la pantalla con tu cañón antes de que llegue abajo
Exec=${exec}
Icon=quimpo
Terminal=false
Categories=Game;ArcadeGame;
Keywords=tiro;cañón;diana;arcade;
")
ruta_instalada(aplicaciones "@CMAKE_INSTALL_DATADIR@/applications")
file(INSTALL DESTINATION "${aplicaciones}" TYPE FILE FILES "${temporal}")
file(REMOVE "${temporal}")
]==])
install(SCRIPT ${QUIMPO_GUION_INSTALACION})
