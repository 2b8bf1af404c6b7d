# TAROVEL_SANITIZE=ON builds everything, tests included, with AddressSanitizer
# and UndefinedBehaviorSanitizer (scripts/test-sanitize). An undefined-behaviour
# report aborts like an address one, so it fails its test instead of scrolling by.
option(TAROVEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(TAROVEL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
