// Expect: includes installer/installercmn\.h
// A header of the application named by an engine file.
#include "installer/installercmn.h"
