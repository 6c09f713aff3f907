// Start-up only; everything else lives in the core library.
#include "app/startup.hpp"

int main(int argc, char** argv) { return orv::run_application(argc, argv); }
