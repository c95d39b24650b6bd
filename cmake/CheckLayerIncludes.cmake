# Run by the build (cmake -P) for one library of the service: fails when one of its files
# includes a project header outside the folders it may use, which are those of the libraries it
# links (docs/ARCHITECTURE.md). SOURCES and ALLOWED are lists; ALLOWED holds path prefixes
# ("service/core/", "lookup/PlainHttpClient.h"), both separated by "|". STAMP is touched when all
# is well.
string(REPLACE "|" ";" SOURCES "${SOURCES}")
string(REPLACE "|" ";" ALLOWED "${ALLOWED}")
set(failures "")
foreach(source IN LISTS SOURCES)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"(service|lookup|windows|tests)/")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
        set(allowed FALSE)
        foreach(prefix IN LISTS ALLOWED)
            string(FIND "${included}" "${prefix}" at)
            if(at EQUAL 0)
                set(allowed TRUE)
                break()
            endif()
        endforeach()
        if(NOT allowed)
            string(APPEND failures "  ${source}: includes ${included}\n")
        endif()
    endforeach()
endforeach()
if(failures)
    list(JOIN ALLOWED ", " shown)
    message(FATAL_ERROR "${TARGET} may use only ${shown}, but\n${failures}"
        "Move the code down a layer, or change the map and the target's links together.")
endif()
file(TOUCH "${STAMP}")
