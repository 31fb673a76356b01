// The window tests' pack fixtures and modal driver serve this folder too, without a copy.
#include "../app/appfixtures.cpp"
#include "../app/modaldriver.cpp"
