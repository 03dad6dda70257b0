# The form of the update signing key: the standard base64 of a minisign public
# key file, an untrusted-comment line and the key line ("Ed", the 8-byte key id
# and the 32-byte Ed25519 key, in base64: 56 characters). A key of another form
# would verify no package, and every update would fail only on the users' machines.

# Sets `out_var` to why `key` is not of that form, or to "" when it is.
function(qv_minisign_pubkey_problem key out_var)
  string(LENGTH "${key}" length)
  math(EXPR remainder "${length} % 4")
  if(length EQUAL 0 OR NOT remainder EQUAL 0 OR NOT key MATCHES "^[A-Za-z0-9+/]+=?=?$")
    set(${out_var} "it is not standard base64 text" PARENT_SCOPE)
    return()
  endif()
  find_program(QV_BASE64 base64 REQUIRED)
  string(RANDOM LENGTH 12 suffix)
  set(file "${CMAKE_BINARY_DIR}/.qv-pubkey-${suffix}")
  file(WRITE "${file}" "${key}")
  execute_process(COMMAND ${QV_BASE64} -d "${file}" OUTPUT_VARIABLE text RESULT_VARIABLE failed ERROR_QUIET)
  file(REMOVE "${file}")
  string(REPEAT "[A-Za-z0-9+/]" 53 rest)
  if(failed)
    set(${out_var} "it is not standard base64 text" PARENT_SCOPE)
  elseif(NOT text MATCHES "^untrusted comment: [^\n]*\n")
    set(${out_var} "it does not begin with a minisign untrusted-comment line" PARENT_SCOPE)
  elseif(NOT text MATCHES "^untrusted comment: [^\n]*\nRW[QRST]${rest}\n?$")
    set(${out_var} "its second line is no minisign Ed25519 public key" PARENT_SCOPE)
  else()
    set(${out_var} "" PARENT_SCOPE)
  endif()
endfunction()

function(qv_check_minisign_pubkey key)
  qv_minisign_pubkey_problem("${key}" problem)
  if(problem)
    message(FATAL_ERROR "QUORVEL_UPDATER_PUBKEY is no minisign public key: ${problem}. It must be the base64 "
                        "of the whole public key file (base64 -w0 minisign.pub).")
  endif()
endfunction()
