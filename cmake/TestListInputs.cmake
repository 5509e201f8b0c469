# qz_test_list_inputs(<test binary target> <glob>)
#
# For a test binary that makes tests at run time from the files a glob finds
# (a test per SQL script, say). ctest learns a binary's tests by running it
# with --gtest_list_tests (gtest_discover_tests, DISCOVERY_MODE PRE_TEST),
# and only again when the binary is newer than the list it made last: a file
# added or removed without a rebuild would leave ctest running the old list,
# a new failing script passing unseen. Call this before gtest_discover_tests
# for the same binary: every ctest run then compares the files the glob
# finds with those of the last run, and when they differ, marks the binary
# changed (a touch) so that ctest lists its tests again before it runs any.
# Nothing is rebuilt: the binary is only newer than its list.
function(qz_test_list_inputs target glob)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_list_inputs.cmake)
  set(seen ${CMAKE_CURRENT_BINARY_DIR}/${target}_list_inputs.txt)
  file(GENERATE OUTPUT ${script} CONTENT "\
file(GLOB inputs LIST_DIRECTORIES false [==[${glob}]==])
list(JOIN inputs \"\\n\" inputs)
set(binary [==[$<TARGET_FILE:${target}>]==])
set(seen [==[${seen}]==])
if(EXISTS \"\${binary}\")
  set(before \"\")
  if(EXISTS \"\${seen}\")
    file(READ \"\${seen}\" before)
  endif()
  if(NOT before STREQUAL inputs)
    file(TOUCH_NOCREATE \"\${binary}\")
    file(WRITE \"\${seen}\" \"\${inputs}\")
  endif()
endif()
")
  # ctest reads the include files in the order they were added: this one
  # must come before the one gtest_discover_tests adds.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
