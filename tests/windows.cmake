# The Windows test programs, run under Wine by scripts/windows-test: the unit
# tests of the rules and of the platform layers. What needs a POSIX peer (a
# pty, fork, a Linux fake display) is tested from Linux instead, against
# orvanta.exe itself (tests/wine/).
set(ORVANTA_WIN_TESTS
  unit_app:unit/app/ipc_decoder_test.cpp,unit/app/raise_pacer_test.cpp
  unit_content:unit/content/content_size_test.cpp,unit/content/queue_file_test.cpp,unit/content/rtf_test.cpp
  unit_effects:unit/effects/pictures_test.cpp
  unit_led:unit/led/wire_test.cpp,unit/led/setup_rules_test.cpp,unit/led/device_wire_test.cpp
  unit_logo:unit/logo/logo_rules_test.cpp
  unit_settings:unit/settings/settings_codec_test.cpp
  unit_ticker:unit/ticker/layout_rules_test.cpp
  unit_util:unit/util/utf8_test.cpp
  unit_platform:unit/platform/paths_test.cpp,unit/platform/monitor_test.cpp,unit/platform/file_lock_test.cpp
  unit_vips_module:unit/vips_module/backgrounds_test.cpp,unit/vips_module/box_blur_test.cpp,unit/vips_module/picture_files.cpp,unit/vips_module/probe_test.cpp,unit/vips_module/spin_test.cpp
)
foreach(entry ${ORVANTA_WIN_TESTS})
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 target)
  list(GET parts 1 files)
  string(REPLACE "," ";" files ${files})
  add_executable(${target} ${files})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE orvanta_core GTest::gmock GTest::gtest_main)
  # The source tree as Wine shows it (drive Z: is the root of the file system).
  target_compile_definitions(${target} PRIVATE ORVANTA_SOURCE_DIR="Z:${PROJECT_SOURCE_DIR}")
  # Temporary folders and whole-file reads and writes.
  if(target STREQUAL "unit_content")
    target_link_libraries(${target} PRIVATE orvanta_test_support_win)
  endif()
  if(target STREQUAL "unit_vips_module")
    target_link_libraries(${target} PRIVATE orvanta_images PkgConfig::VIPS orvanta_test_support_win)
  endif()
  add_dependencies(${target} orvanta orvanta_images)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES LABELS unit TIMEOUT 900)
endforeach()

# The GUI tests that hold on Windows as they do on X11: a real Tk under Wine,
# the ticker built in-process. They share Wine's one screen, so they run one
# at a time.
add_library(orvanta_test_support_win STATIC support/files.cpp support/ticker_fixture.cpp
            support/windows/support_win32.cpp)
target_include_directories(orvanta_test_support_win PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(orvanta_test_support_win PUBLIC orvanta_core GTest::gmock GTest::gtest gdi32 user32)
target_compile_definitions(orvanta_test_support_win PUBLIC ORVANTA_SOURCE_DIR="Z:${PROJECT_SOURCE_DIR}")
# Left out under Wine, each for its reason:
#  - the order of steps 10 ms apart, 100 ticks in 200 ms at speed 0, a tick
#    within 100 ms in an unknown direction's loop and none within the 200 ms
#    of a pending slow tick: Wine on a shared machine runs them late (the
#    figures are bench/'s concern);
#  - the text source's tests (they make a FIFO; Windows has none): the
#    non-ASCII file test of unit_platform and the end-to-end run cover it;
#  - the stale temporaries beside a symbolic link: Wine makes no links;
#  - the font list dialogs: their titles begin with a character outside the
#    Basic Multilingual Plane, which Tcl 8.6 on Windows does not carry through
#    the title bar unchanged.
set(ORVANTA_WIN_GUI_TESTS
  gui_ticker:gui/ticker/construction_test.cpp,gui/ticker/scroll_test.cpp:-Scroll.ASpeedOfZero*:Scroll.AnUnknownDirection*:Scroll.ANewSpeed*:Construction.StartRemovesTheTemporariesOfKilledSaves
  gui_tk:gui/tk/event_loop_test.cpp:-EventLoop.StepsRunInTheOrderTheyAreDue*
  gui_dialogs:gui/dialogs/appearance_test.cpp,gui/dialogs/dialog_commands_test.cpp:-ListDialogs.*
  gui_screens:win32/screen_watch_test.cpp:*
)
foreach(entry ${ORVANTA_WIN_GUI_TESTS})
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 target)
  list(GET parts 1 files)
  # The gtest filter is the rest (it holds colons of its own).
  list(SUBLIST parts 2 -1 filter)
  list(JOIN filter ":" filter)
  string(REPLACE "," ";" files ${files})
  add_executable(${target} ${files})
  target_link_libraries(${target} PRIVATE orvanta_test_support_win GTest::gtest_main)
  add_dependencies(${target} orvanta orvanta_images)
  add_test(NAME ${target} COMMAND ${target} --gtest_filter=${filter})
  set_tests_properties(${target} PROPERTIES LABELS gui TIMEOUT 900 RUN_SERIAL TRUE)
endforeach()

# For Wine only (see wine/bcryptprimitives.c): scripts/wine-lib.sh puts it
# into the test prefix's system folder, so that the tests run the programs
# and the package as they are. Built apart from them, never beside them.
add_library(bcryptprimitives SHARED wine/bcryptprimitives.c wine/bcryptprimitives.def)
target_link_libraries(bcryptprimitives PRIVATE advapi32)
set_target_properties(bcryptprimitives PROPERTIES OUTPUT_NAME bcryptprimitives
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/wine LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/wine)
