# TraxTool.aip: the Windows DLL a host loads. It exports PluginMain alone,
# undecorated, and imports only system DLLs.
enable_language(RC)
add_library(TraxTool SHARED $<TARGET_OBJECTS:trax_objects> ${CMAKE_CURRENT_SOURCE_DIR}/cmake/TraxTool.def
  ${TRAX_RESOURCE_SCRIPT})
set_target_properties(TraxTool PROPERTIES
  PREFIX ""
  SUFFIX ".aip"
  OUTPUT_NAME TraxTool
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(TraxTool PRIVATE -static-libgcc -static-libstdc++ -Wl,--kill-at)
# The shipped module carries no symbols or debugging sections.
target_link_options(TraxTool PRIVATE $<$<CONFIG:Release>:-s>)
target_link_libraries(TraxTool PRIVATE user32)

# Reproducible: the same sources give the same bytes wherever and whenever
# they are built. No link date in the headers, and no build or source path
# in the code (-ffile-prefix-map covers __FILE__ and debugging data alike).
target_compile_options(trax_objects PRIVATE
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
target_link_options(TraxTool PRIVATE -Wl,--no-insert-timestamp)

# The resource script names its images by file; they are drawn first.
set_source_files_properties(${TRAX_RESOURCE_SCRIPT} PROPERTIES
  COMPILE_DEFINITIONS "${TRAX_VERSION_DEFINES}"
  INCLUDE_DIRECTORIES ${TRAX_IMAGE_DIR}
  OBJECT_DEPENDS "${TRAX_IMAGES}")
add_dependencies(TraxTool trax_images)

# The release archive of the shipped 32-bit module (make dist):
# build/dist/TraxTool-<version>-win32.zip, named by project()'s version.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(TRAX_DIST_DIR ${PROJECT_SOURCE_DIR}/build/dist CACHE PATH "Where make dist writes the release archive")
  add_custom_target(trax_dist
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/packaging/make_dist.py
      --version ${PROJECT_VERSION} --module $<TARGET_FILE:TraxTool> --out ${TRAX_DIST_DIR}
    DEPENDS TraxTool
    COMMENT "Packing the release archive into ${TRAX_DIST_DIR}"
    VERBATIM)
endif()
