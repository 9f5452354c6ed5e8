# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the manual page of a command line from its --help (and the --help of each of its
# subcommands) with help2man, adding the sections of an include file.
#   -DHELP2MAN=... -DPROGRAM=<path of the built program> -DSUMMARY=<one line> -DVERSION=...
#   -DINCLUDE=<.h2m file> -DSUBCOMMANDS=<a;b;c> -DOUTPUT=<page>
get_filename_component(folder ${PROGRAM} DIRECTORY)
get_filename_component(name ${PROGRAM} NAME)
# Run by its bare name, so that the usage lines show "rsq-cli", not the build folder.
set(ENV{PATH} "${folder}:$ENV{PATH}")

set(generated ${OUTPUT}.h2m)
file(WRITE ${generated} "")
if(SUBCOMMANDS)
  file(APPEND ${generated} "[COMMANDS]\n")
  foreach(command IN LISTS SUBCOMMANDS)
    execute_process(COMMAND ${name} ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${name} ${command} --help failed")
    endif()
    # Every line as literal text: backslashes escaped, a leading dot or quote made harmless.
    string(REPLACE "\\" "\\e" help "${help}")
    string(REGEX REPLACE "\n+$" "" help "${help}")
    string(REPLACE "\n" "\n\\&" help "${help}")
    file(APPEND ${generated} ".SS \"${name} ${command}\"\n.nf\n\\&${help}\n.fi\n")
  endforeach()
  file(APPEND ${generated} "\n")
endif()
file(READ ${INCLUDE} fixed)
file(APPEND ${generated} "${fixed}")

execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 --version-string=${VERSION} --name=${SUMMARY}
          --include=${generated} --output=${OUTPUT} ${name}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "help2man could not write the manual page of ${name}")
endif()
