# SPDX-License-Identifier: GPL-3.0-or-later
# `make package`: one Debian package holding both programs, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME phototools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Picture recovery and perspective correction for photographers")
set(CPACK_PACKAGE_DESCRIPTION
  "RSQ recovers pictures from camera memory cards, disks and disk images whose directory\n\
entries were deleted or damaged (window and rsq-cli). Tiltor makes the converging lines of\n\
building photographs upright (window and tiltor-cli).")
set(CPACK_PACKAGE_CONTACT "PhotoTools developers <phototools@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.example.org/rsq)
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
