# cmake -DSOURCE_DIR=... -DOUTPUT=... -P WriteBuildCommit.cmake
# Writes the source tree's commit into OUTPUT as palimar_tool::kBuildCommit,
# touching the file only when the text changes, so that a build without a
# new commit compiles nothing.
set(commit unknown)
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE head RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed AND head)
    set(commit ${head})
    # Tracked files only: the build directory and editors' files do not
    # make a build "dirty".
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes ERROR_QUIET)
    if(changes)
      string(APPEND commit -dirty)
    endif()
  endif()
endif()
set(text "// Written by the build (cmake/WriteBuildCommit.cmake).\nnamespace palimar_tool {\nextern const char kBuildCommit[] = \"${commit}\";\n}\n")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
