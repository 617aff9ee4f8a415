# Installation and the Debian package: the program, its desktop entry and
# AppStream metainfo, the icon (SVG, and PNGs drawn at build time by
# icongen), the manual page, the licence notices, and CPack's DEB generator.
# The Debian copyright file, changelog and lintian overrides go only into
# the package (the "debian" component); a plain install carries LICENSE instead. Included from the top
# CMakeLists.txt once the kalvendo target exists.
#
#   cmake --install BUILD_DIR --prefix DIR [--strip]
#   cpack -G DEB --config BUILD_DIR/CPackConfig.cmake   (kalvendo_1.0-1_<arch>.deb)
#
# kalvendo_icon: an INTERFACE library whose include directory holds the
# generated kalvendo_icon.hpp, the 64x64 icon as RGBA bytes for the window.
include(GNUInstallDirs)

set(KALVENDO_PACKAGING_SOURCE ${CMAKE_CURRENT_LIST_DIR})
set(KALVENDO_PACKAGING_BINARY ${CMAKE_BINARY_DIR}/packaging)
set(KALVENDO_ICON_SIZES 16 32 48 64 128 256)
file(MAKE_DIRECTORY ${KALVENDO_PACKAGING_BINARY})

# --- Icons and the window icon header.
add_executable(kalvendo_icongen ${KALVENDO_PACKAGING_SOURCE}/icongen.cpp)
target_link_libraries(kalvendo_icongen PRIVATE PNG::PNG)

set(KALVENDO_ICON_DIR ${KALVENDO_PACKAGING_BINARY}/icons)
set(KALVENDO_ICON_HEADER_DIR ${KALVENDO_PACKAGING_BINARY}/include)
set(KALVENDO_ICON_OUTPUTS ${KALVENDO_ICON_HEADER_DIR}/kalvendo_icon.hpp)
foreach(size IN LISTS KALVENDO_ICON_SIZES)
  list(APPEND KALVENDO_ICON_OUTPUTS ${KALVENDO_ICON_DIR}/${size}x${size}/apps/kalvendo.png)
endforeach()
add_custom_command(
  OUTPUT ${KALVENDO_ICON_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KALVENDO_ICON_HEADER_DIR}
  COMMAND kalvendo_icongen ${KALVENDO_ICON_DIR} ${KALVENDO_ICON_HEADER_DIR}/kalvendo_icon.hpp
  DEPENDS kalvendo_icongen
  COMMENT "Drawing the Kalvendo icons"
  VERBATIM)
add_custom_target(kalvendo_icon_files ALL DEPENDS ${KALVENDO_ICON_OUTPUTS})

add_library(kalvendo_icon INTERFACE)
target_include_directories(kalvendo_icon INTERFACE ${KALVENDO_ICON_HEADER_DIR})
# Followed by every target that links kalvendo_icon, so the header exists
# before they compile.
add_dependencies(kalvendo_icon kalvendo_icon_files)

# --- The manual page and the Debian changelog, compressed as Debian wants
# (gzip -9n: best compression, no name or time stamp in the file).
set(KALVENDO_MAN_PAGE ${KALVENDO_PACKAGING_BINARY}/kalvendo.1.gz)
set(KALVENDO_CHANGELOG ${KALVENDO_PACKAGING_BINARY}/changelog.Debian.gz)
add_custom_command(
  OUTPUT ${KALVENDO_MAN_PAGE}
  COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${KALVENDO_PACKAGING_SOURCE}/kalvendo.1 ${KALVENDO_MAN_PAGE}
  DEPENDS ${KALVENDO_PACKAGING_SOURCE}/kalvendo.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_command(
  OUTPUT ${KALVENDO_CHANGELOG}
  COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${KALVENDO_PACKAGING_SOURCE}/changelog.Debian ${KALVENDO_CHANGELOG}
  DEPENDS ${KALVENDO_PACKAGING_SOURCE}/changelog.Debian
  COMMENT "Compressing the Debian changelog"
  VERBATIM)
add_custom_target(kalvendo_docs ALL DEPENDS ${KALVENDO_MAN_PAGE} ${KALVENDO_CHANGELOG})

# --- Install rules.
# Full RELRO for the installed program, as Debian builds its packages.
target_link_options(kalvendo PRIVATE LINKER:-z,relro LINKER:-z,now)

# Directories are 755 whatever the umask the install or cpack runs under
# (077 would give drwx------ and a package no user can read); the files have
# their modes from the install rules.
set(KALVENDO_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${KALVENDO_DIRECTORY_PERMISSIONS})

install(TARGETS kalvendo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (--strip, or CPack) also drops the compiler's notes, as
# Debian's own packaging does.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:kalvendo>\"
        RESULT_VARIABLE kalvendo_objcopy_result)
      if(NOT kalvendo_objcopy_result EQUAL 0)
        message(FATAL_ERROR \"objcopy could not remove the .comment section\")
      endif()
    endif()")
endif()
# The desktop entry's file name is the AppStream id.
install(FILES ${KALVENDO_PACKAGING_SOURCE}/org.example.kalvendo.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KALVENDO_PACKAGING_SOURCE}/org.example.kalvendo.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${KALVENDO_PACKAGING_SOURCE}/kalvendo.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS KALVENDO_ICON_SIZES)
  install(FILES ${KALVENDO_ICON_DIR}/${size}x${size}/apps/kalvendo.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${KALVENDO_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/NOTICE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT plain)
install(FILES
  ${KALVENDO_PACKAGING_SOURCE}/copyright
  ${KALVENDO_CHANGELOG}
  DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${KALVENDO_PACKAGING_SOURCE}/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME kalvendo
  COMPONENT debian EXCLUDE_FROM_ALL)

# --- The Debian package.
set(KALVENDO_PACKAGE_MAINTAINER "Kalvendo developers <developers@kalvendo.example>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvendo)
set(CPACK_PACKAGE_VENDOR "the Kalvendo developers")
# MIT for our own files. A Debian package has no licence field: the
# licences reach the user in the DEP-5 copyright file installed above.
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CONTACT "${KALVENDO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "biorhythm calculator with a 16-colour chart")
set(CPACK_PACKAGE_DESCRIPTION
"Kalvendo asks for your date of birth and a day to report on, counts the
days between them and tells whether each of the three cycles (physical,
23 days; emotional, 28 days; intellectual, 33 days) is rising or falling
on that day, then draws the three curves over the 41 days around it.
.
It re-creates a PC program pixel for pixel: a 640x480 screen in 16
colours, shown in a window that scales sharply to any size or full screen.
The questions and the report are in Russian, or in English with
kalvendo --lang en.")
set(CPACK_STRIP_FILES ON)
# The package: everything of a plain install but LICENSE (its text is in the
# copyright file), and the Debian files.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};kalvendo;Unspecified;/"
  "${CMAKE_BINARY_DIR};kalvendo;debian;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KALVENDO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (from dpkg-dev) works out Depends from the linked libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${KALVENDO_DIRECTORY_PERMISSIONS})
# cpack itself makes the staging directories under its umask: the modes are
# set once more on what it staged.
set(CPACK_PRE_BUILD_SCRIPTS ${KALVENDO_PACKAGING_SOURCE}/cpack_modes.cmake)
# Reproducible: the time stamps in the package are SOURCE_DATE_EPOCH's,
# which cpack_epoch.cmake defaults to the last commit's time.
find_package(Git QUIET)
set(CPACK_PROJECT_CONFIG_FILE ${KALVENDO_PACKAGING_SOURCE}/cpack_epoch.cmake)
set(CPACK_KALVENDO_GIT "${GIT_EXECUTABLE}")
set(CPACK_KALVENDO_SOURCE_DIR ${CMAKE_SOURCE_DIR})
# 22 Dec 2026 12:00 UTC, the date of this release in changelog.Debian.
set(CPACK_KALVENDO_RELEASE_EPOCH 1797940800)

include(CPack)
