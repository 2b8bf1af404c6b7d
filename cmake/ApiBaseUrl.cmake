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

# Panel domain (proxied): the API host minus its first label; hosts of 1-2 labels and IP addresses stay as they are.
string(TOLOWER "${_host}" _derived_domain)
string(REGEX REPLACE "^\\[(.*)\\]$" "\\1" _derived_domain "${_derived_domain}")
string(REGEX MATCHALL "[^.]+" _labels "${_derived_domain}")
list(LENGTH _labels _label_count)
if(_label_count GREATER 2 AND NOT _host MATCHES "^\\[" AND NOT _derived_domain MATCHES "^[0-9.]+$")
    string(FIND "${_derived_domain}" "." _first_dot)
    math(EXPR _first_dot "${_first_dot} + 1")
    string(SUBSTRING "${_derived_domain}" ${_first_dot} -1 _derived_domain)
endif()
# A value set by hand is kept; one that was only derived follows the API address.
if(NOT DEFINED CACHE{TAROVEL_PANEL_DOMAIN} OR TAROVEL_PANEL_DOMAIN STREQUAL "${_TAROVEL_PANEL_DOMAIN_DERIVED}")
    set(TAROVEL_PANEL_DOMAIN "${_derived_domain}" CACHE STRING
        "The panel's own domain, routed through the proxy (default: derived from TAROVEL_API_BASE_URL)" FORCE)
endif()
set(_TAROVEL_PANEL_DOMAIN_DERIVED "${_derived_domain}" CACHE INTERNAL "")
if(NOT TAROVEL_PANEL_DOMAIN MATCHES "^[A-Za-z0-9:][A-Za-z0-9.:-]*$")
    message(FATAL_ERROR "TAROVEL_PANEL_DOMAIN is not a domain name: ${TAROVEL_PANEL_DOMAIN}")
endif()

# A build against a loopback panel is a sample build: its web views may reach
# the sample services of the test panel (names under a domain that does not
# resolve, certificates from the panel's own CA). A production build (https)
# never gets this.
if(_scheme STREQUAL "http")
    set(TAROVEL_SAMPLE_SERVICES ON)
else()
    set(TAROVEL_SAMPLE_SERVICES OFF)
endif()
