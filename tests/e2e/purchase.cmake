# The purchase slips and purchase returns through the main program kvd in a pseudo-terminal: a slip
# received against a supplier order, modified, deleted, settled into a payment and printed to a PDF
# file; a return against the same order; the field messages. Each test starts kvd on a fresh demo
# folder; the tables are read afterwards with python3-dbfread, a printed PDF file with pdftotext.
if(TARGET kvd)
  tb_add_test(purchase_e2e SOURCES purchase_test.cpp LIBS tb_e2e)
  add_dependencies(purchase_e2e kvd)
endif()
