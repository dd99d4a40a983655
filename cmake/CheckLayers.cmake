# Fails when a source under SOURCE_DIR includes a header of a folder that
# its own folder may not use; writes STAMP when every include points down.
#   cmake -DSOURCE_DIR=src -DSTAMP=file -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)

set(may_use_base base)
set(may_use_text base text)
set(may_use_platform base text platform)
set(may_use_convert base text convert)
set(may_use_run base text platform convert run)

# run/ has rooms of its own, each using only the rooms before it; the
# driver's files, in run/ itself, may use them all.
set(run_rooms reading messages plan stages)
set(room_may_use_reading reading)
set(room_may_use_messages reading messages)
set(room_may_use_plan reading messages plan)
set(room_may_use_stages reading messages plan stages)
set(room_may_use_driver ${run_rooms} driver)

# The room of a file under run/, from its path below src/run/ or its
# include name below run/.
function(run_room_of relative out)
  string(REGEX MATCH "^([^/]+)/" room_dir "${relative}")
  if(room_dir AND CMAKE_MATCH_1 IN_LIST run_rooms)
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} driver PARENT_SCOPE)
  endif()
endfunction()

set(problems "")
foreach(layer base text platform convert run)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^#include \"[^\"]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^/\"]+)/.*" "\\1" folder "${line}")
      if(folder STREQUAL line)
        string(APPEND problems "${source}: ${line}: name the header by its folder\n")
      elseif(NOT folder IN_LIST may_use_${layer})
        string(APPEND problems "${source}: ${line}: ${layer}/ may use only ${may_use_${layer}}\n")
      elseif(layer STREQUAL "run" AND folder STREQUAL "run")
        file(RELATIVE_PATH source_in_run ${SOURCE_DIR}/run ${source})
        run_room_of("${source_in_run}" source_room)
        string(REGEX REPLACE "^#include \"run/([^\"]+)\".*" "\\1" included "${line}")
        run_room_of("${included}" included_room)
        if(NOT included_room IN_LIST room_may_use_${source_room})
          string(APPEND problems "${source}: ${line}: the run's ${source_room} room may use only ${room_may_use_${source_room}}\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "Includes that point up or sideways:\n${problems}")
endif()
file(TOUCH ${STAMP})
