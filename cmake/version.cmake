# The one version of both programs: project()'s, and the commit it was configured from when the
# source is a git checkout (captured now, at configure time; a source archive has none).
# k2_version is the header target: #include "k2_version.h".
set(K2_GIT_REVISION "" CACHE STRING "The commit the build is made from; found by git when empty")
set(k2_revision "${K2_GIT_REVISION}")
if(k2_revision STREQUAL "" AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" rev-parse --short HEAD
      OUTPUT_VARIABLE k2_revision RESULT_VARIABLE k2_git_status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT k2_git_status EQUAL 0)
      set(k2_revision "")
    endif()
  endif()
endif()
set(K2_VERSION_TEXT "${PROJECT_VERSION}")
if(NOT k2_revision STREQUAL "")
  string(APPEND K2_VERSION_TEXT " (git ${k2_revision})")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/k2_version.h.in ${PROJECT_BINARY_DIR}/generated/k2_version.h @ONLY)
add_library(k2_version INTERFACE)
target_include_directories(k2_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
