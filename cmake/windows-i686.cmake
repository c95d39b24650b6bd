# Windows, i686: see WindowsCross.cmake.
set(PRIXOLO_WINDOWS_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/WindowsCross.cmake)
