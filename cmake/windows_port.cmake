# The Windows port's dependencies (a cross build with cmake/toolchains/windows-x86_64.cmake),
# in place of the Debian packages that the Linux build finds. Modules that are not
# ported yet (libcurl, libxml2, Boost.Asio, GTK, the programs) are left out by the
# top-level CMakeLists.txt.

# GoogleTest built from Debian's sources with the cross compiler, without our warning flags.
get_directory_property(qm_compile_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${qm_compile_options}")

# nlohmann/json is header-only: Debian's headers through a folder of their own, so
# that nothing else of the host's /usr/include reaches the cross compiler.
set(qm_json_include ${PROJECT_BINARY_DIR}/third_party/nlohmann_json/include)
file(MAKE_DIRECTORY ${qm_json_include})
file(CREATE_LINK /usr/include/nlohmann ${qm_json_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${qm_json_include})

# zlib from the MinGW-w64 tree, linked in statically.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
