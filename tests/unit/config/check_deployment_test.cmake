# cmake/check_deployment.cmake accepts the default deployment file and refuses copies of it whose
# Google OAuth client secret is missing or empty, naming the key.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P check_deployment_test.cmake
set(check ${SOURCE_DIR}/cmake/check_deployment.cmake)
set(default ${SOURCE_DIR}/config/deployment.default.json)
execute_process(COMMAND ${CMAKE_COMMAND} -DKOLVEX_DEPLOYMENT_FILE=${default} -P ${check}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the default deployment file was refused: ${err}")
endif()

file(READ ${default} json)
string(JSON missing REMOVE "${json}" googleOAuth clientSecret)
string(JSON empty SET "${json}" googleOAuth clientSecret "\"\"")
foreach(case missing empty)
  set(file ${WORK_DIR}/deployment-${case}-secret.json)
  file(WRITE ${file} "${${case}}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DKOLVEX_DEPLOYMENT_FILE=${file} -P ${check}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(rc EQUAL 0)
    message(FATAL_ERROR "a deployment file with the client secret ${case} was accepted")
  endif()
  if(NOT err MATCHES "googleOAuth\\.clientSecret")
    message(FATAL_ERROR "the refusal of the ${case} client secret does not name it: ${err}")
  endif()
endforeach()
