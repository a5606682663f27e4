# Where `cmake --install` puts the program, and the Debian package CPack makes of it.
#
# The program finds everything relative to its own location, so the whole prefix can move:
#   bin/dorvo                  the program (RUNPATH $ORIGIN/../lib/dorvo)
#   lib/dorvo/                 libdorvo_app.so, private to the program (the screens are compiled in)
#   share/dorvo/               fonts, tray icon and the other assets
#   share/applications, share/metainfo, share/icons/hicolor, share/man/man1
#   share/bash-completion/completions/dorvo
#   share/kio/servicemenus, share/nemo/actions, share/nautilus-python/extensions: "Send to Phone"
#   lib/systemd/user/dorvo.service (the user unit for running without a screen)
include(GNUInstallDirs)

set(DORVO_APP_ID org.dorvo.Dorvo)
set(DORVO_RELEASE_DATE 2026-12-15)

set(DORVO_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/dorvo)
set(DORVO_ASSETS_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/dorvo)
# Both relative to the program's folder; paths inside the prefix, so the relative form is fixed.
file(RELATIVE_PATH dorvo_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${DORVO_PRIVATE_LIBDIR})
file(RELATIVE_PATH dorvo_bin_to_assets /${CMAKE_INSTALL_BINDIR} /${DORVO_ASSETS_INSTALL_DIR})
target_compile_definitions(dorvo_app PRIVATE DORVO_INSTALLED_ASSETS="${dorvo_bin_to_assets}")

if(WIN32)
  install(TARGETS dorvo dorvo_app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  set_target_properties(dorvo PROPERTIES INSTALL_RPATH "$ORIGIN/${dorvo_bin_to_lib}")
  install(TARGETS dorvo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS dorvo_app LIBRARY DESTINATION ${DORVO_PRIVATE_LIBDIR} NAMELINK_SKIP)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${DORVO_ASSETS_INSTALL_DIR})

if(NOT WIN32)
  set(packaging ${PROJECT_SOURCE_DIR}/packaging)
  configure_file(${packaging}/${DORVO_APP_ID}.metainfo.xml.in ${PROJECT_BINARY_DIR}/${DORVO_APP_ID}.metainfo.xml @ONLY)
  configure_file(${packaging}/dorvo.1.in ${PROJECT_BINARY_DIR}/dorvo.1 @ONLY)
  install(FILES ${packaging}/${DORVO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_BINARY_DIR}/${DORVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${packaging}/icons/${DORVO_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${packaging}/completion/dorvo DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  # Dolphin trusts service menus in the system's folders without the executable mark it asks of the user's own.
  install(FILES ${packaging}/file-managers/dorvo-send.dolphin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus
          RENAME dorvo-send.desktop)
  install(FILES ${packaging}/file-managers/dorvo-send.nemo_action DESTINATION ${CMAKE_INSTALL_DATADIR}/nemo/actions)
  install(FILES ${packaging}/file-managers/dorvo_send.py DESTINATION ${CMAKE_INSTALL_DATADIR}/nautilus-python/extensions)
  # User units live under lib/systemd/user whatever the library folder of the system is.
  install(FILES ${packaging}/systemd/dorvo.service DESTINATION lib/systemd/user)
  foreach(size 16 24 32 48 64 128 256 512)
    install(FILES ${packaging}/icons/${size}x${size}/${DORVO_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()

  # Debian keeps manual pages and the changelog compressed, with no time stamp in the gzip header.
  find_program(GZIP gzip REQUIRED)
  add_custom_command(OUTPUT dorvo.1.gz changelog.gz
    COMMAND ${GZIP} -9nc ${PROJECT_BINARY_DIR}/dorvo.1 > dorvo.1.gz
    COMMAND ${GZIP} -9nc ${packaging}/debian/changelog > changelog.gz
    DEPENDS ${PROJECT_BINARY_DIR}/dorvo.1 ${packaging}/debian/changelog
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  add_custom_target(dorvo_compressed_docs ALL DEPENDS dorvo.1.gz changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/dorvo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz ${packaging}/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME dorvo)
set(CPACK_PACKAGE_VENDOR Ostrel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "move files between this computer and your phones")
set(CPACK_PACKAGE_DESCRIPTION
    "Dorvo moves files between this computer and phones on the same network.\n"
    "A phone is paired once by scanning a code; files dropped on the window go\n"
    "to the phone, files sent from the phone land in an inbox, and the phone can\n"
    "browse the folders shared with it. Everything travels over HTTPS on the\n"
    "local network.")
list(JOIN CPACK_PACKAGE_DESCRIPTION "" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGE_CONTACT "Ostrel <dorvo@ostrel.com>") # as in packaging/debian/changelog
set(CPACK_PACKAGE_INSTALL_DIRECTORY Dorvo)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://${DORVO_WEB_HOST}/ostrel)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The shared libraries are found by dpkg-shlibdeps; what the program loads at run time (QML
# modules, Qt plugins) it cannot see.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-window, qml6-module-qtquick-layouts, \
qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-dialogs, \
qml6-module-qtquick-shapes, qml6-module-qtqml, qml6-module-qtqml-models, \
qml6-module-qtqml-workerscript, qml6-module-qt5compat-graphicaleffects, qml6-module-qt-labs-platform, \
qml6-module-qt-labs-folderlistmodel, \
qt6-qpa-plugins, qt6-wayland, qt6-image-formats-plugins, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# The "Send to Phone" entry of Nautilus runs inside its Python extension host.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-nautilus")
include(CPack)
