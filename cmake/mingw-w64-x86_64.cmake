# Cross-building the 64-bit Windows program on Debian with its mingw-w64
# packages. The posix flavour of the compiler is the one whose C++ runtime
# has std::thread and std::mutex.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KALVENDO_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${KALVENDO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KALVENDO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KALVENDO_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${KALVENDO_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KALVENDO_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers only from the cross tree (and what the build itself
# puts into CMAKE_FIND_ROOT_PATH); programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KALVENDO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# No CMAKE_CROSSCOMPILING_EMULATOR: Wine would use the person's own prefix;
# the tests run Wine in prefixes of their own (tests/windows).
