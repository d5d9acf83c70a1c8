# Checks a deployment settings file (KOLVEX_DEPLOYMENT_FILE) for every key the app reads; stops
# with the missing key's name. Included by src/core at configure time; also runs on its own:
#   cmake -DKOLVEX_DEPLOYMENT_FILE=path -P cmake/check_deployment.cmake
file(READ ${KOLVEX_DEPLOYMENT_FILE} _deployment_json)
foreach(key platformApiBaseUrl webAppUrl privacyUrl)
  string(JSON _v ERROR_VARIABLE _err GET "${_deployment_json}" ${key})
  if(_err)
    message(FATAL_ERROR "${KOLVEX_DEPLOYMENT_FILE}: missing \"${key}\" (${_err})")
  endif()
endforeach()
# Google's token endpoint refuses an installed app's code exchange without its client secret
# (which, for such apps, is not a secret).
foreach(key clientId clientSecret authorizationEndpoint tokenEndpoint)
  string(JSON _v ERROR_VARIABLE _err GET "${_deployment_json}" googleOAuth ${key})
  if(_err)
    message(FATAL_ERROR "${KOLVEX_DEPLOYMENT_FILE}: missing \"googleOAuth.${key}\" (${_err})")
  endif()
  if(_v STREQUAL "")
    message(FATAL_ERROR "${KOLVEX_DEPLOYMENT_FILE}: \"googleOAuth.${key}\" is empty")
  endif()
endforeach()
# Every project the file lists is checked; the project registry in src/core/config says which
# must be there (its test reads the compiled settings).
string(JSON _count ERROR_VARIABLE _err LENGTH "${_deployment_json}" firebaseOptions)
if(_err OR _count EQUAL 0)
  message(FATAL_ERROR "${KOLVEX_DEPLOYMENT_FILE}: missing \"firebaseOptions\" (${_err})")
endif()
math(EXPR _last "${_count} - 1")
foreach(_i RANGE ${_last})
  string(JSON project MEMBER "${_deployment_json}" firebaseOptions ${_i})
  foreach(key apiKey appId messagingSenderId projectId storageBucket iosBundleId)
    string(JSON _v ERROR_VARIABLE _err GET "${_deployment_json}" firebaseOptions ${project} ${key})
    if(_err)
      message(FATAL_ERROR "${KOLVEX_DEPLOYMENT_FILE}: missing \"firebaseOptions.${project}.${key}\"")
    endif()
  endforeach()
endforeach()
