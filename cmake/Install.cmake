# What `cmake --install` puts beside the program (whose own rule sits with its target): the
# desktop entry, the scalable icon and the AppStream metainfo, where desktops and software
# centres look for them. Install with the debugging symbols stripped from the program:
#
#     cmake --install build --strip --prefix /usr/local
include(GNUInstallDirs)

install(FILES "${PROJECT_SOURCE_DIR}/resources/desktop/velmora.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/resources/desktop/velmora.svg"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${PROJECT_SOURCE_DIR}/resources/desktop/org.velmora.Velmora.metainfo.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
