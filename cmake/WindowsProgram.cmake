# The Windows side of the program target: a window program (no console) whose resources carry
# the icon, the manifest and the version record, and the target prixolo_windows_folder, which
# gathers the program, its modules and every DLL they load into a folder that runs on a Windows
# with nothing else installed, and zips it.
find_program(PRIXOLO_ICOTOOL icotool REQUIRED)
set(PRIXOLO_ICON_FILE ${CMAKE_BINARY_DIR}/prixolo.ico)
set(PRIXOLO_ICON_SIZES 48 32 24 16)
set(icon_pngs)
foreach(size ${PRIXOLO_ICON_SIZES})
    list(APPEND icon_pngs ${PROJECT_SOURCE_DIR}/resources/icons/prixolo-${size}.png)
endforeach()
add_custom_command(OUTPUT ${PRIXOLO_ICON_FILE}
    COMMAND ${PRIXOLO_ICOTOOL} --create --output=${PRIXOLO_ICON_FILE} ${icon_pngs}
    DEPENDS ${icon_pngs}
    COMMENT "Icon prixolo.ico")
set(PRIXOLO_MANIFEST_FILE ${PROJECT_SOURCE_DIR}/resources/windows/prixolo.manifest)
configure_file(${PROJECT_SOURCE_DIR}/resources/windows/prixolo.rc.in
               ${CMAKE_BINARY_DIR}/prixolo.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/prixolo.rc PROPERTIES
    OBJECT_DEPENDS "${PRIXOLO_ICON_FILE};${PRIXOLO_MANIFEST_FILE}")
target_sources(prixolo PRIVATE ${CMAKE_BINARY_DIR}/prixolo.rc ${PRIXOLO_ICON_FILE})
set_target_properties(prixolo PROPERTIES WIN32_EXECUTABLE ON)

set(PRIXOLO_WINDOWS_FOLDER ${CMAKE_BINARY_DIR}/Prixolo-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR})
# The price service and its shop rules go beside the program, where it starts the service from.
set(service_files)
if(TARGET prixolo-service)
    set(service_files $<TARGET_FILE:prixolo-service> ${PROJECT_SOURCE_DIR}/service/rules/shops.toml)
endif()
add_custom_target(prixolo_windows_folder
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/windows-deploy.sh
            ${CMAKE_SYSTEM_PROCESSOR} ${PRIXOLO_WINDOWS_PREFIX} ${PRIXOLO_WINDOWS_FOLDER}
            $<TARGET_FILE:prixolo> $<TARGET_FILE:prixolo_browser> $<TARGET_FILE:prixolo_chart>
            $<TARGET_FILE:prixolo_watch_module> ${service_files}
    DEPENDS prixolo prixolo_browser prixolo_chart prixolo_watch_module
            $<$<TARGET_EXISTS:prixolo-service>:prixolo-service>
    COMMENT "The folder ${PRIXOLO_WINDOWS_FOLDER} and its zip"
    VERBATIM)

# Qt's Chinese texts (its buttons, menus and dialogs) go beside the program, where it looks for
# them first; the translations are the same files on every system, so Debian's serve.
find_file(PRIXOLO_QT_CHINESE qtbase_zh_CN.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
configure_file(${PRIXOLO_QT_CHINESE} ${CMAKE_BINARY_DIR}/translations/qtbase_zh_CN.qm COPYONLY)
