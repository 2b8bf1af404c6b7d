# The version lives once, in project(VERSION): major.minor.patch.build.
# Three forms come from it: "1.2.4" for the User-Agent and the update check,
# 1.2.4.15 for the Windows manifest and version block, and "1.2.4+15" as the
# version block's texts.
if(NOT DEFINED PROJECT_VERSION_TWEAK OR PROJECT_VERSION_TWEAK STREQUAL "")
    message(FATAL_ERROR "project(VERSION) must have four parts: major.minor.patch.build")
endif()
set(TAROVEL_APP_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
set(TAROVEL_FILE_VERSION "${PROJECT_VERSION}")
set(TAROVEL_FILE_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR}, ${PROJECT_VERSION_MINOR}, ${PROJECT_VERSION_PATCH}, ${PROJECT_VERSION_TWEAK}")
set(TAROVEL_VERSION_TEXT "${TAROVEL_APP_VERSION}+${PROJECT_VERSION_TWEAK}")

# The host's Windows resources read these (scripts/check-windows compiles them).
set(TAROVEL_GENERATED_HOST_DIR ${CMAKE_BINARY_DIR}/generated/host)
configure_file(${CMAKE_SOURCE_DIR}/host/resources/version.h.in ${TAROVEL_GENERATED_HOST_DIR}/version.h @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/host/resources/TarovelPanel.manifest.in
               ${TAROVEL_GENERATED_HOST_DIR}/TarovelPanel.manifest @ONLY)
