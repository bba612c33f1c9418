# The main program kvd in a pseudo-terminal: its menus, the data-version check, the dispatch of
# items not built yet, the About box and the end. The test makes its data folders with kvd0's table
# definitions, asks the program's dispatch table which items have not landed yet, and reads the
# menu's texts as a user sees them.
if(TARGET kvd AND TARGET kvd_app)
  tb_add_test(kvd_e2e SOURCES kvd_test.cpp LIBS tb_e2e kvd_app)
  add_dependencies(kvd_e2e kvd)
endif()
