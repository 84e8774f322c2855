# Runs pdf417enc as a user would and checks its output and exit status.
# -DTOOL=path of pdf417enc -DWORK=scratch folder
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures 0)

# run(NAME name STATUS expected [STDOUT expected] [STDERR_MATCH regex] [INPUT file] ARGS ...)
function(run)
  cmake_parse_arguments(R "" "NAME;STATUS;STDOUT;STDERR_MATCH;INPUT" "ARGS" ${ARGN})
  if(R_INPUT)
    set(input INPUT_FILE ${R_INPUT})
  else()
    set(input INPUT_FILE /dev/null)
  endif()
  # Through a file: an output variable may lose the CR of the line ends.
  execute_process(COMMAND ${TOOL} ${R_ARGS} ${input}
    RESULT_VARIABLE status OUTPUT_FILE ${WORK}/out ERROR_VARIABLE err)
  file(READ ${WORK}/out out_hex HEX)
  file(READ ${WORK}/out out)
  set(ok TRUE)
  if(NOT status STREQUAL R_STATUS)
    message(SEND_ERROR "${R_NAME}: exit status ${status}, expected ${R_STATUS}; stderr: ${err}")
    set(ok FALSE)
  endif()
  if(DEFINED R_STDOUT)
    file(WRITE ${WORK}/expected "${R_STDOUT}")
    file(READ ${WORK}/expected expected_hex HEX)
  endif()
  if(DEFINED R_STDOUT AND NOT out_hex STREQUAL expected_hex)
    message(SEND_ERROR "${R_NAME}: output\n${out}\nexpected\n${R_STDOUT}")
    set(ok FALSE)
  endif()
  if(R_STDERR_MATCH AND NOT err MATCHES "${R_STDERR_MATCH}")
    message(SEND_ERROR "${R_NAME}: stderr '${err}' does not match '${R_STDERR_MATCH}'")
    set(ok FALSE)
  endif()
  if(NOT R_STATUS STREQUAL "0" AND err STREQUAL "")
    message(SEND_ERROR "${R_NAME}: a failure without a message")
  endif()
  set(last_out "${out}" PARENT_SCOPE)
endfunction()

string(ASCII 13 CR)
set(worked "+*urA*uls*xfs*ypy*unk*Blm*xdw*-${CR}\n+*xcc*jus*jus*yrj*thA*dzb*ypk*-${CR}\n+*uny*Dvg*tpy*gBb*bpA*biy*eDs*-${CR}\n")
run(NAME "text argument" STATUS 0 STDOUT "${worked}" ARGS ABACAD)
run(NAME "codewords" STATUS 0 STDOUT "7 1 2 3 900 900 900 29 222 120 791 319 292 655 513\n"
    ARGS --codewords ABACAD)

file(WRITE ${WORK}/text.txt "ABACAD\n")
run(NAME "standard input" STATUS 0 STDOUT "${worked}" INPUT ${WORK}/text.txt)
run(NAME "text file" STATUS 0 STDOUT "${worked}" ARGS --file ${WORK}/text.txt)
file(WRITE ${WORK}/text.bin "ABACAD")
run(NAME "byte file" STATUS 0 STDOUT "${worked}" ARGS --bytes ${WORK}/text.bin)

# Cyrillic read as Windows-1251 by default: the same symbol as its bytes
file(WRITE ${WORK}/cyr.txt "Привет мир")
run(NAME "cyrillic text" STATUS 0 ARGS --codewords --file ${WORK}/cyr.txt)
set(cyr_1251 "${last_out}")
run(NAME "cyrillic 866" STATUS 0 ARGS --codewords --codepage 866 --file ${WORK}/cyr.txt)
if(cyr_1251 STREQUAL last_out)
  message(SEND_ERROR "code page 866 gave the same codewords as 1251")
endif()
string(SUBSTRING "${cyr_1251}" 0 4 head)
if(NOT head STREQUAL "12 9")
  message(SEND_ERROR "cyrillic codewords ${cyr_1251}")
endif()

# One byte, five capitals, one byte: the standard rules latch back to text after the first
# byte (8 data codewords); the minimal compaction stays in text and shifts both bytes, the
# second after the pad value that completes "E" (7).
run(NAME "standard compaction" STATUS 0
    STDOUT "12 913 192 900 1 63 149 913 193 900 900 900 583 296 742 758 171 556 284 923\n"
    ARGS --codewords "АABCDEБ")
run(NAME "minimal compaction" STATUS 0
    STDOUT "12 913 192 1 63 149 913 193 900 900 900 900 639 121 213 316 710 47 829 137\n"
    ARGS --compaction minimal --codewords "АABCDEБ")
run(NAME "bad compaction" STATUS 64 STDERR_MATCH "--compaction" ARGS --compaction smallest PDF417)

run(NAME "empty text" STATUS 1 STDERR_MATCH "empty" ARGS "")
string(REPEAT A 1848 long)
run(NAME "too many codewords" STATUS 2 STDERR_MATCH "928" ARGS --level 1 --columns 29 ${long})
string(REPEAT A 20 twenty)
run(NAME "too many rows" STATUS 3 STDERR_MATCH "90 rows" ARGS --level 9 --columns 5 ${twenty})
run(NAME "level lowered" STATUS 0 STDERR_MATCH "lowered to 8" ARGS --level 9 --columns 30 ${twenty})
run(NAME "overflow" STATUS 4 STDERR_MATCH "16-bit" ARGS --level 255 PDF417)
run(NAME "bad number" STATUS 64 STDERR_MATCH "--columns" ARGS --columns five PDF417)
run(NAME "unknown option" STATUS 64 STDERR_MATCH "--colour" ARGS --colour PDF417)
run(NAME "two texts" STATUS 64 ARGS --file ${WORK}/text.txt PDF417)
run(NAME "bad code page" STATUS 64 STDERR_MATCH "932" ARGS --codepage 932 PDF417)
execute_process(COMMAND printf "caf\\351" OUTPUT_FILE ${WORK}/latin1.txt)
run(NAME "not UTF-8" STATUS 65 STDERR_MATCH "UTF-8" ARGS --file ${WORK}/latin1.txt)
run(NAME "missing file" STATUS 66 ARGS --bytes ${WORK}/no-such-file)
run(NAME "help" STATUS 0 ARGS --help)

# Only regular files by name, and never more than the encoder could take: a folder or device is
# unreadable input (66), an endless or oversized input is refused before it fills memory (4).
run(NAME "folder as text file" STATUS 66 STDERR_MATCH "not a regular file" ARGS --file ${WORK})
run(NAME "folder as byte file" STATUS 66 STDERR_MATCH "not a regular file" ARGS --bytes ${WORK})
run(NAME "device as text file" STATUS 66 STDERR_MATCH "/dev/zero is not a regular file" ARGS --file /dev/zero)
run(NAME "endless standard input" STATUS 4 STDERR_MATCH "standard input is longer than" INPUT /dev/zero)
string(REPEAT "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA" 2100 huge)
file(WRITE ${WORK}/huge.txt "${huge}")
run(NAME "oversized file" STATUS 4 STDERR_MATCH "huge.txt is longer than" ARGS --bytes ${WORK}/huge.txt)

# Help that cannot be written is a failure, not silent success.
execute_process(COMMAND ${TOOL} --help OUTPUT_FILE /dev/full RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status STREQUAL "73" OR NOT err MATCHES "cannot write")
  message(SEND_ERROR "help to a full device: exit status ${status}, stderr '${err}'")
endif()
