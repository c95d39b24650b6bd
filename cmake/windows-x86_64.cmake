# Windows, x86_64: see WindowsCross.cmake.
set(PRIXOLO_WINDOWS_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/WindowsCross.cmake)
