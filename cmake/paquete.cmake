# The documentation that is installed (the manual pages in English and
# Spanish, the AppStream metainfo, the read-mes, the copyright notice and the
# changelog), and the Debian package: cpack -G DEB in the build folder makes
# quimpo_VERSION_ARCH.deb of everything cmake --install puts in place, with its
# dependencies found from the shared libraries the programs link.

set(QUIMPO_FECHA "2026-12-23")  # this version's release date
set(QUIMPO_FECHA_DEBIAN "Wed, 23 Dec 2026 12:00:00 +0000")
set(QUIMPO_ID "example.quimpo.tirometro" CACHE STRING "AppStream component id (reverse DNS)")
set(QUIMPO_SITIO "https://quimpo.example" CACHE STRING
    "Home page; the metainfo's screenshot is its pruebas/esperado/juego_golpe.png")
set(QUIMPO_CONTACTO "The quimpo developers <quimpo@quimpo.example>" CACHE STRING
    "Maintainer of the package")

set(DOC_FUENTE ${CMAKE_SOURCE_DIR}/documentacion)
set(DOC_HECHA ${CMAKE_BINARY_DIR}/documentacion)

# Manual pages: NAME.6.in (English) and NAME.es.6.in (Spanish), filled in and
# compressed as Debian wants them (gzip -9n: no name, no time stamp). They
# name the folders of an install into the configured prefix.
set(QUIMPO_DATOS_INSTALADOS ${CMAKE_INSTALL_FULL_DATADIR}/quimpo)
if(IS_ABSOLUTE "${QUIMPO_PROGRAMAS_DIR}")
  set(QUIMPO_PROGRAMAS_INSTALADOS ${QUIMPO_PROGRAMAS_DIR})
else()
  set(QUIMPO_PROGRAMAS_INSTALADOS ${CMAKE_INSTALL_PREFIX}/${QUIMPO_PROGRAMAS_DIR})
endif()
find_program(GZIP gzip REQUIRED)
set(PAGINAS)
set(QUIMPO_PAGINAS quimpo quimpocero)
if(TARGET quimpo-salon)
  list(APPEND QUIMPO_PAGINAS quimpo-salon)
endif()
foreach(nombre ${QUIMPO_PAGINAS})
  foreach(idioma en es)
    if(idioma STREQUAL en)
      set(entrada ${DOC_FUENTE}/${nombre}.6.in)
      set(carpeta ${DOC_HECHA}/man/man6)
    else()
      set(entrada ${DOC_FUENTE}/${nombre}.${idioma}.6.in)
      set(carpeta ${DOC_HECHA}/man/${idioma}/man6)
    endif()
    configure_file(${entrada} ${carpeta}/${nombre}.6 @ONLY)
    add_custom_command(OUTPUT ${carpeta}/${nombre}.6.gz
      COMMAND ${GZIP} -9nf -k ${carpeta}/${nombre}.6
      DEPENDS ${carpeta}/${nombre}.6 VERBATIM)
    list(APPEND PAGINAS ${carpeta}/${nombre}.6.gz)
  endforeach()
endforeach()
configure_file(${DOC_FUENTE}/changelog.in ${DOC_HECHA}/changelog @ONLY)
add_custom_command(OUTPUT ${DOC_HECHA}/changelog.gz
  COMMAND ${GZIP} -9nf -k ${DOC_HECHA}/changelog
  DEPENDS ${DOC_HECHA}/changelog VERBATIM)
add_custom_target(documentacion ALL DEPENDS ${PAGINAS} ${DOC_HECHA}/changelog.gz)
configure_file(${DOC_FUENTE}/copyright.in ${DOC_HECHA}/copyright @ONLY)
configure_file(${DOC_FUENTE}/quimpo.metainfo.xml.in ${DOC_HECHA}/${QUIMPO_ID}.metainfo.xml @ONLY)

install(DIRECTORY ${DOC_HECHA}/man/ DESTINATION ${CMAKE_INSTALL_MANDIR} FILES_MATCHING PATTERN "*.6.gz")
# quimpo-jugar's page is quimpo's (a link, in each language).
install(CODE "
  foreach(c man6 es/man6)
    set(d \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/\${c}\")
    if(IS_ABSOLUTE \"${CMAKE_INSTALL_MANDIR}\")
      set(d \"\$ENV{DESTDIR}${CMAKE_INSTALL_MANDIR}/\${c}\")
    endif()
    file(CREATE_LINK quimpo.6.gz \"\${d}/quimpo-jugar.6.gz\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${d}/quimpo-jugar.6.gz\")
  endforeach()")
install(FILES ${DOC_HECHA}/${QUIMPO_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LEEME.md ${DOC_HECHA}/copyright
              ${DOC_HECHA}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# ---- the Debian package ---------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quimpo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUIMPO_CONTACTO})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small arcade shooting game from the days of DOS")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "TIROMETRO, with all its texts in Spanish, brought to today's desktops
exactly as it was: the same screens to the pixel, the same notes on the PC
speaker, the same pace. A cartoon face sweeps across the playfield; steer
the cannon with the mouse and fire with the left button.

The game runs on a small emulated PC of its own, shown in an SDL window.
quimpo prepares the player's game folder and starts it there, wherever it
is started; quimpocero empties the table of champions. quimpo-salon is a
hall of fame server whose every score is proved by replaying its
recording with the game.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUIMPO_SITIO})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quimpo_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Installed with DESTDIR under /usr, so that the launcher and the desktop
# entry name the paths they will have on the system.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_FILE_NAME quimpo)  # overridden by DEB-DEFAULT
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/paquete)
include(CPack)
