# prixolo_check_layer_includes(target): before `target` compiles, the build checks that its files
# include project headers only from its own folder and those of the project libraries it links,
# directly or through their public links; an include that runs up a layer fails the build.
# prixolo_layer_prefix(target prefix) names what a library's headers are included as.

function(prixolo_layer_prefix target prefix)
    set_property(TARGET ${target} PROPERTY PRIXOLO_INCLUDE_PREFIX "${prefix}")
endfunction()

# The include prefixes of `target`'s links, through the public links of each.
function(prixolo_collect_layer_prefixes target property out)
    set(prefixes "")
    get_target_property(links ${target} ${property})
    if(links)
        foreach(link IN LISTS links)
            if(TARGET ${link})
                get_target_property(prefix ${link} PRIXOLO_INCLUDE_PREFIX)
                if(prefix)
                    list(APPEND prefixes ${prefix})
                endif()
                prixolo_collect_layer_prefixes(${link} INTERFACE_LINK_LIBRARIES below)
                list(APPEND prefixes ${below})
            endif()
        endforeach()
    endif()
    list(REMOVE_DUPLICATES prefixes)
    set(${out} "${prefixes}" PARENT_SCOPE)
endfunction()

function(prixolo_check_layer_includes target)
    prixolo_collect_layer_prefixes(${target} LINK_LIBRARIES allowed)
    get_target_property(own ${target} PRIXOLO_INCLUDE_PREFIX)
    if(own)
        list(APPEND allowed ${own})
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(directory ${target} SOURCE_DIR)
    set(files "")
    foreach(source IN LISTS sources)
        if(NOT IS_ABSOLUTE "${source}")
            set(source "${directory}/${source}")
        endif()
        if(EXISTS "${source}")
            list(APPEND files "${source}")
        endif()
    endforeach()
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.layers")
    string(REPLACE ";" "|" files_arg "${files}")
    string(REPLACE ";" "|" allowed_arg "${allowed}")
    add_custom_command(OUTPUT "${stamp}"
        COMMAND ${CMAKE_COMMAND} -DTARGET=${target} "-DSOURCES=${files_arg}"
            "-DALLOWED=${allowed_arg}" -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
        DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
        COMMENT "Checking the layers ${target} includes from"
        VERBATIM)
    add_custom_target(${target}_layers DEPENDS "${stamp}")
    add_dependencies(${target} ${target}_layers)
endfunction()
