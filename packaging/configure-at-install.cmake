# Runs at install time. The launcher and the menu entry name the program by its installed path, which is
# only known then: the prefix may be chosen with `cmake --install --prefix`, and CPack installs under /usr.
# Expects NUTRIMAP_BINDIR (absolute, or relative to the prefix), NUTRIMAP_SOURCE_DIR, NUTRIMAP_STAGE_DIR
# and NUTRIMAP_APP_ID.

if(IS_ABSOLUTE "${NUTRIMAP_BINDIR}")
  set(bindir "${NUTRIMAP_BINDIR}")
else()
  set(bindir "${CMAKE_INSTALL_PREFIX}/${NUTRIMAP_BINDIR}")
endif()
set(NUTRIMAP_PROGRAM "${bindir}/nutrimap")
set(launcher "${bindir}/nutrimap-launch")

# The launcher quotes the path in single quotes; the menu entry's Exec key has quoting rules of its own.
if(NUTRIMAP_PROGRAM MATCHES "'")
  message(FATAL_ERROR "Nutrimap cannot be installed under a path with a single quote: ${bindir}")
endif()
if(launcher MATCHES "^[A-Za-z0-9/._+-]+$")
  set(NUTRIMAP_LAUNCHER_EXEC "${launcher}")
elseif(launcher MATCHES "[\"`$\\\\%]")
  message(FATAL_ERROR "A menu entry cannot name a program under this path: ${bindir}")
else()
  set(NUTRIMAP_LAUNCHER_EXEC "\"${launcher}\"")
endif()

configure_file("${NUTRIMAP_SOURCE_DIR}/nutrimap-launch.in" "${NUTRIMAP_STAGE_DIR}/nutrimap-launch" @ONLY)
configure_file("${NUTRIMAP_SOURCE_DIR}/${NUTRIMAP_APP_ID}.desktop.in"
               "${NUTRIMAP_STAGE_DIR}/${NUTRIMAP_APP_ID}.desktop" @ONLY)
