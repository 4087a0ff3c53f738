# Runs in CPack after the files are installed into the staging directory and
# before the package is made of them: strips the programs, compresses the
# manual pages and the changelog, and puts the copyright file in the place of
# LICENSE, as Debian's policy asks of a package.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGV}")
  endif()
endfunction()

file(GLOB programs "${root}/bin/*")
foreach(program IN LISTS programs)
  run(${CPACK_VOK_STRIP} --strip-unneeded --remove-section=.comment --remove-section=.note
      ${program})
endforeach()

file(GLOB_RECURSE pages "${root}/share/man/*")
foreach(page IN LISTS pages)
  run(gzip -9nf ${page})
endforeach()

# The copyright file carries the licence's terms: Debian wants no second
# licence file beside it.
file(REMOVE "${doc}/LICENSE")
file(COPY "${CPACK_VOK_SOURCE_DIR}/packaging/copyright" "${CPACK_VOK_SOURCE_DIR}/packaging/changelog"
     DESTINATION "${doc}")
run(gzip -9nf "${doc}/changelog")
