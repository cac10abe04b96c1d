# The Windows port's dependencies (a cross build with cmake/toolchains/windows-x86_64.cmake),
# in place of the Debian packages that the Linux build finds. Modules that are not
# ported yet (libcurl, libxml2, GTK, the programs) are left out by the
# top-level CMakeLists.txt.

# GoogleTest built from Debian's sources with the cross compiler, without our warning flags.
get_directory_property(qm_compile_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${qm_compile_options}")

# Header-only libraries, nlohmann/json and Boost: Debian's headers through a folder of
# their own each, so that nothing else of the host's /usr/include reaches the cross compiler.
function(qm_host_headers target folder)
  set(include ${PROJECT_BINARY_DIR}/third_party/${folder}/include)
  file(MAKE_DIRECTORY ${include})
  file(CREATE_LINK /usr/include/${folder} ${include}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${include})
endfunction()
qm_host_headers(nlohmann_json::nlohmann_json nlohmann)
qm_host_headers(Boost::headers boost)
# Asio builds for Windows 10 and later.
set_property(TARGET Boost::headers PROPERTY INTERFACE_COMPILE_DEFINITIONS _WIN32_WINNT=0x0A00)

# zlib from the MinGW-w64 tree, linked in statically.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

# No GTK window: Quillmarsh.exe shows the page through Edge.
set(QM_BUILD_WINDOW OFF CACHE BOOL "" FORCE)
