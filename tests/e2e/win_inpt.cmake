# The one-record form's test module (tests/win_inpt, the program emp_form) in a pseudo-terminal.
if(TARGET kvd0)  # emp_form is made in tests/win_inpt, after this folder
  tb_add_test(win_inpt_e2e SOURCES win_inpt_test.cpp LIBS tb_e2e kvd0)
  add_dependencies(win_inpt_e2e emp_form)
endif()
