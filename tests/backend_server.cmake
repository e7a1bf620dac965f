# The local backend's server and the rig-api function, tested with Node's test runner: the
# handler on a virtual clock, and the official client and real HTTP against a backend each
# test starts for itself (scripts/backend in a fresh folder, on free ports).
# The official client leaves timers running after the last test (its sockets' reconnects and
# keep-alives) that held each process up to a minute after its tests passed; every file
# stops its own backend in `after`, so the runner ends the process once the tests are done.
find_program(NODE_EXECUTABLE node REQUIRED)
foreach(suite rig_api_handler rest_query_fuzz conformance rig_api_e2e)
  add_test(NAME backend_${suite}
           COMMAND ${NODE_EXECUTABLE} --import tsx --test --test-force-exit --test-reporter=spec
                   local/tests/${suite}.test.ts
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/backend)
  set_tests_properties(backend_${suite} PROPERTIES TIMEOUT 300)
endforeach()
# Each of these starts a database cluster; one at a time keeps the shared machine responsive.
set_tests_properties(backend_conformance backend_rig_api_e2e PROPERTIES RESOURCE_LOCK local_backend)
