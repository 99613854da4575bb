# Every effect's engine is plain C++: engine.cpp, and every header it reaches, includes
# nothing of the platform layer (COM, pins, registry) and nothing of the framework's filter
# or parameter automation. Run as `cmake -DCXX=... -DSOURCE_DIR=... -DEFFECTS=a;b -P`.
set(forbidden "platform/" "framework/effect_filter" "framework/param_automation" "framework/param_slot"
              "framework/param_desc" "instrument/")
set(faults "")
foreach(effect ${EFFECTS})
  set(source ${SOURCE_DIR}/${effect}/engine.cpp)
  if(NOT EXISTS ${source})
    string(APPEND faults "${effect}: no engine.cpp\n")
    continue()
  endif()
  execute_process(COMMAND ${CXX} -std=c++20 -MM -I${SOURCE_DIR} ${source}
                  OUTPUT_VARIABLE dependencies ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(APPEND faults "${effect}: the compiler could not list its includes:\n${errors}\n")
    continue()
  endif()
  foreach(pattern ${forbidden})
    string(REGEX MATCHALL "[^ \\\\\n]*${pattern}[^ \\\\\n]*" found "${dependencies}")
    foreach(file ${found})
      string(APPEND faults "${effect}/engine.cpp reaches ${file}\n")
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Engines must stay free of the platform and the framework's filter:\n${faults}")
endif()
message(STATUS "Every engine is free of the platform: ${EFFECTS}")
