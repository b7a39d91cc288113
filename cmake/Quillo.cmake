# Helpers shared by the module CMakeLists.

find_package(GTest REQUIRED)
include(GoogleTest)

# Real files from outside the project; tests skip when the folder is absent.
set(QUILLO_CORPUS_DIR "${CMAKE_SOURCE_DIR}/../shared/corpus" CACHE PATH "Folder of the shared test corpus")

# Test helpers that many programs list among their SOURCES. Each is compiled
# once, as an object library (its objects link exactly as its source did),
# against the libraries after its name, for their headers only; the program
# that lists it links what it calls. Helpers read only the folders below,
# which are the same for every program.
find_package(TIFF REQUIRED)
if(QUILLO_GUI)
    find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
endif()
set(QUILLO_TEST_SUPPORT
    "platform/afx/tests/TestMain.cpp|Qt6::Widgets"
    "editor/ui/tests/SkinTestSupport.cpp|qlafx"
    "editor/shell/tests/ShellWindowsTestSupport.cpp|qlafx"
    "editor/shell/tests/PhotosTestSupport.cpp|qlafx"
    "editor/shell/tests/PrintTestSupport.cpp|Qt6::Gui"
    "editor/shell/tests/ExifTestSupport.cpp"
    "editor/adjust/tests/AdjustTestSupport.cpp|qlafx"
    "album/shell/tests/ShelfTestSupport.cpp"
    "album/shell/tests/ShelfKitTestSupport.cpp|qlafx"
    "kit/tests/KitTestSupport.cpp"
    "platform/raw/tests/RawTestFiles.cpp|TIFF::TIFF"
    "platform/twain/tests/SaneTestDevice.cpp"
    "platform/codec/tests/CodecTestSupport.cpp"
    "imagecore/tests/BmpTestWriter.cpp"
    "snap/tests/SnapTestSupport.cpp|qlafx"
    "platform/gdiplus/tests/PreviewPhotos.cpp|qlcodec"
    "album/tools/tests/OtherSourcePhotos.cpp|qlcodec"
    "editor/ui/tests/EffectDialogTestEnv.cpp|editorui_controls")

# Compile options of test code (programs, their shared helpers and the
# precompiled headers they reuse). The pixel work runs in the product
# libraries they link, built as the build type says; optimising the tests
# themselves costs more build time than it saves test time. GCC warns that a
# fixture in an anonymous namespace gives the class GoogleTest derives from it
# internal linkage in a unity unit: harmless, the class is used nowhere else.
set(QUILLO_TEST_OPTIMIZE -O0 CACHE STRING "Optimisation level of test code")
set(QUILLO_TEST_COMPILE_OPTIONS ${QUILLO_TEST_OPTIMIZE} $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
# In the sanitizer build the code under test keeps both sanitizers; the test
# code keeps AddressSanitizer (its buffers are what the product writes into)
# but not UndefinedBehaviorSanitizer, which checks only the tests' own
# arithmetic and takes two fifths of their compile time.
if(QUILLO_SANITIZE)
    list(APPEND QUILLO_TEST_COMPILE_OPTIONS -fno-sanitize=undefined)
endif()
# The sanitizer build's test programs link at a fixed address: position
# independent, each instrumented global and pointer in them needs a dynamic
# relocation (over a million in the larger programs), which the link writes
# and every start applies. Their code stays -fPIC, as Qt asks.
set(QUILLO_TEST_LINK_OPTIONS "")
if(QUILLO_SANITIZE)
    set(QUILLO_TEST_LINK_OPTIONS -no-pie)
endif()

# quillo_test_sources(<target> <files...>): adds the files to the program,
# the shared helpers among them as their object libraries.
function(quillo_test_sources target)
    foreach(src ${ARGN})
        get_filename_component(path ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${path})
        set(entry "")
        foreach(e ${QUILLO_TEST_SUPPORT})
            string(REPLACE "|" ";" e "${e}")
            list(GET e 0 file)
            if(file STREQUAL rel)
                set(entry "${e}")
                break()
            endif()
        endforeach()
        if(NOT entry)
            target_sources(${target} PRIVATE ${src})
            continue()
        endif()
        string(MAKE_C_IDENTIFIER "testsupport_${rel}" lib)
        if(NOT TARGET ${lib})
            list(REMOVE_AT entry 0)
            add_library(${lib} OBJECT ${path})
            set_target_properties(${lib} PROPERTIES AUTOMOC OFF AUTORCC OFF)
            target_link_libraries(${lib} PRIVATE ${entry} GTest::gtest GTest::gmock)
            target_compile_options(${lib} PRIVATE ${QUILLO_TEST_COMPILE_OPTIONS})
            target_compile_definitions(${lib} PRIVATE
                QUILLO_CORPUS_DIR="${QUILLO_CORPUS_DIR}"
                QUILLO_PROGRAM_DIR="${CMAKE_BINARY_DIR}/bin"
                QUILLO_GRAB_DIR="${CMAKE_BINARY_DIR}/tests"
                QUILLO_TEST_OUT="${CMAKE_BINARY_DIR}/tests")
        endif()
        target_link_libraries(${target} PRIVATE ${lib})
    endforeach()
endfunction()

# quillo_add_test(<name> SOURCES <files...> LIBS <targets...> [QT] [NO_MAIN])
# One GoogleTest program per module, run by ctest as QUILLO_TEST_SHARDS
# processes with gtest's own sharding (case i in shard i mod n, in order):
# starting a program, Qt and all, costs more than most cases, so a process
# per case spends most of the run starting. `<program> --gtest_filter=...`
# runs single cases.
# QT runs the cases on Qt's offscreen platform, so no display is needed.
# NO_MAIN leaves out gtest_main, for programs that bring their own main().
set(QUILLO_TEST_SHARDS 4)
# Every test needs this fixture: its setup lists the build's program folder
# and the user's ~/.config and ~/.local before the tests, its cleanup fails
# when a test wrote into them.
set(QUILLO_TEST_FIXTURE quillo_untouched_folders)
function(quillo_add_test name)
    if(QUILLO_FUZZ)
        return()
    endif()
    cmake_parse_arguments(ARG "QT;NO_MAIN" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
    target_compile_options(${name} PRIVATE ${QUILLO_TEST_COMPILE_OPTIONS})
    target_link_options(${name} PRIVATE ${QUILLO_TEST_LINK_OPTIONS})
    quillo_test_sources(${name} ${ARG_SOURCES})
    set_property(GLOBAL APPEND PROPERTY QUILLO_TEST_TARGETS ${name})
    if(NOT ARG_NO_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${name} PRIVATE
        QUILLO_CORPUS_DIR="${QUILLO_CORPUS_DIR}"
        QUILLO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    math(EXPR last "${QUILLO_TEST_SHARDS} - 1")
    foreach(i RANGE ${last})
        set(test ${name}-${i})
        add_test(NAME ${test} COMMAND ${name})
        set(env GTEST_TOTAL_SHARDS=${QUILLO_TEST_SHARDS} GTEST_SHARD_INDEX=${i})
        if(ARG_QT)
            list(APPEND env QT_QPA_PLATFORM=offscreen)
            if(QUILLO_SANITIZE)
                # Qt's print plug-in pulls in and drops libraries with dynamic
                # TLS, whose stale entries crash LeakSanitizer's thread scan at
                # exit. Unscanned TLS can only add leak reports, never hide one.
                set_tests_properties(${test} PROPERTIES ENVIRONMENT_MODIFICATION
                    "ASAN_OPTIONS=string_append::intercept_tls_get_addr=0")
            endif()
        endif()
        set_tests_properties(${test} PROPERTIES TIMEOUT 1500 ENVIRONMENT "${env}"
            FIXTURES_REQUIRED ${QUILLO_TEST_FIXTURE})
    endforeach()
endfunction()

# quillo_add_x11_test(<name> SOURCES <files...> LIBS <targets...>)
# Interaction tests that need a real X server and a window manager: each case
# runs under Xvfb with openbox (cmake/run-x11-test.sh), labelled "x11", alone
# (xvfb-run -a picks its display without a lock against races, and a loaded
# machine delays the window manager past the tests' waits), and is skipped
# when those tools are missing. The program brings its own main().
function(quillo_add_x11_test name)
    if(QUILLO_FUZZ)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
    target_compile_options(${name} PRIVATE ${QUILLO_TEST_COMPILE_OPTIONS})
    target_link_options(${name} PRIVATE ${QUILLO_TEST_LINK_OPTIONS})
    quillo_test_sources(${name} ${ARG_SOURCES})
    set_property(GLOBAL APPEND PROPERTY QUILLO_TEST_TARGETS ${name})
    target_compile_definitions(${name} PRIVATE
        QUILLO_CORPUS_DIR="${QUILLO_CORPUS_DIR}"
        QUILLO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
        QUILLO_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/tests")
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
        CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/cmake/run-x11-test.sh)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300 LABELS x11 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE
                   FIXTURES_REQUIRED ${QUILLO_TEST_FIXTURE})
endfunction()

# quillo_plugin_pictures(<target> <base folder> <files...>): a plug-in's own
# pictures (<base>/icon/<id>.png, bitmap/..., cursor/...), filed under its
# file name, where the window layer looks when asked with the plug-in's
# module handle, so the program's pictures of the same ids never answer.
function(quillo_plugin_pictures target base)
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
        set(name ${target})
    endif()
    set_source_files_properties(${ARGN} PROPERTIES GENERATED TRUE)
    qt_add_resources(${target} ${target}_pictures PREFIX "/${name}/res" BASE ${base} FILES ${ARGN})
    target_link_libraries(${target} PRIVATE Qt6::Core)
    # The registrar's functions stay inside: a .qli exports only PluginEntry.
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# quillo_add_journey_test(<name> PROGRAM <program> SOURCES <files...>
#                         LIBS <targets...> [DEPENDS <targets...>] [X11]
#                         [DRIVER <script> TEST <test name>])
# Journeys: a program started in the test process and driven as its user
# drives it (platform/afx/tests/Journey.h; its main, compiled once, comes
# with it). Each case is a process of its own, since a program's globals live
# once per process; labelled "journey", run offscreen (the main's default), or
# with X11 under Xvfb and openbox (also labelled "x11"). DEPENDS names what
# the program folder must hold (skin, plug-ins). With DRIVER, ctest runs one
# test of that name instead: the script, given the build folder and the
# program, prepares the program folder and the private trees and runs the
# cases itself.
function(quillo_add_journey_test name)
    if(QUILLO_FUZZ OR NOT QUILLO_GUI)
        return()
    endif()
    cmake_parse_arguments(ARG "X11" "PROGRAM;DRIVER;TEST" "SOURCES;LIBS;DEPENDS" ${ARGN})
    # The main is shared; the program it drives is this one line.
    set(program ${CMAKE_CURRENT_BINARY_DIR}/${name}_program.cpp)
    file(CONFIGURE OUTPUT ${program}
        CONTENT "extern const char* const QuilloJourneyProgram = \"${ARG_PROGRAM}\";\n")
    add_executable(${name} ${program})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} qlafx_journey qlafx_journey_main GTest::gtest GTest::gmock)
    target_compile_options(${name} PRIVATE ${QUILLO_TEST_COMPILE_OPTIONS})
    target_link_options(${name} PRIVATE ${QUILLO_TEST_LINK_OPTIONS})
    quillo_test_sources(${name} ${ARG_SOURCES})
    set_source_files_properties(${program} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    set_property(GLOBAL APPEND PROPERTY QUILLO_TEST_TARGETS ${name})
    target_compile_definitions(${name} PRIVATE
        QUILLO_CORPUS_DIR="${QUILLO_CORPUS_DIR}"
        QUILLO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
        QUILLO_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/tests")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(ARG_DEPENDS)
        add_dependencies(${name} ${ARG_DEPENDS})
    endif()
    if(ARG_DRIVER)
        add_test(NAME ${ARG_TEST} COMMAND ${ARG_DRIVER} ${CMAKE_BINARY_DIR} $<TARGET_FILE:${name}>)
        set_tests_properties(${ARG_TEST} PROPERTIES TIMEOUT 300 LABELS journey SKIP_RETURN_CODE 77
            FIXTURES_REQUIRED ${QUILLO_TEST_FIXTURE})
    elseif(ARG_X11)
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/cmake/run-x11-test.sh)
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
            PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE FIXTURES_REQUIRED ${QUILLO_TEST_FIXTURE})
        # Discovery splits a list among the properties into words, which
        # turned "x11" and the rest into property names (RUN_SERIAL lost, so
        # X servers raced for one display): the two labels are set after it,
        # on the tests it lists.
        set(labels ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
        file(CONFIGURE OUTPUT ${labels} @ONLY
            CONTENT "if(@name@_TESTS)\n  set_tests_properties(\${@name@_TESTS} PROPERTIES LABELS \"journey;x11\")\nendif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
            PROPERTIES TIMEOUT 300 LABELS journey FIXTURES_REQUIRED ${QUILLO_TEST_FIXTURE})
    endif()
endfunction()

# Precompiled headers for the test programs: GoogleTest, the standard library
# and, for those on the window layer, Qt and the layer take longer to parse
# than most tests take to compile. Each set is compiled once, in a small donor
# program built with the flags of the programs that reuse it.
set(QUILLO_PCH_STD <algorithm> <atomic> <chrono> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <memory> <string> <thread> <vector>)
set(QUILLO_PCH_GUI <QApplication> <QCoreApplication> <QImage> <QWidget> "${CMAKE_SOURCE_DIR}/platform/afx/Afx.h")

# Whether <target> links a library whose name matches <pattern>, directly or
# through the libraries it links.
function(quillo_links target pattern out)
    set(seen ${target})
    set(todo ${target})
    set(found FALSE)
    while(todo AND NOT found)
        list(POP_FRONT todo t)
        set(deps)
        foreach(p LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
            get_target_property(d ${t} ${p})
            if(d)
                list(APPEND deps ${d})
            endif()
        endforeach()
        foreach(d ${deps})
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" d "${d}")
            if(d MATCHES "${pattern}")
                set(found TRUE)
                break()
            endif()
            if(TARGET ${d} AND NOT d IN_LIST seen)
                list(APPEND seen ${d})
                list(APPEND todo ${d})
            endif()
        endforeach()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# The fixture every test needs (QUILLO_TEST_FIXTURE): folders listed before
# the tests and compared after them. The program folder the build made: the
# README has users start the programs from there. The user's ~/.config and
# ~/.local: the tests run in a home of their own (quillo_test_home). The
# temporary folder, which the tests share with everything on the machine.
function(quillo_add_folder_checks)
    quillo_folder_check(ProgramFolder ${CMAKE_BINARY_DIR}/bin)
    if(DEFINED ENV{HOME})
        quillo_folder_check(UserHome $ENV{HOME}/.config $ENV{HOME}/.local)
    endif()
    if(DEFINED ENV{TMPDIR} AND "$ENV{TMPDIR}" MATCHES "^/")
        quillo_folder_check(TempFolder $ENV{TMPDIR})
    else()
        quillo_folder_check(TempFolder /tmp)
    endif()
endfunction()

# quillo_folder_check(<name> <folders...>): Build.<name>Listed and
# Build.<name>UntouchedByTests, the setup and cleanup of the fixture.
function(quillo_folder_check name)
    set(check ${CMAKE_SOURCE_DIR}/cmake/folder-check.sh)
    set(listing ${CMAKE_BINARY_DIR}/tests/${name}.txt)
    add_test(NAME Build.${name}Listed COMMAND sh ${check} before ${listing} ${ARGN})
    add_test(NAME Build.${name}UntouchedByTests COMMAND sh ${check} after ${listing} ${ARGN})
    set_tests_properties(Build.${name}Listed PROPERTIES FIXTURES_SETUP ${QUILLO_TEST_FIXTURE})
    set_tests_properties(Build.${name}UntouchedByTests PROPERTIES FIXTURES_CLEANUP ${QUILLO_TEST_FIXTURE})
endfunction()

# Every process ctest starts, whatever added its test, runs with a home of
# its own: HOME and the XDG folders in the build tree, made anew at each
# run, so that what the tests and the programs they start keep (the file
# dialogs' history, the desktop's associations) never reaches the home of
# the person running them. ctest reads this before any test is declared.
function(quillo_test_home)
    set(home ${CMAKE_BINARY_DIR}/tests/home)
    set(script ${CMAKE_BINARY_DIR}/tests/home.cmake)
    file(CONFIGURE OUTPUT ${script} @ONLY CONTENT [=[
file(REMOVE_RECURSE "@home@")
file(MAKE_DIRECTORY "@home@")
set(ENV{HOME} "@home@")
set(ENV{XDG_CONFIG_HOME} "@home@/.config")
set(ENV{XDG_DATA_HOME} "@home@/.local/share")
set(ENV{XDG_STATE_HOME} "@home@/.local/state")
set(ENV{XDG_CACHE_HOME} "@home@/.cache")
file(MAKE_DIRECTORY "@home@/.runtime")
file(CHMOD "@home@/.runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{XDG_RUNTIME_DIR} "@home@/.runtime")
]=])
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# quillo_pch_donor(<name> <framework header> <libraries> [<compile options>...]):
# the donor program of one precompiled set, on the window layer when
# <libraries> holds it.
function(quillo_pch_donor name framework libs)
    set(donor ${CMAKE_BINARY_DIR}/pch/donor.cpp)
    file(CONFIGURE OUTPUT ${donor} CONTENT "int main() { return 0; }\n")
    set(headers ${framework} ${QUILLO_PCH_STD})
    if("qlafx" IN_LIST libs)
        list(APPEND headers ${QUILLO_PCH_GUI})
    endif()
    add_executable(${name} ${donor})
    target_link_libraries(${name} PRIVATE ${libs})
    target_compile_options(${name} PRIVATE ${ARGN})
    target_precompile_headers(${name} PRIVATE ${headers})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
endfunction()

# Gives <target> the set of <gui_donor> when it is on the window layer, else
# that of <plain_donor> when it is not on Qt at all. Programs on Qt but not on
# the window layer differ in flags from both donors and parse their headers
# themselves.
function(quillo_reuse_pch target gui_donor plain_donor)
    quillo_links(${target} "^Qt6::" qt)
    quillo_links(${target} "^qlafx$" gui)
    if(gui AND QUILLO_GUI)
        target_precompile_headers(${target} REUSE_FROM ${gui_donor})
    elseif(NOT qt)
        target_precompile_headers(${target} REUSE_FROM ${plain_donor})
    endif()
endfunction()

# Called once, after every folder has made its test programs.
function(quillo_precompile_test_headers)
    get_property(tests GLOBAL PROPERTY QUILLO_TEST_TARGETS)
    if(NOT tests)
        return()
    endif()
    quillo_pch_donor(quillo_pch_test <gtest/gtest.h> GTest::gtest ${QUILLO_TEST_COMPILE_OPTIONS})
    if(QUILLO_GUI)
        quillo_pch_donor(quillo_pch_gui_test <gtest/gtest.h> "GTest::gtest;qlafx" ${QUILLO_TEST_COMPILE_OPTIONS})
    endif()
    foreach(t ${tests})
        get_target_property(own ${t} PRECOMPILE_HEADERS)
        if(NOT own)
            quillo_reuse_pch(${t} quillo_pch_gui_test quillo_pch_test)
        endif()
    endforeach()
endfunction()

# The programs' own libraries on the window layer each parse Qt and the layer
# in every translation unit; one precompiled set, compiled once in a donor
# library with their flags, serves them all. A library with options of its
# own differs in flags and keeps parsing its headers.
function(quillo_precompile_gui_headers)
    if(NOT QUILLO_GUI)
        return()
    endif()
    get_property(tests GLOBAL PROPERTY QUILLO_TEST_TARGETS)
    set(donor ${CMAKE_BINARY_DIR}/pch/gui_donor.cpp)
    file(CONFIGURE OUTPUT ${donor} CONTENT "void quillo_pch_gui_donor() {}\n")
    add_library(quillo_pch_gui STATIC ${donor})
    target_link_libraries(quillo_pch_gui PRIVATE qlafx)
    target_precompile_headers(quillo_pch_gui PRIVATE ${QUILLO_PCH_STD} ${QUILLO_PCH_GUI})
    get_target_property(common quillo_pch_gui COMPILE_OPTIONS)
    set(dirs ${CMAKE_SOURCE_DIR})
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${sub})
        if(dir MATCHES "/(bench|fuzz)$")
            continue()
        endif()
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(t ${targets})
            get_target_property(type ${t} TYPE)
            if(NOT type MATCHES "^(STATIC|OBJECT)_LIBRARY$" OR t IN_LIST tests OR t MATCHES "^(qlafx|quillo_pch_gui)$|^testsupport_|_tests?$|journey|demo")
                continue()
            endif()
            get_target_property(own ${t} PRECOMPILE_HEADERS)
            get_target_property(options ${t} COMPILE_OPTIONS)
            if(own OR NOT "${options}" STREQUAL "${common}")
                continue()
            endif()
            quillo_links(${t} "^qlafx$" gui)
            if(gui)
                target_precompile_headers(${t} REUSE_FROM quillo_pch_gui)
            endif()
        endforeach()
    endwhile()
endfunction()

# Whether <target> links a peer's library (pkg-config) that adds compile
# options of its own, as libvips adds -pthread.
function(quillo_links_peer_options target out)
    set(found FALSE)
    get_target_property(libs ${target} LINK_LIBRARIES)
    foreach(lib ${libs})
        if(lib MATCHES "^PkgConfig::" AND TARGET ${lib})
            get_target_property(options ${lib} INTERFACE_COMPILE_OPTIONS)
            if(options)
                set(found TRUE)
            endif()
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# The benchmarks: the same precompiled sets with Google Benchmark in place of
# GoogleTest, built with the programs' own flags (benchmarks measure optimised
# code). Called at the end of bench/, where Google Benchmark was found. A
# benchmark built with a peer's options differs in flags from the donors, and
# would take the sets' headers in text, Qt's keywords before glib's headers:
# it parses its headers itself, in its own order.
function(quillo_precompile_bench_headers)
    get_property(targets DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
    quillo_pch_donor(quillo_pch_bench <benchmark/benchmark.h> benchmark::benchmark)
    if(QUILLO_GUI)
        quillo_pch_donor(quillo_pch_gui_bench <benchmark/benchmark.h> "benchmark::benchmark;qlafx")
    endif()
    foreach(t ${targets})
        get_target_property(type ${t} TYPE)
        quillo_links(${t} "^benchmark::" bench)
        quillo_links_peer_options(${t} peer)
        if(type STREQUAL "EXECUTABLE" AND bench AND NOT peer)
            quillo_reuse_pch(${t} quillo_pch_gui_bench quillo_pch_bench)
        endif()
    endforeach()
endfunction()

# Unity groups: sources of one target compiled as one translation unit, so
# the headers they share are parsed once. A group holds only sources whose
# file-local names, using-directives and macros cannot meet: no clash, and no
# call that would resolve to another file's helper
# (cmake/unity-groups.py writes the list). A source in no group is compiled
# alone, as is every source with options of its own.
function(quillo_unity_groups)
    # What cmake/unity-groups.py reads: every target's C++ sources, in order.
    set(out "")
    set(dirs ${CMAKE_SOURCE_DIR})
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${sub})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(t ${targets})
            get_target_property(type ${t} TYPE)
            if(type STREQUAL "UTILITY" OR type STREQUAL "INTERFACE_LIBRARY")
                continue()
            endif()
            get_target_property(srcs ${t} SOURCES)
            foreach(src ${srcs})
                if(src MATCHES "\\.cpp$" AND NOT src MATCHES "^\\$<")
                    get_filename_component(path ${src} ABSOLUTE BASE_DIR ${dir})
                    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${path})
                    string(APPEND out "${t} ${rel}\n")
                endif()
            endforeach()
        endforeach()
    endwhile()
    file(WRITE ${CMAKE_BINARY_DIR}/unity-sources.txt "${out}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/unity-groups.txt)
    file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/unity-groups.txt lines REGEX "^[^#]")
    set(done)
    foreach(line ${lines})
        string(REPLACE " " ";" f "${line}")
        list(GET f 0 target)
        list(GET f 1 group)
        list(GET f 2 file)
        if(NOT TARGET ${target})
            continue()
        endif()
        if(NOT target IN_LIST done)
            set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
            list(APPEND done ${target})
        endif()
        set_source_files_properties(${CMAKE_SOURCE_DIR}/${file} TARGET_DIRECTORY ${target}
            PROPERTIES UNITY_GROUP ${target}_${group})
    endforeach()
endfunction()
