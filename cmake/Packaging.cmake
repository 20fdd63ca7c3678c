# What `cmake --install` puts in place, and the Debian package (`make
# package`, CPack's DEB generator) made of it.
include(GNUInstallDirs)

set(KELVOR_DATA ${CMAKE_SOURCE_DIR}/data)
set(KELVOR_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kelvorssh)

# The program, its desktop entry (which also makes it the handler of
# kelvor-ssh links), its icons, its AppStream metadata and its manual page.
install(TARGETS kelvorssh RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's) also drops the compilers' notes, as
# Debian's own packages do.
find_program(OBJCOPY_EXECUTABLE NAMES objcopy REQUIRED)
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${OBJCOPY_EXECUTABLE}\" --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kelvorssh\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${KELVOR_DATA}/kelvorssh.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${KELVOR_DATA}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${KELVOR_DATA}/app.kelvor.kelvorssh.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian wants the manual page and the changelog compressed with gzip -9n (no
# name, no time stamp: the same bytes on every build).
find_program(GZIP_EXECUTABLE gzip REQUIRED)
function(kelvor_gzip source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${GZIP_EXECUTABLE} -9nc ${source} > ${output}
                     DEPENDS ${source}
                     VERBATIM)
endfunction()
set(KELVOR_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package-files)
file(MAKE_DIRECTORY ${KELVOR_PACKAGE_FILES})
kelvor_gzip(${KELVOR_DATA}/kelvorssh.1 ${KELVOR_PACKAGE_FILES}/kelvorssh.1.gz)
kelvor_gzip(${KELVOR_DATA}/debian/changelog ${KELVOR_PACKAGE_FILES}/changelog.Debian.gz)
add_custom_target(kelvor_package_files ALL
                  DEPENDS ${KELVOR_PACKAGE_FILES}/kelvorssh.1.gz ${KELVOR_PACKAGE_FILES}/changelog.Debian.gz)
install(FILES ${KELVOR_PACKAGE_FILES}/kelvorssh.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${KELVOR_PACKAGE_FILES}/changelog.Debian.gz ${KELVOR_DATA}/debian/copyright
        DESTINATION ${KELVOR_DOC_DIR})
install(FILES ${KELVOR_DATA}/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME kelvorssh)

# The installed program resolves all its symbols at start and keeps its
# relocations read-only afterwards.
target_link_options(kelvorssh PRIVATE LINKER:-z,relro LINKER:-z,now)

# The package. Its library dependencies are read from the binary
# (dpkg-shlibdeps); the fonts are what the page needs to show every language
# it offers and the flags of the language list: CJK, then Thai, Lao, Khmer and
# Devanagari (Noto's core set), then colour emoji.
set(KELVOR_FONT_PACKAGES fonts-noto-cjk fonts-noto-core fonts-noto-color-emoji)
list(JOIN KELVOR_FONT_PACKAGES ", " KELVOR_FONT_DEPENDS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvorssh)
set(CPACK_PACKAGE_VENDOR "Kelvor")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fast, modern SSH client")
set(CPACK_PACKAGE_DESCRIPTION
    "KelvorSSH keeps a list of SSH hosts, connects to them and works in tabs:\n"
    "shell terminals, a two-pane SFTP file browser with an editor for remote\n"
    "files, port forwards, tmux sessions, and command snippets that expand as\n"
    "you type. It runs as a desktop window, or in browser mode on the local\n"
    "machine only.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "Kelvor <packages@kelvor.app>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${KELVOR_SERVICE_BASE})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS ${KELVOR_FONT_DEPENDS})
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
