# Writes a program's manual page from its --help (and each subcommand's), gzip-compressed as
# Debian wants it. Run as a script:
#   cmake -DPROGRAM=exe -DNAME=name -DSECTION=1 -DSUMMARY=text -DVERSION=x.y.z
#         [-DSUBCOMMANDS=a;b] -DOUT=name.1.gz -P ManPage.cmake
function(help_of out)
  execute_process(COMMAND ${PROGRAM} ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} --help failed: ${status}")
  endif()
  # The usage line names the program by the path it ran from.
  string(REPLACE "${PROGRAM}" "${NAME}" text "${text}")
  # Plain text in roff: backslashes escaped, a leading dot or quote made literal.
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(TOUPPER "${NAME}" title)
set(page ".TH ${title} ${SECTION} \"\" \"slimegate ${VERSION}\"\n.SH NAME\n${NAME} \\- ${SUMMARY}\n")
help_of(help)
string(APPEND page ".SH DESCRIPTION\n.nf\n${help}.fi\n")
foreach(sub IN LISTS SUBCOMMANDS)
  help_of(help ${sub})
  string(TOUPPER "${sub}" heading)
  string(APPEND page ".SH ${heading}\n.nf\n${help}.fi\n")
endforeach()
string(APPEND page ".SH SEE ALSO\nThe README of the slimegate sources.\n")

get_filename_component(dir "${OUT}" DIRECTORY)
string(REGEX REPLACE "\\.gz$" "" plain "${OUT}")
file(WRITE "${plain}" "${page}")
execute_process(COMMAND gzip -9nf "${plain}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${plain}")
endif()
