# k2_windows_program(TARGET RC_FILE): makes TARGET a real Windows program. The resource file
# (in app/windows/, beside the icon and the manifest it names) gives it its icon, its version
# and its manifest; -static links the C and C++ runtimes in, so that it needs no DLL of
# mingw-w64 beside it.
function(k2_windows_program target rc_file)
  set(resources ${PROJECT_SOURCE_DIR}/app/windows)
  target_sources(${target} PRIVATE ${rc_file})
  set_source_files_properties(${rc_file} PROPERTIES
    INCLUDE_DIRECTORIES ${resources}
    COMPILE_DEFINITIONS
      "K2_VERSION_MAJOR=${PROJECT_VERSION_MAJOR};K2_VERSION_MINOR=${PROJECT_VERSION_MINOR};K2_VERSION_PATCH=${PROJECT_VERSION_PATCH}"
    OBJECT_DEPENDS "${resources}/version_info.rc;${resources}/program.manifest;${resources}/k2.ico")
  target_link_options(${target} PRIVATE -static)
endfunction()
