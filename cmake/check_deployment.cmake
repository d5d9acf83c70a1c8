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
foreach(project kolvex-prod-4b6e rumblepup-prod-91c2 whimsy-prod cavernpals-prod-d7a3
                glimmers-prod-2f58 quickdraws-prod rampriders-prod-6e1d plushkin-prod-3c07)
  foreach(key apiKey appId messagingSenderId projectId storageBucket iosBundleId)
    string(JSON _v ERROR_VARIABLE _err GET "${_deployment_json}" firebaseOptions ${project} ${key})
    if(_err)
      message(FATAL_ERROR "${KOLVEX_DEPLOYMENT_FILE}: missing \"firebaseOptions.${project}.${key}\"")
    endif()
  endforeach()
endforeach()
