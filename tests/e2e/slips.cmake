# The sales slips, sales returns, receipts and payments through the main program kvd in a
# pseudo-terminal: slips typed, modified, renumbered, deleted, settled and printed to a PDF file;
# their receipts paid, recalculated and deleted. Each test starts kvd on a fresh demo folder; the
# tables are read afterwards with python3-dbfread, a printed PDF file with pdftotext.
if(TARGET kvd)
  tb_add_test(slips_e2e SOURCES slips_test.cpp LIBS tb_e2e)
  add_dependencies(slips_e2e kvd)
endif()
