# The Debian package: bash scripts/package.sh builds ravlo_6.0-1_amd64.deb. Its dependencies are computed from
# the shared libraries the programs link (dpkg-shlibdeps), so the list cannot go stale; the test tools are no
# dependencies of the package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ravlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ravlo")
set(CPACK_PACKAGE_CONTACT "Ravlo <ravlo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch converter for raster images")
# The control file's long description: CPack puts the summary above it and indents each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Ravlo converts a set of pictures in one go: it loads every chosen
file, resizes it with one of seven filters, sharpens it, stamps an optional
picture or text logo and writes it in JPEG, BMP, PNG, TGA, ICO, GIF, PCX,
TIFF, EMF or JPEG 2000 under a new name. Its window is in Russian.

ravlo-batch runs the same conversion without a window, for scripts.")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://ravlo.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Faces metric-compatible with Arial, Qt's own Russian texts, and the browser launcher for the help.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, qt6-translations-l10n, xdg-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
