# The operator console's files (server/ConsoleRoutes.cpp serves them): the
# pages and scripts of this folder, and the chart library fetched by
# `npm ci` from the committed lockfile. They are built next to tesra-server
# (console/), where it finds them, and installed to share/tesra/console.
find_program(TESRA_NPM npm)
if(NOT TESRA_NPM)
  message(FATAL_ERROR "npm is missing: scripts/deps.sh installs it (Debian's nodejs and npm)")
endif()

set(console_src ${CMAKE_CURRENT_SOURCE_DIR}/console)
set(console_out ${CMAKE_CURRENT_BINARY_DIR}/console)
set(console_npm ${CMAKE_CURRENT_BINARY_DIR}/console-npm)
# The browser test drives chromium with the driver from the same lockfile.
set(TESRA_CONSOLE_NODE_MODULES ${console_npm}/node_modules CACHE INTERNAL "")

add_custom_command(OUTPUT ${console_npm}/node_modules/.package-lock.json
  COMMAND ${CMAKE_COMMAND} -E make_directory ${console_npm}
  COMMAND ${CMAKE_COMMAND} -E copy ${console_src}/package.json ${console_src}/package-lock.json ${console_npm}
  COMMAND ${TESRA_NPM} ci --no-audit --no-fund --ignore-scripts --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E touch ${console_npm}/node_modules/.package-lock.json
  WORKING_DIRECTORY ${console_npm}
  DEPENDS ${console_src}/package.json ${console_src}/package-lock.json
  COMMENT "Fetching the console's chart library (npm ci)"
  VERBATIM)

file(GLOB console_files CONFIGURE_DEPENDS ${console_src}/pages/* ${console_src}/static/*)
set(uplot ${console_npm}/node_modules/uplot/dist)
add_custom_command(OUTPUT ${console_out}/.built
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${console_out}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${console_src}/pages ${console_out}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${console_src}/static ${console_out}/static
  COMMAND ${CMAKE_COMMAND} -E copy ${uplot}/uPlot.iife.min.js ${uplot}/uPlot.min.css ${console_out}/static
  COMMAND ${CMAKE_COMMAND} -E touch ${console_out}/.built
  DEPENDS ${console_files} ${console_npm}/node_modules/.package-lock.json
  COMMENT "Building the operator console's files"
  VERBATIM)
add_custom_target(tesra_console ALL DEPENDS ${console_out}/.built)
add_dependencies(tesra-server tesra_console)

install(TARGETS tesra-server RUNTIME DESTINATION bin)
install(DIRECTORY ${console_out}/ DESTINATION share/tesra/console PATTERN .built EXCLUDE)
