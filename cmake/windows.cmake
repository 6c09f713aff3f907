# The Windows build: cross-compiled with mingw-w64 against what
# scripts/windows-deps put in the cache, whose places it writes to the file
# named by ORVANTA_WIN_DEPS.
if(NOT ORVANTA_WIN_DEPS OR NOT EXISTS "${ORVANTA_WIN_DEPS}")
  message(FATAL_ERROR "Run scripts/windows-deps FILE and pass -DORVANTA_WIN_DEPS=FILE (make windows does both)")
endif()
include(${ORVANTA_WIN_DEPS})

# Windows 10 is the oldest Windows the program runs on (libvips needs its
# ProcessPrng): every program and DLL built here says so in its header, so that
# an older Windows refuses to start it instead of letting it fail silently.
add_link_options(-Wl,--major-subsystem-version,10 -Wl,--minor-subsystem-version,0
                 -Wl,--major-os-version,10 -Wl,--minor-os-version,0)

# Every program, test and DLL in one folder, with the DLLs they load and
# Tcl/Tk's script libraries beside them (lib/tcl8.6, lib/tk8.6), so each runs
# where it was built, as it will from the user's folder.
set(ORVANTA_WIN_BIN ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${ORVANTA_WIN_BIN})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${ORVANTA_WIN_BIN})
# No "lib" prefix: the module is orvanta-images.dll.
set(CMAKE_SHARED_LIBRARY_PREFIX "")

# Headers that are plain C++ come from Debian's own packages, through a folder
# that holds nothing else (the rest of /usr/include is Linux's).
set(ORVANTA_WIN_HEADERS ${CMAKE_BINARY_DIR}/third_party/include)
file(MAKE_DIRECTORY ${ORVANTA_WIN_HEADERS})
if(NOT EXISTS ${ORVANTA_WIN_HEADERS}/nlohmann)
  file(CREATE_LINK /usr/include/nlohmann ${ORVANTA_WIN_HEADERS}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${ORVANTA_WIN_HEADERS})

# Tcl/Tk 8.6, built from Debian's sources.
set(TCL_INCLUDE ${ORVANTA_WIN_TCLTK}/include)
file(GLOB TCL_LIB ${ORVANTA_WIN_TCLTK}/lib/libtcl86*.a)
file(GLOB TK_LIB ${ORVANTA_WIN_TCLTK}/lib/libtk86*.a)

# libcurl, static, HTTP only.
add_library(orvanta_curl INTERFACE)
target_include_directories(orvanta_curl SYSTEM INTERFACE ${ORVANTA_WIN_CURL}/include)
target_compile_definitions(orvanta_curl INTERFACE CURL_STATICLIB)
target_link_libraries(orvanta_curl INTERFACE ${ORVANTA_WIN_CURL}/lib/libcurl.a ws2_32 bcrypt advapi32 crypt32)
add_library(PkgConfig::CURL ALIAS orvanta_curl)
# The HTTP module's own copies of the stack trace its errors carry and of the
# system's error texts its sockets report.
set(ORVANTA_HTTP_EXTRA_SOURCES src/util/stack_trace_win32.cpp src/util/win32_text.cpp)

# libvips as sharp ships it: the DLL (linked directly), its headers, and the
# C++ API, which the DLL does not carry, compiled into the module.
set(VIPS_WIN ${ORVANTA_WIN_VIPS}/win)
set(VIPS_DEV ${ORVANTA_WIN_VIPS}/dev)
add_library(orvanta_vips INTERFACE)
target_include_directories(orvanta_vips SYSTEM INTERFACE
  ${VIPS_DEV}/include ${VIPS_DEV}/include/glib-2.0 ${VIPS_WIN}/lib/glib-2.0/include)
target_link_libraries(orvanta_vips INTERFACE ${VIPS_WIN}/lib/libvips-42.dll ole32 windowscodecs uuid)
add_library(PkgConfig::VIPS ALIAS orvanta_vips)
file(GLOB VIPS_CPLUSPLUS ${VIPS_DEV}/cplusplus/*.cpp)
# VImage.cpp includes the generated operators itself.
list(FILTER VIPS_CPLUSPLUS EXCLUDE REGEX "vips-operators\\.cpp$")
# The module's own copies of the core pieces it uses (a DLL resolves nothing
# from the program that loads it).
set(ORVANTA_IMAGES_EXTRA_SOURCES ${VIPS_CPLUSPLUS} src/util/error.cpp src/util/stack_trace_win32.cpp)
set_source_files_properties(${VIPS_CPLUSPLUS} PROPERTIES COMPILE_OPTIONS "-w")

set(ORVANTA_PLATFORM_LIBS ${TK_LIB} ${TCL_LIB} nlohmann_json Threads::Threads
    ws2_32 winmm setupapi advapi32 gdi32 user32 dwmapi)

# The runtime of the C++ compiler, shared by the program and the module (an
# exception thrown in one is caught in the other).
set(ORVANTA_WIN_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}")
    find_file(path ${dll} PATHS /usr/${MINGW_HOST}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  endif()
  list(APPEND ORVANTA_WIN_RUNTIME_DLLS ${path})
  unset(path)
  unset(path CACHE)
endforeach()
set(ORVANTA_WIN_DLLS ${ORVANTA_WIN_RUNTIME_DLLS}
    ${ORVANTA_WIN_TCLTK}/bin/tcl86.dll ${ORVANTA_WIN_TCLTK}/bin/tk86.dll ${ORVANTA_WIN_TCLTK}/bin/zlib1.dll
    ${VIPS_WIN}/lib/libvips-42.dll)
file(COPY ${ORVANTA_WIN_DLLS} DESTINATION ${ORVANTA_WIN_BIN})
# lib/tcl8 holds the modules Tk asks for (msgcat).
set(ORVANTA_WIN_SCRIPT_LIBS tcl8 tcl8.6 tk8.6)
foreach(dir ${ORVANTA_WIN_SCRIPT_LIBS})
  file(COPY ${ORVANTA_WIN_TCLTK}/lib/${dir} DESTINATION ${ORVANTA_WIN_BIN}/lib)
endforeach()

# GoogleTest, cross-built from Debian's sources.
foreach(lib gtest gtest_main gmock gmock_main)
  add_library(GTest::${lib} STATIC IMPORTED)
  set_target_properties(GTest::${lib} PROPERTIES
    IMPORTED_LOCATION ${ORVANTA_WIN_GTEST}/lib/lib${lib}.a
    INTERFACE_INCLUDE_DIRECTORIES ${ORVANTA_WIN_GTEST}/include)
endforeach()
set_target_properties(GTest::gtest_main PROPERTIES INTERFACE_LINK_LIBRARIES GTest::gtest)
set_target_properties(GTest::gmock PROPERTIES INTERFACE_LINK_LIBRARIES GTest::gtest)

# orvanta-windows-x64/: orvanta.exe, its module, the DLLs, Tcl/Tk's script
# libraries (lib/) and a default settings.txt; and the same as a zip. Every
# binary in it is stripped; their debug information goes to
# orvanta-windows-x64-debug/ and its own zip, which are not shipped.
function(orvanta_windows_package)
  set(pkg ${CMAKE_BINARY_DIR}/orvanta-windows-x64)
  set(debug ${pkg}-debug)
  set(own orvanta.exe,$<TARGET_FILE_NAME:orvanta_images>,$<TARGET_FILE_NAME:orvanta_http>)
  add_custom_target(windows_package ALL
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${pkg} ${pkg}.zip ${debug}.zip
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pkg}/lib
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:orvanta> $<TARGET_FILE:orvanta_images> $<TARGET_FILE:orvanta_http> ${ORVANTA_WIN_DLLS} ${pkg}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/settings.txt ${pkg}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${ORVANTA_WIN_TCLTK}/lib/tcl8 ${pkg}/lib/tcl8
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${ORVANTA_WIN_TCLTK}/lib/tcl8.6 ${pkg}/lib/tcl8.6
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${ORVANTA_WIN_TCLTK}/lib/tk8.6 ${pkg}/lib/tk8.6
    COMMAND ${CMAKE_COMMAND} -DPKG=${pkg} -DDEBUG_DIR=${debug} "-DOWN=${own}"
            -DOBJCOPY=${MINGW_HOST}-objcopy -DOBJDUMP=${MINGW_HOST}-objdump -DSTRIP=${MINGW_HOST}-strip
            -P ${PROJECT_SOURCE_DIR}/cmake/windows-strip.cmake
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR} zip -qr9 orvanta-windows-x64.zip orvanta-windows-x64
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR} zip -qr9 orvanta-windows-x64-debug.zip orvanta-windows-x64-debug
    DEPENDS orvanta orvanta_images orvanta_http
    COMMENT "Packaging orvanta-windows-x64 and its zip"
    VERBATIM)
endfunction()
