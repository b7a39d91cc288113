# Journeys: the support that starts a program inside its test process and
# drives it (tests/Journey.h), linked by every program's journey tests.
if(NOT QUILLO_FUZZ)
    add_library(qlafx_journey STATIC tests/Journey.cpp)
    target_link_libraries(qlafx_journey PUBLIC qlafx GTest::gtest)
    target_compile_options(qlafx_journey PRIVATE ${QUILLO_TEST_COMPILE_OPTIONS})
    target_compile_definitions(qlafx_journey PRIVATE
        QUILLO_PROGRAM_DIR="${CMAKE_BINARY_DIR}/bin"
        QUILLO_CORPUS_DIR="${QUILLO_CORPUS_DIR}")
    # Their main, the same for every journey program.
    add_library(qlafx_journey_main OBJECT tests/JourneyMain.cpp)
    set_target_properties(qlafx_journey_main PROPERTIES AUTOMOC OFF AUTORCC OFF)
    target_link_libraries(qlafx_journey_main PRIVATE qlafx_journey)
    target_compile_options(qlafx_journey_main PRIVATE ${QUILLO_TEST_COMPILE_OPTIONS})
    # The runner itself: what it says of a case's process that ends without a word.
    quillo_add_test(qlafx_journey_runner_tests SOURCES tests/JourneyRunnerTest.cpp
        LIBS qlafx_journey qlafx_journey_main NO_MAIN)
endif()
