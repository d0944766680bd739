# SPDX-License-Identifier: MIT
# Debian packages by CPack: `cpack -G DEB` in a release build (amd64) or in
# the arm64 cross build. What the package holds is what `cmake --install`
# puts under /usr; the documents Debian asks for (copyright, changelog) come
# from packaging/. Dependencies are computed from the binaries' libraries by
# dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tinsel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tinsel developers")
set(CPACK_PACKAGE_CONTACT "The Tinsel developers <tinsel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-playing holiday shop-window demonstration of 1985")
set(CPACK_PACKAGE_DESCRIPTION "Tinsel plays a holiday shop-window demonstration written in 1985 for a
16-bit DOS PC with colour graphics. It asks for the shop's name once, then
plays four animated picture scenes for ever, with Jingle Bells on the PC
speaker. The program's own logic runs exactly on an emulated PC, in a window
with sound or headless for screenshots and recordings.
.
pltool makes, lists, checks and takes apart the picture libraries, so a shop
can put in its own pictures.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()

# Debian's documents: the copyright file as it stands, the changelog
# compressed without a time stamp so that the package is reproducible.
set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the package's changelog")
add_custom_target(tinsel_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog_gz}
  DESTINATION share/doc/tinsel)

include(CPack)
