# Writes the page's service worker (cmake -P): the template SERVICIO_IN with
# the list of the files it keeps and a version that is the hash of them all,
# so that every build whose files differ is a new version.
#   -DCARPETA=build-web/web -DSERVICIO_IN=... -DSALIDA=.../servicio.js
file(GLOB archivos RELATIVE ${CARPETA} ${CARPETA}/*)
# The hall of fame's address is asked of the network each time (servicio.js.in).
list(REMOVE_ITEM archivos servicio.js salon.json)
list(SORT archivos)
set(sumas "")
set(lista "'./'")
foreach(a ${archivos})
  if(IS_DIRECTORY ${CARPETA}/${a})
    continue()
  endif()
  file(SHA256 ${CARPETA}/${a} suma)
  string(APPEND sumas "${a} ${suma}\n")
  string(APPEND lista ", '${a}'")
endforeach()
string(SHA256 version "${sumas}")
string(SUBSTRING ${version} 0 16 VERSION)
set(ARCHIVOS ${lista})
configure_file(${SERVICIO_IN} ${SALIDA}.nuevo @ONLY)
file(COPY_FILE ${SALIDA}.nuevo ${SALIDA} ONLY_IF_DIFFERENT)
file(REMOVE ${SALIDA}.nuevo)
