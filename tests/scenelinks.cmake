cmake_minimum_required(VERSION 3.16)
# Fails when the scene library links Qt Widgets: LINKS lists what it links as CMake saw it,
# LIBRARY is the built library, whose calls into Qt Widgets' classes NM lists.
file(STRINGS "${LINKS}" links)
if(NOT "scene" IN_LIST links OR NOT "Qt6::Gui" IN_LIST links)
    message(FATAL_ERROR "The scene library's links were not read: ${links}")
endif()
foreach(link IN LISTS links)
    if(link MATCHES "Widgets|^widgets$|^browsers$|^propertybrowser$|^contentpack$")
        message(FATAL_ERROR "The scene library links ${link}; its links:\n${links}")
    endif()
endforeach()
execute_process(COMMAND "${NM}" --undefined-only "${LIBRARY}" OUTPUT_VARIABLE symbols
    RESULT_VARIABLE failed)
if(failed OR symbols STREQUAL "")
    message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL
    "[0-9]+(QWidget|QDialog|QMessageBox|QProgressDialog|QStatusBar|QApplication|QAbstractButton|QGraphics[A-Za-z]*|QUndoView|QFileDialog|QInputDialog)[^\n]*"
    widgetCalls "${symbols}")
if(widgetCalls)
    list(REMOVE_DUPLICATES widgetCalls)
    string(REPLACE ";" "\n" widgetCalls "${widgetCalls}")
    message(FATAL_ERROR "The scene library calls Qt Widgets:\n${widgetCalls}")
endif()
message(STATUS "The scene library links no Qt Widgets: ${links}")
