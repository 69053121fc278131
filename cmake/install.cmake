# Installing the game and the service, the desktop integration, and the .deb packages (cpack -G DEB).
include(GNUInstallDirs)

# Reverse-DNS id of the desktop entry, the icon and the metainfo.
set(TOLLIX_APP_ID com.vorngames.tollix)
# No host serves a screenshot yet, and software centres show a broken picture for an address that does not answer:
# the metainfo names one only when given.
set(TOLLIX_SCREENSHOT_URL "" CACHE STRING "Address of the screenshot the software centres show (empty: none)")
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
  # The unit is installed but not enabled: the operator sets the key and settings first (no maintainer scripts).
  install(FILES deploy/tollix-server.service DESTINATION lib/systemd/system COMPONENT server)
  install(FILES deploy/tollix-server.conf deploy/nginx-tollix.conf deploy/nginx-tollix-play.conf
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tollix-server/examples COMPONENT server)
  install(FILES dist/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tollix-server COMPONENT server)
  # The browser game's site (`make web`), served by tollix-server at /tollix/play/ from share/tollix/web beside
  # its bin folder; a tree without it still serves the tables.
  set(TOLLIX_WEB_SITE ${PROJECT_SOURCE_DIR}/build-web/site CACHE PATH "The packaged browser game the service serves")
  install(DIRECTORY ${TOLLIX_WEB_SITE}/ DESTINATION ${TOLLIX_DATA_DEST}/web COMPONENT server OPTIONAL)
endif()
install(FILES dist/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tollix COMPONENT game)

# Desktop entry and metainfo carry the version and addresses of this build.
set(TOLLIX_DIST_OUT ${CMAKE_BINARY_DIR}/dist)
configure_file(dist/tollix.desktop.in ${TOLLIX_DIST_OUT}/${TOLLIX_APP_ID}.desktop @ONLY)
set(TOLLIX_SCREENSHOTS_XML "")
if(TOLLIX_SCREENSHOT_URL)
  set(TOLLIX_SCREENSHOTS_XML "<screenshots>
    <screenshot type=\"default\">
      <caption>The main page: turn the mode wheel, then touch the play disc</caption>
      <image>${TOLLIX_SCREENSHOT_URL}</image>
    </screenshot>
  </screenshots>")
endif()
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
# Each package's first description line is its own summary: CPack prepends its package-wide summary unless that
# is left at CPack's own default, which it never shows.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_DEBIAN_GAME_DESCRIPTION "casual number puzzle: clear the tokens that add up to the target
Tollix lays numbered tokens on three overlapping diamonds. Pick free tokens
whose values add up to exactly the target to clear them, and deal new ones
when stuck, against a two-minute clock per round.
.
Four game modes with lives, hints and power-ups; local high scores and, with a
leaderboard service, online tables; played with the mouse, the keyboard alone
or a game pad; in English, Spanish and French.")
# The faces the game draws its texts in; any of the Liberation or DejaVu ones stands in for a missing one. The
# image, text, sound and HTTP libraries are opened at run time, after the window shows, so the library scan
# cannot see them: they are named here, each at the version that has every function and option the engine uses
# (tests/install/run_time_depends.py reads those from Debian's symbols files).
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS
    "fonts-lobster, fonts-bebas-neue, fonts-league-spartan, fonts-liberation2 | fonts-dejavu-core, libsdl2-image-2.0-0 (>= 2.6.0), libsdl2-ttf-2.0-0 (>= 2.0.15), libsdl2-mixer-2.0-0 (>= 2.6.0), libcurl4 (>= 7.85.0)")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME tollix-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "leaderboard and message service for the Tollix game
tollix-server stores the results that copies of Tollix upload, answers with
the all-time, daily and weekly tables, shows them as a web page, and serves
the maker's short messages. Results are kept in an SQLite file or a PostgreSQL
database shared by several nodes.
.
The package installs a systemd unit, disabled, and samples of the settings
file and of an nginx site in /usr/share/doc/tollix-server/examples.")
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
