# cmake --install: the program folder <prefix>/lib/quillo/ with the programs,
# plug-ins and data files that the build tree's bin/ holds for them (no build
# tools, test libraries or profiles), a launcher per program in <prefix>/bin/,
# and the desktop entries and icons of the programs a person starts under
# <prefix>/share/. The programs never write into their folder: each keeps its
# profile in $XDG_CONFIG_HOME/quillo/.

set(QUILLO_PROGRAM_FOLDER lib/quillo)
set(QUILLO_PROGRAMS QuilloEditor QuilloShelf QuilloGlance QuilloDevelop QuilloCollage QuilloSnap QuilloBeacon)
# Entries of the programs a person starts. The update program, QuilloCollage
# and QuilloSnap have none: the editor starts them and waits for their result.
set(QUILLO_DESKTOP_ENTRIES quillo-editor quillo-shelf quillo-glance quillo-develop)
set(QUILLO_ICON_SIZES 32 48 64 128 256)

# Each install keeps a record of what it laid out, one per <DESTDIR><prefix>,
# which the uninstall reads. The first rule notes which of the folders the
# install may make are there already, so that the uninstall leaves those.
set(QUILLO_INSTALL_FOLDERS lib ${QUILLO_PROGRAM_FOLDER} bin share share/applications share/icons share/icons/hicolor)
foreach(size ${QUILLO_ICON_SIZES})
    list(APPEND QUILLO_INSTALL_FOLDERS share/icons/hicolor/${size}x${size} share/icons/hicolor/${size}x${size}/apps)
endforeach()
set(QUILLO_INSTALL_RECORDS ${CMAKE_BINARY_DIR}/install_manifests)
install(CODE "
    include(\"${CMAKE_SOURCE_DIR}/cmake/InstallRecord.cmake\")
    quillo_note_folders(\"${QUILLO_INSTALL_FOLDERS}\")")

foreach(program ${QUILLO_PROGRAMS})
    install(TARGETS ${program} RUNTIME DESTINATION ${QUILLO_PROGRAM_FOLDER})
    # A program finds its folder from its own executable: a link would do,
    # but a packager's copy of a link is a program outside its folder.
    configure_file(${CMAKE_SOURCE_DIR}/cmake/launcher.in ${CMAKE_BINARY_DIR}/launchers/${program} @ONLY)
    install(PROGRAMS ${CMAKE_BINARY_DIR}/launchers/${program} DESTINATION bin)
endforeach()

install(TARGETS QuilloKit LIBRARY DESTINATION ${QUILLO_PROGRAM_FOLDER})
install(TARGETS QuilloFx QuilloDroplet LIBRARY DESTINATION ${QUILLO_PROGRAM_FOLDER}/plugins/Creative)
install(FILES ${CMAKE_BINARY_DIR}/bin/plugins/Creative/rain.png DESTINATION ${QUILLO_PROGRAM_FOLDER}/plugins/Creative)
install(TARGETS QuilloTint QuilloStamp QuilloSketch LIBRARY DESTINATION ${QUILLO_PROGRAM_FOLDER}/plugins)

# The data the generators write into bin/, by kind: what tests may leave
# there (profiles, temporary files) stays behind.
install(DIRECTORY
        ${CMAKE_BINARY_DIR}/bin/skin ${CMAKE_BINARY_DIR}/bin/raw ${CMAKE_BINARY_DIR}/bin/Frame
        ${CMAKE_BINARY_DIR}/bin/ColorTheme ${CMAKE_BINARY_DIR}/bin/SaveSet ${CMAKE_BINARY_DIR}/bin/Tips
        ${CMAKE_BINARY_DIR}/bin/Samples ${CMAKE_BINARY_DIR}/bin/webexport
    DESTINATION ${QUILLO_PROGRAM_FOLDER}
    FILES_MATCHING
        PATTERN "*.bmp" PATTERN "*.png" PATTERN "*.jpg" PATTERN "*.gif" PATTERN "*.lgb"
        PATTERN "*.frm" PATTERN "*.mfm" PATTERN "*.cth" PATTERN "*.tsp" PATTERN "*.txt" PATTERN "*.htm")
install(FILES ${CMAKE_BINARY_DIR}/bin/QuilloEditor.html ${CMAKE_BINARY_DIR}/bin/QuilloShelf.html
    DESTINATION ${QUILLO_PROGRAM_FOLDER})
# The mark that tells the programs they are installed (qlwin::SettingsFolder):
# they then write nothing into their folder, whoever owns it.
install(FILES ${CMAKE_SOURCE_DIR}/cmake/installed DESTINATION ${QUILLO_PROGRAM_FOLDER})

# The entries name their program by its launcher's full path under the
# prefix given to cmake --install (quoted as entries quote an argument), so
# they are written there at install time, not into the build tree, which the
# installs to every prefix share.
foreach(entry ${QUILLO_DESKTOP_ENTRIES})
    install(CODE "quillo_install_entry(\"${CMAKE_SOURCE_DIR}/assets/desktop/${entry}.desktop.in\" \"${QUILLO_PROGRAMS}\")")
    foreach(size ${QUILLO_ICON_SIZES})
        install(FILES ${CMAKE_BINARY_DIR}/share/icons/hicolor/${size}x${size}/apps/${entry}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps)
    endforeach()
endforeach()

# The last rule: the record of this install, with what earlier installs
# under the same prefix laid out.
install(CODE "quillo_write_record(\"${QUILLO_INSTALL_RECORDS}\")")

# cmake --build build --target uninstall removes what was installed under the
# configured prefix; cmake -D PREFIX=<prefix> -P build/uninstall.cmake under
# another. Both honour DESTDIR as the install does.
configure_file(${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake.in ${CMAKE_BINARY_DIR}/uninstall.cmake @ONLY)
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${CMAKE_BINARY_DIR}/uninstall.cmake VERBATIM)

# What an installation copies: the targets that make it.
set(QUILLO_INSTALLED_TARGETS ${QUILLO_PROGRAMS} QuilloKit QuilloFx QuilloDroplet QuilloTint QuilloStamp QuilloSketch
    quillo_skin quillo_sample_photo quillo_savesets quillo_frames quillo_themes quillo_editor_help shelf_help_page)
# The same as one target, which ./quillo run builds: the program folder
# build/bin/ without a test or benchmark, a fraction of the whole build.
add_custom_target(quillo_programs)
add_dependencies(quillo_programs ${QUILLO_INSTALLED_TARGETS})
