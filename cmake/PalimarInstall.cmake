# Installation and the Debian package.
#
# The program and the three component libraries go together into one
# private directory, lib/palimar: a component looks for the libraries it
# loads beside its own module (the program counts as one: its group
# commands load libpobat32.so), and 'palimar register' registers the
# libpkbat32.so beside the program's file. bin/palimar is a symbolic link
# to the program there (the program's file is found through the link).
include(GNUInstallDirs)

set(PALIMAR_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/palimar)
install(TARGETS palimar
        RUNTIME DESTINATION ${PALIMAR_INSTALL_MODULEDIR})
install(TARGETS pkbat32 drbat32 pobat32
        LIBRARY DESTINATION ${PALIMAR_INSTALL_MODULEDIR})

file(RELATIVE_PATH program_from_bindir /${CMAKE_INSTALL_BINDIR} /${PALIMAR_INSTALL_MODULEDIR}/palimar)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install)
file(CREATE_LINK ${program_from_bindir} ${CMAKE_BINARY_DIR}/install/palimar SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/install/palimar DESTINATION ${CMAKE_INSTALL_BINDIR})

# A client of the node list includes <palimar/node_list_api.h>; a client of
# the binary interface adds -I<prefix>/include/palimar and includes the
# interface headers by the paths they include each other by.
install(FILES drbatch/shell/node_list_api.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/palimar)
install(FILES platform/export.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/palimar/platform)
install(FILES platform/com/types.h platform/com/guid.h platform/com/interfaces.h
              platform/com/variant.h platform/com/bstr.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/palimar/platform/com)
install(FILES pkbatch/host_interfaces.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/palimar/pkbatch)

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs examples DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(TARGET palimar_docs_files)
  install(FILES ${PALIMAR_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # Where bash-completion loads a command's completion from when it is first
  # completed.
  install(FILES ${PALIMAR_BASH_COMPLETION} RENAME palimar
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()

set(CPACK_PACKAGE_NAME palimar)
set(CPACK_PACKAGE_VENDOR "Palimar")
set(CPACK_PACKAGE_CONTACT "Palimar maintainers <palimar@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Package-script and directory-service components with their command-line host")
set(CPACK_PACKAGE_DESCRIPTION
    "The package-script component (libpkbat32.so), the directory services
(libdrbat32.so) and the registry-file exporter (libpobat32.so) of a
network-management suite, on a model of the Windows services they were
written for, with palimar, the command-line program that hosts them.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A library of the package's own that another links is found here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PALIMAR_MODULE_DIR})
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion, man-db")
set(CPACK_STRIP_FILES ON)
include(CPack)
