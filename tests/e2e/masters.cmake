# The master-file modules through the main program kvd in a pseudo-terminal: customers, suppliers,
# delivery sites, employees and products kept by keys as a clerk keeps them, the stock count and the
# ledger rebuild, the system parameters. Each test starts kvd on a fresh demo folder; the tables are
# read afterwards with python3-dbfread (kvd0 only damages a ledger before a start).
if(TARGET kvd AND TARGET kvd0)
  tb_add_test(masters_e2e SOURCES masters_test.cpp LIBS tb_e2e kvd0)
  add_dependencies(masters_e2e kvd)
endif()
