# The browser build: the same emulated PC and game compiled to WebAssembly with
# Emscripten, shown by the browser host (plataforma/web/). Configured with
#   emcmake cmake -S . -B build-web
# it makes build-web/web/, a folder of static files (the page, its script, the
# module and its packed data) that any static web server can serve as it is.
#
# The VGA character table and the heading font are made at build time by the
# project's own tools, which must run on the build machine: a native sub-build
# (build-web/nativo/, the host's compiler) makes them first.

include(ExternalProject)

# The program ends by unwinding to the host (the standard exit throws), so C++
# exceptions are on everywhere.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

macro(fuentes_de var dir)
  file(GLOB ${var} CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
endmacro()

# ---- the tools, built for the build machine --------------------------------------
set(NATIVO ${CMAKE_BINARY_DIR}/nativo)
set(TABLA_VGA ${NATIVO}/generado/fuente_vga.cpp)
set(FUENTE_TITULOS ${NATIVO}/juego/tmsrmn.fon)
set(FUENTE_LICENCIA ${NATIVO}/juego/tmsrmn-licencia.txt)
set(HACER_ICONO ${NATIVO}/herramientas/icono/hacer_icono)
set(CLAVES_WEB ${NATIVO}/generado/claves.js)
# With the browser tests, the native program, the bench's recorder and the
# hall of fame's server are built there too: the tests replay the page's
# recordings in the first, make recordings for the page with the second, and
# serve the page from the third, which its runs are sent to.
set(NATIVOS tabla_vga fuente_titulos hacer_icono claves_js)
if(BUILD_TESTING)
  list(APPEND NATIVOS quimpo grabar_partidas quimpo-salon)
endif()
ExternalProject_Add(herramientas_nativas
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${NATIVO}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=${BUILD_TESTING}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${NATIVO} --target ${NATIVOS}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${TABLA_VGA} ${FUENTE_TITULOS} ${FUENTE_LICENCIA} ${HACER_ICONO} ${CLAVES_WEB})

# ---- the emulated PC, the tape, the record layout, the game ---------------------------------
# (the desktop program, plataforma/escritorio, is not the page's: the page
# has its own start-up and keeps its settings in the browser)
fuentes_de(FUENTES_MAQUINA plataforma/maquina)
add_library(maquina STATIC ${FUENTES_MAQUINA} ${TABLA_VGA})
target_include_directories(maquina PUBLIC ${CMAKE_SOURCE_DIR})
add_dependencies(maquina herramientas_nativas)

fuentes_de(FUENTES_CINTA plataforma/cinta)
add_library(cinta STATIC ${FUENTES_CINTA})
target_link_libraries(cinta PUBLIC maquina)

fuentes_de(FUENTES_COMUN comun)
add_library(comun STATIC ${FUENTES_COMUN})
target_include_directories(comun PUBLIC ${CMAKE_SOURCE_DIR})

fuentes_de(FUENTES_JUEGO quimpo)
fuentes_de(FUENTES_DISPOSITIVOS quimpo/dispositivos)
add_library(juego STATIC ${FUENTES_JUEGO} ${FUENTES_DISPOSITIVOS})
target_link_libraries(juego PUBLIC maquina comun)

# The game as the start-up hands it to a run (as the window's does).
add_library(programa INTERFACE)
target_link_libraries(programa INTERFACE juego cinta comun)

# The reset utility's own code, linked into the page, which runs it on a first
# visit and from its "empty the table" control. Its entry point is renamed so
# that it does not clash with the page's.
add_library(quimpocero_web STATIC ${CMAKE_SOURCE_DIR}/quimpocero/quimpocero.cpp)
target_compile_definitions(quimpocero_web PRIVATE main=quimpocero_principal)
target_link_libraries(quimpocero_web PRIVATE juego comun)

# ---- the browser host and the page ------------------------------------------------
set(WEB ${CMAKE_SOURCE_DIR}/plataforma/web)
set(SALIDA ${CMAKE_BINARY_DIR}/web)
fuentes_de(FUENTES_WEB plataforma/web)
add_executable(quimpo ${FUENTES_WEB})
target_link_libraries(quimpo PRIVATE programa quimpocero_web)
set_target_properties(quimpo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SALIDA} SUFFIX .js)
# The game's files are packed as they lie in the data folder the page reads.
set(DATOS_WEB ${CMAKE_BINARY_DIR}/datos)
add_custom_command(
  OUTPUT ${DATOS_WEB}/leeme.doc ${DATOS_WEB}/tmsrmn.fon
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DATOS_WEB}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/datos/leeme.doc ${DATOS_WEB}/
  COMMAND ${CMAKE_COMMAND} -E copy ${FUENTE_TITULOS} ${DATOS_WEB}/
  DEPENDS ${CMAKE_SOURCE_DIR}/datos/leeme.doc ${FUENTE_TITULOS} herramientas_nativas
  VERBATIM)
add_custom_target(datos_web DEPENDS ${DATOS_WEB}/leeme.doc ${DATOS_WEB}/tmsrmn.fon)
add_dependencies(quimpo datos_web)
target_link_options(quimpo PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  "-sASYNCIFY_IMPORTS=['web_dormir','web_tomar_carpeta','web_soltar_carpeta','fd_sync']"
  -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=16MB -sTOTAL_STACK=1MB
  -sENVIRONMENT=web -sFORCE_FILESYSTEM -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','addRunDependency','removeRunDependency','UTF8ToString']"
  "-sEXPORTED_FUNCTIONS=['_main','_web_comprobar']"
  --js-library ${WEB}/biblioteca.js
  --pre-js ${WEB}/previo.js
  "--preload-file" "${DATOS_WEB}@/datos")
set_property(TARGET quimpo APPEND PROPERTY LINK_DEPENDS ${WEB}/biblioteca.js ${WEB}/previo.js)

# The page, its scripts and its other static files beside the module (every
# file of plataforma/web/ but the C++ and the two scripts linked into the
# module), and the font's licence.
file(GLOB ESTATICOS_WEB CONFIGURE_DEPENDS RELATIVE ${WEB}
     ${WEB}/*.html ${WEB}/*.css ${WEB}/*.js ${WEB}/*.json ${WEB}/*.webmanifest ${WEB}/*.png ${WEB}/*.svg)
list(REMOVE_ITEM ESTATICOS_WEB biblioteca.js previo.js)
set(PAGINA)
foreach(f ${ESTATICOS_WEB})
  add_custom_command(OUTPUT ${SALIDA}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy ${WEB}/${f} ${SALIDA}/${f}
    DEPENDS ${WEB}/${f}
    VERBATIM)
  list(APPEND PAGINA ${SALIDA}/${f})
endforeach()
add_custom_command(OUTPUT ${SALIDA}/tmsrmn-licencia.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${FUENTE_LICENCIA} ${SALIDA}/tmsrmn-licencia.txt
  DEPENDS herramientas_nativas ${FUENTE_LICENCIA}
  VERBATIM)
# The installed page's icons: the game's face, drawn as the window's icon is
# (side:factor, the face's 48-pixel square enlarged by a whole factor).
foreach(t 192:4 512:8)
  string(REPLACE ":" ";" t ${t})
  list(GET t 0 lado)
  list(GET t 1 factor)
  add_custom_command(OUTPUT ${SALIDA}/icono-${lado}.png
    COMMAND ${HACER_ICONO} ${SALIDA}/icono-${lado}.png ${lado} ${factor}
    DEPENDS herramientas_nativas ${HACER_ICONO}
    VERBATIM)
  list(APPEND PAGINA ${SALIDA}/icono-${lado}.png)
endforeach()
# The page's input numbers, written from the C++ headers (herramientas/claves_web).
add_custom_command(OUTPUT ${SALIDA}/claves.js
  COMMAND ${CMAKE_COMMAND} -E copy ${CLAVES_WEB} ${SALIDA}/claves.js
  DEPENDS herramientas_nativas ${CLAVES_WEB}
  VERBATIM)
# The hall of fame the page offers to send its runs to (salon.json, read by
# envio.js): none unless the build is given one. A hall of fame that serves
# the page itself answers salon.json with its own address.
set(QUIMPO_SALON_URL "" CACHE STRING "The hall of fame the page sends runs to (http://HOST:PORT/), or none")
if(QUIMPO_SALON_URL MATCHES "[\"\\]" OR NOT QUIMPO_SALON_URL MATCHES "^(https?://.+)?$")
  message(FATAL_ERROR "QUIMPO_SALON_URL is no http:// or https:// address: ${QUIMPO_SALON_URL}")
endif()
if(QUIMPO_SALON_URL)
  set(SALON_JSON "\"${QUIMPO_SALON_URL}\"")
else()
  set(SALON_JSON null)
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/salon.json CONTENT "{\"salon\":${SALON_JSON}}\n")
add_custom_command(OUTPUT ${SALIDA}/salon.json
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/salon.json ${SALIDA}/salon.json
  DEPENDS ${CMAKE_BINARY_DIR}/salon.json
  VERBATIM)
list(APPEND PAGINA ${SALIDA}/salon.json)
add_custom_target(pagina ALL DEPENDS ${PAGINA} ${SALIDA}/tmsrmn-licencia.txt ${SALIDA}/claves.js)

# The service worker, written last: it lists every file of the folder and is
# versioned by their hash, so that a new build replaces what a browser keeps.
add_custom_target(servicio ALL
  COMMAND ${CMAKE_COMMAND} -DCARPETA=${SALIDA} -DSERVICIO_IN=${WEB}/servicio.js.in
          -DSALIDA=${SALIDA}/servicio.js -P ${CMAKE_SOURCE_DIR}/cmake/servicio.cmake
  VERBATIM)
add_dependencies(servicio quimpo pagina)

# ---- the browser tests ---------------------------------------------------------------
include(CTest)
if(BUILD_TESTING)
  add_subdirectory(pruebas/web)
endif()
