# Installing the game and the service, the desktop integration, and the .deb packages (cpack -G DEB).
include(GNUInstallDirs)

# Reverse-DNS id of the desktop entry, the icon and the metainfo.
set(TOLLIX_APP_ID com.vorngames.tollix)
set(TOLLIX_SCREENSHOT_URL "https://www.vorngames.com/tollix/screenshot-menu.png" CACHE STRING
    "Address of the screenshot the software centres show")
set(TOLLIX_RELEASE_DATE "2026-12-24" CACHE STRING "Date of this release, YYYY-MM-DD, for the metainfo")
set(TOLLIX_PACKAGE_CONTACT "Vorn Games <support@vorngames.com>" CACHE STRING "Maintainer of the .deb packages")

# The game looks for its data in ../share/tollix beside its executable, so this layout is fixed.
set(TOLLIX_DATA_DEST share/tollix)

install(TARGETS tollix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
install(DIRECTORY assets/images DESTINATION ${TOLLIX_DATA_DEST} COMPONENT game)
install(FILES assets/english.ini assets/spanish.ini assets/french.ini assets/icon.svg
        DESTINATION ${TOLLIX_DATA_DEST} COMPONENT game)
install(DIRECTORY ${CMAKE_BINARY_DIR}/assets/sounds DESTINATION ${TOLLIX_DATA_DEST} COMPONENT game
        FILES_MATCHING PATTERN "*.wav")
if(TARGET tollix-server)
  install(TARGETS tollix-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
endif()

# Desktop entry and metainfo carry the version and addresses of this build.
set(TOLLIX_DIST_OUT ${CMAKE_BINARY_DIR}/dist)
configure_file(dist/tollix.desktop.in ${TOLLIX_DIST_OUT}/${TOLLIX_APP_ID}.desktop @ONLY)
configure_file(dist/tollix.metainfo.xml.in ${TOLLIX_DIST_OUT}/${TOLLIX_APP_ID}.metainfo.xml @ONLY)
install(FILES ${TOLLIX_DIST_OUT}/${TOLLIX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT game)
install(FILES ${TOLLIX_DIST_OUT}/${TOLLIX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT game)

# The icon: the SVG for the scalable size and PNGs rasterised from it for the fixed sizes of the hicolor theme.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(tollix_icon_files)
foreach(size 16 22 24 32 48 64 128 256 512)
  set(png ${TOLLIX_DIST_OUT}/icons/${size}x${size}/${TOLLIX_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TOLLIX_DIST_OUT}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PROJECT_SOURCE_DIR}/assets/icon.svg
    DEPENDS ${PROJECT_SOURCE_DIR}/assets/icon.svg VERBATIM)
  list(APPEND tollix_icon_files ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT game)
endforeach()
install(FILES assets/icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${TOLLIX_APP_ID}.svg COMPONENT game)

# Manual pages, compressed as Debian keeps them.
set(tollix_man_files)
foreach(page tollix.6 tollix-server.1)
  string(REGEX MATCH "[0-9]$" section ${page})
  set(gz ${TOLLIX_DIST_OUT}/man/${page}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TOLLIX_DIST_OUT}/man
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${PROJECT_SOURCE_DIR}/dist/man/${page} ${gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/dist/man/${page} VERBATIM)
  list(APPEND tollix_man_files ${gz})
  set(component game)
  if(page MATCHES "server")
    set(component server)
  endif()
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endforeach()
add_custom_target(tollix_dist ALL DEPENDS ${tollix_icon_files} ${tollix_man_files})

# Two packages: the game for players, the service for whoever runs the leaderboard.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tollix)
set(CPACK_PACKAGE_VENDOR "Vorn Games")
set(CPACK_PACKAGE_CONTACT ${TOLLIX_PACKAGE_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME tollix)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_DESCRIPTION "number puzzle against the clock
 Tollix lays numbered tokens on three overlapping diamonds; clear the free
 ones whose values add up to the target before the clock runs out. Four
 game modes, local and online high scores, keyboard, mouse and game pad.")
# The faces the game draws its texts in; any of the Liberation or DejaVu ones stands in for a missing one. The
# image, text, sound and HTTP libraries are opened at run time, after the window shows, so the library scan
# cannot see them: they are named here.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS
    "fonts-lobster, fonts-bebas-neue, fonts-league-spartan, fonts-liberation2 | fonts-dejavu-core, libsdl2-image-2.0-0, libsdl2-ttf-2.0-0, libsdl2-mixer-2.0-0, libcurl4")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME tollix-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "leaderboard and message service of the Tollix game
 Stores the results that copies of Tollix upload and answers with the
 all-time tables, and serves the maker's short messages.")
include(CPack)

add_test(NAME install_tree COMMAND ${PROJECT_SOURCE_DIR}/tests/install/install_tree_test.sh ${CMAKE_BINARY_DIR}
         ${PROJECT_VERSION})
set_tests_properties(install_tree PROPERTIES LABELS install TIMEOUT 300)

# The pages name every option and command the programs' --help lists, and render without a warning.
if(TARGET tollix-server)
  add_test(NAME man_pages COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/install/man_pages_test.py $<TARGET_FILE:tollix>
           $<TARGET_FILE:tollix-server> ${PROJECT_SOURCE_DIR}/dist/man)
  set_tests_properties(man_pages PROPERTIES LABELS install TIMEOUT 120)
endif()
