# Installing Harvelo as a desktop program (cmake --install), and its Debian
# package (cpack -G DEB, or scripts/package.sh).
include(GNUInstallDirs)

set(package_dir ${CMAKE_SOURCE_DIR}/resources/package)

install(TARGETS harvelo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(manual_pages harvelo-cli.1)
if(NOT HARVELO_CORE_ONLY)
    install(TARGETS harvelo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${package_dir}/harvelo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    # What software centres show; the screenshots it names are the guide's.
    install(FILES ${package_dir}/com.example.harvelo.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    foreach(size 16 32 48 256)
        install(FILES ${CMAKE_SOURCE_DIR}/resources/pictures/icon-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME harvelo.png)
    endforeach()
    list(APPEND manual_pages harvelo.1)
endif()

# Manual pages and the changelog go in compressed, as Debian's policy has
# them; -n keeps the name and time out, so a rebuild gives the same bytes.
find_program(GZIP gzip REQUIRED)
set(compressed)
foreach(source IN LISTS manual_pages ITEMS changelog)
    set(output ${CMAKE_BINARY_DIR}/package/${source}.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
        COMMAND sh -c "${GZIP} -9n -c \"$1\" > \"$2\"" gzip ${package_dir}/${source} ${output}
        DEPENDS ${package_dir}/${source}
        VERBATIM)
    list(APPEND compressed ${output})
endforeach()
add_custom_target(harvelo_package_docs ALL DEPENDS ${compressed})
foreach(page IN LISTS manual_pages)
    install(FILES ${CMAKE_BINARY_DIR}/package/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/harvelo)
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz ${package_dir}/copyright ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${doc_dir})
# The user guide with its pictures, where the desktop entry's action opens
# it (the path there assumes the package's /usr).
install(FILES ${CMAKE_SOURCE_DIR}/docs/使用说明.md DESTINATION ${doc_dir})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/images DESTINATION ${doc_dir} FILES_MATCHING PATTERN "*.png")

# The Debian package: harvelo_2.9_amd64.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME harvelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Harvelo developers")
set(CPACK_PACKAGE_CONTACT "Harvelo developers <harvelo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "collect mobile numbers from web search results")
# Wrapped by hand: the description's lines go into the control file as they are.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Harvelo is a desktop program with a Simplified Chinese interface. It"
    "imports a list of search keywords, sends each keyword page after page to a"
    "web search in an embedded browser at a chosen pace, reads every result page"
    "as text and lists the mainland-China mobile numbers it finds there. A run"
    "can be stopped and resumed later from the saved keyword position."
    ""
    "The package also holds harvelo-cli, which lists the numbers in text files.")
set(CPACK_DEBIAN_PACKAGE_NAME harvelo)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries as the binaries need them (dpkg-shlibdeps), plus what the
# program loads by itself: a CJK font for its captions and Qt's Chinese
# translations for the file dialogs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, qt6-translations-l10n")
# The menu entry's 使用说明 action opens the guide with xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
# Only the program's own files; the test and benchmark targets have no
# install rules.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
