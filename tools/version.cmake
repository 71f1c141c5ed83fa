# Writes the header that gives --version its text: the project's version
# and, when SOURCE is the top of a git checkout, the commit the build was
# made from, "1.1.0 (2aecda1)", with "-dirty" after the commit when a
# tracked file differs from it (files git does not track don't count).
# Without git, outside a checkout, or when git refuses the checkout, the
# version alone: "1.1.0".
#
# The build runs it every time, so that the text is never older than the
# tree; it writes OUT only when the text changes, so that a build of the
# same tree compiles nothing again.
#
#   cmake -DSOURCE=DIR -DVERSION=1.1.0 -DOUT=FILE -P version.cmake
foreach(var SOURCE VERSION OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "version.cmake: ${var} is not set")
  endif()
endforeach()

set(text "${VERSION}")
find_program(BASIC_GIT git)
if(BASIC_GIT)
  # The commit of SOURCE's own checkout only, not that of a checkout it
  # happens to lie in (a release unpacked inside another project).
  execute_process(COMMAND ${BASIC_GIT} -C ${SOURCE} rev-parse --show-toplevel HEAD
                  OUTPUT_VARIABLE found RESULT_VARIABLE failed ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT failed)
    string(REPLACE "\n" ";" found "${found}")
    list(LENGTH found count)
    if(count EQUAL 2)
      list(GET found 0 top)
      list(GET found 1 head)
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${SOURCE}" source)
      if(top STREQUAL source AND head MATCHES "^[0-9a-f]+$")
        string(SUBSTRING "${head}" 0 7 commit)
        # --no-optional-locks: looking never writes the checkout's index.
        execute_process(COMMAND ${BASIC_GIT} -C ${SOURCE} --no-optional-locks status
                                --porcelain --untracked-files=no
                        OUTPUT_VARIABLE changed RESULT_VARIABLE failed ERROR_QUIET)
        if(NOT failed)
          if(NOT changed STREQUAL "")
            string(APPEND commit "-dirty")
          endif()
          set(text "${VERSION} (${commit})")
        endif()
      endif()
    endif()
  endif()
endif()

set(header "// Written by tools/version.cmake at build time; do not edit.
#pragma once

#define BASIC_VERSION_TEXT \"${text}\"
")
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL header)
  file(WRITE "${OUT}" "${header}")
endif()
