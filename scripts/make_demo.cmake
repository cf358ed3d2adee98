# Makes one demo of the program folder by driving qor headless with the demo's
# batch file, then checks what it made with qortool and copies it into the
# program folder. Anything missing or unreadable fails the build.
#   cmake -DNUMBER=N -DQOR=... -DQORTOOL=... -DMEDIA=dir -DSAMPLES=dir -DWORK=dir -DOUT=dir -P make_demo.cmake
foreach(v NUMBER QOR QORTOOL MEDIA SAMPLES WORK OUT)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "make_demo.cmake: ${v} is not set")
  endif()
endforeach()
set(n ${NUMBER})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# A fresh copy of the models per demo: the motions are saved into their stores.
file(COPY ${MEDIA}/qordemo${n}.jpg ${MEDIA}/demo${n}.txt ${SAMPLES}/ball.tri ${SAMPLES}/car.tri DESTINATION ${WORK})

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          ${QOR} --play ${WORK}/demo${n}.txt --batch-delay 0
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE log TIMEOUT 240)
if(NOT rc STREQUAL "0" OR log MATCHES "playback ended|message 14:|message 40:")
  message(FATAL_ERROR "demo ${n}: qor --play demo${n}.txt failed (${rc}):\n${log}")
endif()

if(n EQUAL 2)
  set(made qordemo2.pub qordemo2.sd)
else()
  set(made qordemo${n}.mv qordemo${n}.sd)
endif()
foreach(f ${made})
  if(NOT EXISTS ${WORK}/${f})
    message(FATAL_ERROR "demo ${n}: qor did not make ${f}:\n${log}")
  endif()
endforeach()
list(GET made 0 main)
execute_process(COMMAND ${QORTOOL} info ${WORK}/${main}
  RESULT_VARIABLE rc OUTPUT_VARIABLE info ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "demo ${n}: ${main} does not read back: ${err}")
endif()
if(n EQUAL 2 AND NOT (info MATCHES "\"game\": 1" AND info MATCHES "\"curve_kind\": 4"))
  message(FATAL_ERROR "demo 2: qordemo2.pub is not a game with a path as its first item:\n${info}")
endif()

set(ship ${made} qordemo${n}.jpg)
foreach(f ${ship})
  file(COPY_FILE ${WORK}/${f} ${OUT}/${f} ONLY_IF_DIFFERENT)
endforeach()
if(NOT n EQUAL 2)
  file(COPY_FILE ${MEDIA}/qordemo${n}1.wav ${OUT}/qordemo${n}1.wav ONLY_IF_DIFFERENT)
endif()
