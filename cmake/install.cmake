# What an installation holds besides the two programs, and the Debian package made from it
# (scripts/package.sh). An installed program finds its shared data in ../share/qub and keeps
# its own files in the user's data folder (src/data/side_files.h).

set(QUB_DATA_DIR ${CMAKE_INSTALL_DATADIR}/qub)

# The default report templates: a new database has them built in; these copies are the
# starting point for a shop that designs its own.
file(GLOB qub_templates CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/templates/*.frx)
install(FILES ${qub_templates} ${PROJECT_SOURCE_DIR}/templates/README.md
        DESTINATION ${QUB_DATA_DIR}/templates)
# A supplier price list in the supplier's format, to try "Обновяване от файл" on.
install(FILES ${PROJECT_SOURCE_DIR}/dist/demo/most.csv DESTINATION ${QUB_DATA_DIR}/demo)

install(FILES ${PROJECT_SOURCE_DIR}/dist/qub.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/qub.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Debian wants the copyright and a compressed changelog in the package's doc folder.
set(qub_changelog ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${qub_changelog}
                   COMMAND sh -c "gzip -9n -c '${PROJECT_SOURCE_DIR}/dist/changelog' > '${qub_changelog}'"
                   DEPENDS ${PROJECT_SOURCE_DIR}/dist/changelog VERBATIM)
add_custom_target(qub_changelog ALL DEPENDS ${qub_changelog})
install(FILES ${PROJECT_SOURCE_DIR}/dist/copyright ${qub_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual pages, compressed as Debian wants them.
set(qub_manpages)
foreach(page qub qubctl)
  set(gz ${PROJECT_BINARY_DIR}/${page}.1.gz)
  add_custom_command(OUTPUT ${gz}
                     COMMAND sh -c "gzip -9n -c '${PROJECT_SOURCE_DIR}/dist/man/${page}.1' > '${gz}'"
                     DEPENDS ${PROJECT_SOURCE_DIR}/dist/man/${page}.1 VERBATIM)
  list(APPEND qub_manpages ${gz})
endforeach()
add_custom_target(qub_manpages ALL DEPENDS ${qub_manpages})
install(FILES ${qub_manpages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# What lintian is told to accept, each with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/dist/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME qub)

# Installing and packaging take the programs as built; they do not build the tests first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qub)
set(CPACK_PACKAGE_VENDOR "QUB")
set(CPACK_PACKAGE_CONTACT "QUB developers <qub@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "offers, sales and price lists of a small computer shop")
set(CPACK_PACKAGE_DESCRIPTION
    "QUB keeps the price lists of a computer shop (its own and a supplier's,\n"
    "downloaded as CSV), builds customer offers from them, turns an offer into a\n"
    "sale with invoice, warranty card and hand-over protocol, prints those\n"
    "papers, and keeps customers, deliveries, exchange rates and service\n"
    "protocols. Its interface is in Bulgarian. The data lives in a Firebird 3\n"
    "database: a local file opened by the embedded engine, or a database on a\n"
    "Firebird server shared by several workstations. qubctl runs the routine jobs\n"
    "(backup, restore, supplier update, printing to PDF) from scripts.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries linked directly come from dpkg-shlibdeps; the Firebird client and its embedded
# engine are loaded at run time, so they are named here, with Qt's platform plugins and the
# fonts the papers are laid out in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libfbclient2 (>= 3.0), firebird3.0-server-core (>= 3.0), qt6-qpa-plugins, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "firebird3.0-server")
include(CPack)
