# Installing Quillmarsh as a desktop application and its Debian package
# (scripts/package.sh): the three programs, the menu entry, the icon, the
# AppStream metadata, manual pages and the package's documents. The version
# is project()'s; QM_RELEASE_DATE is the day it was released.
set(QM_APP_ID invalid.quillmarsh.Quillmarsh)
set(QM_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(qm_packaging_out ${PROJECT_BINARY_DIR}/packaging)
set(qm_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/quillmarsh)  # named after the package
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillmarsh packaging <packages@quillmarsh.invalid>")
# Everything installed is world-readable, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS quillmarsh quillmarsh-web quillmarsh-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QM_PACKAGING_DIR}/${QM_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${QM_PACKAGING_DIR}/${QM_APP_ID}.metainfo.xml.in ${qm_packaging_out}/${QM_APP_ID}.metainfo.xml @ONLY)
install(FILES ${qm_packaging_out}/${QM_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the SVG as drawn, and PNGs rendered from it, so the sizes never drift from the drawing.
set(qm_icon_svg ${QM_PACKAGING_DIR}/quillmarsh.svg)
set(qm_icon_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${qm_icon_svg} DESTINATION ${qm_icon_dir}/scalable/apps RENAME ${QM_APP_ID}.svg)
find_program(QM_RSVG_CONVERT rsvg-convert REQUIRED)
set(qm_icon_pngs)
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${qm_packaging_out}/icons/${size}/${QM_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${qm_packaging_out}/icons/${size}
    COMMAND ${QM_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${qm_icon_svg}
    DEPENDS ${qm_icon_svg}
    VERBATIM)
  list(APPEND qm_icon_pngs ${png})
  install(FILES ${png} DESTINATION ${qm_icon_dir}/${size}x${size}/apps)
endforeach()
add_custom_target(qm_icons ALL DEPENDS ${qm_icon_pngs})

# Manual pages and the changelog, compressed as Debian wants them (no name or time stamp in the
# gzip header, so that equal inputs give equal packages).
execute_process(COMMAND date --utc --rfc-email --date=${QM_RELEASE_DATE}
                OUTPUT_VARIABLE QM_RELEASE_TIME OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
function(qm_gzipped_document template destination)
  get_filename_component(name ${template} NAME_WLE)
  configure_file(${template} ${qm_packaging_out}/${name} @ONLY)
  execute_process(COMMAND gzip -9nc ${qm_packaging_out}/${name}
                  OUTPUT_FILE ${qm_packaging_out}/${name}.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${qm_packaging_out}/${name}.gz DESTINATION ${destination})
endfunction()
qm_gzipped_document(${QM_PACKAGING_DIR}/quillmarsh.1.in ${CMAKE_INSTALL_MANDIR}/man1)
qm_gzipped_document(${QM_PACKAGING_DIR}/quillmarsh-web.1.in ${CMAKE_INSTALL_MANDIR}/man1)
qm_gzipped_document(${QM_PACKAGING_DIR}/quillmarsh-cli.1.in ${CMAKE_INSTALL_MANDIR}/man1)
qm_gzipped_document(${QM_PACKAGING_DIR}/changelog.in ${qm_doc_dir})
install(FILES ${QM_PACKAGING_DIR}/copyright DESTINATION ${qm_doc_dir})

# The Debian package. Its library dependencies come from dpkg-shlibdeps; xdg-utils opens the
# report folders and a Japanese font draws the page, neither of them a linked library.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmarsh)
set(CPACK_PACKAGE_VENDOR Quillmarsh)
set(CPACK_PACKAGE_CONTACT "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "broken-link checker for web sites")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Quillmarsh checks web sites for broken links. Keep a named profile for each"
  "site, start a crawl from its start pages or a check of its XML sitemap, watch"
  "the counters while it runs, and read the broken links on screen, in CSV"
  "reports and as Markdown text for a ticket."
  ""
  "The window shows a Japanese user interface; quillmarsh-web serves the same"
  "interface to a web browser on machines without a display, and quillmarsh-cli"
  "runs the saved profiles from a scheduler or a CI job.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quillmarsh.invalid/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-noto-cjk | fonts-ipafont-gothic | fonts-vlgothic")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
include(CPack)
