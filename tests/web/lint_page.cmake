# Lints the page's script (web/) with ESLint as tools/setup.sh test installs
# it, pinned by web/package-lock.json, into the build tree.
#   cmake -DLINT_DIR=DIR -DWEB_DIR=DIR -P lint_page.cmake
set(eslint ${LINT_DIR}/node_modules/eslint/bin/eslint.js)
if(NOT EXISTS ${eslint})
  message(FATAL_ERROR "ESLint is not installed in ${LINT_DIR}: bash tools/setup.sh test installs it (npm ci)")
endif()
find_program(NODE node REQUIRED)
execute_process(
  COMMAND ${NODE} ${eslint} --config ${LINT_DIR}/eslint.config.mjs --max-warnings 0 --no-warn-ignored
          kalvendo-sw.js.in .
  WORKING_DIRECTORY ${WEB_DIR}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ESLint found faults in web/ (above)")
endif()
