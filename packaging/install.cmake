# What `cmake --install` puts in place, and the Debian package made of it
# with `cpack -G DEB`. Included from the top-level CMakeLists.txt.
include(GNUInstallDirs)

# Generic names like `setup` do not belong in a shared bin directory; the
# build tree keeps them.
install(PROGRAMS $<TARGET_FILE:setup> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME vok-setup${CMAKE_EXECUTABLE_SUFFIX})
install(PROGRAMS $<TARGET_FILE:idxconv> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME vok-idxconv${CMAKE_EXECUTABLE_SUFFIX})
install(PROGRAMS $<TARGET_FILE:vok-config> DESTINATION ${CMAKE_INSTALL_BINDIR})
# The pages name the installed files by the prefix they are installed under
# (/usr for the package, whatever --prefix names otherwise): the path in the
# sources, /usr/share/doc/vok-tools, is put right when they are installed.
foreach(page IN LISTS VOK_MANUAL_PAGES)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  get_filename_component(name ${page} NAME)
  set(source ${PROJECT_SOURCE_DIR}/${page})
  set(destination ${CMAKE_INSTALL_MANDIR}/man${section})
  install(CODE "
    file(READ [[${source}]] text)
    string(REPLACE /usr/share/doc/vok-tools \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\"
           text \"\${text}\")
    set(target \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}\")
    message(STATUS \"Installing: \${target}/${name}\")
    file(MAKE_DIRECTORY \"\${target}\")
    file(WRITE \"\${target}/${name}\" \"\${text}\")
  ")
endforeach()
install(FILES README.md LICENSE man/vok-config-check.schema.json DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/VOK.SET DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The README's front page links the rest of the documentation, in docs/ beside it.
file(GLOB VOK_DOCS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${VOK_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# One version: the project's, which the changelog's newest entry must name.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^vok-tools \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with \"${newest}\", "
                      "not with version ${PROJECT_VERSION} of project()")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vok-tools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vok tools developers <vok-tools@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set-up tools of the Vok dial-up bulletin board")
set(CPACK_PACKAGE_DESCRIPTION [[
The operator of a Vok bulletin board runs these in the board's directory.
vok-setup compiles the startup file VOK.SET into the board's system file
ZIBBA.SYS and creates the board's data files. vok-idxconv converts the
message index from the 2a to the 2b layout and lists every message's date
and time. vok-config checks a board without changing it, and turns
ZIBBA.SYS back into a startup file.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The staging step strips the programs, compresses the manual pages and the
# changelog, and adds the copyright file, as Debian's policy asks.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb_staging.cmake)
set(CPACK_VOK_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_VOK_STRIP ${CMAKE_STRIP})
include(CPack)
