# Run by the Windows package (cmake -P): every program and DLL in PKG loses its
# debug information, which goes to DEBUG_DIR as NAME.debug (with a debug link
# to it left in the binary), so that what is shipped holds none. Wine reads a
# DLL whole: libstdc++-6.dll's 23 MB of debug sections were private memory of
# every running strip.
#   OWN: the names of the project's own binaries (separated by commas),
#   stripped of all symbols
#   (their exports, which stack traces name, stay); the others lose only what
#   no one links against.
cmake_minimum_required(VERSION 3.16)
foreach(var PKG DEBUG_DIR OBJCOPY OBJDUMP STRIP)
  if(NOT ${var})
    message(FATAL_ERROR "windows-strip.cmake needs ${var}")
  endif()
endforeach()
string(REPLACE "," ";" OWN "${OWN}")
file(REMOVE_RECURSE ${DEBUG_DIR})
file(MAKE_DIRECTORY ${DEBUG_DIR})
file(GLOB binaries ${PKG}/*.exe ${PKG}/*.dll)
foreach(file ${binaries})
  get_filename_component(name ${file} NAME)
  execute_process(COMMAND ${OBJDUMP} -h ${file} OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
  set(debug ${DEBUG_DIR}/${name}.debug)
  if(sections MATCHES "\\.debug_")
    execute_process(COMMAND ${OBJCOPY} --only-keep-debug ${file} ${debug} COMMAND_ERROR_IS_FATAL ANY)
  endif()
  # A third-party DLL without debug information stays as it came.
  if(name IN_LIST OWN)
    execute_process(COMMAND ${STRIP} --strip-all ${file} COMMAND_ERROR_IS_FATAL ANY)
  elseif(EXISTS ${debug})
    execute_process(COMMAND ${STRIP} --strip-unneeded ${file} COMMAND_ERROR_IS_FATAL ANY)
  endif()
  if(EXISTS ${debug})
    execute_process(COMMAND ${OBJCOPY} --add-gnu-debuglink=${debug} ${file} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
