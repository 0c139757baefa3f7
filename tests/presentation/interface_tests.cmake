# The interface test kinds beside the GoogleTest programs:
# - Qt Quick Test of the controls and pages, offscreen (tests/presentation/qml/tst_*.qml);
# - the screenshot run under Xvfb (1920x1080) with a keyring of its own, writing
#   build/screenshots/*.png.
find_package(Qt6 REQUIRED COMPONENTS QuickTest)

add_executable(presentation_qml_tests ${CMAKE_CURRENT_LIST_DIR}/qml_tests_main.cpp)
target_link_libraries(presentation_qml_tests PRIVATE quillmarsh_ui_test_support Qt6::QuickTest)
target_compile_definitions(presentation_qml_tests PRIVATE QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}/qml")
add_test(NAME presentation.qml COMMAND presentation_qml_tests -input ${CMAKE_CURRENT_LIST_DIR}/qml)
set_tests_properties(presentation.qml PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QUILLMARSH_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 300)

add_executable(presentation_screenshots ${CMAKE_CURRENT_LIST_DIR}/screenshots/screenshots_main.cpp)
target_link_libraries(presentation_screenshots PRIVATE quillmarsh_ui_test_support)
add_test(NAME presentation.screenshots
         COMMAND xvfb-run -a -s "-screen 0 1920x1080x24" ${SECRET_SERVICE_WRAPPER}
                 $<TARGET_FILE:presentation_screenshots> ${CMAKE_BINARY_DIR}/screenshots)
# Every page in both languages and both themes: over two minutes alone here, so a machine with
# two cores shared with other tests gets room before the run counts as hung.
set_tests_properties(presentation.screenshots PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QUILLMARSH_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 900)
