# SPDX-License-Identifier: GPL-3.0-or-later
# The windows' texts in Qt's translation files: each .ts of resources/<program>/translations
# is compiled by lrelease (Debian: qt6-l10n-tools) into build/share/<program>/translations,
# where the programs of the build tree find them, and installed into share/<program>/translations.
# `make translations` brings the .ts files up to date with the sources (lupdate).
find_program(LRELEASE lrelease PATHS /usr/lib/qt6/bin NO_DEFAULT_PATH)
find_program(LRELEASE lrelease)
if(NOT LRELEASE)
  message(FATAL_ERROR "lrelease not found (scripts/install-deps.sh installs qt6-l10n-tools)")
endif()

# add_program_translations(<target the program's library> <program>)
function(add_program_translations target program)
  file(GLOB ts_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/${program}/translations/*.ts)
  set(folder ${CMAKE_BINARY_DIR}/share/${program}/translations)
  set(qm_files)
  foreach(ts IN LISTS ts_files)
    get_filename_component(name ${ts} NAME_WE)
    set(qm ${folder}/${name}.qm)
    add_custom_command(
      OUTPUT ${qm}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${LRELEASE} -silent ${ts} -qm ${qm}
      DEPENDS ${ts}
      VERBATIM)
    list(APPEND qm_files ${qm})
  endforeach()
  add_custom_target(${program}_translations ALL DEPENDS ${qm_files})
  add_dependencies(${target} ${program}_translations)
  include(GNUInstallDirs)
  install(FILES ${qm_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/${program}/translations)
endfunction()
