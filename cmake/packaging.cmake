# SPDX-License-Identifier: GPL-3.0-or-later
# `make package`: one Debian package holding both programs, installed under /usr.

# The copyright file and the compressed changelog Debian expects of a (native) package; a
# plain `make install` puts them into share/doc/phototools as well.
set(PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/phototools)
set(PACKAGE_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${PACKAGE_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog
  COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${PACKAGE_CHANGELOG_GZ})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${PACKAGE_CHANGELOG_GZ} DESTINATION ${PACKAGE_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME phototools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture recovery and perspective correction for photographers")
set(CPACK_PACKAGE_DESCRIPTION
  "RSQ recovers the pictures on a camera memory card, a disk or a disk image\n\
whose directory entries were deleted or damaged: it reads the volume cluster\n\
by cluster or sector by sector, recognises where pictures start and writes\n\
each one as a numbered file. The card itself is only read. It comes as a\n\
window (Dutch or English) and as the command line rsq-cli.\n\
.\n\
Tiltor makes the converging lines of photographs of buildings upright: it\n\
finds the straight edges, estimates the rotation and keystone correction and\n\
writes JPEG (metadata kept), TIFF or BMP. It comes as a window (German or\n\
English) and as the command line tiltor-cli.")
set(CPACK_PACKAGE_CONTACT "The PhotoTools developers <phototools@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/phototools/phototools)
# Name_Version_Architecture.deb, as Debian names its packages.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The library packages the programs need, found by dpkg-shlibdeps from the executables.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Reading a device needs UDisks at run time; the window asks it over D-Bus.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udisks2")
# The package carries the programs without their debugging symbols.
set(CPACK_STRIP_FILES ON)
# Installed files owned by root with the usual modes, whatever the build folder's umask.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
