# Runs the Windows test program under Wine with a prefix and a home of its own, then checks that
# what it recycled reached the trash (Wine keeps its Recycle Bin in the home's freedesktop trash).
# cmake -DWINE=... -DPROGRAM=...exe -DSCRATCH=<folder> -P run_under_wine.cmake
cmake_minimum_required(VERSION 3.25)
set(home ${SCRATCH}/home)
set(trash ${home}/.local/share/Trash/files)
file(REMOVE_RECURSE ${home})
file(MAKE_DIRECTORY ${home}/.local/share)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY WINEPREFIX=${SCRATCH}/prefix
          WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= HOME=${home} XDG_DATA_HOME=${home}/.local/share
          XDG_CONFIG_HOME=${home}/.config ${WINE} ${PROGRAM}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the Windows test program failed under Wine: ${result}")
endif()
file(GLOB recycled RELATIVE ${trash} ${trash}/*)
list(SORT recycled)
list(LENGTH recycled count)
if(NOT count EQUAL 2 OR NOT "sub folder" IN_LIST recycled)
  message(FATAL_ERROR "the recycled entries are not in the trash: [${recycled}]")
endif()
