# The install image in the build tree: build/<arch>/install holds the
# plug-in and, beside it, the starter library made from the text sources in
# resources/library (Veltrana/Library, Veltrana/Waveforms,
# Veltrana/Filtershapes), laid out as scripts/install lays them out in a
# plug-in folder. The plug-in in the tree's top folder stays without a
# library, as the tests of the bare product expect. The maker runs with a
# home of its own, so building never touches the builder's settings.
file(GLOB_RECURSE STARTER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/library/*.txt)
set(STARTER_IMAGE ${CMAKE_BINARY_DIR}/install)
set(STARTER_STAMP ${CMAKE_BINARY_DIR}/generated/starter-library.stamp)
set(STARTER_HOME ${CMAKE_BINARY_DIR}/generated/libmake-home)
add_custom_command(OUTPUT ${STARTER_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${STARTER_HOME}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${STARTER_HOME}
  COMMAND ${CMAKE_COMMAND} -E env HOME=${STARTER_HOME} XDG_CONFIG_HOME=${STARTER_HOME}/config
          XDG_CONFIG_DIRS=${STARTER_HOME}/etc XDG_DATA_HOME=${STARTER_HOME}/data ASAN_OPTIONS=detect_leaks=0
          ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:libmake> ${CMAKE_SOURCE_DIR}/resources/library
          ${STARTER_IMAGE}/Veltrana
  COMMAND ${CMAKE_COMMAND} -E touch ${STARTER_STAMP}
  DEPENDS libmake ${STARTER_SOURCES}
  COMMENT "Making the starter library"
  VERBATIM)
add_custom_target(starter_library ALL DEPENDS ${STARTER_STAMP})
add_custom_command(TARGET Veltrana POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${STARTER_IMAGE}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Veltrana> ${STARTER_IMAGE}/
  VERBATIM)
