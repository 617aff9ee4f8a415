# The Windows build's libraries and link settings, included from the top
# CMakeLists.txt in place of the POSIX hosts' packages (SDL, chafa, terminfo
# have no place here). zlib is Debian's mingw-w64 package; libpng, which
# Debian has no mingw-w64 package of, is built at configure time from
# Debian's source package (cmake/mingw_libpng.sh) and kept in the build tree.
# Everything links statically: the program needs only Windows' own DLLs.
set(KALVENDO_WINDOWS_DEPS ${CMAKE_BINARY_DIR}/deps)
execute_process(
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/mingw_libpng.sh ${KALVENDO_WINDOWS_DEPS} ${CMAKE_TOOLCHAIN_FILE}
  OUTPUT_VARIABLE KALVENDO_LIBPNG_PREFIX
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE kalvendo_libpng_result)
if(NOT kalvendo_libpng_result EQUAL 0)
  message(FATAL_ERROR "libpng for Windows could not be built (see ${KALVENDO_WINDOWS_DEPS}/libpng.log)")
endif()
message(STATUS "libpng for Windows: ${KALVENDO_LIBPNG_PREFIX}")

# The static archives by name: the import libraries beside them would make
# the program need zlib1.dll.
find_library(ZLIB_LIBRARY NAMES libz.a REQUIRED)
find_package(ZLIB REQUIRED)
list(APPEND CMAKE_FIND_ROOT_PATH ${KALVENDO_LIBPNG_PREFIX})
find_library(PNG_LIBRARY NAMES libpng16.a PATHS ${KALVENDO_LIBPNG_PREFIX}/lib NO_DEFAULT_PATH REQUIRED)
find_path(PNG_PNG_INCLUDE_DIR png.h PATHS ${KALVENDO_LIBPNG_PREFIX}/include NO_DEFAULT_PATH REQUIRED)
find_package(PNG REQUIRED)

# The C and C++ runtimes and winpthread into the program, not beside it.
add_link_options(-static)
# Windows' own _FORTIFY_SOURCE needs libssp; the POSIX builds keep theirs.
remove_definitions(-D_FORTIFY_SOURCE=2)
