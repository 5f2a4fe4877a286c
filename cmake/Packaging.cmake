# The Debian package (cpack -G DEB, or scripts/build-package.sh).
#
# Its dependencies are the shared libraries the programs link, found by
# dpkg-shlibdeps, and the parts of Qt that are loaded only at run time: the
# platform plugins (qt6-qpa-plugins) and the SQLite driver that reads the help
# (libqt6sql6-sqlite). The SVG image and icon plugins that draw the pictures
# are in libqt6svg6, which the programs link (Qt6::Svg), so dpkg-shlibdeps
# names it with its version.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "household book of credit cards")
set(CPACK_PACKAGE_DESCRIPTION
    "Varnet keeps a household's credit cards in one book: each card's account
and the bank or store that issued it, and month by month the payments,
purchases, cash advances, interest paid and statement balance. Its main window
shows a monthly overview of all cards with totals, a yearly table of one card,
the cards' account data and one card's transactions of a month; a statement
window enters and edits a month's records.
.
The package also holds varnet-report, which prints the views of a book file as
text or CSV, and varnet-genbook, which writes made-up books to try it with.")
set(VARNET_PACKAGE_MAINTAINER "Varnet developers <varnet@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${VARNET_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme")
# The control files with the permissions Debian's policy gives them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
