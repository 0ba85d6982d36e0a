# The Debian package, built from an installed tree with `cpack -G DEB` in a build folder (release preset).
# Library dependencies are read from the installed programs by dpkg-shlibdeps; the ones the programs load
# as plugins, which that tool cannot see, are named here.
set(CPACK_PACKAGE_NAME feedwarden)
set(CPACK_PACKAGE_VENDOR "The Feedwarden developers")
set(CPACK_PACKAGE_CONTACT "The Feedwarden developers <feedwarden@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "news reader that learns which articles you find relevant")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Feedwarden reads RSS and Atom feeds and shows the articles that matter to you. It learns from the "
  "ratings you give articles which words make an article relevant, and scores every new article that way. "
  "It also offers keyword sets, tray alerts, a news ticker and speech, and opens feed links from the browser.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION news)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program's icons are SVG, drawn by Qt's SVG image plugin.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
# Speech needs an engine (the program switches speech off cleanly without one); HTTPS needs the CA list.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-speech-flite-plugin, qt6-image-formats-plugins, ca-certificates, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "desktop-file-utils")
include(CPack)
