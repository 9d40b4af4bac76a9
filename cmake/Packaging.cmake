# The Debian package of the program and the local server (`cpack` in the build folder, or
# scripts/package): everything the install rules of desktop/ put under /usr. Its dependencies
# are the Debian packages of the libraries the programs link (found by dpkg-shlibdeps), plus
# the Qt plugins they load at run time.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pennora)
set(CPACK_PACKAGE_VENDOR Pennora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Personal bookkeeping: bills, accounts and budgets")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Pennora records bills, accounts, budgets, installments and repeat tasks in books that can be "
    "shared with members, shows their statistics and keeps them in step with the Pennora server. "
    "The package also holds pennora-local-server, the Pennora API on this machine, with a systemd "
    "unit (not enabled) to run it for a household's machines.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)

set(PENNORA_PACKAGE_MAINTAINER "Pennora <support@pennora.app>" CACHE STRING
    "Maintainer named in the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PENNORA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.pennora.app/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as plugins, so no linker dependency names them: the SQLite driver of Qt SQL.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, adduser")
# The household server on a PostgreSQL database (--database) needs Qt SQL's PostgreSQL driver;
# without it the server says which package to install.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-psql, postgresql")
# The household server's system user and data folder (postinst), its stop before removal.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/server/service/postinst ${CMAKE_SOURCE_DIR}/server/service/prerm
    ${CMAKE_SOURCE_DIR}/server/service/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

include(CPack)
