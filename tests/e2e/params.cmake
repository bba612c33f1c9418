# The system parameters through the main program kvd in a pseudo-terminal: changed in their module
# and seen on the next sales slip (printed on save, the letterhead of the printed page), then
# changed back. Each test starts kvd on a fresh demo folder; a printed PDF file is read with pdftotext.
if(TARGET kvd)
  tb_add_test(params_e2e SOURCES params_test.cpp LIBS tb_e2e)
  add_dependencies(params_e2e kvd)
endif()
