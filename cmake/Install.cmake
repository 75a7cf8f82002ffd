# What `cmake --install` puts beside the program (whose own rule sits with its target): the
# desktop entry and the scalable icon, where desktops look for them.
include(GNUInstallDirs)

install(FILES "${PROJECT_SOURCE_DIR}/resources/desktop/velmora.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/resources/desktop/velmora.svg"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
