# What `cmake --install` puts on a Linux desktop: the program, its launcher
# entry, its AppStream metadata and its icon. The last three are named by the
# identifier, so the desktop ties them together.
include(GNUInstallDirs)

install(TARGETS orvane-voice-assistant)

set(ORVANE_PACKAGE_NAME "Orvane Voice Assistant")
set(ORVANE_PACKAGE_MAKER "BRAMLIN STUDIOS NORD")
set(ORVANE_PACKAGE_DESCRIPTION "Orvane App – BRAMLIN STUDIOS NORD")

set(ORVANE_PACKAGING_DIR "${CMAKE_CURRENT_BINARY_DIR}/packaging")
set(ORVANE_DESKTOP_ENTRY "${ORVANE_PACKAGING_DIR}/${ORVANE_IDENTIFIER}.desktop")
set(ORVANE_METAINFO "${ORVANE_PACKAGING_DIR}/${ORVANE_IDENTIFIER}.metainfo.xml")
configure_file("${CMAKE_CURRENT_LIST_DIR}/desktop-entry.desktop.in" "${ORVANE_DESKTOP_ENTRY}" @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/metainfo.xml.in" "${ORVANE_METAINFO}" @ONLY)

install(FILES "${ORVANE_DESKTOP_ENTRY}" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${ORVANE_METAINFO}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/icons/icon.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/512x512/apps"
        RENAME "${ORVANE_IDENTIFIER}.png")

# Where the desktop's validators are on the machine, tests run them on the generated files.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  add_test(NAME packaging_desktop_entry COMMAND "${DESKTOP_FILE_VALIDATE}" "${ORVANE_DESKTOP_ENTRY}")
endif()
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  add_test(NAME packaging_metainfo COMMAND "${APPSTREAMCLI}" validate --no-net --pedantic "${ORVANE_METAINFO}")
endif()
