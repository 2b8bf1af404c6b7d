# Vazirmatn comes from the npm package fetched by scripts/setup; the nine static faces are embedded.
set(TAROVEL_FONT_FACES Thin ExtraLight Light Regular Medium SemiBold Bold ExtraBold Black)
set(TAROVEL_FONT_FILES)
set(TAROVEL_FONTS_MISSING OFF)
foreach(face IN LISTS TAROVEL_FONT_FACES)
    set(_f ${CMAKE_SOURCE_DIR}/assets/fonts/Vazirmatn-${face}.ttf)
    if(EXISTS ${_f})
        list(APPEND TAROVEL_FONT_FILES ${_f})
    else()
        set(TAROVEL_FONTS_MISSING ON)
    endif()
endforeach()
# A packager who installs Vazirmatn on the system may build without embedding it.
option(TAROVEL_ALLOW_MISSING_FONTS "Build without the embedded Vazirmatn faces" OFF)
if(TAROVEL_FONTS_MISSING)
    if(TAROVEL_ALLOW_MISSING_FONTS)
        message(WARNING "Vazirmatn fonts are missing from assets/fonts: the client uses the system's "
                        "Vazirmatn, or another font, and the font test fails.")
    else()
        message(FATAL_ERROR "Vazirmatn fonts are missing from assets/fonts: run scripts/setup, which fetches "
                            "them (or configure with -DTAROVEL_ALLOW_MISSING_FONTS=ON to build without them).")
    endif()
endif()

# One icon set for the whole client: Debian's Material Icons font (scripts/setup installs it).
set(TAROVEL_ICON_FONT /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf)
if(NOT EXISTS ${TAROVEL_ICON_FONT})
    message(WARNING "The icon font is missing (${TAROVEL_ICON_FONT}): run scripts/setup.")
    set(TAROVEL_ICON_FONT "")
endif()

# Qt's own Persian texts for its built-in widgets.
find_file(TAROVEL_QT_FA_QM qtbase_fa.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH)
if(NOT TAROVEL_QT_FA_QM)
    message(WARNING "qtbase_fa.qm is missing: run scripts/setup (qt6-translations-l10n).")
endif()
