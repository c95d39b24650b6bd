# Cross-compiling for Windows with Debian's MinGW-w64 (posix threads), against the libraries that
# scripts/windows-toolchain.sh builds. Included by windows-i686.cmake and windows-x86_64.cmake,
# which name the architecture. The libraries' folder is PRIXOLO_WINDOWS_PREFIX when set, else the
# one the script last made for this architecture.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 10)
set(CMAKE_SYSTEM_PROCESSOR ${PRIXOLO_WINDOWS_ARCH})
set(PRIXOLO_WINDOWS_TRIPLE ${PRIXOLO_WINDOWS_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${PRIXOLO_WINDOWS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PRIXOLO_WINDOWS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PRIXOLO_WINDOWS_TRIPLE}-windres)

if(DEFINED ENV{PRIXOLO_WINDOWS_PREFIX})
    set(PRIXOLO_WINDOWS_PREFIX "$ENV{PRIXOLO_WINDOWS_PREFIX}")
elseif(NOT PRIXOLO_WINDOWS_PREFIX)
    set(PRIXOLO_WINDOWS_PREFIX "$ENV{HOME}/.cache/prixolo-windows/${PRIXOLO_WINDOWS_ARCH}-current")
endif()
# Try-compiles read this file again in a scratch project; hand them the folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PRIXOLO_WINDOWS_PREFIX PRIXOLO_WINDOWS_ARCH)

set(CMAKE_FIND_ROOT_PATH /usr/${PRIXOLO_WINDOWS_TRIPLE} ${PRIXOLO_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's tools (moc, rcc, uic) are Debian's own Qt of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# pkg-config answers for the Windows libraries only.
set(ENV{PKG_CONFIG_LIBDIR} "${PRIXOLO_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
