qv_add_test(NAME kit_tests LABELS platform GUI
  SOURCES kit_markup_test.cpp kit_main.cpp
  LIBS platform_kit)
target_compile_definitions(kit_tests PRIVATE QV_KIT_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
