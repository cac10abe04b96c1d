# The platform layer: the page compiled into the executables, the bridge, the
# browser mode's server, the GTK window (QM_BUILD_WINDOW) and the two programs.
enable_language(ASM)

set(QM_FRONTEND_DIR ${PROJECT_SOURCE_DIR}/frontend)
set(QM_FRONTEND_DIST ${QM_FRONTEND_DIR}/dist)

if(QM_BUILD_FRONTEND)
  find_program(QM_NPM npm REQUIRED)
  file(GLOB_RECURSE qm_frontend_sources CONFIGURE_DEPENDS
       ${QM_FRONTEND_DIR}/src/* ${QM_FRONTEND_DIR}/public/*)
  list(APPEND qm_frontend_sources
       ${QM_FRONTEND_DIR}/index.html ${QM_FRONTEND_DIR}/package.json ${QM_FRONTEND_DIR}/package-lock.json
       ${QM_FRONTEND_DIR}/vite.config.ts ${QM_FRONTEND_DIR}/tsconfig.json)
  set(qm_page_files
      ${QM_FRONTEND_DIST}/index.html ${QM_FRONTEND_DIST}/assets/index.js ${QM_FRONTEND_DIST}/assets/index.css)
  add_custom_command(
    OUTPUT ${qm_page_files}
    COMMAND ${CMAKE_COMMAND} -DNPM=${QM_NPM} -DFRONTEND_DIR=${QM_FRONTEND_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/build_frontend.cmake
    DEPENDS ${qm_frontend_sources} ${PROJECT_SOURCE_DIR}/cmake/build_frontend.cmake
    COMMENT "Building the page with npm"
    VERBATIM)
else()
  # A page built by hand is embedded as it is; without one, the placeholder.
  file(GLOB_RECURSE qm_page_files CONFIGURE_DEPENDS ${QM_FRONTEND_DIST}/*)
  if(NOT qm_page_files)
    file(GLOB_RECURSE qm_page_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/frontend_placeholder/*)
  endif()
endif()

set(qm_embedded_asm ${CMAKE_CURRENT_BINARY_DIR}/generated/embedded_files.S)
set(qm_embedded_table ${CMAKE_CURRENT_BINARY_DIR}/generated/embedded_files_table.cpp)
add_custom_command(
  OUTPUT ${qm_embedded_asm} ${qm_embedded_table}
  COMMAND ${CMAKE_COMMAND} -DDIST_DIR=${QM_FRONTEND_DIST}
          -DPLACEHOLDER_DIR=${PROJECT_SOURCE_DIR}/cmake/frontend_placeholder
          -DASM_FILE=${qm_embedded_asm} -DTABLE_FILE=${qm_embedded_table}
          -P ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
  DEPENDS ${qm_page_files} ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
  COMMENT "Embedding the page"
  VERBATIM)
# .incbin reads the files when assembling: a changed file must reassemble.
set_source_files_properties(${qm_embedded_asm} PROPERTIES OBJECT_DEPENDS "${qm_page_files}")

qm_module(platform DEPS qm_base qm_model PkgConfig::HTTPLIB Threads::Threads TEST_DEPS qm_testing)
target_sources(qm_platform PRIVATE ${qm_embedded_asm} ${qm_embedded_table})

if(QM_BUILD_WINDOW)
  pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
  pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
  file(GLOB qm_window_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/window/*.cpp)
  target_sources(qm_platform PRIVATE ${qm_window_sources})
  target_link_libraries(qm_platform PUBLIC PkgConfig::GTK PkgConfig::WEBKIT)
  target_compile_definitions(qm_platform PUBLIC QM_WITH_WINDOW=1)

endif()
