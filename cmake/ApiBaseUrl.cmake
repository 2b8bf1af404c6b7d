# The panel address is fixed at build time; the shipped program cannot be pointed elsewhere.
set(TAROVEL_API_BASE_URL "https://panel.tarovel.example/api/app" CACHE STRING
    "Base address of the panel API (https, or http on a loopback host)")

string(REGEX MATCH "^(https?)://([^/:]+|\\[[^]]+\\])(:[0-9]+)?(/.*)?$" _url_ok "${TAROVEL_API_BASE_URL}")
if(NOT _url_ok)
    message(FATAL_ERROR "TAROVEL_API_BASE_URL is not an http(s) address: ${TAROVEL_API_BASE_URL}")
endif()
set(_scheme "${CMAKE_MATCH_1}")
set(_host "${CMAKE_MATCH_2}")
set(_path "${CMAKE_MATCH_4}")
if(NOT _path MATCHES "/api/app$")
    message(FATAL_ERROR "TAROVEL_API_BASE_URL must end in /api/app: ${TAROVEL_API_BASE_URL}")
endif()
if(_scheme STREQUAL "http" AND NOT _host MATCHES "^(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|\\[::1\\])$")
    message(FATAL_ERROR "An http panel address is allowed only on loopback: ${TAROVEL_API_BASE_URL}")
endif()
