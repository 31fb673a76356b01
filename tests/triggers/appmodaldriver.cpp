// The main-window tests' driver of modal dialogs, shared with these tests.
#include "../app/modaldriver.cpp"
