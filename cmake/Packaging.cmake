# The Debian package (scripts/package.sh): the files an installed Prixolo needs beside its
# programs and modules, and CPack's DEB settings. The version is the project's.
include(GNUInstallDirs)

set(PRIXOLO_PACKAGE_MAINTAINER "Prixolo developers <packages@prixolo.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(PRIXOLO_HOMEPAGE "https://prixolo.invalid"
    CACHE STRING "Project home page, named by the AppStream metadata (and its screenshot)")

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
set(package_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/prixolo)

# Dated by SOURCE_DATE_EPOCH when set, so a rebuild of the same sources gives the same package.
string(TIMESTAMP PRIXOLO_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP PRIXOLO_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

configure_file(${packaging_dir}/man/prixolo.1.in ${packaging_out}/prixolo.1 @ONLY)
configure_file(${packaging_dir}/man/prixolo-service.1.in ${packaging_out}/prixolo-service.1 @ONLY)
configure_file(${packaging_dir}/changelog.in ${packaging_out}/changelog @ONLY)
configure_file(${packaging_dir}/prixolo.metainfo.xml.in
    ${packaging_out}/org.prixolo.Prixolo.metainfo.xml @ONLY)

# Debian wants manual pages and the changelog compressed; -n keeps the time stamp out.
set(compressed_files)
foreach(file prixolo.1 prixolo-service.1 changelog)
    add_custom_command(OUTPUT ${packaging_out}/${file}.gz
        COMMAND gzip -9n -c ${packaging_out}/${file} > ${packaging_out}/${file}.gz
        DEPENDS ${packaging_out}/${file}
        VERBATIM)
    list(APPEND compressed_files ${packaging_out}/${file}.gz)
endforeach()
add_custom_target(prixolo_package_files ALL DEPENDS ${compressed_files})

install(FILES ${packaging_out}/prixolo.1.gz ${packaging_out}/prixolo-service.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging_out}/changelog.gz ${packaging_dir}/copyright DESTINATION ${package_doc_dir})
install(FILES ${packaging_out}/org.prixolo.Prixolo.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME prixolo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${PRIXOLO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "price history of products in Chinese online shops")
set(CPACK_PACKAGE_DESCRIPTION
    "Prixolo shows the price history of a product from its link in Taobao/Tmall, JD,
Dangdang, Amazon China or Suning: title, current price, dated price points, a
trend chart and the product picture. The user interface is simplified Chinese.

The package also holds prixolo-service, the price-history service the program
asks by default: it answers on 127.0.0.1:18080 and collects the prices of the
items asked about. Run it as a systemd user service with
'prixolo-service enable'.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries come from dpkg-shlibdeps; these are what it cannot see: the browser engine's helper
# process, the certificates the service's HTTPS needs, a font with Chinese glyphs and Qt's own
# texts in Chinese.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6webenginecore6-bin, ca-certificates, fonts-wqy-microhei, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
