# k2_windows_program(TARGET RC_FILE): makes TARGET a real Windows program. The resource file
# (in app/windows/, beside the icon and the manifest it names) gives it its icon, its version
# and its manifest; -static links the C and C++ runtimes in, so that it needs no DLL of
# mingw-w64 beside it.
function(k2_windows_program target rc_file)
  set(resources ${PROJECT_SOURCE_DIR}/app/windows)
  target_sources(${target} PRIVATE ${rc_file})
  set_source_files_properties(${rc_file} PROPERTIES
    INCLUDE_DIRECTORIES "${resources};${PROJECT_BINARY_DIR}/generated"
    OBJECT_DEPENDS
      "${resources}/version_info.rc;${resources}/program.manifest;${resources}/k2.ico;${PROJECT_BINARY_DIR}/generated/k2_version.h")
  target_link_options(${target} PRIVATE -static)
endfunction()
