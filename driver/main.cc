#include "driver/run.h"

int main(int argc, char** argv) { driver::run(argc, argv); }
