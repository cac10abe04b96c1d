# Builds the page into frontend/dist. Run with cmake -P:
#   NPM           the npm program
#   FRONTEND_DIR  the front end's folder
#   VERSION       the product's version, shown by the page (QM_VERSION in vite.config.ts)
# Packages are installed only when node_modules is missing or older than the lock file.
set(installed "${FRONTEND_DIR}/node_modules/.package-lock.json")
if(NOT EXISTS "${installed}" OR "${FRONTEND_DIR}/package-lock.json" IS_NEWER_THAN "${installed}")
  execute_process(COMMAND "${NPM}" ci --no-audit --no-fund --loglevel=error
                  WORKING_DIRECTORY "${FRONTEND_DIR}" COMMAND_ERROR_IS_FATAL ANY)
endif()
set(ENV{QM_VERSION} "${VERSION}")
execute_process(COMMAND "${NPM}" run build --silent
                WORKING_DIRECTORY "${FRONTEND_DIR}" COMMAND_ERROR_IS_FATAL ANY)
