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
    COMMAND ${CMAKE_COMMAND} -DNPM=${QM_NPM} -DFRONTEND_DIR=${QM_FRONTEND_DIR} -DVERSION=${PROJECT_VERSION}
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
          -DASM_FILE=${qm_embedded_asm} -DTABLE_FILE=${qm_embedded_table} -DPE=${WIN32}
          -P ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
  DEPENDS ${qm_page_files} ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
  COMMENT "Embedding the page"
  VERBATIM)
# .incbin reads the files when assembling: a changed file must reassemble.
set_source_files_properties(${qm_embedded_asm} PROPERTIES OBJECT_DEPENDS "${qm_page_files}")

qm_module(platform DEPS qm_base qm_model qm_ports qm_app qm_asio TEST_DEPS qm_testing)
target_sources(qm_platform PRIVATE ${qm_embedded_asm} ${qm_embedded_table})
target_include_directories(qm_platform_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# A browser's stand-in for the window's tests.
add_executable(qm_stand_in tests/stand_in_program.cpp
                           tests/stand_in_arguments_$<IF:$<PLATFORM_ID:Windows>,windows,posix>.cpp)
add_dependencies(qm_platform_tests qm_stand_in)
target_compile_definitions(qm_platform_tests PRIVATE QM_STAND_IN_PATH="$<TARGET_FILE:qm_stand_in>")

if(QM_BUILD_WINDOW)
  pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
  pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
  file(GLOB qm_window_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/window/*.cpp)
  target_sources(qm_platform PRIVATE ${qm_window_sources})
  target_link_libraries(qm_platform PUBLIC PkgConfig::GTK PkgConfig::WEBKIT)
  target_compile_definitions(qm_platform PUBLIC QM_WITH_WINDOW=1)

  add_executable(quillmarsh src/platform/quillmarsh_main.cpp)
  target_link_libraries(quillmarsh PRIVATE qm_app qm_platform)
  target_compile_definitions(quillmarsh PRIVATE QM_FEEDBACK_URL="${QM_FEEDBACK_URL}")

  # The window test closes the window the way a window manager does.
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
  add_executable(qm_send_close_request tests/send_close_request.cpp)
  target_link_libraries(qm_send_close_request PRIVATE PkgConfig::X11)
  add_test(NAME window_test
           COMMAND ${PROJECT_SOURCE_DIR}/tests/window_test.sh $<TARGET_FILE:quillmarsh>
                   $<TARGET_FILE:qm_send_close_request> ${CMAKE_CURRENT_BINARY_DIR}/window_test.png)
  set_tests_properties(window_test PROPERTIES SKIP_RETURN_CODE 77 LABELS platform)
endif()

if(WIN32)
  # Quillmarsh.exe: the page in an app window of Microsoft Edge; a GUI program without a console.
  add_executable(quillmarsh WIN32 src/platform/quillmarsh_windows_main.cpp)
  set_target_properties(quillmarsh PROPERTIES OUTPUT_NAME Quillmarsh)
  target_link_libraries(quillmarsh PRIVATE qm_app qm_platform)
  target_compile_definitions(quillmarsh PRIVATE QM_FEEDBACK_URL="${QM_FEEDBACK_URL}")
  add_test(NAME windows_program_test
           COMMAND ${PROJECT_SOURCE_DIR}/tests/windows_program_test.sh $<TARGET_FILE:quillmarsh>
                   $<TARGET_FILE:qm_stand_in> ${CMAKE_CROSSCOMPILING_EMULATOR})
  # It edits the Wine prefix's registry: no other program runs under Wine meanwhile.
  set_tests_properties(windows_program_test PROPERTIES LABELS platform RUN_SERIAL TRUE)
endif()

add_executable(quillmarsh-web src/platform/quillmarsh_web_main.cpp)
target_link_libraries(quillmarsh-web PRIVATE qm_app qm_platform)
target_compile_definitions(quillmarsh-web PRIVATE QM_FEEDBACK_URL="${QM_FEEDBACK_URL}")

# The browser mode's contract, tested on the real program (started the POSIX way; on Windows
# the end-to-end journeys start it, through build/windows/quillmarsh-web, which runs it under Wine).
if(WIN32)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/quillmarsh-web
       CONTENT "#!/bin/sh\nexec '${PROJECT_SOURCE_DIR}/cmake/toolchains/wine-program.sh' '${PROJECT_BINARY_DIR}/wine-prefix' '$<TARGET_FILE:quillmarsh-web>' \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  return()
endif()
add_executable(qm_web_mode_tests tests/web_mode_test.cpp)
target_link_libraries(qm_web_mode_tests PRIVATE qm_testing qm_model GTest::gtest GTest::gtest_main)
target_include_directories(qm_web_mode_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(qm_web_mode_tests PRIVATE QM_WEB_PROGRAM="$<TARGET_FILE:quillmarsh-web>")
add_dependencies(qm_web_mode_tests quillmarsh-web)
gtest_discover_tests(qm_web_mode_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS platform)
