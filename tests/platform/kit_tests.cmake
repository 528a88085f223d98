find_package(Qt6 REQUIRED COMPONENTS Test)
qv_add_test(NAME kit_tests LABELS platform GUI
  SOURCES kit_markup_test.cpp kit_shortcut_test.cpp kit_frame_test.cpp kit_sheet_test.cpp kit_main.cpp
  LIBS platform_kit Qt6::Test)
target_compile_definitions(kit_tests PRIVATE QV_KIT_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
