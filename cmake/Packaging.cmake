# Desktop integration on Linux (menu entry, icons, AppStream metadata), the license
# files, and the Debian package built from the same install rules by `cpack -G DEB`.

if(UNIX AND NOT APPLE)
    set(TOVALUNE_APP_ID org.tovalune.Tovalune)
    install(FILES packaging/linux/${TOVALUNE_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES packaging/linux/${TOVALUNE_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    # Drawn by scripts/make_icon.py --hicolor, in the sizes desktops look up.
    install(DIRECTORY resources/icons/hicolor
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
    install(FILES packaging/linux/copyright
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tovalune)
else()
    install(FILES LICENSE DESTINATION ${TOVALUNE_INSTALL_DATADIR})
endif()

set(CPACK_PACKAGE_NAME tovalune)
set(CPACK_PACKAGE_VENDOR "The Tovalune developers")
set(CPACK_PACKAGE_CONTACT "The Tovalune developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor of the Rime user phrase table for Wubi-86")
set(CPACK_PACKAGE_DESCRIPTION
    "Tovalune edits the user phrase table of the Rime input method (custom_phrase.txt)\n\
for people who type Chinese with Wubi-86: it adds, changes, copies and deletes\n\
entries, derives Wubi codes for a typed phrase and organizes the table.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries come from dpkg-shlibdeps; the X11 platform plugin is loaded at run time
# and linked by nothing, so it is named here. The window's texts are Chinese.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own dialogs and buttons in the user's language.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fcitx5-rime | ibus-rime")
include(CPack)
