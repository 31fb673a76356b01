// The app tests' modal driver, built into this folder's tests as well.
#include "../app/modaldriver.cpp"
