# tarovel_layer_include(TARGET PATH) puts the source folder PATH (such as
# client/core) on TARGET's public include path through a folder of the build
# that holds a link to PATH alone. "#include "PATH/x.h"" then works in TARGET
# and in what links it, and a folder nobody linked is not found at all.
function(tarovel_layer_include target path)
    set(root ${CMAKE_BINARY_DIR}/layers/${target})
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${root}/${path})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${root})
endfunction()
