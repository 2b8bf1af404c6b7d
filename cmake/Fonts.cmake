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
if(TAROVEL_FONTS_MISSING)
    message(WARNING "Vazirmatn fonts are missing from assets/fonts: run scripts/setup. "
                    "The client will fall back to a system font and the font test will fail.")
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
