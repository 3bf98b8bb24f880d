# Writes lirra's manual page from its --help, so the page lists what the program itself says:
# cmake -DLIRRA=path/to/lirra -DOUTPUT=lirra.1 -P manual_page.cmake
#
# The help's first line, "lirra VERSION: what it is.", gives the name and the version; the rest
# is kept line for line, as the help lays it out in columns.

execute_process(COMMAND ${LIRRA} --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${LIRRA} --help failed: ${result}")
endif()
string(REGEX MATCH "^(lirra [^:\n]+): ([^\n]*[^.\n])\\.?\n(.*)$" _ "${help}")
if(NOT CMAKE_MATCH_0)
  message(FATAL_ERROR "the help does not start with \"lirra VERSION: what it is.\"")
endif()
set(title "${CMAKE_MATCH_1}")
set(what "${CMAKE_MATCH_2}")
set(body "${CMAKE_MATCH_3}")

function(roff_escape text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  # A line may not start with a control character, or roff would read it as a request.
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

roff_escape("${what}" what)
roff_escape("${body}" body)
string(STRIP "${body}" body)
file(WRITE ${OUTPUT} ".TH LIRRA 1 \"\" \"${title}\" \"User Commands\"
.SH NAME
lirra \\- ${what}
.SH DESCRIPTION
.nf
${body}
.fi
")
